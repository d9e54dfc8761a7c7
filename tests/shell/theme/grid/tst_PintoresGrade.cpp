/*
 * Checks what the grid writes and paints in its cells, from plain functions up to rendered pixels.
 * The first tests hand fields of an in-memory table, or bare numbers, to the functions that choose
 * text, field kind and widths. GradePintada then loads five records into a grid and renders its
 * viewport to an image, whose pixels are compared with the expected colours. TextoDaGrade reuses
 * that fixture but draws single cells into a recording device, so text, colour and bold can be
 * read directly. Where the current row matters, the dataset is moved before drawing, because that
 * row is painted differently.
 */
#include "ApoioGrade.h"
#include "GravadorDeTexto.h"

#include "platform/db/ModeloDados.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>

namespace kalvo::teste {
namespace {

using db::TipoCampo;

// One field and the text expected from it. The name counts as well as the type: a decimal called
// TOTAL gets "R$", one called QTD does not. A negative escala gives the decimal places, so -3
// writes 2 as "2,000".
struct CasoTexto {
    const char* nome;
    TipoCampo tipo;
    int escala;
    QVariant valor;
    const char* texto;
    bool zero;
};

TEST(PintoresGrade, TextoDaCelulaComDinheiroEZeros)
{
    const CasoTexto casos[] = {
        {"VALOR", TipoCampo::Decimal, -2, QVariant(-5), "-R$ 5,00", false},
        {"TOTAL", TipoCampo::Decimal, -2, QVariant(1234.5), "R$ 1.234,50", false},
        {"PRECO", TipoCampo::Real, 0, QVariant(1234.5), "R$ 1.234,50", false}, // no format of its own
        {"TROCO", TipoCampo::Decimal, -2, QVariant(0), "R$ 0,00", true},
        {"VALOR", TipoCampo::Decimal, -2, QVariant(), "", true},               // null: empty, grey
        {"QTD", TipoCampo::Decimal, -3, QVariant(2), "2,000", false},           // not money
        {"QTD", TipoCampo::Decimal, -3, QVariant(0), "0,000", true},
        {"CODIGO", TipoCampo::Inteiro, 0, QVariant(0), "0", false},             // zeros grey only on decimals
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        db::TabelaMemoria t;
        t.adicionarCampo(QString::fromLatin1(c.nome), c.tipo, 0, c.escala);
        t.abrir();
        t.acrescentar();
        t.campo(0).definir(c.valor);
        t.gravar();
        const TTextoCelula r = TextoDaCelula(&t.campo(0));
        EXPECT_EQ(r.texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(r.zero, c.zero);
    }
    EXPECT_EQ(TextoDaCelula(nullptr).texto, QString());
}

TEST(PintoresGrade, TextoQueJaTrazReaisFicaComoEsta)
{
    db::TabelaMemoria t;
    t.adicionarCampo(QStringLiteral("VALOR"), TipoCampo::Decimal, 0, -2);
    t.abrir();
    t.acrescentar();
    t.campo(0).definir(3);
    t.gravar();
    // The field's own text callback takes the place of the formatted value. Its result already has
    // "R$", so a second one must not be put in front.
    t.campo(0).aoObterTexto = [](const db::Campo&) { return QStringLiteral("R$ 3,00 (pago)"); };
    EXPECT_EQ(TextoDaCelula(&t.campo(0)).texto, QStringLiteral("R$ 3,00 (pago)"));
}

TEST(PintoresGrade, TiposDeCampo)
{
    db::TabelaMemoria t;
    t.adicionarCampo(QStringLiteral("saldo"), TipoCampo::Decimal, 0, -2);
    t.adicionarCampo(QStringLiteral("VALOR_X"), TipoCampo::Decimal, 0, -2);
    t.adicionarCampo(QStringLiteral("VALOR"), TipoCampo::Inteiro);
    t.adicionarCampo(QStringLiteral("EMISSAO"), TipoCampo::Data);
    // The table is opened but gets no record: these functions judge a field by its definition, not
    // by a value.
    t.abrir();
    EXPECT_TRUE(EhCampoDeDinheiro(&t.campo(0))); // the name is compared upper-cased
    EXPECT_FALSE(EhCampoDeDinheiro(&t.campo(1)));
    EXPECT_FALSE(EhCampoDeDinheiro(&t.campo(2))); // money only on decimals
    EXPECT_TRUE(EhCampoNumericoOuData(&t.campo(3)));
    EXPECT_FALSE(EhCampoDecimal(nullptr));
    EXPECT_EQ(FormatoDoCampo(&t.campo(0)), QStringLiteral(",0.00"));
    EXPECT_EQ(FormatoDoCampo(&t.campo(2)), QString());
}

// Each column gets width * weight / total weight: 600 * 3 / 4 = 450 and 600 * 1 / 4 = 150. With
// 100 for two columns, the width shared out becomes 2 * 90 = 180, giving 135 and 45, and the 45 is
// raised to 60. The sum, 195, can therefore exceed the room given.
TEST(PintoresGrade, LargurasPorPeso)
{
    EXPECT_EQ(LargurasPorPeso(600, {3, 1}), (std::vector<int>{450, 150}));
    // Too little room: the free width grows to 90 per column, and each gets at least 60.
    EXPECT_EQ(LargurasPorPeso(100, {3, 1}), (std::vector<int>{135, 60}));
    // A weight total of zero gives an empty list, so a caller cannot count on one width per
    // column.
    EXPECT_TRUE(LargurasPorPeso(600, {0, 0}).empty());
    EXPECT_TRUE(LargurasPorPeso(600, {}).empty());
}

// The grid's pixels, one row per record.
class GradePintada : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForcarFonteGlifos(false);
        MontarItens(itens, {{1, "Arroz", "S", 1, 10}, {2, "Feijão", "N", 0, 0}, {3, "Café", "S", 2, 5},
                            {4, "Sal", "S", 1, 2}, {5, "Óleo", "N", 1, 9}});
        grade.resize(640, 260);
        grade.DefinirConjunto(&itens);
    }
    // The forced choice outlives the fixture, so it is lifted here before it can reach other
    // tests.
    void TearDown() override { ForcarFonteGlifos(std::nullopt); }

