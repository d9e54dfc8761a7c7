// The price and discount dialogs of the sale screen, offscreen.
#include "register/dialogs/uAlteraPrecoItem.h"
#include "register/dialogs/uDesconhecido.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}
Currency M(const char* s)
{
    return Currency::FromString(T(s));
}

} // namespace

TEST(AlteraPrecoItem, LeOPrecoEmPtBrEFicaAbertoSemPreco)
{
    // Zero, empty, letters and a negative amount are treated alike: one warning, the window stays
    // open and novo_preco stays zero.
    for (const char* ruim : {"0", "", "abc", "-2,00"}) {
        SCOPED_TRACE(ruim);
        TfrmAlteraPrecoItem f;
        QStringList avisos;
        f.aviso = [&](const QString& t, const QString& x) { avisos << t + u'|' + x; };
        // Set before show, because the field and the table price label are filled from it.
        f.preco_padrao = M("10");
        f.show();
        EXPECT_EQ(f.edtPreco->text(), T("10,00"));
        EXPECT_EQ(f.lblPrecoTabela->text(), T("Preço de Tabela: R$ 10,00"));
        f.edtPreco->setText(T(ruim));
        QTest::keyClick(f.edtPreco, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.novo_preco, Currency());
        EXPECT_EQ(avisos, QStringList{T("Falta preencher|Informe um preco valido.")});
        // Nor the close box.
        f.close();
        EXPECT_TRUE(f.isVisible());
    }
    // F10 confirms as Enter does, and the point is read as a thousands separator, so "1.234,56"
    // gives 1234.56. Esc drops the typed 5,00 and leaves zero, which therefore means that no price
    // was chosen.
    TfrmAlteraPrecoItem f;
    f.show();
    f.edtPreco->setText(T("1.234,56"));
    QTest::keyClick(f.edtPreco, Qt::Key_F10);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.novo_preco, M("1234,56"));
    TfrmAlteraPrecoItem g;
    g.show();
    g.edtPreco->setText(T("5,00"));
    QTest::keyClick(g.edtPreco, Qt::Key_Escape);
    EXPECT_FALSE(g.isVisible());
    EXPECT_EQ(g.novo_preco, Currency());
}

TEST(Desconhecido, CamposSeguemUmAoOutro)
{
    Tfrmdesconhecido f;
    f.preco_atual = M("50");
    f.limite_percentual = 10;
    f.show();
    EXPECT_EQ(f.rotPrecoAtual->text(), T("Preço atual  R$ 50,00"));
    f.edtpercen->selectAll();
    QTest::keyClicks(f.edtpercen, T("10"));
    // edtPreco holds the amount taken off, not the price charged: 10% of 50,00 is 5,00, which
    // leaves 45,00.
    EXPECT_EQ(f.edtPreco->text(), T("5,00"));
    EXPECT_EQ(f.rotPrecoFinal->text(), T("R$ 45,00"));
    EXPECT_TRUE(f.rotAvisoLimite->text().isEmpty());
    // The limit itself is allowed: 10 gives no warning and 10,01 does.
    f.edtpercen->setText(T("10,01"));
    EXPECT_EQ(f.rotAvisoLimite->text(), T("Acima do máximo da empresa (10%)  ·  vai pedir supervisor"));
    // The link works in both directions: 12,5 off 50 is 25%.
    f.edtPreco->setText(T("12,5"));
    EXPECT_EQ(f.edtpercen->text(), T("25,00"));
    EXPECT_EQ(f.edtPreco->text(), T("12,5")); // the typed field keeps its text
    // Letters are dropped as typed.
    f.edtPreco->clear();
    QTest::keyClicks(f.edtPreco, T("2x,5"));
    EXPECT_EQ(f.edtPreco->text(), T("2,5"));
    QTest::keyClick(f.edtPreco, Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.edtPreco->text(), T("2,5"));
}

TEST(Desconhecido, CentoECinquentaContaComoCemEEscZera)
{
    Tfrmdesconhecido f;
    QStringList avisos;
    f.aviso = [&](const QString&, const QString& x) { avisos << x; };
    f.preco_atual = M("50");
    f.show();
    // Above 100 the calculation stops at the whole price, 50,00 off and 0,00 to pay, but the typed
    // 150 is left in the field.
    f.edtpercen->setText(T("150"));
    EXPECT_EQ(f.edtPreco->text(), T("50,00"));
    EXPECT_EQ(f.rotPrecoFinal->text(), T("R$ 0,00"));
    EXPECT_EQ(f.edtpercen->text(), T("150"));
    // The close box is refused while 150 stands. Esc does leave, and it sets the discount to zero,
    // so a caller reading the field finds nothing to take off.
    f.close();
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.edtPreco->text(), T("0,00"));
}
