// The customer card of the payment screen offscreen over a store database: the search list and
// its sizes, taking a customer with its repricing, the credit caption and the typed CPF.

#include "FechaVendaDeTeste.h"
#include "ModuloDeTeste.h"
#include "checkout/tela/uCartaoClienteDaVenda.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "checkout/uFechaVenda.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uPrecoVenda.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace kalvo;
using teste::M;
using L = teste::LojaDoFechamento;

namespace {

// Decodes the literal as UTF-8, so accented text such as "CRÉDITO" compares equal to what the
// screen shows.
QString T(const char* s) { return QString::fromUtf8(s); }

// The screen with its warnings recorded and every question answered "Não".
class TelaDeTeste : public TfrmFechaVenda {
public:
    TelaDeTeste() : TfrmFechaVenda(nullptr) {}
    // Kept in the order the warnings were raised, each as title|text, so a test can check both the
    // wording and the sequence.
    QStringList avisos;

protected:
    bool Perguntar(const QString&, const QString&, const QString&, const QString&, bool) override { return false; }
    void Avisar(const QString& titulo, const QString& texto, bool) override { avisos << titulo + u'|' + texto; }
};

// Each test drives a real payment screen by keyboard over a throwaway database. The screen works
// through the module in `dados`, while `direto` is a second connection to the same database that
// seeds rows and reads them back. The usual path is extra rows, Abrir, Buscar, key presses, then
// venda() for what was stored and the widgets for what is shown.
class CartaoCliente : public ::testing::Test {
protected:
    // Rows go in before the module opens, because it reads the company row once. A test that
    // changes EMPRESA later has to call RelerEmpresa before Abrir.
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        L::Semear(direto);
        exec(T("update EMPRESA set ID_CAIXA_GERAL = 11, ID_PLANO_VENDA = 2, PAGAMENTO_DINHEIRO = 'N' where CODIGO = 1"));
        exec(T("update VENDAS_MASTER set NOME = 'CONSUMIDOR' where CODIGO = 10"));
        // The terminal row carries the name of the machine running the test, so it cannot be a
        // fixed text.
        exec(T("insert into VENDAS_TERMINAIS (NOME, FLAG, USA_TEF) values ('%1', 'S', 'N')").arg(TDados::Getcomputer()));
        exec(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA) values (1, 1, 'CADERNO', 10)"));
        exec(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA) values (2, 1, 'REGUA', 5)"));
        // The loop index serves as row code, item number and product code alike: item 1 is product
        // 1 at 10, item 2 is product 2 at 5, one unit each.
        for (int i : {1, 2})
            exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, PR_VENDA, VALOR_ITEM, "
                   "VDESCONTO, ACRESCIMO, TOTAL, ORIGEM_PRECO) values (%1, 10, %1, %1, 1, %2, %2, %2, 0, 0, %2, 'R')")
                     .arg(i)
                     .arg(i == 1 ? 10 : 5));
        // The items are inserted by plain SQL, so the sale's totals are set by hand to their sum,
        // 10 + 5 = 15.
        exec(T("update VENDAS_MASTER set SUBTOTAL = 15, TOTAL = 15 where CODIGO = 10"));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        // A fatal failure here skips the test body but TearDown still runs, which is why
        // everything it releases must tolerate being only partly set up.
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        dados->idCaixa = L::kCaixa;
        dados->Lote = L::kLote;
        dados->idUsuario = L::kUsuario;
        dados->TerminalCaixa = true;
    }
    void TearDown() override
    {
        // Teardown goes from user to used: the screen before the module, the connections before
        // the database, and the folder last.
        tela.reset();
        // One test creates a price table with code 1 in its own database; cached prices must not
        // carry over to the next test, which starts from another database.
        LimparCacheDeTabelaDePreco();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    // Reads through the second connection, so a match proves the screen's change reached the
    // database and not just its memory. The column name is pasted into the SQL and the value comes
    // back as text, hence ids compared with "1" or "8".
    QString venda(const char* coluna)
    {
        return teste::Ler(direto, T("select %1 from VENDAS_MASTER where CODIGO = 10").arg(T(coluna))).comoTexto();
    }
    // The company row is read once by the module: a test that changes it reopens it.
    void RelerEmpresa()
    {
        // An open query would keep the old row, so it is closed first and the open runs it again.
        if (dados->qryEmpresa().ativo())
            dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
    }
    // May be called repeatedly in one test: the new screen replaces the previous one, and pointers
    // taken from the old one are then dangling. It waits for the window to become active because
    // hasFocus() is false in an inactive window.
    TelaDeTeste& Abrir()
    {
        tela = std::make_unique<TelaDeTeste>();
        tela->AbrirVenda(L::kVenda);
        tela->PrepararTela(true, true);
        tela->resize(1000, 640);
        tela->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        QApplication::setActiveWindow(tela.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(tela.get()));
        return *tela;
    }
    // Looked up on each call, so it follows the screen Abrir last created. Call it only after
    // Abrir, since there is no check for a missing screen.
    TCartaoClienteDaVenda* cartao() { return tela->findChild<TCartaoClienteDaVenda*>(T("pnlClienteFPG")); }
    QLineEdit* nome() { return cartao()->Nome(); }
    QLineEdit* valor() { return tela->CampoValor()->Campo(); }
    // F2, then the name typed as the operator does.
    void Buscar(const char* texto)
    {
        // The field opens with the name already on the sale, so it is cleared before typing. The
        // asserts end only this helper, not the calling test.
        QTest::keyClick(tela.get(), Qt::Key_F2);
        ASSERT_TRUE(cartao()->isVisible());
        ASSERT_TRUE(nome()->hasFocus());
        nome()->clear();
        QTest::keyClicks(nome(), T(texto));
    }
    Currency cartaoDaForma(int forma)
    {
        for (auto* c : tela->Cartoes())
            if (c->IdForma == forma)
                return c->Valor();
        // No card for this form gives -1, which keeps a missing card apart from one whose value is
        // zero.
        return M("-1");
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    std::unique_ptr<TelaDeTeste> tela;
};

TEST_F(CartaoCliente, ListaECartaoPeloQueFoiEncontrado)
{
    // Seven customers, SILVA 21 to SILVA 27, are more than the list shows at once, and the number
    // doubles as the document, so "SILVA 23" and "23" both find the same single person.
    for (int i = 1; i <= 7; ++i)
        exec(T("insert into PESSOA (CODIGO, RAZAO, CNPJ, MUNICIPIO) values (%1, 'SILVA %1', '%1', 'Campinas')").arg(20 + i));
    // Not customers for the search: a supplier only and a blocked one.
    exec(T("insert into PESSOA (CODIGO, RAZAO, CLI) values (30, 'SILVA FORNECEDOR', 'N')"));
    // Both names begin with SILVA, so if either were let through the first case would count more
    // than 7.
    exec(T("insert into PESSOA (CODIGO, RAZAO, CCF) values (31, 'SILVA BLOQUEADO', 'S')"));
    const struct {
        const char* porParte; // EMPRESA.PESQUISA_POR_PARTE
        const char* texto;
        // The list is 30 for the header plus 24 per row, up to five rows: 30 + 5 × 24 = 150, or 54
        // for one match. With matches the card is 66 taller than the list, giving 216 and 120;
        // with none it is 82.
        int encontrados, linhasVisiveis, lista, cartao;
        bool nota;
    } casos[] = {
        {"N", "SILVA", 7, 5, 150, 216, false},
        {"N", "ILVA", 0, 0, 0, 82, true},  // only the beginning of the name
        {"S", "ILVA", 7, 5, 150, 216, false}, // anywhere in the name
        {"N", "SILVA 23", 1, 1, 54, 120, false},
        {"N", "23", 1, 1, 54, 120, false}, // by the document
        {"N", "ZZZ", 0, 0, 0, 82, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.porParte) + " " + c.texto);
        exec(T("update EMPRESA set PESQUISA_POR_PARTE = '%1' where CODIGO = 1").arg(T(c.porParte)));
        RelerEmpresa();
        Abrir();
        Buscar(c.texto);
        auto* lista = cartao()->Lista();
        EXPECT_EQ(lista->rowCount(), c.encontrados);
        // The list counts as visible even when nothing is found; its height is then 0 and the note
        // takes its place.
        EXPECT_TRUE(lista->isVisible());
        EXPECT_EQ(lista->height(), c.lista);
        EXPECT_EQ(cartao()->height(), c.cartao);
        EXPECT_EQ(cartao()->SemCliente()->isVisible(), c.nota);
        // Rows the list shows whole: its height under the 30 px header, 24 each.
        int visiveis = 0;
        // bottom() is the last pixel inside the row, so a row ending exactly at the edge counts.
        // In a 120 px viewport the fifth row ends at 119 and counts, the sixth at 143 does not.
        for (int r = 0; r < lista->rowCount(); ++r)
            visiveis += lista->visualRect(lista->model()->index(r, 0)).bottom() < lista->viewport()->height() ? 1 : 0;
        EXPECT_EQ(visiveis, c.linhasVisiveis);
        // Emptying the name hides the list; the card goes back to its closed height.
        nome()->selectAll();
        // A key press emits textEdited as the operator's own deletion would, which clear() does
        // not.
        QTest::keyClick(nome(), Qt::Key_Backspace);
        EXPECT_FALSE(lista->isVisible());
        EXPECT_EQ(cartao()->height(), 58);
    }
}

