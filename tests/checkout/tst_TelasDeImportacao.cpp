// The import menu and window offscreen: keys by page, refresh, and the import of the chosen row.

#include "FechamentoDeTeste.h"
#include "checkout/telas/uImportar.h"
#include "checkout/telas/uMenuImportarKalvo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QApplication>
#include <QTest>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

class Telas : public Fechamento {
protected:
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
        int vista = -1;
        QString titulo;
        menu.mostrar = [&](QDialog& d) {
            auto& j = static_cast<TfrmImportar&>(d);
            vista = j.Pagina();
            titulo = j.lblTitulo->text() + T(" | ") + j.btnImportar->text();
        };
        QTest::keyClick(&menu, Qt::Key(c.tecla));
        EXPECT_EQ(vista, c.pagina);
        EXPECT_EQ(menu.result(), int(QDialog::Accepted));
        if (c.pagina == 4)
            EXPECT_EQ(titulo, T("Importar pré-venda | F6 · Importar pré-venda"));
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
    p->edtNumero->setText(T("999999"));
    QTest::keyClick(p->edtNumero, Qt::Key_Return);
    EXPECT_EQ(p->lblContagem->text(), T("0 pedidos na lista"));
    QTest::keyClick(p.get(), Qt::Key_F2);
    EXPECT_EQ(vistas.size(), 1);
}

TEST_F(Telas, ColunasDeTextoDividemALarguraLivre)
{
    auto f = Janela(4);
    f->resize(1000, 500);
    f->show();
    QApplication::processEvents();
    const int cliente = f->grade->columnWidth(1), vendedor = f->grade->columnWidth(2);
    EXPECT_GT(cliente, vendedor);
    EXPECT_NEAR(double(cliente) / (cliente + vendedor), 0.55, 0.01);
}
