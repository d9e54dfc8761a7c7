// Totals of the NF-e writer: total (ICMSTot, ISSQNtot, retTrib and the tax-reform totals).

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"
#include "nfe/model/KvNFeXmlWriterTotaisInterno.h"

#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeCamposReforma.h"
#include "nfe/model/KvNFeClasses.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

} // namespace

// Puts the totals together in document order. ICMSTot is always built, while ISSQNtot and retTrib
// are decided here because their own methods build the element without testing.
TKvXmlNode* TNFeXmlWriter::GerarTotal()
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("total"));
    const TTotal& t = FNFe.Total;
    Anexar(no, GerarICMSTot());
    const TISSQNtot& s = t.ISSQNtot;
    // One amount above zero is enough; negative amounts do not open the group.
    if (s.vServ > cZero || s.vBC > cZero || s.vISS > cZero || s.vPIS > cZero || s.vCOFINS > cZero)
        Anexar(no, GerarISSQNtot());
    const TretTrib& r = t.retTrib;
    // Same rule for the withheld taxes: vIRRF = 5 with everything else zero still writes the whole
    // retTrib table.
    if (r.vRetPIS > cZero || r.vRetCOFINS > cZero || r.vRetCSLL > cZero || r.vBCIRRF > cZero || r.vIRRF > cZero
        || r.vBCRetPrev > cZero || r.vRetPrev > cZero)
        Anexar(no, GerarRetTrib());
    Anexar(no, Gerar_ISTot(t.ISTot));
    Anexar(no, Gerar_IBSCBSTot(t.IBSCBSTot));
    // The row from the reform table supplies identifier, sizes and occurrences, so the rules for
    // vNFTot are changed there; only the two-decimal type is fixed here.
    const campos::TCampoRTC<TTotal>& vNFTot = campos::Campo(campos::TotalRTC(), "vNFTot");
    Anexar(no, GerarCampo(TC::tcDe2, vNFTot.id, vNFTot.tag, vNFTot.min, vNFTot.max, vNFTot.ocorrencias, t.vNFTot,
                          QString::fromUtf8(vNFTot.descricao)));
    return no;
}

// Each row names its amount through a member pointer, so the table alone sets order and content. A
// row with desde 4.00 is left out while VersaoMinima(4.00) is false.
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
    // One test serves all rows with a non-zero desde; the row's own number is not compared.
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

// Writes the rows of all layouts without a version test and relies on GerarTotal to have found an
// amount above zero.
TKvXmlNode* TNFeXmlWriter::GerarRetTrib()
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("retTrib"));
    const TretTrib& r = FNFe.Total.retTrib;
    for (const campos::TCampo<TretTrib>& c : campos::retTrib())
        Anexar(no, GerarCampo(TC::tcDe2, c.id, c.tag, c.min, c.max, c.ocorrencias, r.*c.valor,
                              QString::fromUtf8(c.descricao)));
    return no;
}

} // namespace kalvo::nfe
