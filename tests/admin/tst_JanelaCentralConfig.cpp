// The configuration centre window over a real central data module, offscreen, with a small
// page of its own and the program's real dialogs answered as an operator would.

#include "CentralDeTeste.h"

#include "admin/telas/uCentralComputador.h"
#include "admin/telas/uJanelaCentralConfig.h"
#include "admin/telas/uPaginaConfig.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uOpcaoBS.h"
#include "shell/theme/fields/uPilhaBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <deque>
#include <map>

namespace kalvo::teste {
namespace {

// Holds what one dialog showed, copied as plain text, so a test can check it after the dialog has
// closed. detalhes stays empty when the dialog has no memoDetalhes.
struct Visto {
    QString titulo;
    QString texto;
    QString detalhes;
};

// Answers every program dialog while it lives: with the button of the next caption queued, or
// else with the last button. Records what was shown.
class Operador {
public:
    // Polls with a timer because a modal dialog blocks the test inside the very call being
    // checked, while the dialog's own event loop still fires timers. The timer is a member, so the
    // answering ends with the object's scope.
    Operador()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Olhar(); });
        timer_.start();
    }
    // Queues one answer; each dialog uses up one entry, in order. The caption must match the
    // button exactly: an unmatched one is still used up and the last button is pressed.
    void Responder(const QString& botao) { respostas_.push_back(botao); }
    QStringList Titulos() const
    {
        QStringList t;
        for (const auto& v : vistos)
            t << v.titulo;
        return t;
    }
    std::vector<Visto> vistos;

private:
    void Olhar()
    {
        // The cast gives null both when nothing is modal and when the modal window is of another
        // class, so such windows are left alone.
        auto* form = qobject_cast<TFormDialogo*>(QApplication::activeModalWidget());
        // A dialog may still be active at the next tick; remembering it in ultimo_ keeps it from
        // being recorded and answered twice. ultimo_ is a QPointer, which turns null when the
        // dialog is destroyed, so a later dialog at the same address still counts as new.
        if (!form || !form->isVisible() || form == ultimo_)
            return;
        ultimo_ = form;
        Visto v;
        if (auto* t = form->findChild<QLabel*>(QStringLiteral("rotuloTitulo")))
            v.titulo = t->text();
        // The message sits either in a label or in a memo, so the memo is tried when the label is
        // not there.
        if (auto* x = form->findChild<QLabel*>(QStringLiteral("rotuloTexto")))
            v.texto = x->text();
        else if (auto* m = form->findChild<QPlainTextEdit*>(QStringLiteral("memoTexto")))
            v.texto = m->toPlainText();
        if (auto* d = form->findChild<QPlainTextEdit*>(QStringLiteral("memoDetalhes")))
            v.detalhes = d->toPlainText();
        // Recorded before the button is chosen, because the choice may close the dialog.
        vistos.push_back(v);
        int escolha = int(form->Botoes().size()) - 1;
        if (!respostas_.empty()) {
            const QString r = respostas_.front();
            respostas_.pop_front();
            // The loop runs to its end, so of two buttons with the same caption the later one is
            // taken; with no match, escolha keeps the last button's index.
            for (int i = 0; i < form->Botoes().size(); ++i)
                if (form->Botoes()[i]->Caption() == r)
                    escolha = i;
        }
        form->Escolher(escolha);
    }

    QTimer timer_;
    QPointer<TFormDialogo> ultimo_;
    std::deque<QString> respostas_;
};

