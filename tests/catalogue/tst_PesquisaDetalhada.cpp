// The detailed product search on a real database: one table of criteria and company switches
// over a small catalogue, then the switches as the company row gives them.
#include "EstoqueDeTeste.h"
#include "catalogue/uPesquisaDetalhada.h"

using namespace kalvo;
using teste::EstoqueNoBanco;

namespace {

class PesquisaDetalhada : public EstoqueNoBanco {
protected:
    // The catalogue is fixed here, so every expected list below depends on these six rows. Product
    // 3 has a null brand, 4 has zero stock, 6 has negative stock plus null reference, location and
    // brand, and 5 is the one inactive row. Adding or changing a row shifts the expected codes of
    // several cases at once.
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (1, 'TRAMONTINA')"));
        exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (2, 'TIGRE')"));
        // code, description, barcode, reference, location, brand, stock, active, price
        const char* const linhas[] = {
            "1, 'CANETA AZUL', '7891000000011', 'REF-A1', 'PRATELEIRA 1', 1, 5, 'S', 2.5",
            "2, 'CANETA VERMELHA', '7891000000028', 'REF-A2', 'PRATELEIRA 2', 2, 3, 'S', 2.75",
            "3, 'LAPIS CANETA', '7891000000035', 'B-3', 'GAVETA', null, 10, 'S', 1",
            "4, 'BORRACHA', '7891000000042', 'REF-B4', 'GAVETA', 1, 0, 'S', 0.5",
            "5, 'CADERNO', '7891000000059', 'REF-C5', 'PRATELEIRA 1', 2, 7, 'N', 12",
            "6, 'APONTADOR', '7891000000066', null, null, null, -2, 'S', 3",
        };
        // Each text is pasted whole as the values list, quotes included, so its nine fields must
        // keep the order of the column list in this statement.
        for (const char* l : linhas)
            exec(QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, REFERENCIA, LOCALIZACAO, FK_MARCA, "
                                "QTD_ATUAL, ATIVO, PR_VENDA) values (%1)")
                     .arg(QLatin1String(l)));
    }
};

// One search and the codes it must return. porParte and checa are handed to Pesquisar in that
// order as the two company switches.
struct Caso {
    const char* nome;
    TCriteriosPesquisa criterios;
    bool porParte;
    bool checa;
    std::vector<qint64> codigos; // in the order found
};

// Results come sorted by description, not by code: APONTADOR (6), BORRACHA (4), CANETA AZUL (1),
// CANETA VERMELHA (2), LAPIS CANETA (3). The stock check drops 4 with stock 0 and 6 with -2, which
// leaves 1, 2, 3.
TEST_F(PesquisaDetalhada, CriteriosEChavesDaEmpresa)
{
    // Fills a single criterion and leaves the others empty. campo indexes the pointer array, so
    // the array and the enum below must list the fields in the same order.
    const auto criterio = [](int campo, const char* texto) {
        TCriteriosPesquisa c;
        QString* campos[] = {&c.codigo, &c.descricao, &c.referencia, &c.localizacao, &c.marca, &c.barra};
        *campos[campo] = QString::fromUtf8(texto);
        return c;
    };
    enum { Cod, Des, Ref, Loc, Mar, Bar };
    // Criteria combine with "and": CANETA from the start gives 1 and 2, and TRAM keeps only the
    // TRAMONTINA one, product 1.
    TCriteriosPesquisa canetaTram = criterio(Des, "CANETA");
    canetaTram.marca = QStringLiteral("TRAM");
    // TI occurs inside TRAMONTINA and at the start of TIGRE, so both brands match when searching
    // by part. Product 3 also contains CANETA but drops out, because a row without a brand cannot
    // meet a brand criterion.
    TCriteriosPesquisa canetaTigreParte = criterio(Des, "CANETA");
    canetaTigreParte.marca = QStringLiteral("TI");

    // Unusable input gives an empty result, not an exception: a code with letters, a code above
    // the 32-bit limit of 2147483647, or 500 characters of description. The barcode is compared
    // whole even when porParte is on. Location "1" matches products 1 and 5, but 5 is inactive, so
    // one code remains.
    const Caso casos[] = {
        {"opening: active with stock, brandless kept, by description", {}, false, true, {1, 2, 3}},
        {"opening without the stock check: every active product", {}, false, false, {6, 4, 1, 2, 3}},
        {"blank criteria add nothing", criterio(Des, "   "), false, true, {1, 2, 3}},
        {"description from the start", criterio(Des, "CANETA"), false, true, {1, 2}},
        {"description anywhere", criterio(Des, "CANETA"), true, true, {1, 2, 3}},
        {"lower case is not upper case", criterio(Des, "caneta"), true, true, {}},
        {"description and brand narrow to both", canetaTram, false, true, {1}},
        {"brand anywhere: both brands hold TI", canetaTigreParte, true, true, {1, 2}},
        {"brand from the start", criterio(Mar, "TI"), false, true, {2}},
        {"reference", criterio(Ref, "REF"), false, false, {4, 1, 2}},
        {"location anywhere", criterio(Loc, "1"), true, false, {1}},
        {"whole barcode", criterio(Bar, "7891000000011"), true, true, {1}},
        {"part of a barcode finds nothing", criterio(Bar, "789100000001"), true, true, {}},
        {"code trimmed", criterio(Cod, " 2 "), false, true, {2}},
        {"code of a product without stock", criterio(Cod, "4"), false, true, {}},
        {"the same without the check", criterio(Cod, "4"), false, false, {4}},
        {"code not a whole number", criterio(Cod, "2A"), false, false, {}},
        {"code beyond the column", criterio(Cod, "99999999999"), false, false, {}},
        {"inactive product never", criterio(Cod, "5"), false, false, {}},
        {"text longer than any column", criterio(Des, QString(500, u'C').toUtf8().constData()), true, false, {}},
    };
    // One search object for every case: the statement is reopened with each case's values.
    TPesquisaDetalhada pesquisa(dados->Transacao());
    // The vectors are compared element by element, so a case also fails when the right products
    // come in the wrong order.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<qint64> achados;
        for (const TLinhaPesquisa& l : pesquisa.Pesquisar(c.criterios, {c.porParte, c.checa}))
            achados.push_back(l.codigo);
        EXPECT_EQ(achados, c.codigos);
    }
}

