#pragma once

#include <QString>

namespace kalvo {

// The reversible scrambler of the passwords kept in the database. The sibling programs read the
// same columns, so the algorithm and the 48-character key of the installation must not change.

inline constexpr int kTamanhoChaveEmbaralhador = 48;

// 48 characters, each an upper-case letter A-Z or a digit.
bool ChaveDoEmbaralhadorValida(const QString& chave);

// acao "C" scrambles, "D" unscrambles (exact, upper case); any other action and an empty text
// give an empty text. Unscrambling a text with a pair that is not hexadecimal, or only the two
// leading digits, throws kalvo::Exception. The key is taken as it is: check it first.
QString Embaralhar(const QString& acao, const QString& texto, const QString& chave);

} // namespace kalvo
