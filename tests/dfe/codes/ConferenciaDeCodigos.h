#pragma once

// Helpers of the code-table tests of the fiscal documents.

#include "TextoDaFalha.h"

#include "dfe/codes/EKvException.h"

#include <QString>
#include <gtest/gtest.h>

namespace kalvo::teste {

// The message a strict conversion raises, or "(aceitou)" when it raises nothing.
template <typename F>
QString MensagemDaRecusa(F&& conversao)
{
    return TextoDaFalha<EKvException>(std::forward<F>(conversao), QStringLiteral("(aceitou)"));
}

// One code of a flag-form table read back: the value and the success flag. `ok` starts as the
// opposite of the answer, so the conversion must set it.
template <typename E>
void ConfereLeitura(E (*codigoPara)(bool&, const QString&), const char* codigo, E valor, bool ok)
{
    SCOPED_TRACE(codigo);
    bool lidoOk = !ok;
    EXPECT_EQ(codigoPara(lidoOk, QString::fromLatin1(codigo)), valor);
    EXPECT_EQ(lidoOk, ok);
}

} // namespace kalvo::teste
