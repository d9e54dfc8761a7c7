// A product's movement history on a database with rows of every source and state.

#include "HistoricoDeTeste.h"
#include "catalogue/historico/uHistoricoProduto.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"

using namespace kalvo;

namespace {

class Historico : public teste::HistoricoNoBanco {
protected:
    void SetUp() override
    {
        // GoogleTest calls only this override, so the base set-up has to be called by hand, and
        // before the rows go in.
        HistoricoNoBanco::SetUp();
        montarHistorico();
    }
};

TEST_F(Historico, ResumosCartoesETotais)
{
    THistoricoProduto h(dados->Transacao());
    h.Abrir(10);
    // Indexed by source, in the order of the lists. Seven texts are given: a larger
    // kFontesHistorico would leave null entries, compared as empty text, and a smaller one would
    // not compile.
    const char* esperados[kFontesHistorico] = {
        // a cancelled purchase counts too
        "Entrada por XML   ·   2 lançamentos   ·   Qtd 5   ·   R$ 22,00",
        // an entry starting with PERDAS stays an entry
        "Entrada manual   ·   2 lançamentos   ·   Estoque 6   ·   Contábil 5",
        // the open sale is left out; the kit's component comes at value 0
        "Saídas pelo Kalvo   ·   2 lançamentos   ·   Qtd 3   ·   R$ 7,00",
        // the entry note is left out; contingency counts as transmitted
        "Saídas por NF-e   ·   2 lançamentos   ·   Qtd 2   ·   Transmitida 2   ·   R$ 20,00",
        // an NFC-e in contingency does not
        "Saídas por NFC-e   ·   2 lançamentos   ·   Qtd 2   ·   Transmitida 1   ·   R$ 18,00",
        // "AJUSTE PERDAS" is no loss
        "Saída manual   ·   1 lançamento   ·   Estoque 3   ·   Contábil 3",
        "Perdas e descartes   ·   2 lançamentos   ·   Qtd 3",
    };
    for (int i = 0; i < kFontesHistorico; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(h.Resumo(i), QString::fromUtf8(esperados[i]));
        // Checked after Resumo, so neither loading a list nor summing it up may leave the cursor
        // away from the first row.
        EXPECT_EQ(h.Lista(i).linhaAtual(), 0);
    }
    EXPECT_DOUBLE_EQ(h.CardCompras(), 5);
    // The quantity of the own sales alone, 1 direct + 2 through the kit; the 2 of NF-e and the 2
    // of NFC-e are not in it.
    EXPECT_DOUBLE_EQ(h.CardVendas(), 3);
    // 1 from the PERDAS adjustment that is an entry, plus 2 from the one that is an exit.
    EXPECT_DOUBLE_EQ(h.CardPerdas(), 3);
    EXPECT_EQ(h.TotalCompras(), Currency::FromInt(22));
    // Unlike the quantity card, the value takes in all three sale sources: 7 + 20 + 18 = 45.
    EXPECT_EQ(h.TotalVendas(), Currency::FromInt(45));

    auto& compras = h.Lista(fhEntradaXml);
    compras.irPara(1);
    EXPECT_EQ(compras.campo(QStringLiteral("STATUS")).comoTexto(), QStringLiteral("Cancelada"));
    auto& perdas = h.Lista(fhPerdas);
    // Adjustment 2 is in two lists: it is part of the manual entry sum (5 + 1 = 6) and is found
    // among the losses too.
    EXPECT_TRUE(perdas.localizar(QStringLiteral("CODIGO"), 2));
    // A loss that is an exit leaves the manual exits, while adjustment 4 stays because its text
    // only ends with PERDAS.
    EXPECT_FALSE(h.Lista(fhSaidaManual).localizar(QStringLiteral("CODIGO"), 3));
    EXPECT_TRUE(h.Lista(fhSaidaManual).localizar(QStringLiteral("CODIGO"), 4));
}

TEST_F(Historico, KitNoComponenteENaoNoKit)
{
    THistoricoProduto h(dados->Transacao());
    h.Abrir(10);
    auto& v = h.Lista(fhVendas);
    // The last row is the one that came through the kit. It carries the code of the sale, 100, and
    // the 2 units used, but no value, since the money belongs to the kit's own row.
    v.ultimo();
    EXPECT_EQ(v.campo(QStringLiteral("CODIGO")).comoInteiro(), 100);
    EXPECT_DOUBLE_EQ(v.campo(QStringLiteral("QTD")).comoReal(), 2);
    EXPECT_TRUE(v.campo(QStringLiteral("TOTAL")).comoMoeda().EhZero());
    // Opening another product on the same object replaces the lists: one row is left, with the
    // full 20 of the kit.
    h.Abrir(20);
    EXPECT_EQ(h.Lista(fhVendas).quantidade(), 1);
    EXPECT_EQ(h.Lista(fhVendas).campo(QStringLiteral("TOTAL")).comoMoeda(), Currency::FromInt(20));
}

TEST_F(Historico, SemMovimento)
{
    THistoricoProduto h(dados->Transacao());
    h.Abrir(11);
    for (int i = 0; i < kFontesHistorico; ++i)
        EXPECT_TRUE(h.Resumo(i).contains(QStringLiteral("   ·   0 lançamentos"))) << h.Resumo(i).toStdString();
    // One sum checks the three cards at once.
    EXPECT_DOUBLE_EQ(h.CardCompras() + h.CardVendas() + h.CardPerdas(), 0);
    EXPECT_EQ(h.TabelaDoRelatorio()->quantidade(), 0);
}

TEST_F(Historico, TabelaDoRelatorio)
{
    THistoricoProduto h(dados->Transacao());
    h.Abrir(10);
    // Moves the cursor off the first row, so that the check after the report is built proves it
    // was put back to 0.
    h.Lista(fhNFe).ultimo();
    auto t = h.TabelaDoRelatorio();
    EXPECT_EQ(h.Lista(fhNFe).linhaAtual(), 0);
    // One expected report row. An entrada of 0 and an empty total stand for null fields, not for
    // zeros.
    struct Linha {
        const char* origem;
        const char* documento;
        const char* pessoa;
        const char* obs;
        double entrada, saida;
        const char* total;
    };
    // The seven lists one after the other, 2+2+2+2+2+1+2 = 13 rows. Adjustment 2 is printed twice,
    // as an entry of 1 and as a loss of 1, and the kit component has a blank total although its
    // list value is zero.
    const Linha linhas[] = {
        {"Entrada por XML", "NF 123", "FORNECEDOR A", "Fechada", 2, 0, "10"},
        {"Entrada por XML", "NF 124", "FORNECEDOR A", "Cancelada", 3, 0, "12"},
        {"Entrada manual", "1", "", "AJUSTE", 5, 0, ""},
        {"Entrada manual", "2", "", "PERDAS DEVOLVIDAS", 1, 0, ""},
        {"Saídas pelo Kalvo", "Venda 100", "CLIENTE B", "", 0, 1, "7"},
        {"Saídas pelo Kalvo", "Venda 100", "CLIENTE B", "", 0, 2, ""},
        {"Saídas por NF-e", "NF-e 55", "CLIENTE B", "Transmitida", 0, 1, "10"},
        {"Saídas por NF-e", "NF-e 56", "", "Contingência", 0, 1, "10"},
        {"Saídas por NFC-e", "NFC-e 77", "", "Transmitida", 0, 1, "9"},
        {"Saídas por NFC-e", "NFC-e 78", "", "Contingência", 0, 1, "9"},
        {"Saída manual", "4", "", "AJUSTE PERDAS", 0, 3, ""},
        // the loss that came in prints as an exit
        {"Perdas e descartes", "2", "", "PERDAS DEVOLVIDAS", 0, 1, ""},
        {"Perdas e descartes", "3", "", "PERDAS QUEBRA", 0, 2, ""},
    };
    // Has to stop the test here, because the loop moves the table on once per expected row and
    // would otherwise run past a shorter table.
    ASSERT_EQ(t->quantidade(), int(std::size(linhas)));
    for (const auto& l : linhas) {
        SCOPED_TRACE(l.documento);
        EXPECT_EQ(t->campo(QStringLiteral("ORIGEM")).comoTexto(), QString::fromUtf8(l.origem));
        EXPECT_EQ(t->campo(QStringLiteral("DOCUMENTO")).comoTexto(), QLatin1String(l.documento));
        EXPECT_EQ(t->campo(QStringLiteral("PESSOA")).comoTexto(), QLatin1String(l.pessoa));
        EXPECT_EQ(t->campo(QStringLiteral("OBS")).comoTexto(), QString::fromUtf8(l.obs));
        // Exit rows need a null ENTRADA, which the next check reads as 0. SAIDA is compared by
        // value only.
        EXPECT_EQ(t->campo(QStringLiteral("ENTRADA")).nulo(), l.entrada == 0);
        EXPECT_DOUBLE_EQ(t->campo(QStringLiteral("ENTRADA")).comoReal(), l.entrada);
        EXPECT_DOUBLE_EQ(t->campo(QStringLiteral("SAIDA")).comoReal(), l.saida);
        if (*l.total)
            EXPECT_EQ(t->campo(QStringLiteral("TOTAL")).comoMoeda(), Currency::FromString(QLatin1String(l.total)));
        else
            EXPECT_TRUE(t->campo(QStringLiteral("TOTAL")).nulo());
        t->proximo();
    }
}

TEST_F(Historico, Cabecalho)
{
    struct Caso {
        int produto;
        const char* legenda;
        const char* esperado;
    };
    // A caption that already has the bar code is trimmed and kept, without a second code. The bare
    // "Produto" gives way to the code and name from the database. Product 99 does not exist, so an
    // empty caption falls back to its number, with no stock part.
    const Caso casos[] = {
        {10, "  7891000100103 - CAFE  ", "7891000100103 - CAFE   ·   Estoque atual 7,5"},
        {10, "Produto", "7891000100103 - PRODUTO 10   ·   Estoque atual 7,5"},
        {99, "", "Produto 99"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.legenda);
        EXPECT_EQ(CabecalhoDoHistorico(dados->Transacao(), c.produto, QLatin1String(c.legenda)),
                  QString::fromUtf8(c.esperado));
    }
}

// A product that cannot be read: the header keeps the caller's text.
TEST_F(Historico, CabecalhoSemLeitura)
{
    // Nothing opens this connection, so the read cannot succeed. The failure must stay inside the
    // function, as an exception getting out would fail the test.
    db::Conexao semServidor;
    db::Transacao tr(semServidor);
    EXPECT_EQ(CabecalhoDoHistorico(tr, 10, QStringLiteral("CAFE")), QStringLiteral("CAFE"));
}

} // namespace

