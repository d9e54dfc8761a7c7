#pragma once

#include "nfe/model/KvNFeTipos.h"

#include <QString>

// Layout version, QR-code version and document model as texts and numbers.
namespace kalvo::nfe {

QString VersaoDFParaTexto(TVersaoDF versao); // "2.00", "3.00", "3.10", "4.00"
double VersaoDFParaNumero(TVersaoDF versao); // 2, 3, 3.1, 4; 0 for any other value
// Below 3 is ve200, [3, 3.1) ve300, [3.1, 4) ve310, from 4 on ve400; only NaN fails
// (ve310 with `ok` false).
TVersaoDF NumeroParaVersaoDF(bool& ok, double numero);

QString VersaoQrCodeParaTexto(TVersaoQrCode versao); // "0" to "3"
double VersaoQrCodeParaNumero(TVersaoQrCode versao); // 0 to 3; 0 for any other value

QString ModeloDFParaCodigo(TModeloDF modelo); // "55", "65"
TModeloDF CodigoParaModeloDF(bool& ok, const QString& codigo); // moNFe with false when unknown
QString ModeloDFParaPrefixo(TModeloDF modelo); // "NFCe" for moNFCe, "NFe" for any other

} // namespace kalvo::nfe