// Two tabs of option rows over the computer's row; the scale's tab scrolls.
class PaginaDeTeste : public TPaginaConfig {
public:
    explicit PaginaDeTeste(QWidget* pai) : TPaginaConfig(pai)
    {
        // The missing-column log entry carries this name, and MontagemEColunaAusente looks for it
        // there.
        setObjectName(QStringLiteral("frmPaginaTeste"));
        abas = new QTabWidget(this);
        abas->setGeometry(0, 0, 900, 500);
        QWidget* geral = Aba(QStringLiteral("Geral"));
        QWidget* balanca = Aba(QStringLiteral("Balança"));
        serie = Linha<TEditDB>(geral, "Série da NFC-e", "SERIE");
        caixa = Linha<TCheckBoxDB>(geral, "Este computador é um caixa", "EH_CAIXA");
        // No pointer is kept for this row; SairComCampoQueNaoEntra reaches it through the window,
        // by its column name.
        Linha<TEditDB>(geral, "Velocidade da impressora", "VELOCIDADE");
        peso = Linha<TCheckBoxDB>(balanca, "Ler o peso da balança", "LER_PESO");
        // The null column leaves these rows without a data source. They still count as rows of the
        // page: 3 on the first tab and 1 + 12 + 1 on the second make the 17 the tests expect.
        for (int i = 0; i < 12; ++i) // room, so that the last row is out of view
            Linha<QLineEdit>(balanca, "Reserva", nullptr);
        semServidor = Linha<TEditDB>(balanca, "Série da NF-e sem o servidor", "SERIE_NFE_SEM_SERVIDOR");
        // The control's parent is its row and the row's parent is the tab's body. Fourteen rows of
        // 80 plus 20 make the body 1140 high, far more than the 500 of the tabs, so the scroll bar
        // has somewhere to go.
        semServidor->parentWidget()->parentWidget()->resize(880, y_[balanca] + 20);
    }
    // Keeps what the window hands over, so that a test can call trocar directly, as a list of
    // computers on the page would, and compare the names.
    void Preparar(TConfiguracoesController&, TTrocarTerminal aTrocar, const QStringList& aTerminais,
                  const QString& aAtual) override
    {
        trocar = std::move(aTrocar);
        terminais = aTerminais;
        atual = aAtual;
    }
    // Asks about one menu item and keeps the answer; the tests check both the question and the
    // result.
    void AplicarPermissao(const TPodeAbrir& aPode) override { podeTerminais = aPode(QStringLiteral("MnTerminais")); }

    QTabWidget* abas;
    TEditDB* serie;
    TCheckBoxDB* caixa;
    TCheckBoxDB* peso;
    TEditDB* semServidor;
    TTrocarTerminal trocar;
    QStringList terminais;
    QString atual;
    bool podeTerminais = false;

private:
    // Gives the new tab a scroll area whose body keeps the size set here, since the area is not
    // told to resize it. The returned body is the parent for the rows and the key of their running
    // height in y_.
    QWidget* Aba(const QString& titulo)
    {
        auto* rolagem = new QScrollArea;
        auto* corpo = new QWidget;
        corpo->resize(880, 400);
        rolagem->setWidget(corpo);
        abas->addTab(rolagem, titulo);
        return corpo;
    }
    // Builds a row and puts a control of type T inside it. The control exists and is bound before
    // Loaded runs, so the row is complete by then. Rows follow at 0, 80, 160 and so on within
    // their own body.
    template <typename T>
    T* Linha(QWidget* corpo, const char* titulo, const char* campo)
    {
        auto* o = new TOpcaoBS(corpo);
        o->SetTitulo(QString::fromUtf8(titulo));
        o->move(8, y_[corpo]);
        auto* c = new T(o);
        if (campo)
            DefinirFonteDB(c, QStringLiteral("dsTerminal"), QString::fromLatin1(campo));
        o->Loaded();
        y_[corpo] += 80;
        return c;
    }
    // Height for the next row of each body; the first use of a body creates its entry as 0.
    std::map<QWidget*, int> y_;
};

