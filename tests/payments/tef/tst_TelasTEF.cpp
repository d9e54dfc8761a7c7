/*
 * Shows the operator's TEF windows and works them with key presses, mouse clicks and button
 * clicks, then checks what is displayed, whether the window closed and with which result. The
 * countdown tests replace the theme's clock and call the timer's handler themselves, so no real
 * time passes. Windows are shown without blocking, which lets a test go on acting on them and read
 * the result after they close.
 */
#include "payments/tef/telas/frExibeMensagem.h"
#include "payments/tef/telas/frMenuTEF.h"
#include "payments/tef/telas/frObtemCampo.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uRelogioTema.h"

#include <QApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// The kit's clock, moved by hand.
class Relogio : public ::testing::Test {
protected:
    void SetUp() override { RelogiosTema().Ticks = [this] { return agora; }; }
    // The function set above captures this fixture, so it must not outlive the test.
    void TearDown() override { RelogiosTema().Ticks = nullptr; }
    qint64 agora = 1'000'000;
};

// Finds the button by its object name. The name must exist in the window, as the pointer is used
// unchecked.
QString Legenda(QWidget* f, const char* botao) { return f->findChild<TBotaoBS*>(botao)->Caption(); }

using Mensagem = Relogio;

// From 3000 ms, one second leaves 2000 and shows "OK (2)", the next leaves 1000 and shows "OK
// (1)". Another 500 leaves less than a second, so the window closes as if OK had been pressed.
TEST_F(Mensagem, ContagemFechaSozinhaQuandoFaltaMenosDeUmSegundo)
{
    TFormExibeMensagem f;
    f.SetMensagem("Retire o cartão");
    f.SetTempoEspera(3000);
    f.show();
    EXPECT_TRUE(f.tEspera->isActive());
    agora += 1000;
    f.tEsperaTimer();
    EXPECT_EQ(Legenda(&f, "btOK"), "OK (2)");
    agora += 1000;
    f.tEsperaTimer();
    EXPECT_EQ(Legenda(&f, "btOK"), "OK (1)");
    EXPECT_TRUE(f.isVisible());
    agora += 500;
    f.tEsperaTimer();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), TTelaTEF::mrOk);
}

// A click on the text drops the count from the caption. Five more seconds, well past the original
// limit, then close nothing.
TEST_F(Mensagem, CliqueNaMensagemParaAContagem)
{
    TFormExibeMensagem f;
    f.SetMensagem("Retire o cartão");
    f.SetTempoEspera(3000);
    f.show();
    agora += 1000;
    f.tEsperaTimer();
    QTest::mouseClick(f.lblMensagem, Qt::LeftButton);
    EXPECT_EQ(Legenda(&f, "btOK"), "OK");
    agora += 5000;
    f.tEsperaTimer();
    EXPECT_TRUE(f.isVisible()); // waits for the operator now
    QTest::keyClick(&f, Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), TTelaTEF::mrOk);
}

TEST_F(Mensagem, SemContagemSoOkOuEnterFecham)
{
    // Zero and negative times both mean no countdown, so even a direct call to the handler a
    // minute later leaves the window open.
    for (int tempo : {0, -5}) {
        SCOPED_TRACE(tempo);
        TFormExibeMensagem f;
        f.SetTempoEspera(tempo);
        f.show();
        EXPECT_FALSE(f.tEspera->isActive());
        agora += 60'000;
        f.tEsperaTimer();
        EXPECT_TRUE(f.isVisible());
        QTest::keyClick(&f, Qt::Key_Enter, Qt::ShiftModifier); // with Shift it is not OK
        EXPECT_TRUE(f.isVisible());
        QTest::keyClick(&f, Qt::Key_Enter);
        EXPECT_FALSE(f.isVisible());
    }
}

TEST_F(Mensagem, QuebrasDeLinhaAumentamAJanela)
{
    TFormExibeMensagem f;
    f.SetMensagem("uma linha");
    const int base = f.height();
    // Each "\r\n" counts as one break, not two: three lines add two line heights to the one-line
    // window.
    f.SetMensagem("primeira\r\nsegunda\r\nterceira");
    EXPECT_EQ(f.height(), base + 2 * QFontMetrics(f.lblMensagem->font()).height());
    EXPECT_EQ(f.Cabecalho()->Titulo(), "Mensagem do TEF");
}

