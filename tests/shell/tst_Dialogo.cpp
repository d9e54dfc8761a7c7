/*
 * Drives the modal dialogs from inside and checks what they answer, how they are laid out and what
 * they log. A Responder must exist before the dialog is opened, because Confirmar, Escolher,
 * PedirTexto and the Mostrar routines return only once it closes; its callback receives the open
 * form, reads it and presses the keys. What the callback sees is copied to locals where it is
 * checked after the call, together with the return value and the last log line from UltimaTela.
 * The closing tests call the justification validator, the line splitter and the dialog caption
 * directly, with no form.
 */
#include "ApoioDialogo.h"

#include "base/Excecoes.h"

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <vector>

namespace kalvo::teste {
namespace {

using Dialogo = DialogoTeste;

// The keys pressed on a Confirmar, from its yes button focused.
struct CasoConfirmar {
    const char* nome;
    // Pressed in order on the same form, so an arrow moves the focus that the following Enter or
    // Space then acts on.
    std::vector<Qt::Key> teclas;
    bool esperado;
    // Tail of the log line in UTF-8, hence the fromUtf8 at the comparison: "Não" is not plain
    // ASCII.
    const char* log;
};

// The no button is at the left and yes at the right. One arrow in either direction therefore lands
// on no, since Right wraps past the end, and two Lefts come back to yes.
TEST_F(Dialogo, TeclasDoConfirmar)
{
    const CasoConfirmar casos[] = {
        {"Enter on yes", {Qt::Key_Return}, true, " | respondeu: Sim"},
        {"keypad Enter", {Qt::Key_Enter}, true, " | respondeu: Sim"},
        {"Space on yes", {Qt::Key_Space}, true, " | respondeu: Sim"},
        {"Esc", {Qt::Key_Escape}, false, " | saiu sem responder"},
        {"Left then Enter", {Qt::Key_Left, Qt::Key_Return}, false, " | respondeu: Não"},
        {"Right wraps to no", {Qt::Key_Right, Qt::Key_Space}, false, " | respondeu: Não"},
        {"Left twice wraps to yes", {Qt::Key_Left, Qt::Key_Left, Qt::Key_Return}, true, " | respondeu: Sim"},
    };
    for (const CasoConfirmar& c : casos) {
        SCOPED_TRACE(c.nome);
        Responder r([&](TFormDialogo* f) {
            for (Qt::Key t : c.teclas)
                Tecla(f, t);
        });
        EXPECT_EQ(Confirmar(QStringLiteral("Confirmação"), QStringLiteral("Excluir o item?")), c.esperado);
        // Where false is expected, the return value alone would not prove that a dialog appeared
        // and was closed by the keys.
        EXPECT_TRUE(r.Viu());
        EXPECT_FALSE(r.FicouAberto());
        EXPECT_EQ(UltimaTela(), QStringLiteral("[INFO ] u=0 e=0 | Confirmação | Excluir o item?") + QString::fromUtf8(c.log));
    }
}

// The close icon counts as Esc: the result is false, but the log says that nobody answered instead
// of recording a no.
TEST_F(Dialogo, ConfirmarPeloIconeDeFechar)
{
    Responder r([](TFormDialogo* f) {
        auto* fechar = f->findChild<TBotaoIcone*>(QStringLiteral("botaoFechar"));
        ASSERT_NE(fechar, nullptr);
        EXPECT_EQ(fechar->Hint(), QStringLiteral("Fechar (Esc)"));
        QTest::mouseClick(fechar, Qt::LeftButton);
    });
    EXPECT_FALSE(Confirmar(QStringLiteral("Sair"), QStringLiteral("Sair da tela?"), {.sim = QStringLiteral("Sair")}));
    EXPECT_TRUE(UltimaTela().endsWith(QStringLiteral(" | saiu sem responder")));
}

TEST_F(Dialogo, BotoesDoConfirmar)
{
    // Both start with a style other than the expected one, so a callback that never ran cannot
    // pass.
    TEstiloBotao estiloSim = ebSecundario, estiloNao = ebPrimario;
    QStringList legendas;
    Responder r([&](TFormDialogo* f) {
        // The count is asserted before indexing; a wrong number of buttons ends the callback here
        // instead of reading past the list.
        ASSERT_EQ(f->Botoes().size(), 2);
        legendas = {f->Botoes()[0]->Caption(), f->Botoes()[1]->Caption()};
        estiloNao = f->Botoes()[0]->Estilo();
        estiloSim = f->Botoes()[1]->Estilo();
        EXPECT_LT(f->Botoes()[0]->x(), f->Botoes()[1]->x()) << "yes at the right";
        // The focus starts on yes even with perigo set, which changes the style of the button and
        // not the default answer.
        EXPECT_EQ(f->focusWidget(), f->Botoes()[1]);
        Tecla(f, Qt::Key_Escape);
    });
    Confirmar(QStringLiteral("Excluir"), QStringLiteral("Excluir?"),
              {.sim = QStringLiteral("Excluir"), .nao = QStringLiteral("Manter"), .perigo = true});
    EXPECT_EQ(legendas, (QStringList{QStringLiteral("Manter"), QStringLiteral("Excluir")}));
    EXPECT_EQ(estiloSim, ebPerigo);
    EXPECT_EQ(estiloNao, ebSecundario);
}

TEST_F(Dialogo, MensagensDeUmBotao)
{
    struct Caso {
        // The four routines share this signature. A pointer carries no default arguments, so the
        // call below has to pass the empty options itself.
        int (*rotina)(const QString&, const QString&, const TOpcoesMensagem&);
        TTipoDialogo tipo;
        const char* botao;
        TEstiloBotao estilo;
        const char* nivel;
    };
    // Success has its own type and button style but is logged as INFO, the same level as a plain
    // notice.
    const Caso casos[] = {
        {MostrarInfo, tdInfo, "Entendi", ebPrimario, "[INFO ]"},
        {MostrarAviso, tdAviso, "Entendi", ebPrimario, "[AVISO]"},
        {MostrarErro, tdErro, "Fechar", ebPerigo, "[ERRO ]"},
        {MostrarSucesso, tdSucesso, "Entendi", ebSucesso, "[INFO ]"},
    };
    for (const Caso& c : casos) {
        // The type is part of the trace because three of the rows share the caption "Entendi".
        SCOPED_TRACE(c.botao + std::to_string(c.tipo));
        for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Escape}) {
            Responder r([&](TFormDialogo* f) {
                EXPECT_EQ(f->Tipo(), c.tipo);
                ASSERT_EQ(f->Botoes().size(), 1);
                EXPECT_EQ(f->Botoes()[0]->Caption(), QLatin1String(c.botao));
                EXPECT_EQ(f->Botoes()[0]->Estilo(), c.estilo);
                EXPECT_EQ(f->windowTitle(), QStringLiteral("Kalvo"));
                Tecla(f, tecla);
            });
            // Enter answers with the index of the only button, 0, while Esc gives -1, so even a
            // one-button message tells the two apart.
            EXPECT_EQ(c.rotina(QStringLiteral("Título"), QStringLiteral("Texto"), {}), tecla == Qt::Key_Return ? 0 : -1);
            // One button: the answer is not written.
            EXPECT_EQ(UltimaTela(), QLatin1String(c.nivel) + QStringLiteral(" u=0 e=0 | Título | Texto"));
        }
    }
}