// Fixture that opens the window over the base fixture's data module. The tests act through the
// keyboard helpers below and then check the window, the log and the database.
class JanelaCentral : public CentralDeTeste {
protected:
    void PrepararBanco() override
    {
        // A database the migration has not reached yet, and a write the database refuses.
        exec("alter table VENDAS_TERMINAIS drop LER_PESO");
        exec("create exception E_TESTE 'serie recusada pelo banco'");
        // Fires for SERIE = '999' alone, so other saves go through and a test chooses the refusal
        // by typing that value. The exception has to exist before the trigger that names it.
        exec("create trigger T_RECUSA for VENDAS_TERMINAIS before update as begin "
             "if (new.SERIE = '999') then exception E_TESTE; end");
    }
    void TearDown() override
    {
        // The window works on what the base fixture set up, so it has to be gone before the base
        // takes that down. pagina goes with it.
        janela.reset();
        CentralDeTeste::TearDown();
    }
    // Opens the window with the test page and keeps a pointer to that page. Activation is awaited
    // because the tests depend on keyboard focus. A failed ASSERT here ends this helper, not the
    // test that called it.
    void Abrir(TPodeAbrir pode = [](const QString&) { return true; })
    {
        janela = std::make_unique<TJanelaCentralConfig>(nullptr, std::move(pode), [this](QWidget* pai) {
            pagina = new PaginaDeTeste(pai);
            return pagina;
        });
        janela->show();
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    }
    // Replaces the text of a field as an operator would. The field's tab is shown first, since a
    // widget on a hidden tab cannot take the focus. Selecting all makes the typing overwrite the
    // old text; an empty text sends no keys, so it needs Delete. The text still has to be handed
    // over, by Enter or by moving the focus away.
    void Digitar(QWidget* w, const QString& texto)
    {
        janela->MostrarOpcao(w);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        if (texto.isEmpty())
            QTest::keyClick(w, Qt::Key_Delete);
        else
            QTest::keyClicks(w, texto);
    }
    // Sends the key to whichever widget has the focus, as a keyboard does, so the window's
    // shortcuts are reached from there; the window itself is the target when nothing has the
    // focus.
    void Tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : janela.get();
        QTest::keyClick(alvo, k, m);
    }
    QString Pendentes() const { return janela->LinhaPendentes()->text(); }
    // Reads the stored SERIE through direto instead of the window's own data, so an edit that was
    // not saved does not show up here. Without a name it reads this computer's row, and a null
    // comes back as "<null>", distinct from an empty text.
    QString SerieNoBanco(const char* nome = nullptr)
    {
        return Ler(direto, QStringLiteral("select coalesce(SERIE, '<null>') from VENDAS_TERMINAIS where NOME = '%1'")
                               .arg(nome ? QString::fromLatin1(nome) : TDados::Getcomputer()))
            .comoTexto()
            .trimmed();
    }

    std::unique_ptr<TJanelaCentralConfig> janela;
    // Not owned: the page belongs to the window, and this pointer is good only while the window
    // lives. It stays null when a test builds the window without Abrir.
    PaginaDeTeste* pagina = nullptr;
};

TEST(TextosDaCentral, PendentesEGravadas)
{
    // Zero, one and several take different wordings. Zero has no text for a finished save, so
    // gravadas is null there and that check is skipped. The time of 9:05 shows that both parts are
    // padded to two digits.
    struct Caso {
        int quantas;
        const char* pendentes;
        const char* gravadas;
    };
    const Caso casos[] = {
        {0, "Nenhuma alteração por gravar", nullptr},
        {1, "1 alteração por gravar (F2)", "1 alteração gravada às 09:05."},
        {3, "3 alterações por gravar (F2)", "3 alterações gravadas às 09:05."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.quantas);
        EXPECT_EQ(TextoDasPendencias(c.quantas), QString::fromUtf8(c.pendentes));
        if (c.gravadas) {
            EXPECT_EQ(TextoDaGravacao(c.quantas, QTime(9, 5)), QString::fromUtf8(c.gravadas));
        }
    }
}

TEST(CentralCompleta, PermissaoPeloItemDoMenu)
{
    // The full centre's pages ask the menu: a disabled item refuses, a missing one allows.
    std::map<QString, bool> perguntas;
    // The call returns a reference to a replaceable function, so the test puts its own in place of
    // the real window and catches the permission function passed to it.
    JanelaEsteComputador() = [&](const TPodeAbrir& pode) {
        for (const char* m : {"MnTerminais", "MnLigado", "MnAusente"})
            perguntas[QString::fromLatin1(m)] = pode(QString::fromLatin1(m));
        return true;
    };
    // The menu's answer has three values: no value means there is no such item, otherwise the bool
    // tells whether it is enabled. MnAusente gives no value and ends as true, while MnTerminais
    // gives false and stays false.
    TfrmCentralConfig::Abrir([](const QString& m) -> std::optional<bool> {
        if (m == QLatin1String("MnAusente"))
            return std::nullopt;
        return m == QLatin1String("MnLigado");
    });
    // The replacement outlives this test and refers to its local map, so it is removed before the
    // map goes.
    JanelaEsteComputador() = nullptr;
    EXPECT_EQ(perguntas, (std::map<QString, bool>{{"MnAusente", true}, {"MnLigado", true}, {"MnTerminais", false}}));
    TfrmCentralConfig::Abrir({}); // unbound: nothing opens, nothing raised
}

