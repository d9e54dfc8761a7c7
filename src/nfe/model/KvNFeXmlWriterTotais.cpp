// Totals, billing and payment of the NF-e writer: total (ICMSTot, ISSQNtot, retTrib and the
// tax-reform totals), cobr with fat and dup, and pag with detPag, card and the change.

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeCamposReforma.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

constexpr int cMaxDup = 120;
constexpr int cMaxPag = 100;

const Currency cZero;

} // namespace

TKvXmlNode* TNFeXmlWriter::GerarTotal()
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("total"));
    const TTotal& t = FNFe.Total;
    Anexar(no, GerarICMSTot());
    const TISSQNtot& s = t.ISSQNtot;
    if (s.vServ > cZero || s.vBC > cZero || s.vISS > cZero || s.vPIS > cZero || s.vCOFINS > cZero)
        Anexar(no, GerarISSQNtot());
    const TretTrib& r = t.retTrib;
    if (r.vRetPIS > cZero || r.vRetCOFINS > cZero || r.vRetCSLL > cZero || r.vBCIRRF > cZero || r.vIRRF > cZero
        || r.vBCRetPrev > cZero || r.vRetPrev > cZero)
        Anexar(no, GerarRetTrib());
    Anexar(no, Gerar_ISTot(t.ISTot));
    Anexar(no, Gerar_IBSCBSTot(t.IBSCBSTot));
    const campos::TCampoRTC<TTotal>& vNFTot = campos::Campo(campos::TotalRTC(), "vNFTot");
    Anexar(no, GerarCampo(TC::tcDe2, vNFTot.id, vNFTot.tag, vNFTot.min, vNFTot.max, vNFTot.ocorrencias, t.vNFTot,
                          QString::fromUtf8(vNFTot.descricao)));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarICMSTot()
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("ICMSTot"));
    const TICMSTot& t = FNFe.Total.ICMSTot;
    for (const campos::TCampo<TICMSTot>& c : campos::ICMSTot())
        if (c.desde == 0 || VersaoMinima(c.desde))
            Anexar(no, GerarCampo(TC::tcDe2, c.id, c.tag, c.min, c.max, c.ocorrencias, t.*c.valor,
                                  QString::fromUtf8(c.descricao)));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarISSQNtot()
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("ISSQNtot"));
    const TISSQNtot& s = FNFe.Total.ISSQNtot;
    const bool de310 = VersaoMinima(3.10);
    for (const campos::TCampo<TISSQNtot>& c : campos::ISSQNtot()) {
        if (c.desde != 0 && !de310)
            continue;
        // The last value means no special regime and has no place in the document.
        if (c.codigo && s.cRegTrib == TRegTribISSQN::RTISSNenhum)
            continue;
        Anexar(no, GerarLinha(*this, c, s));
    }
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarRetTrib()
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("retTrib"));
    const TretTrib& r = FNFe.Total.retTrib;
    for (const campos::TCampo<TretTrib>& c : campos::retTrib())
        Anexar(no, GerarCampo(TC::tcDe2, c.id, c.tag, c.min, c.max, c.ocorrencias, r.*c.valor,
                              QString::fromUtf8(c.descricao)));
    return no;
}

// ---- billing

namespace {

bool TemFatura(const TFat& f)
{
    return !f.nFat.trimmed().isEmpty() || f.vOrig > cZero || f.vDesc > cZero || f.vLiq > cZero;
}

} // namespace

