#pragma once

// The identifier rules of the PIX scheme. Each check answers an empty text when the value is
// valid and the message otherwise; the caller decides whether to raise it. Letters and digits
// mean ASCII A-Z, a-z and 0-9 only.

#include "base/Currency.h"
#include "payments/pix/api/KvPIXTipos.h"

#include <QString>

namespace kalvo::pix {

// Leading and trailing characters with a code of 32 or less removed (blanks and controls).
QString AparadoPIX(const QString& texto);
bool EhDigito(QChar c); // 0 to 9
// Only ASCII letters and digits, and not empty.
bool SoLetrasEDigitos(const QString& texto);

// On the trimmed key: digits only are a CPF or CNPJ (never a phone), "+55" and 11 digits a
// phone, an "@" an e-mail, else the hyphenated random key.
TKvPIXTipoChave TipoDaChavePix(const QString& Chave);
QString ConferirChavePix(const QString& Chave);
// 36 characters, "-" at the 9th, 14th, 19th and 24th, letters and digits elsewhere.
bool ChaveAleatoriaValida(const QString& Chave);

QString ConferirTxId(const QString& TxId, int MaxLength, int MinLength);
QString ConferirIdRec(const QString& IdRec);
QString ConferirIdSolicRec(const QString& IdSolicRec);
// Negative codes pass: the records use -1 for "no code".
QString ConferirISPB(qint64 ISPB);
QString ConferirEndToEndId(const QString& e2eid);

// 32 upper-case hexadecimal digits of a new random UUID.
QString NovoTxIdAleatorio();
// The 8-4-4-4-12 form of a 32-character text.
QString InserirHifensGUID(const QString& Texto);
// Two decimals with a point, no grouping: 10.50, -2.50.
QString ValorPixComoTexto(Currency Valor);
// CRC-16/CCITT-FALSE over the text's UTF-8 bytes (a BR Code is UTF-8), four upper-case
// hexadecimal digits.
QString CRC16DoBRCode(const QString& Texto);
// The same over the bytes as given.
QString CRC16DosBytes(const QByteArray& Bytes);

} // namespace kalvo::pix
