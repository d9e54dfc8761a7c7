// What the variant chooser shows for a product's variants, without a window: columns kept,
// title and subtitle, weights, the stock badge, the height and the entry preview.

#include "sale/uArranjoDaGrade.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Every character 7 px wide, every header 8.
int Largura(const QString& t)
{
    return int(t.size()) * 7;
}
int LarguraTitulo(const QString& t)
{
    return int(t.size()) * 8;
}

// A variant of product 9, hence the "Cód. 9" in the subtitles; its code and price are fixed and
// play no part in the comparisons. An empty qtd means no stock figure, which is not the same as 0.
TVariacaoDaGrade V(const char* descricao, const char* tamanho, const char* cor, std::optional<double> qtd,
                   const char* nome = "CAMISA POLO")
{
    TVariacaoDaGrade v;
    v.Codigo = 1;
    v.Produto = 9;
    v.Descricao = T(descricao);
    v.Tamanho = T(tamanho);
    v.Cor = T(cor);
    v.Qtd = qtd;
    v.Preco = Currency::FromInt(50);
    v.ProdutoNome = T(nome);
    return v;
}

TArranjoDaGrade Arranjar(const std::vector<TVariacaoDaGrade>& l)
{
    // Fixed-width measures in place of real font metrics keep the expected pixels the same on any
    // machine.
    return ArranjarGrade(l, Largura, LarguraTitulo);
}

const QString kSep = T("  ·  ");

} // namespace

TEST(ArranjoDaGrade, ColunasTituloEPesos)
{
    struct Caso {
        const char* nome;
        std::vector<TVariacaoDaGrade> linhas;
        const char* colunas;
        const char* titulo;
        const char* pesos;
    };
    // With rows present, size, colour and stock stay if some row has a value, so Azul in one row
    // of two keeps COR. The description goes when it is the same in the rows, outer spaces and
    // case ignored, unless nothing else tells them apart. Description and colour weigh 2 when
    // shown; size weighs 1, and only where neither of them shows.
    const Caso casos[] = {
        {"sem variações: todas as colunas ficam", {}, "DESCRICAO,TAMANHO,COR,QTD,PRECO", "Grade do produto", ""},
        {"tamanho e cor, descrições iguais (caixa ignorada)",
         {V("Polo", "P", "Azul", 2), V(" POLO ", "M", "", 5)},
         "TAMANHO,COR,QTD,PRECO", "CAMISA POLO", "COR=2"},
        {"descrição igual e produto sem nome: o título é a descrição",
         {V("Polo", "P", "", 2, ""), V("Polo", "M", "", 2, "")}, "TAMANHO,QTD,PRECO", "Polo", "TAMANHO=1"},
        {"descrições diferentes ficam, sem estoque em nenhuma linha",
         {V("Lisa", "", "", std::nullopt), V("Listrada", "", "", std::nullopt)}, "DESCRICAO,PRECO", "CAMISA POLO",
         "DESCRICAO=2"},
        {"descrições diferentes sem nome do produto: o título não usa a descrição",
         {V("Lisa", "", "", 1, ""), V("Listrada", "", "", 1, "")}, "DESCRICAO,QTD,PRECO", "Grade do produto",
         "DESCRICAO=2"},
        {"nada identifica a variação: a coluna Variação fica",
         {V("", "", "", 1), V("  ", "", "", 0)}, "DESCRICAO,QTD,PRECO", "CAMISA POLO", "DESCRICAO=2"},
        {"descrição, tamanho e cor", {V("A", "P", "Azul", 1), V("B", "M", "Verde", 1)}, "DESCRICAO,TAMANHO,COR,QTD,PRECO",
         "CAMISA POLO", "DESCRICAO=2;COR=2"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TArranjoDaGrade a = Arranjar(c.linhas);
        EXPECT_EQ(a.Colunas.join(u','), T(c.colunas));
        EXPECT_EQ(a.Titulo, T(c.titulo));
        EXPECT_EQ(a.Pesos, T(c.pesos));
    }
}

TEST(ArranjoDaGrade, Subtitulo)
{
    std::vector<TVariacaoDaGrade> cinco;
    // 0 and -1 both count as sold out, so these five rows give "2 esgotadas".
    for (double q : {0.0, 4.0, -1.0, 7.0, 2.0})
        cinco.push_back(V("", "P", "", q));
    std::vector<TVariacaoDaGrade> umaEsgotada = {V("", "P", "", 0)};
    struct Caso {
        const char* nome;
        std::vector<TVariacaoDaGrade> linhas;
        QString subtitulo;
        // True when there are rows but none has a name, size or colour; an empty list is not
        // flagged.
        bool semIdentificacao;
    };
    const Caso casos[] = {
        {"nenhuma", {}, T("nenhuma variação cadastrada para este produto"), false},
        {"cinco, duas esgotadas", cinco, T("Cód. 9") + kSep + T("5 variações") + kSep + T("2 esgotadas"), false},
        {"uma, esgotada", umaEsgotada, T("Cód. 9") + kSep + T("1 variação") + kSep + T("1 esgotada"), false},
        {"estoque nulo não conta como esgotado", {V("", "P", "", std::nullopt)}, T("Cód. 9") + kSep + T("1 variação"),
         false},
        {"sem identificação", {V("", "", "", 5), V("", "", "", 6)},
         T("Cód. 9") + kSep + T("2 variações") + kSep + T("sem nome, tamanho ou cor cadastrados"), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TArranjoDaGrade a = Arranjar(c.linhas);
        EXPECT_EQ(a.Subtitulo, c.subtitulo);
        EXPECT_EQ(a.SemIdentificacao, c.semIdentificacao);
    }
}

TEST(ArranjoDaGrade, EstoqueTextoECor)
{
    struct Caso { double qtd; const char* texto; quint32 cor; };
    // Zero and below read Esgotado in one colour; above 0 a second colour holds up to and
    // including 3, and 3,5 is already in the third. Numbers take a decimal comma, dots for
    // thousands and no trailing zeros.
    const Caso casos[] = {
        {0, "Esgotado", 0xDC3545}, {-2, "Esgotado", 0xDC3545}, {0.5, "0,5", 0xB98900}, {3, "3", 0xB98900},
        {3.5, "3,5", 0x198754},    {2.5, "2,5", 0xB98900},     {12, "12", 0x198754},   {1234, "1.234", 0x198754},
        {1.25, "1,25", 0xB98900},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.qtd);
        EXPECT_EQ(TextoEstoque(c.qtd), T(c.texto));
        EXPECT_EQ(CorEstoque(c.qtd), c.cor);
    }
}

TEST(ArranjoDaGrade, LargurasDasColunasMedidas)
{
    // Header "Tamanho" = 56 px, so 82 stays under the 90 floor; a long size grows to the 260 cap.
    struct Caso { const char* tamanho; std::optional<double> qtd; int tamanhoPx, estoquePx; };
    // A width is the wider of header and text plus 26, held between a floor and a cap: 12
    // characters give 84 + 26 = 110. Stock 12345678 is measured as 12.345.678, 10 characters, so
    // 96 against a floor of 92. 1e15 takes 21 characters with its dots, 147 + 26 = 173, and is cut
    // to 160.
    const Caso casos[] = {
        {"P", 1, 90, 92},
        {"EXTRA GRANDE", 12345678, 12 * 7 + 26, 10 * 7 + 26},
        {"TAMANHO ESPECIAL SOB MEDIDA DO CLIENTE", std::nullopt, 260, 92},
        {"P", 1e15, 90, 160},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tamanho);
        const TArranjoDaGrade a = Arranjar({V("", c.tamanho, "", c.qtd)});
        EXPECT_EQ(a.LarguraTamanho, c.tamanhoPx);
        EXPECT_EQ(a.LarguraEstoque, c.estoquePx);
    }
}