// Without a padrao no button has the focus and TagPadrao is -1, so Enter has nothing to press and
// only the Esc that follows ends the dialog.
TEST_F(Dialogo, EscolherSemPadrao)
{
    const QStringList botoes{QStringLiteral("Cupom"), QStringLiteral("A4"), QStringLiteral("Nenhum")};
    bool ficou = false;
    Responder r([&](TFormDialogo* f) {
        for (TBotaoBS* b : f->Botoes())
            EXPECT_FALSE(b->hasFocus());
        EXPECT_EQ(f->TagPadrao(), -1);
        Tecla(f, Qt::Key_Return);
        // Lets a pending close take effect before the visibility is read; otherwise a form about
        // to close could still look open.
        QApplication::processEvents();
        ficou = f->isVisible(); // Enter answers nothing
        Tecla(f, Qt::Key_Escape);
    });
    EXPECT_EQ(Escolher(QStringLiteral("Impressão"), QStringLiteral("Imprimir como?"), botoes), -1);
    EXPECT_TRUE(ficou);
    EXPECT_TRUE(UltimaTela().endsWith(QStringLiteral("Imprimir como? | saiu sem responder")));
}

TEST_F(Dialogo, EscolherComPadraoEClique)
{
    const QStringList botoes{QStringLiteral("Cupom"), QStringLiteral("A4"), QStringLiteral("Nenhum")};
    {
        // The inner block ends this Responder before the next one is created for the second
        // dialog.
        Responder r([](TFormDialogo* f) {
            // Buttons from the left in the order given.
            EXPECT_LT(f->Botoes()[0]->x(), f->Botoes()[1]->x());
            EXPECT_LT(f->Botoes()[1]->x(), f->Botoes()[2]->x());
            // padrao is a zero-based index: 2 is "Nenhum", which takes the primary style and is
            // what Enter answers.
            EXPECT_EQ(f->Botoes()[2]->Estilo(), ebPrimario);
            EXPECT_EQ(f->Botoes()[0]->Estilo(), ebSecundario);
            Tecla(f, Qt::Key_Return);
        });
        EXPECT_EQ(Escolher(QStringLiteral("Impressão"), QStringLiteral("Como?"), botoes, {.padrao = 2}), 2);
    }
    EXPECT_TRUE(UltimaTela().endsWith(QStringLiteral(" | respondeu: Nenhum")));
    {
        // A click answers with the button clicked, index 1, whatever the default is.
        Responder r([](TFormDialogo* f) { QTest::mouseClick(f->Botoes()[1], Qt::LeftButton, {}, QPoint(20, 20)); });
        EXPECT_EQ(Escolher(QStringLiteral("Impressão"), QStringLiteral("Como?"), botoes, {.padrao = 2}), 1);
    }
}

