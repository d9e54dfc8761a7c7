// The duplicate check of the product registry on a real database: exact values only, never the
// product being edited.
#include "EstoqueDeTeste.h"
#include "catalogue/uProdutoConflito.h"

using namespace kalvo;

namespace {

class Conflito : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the store is opened, and only then does exec insert
        // the two products that the cases look for.
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        exec(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA) values "
                            "(1, 1, 'CANETA AZUL', '7891000000001')"));
        // The doubled quote is SQL's way to write one, so the stored description is COPO D'AGUA
        // with a single quote.
        exec(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA) values "
                            "(2, 1, 'COPO D''AGUA', '7891000000002')"));
    }
};

struct Caso {
    TCampoConflito campo;
    const char* valor;
    // The code of the product being edited, which the search must leave out; 0 stands for a new
    // product, and 5 is a code that neither seeded product has, so nothing is left out.
    qint64 atual;
    const char* codigo; // empty: no duplicate
    const char* descricao;
};

TEST_F(Conflito, SoOValorExatoDeOutroProduto)
{
    const Caso casos[] = {
        {TCampoConflito::CodigoBarras, "7891000000001", 0, "1", "CANETA AZUL"}, // a new product
        {TCampoConflito::CodigoBarras, "7891000000001", 5, "1", "CANETA AZUL"},
        {TCampoConflito::CodigoBarras, "7891000000001", 1, "", ""},  // the product itself
        {TCampoConflito::CodigoBarras, "7891000000001 ", 5, "", ""}, // a trailing blank differs
        {TCampoConflito::CodigoBarras, "789100000000", 5, "", ""},   // a prefix is not the code
        {TCampoConflito::Descricao, "CANETA AZUL", 5, "1", "CANETA AZUL"},
        {TCampoConflito::Descricao, "caneta azul", 5, "", ""},
        {TCampoConflito::Descricao, " CANETA AZUL", 5, "", ""},
        {TCampoConflito::Descricao, "CANETA  AZUL", 5, "", ""},
        {TCampoConflito::Descricao, "CANETA AZUL ", 5, "", ""},
        {TCampoConflito::Descricao, "COPO D'AGUA", 1, "2", "COPO D'AGUA"}, // a quote is only a value
        {TCampoConflito::Descricao, "' or 1=1 --", 5, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        // The result starts filled with true, x and y, so a search without a duplicate passes only
        // if it clears all three fields.
        TProdutoConflito r{true, QStringLiteral("x"), QStringLiteral("y")};
        BuscarConflitoProduto(dados->Transacao(), c.campo, QString::fromUtf8(c.valor), c.atual, r);
        // An empty codigo has the terminating zero as its first character, so the expected Existe
        // is false for it.
        EXPECT_EQ(r.Existe, *c.codigo != 0);
        EXPECT_EQ(r.Codigo, QString::fromUtf8(c.codigo));
        EXPECT_EQ(r.Descricao, QString::fromUtf8(c.descricao));
    }
}

TEST_F(Conflito, AtalhosOlhamCadaUmSuaColuna)
{
    // One result serves all four calls, so each miss must also wipe the hit left by the call
    // before it.
    TProdutoConflito r;
    ConflitoDeCodigoBarras(dados->Transacao(), QStringLiteral("7891000000002"), 9, r);
    EXPECT_EQ(r.Codigo, QStringLiteral("2"));
    ConflitoDeCodigoBarras(dados->Transacao(), QStringLiteral("CANETA AZUL"), 9, r);
    EXPECT_FALSE(r.Existe);
    ConflitoDeDescricao(dados->Transacao(), QStringLiteral("CANETA AZUL"), 9, r);
    EXPECT_EQ(r.Codigo, QStringLiteral("1"));
    ConflitoDeDescricao(dados->Transacao(), QStringLiteral("7891000000002"), 9, r);
    EXPECT_FALSE(r.Existe);
}

} // namespace
