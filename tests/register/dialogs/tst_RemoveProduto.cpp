// F11's removal dialog, offscreen over a store database: Enter, leaving the field, Esc.
#include "ItensDaVendaDeTeste.h"
#include "register/dialogs/uRemoveProduto.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// The fixture lends the sale items of its base to the dialog and collects what the dialog says, so
// a test checks the messages and the stored lines together.
class RemoveProduto : public ItensDaVenda {
protected:
    // Returns void because gtest's ASSERT macros need that.
    void Abrir()
    {
        f = std::make_unique<TFrmRemoveProduto>(*itens);
        // Title and text are joined by '|', so one comparison covers both: "Nada encontrado" and "
        // Produto não encontrado " become "Nada encontrado| Produto não encontrado ".
        f->info = [this](const QString& t, const QString& x) { infos << t + u'|' + x; };
        f->erro = [this](const QString&, const QString& x) { erros << x; };
        f->show();
        QApplication::setActiveWindow(f.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        f->EdtProduto->setFocus();
    }
    std::unique_ptr<TFrmRemoveProduto> f;
    QStringList infos, erros;
};

} // namespace

TEST_F(RemoveProduto, EnterTiraSoAPrimeiraLinhaDoCodigo)
{
    // Two lines of the same product, so one Enter has a choice and must take the earlier line.
    const qint64 primeiro = Lancar(kSimples, 1, "10");
    const qint64 segundo = Lancar(kSimples, 2, "10");
    Abrir();
    QTest::keyClicks(f->EdtProduto, T("789"));
    QTest::keyClick(f->EdtProduto, Qt::Key_Return);
    // A null CODIGO read back is how these tests tell that a line is gone.
    EXPECT_TRUE(Coluna(primeiro, "CODIGO").nulo());
    EXPECT_FALSE(Coluna(segundo, "CODIGO").nulo());
    EXPECT_TRUE(f->EdtProduto->text().isEmpty());
    EXPECT_EQ(Contar("AUDITORIA_KALVO_ITEM", "EVENTO = 'EXCLUI_ITEM'"), 1);
    // Typed in lower case to show that the field turns letters to capitals; the code matches no
    // product, so the next Enter takes the not-found path.
    QTest::keyClicks(f->EdtProduto, T("x1"));
    EXPECT_EQ(f->EdtProduto->text(), T("X1"));
    QTest::keyClick(f->EdtProduto, Qt::Key_Return);
    EXPECT_EQ(infos, QStringList{T("Nada encontrado| Produto não encontrado ")});
    EXPECT_TRUE(f->EdtProduto->text().isEmpty());
}

// Opened as F11 opens it: the scanner's code and its Enter land in the code field.
TEST_F(RemoveProduto, AbreComOFocoNoCodigo)
{
    // Abrir() is not used here because it sets the focus itself, which would hide a wrong opening
    // focus.
    const qint64 l = Lancar(kSimples, 1, "10");
    f = std::make_unique<TFrmRemoveProduto>(*itens);
    f->show();
    QApplication::setActiveWindow(f.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    ASSERT_EQ(QApplication::focusWidget(), f->EdtProduto);
    QTest::keyClicks(QApplication::focusWidget(), T("789"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(Coluna(l, "CODIGO").nulo());
}

// Leaving the field also searches, so closing by Esc with a code typed must not count as leaving:
// no line goes and no message appears.
TEST_F(RemoveProduto, EscNaoApagaNada)
{
    const qint64 l = Lancar(kSimples, 1, "10");
    Abrir();
    QTest::keyClicks(f->EdtProduto, T("789"));
    QTest::keyClick(f->EdtProduto, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(Coluna(l, "CODIGO").nulo());
    EXPECT_TRUE(infos.isEmpty());
}

TEST_F(RemoveProduto, SairDoCampoProcuraUmaVezEGuardaOTexto)
{
    Empresa("EXCLUI_KALVO = 'S'");
    Lancar(kSimples, 1, "10");
    Lancar(kSimples, 1, "10");
    Abrir();
    QTest::keyClicks(f->EdtProduto, T("789"));
    QTest::keyClick(f->EdtProduto, Qt::Key_Return);
    // Each removal here adds one entry to supervisores, so its size counts removals: 1 after
    // Enter, 2 after Tab.
    EXPECT_EQ(dialogosItens.supervisores.size(), 1);
    EXPECT_EQ(Contar("VENDAS_DETALHE"), 1);
    // Tab to the button: the same removal, once.
    QTest::keyClicks(f->EdtProduto, T("789"));
    QTest::keyClick(f->EdtProduto, Qt::Key_Tab);
    EXPECT_EQ(dialogosItens.supervisores.size(), 2);
    EXPECT_EQ(Contar("VENDAS_DETALHE"), 0);
    f->EdtProduto->setFocus();
    // Nothing matches 000: Tab gives one message and keeps the text, whereas Enter empties the
    // field.
    f->EdtProduto->setText(T("000"));
    QTest::keyClick(f->EdtProduto, Qt::Key_Tab);
    EXPECT_EQ(infos.size(), 1);
    EXPECT_EQ(f->EdtProduto->text(), T("000"));
    EXPECT_EQ(dialogosItens.supervisores.size(), 2);
}

TEST_F(RemoveProduto, RecusaDaNFCeMantemALinha)
{
    const qint64 l = Lancar(kSimples, 1, "10");
    TravarNFCe();
    Abrir();
    QTest::keyClicks(f->EdtProduto, T("789"));
    QTest::keyClick(f->EdtProduto, Qt::Key_Return);
    EXPECT_FALSE(Coluna(l, "CODIGO").nulo());
    // The size is asserted first because erros[0] needs an element.
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].startsWith(T("Operação não permitida")));
}
