#pragma once

// The 44-character access key of a fiscal document: state (2), "YYMM" (4), issuer CNPJ or
// CPF (14, letters and digits of an alphanumeric CNPJ as they are), model (2), series (3),
// number (9), emission type (1), numeric code (8; or the authorising site digit and 7) and
// the modulo-11 check digit. Every routine taking a key first drops a text prefix ("NFe").

#include <QDateTime>
#include <QString>

namespace kalvo {

// Builds a key. A numeric code of 0 or -1 is drawn (GerarCodigoNumericoDFe, with as many
// digits as the key holds); a code below -1 is written as zeros. A site digit of -1 means none.
QString MontarChaveAcessoDFe(int AcUF, const QDateTime& ADataEmissao, const QString& ACNPJ, int ASerie,
                             int ANumero, int ATipoEmissao, int ACodigo, int AModelo,
                             int ACodigoSiteAutorizador = -1);

// Draws random codes of that many digits (from the operating system's cryptographic generator)
// until CodigoNumericoPermitido accepts one.
int GerarCodigoNumericoDFe(int ANumeroDocumento, int ADigitos = 8);
// False when the code equals the document number or is one of the forbidden codes of 7 or 8
// digits: one repeated digit, or an ascending cyclic run (12345678, 23456789, ..., 01234567).
bool CodigoNumericoPermitido(int ACodigo, int ANumeroDocumento, int ADigitos = 8);

// The text from its first two consecutive digits on; empty when there are none.
QString RemoverPrefixoChaveAcesso(const QString& AChave);
// The check digit of 43 characters (a letter counts as its code minus that of "0"); false
// when there are not exactly 43.
bool CalcularDigitoChaveAcesso(const QString& AChave43, int& ADigito);
// 44 characters, a matching check digit (letters upper-cased first), a valid state code,
// year and month, and a valid issuer CPF or CNPJ. Never raises.
bool ValidarChaveAcessoDFe(const QString& AChave);
// In groups of four characters separated by one blank.
QString FormatarChaveAcessoDFe(const QString& AChave);

int ExtrairCodigoUFChaveAcesso(const QString& AChave);
QString ExtrairModeloChaveAcesso(const QString& AChave);
// Model 59 (SAT) gives its 9-digit serial number.
int ExtrairSerieChaveAcesso(const QString& AChave);
int ExtrairTipoEmissaoChaveAcesso(const QString& AChave); // 0 for model 59
// Model 59: positions 38-43; models 62, 66 and 99: 37-43; otherwise 36-43.
int ExtrairCodigoNumericoChaveAcesso(const QString& AChave);
int ExtrairDigitoChaveAcesso(const QString& AChave);
// The issuer: a CPF (positions 10-20) or a CNPJ (7-20). Models 55 and 65: with emission type 3
// a CPF when position 30 is "2", otherwise a CPF for the series 910 to 969; model 57: a CPF
// with emission type 3; model 58: a CPF for the series 920 to 969.
QString ExtrairCNPJCPFChaveAcesso(const QString& AChave);

} // namespace kalvo
