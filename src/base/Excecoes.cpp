/*
 * Turns a caught exception into text for the operator and for the log, taking the QString held by
 * an Exception directly and reading what() of other exceptions as UTF-8.
 */
#include "base/Excecoes.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace kalvo {

QString MensagemDaExcecao(const std::exception& erro)
{
    if (const auto* nosso = dynamic_cast<const Exception*>(&erro))
        return nosso->mensagem();
    return QString::fromUtf8(erro.what());
}

QString NomeDaClasse(const std::exception& erro)
{
    const char* bruto = typeid(erro).name();
    int estado = 0;
    // The demangler allocates its result with malloc, so it has to be released with free.
    std::unique_ptr<char, void (*)(void*)> limpo(abi::__cxa_demangle(bruto, nullptr, nullptr, &estado), std::free);
    const QString nome = QString::fromLatin1(estado == 0 && limpo ? limpo.get() : bruto);
    const qsizetype fim = nome.lastIndexOf(QLatin1String("::"));
    return fim < 0 ? nome : nome.mid(fim + 2);
}

QString DetalheDaExcecao(const std::exception& erro)
{
    return NomeDaClasse(erro) + QStringLiteral(": ") + MensagemDaExcecao(erro);
}

} // namespace kalvo