TEST(RegrasDoHistorico, SelosEContagens)
{
    struct Caso {
        const char* texto;
        TCorRgb cor;
    };
    // " fechada " shows that case and outer spaces do not matter. A text that is not known gets
    // the same blue as "Aberta".
    const Caso casos[] = {
        {"Transmitida", {25, 135, 84}},   {" fechada ", {25, 135, 84}},   {"Cancelada", {108, 117, 125}},
        {"Inutilizada", {108, 117, 125}}, {"Duplicidade", {220, 53, 69}}, {"Denegada", {220, 53, 69}},
        {"Contingência", {185, 137, 0}},  {"Aberta", {13, 110, 253}},     {"Desconhecido", {13, 110, 253}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(CorDoSeloHistorico(QString::fromUtf8(c.texto)), c.cor) << c.texto;
    EXPECT_EQ(TextoLancamentos(0), QStringLiteral("0 lançamentos"));
    // Only 1 takes the singular; 0 is plural, and counts get no thousands separator.
    EXPECT_EQ(TextoLancamentos(1), QStringLiteral("1 lançamento"));
    EXPECT_EQ(TextoLancamentos(1234), QStringLiteral("1234 lançamentos"));
    EXPECT_EQ(TextoMoedaHistorico(Currency::FromString(QStringLiteral("1.234,5"))), QStringLiteral("R$ 1.234,50"));
    // Quantities are rounded to three decimals, so 1234.5678 ends in 568, while the summaries
    // above show whole ones without decimals.
    EXPECT_EQ(TextoQtdHistorico(1234.5678), QStringLiteral("1.234,568"));
}
