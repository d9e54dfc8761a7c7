#include "shell/uFormMensagem.h"

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/footer/uRodapeBS.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kalvo::teste {
namespace {

TEST(FormMensagem, Conteudo)
{
    TFormMensagem f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Aviso"));
    EXPECT_EQ(f.size(), QSize(440, 214));
    EXPECT_EQ(f.Cabecalho()->Titulo(), QStringLiteral("Produto não encontrado"));
    EXPECT_EQ(f.Cabecalho()->Subtitulo(), QStringLiteral("Confira o código e leia de novo"));
    EXPECT_TRUE(f.Cabecalho()->LinhaBase());
    EXPECT_EQ(f.lblAviso->text(), QStringLiteral("O código do produto informado não está cadastrado no sistema."));
    EXPECT_TRUE(f.lblAviso->wordWrap());

    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Header on top, footer at the bottom, the text between them within its margins.
    EXPECT_EQ(f.Cabecalho()->y(), 0);
    EXPECT_EQ(f.pnRodape->geometry(), QRect(0, 214 - 64, 440, 64));
    EXPECT_EQ(f.lblAviso->geometry(),
              QRect(24, f.Cabecalho()->height() + 16, 440 - 48, 214 - 64 - f.Cabecalho()->height() - 16));

    TBotaoBS* b = f.btFechar;
    EXPECT_EQ(b->Caption(), QStringLiteral("ESC · Fechar"));
    EXPECT_EQ(b->Funcao(), fnSair);
    EXPECT_EQ(b->Cor(), cbSecondary);
    EXPECT_EQ(b->height(), 46);
    EXPECT_TRUE(b->LarguraAutomatica());
    EXPECT_EQ(b->width(), LarguraNaturalBotao(b) + 8);
    EXPECT_TRUE(b->FocoTraco());
    EXPECT_FALSE(b->TabStop());
    EXPECT_EQ(b->Hint(), QStringLiteral("Fecha o aviso (o Enter não fecha, de propósito)"));
    EXPECT_EQ(b->x() + b->width() - 4, 440 - 12); // the exit button at the right end
}

TEST(FormMensagem, EnterNaoFechaEscFecha)
{
    TFormMensagem f;
    f.show();
    QTest::keyClick(&f, Qt::Key_Return);
    QTest::keyClick(&f, Qt::Key_Enter);
    // Even when a control of the form had the focus.
    QTest::keyClick(f.btFechar, Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Rejected);

    TFormMensagem g;
    g.show();
    QTest::mouseClick(g.btFechar, Qt::LeftButton);
    EXPECT_FALSE(g.isVisible());
}

TEST(FormMensagem, MostrarMensagemResisteAoEnterDoLeitor)
{
    bool abertoAposEnter = false;
    QTimer::singleShot(50, [&] {
        QPointer<QWidget> aviso = QApplication::activeModalWidget();
        ASSERT_TRUE(qobject_cast<TFormMensagem*>(aviso.data()));
        // The scanner's Enter right after the code that was not found.
        QTest::keyClick(aviso, Qt::Key_Return);
        QTimer::singleShot(50, [&, aviso] {
            abertoAposEnter = aviso && aviso->isVisible();
            if (aviso)
                QTest::keyClick(aviso, Qt::Key_Escape);
        });
    });
    // Never hang the run when the notice does not close.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->done(QDialog::Rejected);
    });
    safety.start(5000);
    TFormMensagem::MostrarMensagem(QStringLiteral("PRODUTO NÃO ENCONTRADO"));
    EXPECT_TRUE(abertoAposEnter);
    EXPECT_TRUE(safety.isActive()); // closed by Escape, not by the safety net
}

} // namespace
} // namespace kalvo::teste