TEST_F(JanelaCentral, MontagemEColunaAusente)
{
    QStringList perguntados;
    // Refuses everything and notes each name asked, which proves that the page's single question
    // reached this function and that the refusal came back to the page.
    Abrir([&](const QString& m) {
        perguntados << m;
        return false;
    });
    EXPECT_EQ(janela->windowTitle(), "Este computador");
    EXPECT_EQ(janela->Cabecalho()->Titulo(), "Este computador");
    ASSERT_EQ(janela->Assuntos()->Itens().Count(), 1);
    EXPECT_EQ(janela->Assuntos()->Itens()[0].Titulo(), "Este computador");
    EXPECT_EQ(janela->Assuntos()->Itens()[0].Detalhe(), "17"); // every row of the page
    EXPECT_TRUE(pagina->isVisible());
    EXPECT_EQ(pagina->atual, TDados::Getcomputer());
    EXPECT_EQ(pagina->terminais, (QStringList{QStringLiteral("BALCAO"), TDados::Getcomputer()}));
    EXPECT_EQ(perguntados, QStringList{"MnTerminais"});
    EXPECT_FALSE(pagina->podeTerminais);
    EXPECT_EQ(log(S("montar a Central (fim)")), 1);
    EXPECT_EQ(pagina->serie->text(), "1");

    // The missing column: its row out of reach with the hint, the warning logged once.
    auto* linha = qobject_cast<TOpcaoBS*>(pagina->peso->parentWidget());
    ASSERT_NE(linha, nullptr);
    EXPECT_FALSE(linha->isEnabled());
    EXPECT_TRUE(linha->Dica().startsWith(S("Indisponível: o banco ainda não tem esta opção.")));
    // Unbound, the control no longer asks the row for a column the table lacks.
    EXPECT_EQ(pagina->peso->DataSource(), nullptr);
    EXPECT_EQ(log(S("coluna ausente")), 1);
    EXPECT_EQ(log(S("frmPaginaTeste: dsTerminal.LER_PESO")), 1);
    EXPECT_EQ(janela->ControleDoCampo(S("VENDAS_TERMINAIS.LER_PESO")), nullptr);
    // Written in small letters on purpose: the lookup by table and column ignores case.
    EXPECT_EQ(janela->ControleDoCampo(S("vendas_terminais.serie")), pagina->serie);

    // Ticked by code it lists nothing; the bound rows carry their titles as labels.
    pagina->peso->click();
    pagina->caixa->click();
    EXPECT_EQ(Pendentes(), S("Nenhuma alteração por gravar")); // the click ends first
    QApplication::processEvents(); // then the queued hand-over of the check box
    const auto alt = janela->Controlador().Alteracoes();
    // Two boxes were clicked but one change is listed: peso has no data source, so its tick
    // reaches no field.
    ASSERT_EQ(alt.size(), 1u);
    EXPECT_EQ(alt[0].Campo, "EH_CAIXA");
    EXPECT_EQ(alt[0].Rotulo, S("Este computador é um caixa"));
    EXPECT_EQ(Pendentes(), S("1 alteração por gravar (F2)"));
}

TEST_F(JanelaCentral, MontagemQueFalhaNaoMostraJanela)
{
    // A page that fails while being prepared: the window is not shown, the failure logged.
    struct PaginaQueFalha : PaginaDeTeste {
        using PaginaDeTeste::PaginaDeTeste;
        void AplicarPermissao(const TPodeAbrir&) override { throw Exception(S("página quebrada")); }
    };
    try {
        TJanelaCentralConfig j(nullptr, {}, [](QWidget* pai) { return new PaginaQueFalha(pai); });
        ADD_FAILURE() << "montou";
    } catch (const std::exception& e) {
        EXPECT_EQ(MensagemDe(e), S("página quebrada"));
    }
    EXPECT_EQ(log(S("montar a Central")), 2); // the step's start and the error
    EXPECT_EQ(log(S("montar a Central (fim)")), 0);
    // No top-level widget is left over: the half-built window was destroyed as the exception
    // passed through its constructor.
    EXPECT_EQ(QApplication::topLevelWidgets().count(), 0);
}

