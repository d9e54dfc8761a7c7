#pragma once

#include <QByteArray>

namespace kalvo {

// The marks that stand for "<" and ">" in escaped text (EscaparTags). They are control
// characters no command of the dialects uses and no escaped text can carry, so every code
// page keeps them as they are, and decoding turns them back into "<" and ">".
inline constexpr char cMenorLiteral = '\x1E';
inline constexpr char cMaiorLiteral = '\x1F';

QByteArray RestaurarLiterais(QByteArray texto);

} // namespace kalvo
