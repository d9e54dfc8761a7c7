/*
 * Checks the registry that links a document family name to the function reading its event codes. A
 * lookup finds the family first and then lets that function decide the value and the ok flag.
 */
#include "dfe/codes/KvDFeRegistroEventos.h"

#include <gtest/gtest.h>

namespace kalvo {
namespace {

TKvTipoEvento ConversaoTeste(bool& ok, const QString& codigo)
{
    ok = codigo == QLatin1String("110111");
    return ok ? TKvTipoEvento::teCancelamento : TKvTipoEvento::teNaoMapeado;
}

// Accepts any code as teCCe, so if the second registration replaced the first, both lookups of
// that test would change.
TKvTipoEvento ConversaoIntrusa(bool& ok, const QString&)
{
    ok = true;
    return TKvTipoEvento::teCCe;
}

// The registry lives for the whole process, so each test uses a family name of its own.
TEST(RegistroEventosDFe, FamiliaEncontradaSemDiferencaDeCaixa)
{
    RegistrarCodigoParaTipoEventoDFe(ConversaoTeste, QStringLiteral("Teste1"));
    bool ok = false;
    EXPECT_EQ(CodigoParaTipoEventoDFe(ok, QStringLiteral("110111"), QStringLiteral("teste1")),
              TKvTipoEvento::teCancelamento);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaTipoEventoDFe(ok, QStringLiteral("999999"), QStringLiteral("TESTE1")),
              TKvTipoEvento::teNaoMapeado);
    EXPECT_FALSE(ok);
}

TEST(RegistroEventosDFe, SegundoRegistroDoMesmoNomeEIgnorado)
{
    RegistrarCodigoParaTipoEventoDFe(ConversaoTeste, QStringLiteral("teste2"));
    RegistrarCodigoParaTipoEventoDFe(ConversaoIntrusa, QStringLiteral("TESTE2"));
    EXPECT_EQ(CodigoParaTipoEventoDFe(QStringLiteral("110111"), QStringLiteral("Teste2")),
              TKvTipoEvento::teCancelamento);
    EXPECT_EQ(CodigoParaTipoEventoDFe(QStringLiteral("110110"), QStringLiteral("Teste2")),
              TKvTipoEvento::teNaoMapeado);
}

TEST(RegistroEventosDFe, FamiliaDesconhecidaNaoMexeNoAviso)
{
    // A null function counts as no registration, so both names below behave alike.
    RegistrarCodigoParaTipoEventoDFe(nullptr, QStringLiteral("nula"));
    for (const char* familia : {"semregistro", "nula"}) {
        SCOPED_TRACE(familia);
        // Starts true because a registered reader would set it; finding it still true shows that
        // the flag was left alone.
        bool ok = true;
        EXPECT_EQ(CodigoParaTipoEventoDFe(ok, QStringLiteral("110111"), QString::fromLatin1(familia)),
                  TKvTipoEvento::teNaoMapeado);
        EXPECT_TRUE(ok);
    }
}

} // namespace
} // namespace kalvo