TEST_F(JanelaCentral, BuscaDestacaEPercorre)
{
    Abrir();
    auto* busca = janela->CaixaBusca();
    Tecla(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), busca);

    // A single letter is too little to search: nothing is found and the subject still shows the
    // full count of 17.
    QTest::keyClicks(busca, QStringLiteral("s"));
    EXPECT_TRUE(janela->Achadas().isEmpty());
    EXPECT_EQ(janela->Assuntos()->Itens()[0].Detalhe(), "17");

    QTest::keyClicks(busca, QStringLiteral("erie")); // no accent typed
    ASSERT_EQ(janela->Achadas().size(), 2);
    EXPECT_EQ(janela->Assuntos()->Itens()[0].Detalhe(), "2");
    EXPECT_TRUE(janela->Achadas()[0]->Destacada());
    EXPECT_EQ(janela->Achadas()[1]->Titulo(), S("Série da NF-e sem o servidor"));

    // Enter goes to each in turn, bringing its tab and its place in view, and round again.
    auto* rolagem = qobject_cast<QScrollArea*>(pagina->abas->widget(1));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(pagina->abas->currentIndex(), 0);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(pagina->abas->currentIndex(), 1);
    // The second match is the last row of a body 1140 high, so bringing it in view must move the
    // scroll bar off zero.
    EXPECT_GT(rolagem->verticalScrollBar()->value(), 0);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(pagina->abas->currentIndex(), 0);
    // The focus stays in the search box, otherwise the next Enter would go to the row instead of
    // the next match.
    EXPECT_EQ(QApplication::focusWidget(), busca);

    // The wheel over a scroll box moves it a third of the turn.
    pagina->abas->setCurrentIndex(1);
    QScrollBar* barra = rolagem->verticalScrollBar();
    // Starts from the bottom because a positive turn scrolls up and needs room there. The 120 of
    // the event become 40, a third, so the value falls from antes to antes - 40.
    barra->setValue(barra->maximum());
    const int antes = barra->value();
    QWidget* alvo = rolagem->viewport();
    const QPoint meio = alvo->rect().center();
    QWheelEvent roda(meio, alvo->mapToGlobal(meio), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(alvo, &roda);
    EXPECT_EQ(barra->value(), antes - 40);

    // Esc first clears the box; with a pending change the second one asks, "Voltar" stays.
    busca->setFocus();
    Tecla(Qt::Key_Escape);
    EXPECT_TRUE(busca->text().isEmpty());
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(janela->Achadas().isEmpty());
    Digitar(pagina->serie, QStringLiteral("7"));
    // Leaving the field hands its text over, which makes the change pending. The box is empty by
    // now, so this Esc has nothing to clear and goes on to closing the window.
    busca->setFocus();
    Operador operador;
    operador.Responder(QStringLiteral("Voltar"));
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(operador.Titulos(), QStringList{S("Alterações não gravadas")});
    EXPECT_TRUE(janela->isVisible());
}

TEST_F(JanelaCentral, GravarTudo)
{
    Abrir();
    // With no answer queued it presses the last button, and vistos staying empty proves that a
    // step asked nothing.
    Operador operador;
    EXPECT_EQ(Pendentes(), S("Nenhuma alteração por gravar"));
    Tecla(Qt::Key_F2); // nothing changed: nothing shown
    EXPECT_TRUE(operador.vistos.empty());
    EXPECT_EQ(Pendentes(), S("Nenhuma alteração por gravar"));
    EXPECT_FALSE(janela->Gravou());

    // Enter in an edit goes on to the next control, handing the text over.
    Digitar(pagina->serie, QStringLiteral("4"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), pagina->caixa);
    EXPECT_EQ(Pendentes(), S("1 alteração por gravar (F2)"));
    Tecla(Qt::Key_F2);
    EXPECT_TRUE(operador.vistos.empty());
    EXPECT_EQ(SerieNoBanco(), "4");
    EXPECT_TRUE(Pendentes().startsWith(S("1 alteração gravada às ")));
    // The time of the save is not known beforehand, so it is read out of the text and the whole
    // line rebuilt from it. "1 alteração gravada às " is 23 characters long, so the five of HH:mm
    // start at index 23.
    EXPECT_EQ(Pendentes(), TextoDaGravacao(1, QTime::fromString(Pendentes().mid(23, 5), QStringLiteral("HH:mm"))));
    EXPECT_TRUE(janela->Gravou());

    // A refused check: the warning, the field's tab and the field.
    Digitar(pagina->semServidor, QStringLiteral("005")); // BALCAO's
    // Moves to the other tab and another field first, so that ending on semServidor shows the
    // window went back there by itself.
    pagina->abas->setCurrentIndex(0);
    pagina->serie->setFocus();
    EXPECT_FALSE(janela->GravarTudo());
    ASSERT_EQ(operador.Titulos(), QStringList{S("Confira antes de gravar")});
    EXPECT_TRUE(operador.vistos[0].texto.contains(S("BALCAO")));
    EXPECT_EQ(pagina->abas->currentIndex(), 1);
    // Asks the window for its own focus widget, which it keeps even while it is not the active
    // window.
    EXPECT_EQ(janela->focusWidget(), pagina->semServidor);

    // A declined question: nothing else shown, the field focused.
    Digitar(pagina->semServidor, QString());
    Digitar(pagina->serie, QStringLiteral("002")); // BALCAO's too
    pagina->semServidor->setFocus();
    // Clears what the earlier steps recorded, so the titles compared next come from this save
    // alone.
    operador.vistos.clear();
    operador.Responder(QStringLiteral("Não"));
    EXPECT_FALSE(janela->GravarTudo());
    EXPECT_EQ(operador.Titulos(), QStringList{S("Série da NFC-e")});
    EXPECT_EQ(janela->focusWidget(), pagina->serie);
    EXPECT_EQ(SerieNoBanco(), "4");

    // The database refuses: nothing written, the edit kept.
    Digitar(pagina->serie, QStringLiteral("999"));
    pagina->caixa->setFocus();
    operador.vistos.clear();
    EXPECT_FALSE(janela->GravarTudo());
    ASSERT_EQ(operador.Titulos(), QStringList{S("Configurações")});
    EXPECT_EQ(operador.vistos[0].texto, S("Nada foi gravado. Corrija o que a mensagem aponta e grave de novo."));
    // The operator reads a plain instruction in the text, while the database's own message goes to
    // the details.
    EXPECT_TRUE(operador.vistos[0].detalhes.contains(S("serie recusada pelo banco")));
    EXPECT_EQ(log(S("gravar pela tela")), 1);
    EXPECT_EQ(SerieNoBanco(), "4");
    EXPECT_EQ(pagina->serie->text(), "999");
    // One and not two: semServidor, emptied again, matches its stored value and no longer counts
    // as changed.
    EXPECT_EQ(Pendentes(), S("1 alteração por gravar (F2)"));
}

