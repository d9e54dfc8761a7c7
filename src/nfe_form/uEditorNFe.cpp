// The NF-e editor's datasets, its opening and the helpers its units share.

#include "nfe_form/uEditorNFeInterno.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"

namespace kalvo {

// Holds one note's datasets around the header qryVenda: items and references follow it as details,
// while receivables, parcels and sums get the note's code as a parameter each time they are
// opened. The calls build on each other: Abrir loads the header, FormCreate the choice lists,
// FormShow the sums and window state, FormActivate the lookup lists and the products, and
// FormClose posts what is still in edit. The header's calculated fields search those lookup lists
// by code, so names depend on the lists being open. FPrecisaGravar and FOcupado feed the button
// and status answers at the end.
TLigacoesEditorNFe& LigacoesEditorNFe()
{
    // A function-local static is built on the first call and lives for the whole process, so a
    // search bound once serves every editor.
    static TLigacoesEditorNFe l;
    return l;
}

namespace {

const QString kNFe = QStringLiteral("NFe");

// The sums of the note's items; own ICMS by the CSOSN on Simples Nacional, by the CST otherwise,
// and ST charged earlier (CST 60, CSOSN 500) stays out of the note's ST.
const char* const kSqlSoma =
    "select coalesce(sum(d.TOTAL), 0) as SUBTOTAL, coalesce(sum(d.BASE_IPI), 0) as BIPI, "
    "coalesce(sum(case when (cast(:CRT as integer) in (1, 4) and replace(trim(coalesce(d.CSOSN, '')), '.', '') = '900') "
    "  or (cast(:CRT as integer) not in (1, 4) and right(replace(trim(coalesce(d.CST, '')), '.', ''), 2) in "
    "  ('00', '10', '20', '51', '70', '90')) then d.BASE_ICMS else 0 end), 0) as BICMS, "
    "coalesce(sum(case when (cast(:CRT as integer) in (1, 4) and replace(trim(coalesce(d.CSOSN, '')), '.', '') = '900') "
    "  or (cast(:CRT as integer) not in (1, 4) and right(replace(trim(coalesce(d.CST, '')), '.', ''), 2) in "
    "  ('00', '10', '20', '51', '70', '90')) then d.VALOR_ICMS else 0 end), 0) as VLICMS, "
    "coalesce(sum(d.BASE_PIS_ICMS), 0) as BPIS, coalesce(sum(d.VALOR_PIS_ICMS), 0) as VLPIS, "
    "coalesce(sum(d.BASE_COFINS_ICMS), 0) as BCOFINS, coalesce(sum(d.VALOR_COFINS_ICMS), 0) as VLCOF, "
    "coalesce(sum(d.VALOR_IPI), 0) as VLIPI, coalesce(sum(d.DESCONTO), 0) as DESCONTO, "
    "coalesce(sum(d.OUTROS), 0) as DESPESAS, coalesce(sum(d.FRETE), 0) as FRETE, coalesce(sum(d.SEGURO), 0) as SEGURO, "
    "coalesce(sum(d.VICMSDESON), 0) as DESONERACAO, "
    "coalesce(sum(case when d.DEDUZ_DESON = 'S' then d.VICMSDESON else 0 end), 0) as DESON_DEDUZ, "
    "coalesce(sum(d.TRIB_MUN), 0) as TMUN, coalesce(sum(d.TRIB_EST), 0) as TEST, coalesce(sum(d.TRIB_FED), 0) as TFED, "
    "coalesce(sum(d.TRIB_IMP), 0) as TIMP, coalesce(sum(d.QTD), 0) as TQTD, "
    "coalesce(sum(d.VFCPUFDEST), 0) as VFCPUFDEST, coalesce(sum(d.VICMSUFDEST), 0) as VICMSUFDEST, "
    "coalesce(sum(d.VICMSUFREMET), 0) as VICMSUFREMET, "
    "coalesce(sum(case when right(replace(trim(coalesce(d.CST, '')), '.', ''), 2) <> '60' "
    "  and trim(coalesce(d.CSOSN, '')) <> '500' then d.BASE_ICMS_ST else 0 end), 0) as BASE_ICMS_ST, "
    "coalesce(sum(case when right(replace(trim(coalesce(d.CST, '')), '.', ''), 2) <> '60' "
    "  and trim(coalesce(d.CSOSN, '')) <> '500' then d.VALOR_ICMS_ST else 0 end), 0) as VALOR_ICMS_ST, "
    "coalesce(sum(coalesce(d.VALOR_ICMS_MONO_RETEN, 0)), 0) as VALOR_ICMS_MONO_RETEN, "
    "coalesce(sum(coalesce(d.VALOR_FCP, 0)), 0) as VALOR_FCP, coalesce(sum(coalesce(d.VALOR_FCP_ST, 0)), 0) as VALOR_FCP_ST, "
    "coalesce(sum(coalesce(d.VALOR_FCP_ST_RET, 0)), 0) as VALOR_FCP_ST_RET, "
    "coalesce(sum(coalesce(d.VIPIDEVOL, 0)), 0) as VIPIDEVOL, count(*) as ITENS "
    "from NFE_DETALHE d where d.FKNFE = :ID";

// The left join keeps a product whose NCM has no ibpt row; its four rate columns then come back
// null instead of the product being missing.
const char* const kSqlProduto =
    "SELECT PRO.codigo, PRO.codbarra, pro.descricao, pro.unidade, pro.pr_venda, pro.tipo, pro.csticms, pro.cst_externo, "
    "pro.cfop cfop, pro.cfop_externo cfop_externo, pro.csosn, pro.csosn_externo, pro.CEST, pro.aliq_icm, "
    "pro.aliq_icms_externo, pro.aliq_ipi, pro.CSTIPI, pro.cste, pro.csts, pro.aliq_pis, pro.aliq_cof, pro.fcp, "
    "pro.ICMS_DIFERIDO, pro.ncm, ibpt.nacionalfederal, ibpt.importadosfederal, ibpt.estadual, ibpt.municipal, "
    "pro.COD_BENEFICIO, pro.MOTIVO_DESONERACAO, pro.PESO_L, pro.PESO_B "
    "FROM PRODUTO pro LEFT JOIN ibpt on pro.ncm = ibpt.codigo where pro.codigo=:ID";

} // namespace

// Every query runs on the main transaction except qryProd, which uses the read transaction;
// FormActivate therefore secures that transaction before opening it.
TEditorNFe::Impl::Impl(TEditorNFe& editor, TDados& d, TDialogosEditorNFe g)
    : e(editor),
      dados(d),
      dialogos(std::move(g)),
      qryVenda(d.Transacao(), QStringLiteral("select * from NFE_MASTER where CODIGO = :COD")),
      qryItem(d.Transacao(), QStringLiteral("select * from NFE_DETALHE where FKNFE = :CODIGO order by ITEM, CODIGO")),
      qrySoma(d.Transacao(), QLatin1String(kSqlSoma)),
      QryFatura(d.Transacao(), QStringLiteral("select * from NFE_FATURA where FKNFE = :CODIGO order by CODIGO")),
      qryReferencia(d.Transacao(), QStringLiteral("select * from NFE_REFERENCIA where FK_NFE = :CODIGO order by CODIGO")),
      qryCR(d.Transacao(), QStringLiteral("select * from CRECEBER where FK_NFE = :CODIGO")),
      qryClientes(d.Transacao(), QStringLiteral("select CODIGO, RAZAO, CNPJ, UF, EMAIL1, ISENTO from PESSOA "
                                                "where CLI = 'S' or FORN = 'S' order by RAZAO")),
      qryTransp(d.Transacao(), QStringLiteral("select * from TRANSPORTADORA where ATIVO = 'S' order by NOME")),
      qryCFOP(d.Transacao(), QStringLiteral("select CODIGO, DESCRICAO from CFOP where ATIVO = 'S' order by CODIGO")),
      qryProd(d.TransacaoLeitura(), QStringLiteral("select CODIGO, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, ALIQ_ICM, ALIQ_PIS, "
                                                   "ALIQ_COF, CSTICMS, CSTS, CSOSN, CFOP, CFOP_EXTERNO, FCP, MVA, REDUCAO_BASE "
                                                   "from PRODUTO where EMPRESA = :EMPRESA")),
      qryProduto(d.Transacao(), QLatin1String(kSqlProduto))
{
    qryVenda.definirNome(QStringLiteral("qryVenda"));
    qryItem.definirNome(QStringLiteral("qryItem"));
    // Table and key column for writing rows back. The lookup lists, the sums and qryCR get none
    // here.
    qryVenda.definirAtualizacao(QStringLiteral("NFE_MASTER"), {QStringLiteral("CODIGO")});
    qryItem.definirAtualizacao(QStringLiteral("NFE_DETALHE"), {QStringLiteral("CODIGO")});
    QryFatura.definirAtualizacao(QStringLiteral("NFE_FATURA"), {QStringLiteral("CODIGO")});
    qryReferencia.definirAtualizacao(QStringLiteral("NFE_REFERENCIA"), {QStringLiteral("CODIGO")});
    // The detail SQL names its parameter :CODIGO like the master field, which is how the link
    // finds its value. QryFatura has the same parameter but no link here, so AbreFatura sets it by
    // hand.
    qryItem.definirMestre(&qryVenda, {QStringLiteral("CODIGO")});
    qryReferencia.definirMestre(&qryVenda, {QStringLiteral("CODIGO")});
    // Maps product code to row number and is rebuilt at each opening, because row numbers hold
    // only for the set just loaded. Without the clear, codes of the previous company would still
    // point at rows of the new list.
    qryProd.depoisDeAbrir = [this](db::ConjuntoDados& c) {
        linhaDoProduto.clear();
        const int col = c.campo(QStringLiteral("CODIGO")).indice();
        for (int l = 0; l < c.quantidade(); ++l)
            linhaDoProduto.emplace(c.valorEm(l, col).comoInteiro(), l);
    };
    // references: the note's key and a new code, each post committed
    qryReferencia.aoNovoRegistro = [this](db::ConjuntoDados& c) {
        Def(c, "FK_NFE", Int(qryVenda, "CODIGO"));
        Def(c, "CODIGO", dados.CodigoNFe(QStringLiteral("NFE_REFERENCIA")));
    };
    // The commit is asked of dados, not of this dataset, and the header and items work on the same
    // main transaction.
    qryReferencia.depoisDeGravar = [this](db::ConjuntoDados&) { dados.ComitarConexao(); };
    instalarCabecalho();
    instalarItens();
    instalarFatura();
}

// A bound dialog takes the message instead of the log: nothing is logged here in that case. erro
// and info follow the same pattern.
void TEditorNFe::Impl::aviso(const QString& titulo, const QString& texto) const
{
    if (dialogos.MostrarAviso)
        dialogos.MostrarAviso(titulo, texto);
    else
        LogAviso(kNFe, titulo, texto);
}

void TEditorNFe::Impl::erro(const QString& titulo, const QString& texto) const
{
    if (dialogos.MostrarErro)
        dialogos.MostrarErro(titulo, texto);
    else
        LogErro(kNFe, titulo, texto);
}

void TEditorNFe::Impl::info(const QString& titulo, const QString& texto) const
{
    if (dialogos.MostrarInfo)
        dialogos.MostrarInfo(titulo, texto);
    else
        LogInfo(kNFe, titulo, texto);
}

bool TEditorNFe::Impl::naCopia() const
{
    // The hook may be unset; that counts as not working on the copy.
    const auto& modo = dados.Ganchos().ModoLocal;
    return modo && modo->NaCopia();
}

bool TEditorNFe::Impl::confirmar(const QString& titulo, const QString& texto, const QString& nao, const QString& sim) const
{
    return dialogos.Confirmar && dialogos.Confirmar(titulo, texto, nao, sim);
}

// Answers an empty string when the company query is closed or has no row, so callers need no check
// of their own but cannot tell that case from an empty column. config does the same for the
// settings.
QString TEditorNFe::Impl::empresa(const char* coluna) const
{
    const auto& q = dados.qryEmpresa();
    return q.ativo() && !q.vazio() ? Txt(q, coluna) : QString();
}

QString TEditorNFe::Impl::config(const char* coluna) const
{
    const auto& q = dados.qryConfig();
    return q.ativo() && !q.vazio() ? Txt(q, coluna) : QString();
}

// Unlike empresa and config, venda and item check nothing; callers such as Pastilha and
// AplicarSituacao first test that the header is open and has a row.
QString TEditorNFe::Impl::venda(const char* coluna) const { return Txt(qryVenda, coluna); }
QString TEditorNFe::Impl::item(const char* coluna) const { return Txt(qryItem, coluna); }
// An empty or non-numeric column gives 0, which is neither 1 nor 4, so the sums then choose own
// ICMS by the CST.
int TEditorNFe::Impl::crt() const { return empresa("CRT").trimmed().toInt(); }

// Finds the header's client in the loaded list. With no header, no client, or a code not in the
// list, the result keeps Achado false and its fields empty.
TClienteNFe TEditorNFe::Impl::cliente() const
{
    TClienteNFe c;
    if (!qryVenda.ativo() || qryVenda.vazio() || Nulo(qryVenda, "ID_CLIENTE"))
        return c;
    // The list holds only people marked as client or supplier, so a person who lost both marks is
    // not found even though the note still refers to them.
    const int l = LinhaCom(qryClientes, QStringLiteral("CODIGO"), Int(qryVenda, "ID_CLIENTE"));
    if (l < 0)
        return c;
    c.Achado = true;
    c.Nome = TextoEm(qryClientes, l, "RAZAO");
    c.UF = TextoEm(qryClientes, l, "UF").trimmed();
    c.Documento = TextoEm(qryClientes, l, "CNPJ");
    c.Email = TextoEm(qryClientes, l, "EMAIL1");
    c.Isento = TextoEm(qryClientes, l, "ISENTO");
    return c;
}

// Remembers each rate by origin and destination, so repeated items do not query again. The order
// matters: "SP|RJ" and "RJ|SP" are separate entries. FormActivate empties the cache, which lets
// changed rates in.
double TEditorNFe::Impl::icms(const QString& origem, const QString& destino) const
{
    // A missing state gives 0 and is not cached; the rate is looked up once both states are
    // filled.
    if (origem.trimmed().isEmpty() || destino.trimmed().isEmpty())
        return 0;
    const QString chave = origem.trimmed() + u'|' + destino.trimmed();
    const auto it = aliquotas.find(chave);
    if (it != aliquotas.end())
        return it->second;
    const double aliquota = dados.BuscaIcms(QString(), origem.trimmed(), destino.trimmed());
    aliquotas.emplace(chave, aliquota);
    return aliquota;
}

void TEditorNFe::Impl::calcularCabecalho(db::ConjuntoDados& c)
{
    // cliente() reads ID_CLIENTE from qryVenda, not from c, while the lookups below read c; the
    // two agree only when c is the header dataset.
    const TClienteNFe cli = cliente();
    Def(c, "VIRTUAL_CLIENTE", cli.Nome);
    Def(c, "VIRTUAL_UF_CLIENTE", cli.UF);
    Def(c, "VIRTUAL_CNPF_CLIENTE", cli.Documento);
    Def(c, "VIRTUAL_EMAIL", cli.Email);
    Def(c, "VIRTUAL_ISENTO", cli.Isento);
    // Here and below, -1 stands for "no row": a null code skips the search and the same value goes
    // on to TextoEm.
    const int t = Nulo(c, "ID_TRANSPORTADOR") ? -1 : LinhaCom(qryTransp, QStringLiteral("CODIGO"), Int(c, "ID_TRANSPORTADOR"));
    Def(c, "VIRTUAL_TRANSP", TextoEm(qryTransp, t, "NOME"));
    Def(c, "VIRTUAL_PLACA", TextoEm(qryTransp, t, "PLACA"));
    Def(c, "VIRTUAL_RNTC", TextoEm(qryTransp, t, "RNTC"));
    Def(c, "VIRTUAL_UFPLACA", TextoEm(qryTransp, t, "UFPLACA"));
    // This is the shared CFOP list of dados, not the editor's own qryCFOP, which holds only active
    // codes. FormActivate opens it if it is closed.
    auto& cfops = dados.Conjuntos().qryCFOP;
    const int f = Nulo(c, "CFOP") ? -1 : LinhaCom(cfops, QStringLiteral("CODIGO"), Int(c, "CFOP"));
    Def(c, "VIRTUAL_CFOP", TextoEm(cfops, f, "DESCRICAO"));
    auto& emps = dados.Conjuntos().qryPesqEmp;
    const int m = Nulo(c, "FKEMPRESA") ? -1 : LinhaCom(emps, QStringLiteral("CODIGO"), Int(c, "FKEMPRESA"));
    Def(c, "VIRTUAL_EMPRESA", TextoEm(emps, m, "FANTASIA"));
    Def(c, "VIRTUAL_SITUACAO", QString::fromUtf8(SituacaoDaNota(Txt(c, "SITUACAO")).virtual_));
}

// d is the last member declared, so the editor's other fields already have their defaults when
// Impl receives *this. d itself is still null at that point, so nothing run by Impl's constructor
// may call an editor method that goes through d.
TEditorNFe::TEditorNFe(TDados& dados, TDialogosEditorNFe dialogos)
    : d(std::make_unique<Impl>(*this, dados, std::move(dialogos)))
{
}

// Defined here because unique_ptr needs the complete Impl to destroy it, and the public header
// only declares it.
TEditorNFe::~TEditorNFe() = default;

// These accessors are const yet hand out modifiable datasets, since a const unique_ptr does not
// make its target const. The references are valid only while the editor lives.
db::ConsultaDados& TEditorNFe::qryVenda() const { return d->qryVenda; }
db::ConsultaDados& TEditorNFe::qryItem() const { return d->qryItem; }
db::ConsultaDados& TEditorNFe::qrySoma() const { return d->qrySoma; }
db::ConsultaDados& TEditorNFe::QryFatura() const { return d->QryFatura; }
db::ConsultaDados& TEditorNFe::qryReferencia() const { return d->qryReferencia; }
db::ConsultaDados& TEditorNFe::qryCR() const { return d->qryCR; }
db::ConsultaDados& TEditorNFe::qryClientes() const { return d->qryClientes; }
db::ConsultaDados& TEditorNFe::qryTransp() const { return d->qryTransp; }
db::ConsultaDados& TEditorNFe::qryCFOP() const { return d->qryCFOP; }
db::ConsultaDados& TEditorNFe::qryProd() const { return d->qryProd; }
db::ConsultaDados& TEditorNFe::qryProduto() const { return d->qryProduto; }

void TEditorNFe::Abrir(qint64 codigo)
{
    // Closed first so that the new code takes effect on a fresh opening. An unknown code leaves
    // the header open but empty, which is why later checks test both ativo() and vazio().
    d->qryVenda.fechar();
    d->qryVenda.param(QStringLiteral("COD"), codigo);
    d->qryVenda.abrir();
}

void TEditorNFe::FormCreate()
{
    try {
        FPrecisaGravar = true;
        CarregarListaClientes();
        CarregarListaNaturezas();
    } catch (const std::exception& erro) {
        LogErro(kNFe, QStringLiteral("abertura da tela (LigarChassi)"), MensagemDaExcecao(erro));
        // Rethrows the same exception after logging, so the caller does not go on with a form
        // whose lists are incomplete.
        throw;
    }
}

void TEditorNFe::FormShow()
{
    d->qryCFOP.fechar();
    d->qryCFOP.abrir();
    CarregarListaNaturezas();
    // Runs after the list was reloaded. qryCFOP brings only active codes, and a note may carry one
    // deactivated since, so its own code is requested separately.
    if (d->qryVenda.ativo() && !d->qryVenda.vazio())
        GarantirCFOPNaLista(int(Int(d->qryVenda, "CFOP")));
    auto& motivos = d->dados.Conjuntos().qryDesoneracao;
    motivos.fechar();
    motivos.abrir();
    if (d->qryItem.ativo() && !d->qryItem.vazio()) {
        d->qrySoma.fechar();
        d->qrySoma.param(QStringLiteral("ID"), Int(d->qryVenda, "CODIGO"));
        // CRT picks the ICMS branch of the sums. With 1, an item counts in BICMS only with CSOSN
        // 900; with 3, CST "010" is cut to "10" and counts, while "060" becomes "60" and adds
        // neither own ICMS nor ST.
        d->qrySoma.param(QStringLiteral("CRT"), d->crt());
        d->qrySoma.abrir();
    }
    Caption = !d->qryVenda.vazio() && d->venda("SITUACAO").trimmed() == QLatin1String("7") ? QStringLiteral("Emissão de NFe - EM CONTINGÊNCIA")
                                                                   : QStringLiteral("Emissão de NFe");
    // Set directly, not through MarcarPrecisaGravar, so the note starts as needing a save even if
    // FOcupado is on.
    FPrecisaGravar = true;
    const bool temNota = d->qryVenda.ativo() && !d->qryVenda.vazio();
    // Decided from the company flag, the setting and the linked sale; without a header row the
    // sale is passed as 0.
    AtualizarEstoque = AtualizarEstoqueNaAbertura(d->empresa("BAIXAR_ESTOQUE_NFE"), d->config("GERA_FI_ES"),
                                                  temNota ? Int(d->qryVenda, "FKVENDA") : 0);
    if (AoConfigurarNFe)
        AoConfigurarNFe();
}

// Written to be called repeatedly: the carrier and client lists are refreshed if open and opened
// if not.
void TEditorNFe::FormActivate()
{
    d->aliquotas.clear();
    for (db::ConsultaDados* q : {&d->qryTransp, &d->qryClientes}) {
        if (q->ativo())
            q->atualizar();
        else
            q->abrir();
    }
    // The shared lists are opened only when closed, so an activation does not reload them and
    // changes to them are not picked up here.
    auto& pesqEmp = d->dados.Conjuntos().qryPesqEmp;
    if (!pesqEmp.ativo())
        pesqEmp.abrir();
    auto& cfops = d->dados.Conjuntos().qryCFOP;
    if (!cfops.ativo())
        cfops.abrir();
    const int empresa = d->empresa("CODIGO").toInt();
    // Must be worked out before qryProd is closed and empresaDoProd overwritten. Going from
    // company 1 to 2 gives true; activating again with the list open for company 2 gives false.
    const bool novaEmpresa = !d->qryProd.ativo() || d->empresaDoProd != empresa;
    d->dados.GarantirTransacaoLeitura();
    d->qryProd.fechar();
    d->qryProd.param(QStringLiteral("EMPRESA"), empresa);
    // Opening also fires depoisDeAbrir, which rebuilds linhaDoProduto before the items are
    // refreshed below.
    d->qryProd.abrir();
    d->empresaDoProd = empresa;
    // Item descriptions depend on the product list, so they are recalculated when it is new. An
    // item in edit is left alone, as a refresh could lose what the operator typed.
    if (novaEmpresa && d->qryItem.ativo() && !d->qryItem.vazio() && !d->qryItem.editando()) {
        try {
            LogPasso(kNFe, QStringLiteral("recalcular a descricao dos itens da nota aberta"),
                     QStringLiteral("nota ") + d->venda("NUMERO"));
            d->qryItem.atualizar();
        } catch (const std::exception& erro) {
            // Only logged, unlike a failure in FormCreate: the note stays open and the activation
            // completes.
            LogErro(kNFe, QStringLiteral("recalcular a descricao dos itens da nota aberta"), MensagemDaExcecao(erro));
        }
    }
}

void TEditorNFe::FormClose()
{
    // The header goes first, because items and references are tied to its CODIGO.
    if (d->qryVenda.editando())
        d->qryVenda.gravar();
    // A new item without a product is just a blank line and is dropped; a new one with a product,
    // or an existing one in edit, is posted.
    if (d->qryItem.estado() == db::EstadoDados::Inserindo && Nulo(d->qryItem, "ID_PRODUTO"))
        d->qryItem.cancelar();
    else if (d->qryItem.editando())
        d->qryItem.gravar();
    if (d->qryReferencia.editando())
        d->qryReferencia.gravar();
    // A number above zero was taken for a note that was never saved. It is logged so it can be
    // traced, then reset so that a second close does not report it again.
    if (FNumeroAlocado > 0) {
        LogAviso(QStringLiteral("Fiscal"), QStringLiteral("numero de NF-e queimado ao fechar o editor"),
                 QStringLiteral("numero %1 - a nota nao foi gravada; pendente de inutilizacao na Sefaz").arg(FNumeroAlocado));
        FNumeroAlocado = 0;
    }
    // The snapshot describes this note's stock only; kept, it would be taken for that of the next
    // note opened in the same editor.
    FSnapshotEstoque.clear();
}

// qryCR gets the note's code only here, so it must be called again after the header moves to
// another note. AbreFatura works the same way for the parcels.
void TEditorNFe::AbreCR()
{
    d->qryCR.fechar();
    d->qryCR.param(QStringLiteral("CODIGO"), Int(d->qryVenda, "CODIGO"));
    d->qryCR.abrir();
}

void TEditorNFe::AbreFatura()
{
    d->QryFatura.fechar();
    d->QryFatura.param(QStringLiteral("CODIGO"), Int(d->qryVenda, "CODIGO"));
    d->QryFatura.abrir();
}

void TEditorNFe::MarcarPrecisaGravar()
{
    // Changes made while FOcupado is set do not mark the note as unsaved.
    if (!FOcupado)
        FPrecisaGravar = true;
}

// The answer is a snapshot of the situation and both flags, so it must be asked for again after
// any of them changes.
TBotoesNFe TEditorNFe::Botoes() const
{
    return BotoesDaNota(d->qryVenda.ativo() ? d->venda("SITUACAO") : QString(), FPrecisaGravar, FOcupado,
                        d->qryVenda.ativo());
}

TEdicaoDaSituacao TEditorNFe::AplicarSituacao() const
{
    // A closed or empty header passes an empty situation to the rule, so no field is read without
    // a row. Pastilha does the same.
    return EdicaoDaSituacao(d->qryVenda.ativo() && !d->qryVenda.vazio() ? d->venda("SITUACAO") : QString());
}

TSituacaoNFe TEditorNFe::Pastilha() const
{
    return SituacaoDaNota(d->qryVenda.ativo() && !d->qryVenda.vazio() ? d->venda("SITUACAO") : QString());
}

TLinhaDaChave TEditorNFe::AtualizarPastilha() const
{
    // Without a note, the situation, key and protocol go in empty, but the unsaved flag and the
    // time of the last save are still passed.
    if (!d->qryVenda.ativo() || d->qryVenda.vazio())
        return LinhaDaChave({}, FPrecisaGravar, FGravadaEm, {}, {});
    return LinhaDaChave(d->venda("SITUACAO"), FPrecisaGravar, FGravadaEm, d->venda("CHAVE"), d->venda("PROTOCOLO"));
}

bool TEditorNFe::LinhaDeLancamentoPendente() const
{
    // The kalvo:: prefix is required: the method has the same name and would hide the free
    // function, and the two-argument call would not compile.
    return kalvo::LinhaDeLancamentoPendente(LancamentoHabilitado, TextoDoLancamento);
}

bool TEditorNFe::BoletoSemServidor() const
{
    // Read once, so the warning and the answer cannot disagree.
    const bool naCopia = d->naCopia();
    if (naCopia)
        d->aviso(
            QStringLiteral("Sem o servidor"),
            QStringLiteral("Sem o servidor o boleto não se gera: ele precisa do banco e do servidor. Gere pela nota "
                           "quando o servidor voltar."));
    return naCopia;
}

// Compares trimmed text, not a number: "3 " counts as a return, "03" does not.
bool TEditorNFe::EhDevolucao() const { return d->venda("FINALIDADE").trimmed() == QLatin1String("3"); }

} // namespace kalvo
