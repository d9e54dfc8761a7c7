#pragma once

// The writer of the tax-reform (IBS, CBS, IS) groups, base of the fiscal document writers: the
// state one document's groups share and the group operations the document writer calls.

#include "dfe/KvDFeTipos.h"
#include "dfe/KvXmlWriter.h"

namespace kalvo {
class TKvXmlNode;
}

namespace kalvo::nfe {

struct TIBSCBS;
struct TgIS;
struct TDFeReferenciado;
struct TgCompraGov;
struct TgPagAntecipado;
struct TISTot;
struct TIBSCBSTot;
struct TpgtoVinc;

class TDFeRTCXmlWriter : public TKvXmlWriter {
public:
    TModelosDFe ModelosDFe = TModelosDFe::mdfNFe;
    TtpNFDebito tpNFDebito = TtpNFDebito::tdNenhum;
    // 1 always writes the total sub-group, 0 when one of its values is above zero, other never.
    int NrOcorrgIBSTot = 0;
    int NrOcorrgCBSTot = 0;
    int NrOcorrgMonoTot = 0;

    // Left by the last gCompraGov written; the items' groups read them.
    double pRedutorCompraGov() const { return FpRedutor; }
    TtpEnteGov tpEnteGovCompraGov() const { return FtpEnteGov; }
    // Set when an item's IBSCBS element is written.
    bool GerarIBSCBSTot() const { return FGerarIBSCBSTot; }

    // Every document starts here: its family and debit-note kind, no totals flag and no
    // government purchase left from the previous one.
    void IniciarDocumento(TModelosDFe modelo, TtpNFDebito debito);

    // Each returns a new element, not attached, or nothing.
    TKvXmlNode* Gerar_IBSCBS(const TIBSCBS& grupo);
    TKvXmlNode* Gerar_ISel(const TgIS& grupo);
    TKvXmlNode* Gerar_DFeReferenciado(const TDFeReferenciado& grupo);
    TKvXmlNode* Gerar_gCompraGov(const TgCompraGov& grupo);
    TKvXmlNode* Gerar_gPagAntecipado(const TgPagAntecipado& grupo);
    TKvXmlNode* Gerar_ISTot(const TISTot& grupo);
    TKvXmlNode* Gerar_IBSCBSTot(const TIBSCBSTot& grupo);
    TKvXmlNode* Gerar_pgtoVinc(const TpgtoVinc& grupo, const QString& nomeGrupo, const QString& nomeItem);

protected:
    double FpRedutor = 0;
    TtpEnteGov FtpEnteGov = TtpEnteGov::tcgNenhum;
    bool FGerarIBSCBSTot = false;
};

} // namespace kalvo::nfe
