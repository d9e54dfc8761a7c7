/*
 * Checks the waiting pop-up TfrmStatus against a real window shown behind it, one behaviour per
 * test: its text, size, painting, overlay, held input and modal run. The fixture gives each test a
 * new form over an 800x600 window at (100, 100), so expected positions can be written as plain
 * arithmetic. Two states reach beyond the form, the darkened windows in JanelasEscurecidas and the
 * input hold in EntradaRetida, and tests read both to see that nothing is left after closing. Held
 * keys and clicks are looked for only after CloseStatus and one turn of the event queue.
 */
#include "shell/ufrmStatus.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/theme/base/uMonitor.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace kalvo::teste {
namespace {

// Gives a pixel as "#RRGGBB" in capitals, without alpha, so that it compares directly with the
// colour literals in the tests.
QString Hex(QRgb c) { return QColor(c).name(QColor::HexRgb).toUpper(); }

// A screen of the program behind the pop-up: an entry line and a button.
class StatusTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One fixed monitor in place of the real ones, so centring gives the same numbers on every
        // machine.
        DefinirMonitores({{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 984)}});
        tela_.setGeometry(100, 100, 800, 600);
        entrada_ = new QLineEdit(&tela_);
        entrada_->setGeometry(20, 20, 300, 30);
        botao_ = new QPushButton(QStringLiteral("F7"), &tela_);
        botao_->setGeometry(20, 80, 100, 30);
        tela_.show();
        tela_.activateWindow();
        // Focus is set only once the window is active. When activation fails, the fatal assertion
        // keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tela_));
        entrada_->setFocus();
    }
    void TearDown() override
    {
        // status_ is declared before tela_, so left to the destructor it would go last. Resetting
        // it here frees the form while the window behind it still exists, and the queue then runs
        // with the window's controls alive.
        status_.reset();
        QApplication::processEvents();
        DefinirMonitores({});
    }

    // Built with the fixture, once per test, so the application object must already exist by then.
    std::unique_ptr<TfrmStatus> status_ = std::make_unique<TfrmStatus>();
    QWidget tela_;
    // Both controls are children of tela_, which deletes them; these are plain pointers for the
    // tests to use.
    QLineEdit* entrada_ = nullptr;
    QPushButton* botao_ = nullptr;
};