TEST_F(JanelaCentral, SairComCampoQueNaoEntra)
{
    Abrir();
    // A text the column cannot take is refused at the field, which shows the stored value again.
    auto* velocidade = qobject_cast<TEditDB*>(janela->ControleDoCampo(S("VENDAS_TERMINAIS.VELOCIDADE")));
    ASSERT_NE(velocidade, nullptr);
    Operador operador;
    // VELOCIDADE holds a number, so letters cannot be stored in it. The refusal comes when the
    // focus leaves the field on the next line.
    Digitar(velocidade, QStringLiteral("rapida"));
    pagina->serie->setFocus();
    EXPECT_EQ(velocidade->text(), "9600");
    EXPECT_TRUE(janela->isVisible());

    // Changed, the question comes; "Descartar" leaves with the row as it was.
    Digitar(velocidade, QStringLiteral("19200"));
    pagina->serie->setFocus();
    operador.Responder(QStringLiteral("Descartar"));
    Tecla(Qt::Key_Escape);
    ASSERT_FALSE(operador.Titulos().isEmpty());
    // Compares the last title instead of the whole list, because operador was already answering
    // while the wrong text was refused.
    EXPECT_EQ(operador.Titulos().last(), S("Alterações não gravadas"));
    EXPECT_FALSE(janela->isVisible());
    // Asks the database itself: 19200 was discarded with the window, and the row still holds 9600.
    EXPECT_EQ(Ler(direto, QStringLiteral("select VELOCIDADE from VENDAS_TERMINAIS where NOME = '%1'")
                              .arg(TDados::Getcomputer()))
                  .comoInteiro(),
              9600);
    EXPECT_EQ(log(S("antes de sair")), 1);
}