    QImage Imagem()
    {
        // The image has the viewport's size, so the rectangles from visualRect, which are in
        // viewport coordinates, can be used directly as pixel positions.
        QImage img(grade.viewport()->size(), QImage::Format_RGB32);
        img.fill(Qt::magenta);
        grade.viewport()->render(&img);
        return img;
    }
    // A pixel of the row away from the text and the mark.
    QString Fundo(const QImage& img, int linha, int coluna = 1)
    {
        const QRect r = grade.visualRect(grade.model()->index(linha, coluna));
        return Pixel(img, r.right() - 2, r.top() + 2);
    }

    // Declared before the grid so that it is destroyed after it: the grid holds a pointer to this
    // dataset.
    db::TabelaMemoria itens;
    TGradeBS grade;
};

TEST_F(GradePintada, ZebraLinhaAtualEMarca)
{
    // Rows count from 0, so this is record 3, whose highlight must win over its zebra grey.
    itens.irPara(2);
    const QImage img = Imagem();
    const char* esperado[] = {"#F7F7F7", "#FFFFFF", "#E7F1FF", "#FFFFFF", "#F7F7F7"}; // records 1, 3, 5 grey
    for (int l = 0; l < 5; ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(Fundo(img, l), QString::fromLatin1(esperado[l]));
        const QRect primeira = grade.visualRect(grade.model()->index(l, 0));
        // The mark: the leftmost 4 px of the current row's first cell.
        EXPECT_EQ(Pixel(img, primeira.left() + 1, primeira.center().y()), l == 2 ? "#0D6EFD" : Fundo(img, l, 0));
    }
}

TEST_F(GradePintada, DatasetFechadoPintaBrancoComTextoDoVazio)
{
    itens.fechar();
    const QImage img = Imagem();
    EXPECT_EQ(Pixel(img, 5, 5), "#FFFFFF");
    EXPECT_EQ(grade.TextoDoVazio(), QStringLiteral("Nenhum registro encontrado"));
    // The text is written in the secondary colour somewhere in the middle.
    bool achou = false;
    // Where the glyphs fall depends on the font, so the whole image is searched. The background is
    // white, with red at 255, so a red below 0x90 has to come from something drawn over it.
    for (int x = 0; x < img.width() && !achou; ++x)
        for (int y = 0; y < img.height() && !achou; ++y)
            achou = QColor(img.pixel(x, y)).red() < 0x90;
    EXPECT_TRUE(achou);
}

// The darkest pixel of a cell tells the colour its text was written in.
int MaisEscuro(const QImage& img, const QRect& r)
{
    // Starts at the lightest grey, so an empty rectangle answers 255. The loops include right()
    // and bottom() because QRect's edges are the last pixels inside it.
    int minimo = 255;
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            minimo = std::min(minimo, qGray(img.pixel(x, y)));
    return minimo;
}

TEST_F(GradePintada, ZerosEmCinza)
{
    // Moves the current row away from rows 0 and 1, so both are compared in their ordinary look.
    itens.irPara(4);
    const QImage img = Imagem();
    const int valor = grade.ModeloDosDados()->colunaDoCampo(QStringLiteral("VALOR"));
    const QRect zero = grade.visualRect(grade.model()->index(1, valor));
    const QRect dez = grade.visualRect(grade.model()->index(0, valor));
    EXPECT_GE(MaisEscuro(img, zero), 0xA0); // #B4B4B4 and its anti-aliased edges
    EXPECT_LT(MaisEscuro(img, dez), 0x60);  // #212529
}

TEST_F(GradePintada, DistribuirLargurasPelosPesos)
{
    grade.setColumnWidth(0, 70);
    // Field names match in any case, and the blank after a semicolon is ignored.
    DistribuirLarguras(&grade, QStringLiteral("descricao=3; VALOR=1;QTD=x"));
    const int d = grade.columnWidth(1), v = grade.columnWidth(4), q = grade.columnWidth(3);
    EXPECT_EQ(grade.columnWidth(0), 70); // not listed: kept
    // A weight that is not a number counts as 1: 3:1:1 over what the fixed columns leave.
    const int fixo = 70 + 1 + grade.columnWidth(2) + 1;
    // A column takes one pixel beyond its width: the two kept columns have theirs in fixo, and the
    // 3 stands for the weighted ones.
    const int livre = LarguraDisponivel(&grade) - fixo - 3;
    // Single shares may be a pixel off through rounding, but their sum must be exact, so no gap is
    // left at the right.
    EXPECT_EQ(d + q + v, livre);
    EXPECT_NEAR(d, 3 * livre / 5, 1);
    EXPECT_NEAR(q, livre / 5, 1);
    DistribuirLarguras(nullptr, QStringLiteral("A=1")); // nothing to do
}

} // namespace
} // namespace kalvo::teste

