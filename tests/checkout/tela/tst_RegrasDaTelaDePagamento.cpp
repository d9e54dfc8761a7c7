/*
 * Checks the payment screen's rules as plain functions: values go in, and the texts, sizes,
 * colours or indexes that come back are compared with tables of expected results. Amounts start as
 * literals with a dot, become Currency through one helper, and note suggestions are folded into
 * one string so that a row fits on a line. The tests share no state and open no window or
 * database, so their order does not matter. The last group builds a whole simulated receipt and
 * compares it line by line.
 */
#include "checkout/tela/uRegrasDaTelaDePagamento.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Swaps the dot for a comma before parsing, so "37.50" reaches FromString as "37,50". A literal
// must not carry a thousands separator, because its dot would become a second comma.
Currency V(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s).replace(QLatin1Char('.'), QLatin1Char(',')));
}

// Joining the formatted notes lets one comparison cover their order, their number and their text.
QString Juntar(const std::vector<Currency>& v)
{
    QStringList r;
    for (Currency c : v)
        r << TextoDaCedula(c);
    return r.join(QLatin1Char(' '));
}

} // namespace

TEST(CedulasSugeridas, AcimaDoQueFalta)
{
    struct Caso { const char* base; const char* cedulas; };
    // The expected notes lie strictly above the base, ascend without repeats and stop at five.
    // They match the next multiples of 1, 5, 10, 20, 50, 100 and 200: 250.00 gives 255, 260, 300
    // and 400, since several multiples coincide.
    const Caso casos[] = {
        {"37.50", "38 40 50 100 200"},
        {"40.00", "45 50 60 100 200"}, // a whole base never offers one real more
        {"7.90", "8 10 20 50 100"},    // full before the fixed notes are tried
        {"0.01", "1 5 10 20 50"},
        {"199.99", "200"},         // every candidate meets at 200
        {"250.00", "255 260 300 400"},
        {"1234.56", "1.235 1.240 1.250 1.300 1.400"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(Juntar(CedulasSugeridas(V(c.base))), QString::fromUtf8(c.cedulas));
    }
}

TEST(CedulasSugeridas, TextoComCentavos)
{
    EXPECT_EQ(TextoDaCedula(V("12.5")), QStringLiteral("12,50"));
}

TEST(LinhasDaGaveta, SeisNoMaximo)
{
    struct Caso { const char* troco; QStringList linhas; };
    // The change is split greedily from the largest value down. 187.65 uses its six lines on 187
    // in notes, so the remaining 0.65 is not listed. 1.99 leaves 0.24 after 1,00, 0,50 and 0,25,
    // hence two of 0,10 and four of 0,01.
    const Caso casos[] = {
        {"187.65", {"1 x  R$ 100", "1 x  R$ 50", "1 x  R$ 20", "1 x  R$ 10", "1 x  R$ 5", "1 x  R$ 2"}},
        {"0.30", {"1 x  R$ 0,25", "1 x  R$ 0,05"}},
        {"0", {}},
        {"401.00", {"2 x  R$ 200", "1 x  R$ 1,00"}},
        {"1.99", {"1 x  R$ 1,00", "1 x  R$ 0,50", "1 x  R$ 0,25", "2 x  R$ 0,10", "4 x  R$ 0,01"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.troco);
        EXPECT_EQ(LinhasDaGaveta(V(c.troco)), c.linhas);
    }
}

TEST(TeclasDosAtalhos, PrimeiroLevaALetra)
{
    const QStringList atalhos = {" d", "C", "c", "1", "", "Éx", "zeta", "D"};
    // The answer keeps one entry per shortcut, blank when no key is given. " d" is trimmed and
    // raised to D, so the final "D" finds it taken; digits and accented initials get nothing, and
    // "Éx" does not fall back to its second letter.
    const QStringList teclas = {"D", "C", "", "", "", "", "Z", ""};
    EXPECT_EQ(TeclasDosAtalhos(atalhos), teclas);
}

TEST(GlifoDoTipo, PorLetra)
{
    struct Caso { const char* tipo; char16_t glifo; };
    // The codes lie in Unicode's private use area, so their shape depends on the font and the test
    // compares code points. " D " shows that the type is trimmed first.
    const Caso casos[] = {{"", 0xE719}, {"D", 0xE1D7}, {"I", 0xED14}, {"A", 0xE8C7}, {"CR", 0xE8C7},
                          {"E", 0xE8C7}, {"P", 0xE8EC}, {"Q", 0xE825}, {"V", 0xE77B}, {"T", 0xE719},
                          {"Z", 0xE13C}, {" D ", 0xE1D7}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        EXPECT_EQ(GlifoDoTipo(QString::fromLatin1(c.tipo)), QString(QChar(c.glifo)));
    }
}

TEST(ArrumarCartoes, DuasColunasCentradas)
{
    // Five cards in 400x300: three rows of 72 (clamped), centred both ways.
    const auto r = ArrumarCartoes(5, 400, 300, 16);
    ASSERT_EQ(r.size(), 5u);
    // With a gap of 10, each width is (400 - 10) / 2 = 195. Three rows take 3 * 72 + 2 * 10 = 236,
    // leaving (300 - 236) / 2 = 32 above.
    EXPECT_EQ(r[0], QRect(0, 32, 195, 72));
    EXPECT_EQ(r[1], QRect(205, 32, 195, 72));
    // The odd card stays in the left column of its own row instead of being centred there.
    EXPECT_EQ(r[4], QRect(0, 32 + 2 * 82, 195, 72));
    // Wide grid: the card width stops at 235 and the pair is centred.
    EXPECT_EQ(ArrumarCartoes(2, 600, 100, 16)[0], QRect(60, 14, 235, 72));
    // Twelve cards in 150 px overflow at 42 high: the scroll bar's width comes off.
    const auto muitos = ArrumarCartoes(12, 400, 150, 16);
    // Six rows of 42 with five gaps need 302 px, so the grid starts at the top. The two columns
    // span 2 * 186 + 10 = 382, which is the 16 passed in plus 2 px less than 400.
    EXPECT_EQ(muitos[1], QRect(196, 0, 186, 42));
    EXPECT_TRUE(ArrumarCartoes(0, 400, 300, 16).empty());
}

TEST(IndiceSelecionado, DaAVolta)
{
    struct Caso { int indice, quantos, esperado; };
    // The index wraps both ways: -7 in five gives 3, where a bare C++ remainder would give -2. An
    // empty list answers -1, as there is nothing to divide by.
    const Caso casos[] = {{5, 5, 0}, {-1, 5, 4}, {-2, 5, 3}, {-7, 5, 3}, {2, 5, 2}, {0, 0, -1}, {12, 5, 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.indice);
        EXPECT_EQ(IndiceSelecionado(c.indice, c.quantos), c.esperado);
    }
}

TEST(VestidoDoCampo, PorEstado)
{
    struct Caso { const char* falta; const char* recebido; const char* troco; const char* rotulo; int cor;
                  bool soLeitura; const char* valor; };
    // An outstanding amount decides first, and its label depends on whether something was already
    // received. With nothing outstanding, change comes next; an exact payment keeps "A RECEBER"
    // but turns green and shows zero.
    const Caso casos[] = {
        {"30", "7.5", "0", "AINDA FALTA", 0xDC3545, false, "30"},
        {"37.5", "0", "0", "A RECEBER", 0x0D6EFD, false, "37.5"},
        {"0", "50", "20", "TROCO", 0x0D6EFD, true, "20"},
        {"0", "30", "0", "A RECEBER", 0x198754, false, "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rotulo);
        const auto v = VestidoDoCampo(V(c.falta), V(c.recebido), V(c.troco));
        EXPECT_EQ(v.Rotulo, QString::fromLatin1(c.rotulo));
        EXPECT_EQ(v.Cor, QColor(c.cor));
        EXPECT_EQ(v.SoLeitura, c.soLeitura);
        EXPECT_EQ(v.Cheio, c.soLeitura);
        // An editable field has its value selected, so typing replaces it; the read-only change
        // field does not.
        EXPECT_EQ(v.Selecionar, !c.soLeitura);
        EXPECT_EQ(v.Valor, V(c.valor));
    }
}

TEST(CartaoADesfazer, CorrentePrimeiroDepoisDoFim)
{
    const Currency z, d = V("10");
    // The current card wins while it holds a value. Otherwise the last card with a value is taken:
    // from index 3, {d, d, z, z} gives 1. With no value anywhere the answer is nullopt, even for
    // an index of -1.
    EXPECT_EQ(CartaoADesfazer({d, z, d, z}, 2), 2);
    EXPECT_EQ(CartaoADesfazer({d, d, z, z}, 3), 1);
    EXPECT_EQ(CartaoADesfazer({d, z, z}, 1), 0);
    EXPECT_EQ(CartaoADesfazer({z, z}, 0), std::nullopt);
    EXPECT_EQ(CartaoADesfazer({}, -1), std::nullopt);
}

TEST(ExcessoRecusado, SoDinheiroPassaDoQueFalta)
{
    struct Caso { const char* tipo; const char* digitado; const char* falta; const char* naForma; const char* cabe; };
    // The limit is what is outstanding plus what this form already holds, because the new value
    // replaces the old: 30 + 10 = 40, so 40.01 is refused and 40 is offered. Type D is exempt,
    // even with nothing outstanding.
    const Caso casos[] = {
        {"C", "35", "30", "0", "30"},
        {"C", "30.004", "30", "0", nullptr}, // within half a cent
        {"C", "40", "30", "10", nullptr},    // replacing its own 10 leaves room for 40
        {"C", "40.01", "30", "10", "40"},
        {"D", "50", "30", "0", nullptr},
        {" D", "500", "0", "0", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        const auto r = ExcessoRecusado(QString::fromLatin1(c.tipo), V(c.digitado), V(c.falta), V(c.naForma));
        if (c.cabe)
            EXPECT_EQ(r, V(c.cabe));
        else
            EXPECT_EQ(r, std::nullopt);
    }
}

TEST(RodapeEResumo, Larguras)
{
    struct Caso { int rodape, borda, largura; };
    // The width depends on the space right of the left group: 300 or more gives 131, 200 or less
    // gives 86, and 250 falls between at 108.
    const Caso casos[] = {{800, 400, 131}, {600, 400, 86}, {700, 400, 131}, {650, 400, 108},
                          {100, 0, 86}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rodape);
        EXPECT_EQ(LarguraDosBotoesFinais(c.rodape, c.borda), c.largura);
    }
    EXPECT_EQ(AlturaDoResumo(0), 44);
    // Each further line adds 54: 106 + 2 * 54 = 214. The first adds 62 to the empty 44.
    EXPECT_EQ(AlturaDoResumo(1), 106);
    EXPECT_EQ(AlturaDoResumo(3), 214);
}

TEST(Progresso, Limites)
{
    EXPECT_EQ(PercentualLimitado(150), 100);
    EXPECT_EQ(CorDoProgresso(150), QColor(0x198754));
    EXPECT_EQ(PercentualLimitado(-5), 0);
    EXPECT_EQ(CorDoProgresso(-5), QColor(0x0D6EFD));
    // The colour changes at a full 100, not near it.
    EXPECT_EQ(CorDoProgresso(99), QColor(0x0D6EFD));
    EXPECT_DOUBLE_EQ(ProgressoDoRecebido(V("50"), V("40")), 1.0);
    EXPECT_DOUBLE_EQ(ProgressoDoRecebido(V("10"), V("40")), 0.25);
    // A zero total answers 0 instead of dividing by it.
    EXPECT_DOUBLE_EQ(ProgressoDoRecebido(V("10"), V("0")), 0.0);
}

TEST(SubtituloDaVenda, ClienteOuNomeOuConsumidor)
{
    // The customer's name wins over the name typed on the sale; text made of spaces counts as
    // empty for both.
    EXPECT_EQ(SubtituloDaVenda(12, QStringLiteral(" ANA "), QStringLiteral("X")),
              QStringLiteral("Venda nº 12  ·  ANA  ·  F2 troca o cliente"));
    EXPECT_EQ(SubtituloDaVenda(12, QString(), QStringLiteral(" BIA")),
              QStringLiteral("Venda nº 12  ·  BIA  ·  F2 troca o cliente"));
    EXPECT_EQ(SubtituloDaVenda(12, QStringLiteral("  "), QString()),
              QStringLiteral("Venda nº 12  ·  Consumidor Final  ·  F2 troca o cliente"));
}

TEST(RodapeEResumo, BordaDoGrupoEsquerdo)
{
    EXPECT_EQ(BordaDoGrupoEsquerdo({}), 12); // no left group: the footer's margin
    // The edge is the largest right side, 300 + 90, whatever the order of the list. QRect::right()
    // would give 389, one less.
    EXPECT_EQ(BordaDoGrupoEsquerdo({QRect(8, 5, 100, 40), QRect(300, 5, 90, 40), QRect(120, 5, 50, 40)}), 390);
}

TEST(CupomSimulado, QuarentaColunas)
{
    TCupomSimulado c;
    c.Razao = QStringLiteral("  MERCADO BOM PRECO E FILHOS COMERCIO DE ALIMENTOS LTDA  ");
    c.Cnpj = QStringLiteral("12.345.678/0001-95");
    c.Venda = 42;
    c.Quando = QDateTime(QDate(2026, 3, 9), QTime(8, 5));
    c.Cliente = QStringLiteral(" MARIA DA SILVA SAURO DE ALBUQUERQUE NETO");
    // The third value is printed as the item's amount, not multiplied by the quantity: 1234.50 +
    // 9.90 is the subtotal below.
    c.Itens = {{QStringLiteral("ARROZ TIPO 1 5KG - PACOTE GRANDE"), 2, V("1234.5")},
               {QStringLiteral("CAFE 100% - 500G"), 0.5, V("9.9")}}; // "%" must survive as text
    c.Subtotal = V("1244.4");
    c.Desconto = V("4.4");
    c.Total = V("1240");
    c.Troco = V("10");
    c.Pagamentos = {{QStringLiteral("DINHEIRO"), V("1250")}, {QStringLiteral("CHEQUE"), V("0")}};
    // Split keeps empty parts, so the blank line before the payments is checked, and a newline
    // after the last line would fail the comparison.
    const QStringList linhas = TextoDoCupomSimulado(c).split(u'\n');
    const QString regua(40, u'-');
    // Long names are trimmed, then cut at 40 columns. Item rows give the number 3 columns and the
    // description 20; the discount is held as a positive value and gains its minus sign here.
    const QStringList esperado{
        QStringLiteral("MERCADO BOM PRECO E FILHOS COMERCIO DE A"),
        QStringLiteral("CNPJ 12.345.678/0001-95"),
        regua,
        QStringLiteral("CUPOM NAO FISCAL - SIMULACAO"),
        QStringLiteral("Venda 42                09/03/2026 08:05"),
        QStringLiteral("Cliente: MARIA DA SILVA SAURO DE ALBUQUE"),
        regua,
        QStringLiteral("ITEM DESCRICAO            QTD    VALOR"),
        regua,
        QStringLiteral("  1 ARROZ TIPO 1 5KG - P     2 1.234,50"),
        QStringLiteral("  2 CAFE 100% - 500G       0,5     9,90"),
        regua,
        QStringLiteral("SUBTOTAL                        1.244,40"),
        QStringLiteral("DESCONTO                           -4,40"),
        QStringLiteral("TOTAL                           1.240,00"),
        QString(),
        QStringLiteral("DINHEIRO                        1.250,00"), // a line at 0 is left out
        QStringLiteral("TROCO                              10,00"),
        regua,
        QStringLiteral("    Obrigado pela preferencia!"),
    };
    EXPECT_EQ(linhas, esperado);

    // No discount, a surcharge, no change.
    c.Desconto = Currency();
    // The same receipt is reused with three fields changed, so what disappears comes from the
    // zeros alone.
    c.Acrescimo = V("3");
    c.Troco = Currency();
    const QString t = TextoDoCupomSimulado(c);
    EXPECT_FALSE(t.contains(QStringLiteral("DESCONTO")));
    EXPECT_FALSE(t.contains(QStringLiteral("TROCO")));
    EXPECT_TRUE(t.contains(QStringLiteral("ACRESCIMO                           3,00\n")));
}

TEST(CupomSimulado, DestinoPeloTerminal)
{
    EXPECT_EQ(DestinoDoCupom(true), QStringLiteral("Ao fechar a venda, o cupom sai na impressora deste caixa."));
    EXPECT_EQ(DestinoDoCupom(false), QStringLiteral("Ao fechar a venda, o caixa pergunta: imprimir, mandar por WhatsApp "
                                                    "ou nenhum dos dois."));
}
