// The import menu and window offscreen: keys by page, refresh, and the import of the chosen row.

#include "FechamentoDeTeste.h"
#include "checkout/telas/uImportar.h"
#include "checkout/telas/uMenuImportarKalvo.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uCampoData.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QTest>

#include <algorithm>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Drives the import menu and window with simulated keys and clicks and checks what they list,
// paint and import. Orcamento stores a quote, and Janela opens a window on one page with its
// messages diverted into vistas, so that they can be compared. Pages 0, 1 and 4 hold orders,
// quotes and pre-sales. The tests tell a finished import from a refused one by the message and by
// the dialog's result.
class Telas : public Fechamento {
protected:
    // Stores a quote of 10 for client 7 with one item. The same number is the key of both rows, so
    // each quote in a test needs its own.
    void Orcamento(int codigo)
    {
        teste::Executar(direto, T("insert into ORCAMENTO (CODIGO, SITUACAO, DATA, TOTAL, FK_CLIENTE) values (%1, 'F', "
                                  "current_date, 10, 7)").arg(codigo));
        teste::Executar(direto, T("insert into ORCAMENTO_ITEM (CODIGO, FKORCAMENTO, FKPRODUTO, QTD, PRECO, ITEM) "
                                  "values (%1, %1, 1, 1, 10, 1)").arg(codigo));
        Dados->ComitarConexao();
    }
    std::unique_ptr<TfrmImportar> Janela(int pagina)
    {
        auto f = std::make_unique<TfrmImportar>(*venda);
        // Set before the page is chosen, so that a message raised while the list loads is caught
        // too. The callback writes to the fixture, so the window must not outlive it.
        f->mostrarMensagem = [this](int, const QString& t, const QString& x) { vistas << t + T(": ") + x; };
        f->DefinirPagina(pagina);
        return f;
    }
    QStringList vistas;
};

} // namespace

TEST_F(Telas, MenuAbreCadaPagina)
{
    struct Caso { int tecla; int pagina; };
    for (const Caso c : {Caso{Qt::Key_F2, 0}, Caso{Qt::Key_F3, 1}, Caso{Qt::Key_F5, 4}}) {
        SCOPED_TRACE(c.pagina);
        TfrmImportarKalvo menu(*venda);
        // No page has the number -1, so a key that opens nothing fails the comparison, for page 0
        // as well.
        int vista = -1;
        QString titulo;
        // Stands in for showing the window. The page and captions are copied out during the call,
        // so nothing relies on the dialog afterwards; the cast requires that the menu hands over a
        // TfrmImportar.
        menu.mostrar = [&](QDialog& d) {
            auto& j = static_cast<TfrmImportar&>(d);
            vista = j.Pagina();
            titulo = j.lblTitulo->text() + T(" | ") + j.btnImportar->Caption();
        };
        QTest::keyClick(&menu, Qt::Key(c.tecla));
        EXPECT_EQ(vista, c.pagina);
        EXPECT_EQ(menu.result(), int(QDialog::Accepted));
        if (c.pagina == 4) {
            EXPECT_EQ(titulo, T("Importar pré-venda | F6 · Importar pré-venda"));
        }
    }
    TfrmImportarKalvo menu(*venda);
    bool abriu = false;
    menu.mostrar = [&](QDialog&) { abriu = true; };
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_FALSE(abriu);
    EXPECT_EQ(menu.result(), int(QDialog::Rejected));
}

