// The reads of the item builder: the NFC-e item row, the product's fiscal columns and its
// tax-reform class.

#include "fiscal/item/uLeiturasItemFiscal.h"
#include "fiscal/item/uMontadorItemFiscal.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "dfe/codes/KvDFeConversao.h"
#include "fiscal/rules/uRegrasFiscais.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

// Three kinds of read feed the item builders: a row of the NFC-e item dataset copied into
// TItemFiscalEntrada, and two queries by product code that return filled structs. Both queries
// take their transaction from TransacaoDasLeituras, so they run inside the caller's transaction
// when one is given. A query without a row does not fail: the caller gets the struct's defaults,
// and for the product it can tell by Achou. Text that is not a number is turned into a fixed
// fallback instead of stopping the item.
int InteiroDoTexto(const QString& s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    // Blank or non-numeric text gives 0, so a product with an empty ANP column reads as code 0 and
    // fails the "< 1" test in MontarItemNFe.
    return ok ? v : 0;
}

} // namespace

db::Transacao& TransacaoDasLeituras(db::Transacao* conexao)
{
    // The result is a reference to the caller's own transaction, which must outlive the queries
    // built on it.
    if (conexao)
        return *conexao;
    try {
        Dados->GarantirTransacaoLeitura();
    } catch (...) {
        // logged by the data module; the read goes on
    }
    return Dados->TransacaoLeitura();
}

// Assigning a fresh struct brings back the default of every member, so a field added to the type
// later needs no line here.
void LimparItemFiscalEntrada(TItemFiscalEntrada& item) { item = TItemFiscalEntrada{}; }

// Call it once before the first item of a document: the item steps add to these totals, and
// MontarItemNFe clears only its saida.
void ZerarTotaisFiscais(TTotaisFiscais& totais) { totais = TTotaisFiscais{}; }

void CarregarItemFiscalDaNFCe(TItemFiscalEntrada& item, const db::ConjuntoDados& q)
{
    // The row does not supply every member (Frete, Seguro, PDevol and VIPIDevol are not read
    // below), so without this reset those would keep the values of the previous item.
    LimparItemFiscalEntrada(item);
    const auto t = [&](const char* c) { return q.campo(QLatin1String(c)).comoTexto(); };
    const auto m = [&](const char* c) { return q.campo(QLatin1String(c)).comoMoeda(); };
    const auto r = [&](const char* c) { return q.campo(QLatin1String(c)).comoReal(); };
    // A null integer becomes 0, which the builders take as "none": FK_GRADE 0 skips the variant
    // lookup and FK_LOTE 0 skips the lot group.
    const auto i = [&](const char* c) {
        const auto& f = q.campo(QLatin1String(c));
        return f.nulo() ? 0 : int(f.comoInteiro());
    };
    item.Item = i("ITEM");
    item.IdProduto = i("ID_PRODUTO");
    item.Descricao = t("DESCRICAO");
    item.FkGrade = i("FK_GRADE");
    item.CodBarra = t("COD_BARRA");
    item.NCM = t("NCM");
    item.CEST = t("CEST");
    item.CFOP = t("CFOP");
    item.Unidade = t("UNIDADE");
    item.Qtd = r("QTD");
    item.Preco = m("PRECO");
    item.ValorItem = m("VALOR_ITEM");
    item.Desconto = m("VDESCONTO");
    item.Outros = m("OUTROS");
    item.FkLote = i("FK_LOTE");
    // TOTAL is written only on the service-fee row; any other row's net value is its own.
    const Currency total = m("TOTAL");
    // With TOTAL at zero, a value of 100.00, discount of 10.00 and other charges of 5.00 give
    // 95.00.
    item.TotalItem = total > Currency() ? total : item.ValorItem - item.Desconto + item.Outros;
    item.ReducaoBase = r("P_REDUCAO_ICMS");
    item.CST = t("CST");
    item.CSOSN = t("CSOSN");
    item.BaseICMS = m("BASE_ICMS");
    item.AliqICMS = r("ALIQ_ICMS");
    item.ValorICMS = m("VALOR_ICMS");
    item.CST_PIS = t("CST_PIS");
    item.CST_COFINS = t("CST_COFINS");
    item.BasePIS = m("BASE_PIS_ICMS");
    item.AliqPIS = r("ALIQ_PIS_ICMS");
    item.ValorPIS = m("VALOR_PIS_ICMS");
    item.BaseCOFINS = m("BASE_COFINS_ICMS");
    item.AliqCOFINS = r("ALIQ_COFINS_ICMS");
    item.ValorCOFINS = m("VALOR_COFINS_ICMS");
    item.TribFed = m("TRIB_FED");
    item.TribImp = m("TRIB_IMP");
    item.TribEst = m("TRIB_EST");
    item.TribMun = m("TRIB_MUN");
    // From here to VFCPSTRet the values come from the retained-ST columns of the row, although
    // BaseICMSST and ValorICMSST do not say so in their names.
    item.BaseICMSST = m("VBCSTRET");
    item.PstRet = r("PST_RET");
    item.VIcmsSubstituto = m("VICMS_SUBSTITUTO");
    item.ValorICMSST = m("VICMSSTRET");
    item.VBCFCPSTRet = m("VBCFCPSTRET");
    item.PFCPSTRet = r("P_FCP_ST_RET");
    item.VFCPSTRet = m("VALOR_FCP_ST_RET");
    item.NumeroSerie = t("NUMERO_SERIE");
}