TEST_F(CartaoCliente, DuploCliqueEEnterNaListaCopiamONome)
{
    exec(T("insert into PESSOA (CODIGO, RAZAO) values (7, 'ATACADISTA A')"));
    exec(T("insert into PESSOA (CODIGO, RAZAO) values (8, 'ATACADISTA B')"));
    Abrir();
    Buscar("ATAC");
    auto* lista = cartao()->Lista();
    ASSERT_EQ(lista->rowCount(), 2);
    // visualRect answers in viewport coordinates, so the mouse events go to the viewport and not
    // to the list itself.
    const QRect segunda = lista->visualRect(lista->model()->index(1, 0));
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, segunda.center());
    QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, segunda.center());
    EXPECT_EQ(nome()->text(), T("ATACADISTA B"));
    // The double click left the second row current, so Up moves to the first and Enter copies that
    // name over the other.
    QTest::keyClick(lista, Qt::Key_Up);
    QTest::keyClick(lista, Qt::Key_Return);
    EXPECT_EQ(nome()->text(), T("ATACADISTA A"));
    EXPECT_EQ(venda("ID_CLIENTE"), T("1")); // copied only: the exit takes it
}

TEST_F(CartaoCliente, ClienteDaListaReprecificaEDesfazOsPagamentos)
{
    exec(T("update EMPRESA set TABELA_PRECO = 'S' where CODIGO = 1"));
    // This table adds 10 percent, and only customer B is tied to it, so choosing B is what
    // triggers the repricing.
    exec(T("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO, MODO, ACRESCIMO) values (1, 'MAIS 10', 1, 'S', 'P', 10)"));
    exec(T("insert into PESSOA (CODIGO, RAZAO) values (7, 'ATACADISTA A')"));
    exec(T("insert into PESSOA (CODIGO, RAZAO, TABELA_PRECO_PESSOA) values (8, 'ATACADISTA B', 1)"));
    RelerEmpresa();
    Abrir();
    // the operator put the whole sale on PIX before choosing the customer
    for (const TLinhaPagamento& l : tela->Logica().Linhas())
        tela->Logica().GravarValorDaLinha(l.Codigo, l.IdForma == L::kPix ? M("15.00") : Currency());
    // The loop wrote to the logic object behind the screen; this brings the cards in line before
    // they are read.
    tela->AtualizarRecebido();
    // Establishes that PIX really held a value, otherwise the zero checked at the end would prove
    // nothing.
    ASSERT_EQ(cartaoDaForma(L::kPix), M("15.00"));

    Buscar("ATAC");
    ASSERT_EQ(cartao()->Lista()->rowCount(), 2);
    // Focus stays in the name field while the arrow moves the list's selection.
    QTest::keyClick(nome(), Qt::Key_Down); // to the second one
    QTest::keyClick(nome(), Qt::Key_Return);
    EXPECT_EQ(nome()->text(), T("ATACADISTA B"));
    EXPECT_FALSE(cartao()->Lista()->isVisible());
    EXPECT_TRUE(nome()->hasFocus()); // the first Enter only confirms the list
    EXPECT_EQ(venda("ID_CLIENTE"), T("1"));

    QTest::keyClick(nome(), Qt::Key_Return); // on to the value field: leaving the card takes the customer
    EXPECT_TRUE(valor()->hasFocus());
    EXPECT_FALSE(cartao()->isVisible());
    EXPECT_EQ(venda("ID_CLIENTE"), T("8"));
    EXPECT_EQ(venda("NOME"), T("ATACADISTA B"));
    EXPECT_EQ(venda("FK_TABELA"), T("1"));
    // 10 becomes 11.00 and 5 becomes 5.50, so the total goes from 15 to 16.50. The 15.00 on PIX no
    // longer fits, which is why it is undone.
    EXPECT_EQ(tela->Logica().Venda().Total, M("16.50"));
    // The undone payments are told first, the repricing last.
    ASSERT_EQ(tela->avisos.size(), 2);
    EXPECT_TRUE(tela->avisos[0].startsWith(T("O total mudou|Os pagamentos lançados foram desfeitos")));
    EXPECT_EQ(tela->avisos[1], T("Atenção|2 itens foram reprecificados pela tabela de preco do cliente."));
    EXPECT_EQ(cartaoDaForma(L::kPix), Currency());
    EXPECT_EQ(tela->findChild<QLabel*>(T("vlTotalGrandeFPG"))->text(), T("16,50"));
    EXPECT_TRUE(tela->findChild<QLabel*>(T("rotSubtituloFPG"))->text().contains(T("ATACADISTA B")));
}

