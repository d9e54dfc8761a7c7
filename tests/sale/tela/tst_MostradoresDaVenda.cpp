// The sale screen's display rules, without a window.
#include "data/watchdog/uSentinelaConexao.h"
#include "sale/tela/uMostradoresDaVenda.h"
#include <QDate>
#include <gtest/gtest.h>

using namespace kalvo;

// Feeds fixed inputs to the functions that decide what the sale screen shows and compares the
// returned colours, pixel positions, texts and flags with literals. No window or database is
// created, so a failure points at the rule itself. Most cases sit in tables walked by one loop,
// where SCOPED_TRACE names the row that failed. The layout cases also pin how positions depend on
// one another, so moving one element means updating the rows that follow from it.
TEST(MostradoresDaVenda, CorDoStatusPeloTexto)
{
    struct Caso { const char* texto; unsigned cor; };
    // "ABERTO" is looked for first, then the amber and blue words, and red is what remains, so an
    // empty or unknown status shows as closed. The accented rows are UTF-8 literals, hence
    // fromUtf8 in the loop.
    const Caso casos[] = {
        {"CAIXA ABERTO", 0x198754},
        {"caixa aberto", 0x198754},       // upper-cased before the test
        {"CAIXA INDISPONÍVEL", 0xB98900},
        {"CAIXA FECHADO", 0xDC3545},
        {"", 0xDC3545},
        {"PRÉ-VENDA", 0x0D6EFD},          // holds "VENDA"
        {"VENDA ABERTO", 0x198754},       // "ABERTO" wins over "VENDA"
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // rgb() carries the alpha in its top byte (0xFF for an opaque colour); the mask drops it
        // so the value compares with a six-digit literal.
        EXPECT_EQ(CorDoStatusCaixa(QString::fromUtf8(c.texto)).rgb() & 0xFFFFFF, c.cor);
    }
}

TEST(MostradoresDaVenda, CorDaPilulaPeloEstado)
{
    const std::pair<TEstadoServidor, unsigned> casos[] = {
        {esConectado, 0x198754}, {esSemServidor, 0xDC3545}, {esLento, 0xB98900},
        {esInstavel, 0xB98900},  {esVerificando, 0xB98900}, {esLocal, 0xB98900},
    };
    // Two states have their own colour, green for connected and red for no server; the other four
    // share amber.
    for (const auto& [estado, cor] : casos) {
        SCOPED_TRACE(int(estado));
        EXPECT_EQ(CorDaPilulaServidor(estado).rgb() & 0xFFFFFF, cor);
    }
}

TEST(MostradoresDaVenda, CartaoDeTotais)
{
    // The first extra row moves the total's block down by 56 (label 12 to 68, height 116 to 172),
    // because the subtotal and the separator come with it. A second row adds 26 more: separator 64
    // to 90, label 68 to 94, height 172 to 198.
    struct Caso { bool d, a; bool sub; int topD, topA, sep, rotulo, rs, total, altura; };
    const Caso casos[] = {
        {false, false, false, 8, 8, 0, 12, 52, 30, 116},
        {true, false, true, 34, 8, 64, 68, 108, 86, 172},
        {false, true, true, 8, 34, 64, 68, 108, 86, 172},  // the surcharge takes the discount's row
        {true, true, true, 34, 60, 90, 94, 134, 112, 198},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.d << c.a);
        const TArranjoTotais t = ArranjoDoCartaoTotais(c.d, c.a);
        EXPECT_EQ(t.subtotal, c.sub);
        EXPECT_EQ(t.desconto, c.d);
        EXPECT_EQ(t.acrescimo, c.a);
        // The top of a hidden row is not compared: the 8 in the table for an absent discount or
        // surcharge is a filler, not an expected position.
        if (c.d) {
            EXPECT_EQ(t.topoDesconto, c.topD);
        }
        if (c.a) {
            EXPECT_EQ(t.topoAcrescimo, c.topA);
        }
        EXPECT_EQ(t.separador, c.sep);
        EXPECT_EQ(t.topoRotuloTotal, c.rotulo);
        EXPECT_EQ(t.topoRS, c.rs);
        EXPECT_EQ(t.topoTotal, c.total);
        EXPECT_EQ(t.altura, c.altura);
    }
}

