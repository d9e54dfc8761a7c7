#pragma once

// Small text routines shared by the fiscal documents.

#include <QDateTime>
#include <QString>

namespace kalvo {

class TConfiguracoes;

// The ASCII digits of a text; its ASCII letters and digits (upper-cased when asked).
QString ApenasDigitos(const QString& texto);
QString ApenasLetrasEDigitos(const QString& texto, bool maiusculas = false);

// A certificate serial number as kept: without blanks, upper-cased.
QString NormalizarNumeroSerie(const QString& numero);

// The folder with one trailing "/".
QString ComBarraFinal(const QString& pasta);

// Not empty and only digits.
bool TextoEhNumerico(const QString& texto);

// "12" -> "000.000.012": trimmed, zero-padded to 9 (a longer text keeps its first 9), in
// three groups of three.
QString FormatarNumeroDocumento(const QString& numero);

// The trimmed address number; with `completar` a number of one or two digits gets leading
// zeros to three.
QString AjustarNumeroEndereco(bool completar, const QString& numero);

// The IBGE code of a state abbreviation written in upper case ("SP" 35); 0 for anything else.
int CodigoDaUF(const QString& sigla);

// Now in the time zone the configuration gives for its state.
QDateTime DataHoraNoFusoDFe(const TConfiguracoes& configuracoes);

} // namespace kalvo