TEST_F(StatusTeste, TextoDaMensagem)
{
    struct Caso {
        const char* entrada;
        const char* mostrado;
    };
    // Outer spaces and closing dots go, and a text with nothing left becomes "Aguarde". In the
    // second case the spaces must go before the dot, which is not the last character of the input.
    const Caso casos[] = {
        {"Enviando dados da NFe...", "Enviando dados da NFe"},
        {"  Abrindo a cópia do banco.  ", "Abrindo a cópia do banco"},
        {"   ", "Aguarde"},
        {"", "Aguarde"},
        {"...", "Aguarde"},
        {"Consultando NFe", "Consultando NFe"},
    };
    status_->ShowStatus(QStringLiteral("Início"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        status_->UpdateMessage(QString::fromUtf8(c.entrada), false);
        EXPECT_EQ(status_->BaseMessage(), QString::fromUtf8(c.mostrado));
        EXPECT_EQ(status_->lblStatus->text(), QString::fromUtf8(c.mostrado));
    }
    // A form that was never shown already carries the default text.
    TfrmStatus novo;
    EXPECT_EQ(novo.lblStatus->text(), QStringLiteral("Aguarde"));
}

TEST_F(StatusTeste, LarguraSegueOTexto)
{
    // Measured with the label's own font, since the expected width is the text's advance plus 108,
    // kept between 372 and 640.
    const QFontMetrics fm(status_->lblStatus->font());
    const QString medio = QStringLiteral("Conferindo a fila de envio da cópia local com o servidor da loja");
    struct Caso {
        QString texto;
        int largura;
    };
    // The order matters: "Ok" comes after the widest text to prove that the form shrinks back and
    // doesn't only grow.
    const Caso casos[] = {
        {QStringLiteral("Aguarde"), 372},
        {medio, std::clamp(fm.horizontalAdvance(medio) + 108, 372, 640)},
        {QString(120, QLatin1Char('W')), 640},
        {QStringLiteral("Ok"), 372},
    };
    status_->ShowStatus(QStringLiteral("Aguarde"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        status_->UpdateMessage(c.texto);
        EXPECT_EQ(status_->width(), c.largura);
        EXPECT_EQ(status_->height(), 108);
        // The label starts at 80 and ends 18 short of the right edge: a form of 372 has a label of
        // 274, from 80 to 354. The form itself then sits at x = 100 + 428 / 2 = 314.
        EXPECT_EQ(status_->lblStatus->geometry(), QRect(80, (108 - 24) / 2, c.largura - 98, 24));
        // Centred again over the screen behind it.
        EXPECT_EQ(status_->x(), 100 + (800 - c.largura) / 2);
        EXPECT_EQ(status_->y(), 100 + (600 - 108) / 2);
    }
    // Guards the middle case: if the font pushed that text onto either limit, it would only repeat
    // its neighbours and the formula would go untested.
    EXPECT_GT(casos[1].largura, 372);
    EXPECT_LT(casos[1].largura, 640);
}

TEST_F(StatusTeste, BarraDeProgresso)
{
    status_->ShowStatus(QStringLiteral("Gerando relatório"), 10, false);
    EXPECT_TRUE(status_->ComBarra());
    // The progress control stays hidden, so the bar has to be looked for in the form's own pixels.
    // The label moves up from y 42 to 28 to make room.
    EXPECT_FALSE(status_->ProgressBarStatus->isVisible());
    EXPECT_EQ(status_->lblStatus->y(), 108 / 2 - 24 - 2);
    status_->UpdateProgress(5);
    const int w = status_->width();
    // The bar's middle line is at y 71. With 5 of 10 done the fill ends at half the track, so a
    // quarter along is blue and three quarters along is still grey; five pixels lower is already
    // background.
    const int meio = 108 / 2 + 17;
    const int trilha = w - 18 - 80;
    QImage img = status_->grab().toImage();
    EXPECT_EQ(Hex(img.pixel(80 + trilha / 4, meio)), "#0D6EFD");
    EXPECT_EQ(Hex(img.pixel(80 + trilha * 3 / 4, meio)), "#DEE5E6");
    EXPECT_EQ(Hex(img.pixel(80 + trilha * 3 / 4, meio + 5)), "#FFFFFF");

    // Without a maximum: no bar, the text in the middle.
    status_->CloseStatus();
    status_->ShowStatus(QStringLiteral("Aguarde"), 0, false);
    EXPECT_FALSE(status_->ComBarra());
    EXPECT_EQ(status_->lblStatus->y(), (108 - 24) / 2);
    img = status_->grab().toImage();
    // The same point that was blue with the bar. It lies inside the form at any allowed width, so
    // the old track length can be reused.
    EXPECT_EQ(Hex(img.pixel(80 + trilha / 4, meio)), "#FFFFFF");
}

TEST_F(StatusTeste, PontosGiram)
{
    status_->ShowStatus(QStringLiteral("Aguarde"));
    const int fase = status_->Fase();
    // The dot at the phase is solid; the one opposite is at about half strength.
    const auto ponto = [&](int i) {
        // Eight dots stand on a circle of radius 15 around (41, 54), numbered clockwise from the
        // top in steps of 45 degrees. Dot 2, for example, is at (56, 54).
        const double a = i * M_PI / 4;
        const QImage img = status_->grab().toImage();
        return img.pixel(41 + int(std::lround(15 * std::sin(a))), 54 + int(std::lround(-15 * std::cos(a))));
    };
    EXPECT_EQ(Hex(ponto(fase)), "#0D6EFD");
    const QColor oposto(ponto((fase + 4) % 8));
    // Solid blue has red at 13 and the white background at 255, so a value above 53 and below 255
    // means a faded dot that is still drawn.
    EXPECT_GT(oposto.red(), 0x0D + 40);
    EXPECT_LT(oposto.red(), 0xFF);
    // The timer turns it while the queue runs.
    QTest::qWait(300);
    EXPECT_NE(status_->Fase(), fase);
}

TEST_F(StatusTeste, EscureceATelaEClareiaAoFechar)
{
    status_->ShowStatus(QStringLiteral("Aguarde"));
    EXPECT_TRUE(status_->isVisible());
    ASSERT_EQ(JanelasEscurecidas(), QList<QWidget*>{&tela_});
    status_->ShowStatus(QStringLiteral("De novo")); // shown again: still one overlay
    EXPECT_EQ(JanelasEscurecidas(), QList<QWidget*>{&tela_});
    // One close is enough after two calls of ShowStatus; showing again doesn't have to be matched
    // by a second close.
    status_->CloseStatus();
    EXPECT_FALSE(status_->isVisible());
    EXPECT_TRUE(JanelasEscurecidas().isEmpty());

    status_->ShowStatus(QStringLiteral("Aguarde"));
    EXPECT_EQ(JanelasEscurecidas(), QList<QWidget*>{&tela_});
    // Destroying the form without CloseStatus must lift both the overlay and the input hold, or
    // the window would stay blocked.
    status_.reset(); // freed while shown
    EXPECT_TRUE(JanelasEscurecidas().isEmpty());
    EXPECT_FALSE(EntradaRetida());
}

TEST_F(StatusTeste, TeclasECliquesEsperamAOperacao)
{
    int cliques = 0;
    QObject::connect(botao_, &QPushButton::clicked, [&] { ++cliques; });

    status_->ShowStatus(QStringLiteral("Abrindo a cópia"));
    EXPECT_TRUE(EntradaRetida());
    // The scanner reads a code while the operation runs: delivered straight away, posted, and
    // in the middle of the operation's own turns of the queue.
    QTest::keyClicks(entrada_, QStringLiteral("789"));
    // The queue takes ownership of posted events, hence the allocation with new.
    QCoreApplication::postEvent(entrada_, new QKeyEvent(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1"));
    QCoreApplication::postEvent(entrada_, new QKeyEvent(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, "1"));
    QTest::mouseClick(botao_, Qt::LeftButton);
    QCoreApplication::processEvents();
    status_->UpdateMessage(QStringLiteral("Conferindo o servidor"));
    // Changing the text and showing again in mid-operation must not let the held input through.
    status_->ShowStatus(QStringLiteral("Conferindo o servidor"));
    const int fase = status_->Fase();
    QTest::qWait(200); // timers and painting go on
    EXPECT_NE(status_->Fase(), fase);
    QTest::keyClick(entrada_, Qt::Key_2);
    EXPECT_EQ(entrada_->text(), QString());
    EXPECT_EQ(cliques, 0);

    status_->CloseStatus();
    EXPECT_FALSE(EntradaRetida());
    QCoreApplication::processEvents();
    // Input comes out in the order it went in, whichever way it was sent: "789" directly, "1" from
    // the queue, "2" after the wait.
    EXPECT_EQ(entrada_->text(), QStringLiteral("78912"));
    EXPECT_EQ(cliques, 1);

    // After the operation the keys go straight in again.
    QTest::keyClick(entrada_, Qt::Key_3);
    EXPECT_EQ(entrada_->text(), QStringLiteral("789123"));
}

TEST_F(StatusTeste, DialogoAbertoPelaOperacaoRecebeAsTeclas)
{
    status_->ShowStatus(QStringLiteral("Enviando dados da NFe"));
    QTest::keyClick(entrada_, Qt::Key_9); // behind the operation: waits
    QDialog erro(&tela_);
    auto* resposta = new QLineEdit(&erro);
    QString lido;
    // exec() blocks below, so the typing has to be scheduled first and happens inside the dialog's
    // own event loop.
    QTimer::singleShot(20, &erro, [&] {
        QTest::keyClicks(resposta, QStringLiteral("ok"));
        lido = resposta->text();
        QTest::keyClick(resposta, Qt::Key_Escape); // closes the dialog
    });
    // Ends with Accepted, so a dialog that never received Escape fails the check on Rejected
    // instead of hanging the run.
    QTimer::singleShot(5000, &erro, [&] { erro.done(QDialog::Accepted); }); // safety net
    EXPECT_EQ(erro.exec(), QDialog::Rejected);
    EXPECT_EQ(lido, QStringLiteral("ok"));
    // The dialog's keys went through, yet the 9 typed behind it is still held until CloseStatus.
    EXPECT_EQ(entrada_->text(), QString());
    status_->CloseStatus();
    QCoreApplication::processEvents();
    EXPECT_EQ(entrada_->text(), QStringLiteral("9"));
}

TEST_F(StatusTeste, EntradaDeControleDestruidoSeDescarta)
{
    status_->ShowStatus(QStringLiteral("Aguarde"));
    auto* temporario = new QLineEdit(&tela_);
    temporario->show();
    QTest::keyClick(temporario, Qt::Key_5);
    QTest::keyClick(entrada_, Qt::Key_6);
    // Deleted with a key still held for it. That key must be dropped without touching the dead
    // control, while the 6 for the other one still arrives.
    delete temporario;
    status_->CloseStatus();
    QCoreApplication::processEvents();
    EXPECT_EQ(entrada_->text(), QStringLiteral("6"));
}

TEST_F(StatusTeste, DuasEsperasSoltamNoFimDaUltima)
{
    TfrmStatus outro;
    status_->ShowStatus(QStringLiteral("Primeira"));
    outro.ShowStatus(QStringLiteral("Segunda"));
    QTest::keyClick(entrada_, Qt::Key_4);
    outro.CloseStatus();
    // The hold belongs to both forms together: closing one leaves it in place as long as the other
    // is shown.
    EXPECT_TRUE(EntradaRetida());
    QCoreApplication::processEvents();
    EXPECT_EQ(entrada_->text(), QString());
    status_->CloseStatus();
    QCoreApplication::processEvents();
    EXPECT_EQ(entrada_->text(), QStringLiteral("4"));
}

TEST_F(StatusTeste, ModalFechaSoPeloCloseStatus)
{
    // The modal ShowStatus returns only when the form closes, so all steps are queued beforehand.
    // The second delay gives Escape time to take effect, if it had any, before visibility is
    // checked. With the form as context, timers still pending die with it.
    QTimer::singleShot(50, status_.get(), [this] {
        QTest::keyClick(status_.get(), Qt::Key_Escape); // not the operator's way out
        QTimer::singleShot(50, status_.get(), [this] {
            EXPECT_TRUE(status_->isVisible());
            status_->CloseStatus();
        });
    });
    QTimer::singleShot(5000, status_.get(), [this] { status_->done(QDialog::Rejected); }); // safety net
    status_->ShowStatus(QStringLiteral("Fechando o caixa"), 0, true);
    EXPECT_TRUE(status_->Modal());
    EXPECT_FALSE(status_->isVisible());
    // Tells the two ways out apart: the safety net would have left Rejected here.
    EXPECT_EQ(status_->result(), QDialog::Accepted);
}

TEST_F(StatusTeste, InstanciaCompartilhada)
{
    TfrmStatus* s = TfrmStatus::Compartilhado();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(TfrmStatus::Compartilhado(), s);
    s->ShowStatus(QStringLiteral("Enviando cancelamento de NFe..."));
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->lblStatus->text(), QStringLiteral("Enviando cancelamento de NFe"));
    // A caller may write the label itself: the timer lays it out.
    s->lblStatus->setText(QString(100, QLatin1Char('W')));
    // Setting the label's text directly bypasses UpdateMessage, so the new width appears only
    // after the form's timer has run.
    QTest::qWait(200);
    EXPECT_EQ(s->width(), 640);
    // TearDown frees only the fixture's own form, so this one has to be closed here or its overlay
    // and hold would reach the next test.
    s->CloseStatus();
    EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(JanelasEscurecidas().isEmpty());
    EXPECT_FALSE(EntradaRetida());
}

} // namespace
} // namespace kalvo::teste