namespace kalvo::teste {
namespace {

// What a cell writes, read through a recording device.
class TextoDaGrade : public GradePintada {
protected:
    using Textos = std::vector<GravadorDeTexto::Texto>;
    // The bar closes each recorded text, so a cell written in two pieces would not pass for one
    // written whole.
    static QString Juntar(const Textos& ts)
    {
        QString t;
        for (const auto& x : ts)
            t += x.texto + QLatin1Char('|');
        return t;
    }
    Textos Desenhar(int linha, const char* campo)
    {
        const QModelIndex i = grade.model()->index(linha, grade.ModeloDosDados()->colunaDoCampo(QString::fromLatin1(campo)));
        GravadorDeTexto g;
        QPainter p(&g);
        // Only State_Enabled is passed, so the bold of the current row has to come from the grid
        // itself, not from a selection state.
        grade.DesenharCelula(p, grade.visualRect(i), i, QStyle::State_Enabled);
        p.end();
        return g.textos();
    }
};

TEST_F(TextoDaGrade, ListaComReaisEVendaSemReais)
{
    itens.irPara(4);
    {
        const Textos g = Desenhar(0, "VALOR");
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].texto, QStringLiteral("R$ 10,00"));
        EXPECT_EQ(Hex(g[0].cor), "#212529");
    }
    EXPECT_EQ(Hex(Desenhar(1, "VALOR").at(0).cor), "#B4B4B4");
    EXPECT_TRUE(Desenhar(4, "DESCRICAO").at(0).negrito); // the current row in bold
    grade.SetLinhaEmNegrito(false);
    EXPECT_FALSE(Desenhar(4, "DESCRICAO").at(0).negrito);

    grade.SetModelo(gmCadastro);
    EXPECT_EQ(Juntar(Desenhar(0, "VALOR")), QStringLiteral("10,00|"));

    // The sale screen's drawing: no "R$", grey zeros, lookup texts as the grid writes them.
    grade.SetModelo(gmLista);
    // The model is back to gmLista, which writes "R$", so its absence below is due to this call.
    AplicarVisualGradeEh(&grade);
    EXPECT_EQ(Juntar(Desenhar(0, "VALOR")), QStringLiteral("10,00|"));
    EXPECT_EQ(Hex(Desenhar(1, "VALOR").at(0).cor), "#B4B4B4");
    db::TabelaMemoria situacoes;
    situacoes.adicionarCampo(QStringLiteral("SIGLA"), TipoCampo::Texto, 1);
    situacoes.adicionarCampo(QStringLiteral("NOME"), TipoCampo::Texto, 20);
    situacoes.abrir();
    situacoes.acrescentar();
    situacoes.campo(0).definir(QStringLiteral("S"));
    situacoes.campo(1).definir(QStringLiteral("Sim"));
    situacoes.gravar();
    TColunaBS* ativo = grade.ColunaDoCampo(QStringLiteral("ATIVO"));
    ativo->SetListaFonte(&situacoes);
    ativo->ListaChave = QStringLiteral("SIGLA");
    ativo->ListaTexto = QStringLiteral("NOME");
    EXPECT_EQ(Juntar(Desenhar(0, "ATIVO")), QStringLiteral("Sim|"));
    EXPECT_EQ(Juntar(Desenhar(1, "ATIVO")), QStringLiteral("N|")); // not in the map: the key itself
}

TEST_F(TextoDaGrade, ColunaComMapaOuQuebra)
{
    TColunaBS* ativo = grade.ColunaDoCampo(QStringLiteral("ATIVO"));
    // KeyList and PickList are paired by position: "S" at index 0 is written as "Ativo", while "N"
    // has no key and stays as it is.
    ativo->KeyList = QStringList{QStringLiteral("S")};
    ativo->PickList = QStringList{QStringLiteral("Ativo")};
    EXPECT_EQ(Juntar(Desenhar(0, "ATIVO")), QStringLiteral("Ativo|"));
    EXPECT_EQ(Juntar(Desenhar(1, "ATIVO")), QStringLiteral("N|"));
}

} // namespace
} // namespace kalvo::teste
