/*
 * Throws exceptions of several origins and checks that DetalheDaExcecao describes each one as its
 * class name without namespaces, a colon and its message.
 */
#include "base/Excecoes.h"

#include <gtest/gtest.h>
#include <functional>
#include <new>
#include <stdexcept>

namespace kalvo {
namespace {

class EFalhaDoTeste : public Exception {
public:
    using Exception::Exception;
};

namespace interno {
// Its full name carries three levels: kalvo, an unnamed namespace and interno. All of them have to
// be dropped.
struct ErroProprio : std::runtime_error {
    using std::runtime_error::runtime_error;
};
} // namespace interno

} // namespace

TEST(DetalheDaExcecao, ClasseSemNamespaceEMensagem)
{
    struct Caso {
        const char* nome;
        std::function<void()> lancar;
        QString detalhe;
    };
    // EAbort thrown without a text still brings its own message. In the last case only the class
    // name loses its prefix; the "std::" after the colon belongs to what() and stays.
    const Caso casos[] = {
        {"nossa, texto do operador", [] { throw EFalhaDoTeste(QStringLiteral("Sem conexão com o servidor")); },
         QStringLiteral("EFalhaDoTeste: Sem conexão com o servidor")},
        {"silenciosa", [] { throw EAbort(); }, QStringLiteral("EAbort: Operação cancelada")},
        // what() of others is UTF-8 whatever the machine's locale says
        {"da biblioteca padrao", [] { throw std::runtime_error("não abriu: ação negada"); },
         QStringLiteral("runtime_error: não abriu: ação negada")},
        {"em namespace aninhado", [] { throw interno::ErroProprio("x"); }, QStringLiteral("ErroProprio: x")},
        {"sem memoria", [] { throw std::bad_alloc(); }, QStringLiteral("bad_alloc: std::bad_alloc")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            c.lancar();
            ADD_FAILURE() << "nao lancou";
        } catch (const std::exception& e) {
            // Caught by reference to the base class, so the name has to come from the object's
            // dynamic type.
            EXPECT_EQ(DetalheDaExcecao(e), c.detalhe);
        }
    }
}

} // namespace kalvo