TEST_F(CartaoCliente, SemClienteNaBuscaFicaONomeDigitado)
{
    exec(T("insert into PESSOA (CODIGO, RAZAO) values (7, 'ATACADISTA A')"));
    Abrir();
    // Opened and left untouched: the whole search is loaded, but nobody is taken from it.
    QTest::keyClick(tela.get(), Qt::Key_F2);
    ASSERT_TRUE(nome()->hasFocus());
    EXPECT_EQ(nome()->text(), T("CONSUMIDOR"));
    QTest::keyClick(nome(), Qt::Key_Return);
    EXPECT_TRUE(valor()->hasFocus());
    EXPECT_EQ(venda("ID_CLIENTE"), T("1"));
    EXPECT_EQ(venda("NOME"), T("CONSUMIDOR"));

    Buscar("JOAO DA ESQUINA");
    EXPECT_TRUE(cartao()->SemCliente()->isVisible());
    QTest::keyClick(nome(), Qt::Key_Return);
    EXPECT_TRUE(valor()->hasFocus());
    // An unknown name changes only the text on the sale; the customer stays the default one, so
    // nothing is repriced and no warning is raised.
    EXPECT_EQ(venda("ID_CLIENTE"), T("1"));
    EXPECT_EQ(venda("NOME"), T("JOAO DA ESQUINA"));
    EXPECT_TRUE(tela->avisos.isEmpty());
}