TEST_F(Dialogo, MedidasSemDetalhes)
{
    QRect geo;
    QList<QRect> botoes;
    Responder r([&](TFormDialogo* f) {
        geo = f->geometry();
        for (TBotaoBS* b : f->Botoes())
            botoes.append(b->geometry());
        // With no detalhes given the box takes no height and its memo is not even created, while
        // the nota does get its label.
        EXPECT_EQ(f->AltDetalhe(), 0);
        EXPECT_EQ(f->findChild<QPlainTextEdit*>(), nullptr);
        EXPECT_NE(f->findChild<QLabel*>(QStringLiteral("rotuloNota")), nullptr);
        Tecla(f, Qt::Key_Escape);
    });
    Confirmar(QStringLiteral("T"), QStringLiteral("Uma linha."), {.nota = QStringLiteral("Rodapé")});
    EXPECT_EQ(geo.width(), 620);
    ASSERT_EQ(botoes.size(), 2);
    // From the right edge less 24, 10 apart, 46 high, 59 above the bottom, at least 126 wide.
    EXPECT_EQ(botoes[1].right() + 1, 620 - 24);
    EXPECT_EQ(botoes[0].right() + 1, botoes[1].left() - 10);
    for (const QRect& b : botoes) {
        EXPECT_EQ(b.height(), 46);
        // With a height of 46, a top 59 above the bottom leaves 13 pixels free under the buttons.
        EXPECT_EQ(b.top(), geo.height() - 59);
        EXPECT_GE(b.width(), 126);
    }
}