TEST(ArranjoDaGrade, Altura)
{
    struct Caso { int titulo, n, area, altura; };
    // Rows are 34 px high and count as at least three. Five rows under a 30 px title give 30 + 90
    // + 170 + 92 = 382. Forty would need 1572 and stop at 690; twenty in a 600 px area would need
    // 892 and stop at 600 - 40 = 560.
    const Caso casos[] = {
        {0, 0, 1080, 116 + 3 * 34 + 92},  // empty: three rows high
        {17, 2, 1080, 116 + 3 * 34 + 92}, // title row below 18 px
        {30, 5, 1080, 30 + 90 + 5 * 34 + 92},
        {30, 40, 768, 690},               // forty variants: the cap, the list scrolls
        {30, 20, 600, 560},               // a small work area less 40
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(AlturaDaGrade(c.titulo, c.n, c.area), c.altura);
    }
}

TEST(ArranjoDaGrade, PreviaDaEntrada)
{
    struct Caso { const char* qtd; const char* preco; const char* precoTexto; const char* total; };
    // The total is quantity times price, 2 x 1234,50 = 2469,00, with 1 standing in for an empty or
    // unreadable quantity. The price is formatted apart from the quantity, so it still shows when
    // the quantity is unusable.
    const Caso casos[] = {
        {"2", "1234,50", "1.234,50", "2.469,00"},
        {"abc", "10,00", "10,00", "10,00"}, // not a number: one unit
        {"1,5", "0,99", "0,99", "1,49"},    // half away from zero: 1,485
        {"", "5,00", "5,00", "5,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.qtd);
        const TPreviaDaGrade p = PreviaDaGrade(T(c.qtd), Currency::FromString(T(c.preco)));
        EXPECT_EQ(p.Preco, T(c.precoTexto));
        EXPECT_EQ(p.Total, T(c.total));
    }
}