TEST_F(CartaoCliente, CreditoDoClienteNaLegenda)
{
    exec(T("insert into PESSOA (CODIGO, RAZAO) values (7, 'ATACADISTA A')"));
    exec(T("insert into CLIENTE_CREDITO (CODIGO, FK_CLIENTE, TIPO, VALOR) values (1, 7, 'G', 30)"));
    // G rows add to the balance and U rows take from it: 30 − 4.50 gives the 25,50 expected in the
    // caption.
    exec(T("insert into CLIENTE_CREDITO (CODIGO, FK_CLIENTE, TIPO, VALOR) values (2, 7, 'U', 4.50)"));
    // The default consumer's credit is never shown.
    exec(T("insert into CLIENTE_CREDITO (CODIGO, FK_CLIENTE, TIPO, VALOR) values (3, 1, 'G', 10)"));
    Abrir();
    QTest::keyClick(tela.get(), Qt::Key_F2);
    auto* legenda = cartao()->Legenda();
    EXPECT_EQ(legenda->text(), T("F2 · Cliente"));
    EXPECT_FALSE(legenda->font().bold());

    nome()->clear();
    QTest::keyClicks(nome(), T("ATAC"));
    QTest::keyClick(nome(), Qt::Key_Return);
    // The first Enter takes the name from the list, the second leaves the card and stores the
    // customer.
    QTest::keyClick(nome(), Qt::Key_Return);
    ASSERT_EQ(venda("ID_CLIENTE"), T("7"));
    // The card was closed on leaving, so it is opened again to read the caption for the new
    // customer.
    QTest::keyClick(tela.get(), Qt::Key_F2);
    EXPECT_EQ(legenda->text(), T("Cliente possui CRÉDITO de R$25,50 — use a forma CRÉDITO CLIENTE"));
    EXPECT_TRUE(legenda->font().bold());
    // Not covered by the name box.
    EXPECT_FALSE(legenda->geometry().intersects(nome()->parentWidget()->geometry()));
}

TEST_F(CartaoCliente, CpfDigitadoSoComDigitosEscolheOCliente)
{
    Abrir();
    QTest::keyClick(tela.get(), Qt::Key_F6);
    auto* cpf = tela->findChild<QLineEdit*>(T("DBEdit5"));
    ASSERT_TRUE(cpf->hasFocus());
    // The dots, the dash, the letter and the trailing space are all dropped, leaving eleven
    // digits.
    QTest::keyClicks(cpf, T("123.456.789-0x9 "));
    EXPECT_EQ(cpf->text(), T("12345678909"));
    // Deleting and retyping the last digit shows the filter leaves the cursor at the end and does
    // not block ordinary editing.
    QTest::keyClick(cpf, Qt::Key_Backspace);
    QTest::keyClicks(cpf, T("9"));
    EXPECT_EQ(cpf->text(), T("12345678909"));
    QTest::keyClick(cpf, Qt::Key_Return); // the exit picks person 2, registered as 123.456.789-09
    // The note keeps the bare digits, though the person was matched against a punctuated
    // registration.
    EXPECT_EQ(venda("CPF_NOTA"), T("12345678909"));
    EXPECT_EQ(venda("ID_CLIENTE"), T("2"));
    EXPECT_EQ(venda("NOME"), T("CLIENTE"));
    EXPECT_TRUE(tela->findChild<QLabel*>(T("rotSubtituloFPG"))->text().contains(T("CLIENTE")));
    EXPECT_TRUE(tela->avisos.isEmpty());
}

} // namespace