// Five choices as the contingency question gives them: the form widens so none is cut.
TEST_F(Dialogo, MuitosBotoesCabemNaJanela)
{
    QRect geo;
    QList<QRect> botoes;
    Responder r([&](TFormDialogo* f) {
        geo = f->geometry();
        for (TBotaoBS* b : f->Botoes())
            botoes.append(b->geometry());
        Tecla(f, Qt::Key_Escape);
    });
    Escolher(QStringLiteral("Sefaz SP sem resposta"), QStringLiteral("Como emitir a NF-e número 1?"),
             {QStringLiteral("Aguardar"), QStringLiteral("Enviar normal"), QStringLiteral("FS-DA"), QStringLiteral("EPEC"),
              QStringLiteral("SVC-AN")});
    ASSERT_EQ(botoes.size(), 5);
    // Five buttons of at least 126 with four gaps of 10 and two margins of 24 need 630 + 40 + 48 =
    // 718, more than the usual 620.
    EXPECT_GT(geo.width(), 620);
    // Widening must be enough to keep the leftmost button inside the margin, since the row is laid
    // out from the right edge.
    EXPECT_GE(botoes[0].left(), 24);
    EXPECT_EQ(botoes[4].right() + 1, geo.width() - 24);
}

TEST_F(Dialogo, CaixaDeDetalhes)
{
    struct Caso {
        int linhas;
        int largura; // characters of each line
        int altura;  // of the box; 0: between the limits
        int larguraForm;
    };
    // The rows pin the limits: one line still gets the minimum height of 90, 200 lines stop at
    // 360, and long lines widen the form from 620 to 940.
    const Caso casos[] = {
        {1, 10, 90, 620},
        {200, 10, 360, 620},
        {3, 400, 90, 940}, // wide lines: the form grows to its limit
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linhas);
        QStringList detalhes;
        for (int i = 0; i < c.linhas; ++i)
            detalhes.append(QString(c.largura, QLatin1Char('x')));
        // Values no form can have, so a callback that did not run shows up as a failure.
        int altura = -1, largura = -1;
        bool barraH = false;
        Responder r([&](TFormDialogo* f) {
            altura = f->AltDetalhe();
            largura = f->width();
            auto* memo = f->findChild<QPlainTextEdit*>(QStringLiteral("memoDetalhes"));
            ASSERT_NE(memo, nullptr);
            // The memo sits inside the frame of the box, 6 in from its sides and 5 from its top
            // and bottom. At a form width of 620 that gives x 30 and a width of 560; at 940 the
            // width is 880.
            EXPECT_EQ(memo->geometry(), QRect(30, f->TopoDetalhe() + 5, f->width() - 48 - 12, f->AltDetalhe() - 10));
            barraH = memo->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
            Tecla(f, Qt::Key_Escape);
        });
        MostrarErro(QStringLiteral("Falha"), QStringLiteral("Veja"), {.detalhes = detalhes});
        EXPECT_EQ(altura, c.altura);
        EXPECT_EQ(largura, c.larguraForm);
        // Only the row with lines of 400 characters is expected to have the horizontal bar
        // switched on.
        EXPECT_EQ(barraH, c.largura == 400);
    }
}

// Sixty lines are too tall for a label, so the text moves to a memo whose height stops at 300, and
// the usual label must be absent.
TEST_F(Dialogo, TextoLongoViraMemo)
{
    QString texto;
    for (int i = 0; i < 60; ++i)
        texto += QStringLiteral("Linha %1 de um texto comprido.\n").arg(i);
    int altura = 0;
    Responder r([&](TFormDialogo* f) {
        auto* memo = f->findChild<QPlainTextEdit*>(QStringLiteral("memoTexto"));
        ASSERT_NE(memo, nullptr);
        altura = memo->height();
        EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("rotuloTexto")), nullptr);
        // Enter still has to answer with the button, giving 0, although the form now holds a memo.
        Tecla(f, Qt::Key_Return);
    });
    EXPECT_EQ(MostrarInfo(QStringLiteral("Longo"), texto), 0);
    EXPECT_EQ(altura, 300);
}

TEST_F(Dialogo, TituloLongoCortadoComReticencias)
{
    QString visto;
    Responder r([&](TFormDialogo* f) {
        // The label holds the shortened text itself, so the cut can be measured in characters
        // against the 300 of the title.
        visto = f->findChild<QLabel*>(QStringLiteral("rotuloTitulo"))->text();
        Tecla(f, Qt::Key_Escape);
    });
    const QString titulo(300, QLatin1Char('M'));
    MostrarInfo(titulo, QStringLiteral("x"));
    EXPECT_TRUE(visto.endsWith(QChar(0x2026)));
    EXPECT_LT(visto.size(), titulo.size());
    EXPECT_TRUE(UltimaTela().contains(titulo)) << "the log keeps the whole title";
}

