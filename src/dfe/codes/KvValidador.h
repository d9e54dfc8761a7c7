#pragma once

// Check digits of the Brazilian document numbers. Every check answers an empty text when the
// number is valid, and otherwise the operator's message, which callers show as it comes.
// Punctuation typed with a number (blanks, ".", "-", "/", ",", parentheses) is ignored.

#include <QString>

namespace kalvo {

class TKvValidador {
public:
    static QString ValidarCPF(const QString& documento);
    // Numeric and alphanumeric CNPJ: twelve letters or digits and two check digits.
    static QString ValidarCNPJ(const QString& documento);
    // A CNPJ check when the letters and digits are more than 11, else a CPF check.
    static QString ValidarCNPJouCPF(const QString& documento);
    // The state registration by the public check-digit rules of the state `uf` ("SP", "MG"...);
    // "ISENTO" passes in any state.
    static QString ValidarIE(const QString& ie, const QString& uf);
    // GTIN-8, -12, -13 or -14 with its GS1 check digit.
    static QString ValidarGTIN(const QString& codigo);
    // An ordinary address syntax: a local part of letters, digits and the usual symbols (dots
    // neither first, last nor doubled), "@", and a domain of two or more labels whose last one
    // is letters only. Nothing is trimmed: blanks make it invalid.
    static QString ValidarEmail(const QString& email);
    // One of the 27 states ("SP", "MG"...), as written (upper case); "EX" is no state.
    static QString ValidarUF(const QString& uf);

    // Modulo 11: characters weighted from the right with 2, 3, ... up to `pesoMaximo` and again
    // from 2 (a character counts as its code minus that of "0", so letters take part); the
    // digit is 11 minus the remainder, or 0 when the remainder is 0 or 1.
    static int Modulo11(const QString& texto, int pesoMaximo = 9);
};

} // namespace kalvo
