#pragma once

// The consumer texts the tax authority fixes for an NFC-e: the QR-code text of each layout and
// the contingency key of a DANFE printed in contingency. The component gives the addresses,
// the CSC and, for layout 3 offline, the signature.

#include "base/Currency.h"
#include "nfe/model/KvNFeTipos.h"

#include <QString>

namespace kalvo::nfe {

class TNFe;

inline constexpr char MsgCSCNaoConfigurado[] =
    "CSC da NFC-e não configurado: informe o token (CSC) e o seu número (IdCSC) nos parâmetros fiscais "
    "da empresa.";

// veqr000 before 4.00; from 4.00 at least veqr100.
TVersaoQrCode AjustarVersaoQRCode(TVersaoQrCode AVersaoQRCode, TVersaoDF AVersaoXML);
// Layout 1 or 2 hashes the CSC: both it and a token id other than 0 must be there.
bool CSCConfigurado(const QString& IdCSC, const QString& CSC);

// Each character as one byte in two upper-case hex digits.
QString HexDoTexto(const QString& texto);
// SHA-1 of the text's bytes, 40 upper-case hex digits.
QString Sha1Hex(const QString& texto);
// "1234.50": two decimals, a point, no thousands.
QString ValorQRCode(Currency valor);

// What a QR code is made of; the texts as they go into it.
struct TDadosQRCode {
    QString Chave; // 44 digits
    int cUF = 0;
    QString tpAmb; // "1" or "2"
    QString cDest; // foreign id, or CNPJ/CPF with letters and digits only
    QString dhEmi; // date-time with the state's offset, for layout 1
    int Dia = 0;   // day of issue, for the offline texts
    Currency vNF, vICMS;
    QString DigestValue; // Base64, as in the signature
    int IdCSC = 0;
    QString CSC;
    // The key's emission type digit is 9.
    bool Offline() const { return Chave.size() >= 35 && Chave.at(34) == QLatin1Char('9'); }
};

// Layouts 1 and 2 on the base address; `versao` is the digit after the key in layout 2
// ('3' in the parameter form of veqr300).
QString QRCodeLeiaute1(const QString& base, const TDadosQRCode& d);
QString QRCodeLeiaute2(const QString& base, const TDadosQRCode& d, QChar versao = QLatin1Char('2'));
// The text of layout 3 that is signed offline ("key|3|tpAmb" online); `tpDest` per the
// recipient: "3" foreign, "2" CPF, "1" CNPJ, "" none.
QString TextoQRCodeLeiaute3(const TDadosQRCode& d, const QString& tpDest);
// The base address followed by "?p=" unless it holds it already.
QString BaseComP(const QString& base);

// The 36 digits of the contingency key of the printed form.
QString GerarChaveContingencia(const TNFe& nfe);
// 11 minus the weighted sum modulo 11, 0 below 2; weights 4,3,2,9..2 repeating.
int DigitoChaveContingencia(const QString& digitos35);

} // namespace kalvo::nfe