TEST_F(Dialogo, CabecalhoArrastaAJanela)
{
    QPoint antes, depoisCabecalho, depoisCorpo;
    Responder r([&](TFormDialogo* f) {
        antes = f->pos();
        QTest::mousePress(f, Qt::LeftButton, {}, QPoint(300, 40));
        QTest::mouseMove(f, QPoint(340, 60));
        QTest::mouseRelease(f, Qt::LeftButton, {}, QPoint(340, 60));
        depoisCabecalho = f->pos();
        // The press at y 100 is below the header, so the same movement that dragged the window
        // before must now leave it in place.
        QTest::mousePress(f, Qt::LeftButton, {}, QPoint(300, 100));
        QTest::mouseMove(f, QPoint(340, 120));
        QTest::mouseRelease(f, Qt::LeftButton, {}, QPoint(340, 120));
        depoisCorpo = f->pos();
        Tecla(f, Qt::Key_Escape);
    });
    MostrarInfo(QStringLiteral("Arrastar"), QStringLiteral("Pelo cabeçalho"));
    // The window follows the pointer one to one: from (300, 40) to (340, 60) is 40 across and 20
    // down.
    EXPECT_EQ(depoisCabecalho - antes, QPoint(40, 20));
    EXPECT_EQ(depoisCorpo, depoisCabecalho) << "the body does not drag";
}

TEST_F(Dialogo, EscureceAJanelaPorTras)
{
    QMainWindow principal;
    principal.resize(800, 600);
    principal.show();
    principal.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&principal));
    for (bool escurecer : {true, false}) {
        SCOPED_TRACE(escurecer);
        EscurecerDialogos = escurecer;
        QList<QWidget*> durante;
        QWidget* pai = nullptr;
        Responder r([&](TFormDialogo* f) {
            // Read while the dialog is up, because the dimming is gone again by the time the call
            // returns.
            durante = JanelasEscurecidas();
            pai = f->parentWidget();
            Tecla(f, Qt::Key_Escape);
        });
        MostrarAviso(QStringLiteral("Aviso"), QStringLiteral("Atenção"));
        EXPECT_EQ(durante, escurecer ? QList<QWidget*>{&principal} : QList<QWidget*>{});
        // The active window becomes the parent in both rounds, whether or not it is dimmed.
        EXPECT_EQ(pai, &principal);
        EXPECT_TRUE(JanelasEscurecidas().isEmpty()) << "undimmed afterwards";
    }
    EscurecimentoAtivo = true;
}