TEST_F(Telas, TeclasDaJanelaPorPagina)
{
    auto f = Janela(1);
    EXPECT_EQ(f->lblContagem->text(), T("0 orçamentos na lista"));
    // Enter, F3 and a double click on an empty list do nothing.
    QTest::keyClick(f.get(), Qt::Key_Return);
    QTest::keyClick(f.get(), Qt::Key_F3);
    EXPECT_TRUE(vistas.isEmpty());
    Orcamento(41);
    for (int tecla : {Qt::Key_F5, Qt::Key_F9}) {
        // Raises the total before each key, from 10 to 11 and then 12. The 12,00 checked after the
        // loop therefore shows that the second key read the database again and did not just keep
        // the list.
        teste::Executar(direto, T("update ORCAMENTO set TOTAL = TOTAL + 1"));
        Dados->ComitarConexao();
        QTest::keyClick(f.get(), Qt::Key(tecla));
        EXPECT_EQ(f->grade->model()->rowCount(), 1);
        EXPECT_EQ(f->lblContagem->text(), T("1 orçamento na lista"));
    }
    EXPECT_EQ(f->lblTotal->text(), T("R$ 12,00"));
    // F6 belongs to the pre-sale page; F3 imports here.
    QTest::keyClick(f.get(), Qt::Key_F6);
    EXPECT_TRUE(vistas.isEmpty());
    QTest::keyClick(f.get(), Qt::Key_F3);
    EXPECT_EQ(vistas, QStringList{T("Pronto: Importação realizada com sucesso!")});
    EXPECT_EQ(f->result(), int(QDialog::Accepted));
    EXPECT_EQ(Venda(V(), "FKORCAMENTO").comoInteiro(), 41);

    // Enter in the number field filters.
    auto p = Janela(0);
    // No order has this number, so the empty list shows that Enter applied the filter.
    p->edtNumero->setText(T("999999"));
    QTest::keyClick(p->edtNumero, Qt::Key_Return);
    EXPECT_EQ(p->lblContagem->text(), T("0 pedidos na lista"));
    QTest::keyClick(p.get(), Qt::Key_F2);
    // Still only the message from the quote's import: F2 on an empty list imports nothing and says
    // nothing.
    EXPECT_EQ(vistas.size(), 1);
}

TEST_F(Telas, ColunasDeTextoDividemALarguraLivre)
{
    auto f = Janela(4);
    f->resize(1000, 500);
    f->show();
    // Lets the pending layout events run, as the column widths are not settled before that.
    QApplication::processEvents();
    const int cliente = f->grade->columnWidth(1), vendedor = f->grade->columnWidth(2);
    EXPECT_GT(cliente, vendedor);
    // The client column gets 55 parts to the seller's 45: of 600 pixels, 330 and 270. The
    // tolerance covers rounding to whole pixels.
    EXPECT_NEAR(double(cliente) / (cliente + vendedor), 0.55, 0.01);
}