TEST(MostradoresDaVenda, ColunaDaBarraDoItem)
{
    // The column is the wider of total and conta, rounded up to a multiple of 40 and held between
    // 120 and 240. Its x leaves 16 px at the right edge: 1000 - 160 - 16 = 824. With a width of
    // 300 that gives 300 - 200 - 16 = 84, so the floor of 200 applies.
    struct Caso { int largura, total, conta; int coluna, x; };
    const Caso casos[] = {
        {1000, 50, 60, 120, 864},    // at least 120
        {1000, 121, 0, 160, 824},    // rounded up to the next 40
        {1000, 160, 100, 160, 824},
        {1000, 0, 241, 240, 744},    // never above 240
        {1000, 900, 0, 240, 744},
        {300, 200, 0, 200, 200},     // never left of x 200
        {0, 0, 0, 120, 200},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.largura << " " << c.total << " " << c.conta);
        const TArranjoBarra b = ArranjoDaBarraDoItem(c.largura, c.total, c.conta);
        EXPECT_EQ(b.coluna, c.coluna);
        EXPECT_EQ(b.x, c.x);
        // The buttons are placed leftwards from the column, so they move with x. At x 864 the
        // discount is at 820, mais at 694 and the description gets 668 px. At the floor of 200
        // they are 156, 30 and 4, so the description width stays positive.
        EXPECT_EQ(b.desconto, c.x - 44);
        EXPECT_EQ(b.mais, c.x - 44 - 3 * 42);
        EXPECT_EQ(b.larguraDescricao, b.mais - 26);
    }
}

TEST(MostradoresDaVenda, Textos)
{
    // The name is what follows the colon, trimmed, under a fixed "Vendedor " prefix. With nothing
    // left after trimming the result is empty, not a bare prefix.
    EXPECT_EQ(TextoDoVendedor(QStringLiteral("Vendedor: JOANA ")), QStringLiteral("Vendedor JOANA"));
    EXPECT_EQ(TextoDoVendedor(QStringLiteral("  PEDRO  ")), QStringLiteral("Vendedor PEDRO"));
    EXPECT_EQ(TextoDoVendedor(QStringLiteral("Vendedor:  ")), QString());
    EXPECT_EQ(TextoDoVendedor(QStringLiteral("a: b: c")), QStringLiteral("Vendedor b: c")); // the first ":" only
    EXPECT_EQ(TextoDaVenda(0), QStringLiteral("Sem venda aberta"));
    EXPECT_EQ(TextoDaVenda(-5), QStringLiteral("Sem venda aberta"));
    EXPECT_EQ(TextoDaVenda(1234), QStringLiteral("Venda nº 1234"));
    EXPECT_EQ(TextoDaContaDeItens(0), QString());
    EXPECT_EQ(TextoDaContaDeItens(1), QStringLiteral("1 ITEM"));
    EXPECT_EQ(TextoDaContaDeItens(12), QStringLiteral("12 ITENS"));
    // The quantity drops trailing zeros and is rounded at the third decimal, so 2.5 gives "2,5"
    // and 1.2345 gives "1,235". The unit is trimmed, and the price has two decimals with a dot for
    // thousands.
    EXPECT_EQ(LinhaDaQuantidade(2.5, QStringLiteral(" KG "), Currency::FromDouble(3.9)),
              QStringLiteral("2,5 KG  ×  R$ 3,90"));
    EXPECT_EQ(LinhaDaQuantidade(1.2345, QStringLiteral("UN"), Currency::FromDouble(1234.5)),
              QStringLiteral("1,235 UN  ×  R$ 1.234,50"));
    // A blank operator and an empty account vanish together with their separators, so no dangling
    // dot remains after the terminal.
    EXPECT_EQ(SubtituloDoCabecalho(QStringLiteral("CX01"), QStringLiteral(" "), {}), QStringLiteral("Terminal CX01"));
    EXPECT_EQ(SubtituloDoCabecalho(QStringLiteral("CX01"), QStringLiteral("ANA"), QStringLiteral("CAIXA 1")),
              QStringLiteral("Terminal CX01  ·  Operador ANA  ·  Conta CAIXA 1"));
}

