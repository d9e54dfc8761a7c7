/*
 * Checks the barcode and scale-code rules in two stages: first as plain functions run over tables
 * of cases, then against a test database. The in-memory tests settle check digits, zero padding
 * and the search for a free internal number. The database tests feed that same search with the
 * codes found in the tables, and the same scale rule with the value position read from a company's
 * row. EAN13Valido is the shared yardstick for finished barcodes. Rows go in before the
 * transaction that has to read them is started.
 */
#include "catalogue/rules/uCodigosProduto.h"
#include "base/Excecoes.h"
#include "dfe/codes/KvDFeUtil.h"
#include "platform/db/Conexao.h"

#include <gtest/gtest.h>

#include "BancoDeTeste.h"

using namespace kalvo;

namespace {

// DigitoEAN13 receives the whole 13-character code here and bare twelve-digit strings in the tests
// below, so its result must not depend on a thirteenth digit.
bool EAN13Valido(const QString& c)
{
    return c.size() == 13 && ApenasDigitos(c) == c && DigitoEAN13(c) == c.right(1);
}

TEST(CodigosDeBarras, DigitoEInterno)
{
    // Weights 1 and 3 alternate from the left: the sum is 73, and 7 more reach the next multiple
    // of ten.
    EXPECT_EQ(DigitoEAN13(QStringLiteral("789100031550")), QStringLiteral("7"));
    EXPECT_EQ(DigitoEAN13(QStringLiteral("400638133393")), QStringLiteral("1"));
    // A sum that is already a multiple of ten must give 0, not 10.
    EXPECT_EQ(DigitoEAN13(QStringLiteral("000000000000")), QStringLiteral("0"));
    // 777, the number padded to nine digits, then the check digit: 777000000123 sums to 49, hence
    // the final 1.
    EXPECT_EQ(GerarCodBarrasInterno(123), QStringLiteral("7770000001231"));
    // The largest number that fills the nine digits still gives 13 characters.
    EXPECT_TRUE(EAN13Valido(GerarCodBarrasInterno(999999999)));
    EXPECT_EQ(ApenasDigitos(QStringLiteral(" 2-01.23a0 ")), QStringLiteral("201230"));
}

TEST(CodigosDeBarras, EtiquetaModeloDaBalanca)
{
    // Seven digits split into one for the prefix and five for the code, so 2012300 gives 2 and
    // 01230. The sample barcode is prefix, code, 000106 and the check digit: 212490000106 sums to
    // 49, so it ends in 1. An empty or too short field falls back to prefix 2 and code 12490.
    struct {
        const char *campo, *prefixo, *codigo, *barras;
    } const casos[] = {
        {"", "2", "12490", "2124900001061"},
        {"2012300", "2", "01230", "2012300001067"},
        {"2-0123", "2", "20123", nullptr}, // five digits once cleaned are the code itself
        {"201", "2", "12490", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        const TEtiquetaModelo e = EtiquetaModeloBalanca(QLatin1String(c.campo));
        EXPECT_EQ(e.Prefixo, QLatin1String(c.prefixo));
        EXPECT_EQ(e.Codigo, QLatin1String(c.codigo));
        EXPECT_TRUE(EAN13Valido(e.Barras)) << e.Barras.toStdString();
        if (c.barras) {
            EXPECT_EQ(e.Barras, QLatin1String(c.barras));
        }
    }
}

TEST(CodigoDaBalanca, PrefixoCodigoEZerosAteOValor)
{
    const QString longo = QStringLiteral(
        "O código da balança passa de 8 caracteres: reduza os dígitos do código ou a posição do valor na etiqueta da "
        "balança.");
    // The result is the prefix, the code zero-filled on the left to the configured digits, then
    // zeros up to the character before the value. With four digits and position 8, 123 becomes 2 +
    // 0123 + 00, seven characters. With five digits and position 7, 2 + 00123 already has six and
    // gets no zeros.
    struct {
        const char* codigo;
        TConfigBalanca config;
        const char* esperado; // nullptr: nothing generated
        bool recusado;
    } const casos[] = {
        {"123", {1, "2", "5", 7}, "200123", false},
        {"123", {1, "", "", 8}, "2012300", false},   // no settings: 4 digits, prefix 2, value at 8
        {"12345", {1, "2", "4", 8}, "2123450", false}, // a longer code stays whole
        {"123", {1, "3X", "ab", 8}, "3012300", false}, // first character; digits not a number: 4
        {"123", {1, "2", "0", 8}, "2012300", false},
        {"123", {1, "2", "4", 0}, "2012300", false}, // no position read: 8
        {"123", {1, "2", "4", 2}, nullptr, false},   // the value would start too early
        {"123", {0, "2", "4", 8}, nullptr, false},   // no scale model
        {" ", {1, "2", "4", 8}, nullptr, false},
        {"123", {1, "2", "4", 10}, nullptr, true}, // nine characters do not fit
        {"12345678", {1, "2", "4", 8}, nullptr, true},
        {"1234567", {1, "2", "4", 8}, "21234567", false},
        {"1234567", {1, "2", "4", 9}, "21234567", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        SCOPED_TRACE(c.config.PosicaoValor);
        const TCodigoBalanca r = Gera_prefixo(QLatin1String(c.codigo), c.config);
        EXPECT_EQ(r.Gerado, c.esperado != nullptr);
        EXPECT_EQ(r.Codigo, c.esperado ? QLatin1String(c.esperado) : QString());
        // Erro separates the two ways of generating nothing: a code over eight characters carries
        // the message, while a blank code, a missing scale model or a value position that is too
        // low leaves it empty.
        EXPECT_EQ(r.Erro, c.recusado ? longo : QString());
    }
}

TEST(CodigoInterno, LivreNoFormatoOuOProximo)
{
    // 124 sits right after 123, and 1 right after the wrap from 99999, so the search has to step
    // over a second taken number in both places.
    const QSet<QString> usados = {CodigoInterno(123), CodigoInterno(124), CodigoInterno(99999), CodigoInterno(1)};
    // 100000 and 0 both reduce to 0, which is not handed out although it is missing from the set;
    // the search moves to 1, finds it taken and returns 2.
    struct {
        qint64 codigo;
        int esperado;
    } const casos[] = {
        {122, 122},     // fits and free
        {123, 125},     // taken: the next free after it
        {99999, 2},     // wraps past the last five-digit number
        {123456, 23456}, // does not fit: its last five digits, then onwards
        {100000, 2},
        {0, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        const QString r = CodigoInternoLivre(c.codigo, usados);
        EXPECT_EQ(r, CodigoInterno(c.esperado));
        EXPECT_TRUE(r.startsWith(QLatin1String("7898888")));
        EXPECT_TRUE(EAN13Valido(r));
    }
    // With 1 to 99999 all taken, the search has to end after a full lap and throw instead of
    // circling forever.
    QSet<QString> todos;
    for (int n = 1; n <= 99999; ++n)
        todos.insert(CodigoInterno(n));
    try {
        CodigoInternoLivre(5, todos);
        ADD_FAILURE() << "sem código livre deveria recusar";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Não há código de barras interno livre: digite o código de barras."));
    }
}

// The database is declared before the connection, so it is built first and destroyed last;
// TearDown disconnects before either one goes.
class CodigosNoBanco : public ::testing::Test {
protected:
    void SetUp() override { conexao.conectar(banco.parametros()); }
    void TearDown() override { conexao.desconectar(); }
    teste::BancoDeTeste banco;
    db::Conexao conexao;
};

TEST_F(CodigosNoBanco, GradeEProdutoNuncaDividemUmCodigo)
{
    db::Transacao t(conexao);
    t.iniciar();
    const QString doProduto = GeraEANGD(t, 123);
    EXPECT_EQ(doProduto, CodigoInterno(123));
    teste::Executar(conexao, QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA) values (123, 'A', '%1')")
                                 .arg(doProduto));
    // Begun after the insert, so the new product row does not have to be visible to the earlier
    // transaction.
    db::Transacao t2(conexao);
    t2.iniciar();
    const QString daGrade = GerarCodBarrasGrade(t2, 123);
    EXPECT_NE(daGrade, doProduto);
    EXPECT_TRUE(daGrade.startsWith(QLatin1String("7898888")));
    EXPECT_TRUE(EAN13Valido(daGrade));
    t2.commit();

    // every column that holds a barcode counts as in use
    teste::Executar(conexao, QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, CODBARRAS) values (1, 123, '%1')")
                                 .arg(daGrade));
    teste::Executar(conexao, QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO, COD_BARRA_ATACADO) values (2, 'B', '%1')")
                                 .arg(CodigoInterno(125)));
    // The blanks around the code are deliberate: the set compared below holds it trimmed, so a
    // padded column still blocks its number.
    teste::Executar(conexao, QStringLiteral("insert into EMBALAGEM (CODIGO, FK_CODPRO, AUXILIAR) values (1, 2, ' %1 ')")
                                 .arg(CodigoInterno(126)));
    db::Transacao t3(conexao);
    t3.iniciar();
    EXPECT_EQ(CodigosInternosEmUso(t3),
              (QSet<QString>{doProduto, daGrade, CodigoInterno(125), CodigoInterno(126)}));
    // 123 to 126 are all taken by now, which also shows that the size received 124 above.
    EXPECT_EQ(GeraEANGD(t3, 123), CodigoInterno(127));
    EXPECT_EQ(GerarCodBarrasGrade(t3, 123456), CodigoInterno(23456));
    EXPECT_LE(CodigoInterno(23456).size(), 13); // PRODUTO_GRADE.CODBARRAS
}

TEST_F(CodigosNoBanco, PosicaoDoValorDaEmpresaLogada)
{
    teste::Executar(conexao, QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, BAL_POS_VALOR) values (1, 7)"));
    teste::Executar(conexao, QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, BAL_POS_VALOR) values (2, 9)"));
    teste::Executar(conexao, QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, BAL_POS_VALOR) values (3, 0)"));
    db::Transacao t(conexao);
    t.iniciar();
    EXPECT_EQ(PosicaoValorBalanca(t, 1), 7);
    EXPECT_EQ(PosicaoValorBalanca(t, 2), 9);
    EXPECT_EQ(PosicaoValorBalanca(t, 3), 8); // 0 keeps the label's usual layout
    EXPECT_EQ(PosicaoValorBalanca(t, 4), 8); // no row
    // each company's scale code from its own row
    EXPECT_EQ(Gera_prefixo(QStringLiteral("123"), {1, "2", "5", PosicaoValorBalanca(t, 1)}).Codigo, QStringLiteral("200123"));
    // Prefix and five digits make six characters; position 9 asks for eight, so two zeros follow.
    // Company 1, with position 7, needs none.
    EXPECT_EQ(Gera_prefixo(QStringLiteral("123"), {1, "2", "5", PosicaoValorBalanca(t, 2)}).Codigo, QStringLiteral("20012300"));
    t.commit();
    // a read that fails still means 8
    db::Conexao desligada;
    // Neither connected nor started: the function has to swallow the failure and return its
    // default instead of throwing.
    db::Transacao semBanco(desligada);
    EXPECT_EQ(PosicaoValorBalanca(semBanco, 1), 8);
}

} // namespace
