/*
 * Table-driven checks of the rules for text typed in the sale's product field, run on plain
 * functions with no window or database. One group splits an entry such as "3*789" at its first
 * asterisk into a quantity and a search text, and reports a quantity that can't be read. Another
 * decides whether a key enters the field, is swallowed or counts as Enter, and what Enter then
 * leads to. The last test feeds the split's search text into a log line that sets it beside a
 * second reading of the same entry.
 */
#include "sale/uEntradaDaVenda.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
QString T(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(EntradaDaVenda, TextoDeBuscaEQuantidade)
{
    struct Caso {
        QString entrada;
        QString busca;
        int posicao;
        bool temQuantidade;
        double quantidade;
    };
    // posicao is the 1-based place just after the first asterisk, counted once the outer blanks
    // are gone: "2,5 * PARAFUSO" has its asterisk fifth, so 6. The search text is trimmed again
    // and cut to 1000 characters after the prefix is removed, which is why "2*" plus 1100 letters
    // still yields 1000. An asterisk with nothing before it is no quantity and counts as one,
    // while "0*" is a real quantity of zero.
    const Caso casos[] = {
        {T("3*7891234567895"), T("7891234567895"), 3, true, 3},
        {T("2,5*PARAFUSO"), T("PARAFUSO"), 5, true, 2.5},
        {T("  2,5 * PARAFUSO "), T("PARAFUSO"), 6, true, 2.5},
        {T("7891234567895"), T("7891234567895"), 1, false, 1},
        {T("3*"), T(""), 3, true, 3},
        {T("*5"), T("5"), 2, false, 1},
        {T("0*123"), T("123"), 3, true, 0},
        {T("x*123"), T("123"), 3, true, 1},   // unreadable: one
        {T("1.5*123"), T("123"), 5, true, 1}, // a point only groups thousands
        {T("1.000*123"), T("123"), 7, true, 1000},
        {T("1*2*3"), T("2*3"), 3, true, 1},
        {T(""), T(""), 1, false, 1},
        {QString(1200, u'A'), QString(1000, u'A'), 1, false, 1},
        {T("2*") + QString(1100, u'B'), QString(1000, u'B'), 3, true, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada.left(40).toStdString());
        const auto b = TextoDeBusca(c.entrada);
        EXPECT_EQ(b.vPesquisa, c.busca);
        EXPECT_EQ(b.vPosicao, c.posicao);
        EXPECT_EQ(TemQuantidadeNaEntrada(c.entrada), c.temQuantidade);
        EXPECT_DOUBLE_EQ(QuantidadeDaEntrada(c.entrada), c.quantidade);
    }
}

TEST(EntradaDaVenda, QuantidadeIlegivel)
{
    struct Caso { const char* entrada; const char* ilegivel; };
    // The result is the trimmed text before the asterisk when it can't be read as a number. A good
    // quantity, a missing one and an entry without an asterisk all give an empty string.
    const Caso casos[] = {
        {"abc*7891234567895", "abc"},
        {" 2x *7891234567895", "2x"},
        {"3*7891234567895", ""},
        {"2,5*PARAFUSO", ""},
        {"*5", ""},
        {"7891234567895", ""},
        {"3*", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(QuantidadeIlegivelDaEntrada(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.ilegivel));
    }
}

TEST(EntradaDaVenda, TeclasDoCampoDeProduto)
{
    struct Caso {
        const char* texto;
        QChar tecla;
        bool somenteLeitura;
        TDestinoTecla destino;
    };
    // The strict rules hold only while the text starts with an asterisk: digits 1 to 9 and control
    // keys pass there, but letters, commas and zeros are swallowed. "3*" starts with a digit, so a
    // zero is welcome after it.
    const Caso casos[] = {
        {"", u'5', false, dtEntra},
        {"789", u'A', false, dtEntra},
        {"789", kTeclaEnter, false, dtEnter},
        {"", kTeclaEnter, false, dtEnter}, // a blank line goes to payment
        {"*", u'0', false, dtEngolida},    // no zero right after a leading "*"
        {"*", u'5', false, dtEntra},
        {"*5", u'0', false, dtEngolida},
        {"*", u'A', false, dtEngolida},
        {"*", u',', false, dtEngolida},
        {"*5", kTeclaEnter, false, dtEntra}, // Enter does nothing there
        {"*5", kTeclaBackspace, false, dtEntra},
        {"*5", kTeclaEsc, false, dtEntra},
        {"*5", kTeclaTab, false, dtEntra},
        {" *5", u'A', false, dtEntra}, // the field's own text, not trimmed
        {"3*", u'0', false, dtEntra},
        {"789", kTeclaEnter, true, dtEntra}, // read-only: no flow
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.texto << " tecla " << int(c.tecla.unicode()));
        EXPECT_EQ(FiltrarTeclaProduto(T(c.texto), c.tecla, c.somenteLeitura), c.destino);
    }
}

TEST(EntradaDaVenda, TeclasDeQuantidadeEPreco)
{
    struct Caso {
        QChar tecla;
        bool quantidade;
        bool preco;
    };
    // Only the point separates the two filters: a price takes it, a quantity doesn't. Control keys
    // must pass both, or Backspace, Enter, Esc and Tab would stop working in these fields.
    const Caso casos[] = {
        {u'0', true, true},
        {u'9', true, true},
        {u',', true, true},
        {u'.', false, true},
        {kTeclaBackspace, true, true},
        {kTeclaEnter, true, true},
        {kTeclaEsc, true, true},
        {kTeclaTab, true, true},
        {u'-', false, false},
        {u'a', false, false},
        {u' ', false, false},
        {u'*', false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.tecla.unicode()));
        EXPECT_EQ(TeclaAceitaNaQuantidade(c.tecla), c.quantidade);
        EXPECT_EQ(TeclaAceitaNoPreco(c.tecla), c.preco);
    }
}

