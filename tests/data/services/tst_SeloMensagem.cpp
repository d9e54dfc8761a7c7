// The seal of queued WhatsApp rows, against vectors computed outside this program.

#include "data/services/uMensagemZap.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Sixteen hex digits repeated four times make the 64 characters that ChaveSeloValida accepts, and
// the failing keys further down are cut or altered from this one.
const QByteArray kChave = QByteArray("0123456789abcdef").repeated(4);
const QString kFone = QStringLiteral("5548999998888@c.us");
const QString kData = QStringLiteral("2025-03-02");
const QString kHora = QStringLiteral("14:05:09");
const char* const kSeloComBuild = "db15219a95814ee4b71214d691255895a527586c7eeaa0f39e8c2858d26078f1";
const char* const kSeloSemBuild = "638065724575c9653ae524a90006ee116c04fe2e7a2e5041868fd032310d0ff7";

QString Selo(const QString& build, const QString& mensagem, const QByteArray& chave = kChave)
{
    return CalcularSeloFalabox(chave, build, kFone, mensagem, kData, kHora);
}

TEST(SeloMensagem, PrimitivaComoNaRfc4231)
{
    EXPECT_EQ(HmacSha256Hex("Jefe", "what do ya want for nothing?"),
              QStringLiteral("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

TEST(SeloMensagem, VetoresConhecidos)
{
    EXPECT_EQ(Selo(QStringLiteral("B-2025.1"), QStringLiteral("Olá! Teste")), QLatin1String(kSeloComBuild));
    // The empty build goes through the same seal call and gives a seal of its own, so a missing
    // build changes the result but does not stop the sealing.
    EXPECT_EQ(Selo(QString(), QStringLiteral("Olá! Teste")), QLatin1String(kSeloSemBuild));
}

// The messaging program trims up to U+0020 only: anything else at an end changes the seal.
TEST(SeloMensagem, AparaSoAteOEspaco)
{
    // igual tells whether the altered message must still give the seal of the plain "Olá! Teste".
    // Doubled spaces inside the text count, so only the ends are forgiven.
    struct Caso { QString mensagem; bool igual; };
    const Caso casos[] = {
        {QStringLiteral(" Olá! Teste\n"), true},
        {QStringLiteral("\x01Olá! Teste\t"), true},
        {QStringLiteral("\r\nOlá! Teste \x1f"), true},
        {QStringLiteral("Olá! Teste") + QChar(0x00A0), false},
        {QChar(0x2003) + QStringLiteral("Olá! Teste"), false},
        {QStringLiteral("Olá!  Teste"), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        EXPECT_EQ(Selo(QStringLiteral("B-2025.1"), c.mensagem) == QLatin1String(kSeloComBuild), c.igual);
    }
    // The empty third field keeps its line break, so the fields can't shift into one another's
    // places. U+007F stays because it lies above U+0020.
    EXPECT_EQ(MontarTextoSelo(QStringLiteral(" a "), QStringLiteral("\tb"), QString(), QStringLiteral("d\x7f")),
              QStringLiteral("a\nb\n\nd\x7f"));
}

TEST(SeloMensagem, BuildComoORecurso)
{
    struct Caso { QByteArray bruto; QString build; };
    // 4096 bytes is the last length accepted. One byte more yields an empty build, not a cut one.
    const Caso casos[] = {
        {"B-2025.1", QStringLiteral("B-2025.1")},
        {"  B-2025.1\r\n", QStringLiteral("B-2025.1")},
        {"", QString()},
        {QByteArray(4096, 'x'), QString(4096, u'x')},
        {QByteArray(4097, 'x'), QString()},
        {"Vers\xc3\xa3o", QStringLiteral("Versão")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bruto.left(20).toStdString());
        EXPECT_EQ(BuildFalaboxDosBytes(c.bruto), c.build);
    }
    EXPECT_EQ(Selo(BuildFalaboxDosBytes(QByteArray(4097, 'x')), QStringLiteral("Olá! Teste")),
              QLatin1String(kSeloSemBuild));
}

// A key not in the form shared with the messaging program seals nothing, so nothing is queued.
TEST(SeloMensagem, ChaveForaDaFormaNaoSela)
{
    // The fifth key is 64 bytes long, 62 digits plus a two-byte letter, so a check of the length
    // alone would let it pass.
    const QByteArray chaves[] = {
        QByteArray(),
        kChave.left(63),
        kChave + "0",
        kChave.left(63) + "g",
        kChave.left(62) + "\xc3\xa1",
        QByteArray("chave-do-selo-de-teste"),
    };
    for (const auto& k : chaves) {
        SCOPED_TRACE(k.toStdString());
        EXPECT_FALSE(ChaveSeloValida(k));
        EXPECT_TRUE(Selo(QStringLiteral("B-2025.1"), QStringLiteral("Olá! Teste"), k).isEmpty());
    }
    // Upper-case hex digits are accepted as well, so the check must not be narrowed to lower case.
    EXPECT_TRUE(ChaveSeloValida(kChave.toUpper()));
}

} // namespace
