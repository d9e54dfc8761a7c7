// Billing of the NF-e writer: cobr with fat and dup.

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"
#include "nfe/model/KvNFeXmlWriterTotaisInterno.h"

#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

// Turns the billing part of the model into the cobr element. GerarCobr decides whether there is
// anything to bill, then attaches fat first and the dup entries after it; the other two methods
// only build nodes and return them unattached.
constexpr int cMaxDup = 120;

// Amounts count only above zero, so a fat holding just zeros or a blank number is treated as
// absent.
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
    // Both conditions must hold for the fat fields to be required: a 3.10 document gets 0 even
    // with the option on.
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
        // The value is required in every version, unlike the number and the due date.
        Anexar(no, GerarCampo(TC::tcDe2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata"));
        nos.push_back(no);
    }
    // The limit does not cut the list: 121 entries are all written and raise one alert.
    if (lista.Count() > cMaxDup)
        RegistrarAlerta("Y07", "dup", "Numero do item", cMaximoOcorrencias + QString::number(cMaxDup));
    return nos;
}

} // namespace kalvo::nfe
