#include "nfe/model/KvDFeRTCXmlWriter.h"

namespace kalvo::nfe {

void TDFeRTCXmlWriter::IniciarDocumento(TModelosDFe modelo, TtpNFDebito debito)
{
    ModelosDFe = modelo;
    tpNFDebito = debito;
    FGerarIBSCBSTot = false;
    FpRedutor = 0;
    FtpEnteGov = TtpEnteGov::tcgNenhum;
}

// The tax-reform groups are not written yet: every operation gives nothing, which the
// document writer appends as nothing.
TKvXmlNode* TDFeRTCXmlWriter::Gerar_IBSCBS(const TIBSCBS&) { return nullptr; }
TKvXmlNode* TDFeRTCXmlWriter::Gerar_ISel(const TgIS&) { return nullptr; }
TKvXmlNode* TDFeRTCXmlWriter::Gerar_DFeReferenciado(const TDFeReferenciado&) { return nullptr; }
TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCompraGov(const TgCompraGov&) { return nullptr; }
TKvXmlNode* TDFeRTCXmlWriter::Gerar_gPagAntecipado(const TgPagAntecipado&) { return nullptr; }
TKvXmlNode* TDFeRTCXmlWriter::Gerar_ISTot(const TISTot&) { return nullptr; }
TKvXmlNode* TDFeRTCXmlWriter::Gerar_IBSCBSTot(const TIBSCBSTot&) { return nullptr; }
TKvXmlNode* TDFeRTCXmlWriter::Gerar_pgtoVinc(const TpgtoVinc&, const QString&, const QString&) { return nullptr; }

} // namespace kalvo::nfe
