// The shared datasets of the central data module: one row each (name, selection, where changes
// go), read by one loop; then the rules of each area, and those of the module's own datasets
// (defaults of new company and fiscal-settings rows, the scrambled mail password, the commits).

#include "data/services/uConjuntosDados.h"
#include "data/module/uDados.h"
#include "data/services/uDadosRegrasAreas.h"
#include "platform/db/Conexao.h"

#include <QDate>
#include <vector>

namespace kalvo {

namespace {

using db::ConjuntoDados;
using regras::Definir;
using regras::T;

// Turns a member pointer into a plain function, whose address fits the `membro` field. Returning
// the base type lets one table hold qryCaixa, a TConsultaEnvolvida, beside the ordinary datasets;
// the reference still leads to the real object, so its wrapped write keeps working.
template <auto M>
db::ConsultaDados& Membro(TConjuntosDados& c)
{
    return c.*M;
}

using C = TConjuntosDados;

// A new shared dataset needs a member in TConjuntosDados and a row here; without the row it gets
// no name, selection or write target. A row that stops after the selection is read only, and one
// that names a table is keyed by CODIGO unless it says otherwise, as qryPermissoes does with its
// pair of columns. The left joins keep a record whose related row is gone, with the joined name
// null, whereas the inner join of qryPermissoes drops a right whose screen is not in TELAS.
// Selections on CODIGO = -1 exist only to append rows.
const TLinhaConjunto kLinhas[] = {
    // finance
    {Membro<&C::qryContas>, "qryContas", "select * from CONTAS where DESCRICAO like :DESCRI order by DESCRICAO", "CONTAS"},
    {Membro<&C::qryCP>, "qryCP",
     "select cp.*, p.RAZAO from CPAGAR cp left join PESSOA p on p.CODIGO = cp.FKFORNECEDOR "
     "where cp.DOC like :DOC and cp.DTVENCIMENTO between :DT1 and :DT2 and cp.FKEMPRESA = :EMPRESA "
     "order by cp.DTVENCIMENTO, cp.CODIGO",
     "CPAGAR"},
    {Membro<&C::qryCPPagamento>, "qryCPPagamento",
     "select c.*, f.DESCRICAO as FORMA_PGTO from CPPAGAMENTO c left join FORMA_PAGAMENTO f on f.CODIGO = c.FK_FPG "
     "where c.FKPAGAR = :CODIGO order by c.CODIGO",
     "CPPAGAMENTO"},
    {Membro<&C::qryCR>, "qryCR",
     "select cr.*, p.RAZAO, v.NOME as VENDEDOR from CRECEBER cr left join PESSOA p on p.CODIGO = cr.FKCLIENTE "
     "left join VENDEDORES v on v.CODIGO = cr.ID_VENDEDOR where cr.FKEMPRESA = :EMPRESA "
     "order by cr.DTVENCIMENTO, cr.CODIGO",
     "CRECEBER"},
    {Membro<&C::qryCRRecebimento>, "qryCRRecebimento",
     "select r.*, f.DESCRICAO as FORMA_PGTO from CRRECEBIMENTO r left join FORMA_PAGAMENTO f on f.CODIGO = r.FK_FORMA_PGTO "
     "where r.FKRECEBER = :CODIGO order by r.CODIGO",
     "CRRECEBIMENTO"},
    {Membro<&C::qryFichaCliente>, "qryFichaCliente",
     "select pc.*, p.RAZAO from PESSOA_CONTA pc left join PESSOA p on p.CODIGO = pc.FKPESSOA "
     "where pc.FKPESSOA = :PESSOA order by pc.DATA_EMISSAO, pc.CODIGO",
     "PESSOA_CONTA"},
    {Membro<&C::qryCC>, "qryCC", "select * from PESSOA_CONTA where FKPESSOA = :PESSOA order by CODIGO", "PESSOA_CONTA"},
    {Membro<&C::qryFPG>, "qryFPG", "select * from FORMA_PAGAMENTO where DESCRICAO like :DESCRI order by CODIGO",
     "FORMA_PAGAMENTO"},
    {Membro<&C::qryCaixa>, "qryCaixa", "select * from CAIXA where FKCONTA = :CONTA order by EMISSAO, CODIGO", "CAIXA"},
    {Membro<&C::qryTransf>, "qryTransf", "select * from CAIXA where CODIGO = -1", "CAIXA"},
    {Membro<&C::qryPlano>, "qryPlano", "select * from PLANO where EMPRESA = :ID and DESCRICAO like :DESCRI order by DESCRICAO",
     "PLANO"},

    // products
    {Membro<&C::qryGrupo>, "qryGrupo", "select * from GRUPO order by DESCRICAO", "GRUPO"},
    {Membro<&C::qryUnidade>, "qryUnidade", "select * from UNIDADE order by CODIGO", "UNIDADE"},
    {Membro<&C::qryFornecedor>, "qryFornecedor", "select CODIGO, RAZAO, UF, CNPJ from PESSOA where FORN = 'S' order by RAZAO",
     "PESSOA"},
    {Membro<&C::qryProd>, "qryProd",
     "select p.*, p.QTD_ATUAL * p.PR_CUSTO as TOTAL_COMPRA, p.QTD_ATUAL * p.PR_VENDA as TOTAL_VENDA, "
     "g.DESCRICAO as NOME_GRUPO, f.RAZAO as NOME_FORNECEDOR from PRODUTO p "
     "left join GRUPO g on g.CODIGO = p.GRUPO left join PESSOA f on f.CODIGO = p.FK_FORNECEDOR "
     "where p.EMPRESA = :EMPRESA order by p.DESCRICAO",
     "PRODUTO"},
    {Membro<&C::qryProdutos>, "qryProdutos",
     "select p.*, g.DESCRICAO as NOME_GRUPO from PRODUTO p left join GRUPO g on g.CODIGO = p.GRUPO "
     "where p.CODIGO = :CODIGO",
     "PRODUTO"},
    {Membro<&C::qryIBS>, "qryIBS",
     "select distinct CCLASSTRIB, CST_IBSCBS, DESCR_CST_IBSCBS, NOME_CCLASSTRIB from CCLASSTRIB_OFICIAL "
     "order by CCLASSTRIB"},
    {Membro<&C::qryBuscaIcms>, "qryBuscaIcms", "select * from TABELA_ICMS where ORIGEM = :ORIGEM"},
    {Membro<&C::qryCFOP>, "qryCFOP", "select * from CFOP order by CODIGO", "CFOP"},
    {Membro<&C::qryDesoneracao>, "qryDesoneracao", "select * from MOTIVO_DESONERACAO order by CODIGO", "MOTIVO_DESONERACAO"},
    {Membro<&C::qryPesqEmp>, "qryPesqEmp", "select CODIGO, FANTASIA from EMPRESA order by CODIGO"},
    {Membro<&C::qryMarca>, "qryMarca", "select * from MARCA order by DESCRICAO", "MARCA"},
    {Membro<&C::qryPrincipio>, "qryPrincipio", "select * from PRINCIPIO_ATIVO order by DESCRICAO", "PRINCIPIO_ATIVO"},
    {Membro<&C::qryCSOSN>, "qryCSOSN", "select * from CSOSN order by CODIGO"},
    {Membro<&C::qryAcerta>, "qryAcerta", "select * from ACERTA_ESTOQUE where CODIGO = :CODIGO", "ACERTA_ESTOQUE"},

    // sales and fiscal records
    {Membro<&C::qryMesas>, "qryMesas", "select * from MESAS order by CODIGO", "MESAS"},
    {Membro<&C::qryEntregador>, "qryEntregador", "select * from ENTREGADOR order by NOME", "ENTREGADOR"},
    {Membro<&C::qrySabores>, "qrySabores", "select * from SABORES order by DESCRICAO", "SABORES"},
    {Membro<&C::qryItensO>, "qryItensO",
     "select i.*, p.DESCRICAO, p.PR_VENDA, p.UNIDADE, p.LOCALIZACAO, p.REFERENCIA, "
     "trim(coalesce(g.TAMANHO, '') || ' ' || coalesce(g.COR, '')) as DESCRICAO_GRADE from ORCAMENTO_ITEM i "
     "left join PRODUTO p on p.CODIGO = i.FKPRODUTO left join PRODUTO_GRADE g on g.CODIGO = i.FK_GRADE "
     "where i.FKORCAMENTO = :ORCAMENTO order by i.ITEM, i.CODIGO",
     "ORCAMENTO_ITEM"},
    {Membro<&C::qryOrcamento>, "qryOrcamento",
     "select o.*, v.NOME as VENDEDOR, t.NOME as NOME_TRANSPORTADORA from ORCAMENTO o "
     "left join VENDEDORES v on v.CODIGO = o.FKVENDEDOR left join TRANSPORTADORA t on t.CODIGO = o.FKTRANSPORTADORA "
     "order by o.CODIGO desc",
     "ORCAMENTO"},
    {Membro<&C::QRYNFCE_D>, "QRYNFCE_D",
     "select d.*, p.DESCRICAO from NFCE_DETALHE d left join PRODUTO p on p.CODIGO = d.ID_PRODUTO "
     "where d.FKVENDA = :FKVENDA order by d.ITEM, d.CODIGO",
     "NFCE_DETALHE"},
    {Membro<&C::qryNFCE_M>, "qryNFCE_M", "select * from NFCE_MASTER where FK_VENDA = :VENDA order by CODIGO", "NFCE_MASTER"},
    {Membro<&C::qryVersao>, "qryVersao", "select * from VENDAS_TERMINAIS where NOME = :NOME", "VENDAS_TERMINAIS", "NOME"},

    // people and registries
    {Membro<&C::qryPessoas>, "qryPessoas", "select * from PESSOA where EMPRESA = :ID order by RAZAO", "PESSOA"},
    {Membro<&C::qryCidade>, "qryCidade", "select * from CIDADE order by DESCRICAO"},
    {Membro<&C::qryVendedor>, "qryVendedor", "select * from VENDEDORES where EMPRESA = :ID order by NOME", "VENDEDORES"},
    {Membro<&C::qryTransp>, "qryTransp", "select * from TRANSPORTADORA where EMPRESA = :EMPRESA order by NOME",
     "TRANSPORTADORA"},
    {Membro<&C::qryMotorista>, "qryMotorista",
     "select * from TRANSPORTADORA_MOTORISTA where FK_TRANSPORTADORA = :TRANSPORTADORA order by NOME",
     "TRANSPORTADORA_MOTORISTA"},
    {Membro<&C::qryVeiculos_cavalo>, "qryVeiculos_cavalo", "select * from VEICULOS_CAVALO order by PLACA", "VEICULOS_CAVALO"},
    {Membro<&C::qryVeiculos_Reboque>, "qryVeiculos_Reboque",
     "select * from VEICULOS_REBOQUE where PLACA_CAVALO like :PLACA order by PLACA", "VEICULOS_REBOQUE"},
    {Membro<&C::qryIdiomas>, "qryIdiomas", "select * from IDIOMAS order by DESCRICAO", "IDIOMAS"},
    {Membro<&C::qryTelas>, "qryTelas", "select * from TELAS order by NOME", "TELAS"},
    {Membro<&C::qryPermissoes>, "qryPermissoes",
     "select p.*, t.NOME, t.PAI from PEMISSOES p join TELAS t on t.CODIGO = p.FKTELA where p.FKUSUARIO = :USUARIO "
     "order by t.NOME",
     "PEMISSOES", "FKUSUARIO FKTELA"},
    {Membro<&C::qrySped_Config>, "qrySped_Config", "select * from SPED_CONFIG where FK_EMPRESA = :ID", "SPED_CONFIG",
     "FK_EMPRESA"},
    {Membro<&C::qryXmlMaster>, "qryXmlMaster",
     "select * from XML_MASTER where EMPRESA = :EMPRESA and FK_USUARIO = :USUARIO order by CODIGO", "XML_MASTER"},
    {Membro<&C::QryXmlDetail>, "QryXmlDetail",
     "select * from XML_DETAIL where FK_XML_MASTER = :CODIGO and EMPRESA = :EMPRESA order by CODIGO", "XML_DETAIL"},
    {Membro<&C::qryXMLProduto>, "qryXMLProduto",
     "select * from XMLPRODUTO where ID_FORNECEDOR = :FORNECEDOR and ID_PRODUTO_FORN = :PRODUTO and FKEMPRESA = :EMPRESA",
     "XMLPRODUTO"},

    // messaging queue: opens empty, rows are appended
    {Membro<&C::qryMensagemZap>, "qryMensagemZap", "select * from MENSAGEM_ZAP where CODIGO = -1", "MENSAGEM_ZAP"},
};

// Defaults of a new VENDAS_PARAMETROS row besides the company and the folders.
struct Padrao {
    // A bare pointer, so the text must live as long as the static lists that hold it; the entries
    // below use string literals.
    const char* coluna;
    QVariant valor;
};

// Built on the first call and shared afterwards, so the values must be constants. Modulo applies
// them before the handler that was already on the dataset, which can therefore override any of
// them.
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
    // The ID_UF given here is only a starting value: the handler that Modulo puts before the save
    // replaces it with VIRTUAL_ID_UF.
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

// Applied in list order, so if a column were listed twice the later entry would win. It takes the
// base dataset type so that the same loop serves both the company and the settings rows.
void Preencher(ConjuntoDados& c, const std::vector<Padrao>& padroes)
{
    for (const auto& p : padroes)
        Definir(c, p.coluna, p.valor);
}

} // namespace

// The span refers to the static array, so it stays valid for the whole run and its length follows
// the rows by itself.
std::span<const TLinhaConjunto> LinhasDosConjuntos() { return kLinhas; }

namespace regras {

// Builds a handler that ignores its dataset and commits the module's transaction through
// ComitarConexao, which declines inside an enclosing block. The module is held by reference, so it
// must outlive each dataset that carries the handler.
db::ConjuntoDados::Evento Comitar(TDados& d)
{
    return [&d](ConjuntoDados&) { d.ComitarConexao(); };
}

// The handler keeps the `tabela` pointer and reads it only when it fires, so callers must pass a
// literal or other text that lasts as long as the dataset.
db::ConjuntoDados::Evento NumerarAoIncluir(TDados& d, const char* tabela)
{
    return [&d, tabela](ConjuntoDados& q) {
        // Only a row being inserted draws a number, which replaces any CODIGO already typed in. A
        // row being edited keeps its code, since other tables may refer to it.
        if (q.estado() == db::EstadoDados::Inserindo)
            Definir(q, "CODIGO", d.Numerador(QString::fromLatin1(tabela), QStringLiteral("CODIGO")));
    };
}

// Gives an invalid QVariant, not 0, when the company dataset is closed or empty, so callers can
// tell "no company" from a real code.
QVariant EmpresaAtual(TDados& d)
{
    auto& e = d.qryEmpresa();
    if (e.ativo() && !e.vazio())
        return e.campo(QStringLiteral("CODIGO")).valor().comoVariant();
    return {};
}

// Attaches the events of the module's own datasets, which must exist by now. The assignments
// replace whatever handler was there, except for the new-row handler of the settings, which is
// kept and chained.
void Modulo(TDados& d)
{
    auto& cfg = d.qryConfig();
    {
        // Copied before the assignment below overwrites it. A handler attached to qryConfig after
        // this point would replace the chain and lose the defaults.
        auto pastas = cfg.aoNovoRegistro; // company, state and folders
        cfg.aoNovoRegistro = [pastas](ConjuntoDados& q) {
            Preencher(q, PadroesDaConfig());
            // Runs after the defaults, so where both set a column this handler's value stands. It
            // may be unset, and calling an empty std::function would throw.
            if (pastas)
                pastas(q);
        };
    }
    // Runs before the deletion, so what it commits is work already pending on the module's
    // transaction, not the deletion itself.
    cfg.antesDeExcluir = Comitar(d);
    cfg.antesDeGravar = [&d](ConjuntoDados& q) {
        // Scrambled once: a password read back from the row is already scrambled.
        auto& s = q.campo(QStringLiteral("EMAILSENHA"));
        // Compares the field with the value read from the database. Changing only the mail server
        // leaves both equal, and the stored text goes back as it was; without the test each save
        // would scramble it once more and the password could not be recovered by a single
        // unscrambling.
        if (s.comoTexto() != s.valorLido().comoTexto())
            s.definir(QVariant(d.Crypt(QStringLiteral("C"), s.comoTexto())));
    };

    auto& emp = d.qryEmpresa();
    emp.aoNovoRegistro = [](ConjuntoDados& q) {
        Preencher(q, PadroesDaEmpresa());
        // Set here and not in the static list, because that list is built once: a program left
        // running overnight would go on giving yesterday's date.
        Definir(q, "FUNDACAO", QDate::currentDate());
    };
    emp.antesDeGravar = [](ConjuntoDados& q) {
        // The state is edited through VIRTUAL_ID_UF, and each save copies it over ID_UF, so a
        // value written straight to ID_UF does not survive. Code that fills a company row must set
        // the virtual field.
        q.campo(QStringLiteral("ID_UF")).definir(q.campo(QStringLiteral("VIRTUAL_ID_UF")).valor());
    };

    // Settings changes become permanent as soon as the row is saved or deleted, unless an atomic
    // block or a nested transaction level is open; then they wait for that block's own commit.
    d.qryParametro().depoisDeGravar = Comitar(d);
    d.qryParametro().depoisDeExcluir = Comitar(d);
}

} // namespace regras

// Defined here, where TConjuntosDados is a complete type: deleting it through a mere forward
// declaration would be undefined behaviour and could skip the destructors of the datasets.
void TDados::ApagarConjuntos::operator()(TConjuntosDados* c) const noexcept { delete c; }

// Valid only after InstalarRegrasDosConjuntos has filled FConjuntos; before that there is no
// object to refer to. Although the method is const, callers get datasets they can change.
TConjuntosDados& TDados::Conjuntos() const { return *FConjuntos; }

// The caller is not told whether a commit took place, so code that runs after it must not assume
// the data is already permanent. With no atomic block open, level 1 commits and level 2 returns at
// once.
void TDados::ComitarConexao()
{
    // Inside an atomic write or a nested level the enclosing block decides: committing here
    // would make half of it permanent.
    if (FBlocoAtomico > 0 || Transacao().nivel() > 1)
        return;
    // With no active transaction there is nothing to commit, so the call does nothing and handlers
    // may run it freely.
    if (Transacao().ativa())
        Transacao().commit();
}

void TDados::InstalarRegrasDosConjuntos()
{
    // The datasets keep a reference to this transaction, so it must outlive them. Running the
    // method again destroys the earlier set, and references obtained from Conjuntos() before that
    // would dangle.
    FConjuntos.reset(new TConjuntosDados(Transacao()));
    TConjuntosDados& c = *FConjuntos;
    // Gives each dataset its name, selection and write target from the table. None is opened here:
    // many selections have parameters that the screens bind first.
    for (const TLinhaConjunto& l : LinhasDosConjuntos()) {
        db::ConsultaDados& q = l.membro(c);
        q.definirNome(QString::fromLatin1(l.nome));
        q.definirSql(QString::fromLatin1(l.sql));
        // The key list is split at blanks: "FKUSUARIO FKTELA" gives two key columns and "CODIGO"
        // one, and a doubled blank adds no empty name. With a null table this step is skipped and
        // the dataset gets no write target.
        if (l.tabela)
            q.definirAtualizacao(QString::fromLatin1(l.tabela),
                                 QString::fromLatin1(l.chaves).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    // The rules come last because they attach to datasets that already have their selection and
    // target. The module's own datasets go first, then each area receives the module and the
    // shared set; a new area needs its call here or its rules never take effect.
    regras::Modulo(*this);
    regras::Financeiro(*this, c);
    regras::Produtos(*this, c);
    regras::VendasEFiscal(*this, c);
    regras::PessoasECadastros(*this, c);
}

} // namespace kalvo
