#pragma once

// Checks of the codes the fiscal layouts carry. Each answers false (or -1) instead of raising.

#include <QString>

namespace kalvo {

// One of the 27 state codes, or 90 and 91.
bool ValidarCodigoUF(int ACodigo);
// One of the 27 abbreviations or "EX", exactly as written in upper case.
bool ValidarSiglaUF(const QString& ASigla);
// Four digits whose last two are a month from 01 to 12.
bool ValidarAnoMes(const QString& AAnoMes);
// 9999999 (abroad), the nine codes whose check digit breaks the rule, or a 7-digit code with
// a state code, digits 3-6 not "0000" and its check digit.
bool ValidarCodigoMunicipio(int ACodigo);
// 1 for a country of the layout's list; otherwise 0 when the check digit holds, -1 when not.
int ValidarCodigoPais(int ACodigo);
// Empty or all zeros; else 12 digits, a year within one of this year's and 001 to 999 last.
bool ValidarRegistroExportacao(const QString& AnRE);
// Digits only; 11 lose the first two; then 9, a year within two of this year's, and the
// modulo-11 digit of the first 8.
bool ValidarAtoDrawback(const QString& ANumero);
// 20 digits with two modulo-11 digits (weights 1 to 18, then 1 to 19, from the right).
bool ValidarNumeroRECOPI(const QString& ANumero);
// Two letters and four digits.
bool ValidarCodigoNVE(const QString& ACodigo);
// More than 8 digits; the 9th is the check digit of the first eight weighted 9 to 2.
bool ValidarInscricaoSUFRAMA(const QString& ANumero);
// An item of the service list, without its point and leading zeros (item 01.01 is 101).
bool ValidarItemListaServico(int ACodigo);
// Model 1, and from layout 4.00 also model 2.
bool ValidarModeloNFReferenciada(int AModelo, double AVersaoLayout);

// The document-number validator reports no error.
bool CNPJValido(const QString& ACNPJ);
bool CPFValido(const QString& ACPF);
bool CNPJouCPFValido(const QString& ADocumento);
bool InscricaoEstadualValida(const QString& AIE, const QString& AUF);
bool GTINValido(const QString& AGTIN);
// A GTIN whose GS1 prefix can mark a trade item: restricted-circulation, coupon and unused
// prefixes are refused.
bool PrefixoGTINValido(const QString& AGTIN);

} // namespace kalvo
