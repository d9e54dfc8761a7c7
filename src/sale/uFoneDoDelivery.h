#pragma once

#include "dfe/codes/KvDFeUtil.h"

#include <QChar>
#include <QString>

// The delivery customer's phone as typed, reduced for the search and the checks, and the texts
// of the customer panel, so that the rules are tested without a window.
namespace kalvo {

// Without blanks and without "(", ")", ",", "-", ".", "/", "_".
QString SemSeparadoresDeFone(const QString& texto);
// ApenasDigitos (only "0" to "9", in order) is the fiscal core's.
// The digits, without the area code (the first two) when there are 10 or more.
QString DigitosDoCelular(const QString& texto);

// What the phone field takes as typed: digits, Backspace, Tab and Esc; everything else is dropped.
bool CaractereDoFoneAceito(QChar c);

// The live search runs from this many digits; leaving the field searches from kDigitosAoSair.
inline constexpr int kDigitosDaBusca = 4;
inline constexpr int kDigitosAoSair = 8;
// The LIKE pattern of the search: the digits anywhere in a stored number; empty: no search.
QString PadraoDaBuscaPorFone(const QString& texto);

// The customer's address on one line: street, ", " number, "  ·  " district, "  ·  " complement;
// a blank part goes with its separator, and an empty address says the delivery needs one.
QString EnderecoDoCliente(const QString& endereco, const QString& numero, const QString& bairro,
                          const QString& complemento);

// The refusal of a number that is not a mobile or fixed phone with its area code; empty when it
// is one (10 or 11 digits).
QString FalhaDoCelular(const QString& texto);

// Ctrl+C on a delivery terminal wants at least this many characters (a mobile without DDD).
inline constexpr int kCaracteresDoCadastro = 9;

// The customer panel's texts.
struct TPainelDoCliente {
    QString cliente, endereco;
};
TPainelDoCliente PainelNaoIdentificado();
TPainelDoCliente PainelAmbiguo();
// Nobody has the number: why no quick registration follows, by the first case that holds;
// empty texts when the registration opens.
TPainelDoCliente PainelNaoEncontrado(const QString& fone, bool naCopia);

// The refusal of a registration on the copy: a change of a customer (codigo > 0) or a new one.
QString TextoCadastroNaCopia(int codigo);

} // namespace kalvo
