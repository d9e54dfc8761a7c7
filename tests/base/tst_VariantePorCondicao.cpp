#include "base/uVariantePorCondicao.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kalvo;

// The chosen side comes back with its own type and nullness, so a parameter bound from it
// stays a null of its column instead of an empty text.
TEST(VariantePorCondicao, DevolveOLadoEscolhidoComSeuTipo)
{
    const QVariant nulo(QMetaType::fromType<int>());
    const struct { bool condicao; QVariant a, b, esperado; } casos[] = {
        {true, QVariant(5), QVariant(QStringLiteral("x")), QVariant(5)},
        {false, QVariant(5), QVariant(QStringLiteral("x")), QVariant(QStringLiteral("x"))},
        {false, QVariant(1), nulo, nulo},
        {true, QVariant(QDate(2026, 2, 28)), QVariant(), QVariant(QDate(2026, 2, 28))},
    };
    for (const auto& c : casos) {
        const QVariant r = VariantePorCondicao(c.condicao, c.a, c.b);
        EXPECT_EQ(r.metaType(), c.esperado.metaType());
        EXPECT_EQ(r.isNull(), c.esperado.isNull());
        EXPECT_EQ(r, c.esperado);
    }
}
