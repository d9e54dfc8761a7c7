// Rules of the shared datasets of the central data module: keys of new rows, defaults of new
// company and fiscal-settings rows, the scrambled mail password, computed display columns and
// the commits after each change.

#include "base/Currency.h"
#include "data/services/uConjuntosDados.h"
#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "data/services/uServicosDados.h"
#include "platform/db/Conexao.h"

#include <QDate>
#include <QHash>
#include <cmath>

namespace kalvo {

namespace {

using db::ConjuntoDados;
using db::ConsultaDados;

QString T(const char* s) { return QString::fromUtf8(s); }

void Definir(ConjuntoDados& c, const char* coluna, const QVariant& v) { c.campo(QString::fromLatin1(coluna)).definir(v); }

// Defaults of a new VENDAS_PARAMETROS row besides the company and the folders.
struct Padrao {
    const char* coluna;
    QVariant valor;
};

const std::vector<Padrao>& PadroesDaConfig()
{
    static const std::vector<Padrao> p{
        {"AMBIENTE", 1},
        {"TIPO_EMISSAO", 4},
        {"ATUALIZARXML", T("S")},
        {"VISUALIZAERROSCHEMA", T("N")},
        {"FORMATOALERTA", T("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.")},
        {"FORMAEMISSAO", 0},
        {"TIPO_APLICATIVO", T("N")},
        {"MDFE_VERSAO", 1},
        {"MODELODF", 1},
        {"VERSAODF", 3},
        {"VERSAOQRCODE", 2},
        {"RETIRARACENTOS", T("S")},
        {"SALVARGERAL", T("N")},
        {"VISUALIZAR", T("N")},
        {"SALVARSOAP", T("N")},
        {"AJUSTARAUTO", T("S")},
        {"AGUARDAR", 5},
        {"INTERVALO", 10},
        {"TENTATIVAS", 5},
        {"SALVARARQUIVO", T("N")},
        {"PASTAMENSAL", T("S")},
        {"LITERAL", T("N")},
        {"EMISSAOPATHNFE", T("N")},
        {"SALVARPATHEVENTO", T("N")},
        {"SEPARARPORCNPJ", T("S")},
        {"SEPARARPORMODELO", T("N")},
        {"EMAILSSL", T("N")},
        {"FAZENTREGA", T("N")},
        {"SERIE", T("1")},
        {"PESQUISA", T("DESCRIÇÃO")},
        {"CLIENTE_PADRAO", 1},
        {"VENDEDOR_PADRAO", 1},
        {"CRYPTLIB", T("3")},
        {"HTTPLIB", T("2")},
        {"XMLSIGN", T("4")},
        {"SSL_TIPO", 5},
        {"VERSAONFE", 3},
        {"SERIE_NFE", 1},
    };
    return p;
}

// Defaults of a new EMPRESA row (FUNDACAO, today, is set apart).
const std::vector<Padrao>& PadroesDaEmpresa()
{
    static const std::vector<Padrao> p{
        {"ID_UF", 15},
        {"ID_CIDADE", 1505502},
        {"USU_CAD", 0},
        {"USU_ATU", 0},
        {"ID_PLANO_TRANSFERENCIA_C", 3},
        {"ID_PLANO_TRANSFERENCIA_D", 4},
        {"ID_CAIXA_GERAL", 1},
        {"BLOQUEAR_ESTOQUE_NEGATIVO", T("S")},
        {"RECIBO_VIAS", T("N")},
        {"CRT", 1},
        {"ID_PLANO_VENDA", 2},
        {"OBSFISCO", T("I - \"DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL\"; e II - \"NÃO GERA "
                       "DIREITO A CRÉDITO FISCAL DE ISS E DE IPI\".")},
        {"CFOP", T("5102")},
        {"CSOSN", T("102")},
        {"CST_ICMS", T("041")},
        {"CST_ENTRADA", T("07")},
        {"CST_SAIDA", T("07")},
        {"CST_IPI", T("53")},
        {"ALIQ_PIS", 0},
        {"ALIQ_COF", 0},
        {"ALIQ_IPI", 0},
        {"ALIQ_ICMS", 0},
        {"IMP_F5", T("S")},
        {"IMP_F6", T("S")},
        {"MOSTRA_RESUMO_CAIXA", T("S")},
        {"LIMITE_DIARIO", 1},
        {"PRAZO_MAXIMO", 1},
        {"USA_KALVO", T("S")},
        {"EXIBE_RESUMO_CAIXA", T("S")},
        {"RECOLHE_FCP", T("N")},
        {"OBS_CARNE", T("OBRIGADO PELA PREFERÊNCIA!")},
        {"CAIXA_UNICO", T("N")},
        {"CHECA_ESTOQUE_FISCAL", T("S")},
        {"BLOQUEAR_PRECO", T("N")},
        {"N_INICIAL_NFCE", 1},
        {"N_INICIAL_NFE", 1},
        {"ID_PLANO_CONTA_DEVOLUCAO", 9},
        {"ID_PLA_CONTA_FICHA_CLI", 10},
        {"ID_PLANO_CONTA_RETIRADA", 11},
        {"ID_PLANO_TAXA_CARTAO", 8},
        {"EMPRESA_PADRAO", 1},
        {"CAIXA_RAPIDO", T("S")},
        {"ENVIAR_EMAIL_NFE", T("N")},
        {"LANCAR_CARTAO_CREDITO", T("N")},
        {"TABELA_PRECO", T("N")},
        {"EXCLUI_KALVO", T("N")},
        {"DESCONTO_PROD_PROMO", T("N")},
        {"TRANSPORTADORA", T("N")},
        {"VENDA_SEMENTE", T("N")},
        {"INFORMAR_GTIN", T("N")},
    };
    return p;
}

void Preencher(ConjuntoDados& c, const std::vector<Padrao>& padroes)
{
    for (const auto& p : padroes)
        Definir(c, p.coluna, p.valor);
}

// A code written with at least three digits.
QString TresDigitos(qint64 codigo) { return QStringLiteral("%1").arg(codigo, 3, 10, QLatin1Char('0')); }

// A decimal of the field's scale from a floating value (rounded half away from zero).
db::Valor DecimalDoCampo(const db::Campo& c, long double v)
{
    const int escala = c.escala() < 0 ? c.escala() : -4;
    long double f = 1;
    for (int i = 0; i < -escala; ++i)
        f *= 10;
    return db::Valor::decimal(static_cast<qint64>(std::llround(v * f)), escala);
}

} // namespace

QString NomeVirtualDaMesa(qint64 codigo, const QString& descricao)
{
    const QString d = descricao.trimmed().toUpper();
    if (d.contains(QLatin1String("COMANDA")))
        return QStringLiteral("COMANDA ") + TresDigitos(codigo);
    if (d.isEmpty() || d.contains(QLatin1String("MESA")))
        return QStringLiteral("MESA ") + TresDigitos(codigo);
    return d.left(30);
}

void TDados::ApagarConjuntos::operator()(TConjuntosDados* c) const noexcept { delete c; }

TConjuntosDados& TDados::Conjuntos() const { return *FConjuntos; }

void TDados::ComitarConexao()
{
    // Inside an atomic write or a nested level the enclosing block decides: committing here
    // would make half of it permanent.
    if (FBlocoAtomico > 0 || Transacao().nivel() > 1)
        return;
    if (Transacao().ativa())
        Transacao().commit();
}

void TDados::InstalarRegrasDosConjuntos()
{
    FConjuntos.reset(new TConjuntosDados(Transacao()));
    TConjuntosDados& c = *FConjuntos;
    auto commit = [this](ConjuntoDados&) { ComitarConexao(); };
    auto nome = [](ConsultaDados& q, const char* n, const char* sql, const char* tabela = nullptr,
                   const char* chave = "CODIGO") {
        q.definirNome(QString::fromLatin1(n));
        q.definirSql(QString::fromLatin1(sql));
        if (tabela)
            q.definirAtualizacao(QString::fromLatin1(tabela), {QString::fromLatin1(chave)});
    };
    auto numerar = [this](const char* tabela) {
        return [this, tabela](ConjuntoDados& q) {
            if (q.estado() == db::EstadoDados::Inserindo)
                q.campo(QStringLiteral("CODIGO")).definir(QVariant(Numerador(QString::fromLatin1(tabela), QStringLiteral("CODIGO"))));
        };
    };
    auto empresaAtual = [this]() -> QVariant {
        auto& e = qryEmpresa();
        if (e.ativo() && !e.vazio())
            return e.campo(QStringLiteral("CODIGO")).valor().comoVariant();
        return {};
    };

    // ---- existing datasets of the module
    auto& cfg = qryConfig();
    {
        auto pastas = cfg.aoNovoRegistro; // company, state and folders
        cfg.aoNovoRegistro = [pastas](ConjuntoDados& q) {
            Preencher(q, PadroesDaConfig());
            if (pastas)
                pastas(q);
        };
    }
    cfg.antesDeExcluir = commit;
    cfg.antesDeGravar = [this](ConjuntoDados& q) {
        // Scrambled once: a password read back from the row is already scrambled.
        auto& s = q.campo(QStringLiteral("EMAILSENHA"));
        if (s.comoTexto() != s.valorLido().comoTexto())
            s.definir(QVariant(Crypt(QStringLiteral("C"), s.comoTexto())));
    };

    auto& emp = qryEmpresa();
    emp.aoNovoRegistro = [](ConjuntoDados& q) {
        Preencher(q, PadroesDaEmpresa());
        Definir(q, "FUNDACAO", QDate::currentDate());
    };
    emp.antesDeGravar = [](ConjuntoDados& q) {
        q.campo(QStringLiteral("ID_UF")).definir(q.campo(QStringLiteral("VIRTUAL_ID_UF")).valor());
    };

    qryParametro().depoisDeGravar = commit;
    qryParametro().depoisDeExcluir = commit;

    // ---- finance
    nome(c.qryContas, "qryContas", "select * from CONTAS where DESCRICAO like :DESCRI order by DESCRICAO", "CONTAS");
    c.qryContas.adicionarCalculado(QStringLiteral("VIRTUAL_SITUACAO"), db::TipoCampo::Texto, 20);
    c.qryContas.aoCalcularCampos = [](ConjuntoDados& q) {
        const QString s = q.campo(QStringLiteral("SITUACAO")).comoTexto();
        q.campo(QStringLiteral("VIRTUAL_SITUACAO"))
            .definir(QVariant(s == QLatin1String("A") ? QStringLiteral("ABERTO")
                              : s == QLatin1String("F") ? QStringLiteral("FECHADO") : QString()));
    };

    nome(c.qryCP, "qryCP",
         "select cp.*, p.RAZAO from CPAGAR cp left join PESSOA p on p.CODIGO = cp.FKFORNECEDOR "
         "where cp.DOC like :DOC and cp.DTVENCIMENTO between :DT1 and :DT2 and cp.FKEMPRESA = :EMPRESA "
         "order by cp.DTVENCIMENTO, cp.CODIGO",
         "CPAGAR");
    nome(c.qryCPPagamento, "qryCPPagamento",
         "select c.*, f.DESCRICAO as FORMA_PGTO from CPPAGAMENTO c left join FORMA_PAGAMENTO f on f.CODIGO = c.FK_FPG "
         "where c.FKPAGAR = :CODIGO order by c.CODIGO",
         "CPPAGAMENTO");
    c.qryCPPagamento.definirMestre(&c.qryCP, {QStringLiteral("CODIGO")});
    c.qryCP.depoisDeAbrir = [&c](ConjuntoDados&) {
        c.qryCPPagamento.fechar();
        c.qryCPPagamento.abrir();
    };
    c.qryCP.depoisDeGravar = commit;

    nome(c.qryCR, "qryCR",
         "select cr.*, p.RAZAO, v.NOME as VENDEDOR from CRECEBER cr left join PESSOA p on p.CODIGO = cr.FKCLIENTE "
         "left join VENDEDORES v on v.CODIGO = cr.FK_VENDEDOR where cr.FKEMPRESA = :EMPRESA "
         "order by cr.DTVENCIMENTO, cr.CODIGO",
         "CRECEBER");
    nome(c.qryCRRecebimento, "qryCRRecebimento",
         "select r.*, f.DESCRICAO as FORMA_PGTO from CRRECEBIMENTO r left join FORMA_PAGAMENTO f on f.CODIGO = r.FK_FPG "
         "where r.FKRECEBER = :CODIGO order by r.CODIGO",
         "CRRECEBIMENTO");
    c.qryCRRecebimento.definirMestre(&c.qryCR, {QStringLiteral("CODIGO")});
    c.qryCR.depoisDeAbrir = [&c](ConjuntoDados&) {
        c.qryCRRecebimento.fechar();
        c.qryCRRecebimento.abrir();
    };
    c.qryCR.depoisDeGravar = commit;

    nome(c.qryFichaCliente, "qryFichaCliente",
         "select pc.*, p.RAZAO from PESSOA_CONTA pc left join PESSOA p on p.CODIGO = pc.FKPESSOA "
         "where pc.FKPESSOA = :PESSOA order by pc.DATA, pc.CODIGO",
         "PESSOA_CONTA");
    c.qryFichaCliente.depoisDeGravar = commit;
    c.qryFichaCliente.depoisDeExcluir = commit;

    nome(c.qryCC, "qryCC", "select * from PESSOA_CONTA where FKPESSOA = :PESSOA order by CODIGO", "PESSOA_CONTA");
    c.qryCC.antesDeGravar = numerar("PESSOA_CONTA");

    nome(c.qryFPG, "qryFPG", "select * from FORMA_PAGAMENTO where DESCRICAO like :DESCRI order by CODIGO",
         "FORMA_PAGAMENTO");
    c.qryFPG.antesDeGravar = [](ConjuntoDados& q) {
        const std::pair<const char*, int> nulos[] = {{"INTERVALO", 0}, {"PARCELAS", 1}, {"DIAS", 0}};
        for (const auto& [coluna, valor] : nulos)
            if (q.campo(QString::fromLatin1(coluna)).nulo())
                Definir(q, coluna, valor);
    };
    c.qryFPG.depoisDeGravar = commit;

    nome(c.qryPlano, "qryPlano", "select * from PLANO where EMPRESA = :ID and DESCRICAO like :DESCRI order by DESCRICAO",
         "PLANO");
    c.qryPlano.depoisDeGravar = commit;

    // Cash movements: the key at post, and a transfer enters together with its mirror on the
    // other account (never one without the other).
    nome(c.qryCaixa, "qryCaixa", "select * from CAIXA where FKCONTA = :CONTA order by EMISSAO, CODIGO", "CAIXA");
    nome(c.qryTransf, "qryTransf", "select * from CAIXA where CODIGO = -1", "CAIXA");
    c.qryCaixa.aoNovoRegistro = [](ConjuntoDados& q) { Definir(q, "DT_CADASTRO", QDate::currentDate()); };
    c.qryCaixa.antesDeGravar = numerar("CAIXA");
    c.qryCaixa.envolverGravacao = [this, &c](const std::function<void()>& gravar, bool inclusao) {
        auto& q = c.qryCaixa;
        auto& tr = Transacao();
        try {
            db::EmUmNivel(tr, [&] {
                gravar();
                if (inclusao && q.campo(QStringLiteral("TRANSFERENCIA")).comoInteiro() == 1) {
                    auto& m = c.qryTransf;
                    m.fechar();
                    m.abrir();
                    m.acrescentar();
                    auto v = [&q](const char* coluna) { return q.campo(QString::fromLatin1(coluna)).valor(); };
                    const Currency entrada = q.campo(QStringLiteral("SAIDA")).comoMoeda();
                    const Currency saida = q.campo(QStringLiteral("ENTRADA")).comoMoeda();
                    Definir(m, "CODIGO", Numerador(QStringLiteral("CAIXA"), QStringLiteral("CODIGO")));
                    Definir(m, "EMISSAO", QDate::currentDate());
                    Definir(m, "DOC", QVariant(QStringLiteral("TRF.") + v("CODIGO").comoTexto()));
                    Definir(m, "FKPLANO", 0);
                    m.campo(QStringLiteral("FKCONTA")).definir(v("FK_CONTA1"));
                    Definir(m, "HISTORICO", QVariant(T("TRANSFERENCIA P/ CAIXA Nº") + v("FKCONTA").comoTexto()));
                    m.campo(QStringLiteral("ENTRADA")).definirMoeda(entrada);
                    m.campo(QStringLiteral("SAIDA")).definirMoeda(saida);
                    Definir(m, "SALDO", 0);
                    m.campo(QStringLiteral("FK_CONTA1")).definir(v("FKCONTA"));
                    Definir(m, "BLOQUEADO", T("S"));
                    m.campo(QStringLiteral("FKVENDA")).definir(v("FKVENDA"));
                    const auto& e = qryEmpresa();
                    const bool temEmpresa = e.ativo() && !e.vazio();
                    if (temEmpresa && saida > Currency())
                        m.campo(QStringLiteral("FKPLANO")).definir(e.campo(QStringLiteral("ID_PLANO_TRANSFERENCIA_D")).valor());
                    if (temEmpresa && entrada > Currency())
                        m.campo(QStringLiteral("FKPLANO")).definir(e.campo(QStringLiteral("ID_PLANO_TRANSFERENCIA_C")).valor());
                    Definir(m, "TRANSFERENCIA", 1);
                    m.gravar();
                }
            });
        } catch (...) {
            if (c.qryTransf.editando())
                c.qryTransf.cancelar();
            throw;
        }
    };
    c.qryCaixa.depoisDeGravar = commit;

    // ---- products
    nome(c.qryGrupo, "qryGrupo", "select * from GRUPO order by DESCRICAO", "GRUPO");
    nome(c.qryUnidade, "qryUnidade", "select * from UNIDADE order by CODIGO", "UNIDADE");
    nome(c.qryFornecedor, "qryFornecedor", "select CODIGO, RAZAO, CNPJ from PESSOA where FORN = 'S' order by RAZAO",
         "PESSOA");
    // qrySabores shares this routine: it numbers only a group that qryGrupo is inserting.
    auto numerarGrupo = [this, &c](ConjuntoDados&) {
        if (c.qryGrupo.estado() == db::EstadoDados::Inserindo)
            c.qryGrupo.campo(QStringLiteral("CODIGO")).definir(QVariant(Numerador(QStringLiteral("GRUPO"), QStringLiteral("CODIGO"))));
    };
    c.qryGrupo.antesDeGravar = numerarGrupo;
    c.qryGrupo.depoisDeGravar = commit;

    nome(c.qryProd, "qryProd",
         "select p.*, p.QTD_ATUAL * p.PR_CUSTO as TOTAL_COMPRA, p.QTD_ATUAL * p.PR_VENDA as TOTAL_VENDA, "
         "g.DESCRICAO as NOME_GRUPO, f.RAZAO as NOME_FORNECEDOR from PRODUTO p "
         "left join GRUPO g on g.CODIGO = p.GRUPO left join PESSOA f on f.CODIGO = p.FK_FORNECEDOR "
         "where p.EMPRESA = :EMPRESA order by p.DESCRICAO",
         "PRODUTO");
    nome(c.qryProdutos, "qryProdutos",
         "select p.*, g.DESCRICAO as NOME_GRUPO from PRODUTO p left join GRUPO g on g.CODIGO = p.GRUPO "
         "where p.CODIGO = :CODIGO",
         "PRODUTO");
    nome(c.qryIBS, "qryIBS",
         "select distinct CCLASSTRIB, CST_IBSCBS, DESCR_CST_IBSCBS, NOME_CCLASSTRIB from CCLASSTRIB_OFICIAL "
         "order by CCLASSTRIB");
    auto listasDoProduto = [&c](ConjuntoDados&) {
        for (ConsultaDados* q : {&c.qryGrupo, &c.qryUnidade, &c.qryFornecedor}) {
            q->fechar();
            q->abrir();
        }
    };
    c.qryProdutos.antesDeAbrir = listasDoProduto;
    c.qryIBS.antesDeAbrir = listasDoProduto;
    nome(c.qryBuscaIcms, "qryBuscaIcms", "select * from TABELA_ICMS where ORIGEM = :ORIGEM");

    // ---- sales and fiscal records
    nome(c.qryMesas, "qryMesas", "select * from MESAS order by CODIGO", "MESAS");
    c.qryMesas.adicionarCalculado(QStringLiteral("VIRTUAL_SITUACAO"), db::TipoCampo::Texto, 30);
    c.qryMesas.adicionarCalculado(QStringLiteral("VIRTUAL_MESA"), db::TipoCampo::Texto, 30);
    c.qryMesas.aoCalcularCampos = [](ConjuntoDados& q) {
        if (!q.ativo())
            return;
        const bool ocupada = q.campo(QStringLiteral("SITUACAO")).comoTexto() == QLatin1String("O");
        q.campo(QStringLiteral("VIRTUAL_SITUACAO")).definir(QVariant(ocupada ? QStringLiteral("OCUPADA") : QStringLiteral("LIVRE")));
        q.campo(QStringLiteral("VIRTUAL_MESA"))
            .definir(QVariant(NomeVirtualDaMesa(q.campo(QStringLiteral("CODIGO")).comoInteiro(),
                                                q.campo(QStringLiteral("DESCRICAO")).comoTexto())));
    };

    nome(c.qryEntregador, "qryEntregador", "select * from ENTREGADOR order by NOME", "ENTREGADOR");
    c.qryEntregador.depoisDeGravar = commit;
    nome(c.qrySabores, "qrySabores", "select * from SABORES order by DESCRICAO", "SABORES");
    c.qrySabores.antesDeGravar = numerarGrupo;
    c.qrySabores.depoisDeGravar = commit;

    nome(c.qryItensO, "qryItensO",
         "select i.*, p.DESCRICAO, p.PR_VENDA, p.UNIDADE, p.LOCALIZACAO, p.REFERENCIA, "
         "trim(coalesce(g.TAMANHO, '') || ' ' || coalesce(g.COR, '')) as DESCRICAO_GRADE from ORCAMENTO_ITEM i "
         "left join PRODUTO p on p.CODIGO = i.FKPRODUTO left join PRODUTO_GRADE g on g.CODIGO = i.FK_GRADE "
         "where i.FKORCAMENTO = :ORCAMENTO order by i.CODIGO",
         "ORCAMENTO_ITEM");
    c.qryItensO.antesDeAbrir = [&c, empresaAtual](ConjuntoDados&) {
        c.qryProd.fechar();
        c.qryProd.param(QStringLiteral("EMPRESA"), empresaAtual());
        c.qryProd.abrir();
    };
    nome(c.qryOrcamento, "qryOrcamento",
         "select o.*, v.NOME as VENDEDOR, t.RAZAO as NOME_TRANSPORTADORA from ORCAMENTO o "
         "left join VENDEDORES v on v.CODIGO = o.FKVENDEDOR left join TRANSPORTADORA t on t.CODIGO = o.FKTRANSPORTADORA "
         "order by o.CODIGO desc",
         "ORCAMENTO");
    c.qryOrcamento.adicionarCalculado(QStringLiteral("VIRTUAL_SITUACAO"), db::TipoCampo::Texto, 20);
    c.qryOrcamento.aoCalcularCampos = [](ConjuntoDados& q) {
        static const QHash<QString, QString> textos{{QStringLiteral("A"), QStringLiteral("ABERTO")},
                                                    {QStringLiteral("F"), QStringLiteral("FECHADO")},
                                                    {QStringLiteral("C"), QStringLiteral("CANCELADO")}};
        q.campo(QStringLiteral("VIRTUAL_SITUACAO")).definir(QVariant(textos.value(q.campo(QStringLiteral("SITUACAO")).comoTexto())));
    };

    nome(c.QRYNFCE_D, "QRYNFCE_D",
         "select d.*, p.DESCRICAO from NFCE_DETALHE d left join PRODUTO p on p.CODIGO = d.ID_PRODUTO "
         "where d.FKVENDA = :FKVENDA order by d.ITEM, d.CODIGO",
         "NFCE_DETALHE");
    c.QRYNFCE_D.antesDeGravar = [this](ConjuntoDados& q) {
        if (q.estado() == db::EstadoDados::Inserindo)
            Definir(q, "CODIGO", CodigoNFCe(QStringLiteral("NFCE_DETALHE")));
    };
    nome(c.qryNFCE_M, "qryNFCE_M", "select * from NFCE_MASTER where FK_VENDA = :VENDA order by CODIGO", "NFCE_MASTER");
    c.qryNFCE_M.antesDeGravar = [this](ConjuntoDados& q) {
        if (q.estado() == db::EstadoDados::Inserindo)
            Definir(q, "CODIGO", CodigoNFCe(QStringLiteral("NFCE_MASTER")));
    };
    c.qryNFCE_M.depoisDeGravar = commit;
    c.qryNFCE_M.depoisDeExcluir = commit;

    nome(c.qryVersao, "qryVersao", "select * from VENDAS_TERMINAIS where NOME = :NOME", "VENDAS_TERMINAIS", "NOME");
    c.qryVersao.depoisDeGravar = commit;
    c.qryVersao.depoisDeExcluir = commit;

    // ---- people and registries
    nome(c.qryPessoas, "qryPessoas", "select * from PESSOA where EMPRESA = :ID order by RAZAO", "PESSOA");
    c.qryPessoas.aoNovoRegistro = [this](ConjuntoDados& q) {
        Definir(q, "CODIGO", Numerador(QStringLiteral("PESSOA"), QStringLiteral("CODIGO")));
        Definir(q, "ATIVO", T("S"));
        Definir(q, "CLI", T("S"));
        for (const char* f : {"FORN", "FAB", "FUN", "ADM", "CCF", "SPC", "TRAN", "FATURA", "CHEQUE"})
            Definir(q, f, T("N"));
        Definir(q, "IE", QString());
        Definir(q, "LIMITE", 0);
        Definir(q, "ISENTO", T("2"));
        Definir(q, "SALARIO", 0);
        Definir(q, "DT_CADASTRO", QDate::currentDate());
        const auto& e = qryEmpresa();
        if (e.ativo() && !e.vazio()) {
            q.campo(QStringLiteral("EMPRESA")).definir(e.campo(QStringLiteral("CODIGO")).valor());
            q.campo(QStringLiteral("UF")).definir(e.campo(QStringLiteral("UF")).valor());
            q.campo(QStringLiteral("CODMUN")).definir(e.campo(QStringLiteral("ID_CIDADE")).valor());
            q.campo(QStringLiteral("MUNICIPIO")).definir(e.campo(QStringLiteral("CIDADE")).valor());
        }
    };
    c.qryPessoas.antesDeGravar = [this](ConjuntoDados& q) {
        NormalizarFotoDoCampo(q.campo(QStringLiteral("FOTO")));
        // Computed again: another terminal may have taken the code shown since the row was new.
        if (q.estado() == db::EstadoDados::Inserindo)
            Definir(q, "CODIGO", Numerador(QStringLiteral("PESSOA"), QStringLiteral("CODIGO")));
        if (q.campo(QStringLiteral("REFERENCIA")).nulo())
            q.campo(QStringLiteral("REFERENCIA")).definir(q.campo(QStringLiteral("CODIGO")).valor());
    };
    c.qryPessoas.depoisDeGravar = commit;

    nome(c.qryVendedor, "qryVendedor", "select * from VENDEDORES where EMPRESA = :ID order by NOME", "VENDEDORES");
    c.qryVendedor.depoisDeGravar = commit;

    nome(c.qryTransp, "qryTransp", "select * from TRANSPORTADORA where EMPRESA = :EMPRESA order by RAZAO", "TRANSPORTADORA");
    c.qryTransp.antesDeGravar = numerar("TRANSPORTADORA");
    c.qryTransp.depoisDeGravar = commit;

    nome(c.qryMotorista, "qryMotorista",
         "select * from TRANSPORTADORA_MOTORISTA where FK_TRANSPORTADORA = :TRANSPORTADORA order by NOME",
         "TRANSPORTADORA_MOTORISTA");
    c.qryMotorista.antesDeInserir = [&c](ConjuntoDados&) {
        if (c.qryTransp.editando())
            c.qryTransp.gravar();
    };
    c.qryMotorista.aoNovoRegistro = [&c](ConjuntoDados& q) {
        if (c.qryTransp.ativo() && !c.qryTransp.vazio())
            q.campo(QStringLiteral("FK_TRANSPORTADORA")).definir(c.qryTransp.campo(QStringLiteral("CODIGO")).valor());
    };
    c.qryMotorista.antesDeGravar = numerar("TRANSPORTADORA_MOTORISTA");
    c.qryMotorista.depoisDeGravar = commit;
    c.qryMotorista.depoisDeExcluir = commit;

    nome(c.qryVeiculos_cavalo, "qryVeiculos_cavalo", "select * from VEICULOS_CAVALO order by PLACA", "VEICULOS_CAVALO");
    nome(c.qryVeiculos_Reboque, "qryVeiculos_Reboque",
         "select * from VEICULOS_REBOQUE where PLACA_CAVALO like :PLACA order by PLACA", "VEICULOS_REBOQUE");
    c.qryVeiculos_Reboque.aoNovoRegistro = [this, &c](ConjuntoDados& q) {
        Definir(q, "CODIGO", Numerador(QStringLiteral("VEICULOS_REBOQUE"), QStringLiteral("CODIGO")));
        if (c.qryVeiculos_cavalo.ativo() && !c.qryVeiculos_cavalo.vazio())
            q.campo(QStringLiteral("PLACA_CAVALO")).definir(c.qryVeiculos_cavalo.campo(QStringLiteral("PLACA")).valor());
    };

    nome(c.qryIdiomas, "qryIdiomas", "select * from IDIOMAS order by DESCRICAO", "IDIOMAS");
    c.qryIdiomas.aoNovoRegistro = [this](ConjuntoDados& q) {
        Definir(q, "CODIGO", Numerador(QStringLiteral("IDIOMAS"), QStringLiteral("CODIGO")));
    };
    c.qryIdiomas.depoisDeGravar = commit;

    nome(c.qryTelas, "qryTelas", "select * from TELAS order by NOME", "TELAS");
    nome(c.qryPermissoes, "qryPermissoes",
         "select p.*, t.NOME, t.PAI from PEMISSOES p join TELAS t on t.CODIGO = p.FKTELA where p.FKUSUARIO = :USUARIO "
         "order by t.NOME");
    c.qryPermissoes.definirAtualizacao(QStringLiteral("PEMISSOES"), {QStringLiteral("FKUSUARIO"), QStringLiteral("FKTELA")});
    nome(c.qrySped_Config, "qrySped_Config", "select * from SPED_CONFIG where FK_EMPRESA = :ID", "SPED_CONFIG", "FK_EMPRESA");
    c.qrySped_Config.aoNovoRegistro = [this, empresaAtual](ConjuntoDados& q) {
        Definir(q, "FK_EMPRESA", empresaAtual());
        Definir(q, "FK_USUARIO", idUsuario);
    };
    nome(c.qryXmlMaster, "qryXmlMaster", "select * from XML_MASTER where EMPRESA = :EMPRESA and FK_USUARIO = :USUARIO "
                                         "order by CODIGO", "XML_MASTER");
    nome(c.qryXMLProduto, "qryXMLProduto",
         "select * from XMLPRODUTO where FKFORNECEDOR = :FORNECEDOR and COD_PRODUTO = :PRODUTO and EMPRESA = :EMPRESA",
         "XMLPRODUTO");
    for (ConsultaDados* q : {&c.qryTelas, &c.qryPermissoes, &c.qryXmlMaster, &c.qryXMLProduto}) {
        q->depoisDeGravar = commit;
        q->depoisDeExcluir = commit;
    }

    // Imported purchase lines and the local product they are linked to.
    auto& x = c.QryXmlDetail;
    nome(x, "QryXmlDetail", "select * from XML_DETAIL where FK_XML_MASTER = :CODIGO and EMPRESA = :EMPRESA order by CODIGO",
         "XML_DETAIL");
    x.depoisDeEditar = [this](ConjuntoDados& q) {
        if (q.campo(QStringLiteral("FK_GRUPO")).nulo())
            Definir(q, "FK_GRUPO", vCodGrupo);
    };
    x.antesDeGravar = [this](ConjuntoDados& q) {
        if (q.estado() == db::EstadoDados::Inserindo)
            Definir(q, "CODIGO", Numerador(QStringLiteral("XML_DETAIL"), QStringLiteral("CODIGO")));
        Definir(q, "CHECAR", T("S"));
        const qint64 local = q.campo(QStringLiteral("ID_PRODUTO_LOC")).comoInteiro();
        if (local <= 0)
            return;
        auto p = ConsultaDeCadastro();
        p->definirSql(QStringLiteral("select DESCRICAO, CODBARRA from PRODUTO where CODIGO = :P"));
        p->param(QStringLiteral("P"), local);
        p->abrir();
        if (p->vazio())
            return;
        const QString descricao = q.campo(QStringLiteral("DESCRICAO_LOCAL")).comoTexto().trimmed();
        const QString barra = q.campo(QStringLiteral("CODBARRA")).comoTexto().trimmed();
        if (descricao.compare(p->campo(QStringLiteral("DESCRICAO")).comoTexto().trimmed(), Qt::CaseInsensitive) == 0
            || (!barra.isEmpty() && barra == p->campo(QStringLiteral("CODBARRA")).comoTexto().trimmed()))
            Definir(q, "CHECAR", T("N"));
    };
    x.depoisDeGravar = [this](ConjuntoDados& q) {
        vCodGrupo = int(q.campo(QStringLiteral("FK_GRUPO")).comoInteiro());
        ComitarConexao();
    };
    x.depoisDeExcluir = commit;
    x.depoisDeAbrir = [](ConjuntoDados& q) {
        auto total = [](db::Campo& f) {
            auto& q = f.conjunto();
            if (!q.editando())
                return;
            const Currency t = Currency::Produto(q.campo(QStringLiteral("EMBALAGEM")).comoMoeda(),
                                                 q.campo(QStringLiteral("QUANT_S")).comoMoeda(), 4);
            q.campo(QStringLiteral("QTD_TOTAL")).definirMoeda(t);
        };
        q.campo(QStringLiteral("QUANT_S")).aoMudar = total;
        q.campo(QStringLiteral("EMBALAGEM")).aoMudar = total;
        q.campo(QStringLiteral("QTD_TOTAL")).aoMudar = [](db::Campo& f) {
            auto& q = f.conjunto();
            if (!q.editando())
                return;
            const db::Valor& qt = f.valor();
            if (qt.nulo() || qt.escalado() <= 0)
                return;
            const db::Valor& vl = q.campo(QStringLiteral("VL_ITEM")).valor();
            const long double vItem = static_cast<long double>(vl.escalado()) * std::pow(10.0L, vl.escala());
            const long double qTot = static_cast<long double>(qt.escalado()) * std::pow(10.0L, qt.escala());
            auto& preco = q.campo(QStringLiteral("PRECO_S"));
            preco.definir(DecimalDoCampo(preco, vItem / qTot));
        };
    };

    // Messaging queue: opens empty, rows are appended.
    nome(c.qryMensagemZap, "qryMensagemZap", "select * from MENSAGEM_ZAP where CODIGO = -1", "MENSAGEM_ZAP");
}

} // namespace kalvo