// Reads the current row of the shared QRYNFCE_D dataset, so the caller must have it open and
// placed on the wanted item.
void CarregarItemFiscalDaNFCe(TItemFiscalEntrada& item)
{
    CarregarItemFiscalDaNFCe(item, Dados->Conjuntos().QRYNFCE_D);
}

TProdutoFiscalInfo LerProdutoFiscalInfo(db::Transacao* conexao, int idProduto)
{
    TProdutoFiscalInfo p;
    db::Consulta q(TransacaoDasLeituras(conexao),
                   QStringLiteral("SELECT COD_BENEFICIO, ORIGEM, MOTIVO_DESONERACAO, COMBUSTIVEL, ANP, PBIO, GLP, GNN, "
                                  "GNI, adRemICMSRet, PESO_LIQ, DESCRICAO, CSTICMS, FATOR_CONV_TRIBUTAVEL, "
                                  "UNIDADE_TRIBUTAVEL, PERC_DIF_MONO, SERVICO FROM PRODUTO WHERE CODIGO=:ID"));
    q.param(QStringLiteral("ID"), idProduto);
    q.executar();
    // Achou stays false here and the other members keep their defaults.
    if (q.vazia())
        return p;
    const auto t = [&](const char* c) { return q.campo(QLatin1String(c)).comoTexto(); };
    const auto r = [&](const char* c) { return q.campo(QLatin1String(c)).comoReal(); };
    // ORIGEM, MOTIVO_DESONERACAO and ANP are read as text and converted, so blanks become 0. The
    // S/N flags are true for exactly "S".
    p.Achou = true;
    p.CodBeneficio = t("COD_BENEFICIO");
    p.Origem = InteiroDoTexto(t("ORIGEM"));
    p.MotivoDesoneracao = InteiroDoTexto(t("MOTIVO_DESONERACAO"));
    p.Combustivel = t("COMBUSTIVEL") == QLatin1String("S");
    p.ANP = InteiroDoTexto(t("ANP"));
    p.PBio = r("PBIO");
    p.GLP = r("GLP");
    p.GNN = r("GNN");
    p.GNI = r("GNI");
    p.AdRemICMSRet = r("ADREMICMSRET");
    p.PesoLiq = r("PESO_LIQ");
    p.Descricao = t("DESCRICAO");
    p.CSTICMS = t("CSTICMS");
    p.Servico = t("SERVICO") == QLatin1String("S");
    p.FatorConvTributavel = r("FATOR_CONV_TRIBUTAVEL");
    p.UnidadeTributavel = t("UNIDADE_TRIBUTAVEL");
    p.PercDifMono = r("PERC_DIF_MONO");
    return p;
}

TReformaInfo LerReformaInfo(db::Transacao* conexao, int idProduto, bool nfce)
{
    TReformaInfo r;
    // This class stands when the procedure returns no row, lacks the column or gives null.
    r.cClassTrib = QStringLiteral("000001");
    db::Consulta q(TransacaoDasLeituras(conexao),
                   QStringLiteral("SELECT * FROM RESOLVE_CCLASSTRIB(1, :PRODUTO, CURRENT_DATE, :DOC, 0)"));
    q.param(QStringLiteral("PRODUTO"), idProduto);
    q.param(QStringLiteral("DOC"), nfce ? QStringLiteral("NFCe") : QStringLiteral("NFe"));
    q.executar();
    if (q.vazia())
        return r;
    // SELECT * brings whatever columns the procedure has in this database, so each one is looked
    // up before use and a missing one leaves its default in place.
    const auto tem = [&](const char* c) { return q.indiceDoCampo(QLatin1String(c)) >= 0; };
    if (tem("R_CCLASSTRIB") && !q.campo(QStringLiteral("R_CCLASSTRIB")).nulo())
        r.cClassTrib = q.campo(QStringLiteral("R_CCLASSTRIB")).comoTexto();
    if (tem("R_CST")) {
        TCSTIBSCBS cst;
        // The converted code goes through a local variable, so an unknown or "none" code leaves
        // the default CST untouched.
        if (TentarCodigoParaCSTIBSCBS(q.campo(QStringLiteral("R_CST")).comoTexto().trimmed(), cst)
            && cst != TCSTIBSCBS::cstNenhum)
            r.CST = cst;
    }
    if (tem("R_PREDIBS"))
        r.RedIBS = q.campo(QStringLiteral("R_PREDIBS")).comoReal();
    if (tem("R_PREDCBS"))
        r.RedCBS = q.campo(QStringLiteral("R_PREDCBS")).comoReal();
    if (tem("IND_GTRIB_REGULAR"))
        r.ExigeTribRegular = q.campo(QStringLiteral("IND_GTRIB_REGULAR")).comoInteiro() == 1;
    return r;
}

// Each rate falls back on its own: a bad IBS text gives 0.1 while a valid CBS text is still used,
// and the other way round gives 0.9 for CBS.
TAliquotasReforma AliquotasReforma(const QString& aliqIBSTexto, const QString& aliqCBSTexto)
{
    TAliquotasReforma a;
    try {
        a.IBS = TextoParaFloatPonto(aliqIBSTexto);
    } catch (const Exception&) {
        a.IBS = 0.1;
    }
    try {
        a.CBS = TextoParaFloatPonto(aliqCBSTexto);
    } catch (const Exception&) {
        a.CBS = 0.9;
    }
    // Keeps four decimal places, so 0.90004 becomes 0.9.
    a.CBS = RoundTo(a.CBS, -4);
    return a;
}

} // namespace kalvo