TEST(EntradaDaVenda, RumoDoEnter)
{
    struct Caso {
        const char* texto;
        TPassoDoEnter passo;
    };
    const Caso casos[] = {
        {"", pePagamento},   {"   ", pePagamento},  // Enter on a blank line hands over, as F7
        {"3*", peSemBusca},  {" 3*  ", peSemBusca}, // no search text: neither lookup nor payment
        {"3*789", peBuscar}, {"PARAFUSO", peBuscar},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(PassoDoEnter(T(c.texto)), c.passo);
    }
}

TEST(EntradaDaVenda, RegistroDaSombra)
{
    struct Caso {
        const char* texto;
        int modelo;
        const char* prefixo;
        const char* linha;
    };
    // The label 2012340015005 shows the cut: after the prefix 2 comes PLU 0123, the digits 01500
    // become 15,00, and the last 5 is reported as failing its check. With model 1 and prefix 7 the
    // same digits are read as an ordinary EAN13. The x3 part appears only when a quantity was
    // typed.
    const Caso casos[] = {
        {"3*7891234567895", 1, "2",
         "PARSER_SOMBRA [EAN13] x3 busca=\"7891234567895\" || legado_vPesquisa=\"7891234567895\""},
        {"2012340015005", 3, "2",
         "PARSER_SOMBRA [BALANCA] busca=\"0123\" | etiqueta: PLU=0123 (cod=123) | valor=15,00 (R$) | modo=PRECO | "
         "DV=5(False)"
         " || legado_vPesquisa=\"2012340015005\""},
        {"2012340015005", 1, "7",
         "PARSER_SOMBRA [EAN13] busca=\"2012340015005\" || legado_vPesquisa=\"2012340015005\""},
        {"3*", 0, "", "PARSER_SOMBRA [INVALIDO] x3 busca=\"\" || legado_vPesquisa=\"\""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(RegistroDaSombra(T(c.texto), c.modelo, T(c.prefixo), TextoDeBusca(T(c.texto)).vPesquisa), T(c.linha));
    }
}
