#pragma once

// The checks of a created charge's answer: the copy-and-paste code must be whole, point at the
// charge's own location over HTTPS, carry no static key and the txid asked for, and the
// location's token must name the configured key. The token's signature is not examined: this
// is a consistency check against a tampered answer, not an authentication of the PSP.

#include <QByteArray>
#include <QString>
#include <functional>

namespace kalvo::pix {

class TKvPixRecebedor;

// Trimmed, the first "https://" and then the first "http://" removed, letter case ignored.
QString EnderecoSemEsquemaPIX(const QString& endereco);
// Unaccented as a merchant name, trimmed, ASCII letters upper-cased.
QString FormaNormalPIX(const QString& texto);
bool IguaisSemCaixaASCII(const QString& a, const QString& b);

// The "chave" of a compact JWS's payload (Base64url JSON); empty without one or when the
// payload does not parse. temPontos is false when there are not two dots with text between.
QString ChaveDoTokenPIX(const QByteArray& token, bool& temPontos);

// The checks on the code itself, in order, each failure raising EKvPixException; the
// receiver's differences go to aviso (never a failure), and a CRC accepted over CP1252 rather
// than UTF-8 to registro. The code's URL, for the location's token; empty when the code is
// blank or carries none.
QString ConferirCopiaECola(const QString& CopiaECola, const QString& Location, const QString& TxId,
                           const TKvPixRecebedor* Recebedor, const std::function<void(const QString&)>& aviso,
                           const std::function<void(const QString&)>& registro = {});

} // namespace kalvo::pix