TKvXmlNode* TNFeXmlWriter::GerarCobr()
{
    const TCobr& c = FNFe.Cobr;
    if (!TemFatura(c.Fat) && c.Dup.Count() == 0)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("cobr"));
    if (TemFatura(c.Fat))
        Anexar(no, GerarFat());
    for (TKvXmlNode* dup : GerarDup())
        Anexar(no, dup);
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarFat()
{
    const TFat& f = FNFe.Cobr.Fat;
    const int ocorr = Opcoes().CamposFatObrigatorios && VersaoMinima(4.00) ? 1 : 0;
    TKvXmlNode* no = CriarElemento(QStringLiteral("fat"));
    Anexar(no, GerarCampo(TC::tcStr, "Y03", "nFat", 1, 60, ocorr, f.nFat, "Número da fatura"));
    Anexar(no, GerarCampo(TC::tcDe2, "Y04", "vOrig", 1, 15, ocorr, f.vOrig, "Valor Original da Fatura"));
    Anexar(no, GerarCampo(TC::tcDe2, "Y05", "vDesc", 1, 15, ocorr, f.vDesc, "Valor do desconto"));
    Anexar(no, GerarCampo(TC::tcDe2, "Y06", "vLiq", 1, 15, ocorr, f.vLiq, "Valor Líquido da Fatura"));
    return no;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarDup()
{
    const TDupCollection& lista = FNFe.Cobr.Dup;
    const int ocorr = VersaoMinima(4.00) ? 1 : 0;
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        const TDupCollectionItem& d = lista.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("dup"));
        Anexar(no, GerarCampo(TC::tcStr, "Y08", "nDup", 1, 60, ocorr, d.nDup, "Número da duplicata"));
        Anexar(no, GerarCampo(TC::tcDat, "Y09", "dVenc", 10, 10, ocorr, d.dVenc, "Data de vencimento"));
        Anexar(no, GerarCampo(TC::tcDe2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata"));
        nos.push_back(no);
    }
    if (lista.Count() > cMaxDup)
        RegistrarAlerta("Y07", "dup", "Numero do item", cMaximoOcorrencias + QString::number(cMaxDup));
    return nos;
}

// ---- payment

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarPag()
{
    const TpagCollection& lista = FNFe.pag;
    const bool de400 = VersaoMinima(4.00);
    std::vector<TKvXmlNode*> nos;
    if (de400) {
        TKvXmlNode* pag = CriarElemento(QStringLiteral("pag"));
        for (int i = 0; i < lista.Count(); ++i)
            Anexar(pag, GerarDetPag(i, QStringLiteral("detPag"), true));
        Anexar(pag, GerarCampo(TC::tcDe2, "YA09", "vTroco", 1, 15, 0, lista.vTroco, "Valor do Pagamento"));
        nos.push_back(pag);
    } else {
        for (int i = 0; i < lista.Count(); ++i)
            nos.push_back(GerarDetPag(i, QStringLiteral("pag"), false));
    }
    if (lista.Count() > cMaxPag)
        RegistrarAlerta("YA01", "pag", "", cMaximoOcorrencias + QString::number(cMaxPag));
    return nos;
}

TKvXmlNode* TNFeXmlWriter::GerarDetPag(int i, const QString& nome, bool de400)
{
    const TpagCollectionItem& p = FNFe.pag.Items(i);
    TKvXmlNode* no = CriarElemento(nome);
    if (de400)
        Anexar(no, GerarCampo(TC::tcStr, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoParaCodigo(p.indPag),
                              "Indicador da forma de pagamento"));
    Anexar(no, GerarCampo(TC::tcStr, "YA02", "tPag", 2, 2, 1, TipoPagamentoParaCodigo(p.tPag), "Forma de Pagamento"));
    Anexar(no, GerarCampo(TC::tcStr, "YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento"));
    Anexar(no, GerarCampo(TC::tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento"));
    Anexar(no, GerarCampo(TC::tcDat, "YA03a", "dPag", 10, 10, 0, p.dPag,
                          "Data de pagamento do Documento de Arrecadação"));
    if (!p.CNPJPag.isEmpty() || !p.UFPag.isEmpty()) {
        Anexar(no, GerarCampo(TC::tcStr, "YA03c", "CNPJPag", 14, 14, 1, p.CNPJPag, "CNPJ Transacional do Pagamento"));
        Anexar(no, GerarCampo(TC::tcStr, "YA03d", "UFPag", 2, 2, 1, p.UFPag,
                              "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido"));
    }
    if (p.tpIntegra != TtpIntegra::tiNaoInformado) {
        TKvXmlNode* card = CriarElemento(QStringLiteral("card"));
        Anexar(card, GerarCampo(TC::tcStr, "YA04a", "tpIntegra", 1, 1, 1, TpIntegraParaCodigo(p.tpIntegra),
                                "Tipo de Integração para pagamento"));
        Anexar(card, GerarCampo(TC::tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)"));
        Anexar(card, GerarCampo(TC::tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoParaCodigo(p.tBand),
                                "Bandeira da Operadora de Cartão"));
        Anexar(card, GerarCampo(TC::tcStr, "YA07", "cAut", 1, 128, 0, p.cAut, "Número da Autorização"));
        Anexar(card, GerarCampo(TC::tcStr, "YA07a", "CNPJReceb", 14, 14, 0, p.CNPJReceb,
                                "CNPJ do beneficiário do pagamento"));
        Anexar(card, GerarCampo(TC::tcStr, "YA07b", "idTermPag", 0, 40, 0, p.idTermPag,
                                "Identificador do terminal de pagamento"));
        Anexar(no, card);
    }
    return no;
}

} // namespace kalvo::nfe
