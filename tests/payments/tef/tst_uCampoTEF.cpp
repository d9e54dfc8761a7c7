/*
 * Table-driven checks of the payment field helpers: what an entry shows, what reply is read back
 * from the shown text, which characters a field type accepts and which type a prompt gets. Typed
 * digits go through FormatarValor or AplicarMascara to a display text, and Resposta turns that
 * text into the reply, so the tests chain the calls in that order. No state is shared between
 * them.
 */
#include "payments/tef/KvTEFAPITipos.h"
#include "payments/tef/uCampoTEF.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::campotef;

namespace {

TEST(CampoTEF, Valores)
{
    struct Caso { TTipoCampo tipo; const char* digitos; const char* mostra; const char* responde; };
    // Digits fill the amount from the cents up, so "5" becomes 0,05 and an empty entry 0,00. Only
    // the digits of the input count: "R$ 0,001" gives 0001, hence 0,01.
    const Caso casos[] = {
        {tcoCurrency, "1234", "R$ 12,34", "12.34"},
        {tcoCurrency, "123456", "R$ 1.234,56", "1234.56"},
        {tcoCurrency, "", "R$ 0,00", "0.00"},
        {tcoCurrency, "5", "R$ 0,05", "0.05"},
        {tcoCurrency, "100000000", "R$ 1.000.000,00", "1000000.00"},
        {tcoDecimal, "123456", "1234,56", "1234.56"},
        {tcoDecimal, "R$ 0,001", "0,01", "0.01"}, // a digit typed after the shown value
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitos);
        EXPECT_EQ(FormatarValor(c.tipo, c.digitos), c.mostra);
        EXPECT_EQ(Resposta(c.tipo, {}, FormatarValor(c.tipo, c.digitos)), c.responde);
    }
}

TEST(CampoTEF, Mascaras)
{
    EXPECT_EQ(NormalizarMascara("@@.@@@"), "**.***");
    // Counts the places to type in and leaves the dot out: two before it and three after it make
    // 5.
    EXPECT_EQ(PosicoesDaMascara("@@.@@@"), 5);
    struct Caso { const char* mascara; const char* digitado; const char* mostra; const char* responde; };
    const Caso casos[] = {
        {"@@.@@@", "12345", "12.345", "12345"},
        {"@@.@@@", "12", "12", "12"},      // stops where the typed characters end
        {"@@.@@@", "123", "12.3", "123"},
        {"(@@) @@@@", "1199", "(11) 99", "1199"},
        {"@@/@@", "12345", "12/34", "1234"}, // more than the mask holds
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mascara);
        const QString mostrado = AplicarMascara(c.mascara, c.digitado);
        EXPECT_EQ(mostrado, c.mostra);
        // The shown text still holds the literals; the normalised mask tells Resposta which ones
        // to drop, so "(11) 99" becomes 1199.
        EXPECT_EQ(Resposta(tcoString, NormalizarMascara(c.mascara), mostrado), c.responde);
        // laid again on what is shown, nothing changes
        EXPECT_EQ(AplicarMascara(c.mascara, SemLiterais(c.mascara, mostrado)), mostrado);
    }
}

TEST(CampoTEF, CaracteresPorTipo)
{
    struct Caso { TTipoCampo tipo; char16_t entra; char16_t sai; }; // 0: refused
    const Caso casos[] = {
        {tcoAlfa, u'a', u'A'},     {tcoAlfa, u'Z', u'Z'},     {tcoAlfa, u'1', 0},  {tcoAlfa, u'ç', 0},
        {tcoAlfaNum, u'b', u'B'},  {tcoAlfaNum, u'7', u'7'},  {tcoAlfaNum, u'-', 0},
        {tcoNumeric, u'5', u'5'},  {tcoNumeric, u'a', 0},     {tcoCurrency, u',', 0},
        {tcoDecimal, u'9', u'9'},  {tcoString, u'ç', u'ç'},   {tcoString, u' ', u' '},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.tipo));
        // A refused character comes back as the null QChar, not through a separate flag.
        EXPECT_EQ(FiltrarCaractere(c.tipo, QChar(c.entra)), c.sai ? QChar(c.sai) : QChar());
    }
}

TEST(CampoTEF, TipoDoPrompt)
{
    struct Caso { const char* mascara; int entrada; TTipoCampo tipo; bool leitura; };
    // Among the masks with a comma, three places before it give tcoDecimal, while six, or four
    // with a thousands dot, give tcoCurrency.
    const Caso casos[] = {
        {"R$ @@@", tedNumerico, tcoCurrency, false},
        {"@.@@@,@@", tedTodos, tcoCurrency, false},
        {"@@@@@@,@@", tedNumerico, tcoCurrency, false},
        {"@@@,@@", tedNumerico, tcoDecimal, false},
        {"@@@@", tedNumerico, tcoNumeric, false},
        {"", tedAlfabetico, tcoAlfa, false},
        {"", tedAlfaNum, tcoAlfaNum, false},
        {"", tedApenasLeitura, tcoString, true},
        {"", tedTodos, tcoString, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mascara);
        const auto t = TipoDoPrompt(c.mascara, c.entrada);
        EXPECT_EQ(t.tipo, c.tipo);
        EXPECT_EQ(t.somenteLeitura, c.leitura);
    }
}

} // namespace