TEST(MostradoresDaVenda, AvisoDoTeclado)
{
    // The two keys warn in opposite states: Caps Lock when on, Num Lock when off. The dot between
    // them appears only when both warn.
    struct Caso { bool caps, num; const char* texto; };
    const Caso casos[] = {
        {true, false, "CAPS LIGADO   ·   NUM DESLIGADO"},
        {true, true, "CAPS LIGADO"},
        {false, false, "NUM DESLIGADO"},
        {false, true, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoDoAvisoTeclado(c.caps, c.num), QString::fromUtf8(c.texto));
}

TEST(MostradoresDaVenda, PromocaoVigenteInclusive)
{
    // The day is passed in rather than read from the clock, so the cases hold on whatever day they
    // run.
    const QDate hoje(2026, 12, 16);
    EXPECT_TRUE(PromocaoVigente(hoje, hoje, hoje));
    EXPECT_TRUE(PromocaoVigente(hoje.addDays(-3), hoje, hoje));
    EXPECT_FALSE(PromocaoVigente(hoje.addDays(-3), hoje.addDays(-1), hoje)); // ended yesterday
    EXPECT_FALSE(PromocaoVigente(hoje.addDays(1), hoje.addDays(3), hoje));
    // An invalid date at either end makes the promotion not current; a missing bound is not read
    // as open-ended.
    EXPECT_FALSE(PromocaoVigente(QDate(), hoje, hoje));
    EXPECT_FALSE(PromocaoVigente(hoje, QDate(), hoje));
}

TEST(MostradoresDaVenda, AbasPorModo)
{
    // The flags k, r and d enable tabs 0, 1 and 2. Outside the "KALVO" mode the mode's own tab is
    // visible even with its flag off, as in the last row, where only the tables tab shows.
    struct Caso { const char* modo; bool k, r, d; bool caixa, mesas, delivery; int ativa; };
    const Caso casos[] = {
        {"KALVO", true, true, true, false, false, false, 0},   // the counter alone: no tab made visible
        {"DELIVERY", true, true, false, true, true, true, 2},
        {"DELIVERY", false, false, true, false, false, true, 2},
        {"RESTAURANTE", true, false, true, true, true, true, 1},
        {"RESTAURANTE", false, false, false, false, true, false, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.modo << c.k << c.r << c.d);
        const TAbasDoModo a = AbasDoModo(QString::fromLatin1(c.modo), c.k, c.r, c.d);
        EXPECT_EQ(a.visivel[0], c.caixa);
        EXPECT_EQ(a.visivel[1], c.mesas);
        EXPECT_EQ(a.visivel[2], c.delivery);
        EXPECT_EQ(a.ativa, c.ativa);
    }
}

TEST(MostradoresDaVenda, LargurasAjustadasAGrade)
{
    // The counter grid's design widths and its description's minimum.
    const std::vector<int> projeto = {44, 150, 330, 72, 60, 116, 128};
    // Zero means the column has no minimum of its own; only the description, at index 2, has one.
    const std::vector<int> minimas = {0, 0, 200, 0, 0, 0, 0};
    struct Caso { const char* nome; std::vector<int> larguras, minimas; int livre; std::vector<int> esperado; };
    // The design widths add up to 900. At 450 the description keeps 200 and the other six, 570
    // wide in the design, share 250 with fractions cut: 44 * 250 / 570 gives 19. Those cuts sum to
    // 247, so the last column takes the 3 left over, 56 + 3 = 59. An empty list of minimums is
    // accepted, and with no free width yet the widths come back unchanged.
    const Caso casos[] = {
        {"a largura do projeto", projeto, minimas, 900, projeto},
        {"o dobro", projeto, minimas, 1800, {88, 300, 660, 144, 120, 232, 256}},
        // Half would leave the description at 165: it keeps 200 and the rest shares 250.
        {"a descricao no minimo", projeto, minimas, 450, {19, 65, 200, 31, 26, 50, 59}},
        {"o arredondamento vai para a ultima", {1, 1, 1}, {}, 10, {3, 3, 4}},
        {"sem colunas", {}, {}, 500, {}},
        {"sem largura ainda", {10, 20}, {}, 0, {10, 20}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(LargurasAjustadas(c.larguras, c.minimas, c.livre), c.esperado);
    }
    // Narrower than the minimums: each keeps its own, and none goes below 1 px.
    const std::vector<int> estreita = LargurasAjustadas(projeto, minimas, 100);
    // A wrong size must stop the case here, since the loop below indexes both vectors with the
    // same i.
    ASSERT_EQ(estreita.size(), projeto.size());
    for (size_t i = 0; i < estreita.size(); ++i)
        EXPECT_GE(estreita[i], std::max(minimas[i], 1)) << i;
}