// valor goes both ways: it fills the field at the start, receives the trimmed text on Enter and
// keeps its old content on Esc.
TEST_F(Dialogo, PedirTextoConfirmaECancela)
{
    struct Caso {
        const char* nome;
        const char* digitado;
        Qt::Key tecla;
        bool esperado;
        const char* valor;
        const char* log;
    };
    const Caso casos[] = {
        {"Enter", "  ABC123  ", Qt::Key_Return, true, "ABC123", "Motivo | resposta: ABC123"},
        {"Esc", "ABC", Qt::Key_Escape, false, "antes", "Motivo | cancelado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QString valor = QStringLiteral("antes");
        Responder r([&](TFormDialogo* f) {
            ASSERT_NE(f->Campo(), nullptr);
            EXPECT_EQ(f->focusWidget(), f->Campo());
            EXPECT_EQ(f->Campo()->text(), QStringLiteral("antes"));
            EXPECT_EQ(f->width(), 620);
            // The field spans the form less a margin of 24 on each side: 620 - 48 = 572.
            EXPECT_EQ(f->CaixaCampo().size(), QSize(572, 44));
            EXPECT_EQ(f->Botoes()[1]->Caption(), QStringLiteral("Enter · Gravar"));
            EXPECT_EQ(f->Botoes()[0]->Caption(), QStringLiteral("Esc · Cancelar"));
            // The field opens with "antes" in it, so it is emptied or that text could end up in
            // the answer.
            f->Campo()->clear();
            Digitar(f, QString::fromUtf8(c.digitado));
            Tecla(f, c.tecla);
        });
        EXPECT_EQ(PedirTexto(QStringLiteral("Motivo"), QStringLiteral("Digite o motivo"), valor,
                             {.botaoOk = QStringLiteral("Gravar")}),
                  c.esperado);
        EXPECT_EQ(valor, QString::fromUtf8(c.valor));
        EXPECT_EQ(UltimaTela(), QStringLiteral("[INFO ] u=0 e=0 | ") + QString::fromUtf8(c.log));
    }
}

TEST_F(Dialogo, PedirTextoComValidador)
{
    QString valor;
    // Each flag starts at the opposite of what is expected, so it passes only if the callback
    // really set it.
    bool okAntes = true, okDepois = false, abertoAposEnter = false;
    QString estadoAntes, estadoDepois;
    Responder r([&](TFormDialogo* f) {
        okAntes = f->BotaoOk()->isEnabled();
        estadoAntes = f->Estado()->text();
        Digitar(f, QStringLiteral("curto"));
        Tecla(f, Qt::Key_Return);
        QApplication::processEvents();
        abertoAposEnter = f->isVisible();
        // This is added to the "curto" already in the field, 5 + 85 = 90 characters, enough both
        // for the validator and for the log to cut at 80.
        Digitar(f, QStringLiteral(" mas agora suficiente e bem mais longo que oitenta caracteres para ver o corte do log"));
        okDepois = f->BotaoOk()->isEnabled();
        estadoDepois = f->Estado()->text();
        Tecla(f, Qt::Key_Return);
    });
    EXPECT_TRUE(PedirTexto(QStringLiteral("Cancelar NFC-e"), QStringLiteral("Justificativa"), valor,
                           {.destaque = QStringLiteral("Nota 123"), .validar = ValidarJustificativaSefaz}));
    EXPECT_FALSE(okAntes) << "the validator runs before the dialog shows";
    EXPECT_EQ(estadoAntes, QStringLiteral("Informe o motivo, com no mínimo 15 caracteres."));
    EXPECT_TRUE(abertoAposEnter) << "Enter does nothing while the validator holds OK";
    EXPECT_TRUE(okDepois);
    EXPECT_TRUE(estadoDepois.startsWith(QStringLiteral("Justificativa com ")));
    EXPECT_EQ(UltimaTela(), QStringLiteral("[INFO ] u=0 e=0 | Cancelar NFC-e | resposta: ") + valor.left(80));
    // Keeps the check above meaningful: with 80 characters or fewer, left(80) would be the whole
    // text and no cut would be tested.
    EXPECT_GT(valor.size(), 80);
}

TEST_F(Dialogo, PedirTextoSoDigitosELimite)
{
    QString valor;
    Responder r([](TFormDialogo* f) {
        // Letters are dropped before the limit applies. If they counted, the first five characters
        // "12a34" would leave only 1234.
        Digitar(f, QStringLiteral("12a34b5678"));
        Tecla(f, Qt::Key_Return);
    });
    EXPECT_TRUE(PedirTexto(QStringLiteral("CPF"), QStringLiteral("Só números"), valor,
                           {.tamanhoMaximo = 5, .soDigitos = true}));
    EXPECT_EQ(valor, QStringLiteral("12345"));
}

TEST_F(Dialogo, ValidadorQueFalhaNaPrimeiraVez)
{
    QMainWindow principal;
    principal.show();
    // Gives the dialog a window to dim, so that the empty list at the end says something about the
    // clean-up.
    DefinirJanelaPrincipal(&principal);
    QString valor;
    // Closes the form in case it does show, so that a failure does not leave the run waiting.
    Responder r([](TFormDialogo* f) { f->reject(); });
    const auto pedir = [&] {
        TOpcoesPedirTexto opcoes;
        opcoes.validar = [](const QString&, TEstadoCampo&) { throw Exception(QStringLiteral("quebrou")); };
        PedirTexto(QStringLiteral("X"), QStringLiteral("Y"), valor, opcoes);
    };
    EXPECT_THROW(pedir(), Exception);
    EXPECT_FALSE(r.Viu()) << "the dialog never showed";
    EXPECT_TRUE(JanelasEscurecidas().isEmpty()) << "and the dimming went with it";
    // principal is a local, so the remembered pointer is cleared before the window is destroyed.
    DefinirJanelaPrincipal(nullptr);
}

TEST(JustificativaSefaz, PorTamanho)
{
    struct Caso {
        QString texto;
        const char* estado;
        TTipoDialogo nivel;
        bool libera;
    };
    // The length counts without the outer spaces: two spaces, 14 letters and two spaces make 18
    // characters but still lack 1. The rows around the limit of 15 also pin the singular wording
    // when exactly one is missing.
    const Caso casos[] = {
        {QString(), "Informe o motivo, com no mínimo 15 caracteres.", tdInfo, false},
        {QStringLiteral("   "), "Informe o motivo, com no mínimo 15 caracteres.", tdInfo, false},
        {QString(1, u'a'), "Faltam 14 caracteres para a Sefaz aceitar.", tdInfo, false},
        {QString(13, u'a'), "Faltam 2 caracteres para a Sefaz aceitar.", tdInfo, false},
        {QString(14, u'a'), "Falta 1 caractere para a Sefaz aceitar.", tdInfo, false},
        {QStringLiteral("  ") + QString(14, u'a') + QStringLiteral("  "), "Falta 1 caractere para a Sefaz aceitar.", tdInfo, false},
        {QString(15, u'a'), "Justificativa com 15 caracteres - tamanho aceito pela Sefaz.", tdSucesso, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        // A new state for each case, so that nothing set by the previous call can carry over.
        TEstadoCampo e;
        ValidarJustificativaSefaz(c.texto, e);
        EXPECT_EQ(e.Texto, QString::fromUtf8(c.estado));
        EXPECT_EQ(e.Nivel, c.nivel);
        EXPECT_EQ(e.Libera, c.libera);
    }
}

TEST(TextoEmLinhas, QuebrasDeTodoTipo)
{
    // The pair \r\n is one break, not two, or an empty line would appear between a and b; \n and
    // \r alone break as well.
    EXPECT_EQ(TextoEmLinhas(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(TextoEmLinhas(QStringLiteral("só uma")), QStringList{QStringLiteral("só uma")});
}

TEST(LegendaDosDialogos, NomeDoPrograma)
{
    struct Caso {
        const char* aplicacao;
        const char* legenda;
    };
    // A path is cut at either kind of slash and .exe is dropped in any case, so the second row
    // gives "Kalvo". A name with a space stays whole.
    const Caso casos[] = {
        {"/opt/kalvo/kalvo", "kalvo"},
        {"C:\\Kalvo\\Kalvo.exe", "Kalvo"},
        {"KALVO.EXE", "KALVO"},
        {"Kalvo Loja", "Kalvo Loja"},
    };
    // The application name belongs to the whole process, so it is saved here and put back at the
    // end for the other tests.
    const QString antes = QCoreApplication::applicationName();
    for (const Caso& c : casos) {
        // An empty title clears the one set earlier, and only then does the caption come from the
        // application name.
        DefinirLegendaDosDialogos({});
        QCoreApplication::setApplicationName(QString::fromUtf8(c.aplicacao));
        EXPECT_EQ(LegendaDosDialogos(), QString::fromUtf8(c.legenda)) << c.aplicacao;
    }
    DefinirLegendaDosDialogos(QStringLiteral("Loja do Zé"));
    EXPECT_EQ(LegendaDosDialogos(), QStringLiteral("Loja do Zé")) << "the system title wins";
    QCoreApplication::setApplicationName(antes);
    DefinirLegendaDosDialogos({});
}

} // namespace
} // namespace kalvo::teste
