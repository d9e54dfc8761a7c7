// The price, seller and delivery-person lookups offscreen over a store database, and what the
// sale keeps of their answers.
#include "ItensDaVendaDeTeste.h"
#include "register/dialogs/uBuscaPreco.h"
#include "register/dialogs/uConsEntregador.h"
#include "register/dialogs/uConsVendedor.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Puts products, sellers and delivery people on top of the sale the base fixture prepares. The
// codes and names matter: the tests below expect particular rows after a search or an arrow key.
class ConsultasDaVenda : public ItensDaVenda {
protected:
    void SetUp() override
    {
        ItensDaVenda::SetUp();
        const char* base[] = {
            "update VENDAS_PARAMETROS set PREFIXO_BALANCA = '2'",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, CODBARRA) values (30, 1, 'BANANA KG', 1234.5, "
            "'200000')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, CODBARRA) values (31, 2, 'OUTRA LOJA', 1, "
            "'7890')",
            "insert into VENDEDORES (CODIGO, NOME) values (3, 'ANA')",
            "insert into VENDEDORES (CODIGO, NOME) values (5, 'BETO')",
            "insert into VENDEDORES (CODIGO, NOME) values (7, 'CARLOS')",
            "insert into ENTREGADOR (CODIGO, NOME) values (1, 'JOAO')",
            "insert into ENTREGADOR (CODIGO, NOME) values (2, 'JOSE')",
            "insert into ENTREGADOR (CODIGO, NOME) values (3, 'MARIA')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        // The rows and the scale prefix were written through direto, so Dados ends its transaction
        // and rereads its configuration before a dialog depends on them.
        Dados->ComitarConexao();
        dados->qryConfig().atualizar();
    }
    template <class F>
    void Mostrar(F& f)
    {
        f.show();
        QApplication::setActiveWindow(&f);
        // ASSERT_TRUE returns from the function it stands in, so this helper must return void, and
        // a failure here does not stop the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
};

} // namespace

TEST_F(ConsultasDaVenda, BuscaPreco)
{
    TFrmBuscaPreco f;
    Mostrar(f);
    struct Caso {
        const char *texto, *codigo, *preco;
    };
    // One window serves all the cases, so an empty answer after a hit also proves that the old
    // labels were cleared. The scale label begins with 200000, the barcode of product 30.
    const Caso casos[] = {
        {"789", "1 - SIMPLES", "R$ 10,00"},
        {"", "", ""},
        {"2000004015008", "30 - BANANA KG", "R$ 1.234,50"}, // a scale label by its first 6 characters
        {"XYZ", "", ""},
        {"banana", "30 - BANANA KG", "R$ 1.234,50"}, // typed in upper case
        {"7890", "", ""},                            // another company's product
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        f.EdtProduto->clear();
        // No Enter is sent: the labels follow the typing. "7890" passes through "789", which finds
        // SIMPLES, so its last character has to clear that answer again.
        QTest::keyClicks(f.EdtProduto, T(c.texto));
        EXPECT_EQ(f.lblCodigo->text(), T(c.codigo));
        EXPECT_EQ(f.LblPreco->text(), T(c.preco));
    }
    QTest::keyClick(f.EdtProduto, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(ConsultasDaVenda, VendedorEALinhaSobOCursorAoFechar)
{
    struct Caso {
        const char* nome;
        const char* busca;
        int setas; // Down presses
        int tecla; // the closing key
        int vendedor;
        const char* nomeDoVendedor;
    };
    // Here Esc answers with the row under the cursor, just as Enter does. The list opens on seller
    // 5, so one Down reaches 7, and a search without a match leaves no row, which answers 0 and an
    // empty name.
    const Caso casos[] = {
        {"Esc de imediato", "", 0, Qt::Key_Escape, 5, "BETO"}, {"seta e Esc", "", 1, Qt::Key_Escape, 7, "CARLOS"},
        {"seta e Enter", "", 1, Qt::Key_Return, 7, "CARLOS"},  {"busca vazia", "ZZ", 0, Qt::Key_Escape, 0, ""},
        {"busca e Enter", "a", 0, Qt::Key_Return, 3, "ANA"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TFrmConsVendedor f;
        // The current seller is given before the window is shown, because the list has to open on
        // that row.
        f.idVendedor = 5;
        f.vNome = T("BETO");
        Mostrar(f);
        QTest::keyClicks(f.edtLoc, T(c.busca));
        for (int i = 0; i < c.setas; ++i)
            QTest::keyClick(f.edtLoc, Qt::Key_Down);
        QTest::keyClick(f.edtLoc, Qt::Key(c.tecla));
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.idVendedor, c.vendedor);
        EXPECT_EQ(f.vNome, T(c.nomeDoVendedor));
    }
}

TEST_F(ConsultasDaVenda, F3GravaOVendedorQueAListaDeixou)
{
    // The screen's F3: the list over the sale, then its answer written.
    struct Tela : TelaDeVendaDeTeste {
        QString busca;
        // Both parameters go in and out: they bring the sale's current seller and carry back what
        // the list left, which is what the sale then writes.
        void EscolherVendedor(int& v, QString& nome) override
        {
            TFrmConsVendedor f;
            f.idVendedor = v;
            f.vNome = nome;
            f.show();
            QTest::keyClicks(f.edtLoc, busca);
            QTest::keyClick(f.edtLoc, Qt::Key_Escape);
            v = f.idVendedor;
            nome = f.vNome;
        }
    } t;
    // The sale keeps using the screen, so t is declared first and is destroyed after v.
    TVendaKalvo v(t);
    v.inserevenda();
    const qint64 codigo = v.VendaCarregada();
    // The order of the rounds matters. "CAR" stores 7, the empty search then opens on that stored
    // 7 and keeps it, and "NINGUEM" finds nobody, so the sale's seller becomes 0.
    for (const auto& [busca, esperado] : {std::pair{"CAR", 7}, std::pair{"", 7}, std::pair{"NINGUEM", 0}}) {
        SCOPED_TRACE(busca);
        t.busca = T(busca);
        v.btnVendedorClick();
        EXPECT_EQ(
            teste::Ler(direto, T("select FK_VENDEDOR from VENDAS_MASTER where CODIGO = %1").arg(codigo)).comoInteiro(),
            esperado);
    }
    // After the last round there is no name left to show behind the label.
    EXPECT_EQ(t.status[2], T("Vendedor: "));
}

TEST_F(ConsultasDaVenda, EntregadorFicaNoEscFacaOCursorOQueFizer)
{
    struct Caso {
        const char* nome;
        const char* busca;
        int setas;
        int tecla;
        int entregador;
    };
    // Unlike the seller list, Esc here keeps the person the sale had, and Enter takes the row.
    // With three people listed, two Downs reach MARIA from whichever row the cursor starts on.
    const Caso casos[] = {
        {"Esc de imediato", "", 0, Qt::Key_Escape, 2}, {"setas e Esc", "", 2, Qt::Key_Escape, 2},
        {"busca e Esc", "MA", 0, Qt::Key_Escape, 2},   {"seta e Enter", "", 2, Qt::Key_Return, 3},
        {"JO e Enter", "jo", 0, Qt::Key_Return, 1}, // JOAO, JOSE in name order
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A round that ends in Enter stores another person, so each round puts 2 back and
        // refreshes the sale before opening the list.
        teste::Executar(direto, T("update VENDAS_MASTER set FK_ENTREGADOR = 2 where CODIGO = %1").arg(V()));
        Dados->ComitarConexao();
        venda->qryVenda().atualizar();
        // The callback receives the sale's current person by reference. What it leaves in id is
        // stored, and the returned name must match the one the refreshed sale query shows.
        const QString nome = venda->btnEntregadorClick([&](int& id, QString& n) {
            TFrmConsEntregador f;
            f.idEntregador = id;
            f.vNome = n;
            f.show();
            QTest::keyClicks(f.edtLoc, T(c.busca));
            for (int i = 0; i < c.setas; ++i)
                QTest::keyClick(f.edtLoc, Qt::Key_Down);
            QTest::keyClick(f.edtLoc, Qt::Key(c.tecla));
            id = f.idEntregador;
            n = f.vNome;
        });
        EXPECT_EQ(
            teste::Ler(direto, T("select FK_ENTREGADOR from VENDAS_MASTER where CODIGO = %1").arg(V())).comoInteiro(),
            c.entregador);
        EXPECT_EQ(venda->qryVenda().campo(QStringLiteral("VIRTUAL_ENTREGADOR")).comoTexto(), nome);
    }
}

TEST_F(ConsultasDaVenda, DuploCliqueNoEntregadorTomaSoOCodigo)
{
    TFrmConsEntregador f;
    f.idEntregador = 2;
    f.vNome = T("JOSE");
    Mostrar(f);
    // Rows count from 0 in name order, so row 2 is MARIA, code 3. The cursor is moved first
    // because the signal is emitted by hand, without the mouse press that would have moved it.
    f.Consulta().irPara(2);
    emit f.DBGrid1->doubleClicked(f.DBGrid1->model()->index(2, 0));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.idEntregador, 3);
    // The double click replaces the code alone: the name is still the one given before opening,
    // although code 3 is MARIA.
    EXPECT_EQ(f.vNome, T("JOSE"));
}