// A prompt shown and typed into, the keys going to its edit.
void Digitar(TFormObtemCampo& f, const QString& texto)
{
    // A later call goes on typing into the prompt already shown, as LetrasSomente does.
    if (!f.isVisible())
        f.show();
    f.edtResposta->setFocus();
    QTest::keyClicks(f.edtResposta, texto);
}

// Digits enter from the right and the last two are the cents, so 1234 shows as 12,34. The answer
// has a decimal point and neither currency sign nor thousands separator.
TEST(ObtemCampo, DinheiroEDecimal)
{
    struct Caso { TTipoCampo tipo; const char* digitos; const char* mostra; const char* responde; };
    const Caso casos[] = {
        {tcoCurrency, "1234", "R$ 12,34", "12.34"},
        {tcoCurrency, "123456", "R$ 1.234,56", "1234.56"},
        {tcoDecimal, "123456", "1234,56", "1234.56"},
        {tcoCurrency, "12a,3", "R$ 1,23", "1.23"}, // only digits pass
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitos);
        TFormObtemCampo f;
        f.SetTipoCampo(c.tipo);
        f.show();
        EXPECT_EQ(f.edtResposta->text(), c.tipo == tcoCurrency ? "R$ 0,00" : "0,00");
        Digitar(f, c.digitos);
        EXPECT_EQ(f.edtResposta->text(), c.mostra);
        EXPECT_EQ(f.Resposta(), c.responde);
        // The cursor must end up after the reformatted text, or the next digit would go in the
        // wrong place.
        EXPECT_EQ(f.edtResposta->cursorPosition(), f.edtResposta->text().size());
    }
}

// Each @ becomes * and stands for one typed character. Five of them set both the minimum and the
// maximum, and the point is shown but left out of the answer.
TEST(ObtemCampo, MascaraDaOsTamanhos)
{
    TFormObtemCampo f;
    f.SetMascara("@@.@@@");
    EXPECT_EQ(f.Mascara(), "**.***");
    f.show();
    EXPECT_EQ(f.TamanhoMinimo(), 5);
    EXPECT_EQ(f.TamanhoMaximo(), 5);
    Digitar(f, "123456"); // the sixth is refused
    EXPECT_EQ(f.edtResposta->text(), "12.345");
    EXPECT_EQ(f.Resposta(), "12345");
}

TEST(ObtemCampo, LetrasSomente)
{
    TFormObtemCampo f;
    f.SetTipoCampo(tcoAlfa);
    Digitar(f, "a1b");
    // a letter outside a-z, typed as the keyboard sends it
    QKeyEvent cedilha(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("ç"));
    // Sent straight to the edit and refused like the digit before it, so only a, b and c remain,
    // in capitals.
    QApplication::sendEvent(f.edtResposta, &cedilha);
    Digitar(f, "c");
    EXPECT_EQ(f.Resposta(), "ABC");
}

// Hiding changes only what is displayed. The answer still holds what was typed.
TEST(ObtemCampo, OcultoMostraAsteriscosEResponde)
{
    TFormObtemCampo f;
    f.SetOcultar(true);
    Digitar(f, "4321");
    EXPECT_EQ(f.edtResposta->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.edtResposta->displayText(), "****");
    EXPECT_EQ(f.Resposta(), "4321");
}

// With too few characters, Enter does nothing while the OK button explains why. Both leave the
// prompt open.
TEST(ObtemCampo, TamanhoMinimoSeguraEnterEAvisaNoOk)
{
    TFormObtemCampo f;
    f.SetTamanhoMinimo(4);
    Digitar(f, "123");
    QTest::keyClick(f.edtResposta, Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());

    QString aviso;
    // Scheduled before the click, because the warning is modal and Click does not return until it
    // closes. The timer fires inside the warning's own event loop, reads its labels and dismisses
    // it.
    QTimer::singleShot(50, [&] {
        QPointer<QWidget> d = QApplication::activeModalWidget();
        ASSERT_TRUE(d);
        for (auto* l : d->findChildren<QLabel*>())
            aviso += l->text() + '\n';
        static_cast<QDialog*>(d.data())->done(0);
    });
    f.findChild<TBotaoBS*>("btOK")->Click();
    EXPECT_TRUE(aviso.contains("O Tamanho Mínimo para este campo e: 4")) << aviso.toStdString();
    EXPECT_TRUE(f.isVisible());

    // The fourth character reaches the minimum, and the same Enter is now accepted.
    QTest::keyClicks(f.edtResposta, "4");
    QTest::keyClick(f.edtResposta, Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), TTelaTEF::mrOk);
    EXPECT_EQ(f.Resposta(), "1234");
}