TEST_F(JanelaCentral, TrocarDeComputador)
{
    Abrir();
    struct Caso {
        const char* resposta;
        bool troca;
        const char* serieAqui; // this computer's SERIE in the database afterwards
    };
    // The order matters, as each case starts from what the one before left in the database: SERIE
    // stays "1" until the last case saves "6".
    const Caso casos[] = {
        {"Voltar", false, "1"},
        {"Descartar", true, "1"},
        {"Gravar", true, "6"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resposta);
        // Returns to this computer's row, since a case that switched has left the window on
        // BALCAO. Nothing is pending here, so no question comes up, and none could be answered
        // before operador exists.
        ASSERT_TRUE(pagina->trocar(TDados::Getcomputer()));
        Digitar(pagina->serie, QStringLiteral("6"));
        pagina->caixa->setFocus();
        // A new one for each case, so that its list of titles starts empty.
        Operador operador;
        operador.Responder(S(c.resposta));
        EXPECT_EQ(pagina->trocar(QStringLiteral("BALCAO")), c.troca);
        EXPECT_EQ(operador.Titulos(), QStringList{S("Alterações não gravadas")});
        EXPECT_EQ(janela->DadosConfig().NomeTerminal(), c.troca ? QStringLiteral("BALCAO") : TDados::Getcomputer());
        EXPECT_EQ(SerieNoBanco(), S(c.serieAqui));
        if (c.troca) {
            // This is BALCAO's own series, which shows that the fields now read the other row.
            EXPECT_EQ(pagina->serie->text(), "002");
        }
        EXPECT_EQ(Pendentes(), c.troca ? S("Nenhuma alteração por gravar") : S("1 alteração por gravar (F2)"));
        // After "Voltar" the change is still pending and would raise a question in the next turn,
        // with nobody there to answer it.
        if (!c.troca)
            janela->Controlador().Descartar();
    }
    // Just the "Descartar" answer leaves this entry; the test's own call after "Voltar" does not
    // add a second.
    EXPECT_EQ(log(S("descartou")), 1);
    EXPECT_EQ(log(S("antes de trocar de computador")), 1);

    // A row that cannot be opened: the text, and the list back on the computer it had.
    const QString longo(200, QLatin1Char('X'));
    // The switches above have already logged entries with this text, so the failure is counted as
    // one more than before.
    const int linhas = log(S("trocar de computador"));
    Operador operador;
    EXPECT_FALSE(pagina->trocar(longo));
    ASSERT_EQ(operador.Titulos(), QStringList{S("Configurações")});
    EXPECT_EQ(operador.vistos[0].texto, S("Não foi possível abrir as opções do computador ") + longo + u'.');
    // The "Gravar" case left the window on BALCAO, and the failed switch must leave both the name
    // and the fields there.
    EXPECT_EQ(janela->DadosConfig().NomeTerminal(), "BALCAO");
    EXPECT_EQ(pagina->serie->text(), "002");
    EXPECT_EQ(log(S("trocar de computador")), linhas + 1);
}

// The window over this computer's real page on a fully migrated database: every option of the
// page is bound (none disabled as missing), and an edit reaches the computer's row with F2.
class CentralComAPaginaDoComputador : public JanelaCentral {
protected:
    // Empty on purpose: the base version drops LER_PESO and adds the refusing trigger, and here
    // the table has to stay complete.
    void PrepararBanco() override {}
};

