#include "base/Cp1252.h"

#include <gtest/gtest.h>

namespace kalvo {
namespace {

TEST(Cp1252, TodosOsBytesVoltamIguais)
{
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos.append(char(b));
    const QString texto = DeCp1252(todos);
    ASSERT_EQ(texto.size(), 256);
    EXPECT_EQ(ParaCp1252(texto), todos);
    // The five bytes Windows-1252 leaves undefined come back as themselves.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(texto.at(b).unicode(), b);
}

TEST(Cp1252, AcentosEuroESinaisDeTexto)
{
    const QString texto = QString::fromUtf8("€ São João – “ação” ‰ Œuvre ç");
    const QByteArray bytes("\x80 S\xE3o Jo\xE3o \x96 \x93\x61\xE7\xE3o\x94 \x89 \x8Cuvre \xE7");
    EXPECT_EQ(ParaCp1252(texto), bytes);
    EXPECT_EQ(DeCp1252(bytes), texto);
}

TEST(Cp1252, CaracteresQueNaoCabemViramInterrogacao)
{
    struct Caso {
        const char16_t* texto;
        const char* bytes;
    };
    const Caso casos[] = {
        {u"Erdős", "Erd?s"},
        {u"\u4E2D\u6587", "??"},
        {u"ok \U0001F600!", "ok ?!"},  // a surrogate pair is one character
        {u"\u0080", "?"},              // a C1 control that 0x80 does not stand for
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ParaCp1252(QString::fromUtf16(c.texto)), QByteArray(c.bytes));
    }
    const QChar soAlta(char16_t(0xD83D));
    EXPECT_EQ(ParaCp1252(QString(soAlta)), QByteArray("?"));
    EXPECT_EQ(ParaCp1252(QString(soAlta) + u'x'), QByteArray("?x"));
}

} // namespace
} // namespace kalvo