// A row with a key presses it and ignores the button name, which is how Escape is shown to equal
// btCancelar.
TEST(ObtemCampo, BotoesDaoOsResultados)
{
    struct Caso { const char* botao; int tecla; int resultado; };
    const Caso casos[] = {
        {"btVoltar", 0, TTelaTEF::mrVoltar},
        {"btCancelar", 0, TTelaTEF::mrCancelar},
        {"", Qt::Key_Escape, TTelaTEF::mrCancelar},
        {"btOK", 0, TTelaTEF::mrOk},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.botao);
        TFormObtemCampo f;
        f.show();
        if (c.tecla)
            QTest::keyClick(f.edtResposta, Qt::Key(c.tecla));
        else
            f.findChild<TBotaoBS*>(c.botao)->Click();
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.result(), c.resultado);
    }
}

TEST(ObtemCampo, TituloComQuebrasAumentaAJanela)
{
    TFormObtemCampo f;
    f.SetTitulo("CPF");
    const int base = f.height();
    // A lone "\r" also breaks the line, adding one line height.
    f.SetTitulo("Digite\rO CPF");
    EXPECT_EQ(f.height(), base + QFontMetrics(f.lblTitulo->font()).height());
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Entre com a Informação"));
    EXPECT_GE(f.minimumWidth(), 420);
}

// Key 2 selects index 1 in both passes. With shortcuts it also confirms and closes, without them
// it only moves the selection.
TEST(MenuTEF, AtalhoDeDigitoEscolheEConfirma)
{
    for (bool atalhos : {true, false}) {
        SCOPED_TRACE(atalhos);
        TFormMenuTEF f;
        f.SetTitulo("Forma de pagamento");
        f.SetOpcoes({QString::fromUtf8("1 - Crédito"), QString::fromUtf8("2 - Débito")});
        f.SetUsaTeclasDeAtalho(atalhos);
        f.show();
        QTest::keyClick(f.lbOpcoes, Qt::Key_2);
        EXPECT_EQ(f.ItemSelecionado(), 1);
        EXPECT_EQ(f.isVisible(), !atalhos);
        if (atalhos)
            EXPECT_EQ(f.result(), TTelaTEF::mrOk);
    }
}

TEST(MenuTEF, AbreNaPrimeiraOpcaoEEnterConfirma)
{
    TFormMenuTEF f;
    f.SetOpcoes({"A", "B", "C"});
    // The choice made before showing does not last: the menu opens on index 0, so one Down leads
    // to index 1.
    f.SetItemSelecionado(2);
    f.show();
    EXPECT_EQ(f.ItemSelecionado(), 0);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Selecione uma opção"));
    QTest::keyClick(f.lbOpcoes, Qt::Key_Down); // not a digit: moves only
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(f.lbOpcoes, Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), TTelaTEF::mrOk);
    EXPECT_EQ(f.ItemSelecionado(), 1);

    TFormMenuTEF g;
    g.SetOpcoes({"A"});
    g.show();
    QTest::keyClick(g.lbOpcoes, Qt::Key_Escape);
    EXPECT_EQ(g.result(), TTelaTEF::mrCancelar);
    // A menu with no options still opens and can be left with btVoltar, its selected index being
    // -1.
    TFormMenuTEF h;
    h.show();
    h.findChild<TBotaoBS*>("btVoltar")->Click();
    EXPECT_EQ(h.result(), TTelaTEF::mrVoltar);
    EXPECT_EQ(h.ItemSelecionado(), -1);
}

} // namespace