TEST_F(CentralComAPaginaDoComputador, TodaOpcaoLigadaEGravada)
{
    // Built without Abrir because the page is the program's own class; pagina stays null, so this
    // test goes through janela.
    janela = std::make_unique<TJanelaCentralConfig>(nullptr, [](const QString&) { return true; },
                                                    [](QWidget* pai) -> TPaginaConfig* {
                                                        return new TfrmCentralComputador(pai);
                                                    });
    janela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
    const auto linhas = janela->Pagina()->findChildren<TOpcaoBS*>();
    ASSERT_FALSE(linhas.isEmpty());
    // Collects the titles of the disabled rows, so that a failure names them instead of giving
    // just a count.
    QStringList desligadas;
    for (TOpcaoBS* o : linhas)
        if (!o->Habilitada())
            desligadas << o->Titulo();
    EXPECT_TRUE(desligadas.isEmpty()) << desligadas.join(u'|').toStdString();
    EXPECT_EQ(log(S("coluna ausente")), 0);
    EXPECT_EQ(Pendentes(), S("Nenhuma alteração por gravar"));

    auto* serie = qobject_cast<TEditDB*>(janela->ControleDoCampo(QStringLiteral("VENDAS_TERMINAIS.SERIE")));
    ASSERT_NE(serie, nullptr);
    Operador operador;
    Digitar(serie, QStringLiteral("7"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Pendentes(), S("1 alteração por gravar (F2)"));
    Tecla(Qt::Key_F2);
    EXPECT_EQ(SerieNoBanco(), "7");
    EXPECT_TRUE(janela->Gravou());

    // Saves a picture of the window only when this variable names a folder; otherwise nothing is
    // written.
    const QString destino = qEnvironmentVariable("KALVO_AMOSTRAS");
    if (!destino.isEmpty())
        janela->grab().save(destino + QStringLiteral("/77-janela.png"));
}

// The program on its copy: the centre edits the server's row through a connection of its own.
class CentralNaCopia : public JanelaCentral {
protected:
    void PrepararBanco() override {}
    // The base set-up runs first, so the module is already open on its copy when the second
    // database is filled and the description is rewritten. A fatal failure in the base returns
    // only from there, hence the check. SERIE is '8' on the server, which tells the two databases
    // apart.
    void SetUp() override
    {
        JanelaCentral::SetUp();
        if (HasFatalFailure())
            return;
        servidor.conectar(bancoDoServidor.parametros());
        PovoarLoja(servidor, TDados::Getcomputer(), "SERVIDOR");
        Executar(servidor, QStringLiteral("update VENDAS_TERMINAIS set SERIE = '8' where NOME = '%1'")
                               .arg(TDados::Getcomputer()));
        // The connection description now names the server; the module stays on its copy.
        pasta->gravarBancoIni(QStringLiteral("[BD]\r\nIP=\r\nPath=%1\r\nUSER=SYSDBA\r\n").arg(bancoDoServidor.caminho()));
        // A cast to a reference throws if the hook is not the fake one, so a wrong set-up shows at
        // once.
        dynamic_cast<ModoLocalFalso&>(*dados->Ganchos().ModoLocal).naCopia = true;
    }
    void TearDown() override
    {
        servidor.desconectar();
        JanelaCentral::TearDown();
    }
    // Declared before the connection to it, so the connection is destroyed first.
    BancoDeTeste bancoDoServidor;
    db::Conexao servidor;
};

TEST_F(CentralNaCopia, SentinelaSemRespostaNaoAbre)
{
    dynamic_cast<SentinelaFalsa&>(*dados->Ganchos().Sentinela).semResposta = true;
    // Counts the pages built: the refusal has to come before any page is made, so the count stays
    // zero.
    int paginas = 0;
    try {
        TJanelaCentralConfig::AbrirEsteComputador({}, [&](QWidget* pai) {
            ++paginas;
            return new PaginaDeTeste(pai);
        });
        ADD_FAILURE() << "abriu";
    } catch (const std::exception& e) {
        EXPECT_EQ(MensagemDe(e), S("A configuração deste computador é gravada no servidor, e ele não respondeu "
                                   "agora. Tente de novo quando o servidor voltar."));
    }
    EXPECT_EQ(paginas, 0);
    EXPECT_EQ(log(S("a sentinela diz que o servidor nao responde")), 1);
}

TEST_F(CentralNaCopia, GravaNoServidorEAtualizaACopia)
{
    QStringList iniciado;
    // Replaces the start-up step by one that notes the computer and checks that the connection it
    // gets is the module's own, the one on the copy and not the server's.
    LigacoesCentralConfig().IniciarMarvestoPeloPapel = [&](db::Conexao& c, const QString& computador) {
        EXPECT_EQ(&c, &dados->Conexao());
        iniciado << computador;
    };
    QString lida;
    // Acts once the window runs modally: the server's value shown, a new one written, then out.
    QTimer::singleShot(0, [&] {
        auto* j = qobject_cast<TJanelaCentralConfig*>(QApplication::activeModalWidget());
        if (!j) {
            ADD_FAILURE() << "sem janela";
            return;
        }
        auto* p = static_cast<PaginaDeTeste*>(j->Pagina());
        lida = p->serie->text();
        p->serie->setText(QStringLiteral("9"));
        // Setting the text from code does not emit textEdited, so the signal is emitted by hand
        // for the field to take it as the operator's edit.
        p->serie->textEdited(QStringLiteral("9"));
        j->GravarTudo();
        // The save left nothing pending, so the window closes without a question; one would wait
        // here with no Operador to answer it.
        j->reject();
    });
    EXPECT_TRUE(TJanelaCentralConfig::AbrirEsteComputador({}, [](QWidget* pai) { return new PaginaDeTeste(pai); }));
    // The hook refers to locals of this test, so it is removed before they go.
    LigacoesCentralConfig().IniciarMarvestoPeloPapel = nullptr;
    // "8" was written on the server alone, so reading it proves the window opened that row and not
    // the copy's.
    EXPECT_EQ(lida, "8");
    EXPECT_EQ(Ler(servidor, QStringLiteral("select SERIE from VENDAS_TERMINAIS where NOME = '%1'").arg(TDados::Getcomputer()))
                  .comoTexto(),
              "9");
    EXPECT_EQ(SerieNoBanco(), "9"); // the copy
    EXPECT_EQ(iniciado, QStringList{TDados::Getcomputer()});
    EXPECT_EQ(log(S("abrir no servidor")), 2); // the step and the INFO line with the address
}

} // namespace
} // namespace kalvo::teste
