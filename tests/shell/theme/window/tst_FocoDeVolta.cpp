// The keyboard's way back when a window closes, on the offscreen platform (which, like some
// window managers, activates nothing when the window in front goes away).

#include "shell/theme/window/uFocoDeVolta.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace kalvo::teste {
namespace {

// A main window that names its field, as the sale screen does.
class Principal : public QWidget {
    Q_OBJECT
public:
    Principal()
    {
        auto* l = new QVBoxLayout(this);
        outro = new QLineEdit(this);
        campo = new QLineEdit(this);
        l->addWidget(outro);
        l->addWidget(campo);
        resize(400, 300);
    }
    Q_INVOKABLE void FocarCampoDeVolta() { campo->setFocus(Qt::OtherFocusReason); }
    QLineEdit *outro, *campo;
};

class FocoDeVolta : public ::testing::Test {
protected:
    void SetUp() override
    {
        LigarFocoDeVolta();
        principal = std::make_unique<Principal>();
        DefinirJanelaPrincipal(principal.get());
        Mostrar(principal.get());
        principal->outro->setFocus();
    }
    void TearDown() override
    {
        DefinirJanelaPrincipal(nullptr);
        principal.reset();
    }
    // Shown and the application's active window (isActiveWindow() may answer early).
    static void Mostrar(QWidget* w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }));
    }
    // Until the queued return ran.
    static void Esperar()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    std::unique_ptr<Principal> principal;
};

// Each way a window in front goes away gives the keyboard to the main window's own field.
TEST_F(FocoDeVolta, CadaJanelaQueFechaDevolveAoCampoDaPrincipal)
{
    const struct {
        const char* nome;
        void (*fechar)(QDialog&);
    } casos[] = {
        {"accept", [](QDialog& d) { d.accept(); }},
        {"Esc", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"hide", [](QDialog& d) { d.hide(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        principal->outro->setFocus();
        QDialog d(principal.get());
        auto* b = new QPushButton(QStringLiteral("ok"), &d);
        b->setFocus();
        Mostrar(&d);
        c.fechar(d);
        Esperar();
        EXPECT_EQ(QApplication::activeWindow(), principal.get());
        EXPECT_EQ(QApplication::focusWidget(), principal->campo);
    }
}

// Two windows stacked: closing the top one gives the keyboard to the one below, on the control
// it had; a window of its own (not a dialog) counts too.
TEST_F(FocoDeVolta, AJanelaDeBaixoRetomaSeuControle)
{
    QDialog baixo(principal.get());
    baixo.setWindowModality(Qt::ApplicationModal);
    auto* campoDeBaixo = new QLineEdit(&baixo);
    Mostrar(&baixo);
    campoDeBaixo->setFocus();
    QDialog cima(&baixo);
    cima.setWindowModality(Qt::ApplicationModal);
    Mostrar(&cima);
    cima.reject();
    Esperar();
    EXPECT_EQ(QApplication::activeWindow(), &baixo);
    EXPECT_EQ(QApplication::focusWidget(), campoDeBaixo);
    baixo.reject();
    Esperar();
    EXPECT_EQ(QApplication::focusWidget(), principal->campo);

    auto janela = std::make_unique<QWidget>(nullptr, Qt::Window);
    janela->resize(200, 100);
    Mostrar(janela.get());
    janela->close();
    Esperar();
    EXPECT_EQ(QApplication::activeWindow(), principal.get());
    EXPECT_EQ(QApplication::focusWidget(), principal->campo);
}

} // namespace
} // namespace kalvo::teste

#include "tst_FocoDeVolta.moc"