TEST_F(Telas, SeloDeCadaStatusPintadoNaCelula)
{
    struct Caso { int codigo; const char* situacao; const char* obs; const char* cor; };
    // An F sale changes colour with a note of situation T (606) but not with one of situation O
    // (607). The waiting text in the observations changes the colour of X (604 against 605) but
    // not of G (602 and 603). Z gets no badge.
    const Caso casos[] = {
        {601, "C", "", "#DC3545"},          {602, "G", "Espera Kalvo", "#0D6EFD"}, {603, "G", "", "#0D6EFD"},
        {604, "X", "ESPERA KALVO", "#B98900"}, {605, "X", "", "#6C757D"},         {606, "F", "", "#9553DB"},
        {607, "F", "", "#198754"},          {608, "Z", "", ""},
    };
    for (const Caso& c : casos)
        teste::Executar(direto, T("insert into VENDAS_MASTER (CODIGO, SITUACAO, OBSERVACOES, TOTAL, DATA_EMISSAO, ID_CLIENTE) "
                                  "values (%1, '%2', '%3', 10, current_date, 7)").arg(c.codigo).arg(T(c.situacao), T(c.obs)));
    NFCe(606, "T", 15);
    NFCe(607, "O", 16); // offline: no NFC-e yet for the list
    Dados->ComitarConexao();
    auto f = Janela(0);
    f->resize(1100, 720);
    f->show();
    QApplication::processEvents();
    const auto* m = f->grade->ModeloDosDados();
    const int colStatus = m->colunaDoCampo(T("SITUACAO")), colNumero = m->colunaDoCampo(T("CODIGO"));
    ASSERT_GE(colStatus, 0);
    EXPECT_LT(m->colunaDoCampo(T("NUMERO_NFCE")), 0);
    const QImage imagem = f->grade->viewport()->grab().toImage();
    // visualRect gives logical pixels and the image is in device pixels, so positions are scaled:
    // at a ratio of 2, x = 108 is read at 216.
    const qreal escala = imagem.devicePixelRatio();
    const auto cor = [&](int linha, int coluna) {
        const QRect r = f->grade->visualRect(m->index(linha, coluna));
        return imagem.pixelColor(QPoint(int((r.left() + 8) * escala), int(r.center().y() * escala)));
    };
    // The counts must match before the loop, which looks up each listed code in casos and uses the
    // entry found.
    ASSERT_EQ(m->rowCount(), int(std::size(casos)));
    for (int linha = 0; linha < m->rowCount(); ++linha) {
        // The expected colour is found by the sale's code, so the check does not depend on the
        // order of the list.
        const int codigo = m->index(linha, colNumero).data().toInt();
        const Caso& c = *std::find_if(std::begin(casos), std::end(casos), [&](const Caso& x) { return x.codigo == codigo; });
        SCOPED_TRACE(codigo);
        // No badge: the cell shows the row's own background.
        const QColor esperada = *c.cor ? QColor(T(c.cor)) : cor(linha, colNumero);
        EXPECT_EQ(cor(linha, colStatus).name(), esperada.name());
    }
    // Number and money titles stand over their right-aligned values.
    for (const char* campo : {"CODIGO", "TOTAL"})
        EXPECT_EQ(f->grade->Coluna(m->colunaDoCampo(T(campo)))->TitleAlignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(f->lblContagem->text(), T("8 pedidos na lista"));
    // Eight sales of 10 each, the cancelled one included.
    EXPECT_EQ(f->lblTotal->text(), T("R$ 80,00"));
}

// Refusals that change nothing show each import: a cancelled sale, and a quote or pre-sale
// into a sale that has items.
TEST_F(Telas, TeclasQueImportamEmCadaPagina)
{
    teste::Executar(direto, T("insert into VENDAS_MASTER (CODIGO, SITUACAO, TOTAL, DATA_EMISSAO) values (900, 'C', 10, current_date)"));
    teste::Executar(direto, T("insert into PRE_VENDA_MASTER (CODIGO, SITUACAO, DATA, TOTAL) values (31, 'F', current_date, 10)"));
    Orcamento(41);
    Lancar(1, 1);
    const char* pedido = "Importar para a venda: Não é possível importar Pedido Cancelado";
    const char* orcamento = "Atenção: Atenção! Não é possível importar ORÇAMENTO.\r+ Venda atual possui ITENS cadastrados!";
    const char* preVenda = "Atenção: Atenção! Não é possível importar PRÉ-VENDA.\rA venda atual possui ITENS cadastrados!";
    struct Caso { int pagina; Qt::Key tecla; const char* vista; };
    // F2 imports on all three pages, F3 only on quotes and F6 only on pre-sales. An empty text
    // means that the key must do nothing there.
    const Caso casos[] = {
        {0, Qt::Key_F2, pedido},    {0, Qt::Key_F3, ""},        {0, Qt::Key_F6, ""},
        {1, Qt::Key_F2, orcamento}, {1, Qt::Key_F3, orcamento}, {1, Qt::Key_F6, ""},
        {4, Qt::Key_F2, preVenda},  {4, Qt::Key_F3, ""},        {4, Qt::Key_F6, preVenda},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << "pagina " << c.pagina << " tecla " << QKeySequence(c.tecla).toString().toStdString());
        auto f = Janela(c.pagina);
        // Cleared once the window is built, so that only messages caused by the key are compared.
        vistas.clear();
        QTest::keyClick(f.get(), c.tecla);
        EXPECT_EQ(vistas.join(T(" | ")), T(c.vista));
        EXPECT_NE(f->result(), int(QDialog::Accepted));
    }
    // Enter on the list and a double click import the chosen row as well.
    auto f = Janela(1);
    f->show();
    QApplication::processEvents();
    vistas.clear();
    QTest::keyClick(f->grade, Qt::Key_Return);
    const QPoint linha = f->grade->visualRect(f->grade->model()->index(0, 1)).center();
    QTest::mouseClick(f->grade->viewport(), Qt::LeftButton, {}, linha);
    QTest::mouseDClick(f->grade->viewport(), Qt::LeftButton, {}, linha);
    // Three actions but two messages: Enter and the double click import, while the single click
    // only chooses the row.
    EXPECT_EQ(vistas, QStringList({T(orcamento), T(orcamento)}));
    // Enter in a date field takes the typed date, then lists again.
    f->dtAte->Edit()->setFocus();
    // The quote is dated today, so ending the period yesterday must empty the list. That shows
    // both that the typed date was taken and that the list ran again.
    f->dtAte->Edit()->setText(QDate::currentDate().addDays(-1).toString(T("dd/MM/yyyy")));
    QTest::keyClick(f->dtAte->Edit(), Qt::Key_Return);
    EXPECT_EQ(f->dtAte->Data(), QDate::currentDate().addDays(-1));
    EXPECT_EQ(f->lblContagem->text(), T("0 orçamentos na lista"));
    EXPECT_EQ(f->grade->model()->rowCount(), 0);
}