// With the stock check off, the five active products come back, and index 2 is product 1 after
// APONTADOR and BORRACHA. The size is asserted first because the rows are then read by index.
TEST_F(PesquisaDetalhada, LinhaCompletaEPaginas)
{
    TPesquisaDetalhada pesquisa(dados->Transacao());
    const auto todas = pesquisa.Pesquisar({}, {false, false});
    ASSERT_EQ(todas.size(), 5u);
    const TLinhaPesquisa& azul = todas[2];
    EXPECT_EQ(azul.codigo, 1);
    EXPECT_EQ(azul.codBarra, QStringLiteral("7891000000011"));
    EXPECT_EQ(azul.descricao, QStringLiteral("CANETA AZUL"));
    EXPECT_EQ(azul.referencia, QStringLiteral("REF-A1"));
    EXPECT_EQ(azul.preco.ToString(), QStringLiteral("2,50"));
    EXPECT_DOUBLE_EQ(azul.estoque, 5);
    EXPECT_EQ(azul.marca, QStringLiteral("TRAMONTINA"));
    // Index 0 is product 6, whose null brand arrives as empty text without removing the row.
    EXPECT_TRUE(todas[0].marca.isEmpty());

    // Pages follow the same order and together give every row once.
    std::vector<qint64> porPaginas;
    // The last two arguments are the starting row and the page size. Starts 0, 2 and 4 give {6,
    // 4}, {1, 2} and the short last page {3}.
    for (int de = 0; de < 6; de += 2)
        for (const TLinhaPesquisa& l : pesquisa.Pesquisar({}, {false, false}, de, 2))
            porPaginas.push_back(l.codigo);
    EXPECT_EQ(porPaginas, (std::vector<qint64>{6, 4, 1, 2, 3}));
}

// Partial search turns on only for "S" and the stock check turns off only for "N". A null or a
// lower-case letter therefore leaves the defaults: search from the start, stock checked.
TEST_F(PesquisaDetalhada, ChavesDaEmpresa)
{
    struct Chave {
        const char* porParte;
        const char* checa;
        bool esperaPorParte;
        bool esperaChecar;
    };
    const Chave casos[] = {
        {nullptr, nullptr, false, true},
        {"S", "S", true, true},
        {"N", "N", false, false},
        {"s", "n", false, true}, // the switches are upper-case letters
    };
    for (const Chave& c : casos) {
        // A null pointer must not reach std::string, so the trace shows the word null instead.
        SCOPED_TRACE(std::string(c.porParte ? c.porParte : "null") + "/" + (c.checa ? c.checa : "null"));
        empresa("PESQUISA_POR_PARTE", c.porParte);
        empresa("CHECA_ESTOQUE_FISCAL", c.checa);
        // Read again after both columns are written in each pass. A result kept from the first
        // pass would fail the second row, which expects porParte true.
        const TChavesPesquisa k = ChavesDaEmpresa();
        EXPECT_EQ(k.porParte, c.esperaPorParte);
        EXPECT_EQ(k.checaEstoque, c.esperaChecar);
    }
}

} // namespace
