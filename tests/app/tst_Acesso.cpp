// The login screen against an embedded database, offscreen, with the program's real dialogs
// answered as an operator would.

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "base/Computador.h"
#include "data/module/uDados.h"
#include "data/connection/uEmbaralhador.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/fields/uCampoLista.h"
#include "app/uAcesso.h"
#include "shell/uDialogo.h"
#include "log/uLogOperacao.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <deque>

using namespace kalvo;

namespace {

// Drives the login screen from the keyboard against a temporary database and checks what it leaves
// behind. A test writes its companies, users and rights through a direct connection, then abrir
// opens the program's data module on the same database and shows the form. While a dialog blocks
// the form, Operador answers it from a timer and keeps its title and text in a Visto. The checks
// then read the session in dados, the rows in the database, the log lines and the calls recorded
// from the hooks. The last test covers the phone formatting alone and needs none of this.
struct Visto {
    QString titulo;
    QString texto;
};

// Answers every program dialog while it lives: with the button of the next caption queued, or
// else with the last button (OK, or the default of a question). Records what was shown.
class Operador {
public:
    // The timer also fires inside the event loop of a modal dialog, which is how a test held up by
    // the dialog gets its answer. An Operador must therefore exist before the key or click that
    // opens one.
    Operador()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Olhar(); });
        timer_.start();
    }
    // Answers are used in order, one for each dialog. A caption that no button has is used up all
    // the same, and the last button is chosen.
    void Responder(const QString& botao) { respostas_.push_back(botao); }
    std::vector<Visto> vistos;
    QStringList titulos() const
    {
        QStringList t;
        for (const auto& v : vistos)
            t << v.titulo;
        return t;
    }

private:
    // Runs on each tick: finds the dialog on top, records it and presses one button. It returns
    // early when there is no dialog, when it is not visible yet or when it has already been
    // answered.
    void Olhar()
    {
        auto* form = qobject_cast<TFormDialogo*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible() || form == ultimo_)
            return;
        // Remembered before answering, so that a tick that comes while the dialog is still closing
        // does not record and answer it twice. The QPointer turns null when the dialog is
        // destroyed, so a new one at the same address is not taken for it.
        ultimo_ = form;
        Visto v;
        if (auto* t = form->findChild<QLabel*>(QStringLiteral("rotuloTitulo")))
            v.titulo = t->text();
        // The text may be in a label or in a memo; whichever the dialog has is read.
        if (auto* x = form->findChild<QLabel*>(QStringLiteral("rotuloTexto")))
            v.texto = x->text();
        else if (auto* m = form->findChild<QPlainTextEdit*>(QStringLiteral("memoTexto")))
            v.texto = m->toPlainText();
        vistos.push_back(v);
        // With two buttons this is index 1, the last; a queued caption found below replaces it.
        int escolha = int(form->Botoes().size()) - 1;
        if (!respostas_.empty()) {
            const QString r = respostas_.front();
            respostas_.pop_front();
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

// Holds two ways into one database: direto, for the test's own writes and reads, and the
// connection of the module in dados, which the screen uses. What a test reads through direto is
// thus what the program has really stored.
class Acesso : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // The spaces around the subtitle and the bare digits of the phone are deliberate: a test
        // below expects them trimmed and formatted.
        exec(QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA, SUB_TITULO_SISTEMA, CONTATO, FONE1) "
                            "values (500, 'Kalvo', ' Frente de caixa ', 'Suporte Kalvo', '11987654321')"));
        // Screen 1 is the right to work as a cashier and screen 2 the right to register this
        // computer; the tests pass these codes to permissao.
        exec(QStringLiteral("insert into TELAS (CODIGO, TELA, NOME) values (1, 'MnKalvo', 'Kalvo')"));
        exec(QStringLiteral("insert into TELAS (CODIGO, TELA, NOME) values (2, 'MnTerminais', 'Central: este computador')"));
        // The hooks are global, so they are emptied first and then two are set to record their
        // calls instead of doing the real work.
        LigacoesAcesso() = {};
        LigacoesAcesso().DefinirUsuarioNaSentinela = [this](int u, const QString& l, int e) {
            // Kept as "user login company", for example "1 CAIXA 2".
            sentinela.push_back(QStringLiteral("%1 %2 %3").arg(u).arg(l).arg(e));
        };
        LigacoesAcesso().IniciarMarvestoPeloPapel = [this](db::Conexao&, const QString& c) { marvesto << c; };
    }
    // Takes things down in the order of their use: the form before the module it works on, the
    // direct connection before the database and the folder last.
    void TearDown() override
    {
        form.reset();
        // The hooks capture this fixture, so they must not outlive it.
        LigacoesAcesso() = {};
        // The log context is global too; zeroed, it does not put this test's user and company in
        // the lines of the next one.
        DefinirContextoLog(0, 0, {});
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    void exec(const QString& sql) { teste::Executar(direto, sql); }
    db::Valor ler(const QString& sql) { return teste::Ler(direto, sql); }
    void empresa(int codigo, const QString& fantasia) { teste::InserirEmpresa(direto, codigo, fantasia); }
    // The defaults give an active user who is no supervisor. He has no rights until permissao adds
    // them.
    void usuario(int codigo, const QString& login, const QString& senha, const char* ativo = "S",
                 const char* caso = "N", const char* supervisor = "N")
    {
        teste::InserirUsuario(direto, codigo, login, senha, ativo, caso, supervisor);
    }
    void permissao(int usuario, int tela, const char* visualizar = "S") { teste::InserirPermissao(direto, usuario, tela, visualizar); }
    // Gives this machine a terminal row, so that the login does not stop at the registration of a
    // new computer.
    void computadorCadastrado()
    {
        exec(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA) values ('%1', 1)").arg(NomeDoComputador()));
    }
    // Counts only the rows with this machine's name, so 0 means not registered and 1 means
    // registered once.
    int terminais()
    {
        return int(ler(QStringLiteral("select count(*) from VENDAS_TERMINAIS where NOME = '%1'").arg(NomeDoComputador()))
                       .comoInteiro());
    }

    // To be called after the test's rows are in, as the user and company lists are checked
    // straight after it. The fixture owns the form, and the reference is good until form is reset
    // or abrir is called again.
    TfrmAcesso& abrir()
    {
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), modulo.ganchos());
        EXPECT_FALSE(dados->vFechaPrograma);
        form = std::make_unique<TfrmAcesso>();
        form->show();
        // Waits for the window to be really up, because the tests look at the focus and send keys
        // right away.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }
    // Keys go to the focused control, as the operator types them.
    void tecla(Qt::Key k)
    {
        // Asks the form, not the application, for its focused control, so the keys do not depend
        // on which window is active. If nothing has the focus, the form gets them.
        QWidget* alvo = form->focusWidget() ? form->focusWidget() : form.get();
        QTest::keyClick(alvo, k);
    }
    void digitar(const QString& texto) { QTest::keyClicks(form->focusWidget() ? form->focusWidget() : form.get(), texto); }
    bool focado(QWidget* w) const { return form->focusWidget() == w; }
    // The whole login by keyboard: Enter on the user goes to the password, Enter there goes to the
    // company, and Enter on the company logs in. The user and the company are those selected at
    // the time. The form must be visible and the user list able to take the focus.
    void entrarCom(const QString& senha)
    {
        form->CbUsuario()->setFocus();
        tecla(Qt::Key_Return);
        digitar(senha);
        tecla(Qt::Key_Return);
        tecla(Qt::Key_Return);
    }
    int linhas(const QString& area, const QString& texto) { return teste::LinhasDoLog(area, texto); }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos modulo;
    std::unique_ptr<TDados> dados;
    std::unique_ptr<TfrmAcesso> form;
    QStringList sentinela;
    QStringList marvesto;
};

} // namespace

// With one user and one company both are already selected, so three Enters and the password are
// enough. The focus is checked after each step, and the second Enter must not log in yet.
TEST_F(Acesso, UmaEmpresaUmUsuarioEnterEnterEnter)
{
    empresa(1, QStringLiteral("Mercadinho"));
    usuario(1, QStringLiteral("CAIXA"), QStringLiteral("1234"));
    permissao(1, 1);
    computadorCadastrado();
    Operador operador;
    TfrmAcesso& f = abrir();
    EXPECT_TRUE(focado(f.CbUsuario()));
    EXPECT_EQ(f.CbUsuario()->Texto(), QStringLiteral("CAIXA"));
    EXPECT_EQ(f.CbEmpresa()->Texto(), QStringLiteral("Mercadinho"));

    tecla(Qt::Key_Return);
    EXPECT_TRUE(focado(f.EdtSenha()));
    digitar(QStringLiteral("1234"));
    tecla(Qt::Key_Return);
    EXPECT_TRUE(focado(f.CbEmpresa()));
    EXPECT_TRUE(f.isVisible());
    tecla(Qt::Key_Return);

    // The streamed text is evaluated only if the check fails, that is, when there is a first
    // dialog to show.
    EXPECT_TRUE(operador.vistos.empty()) << operador.vistos[0].texto.toStdString();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(dados->vFechaPrograma);
    EXPECT_EQ(dados->idUsuario, 1);
    EXPECT_EQ(dados->vUsuario, QStringLiteral("CAIXA"));
    EXPECT_EQ(dados->idEmpresa, 1);
    EXPECT_FALSE(dados->eSupervisor);
    EXPECT_EQ(dados->Sispath, pasta->caminho());
    EXPECT_EQ(linhas(QStringLiteral("Acesso"), QStringLiteral("u=1 e=1 t=") + NomeDoComputador() + QStringLiteral(" | Login | usuario CAIXA")), 1);
    EXPECT_EQ(linhas(QStringLiteral("Sessao"), QStringLiteral("sistema aberto")), 1);
    // The hook is called once, with the name of this computer.
    EXPECT_EQ(marvesto, QStringList{NomeDoComputador()});
}

TEST_F(Acesso, SenhaErradaLimpaOCampoEGuardaOUsuario)
{
    empresa(1, QStringLiteral("Mercadinho"));
    usuario(1, QStringLiteral("ANA"), QStringLiteral("1111"));
    usuario(2, QStringLiteral("BETO"), QStringLiteral("2222"), "S", "N", "S");
    permissao(1, 1);
    permissao(2, 1);
    // BETO may register people, not products, supervisor as he is.
    exec(QStringLiteral("insert into TELAS (CODIGO, TELA, GRUPO, NOME) values (3, 'MnCliente', 'frmCadPessoa', 'Clientes')"));
    exec(QStringLiteral("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, INCLUIR) values (2, 3, 'S', 'S')"));
    computadorCadastrado();
    Operador operador;
    TfrmAcesso& f = abrir();
    // The list is in name order, so index 1 is BETO. The password typed next is ANA's: it exists,
    // but not for the chosen user.
    f.CbUsuario()->SetItemIndex(1);
    entrarCom(QStringLiteral("1111"));

    ASSERT_EQ(operador.vistos.size(), 1u);
    EXPECT_EQ(operador.vistos[0].titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(operador.vistos[0].texto, QStringLiteral("Senha incorreta!"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.EdtSenha()->text().isEmpty());
    EXPECT_TRUE(focado(f.EdtSenha()));
    EXPECT_EQ(f.CbUsuario()->Texto(), QStringLiteral("BETO"));
    // A refused password leaves no session and starts nothing.
    EXPECT_EQ(dados->idUsuario, 0);
    EXPECT_EQ(marvesto.size(), 0);

    // No limit on attempts: the right one goes in.
    digitar(QStringLiteral("2222"));
    // The focus was left in the emptied password field, so the first Enter goes to the company and
    // the second one logs in.
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(dados->idUsuario, 2);
    EXPECT_TRUE(dados->eSupervisor);
    EXPECT_TRUE(dados->vLiberaPessoa);
    EXPECT_FALSE(dados->vLiberaProduto);
}

// The password is right, but the user lacks screen 1. The refusal ends the program instead of
// giving another try, and the later checks make sure that it came before any other effect.
TEST_F(Acesso, UsuarioSemODireitoDoCaixaEncerraSemMaisNada)
{
    empresa(1, QStringLiteral("Mercadinho"));
    usuario(1, QStringLiteral("ESTOQUE"), QStringLiteral("1234"));
    permissao(1, 2); // may register computers, not sell
    Operador operador;
    TfrmAcesso& f = abrir();
    entrarCom(QStringLiteral("1234"));

    EXPECT_EQ(operador.titulos(), QStringList{QStringLiteral("Atenção")});
    ASSERT_FALSE(operador.vistos.empty());
    EXPECT_EQ(operador.vistos[0].texto, QStringLiteral("Usuário não é caixa!"));
    EXPECT_TRUE(dados->vFechaPrograma);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.PodeFechar());
    // Nothing after the refusal: no session, no company, no terminal row, no synchroniser.
    EXPECT_EQ(dados->idUsuario, 0);
    EXPECT_EQ(dados->idEmpresa, 0);
    EXPECT_EQ(terminais(), 0);
    EXPECT_TRUE(marvesto.isEmpty());
    EXPECT_TRUE(sentinela.isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("Acesso"), QStringLiteral("| Login |")), 0);
    EXPECT_EQ(linhas(QStringLiteral("Acesso"), QStringLiteral("login recusado")), 1);
}

// A permission row is not enough: its VISUALIZAR must be S. The computer is registered, so that
// cannot be the reason for the refusal.
TEST_F(Acesso, VisualizarDiferenteDeSNaoECaixa)
{
    empresa(1, QStringLiteral("Mercadinho"));
    usuario(1, QStringLiteral("CAIXA"), QStringLiteral("1234"));
    permissao(1, 1, "N");
    computadorCadastrado();
    Operador operador;
    abrir();
    entrarCom(QStringLiteral("1234"));
    ASSERT_EQ(operador.vistos.size(), 1u);
    EXPECT_EQ(operador.vistos[0].texto, QStringLiteral("Usuário não é caixa!"));
    EXPECT_TRUE(dados->vFechaPrograma);
}

// The user may sell but not register computers, and this machine has no row. The message says
// which right is needed, the program ends and no row is created.
TEST_F(Acesso, ComputadorNovoSemODireitoDeCadastrar)
{
    empresa(1, QStringLiteral("Mercadinho"));
    usuario(1, QStringLiteral("CAIXA"), QStringLiteral("1234"));
    permissao(1, 1);
    Operador operador;
    TfrmAcesso& f = abrir();
    entrarCom(QStringLiteral("1234"));

    ASSERT_EQ(operador.vistos.size(), 1u);
    EXPECT_EQ(operador.vistos[0].titulo, QStringLiteral("Computador sem cadastro"));
    EXPECT_EQ(operador.vistos[0].texto,
              QStringLiteral("Este computador ainda não está cadastrado no sistema.\r\n\r\nEntre com um usuário que tenha a "
                             "permissão \"Central: este computador\" para cadastrá-lo e escolher a série da NFC-e, a "
                             "impressora e o tipo de fechamento."));
    EXPECT_TRUE(dados->vFechaPrograma);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(terminais(), 0);
    EXPECT_TRUE(marvesto.isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("Acesso"), QStringLiteral("o usuario nao tem a permissao de cadastrar")), 1);
}

// Two rounds over the same database. The first answer is no and leaves no row behind, so the
// second round meets the same question and can answer yes.
TEST_F(Acesso, ComputadorNovoComODireitoNaoOuSim)
{
    empresa(1, QStringLiteral("Mercadinho"));
    usuario(1, QStringLiteral("SUPERVISOR"), QStringLiteral("4321"), "S", "N", "S");
    permissao(1, 1);
    permissao(1, 2);
    {
        Operador operador;
        // Queued before the login starts, as the dialog is answered within a few milliseconds of
        // opening.
        operador.Responder(QStringLiteral("Não"));
        TfrmAcesso& f = abrir();
        entrarCom(QStringLiteral("4321"));
        EXPECT_EQ(operador.titulos(), QStringList{QStringLiteral("Computador sem cadastro")});
        EXPECT_TRUE(dados->vFechaPrograma);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(terminais(), 0);
        EXPECT_EQ(linhas(QStringLiteral("Acesso"), QStringLiteral("o operador nao cadastrou")), 1);
    }
    // Same order as in TearDown, the form before its module, so that the next abrir opens both
    // afresh on the same data.
    form.reset();
    dados.reset();
    {
        Operador operador;
        operador.Responder(QStringLiteral("Sim"));
        // The list belongs to the fixture and spans both rounds; emptied, the check below sees
        // this round's calls only.
        marvesto.clear();
        TfrmAcesso& f = abrir();
        entrarCom(QStringLiteral("4321"));
        // The configuration did not open: the operator is told where to find it.
        EXPECT_EQ(operador.titulos(),
                  (QStringList{QStringLiteral("Computador sem cadastro"), QStringLiteral("Este computador")}));
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_FALSE(dados->vFechaPrograma);
        EXPECT_EQ(terminais(), 1);
        EXPECT_EQ(linhas(QStringLiteral("Acesso"), QStringLiteral("computador cadastrado")), 1);
        // The configuration centre is not part of the program: nothing opens, the login goes on.
        EXPECT_EQ(linhas(QStringLiteral("Configuracao"), QStringLiteral("abrir Este computador")), 2);
        EXPECT_EQ(marvesto, QStringList{NomeDoComputador()});
    }
}

// Guards against taking the company from where the dataset stands instead of from the list. The
// module, the hook and the log must all show company 2, the one selected on the screen. No dialog
// is expected, so there is no Operador.
TEST_F(Acesso, AEmpresaEscolhidaVaiParaOLogEASentinela)
{
    // The company dataset stands on code 1; the list, by name, starts with code 2.
    empresa(1, QStringLiteral("Zeta Matriz"));
    empresa(2, QStringLiteral("Alfa Filial"));
    usuario(1, QStringLiteral("CAIXA"), QStringLiteral("1234"));
    permissao(1, 1);
    computadorCadastrado();
    TfrmAcesso& f = abrir();
    ASSERT_EQ(f.CbEmpresa()->Itens(), (QStringList{QStringLiteral("Alfa Filial"), QStringLiteral("Zeta Matriz")}));
    // The company list is not touched, so its first item, Alfa Filial with code 2, is the one that
    // goes in.
    entrarCom(QStringLiteral("1234"));
    ASSERT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(dados->idEmpresa, 2);
    EXPECT_EQ(dados->qryEmpresa().campo(QStringLiteral("CODIGO")).comoInteiro(), 2);
    EXPECT_EQ(sentinela, QStringList{QStringLiteral("1 CAIXA 2")});
    // The space after the 2 keeps a code such as 20 from matching.
    EXPECT_EQ(linhas(QStringLiteral("Acesso"), QStringLiteral("u=1 e=2 ")), 1);
}

// Two users share a login, and the inactive one has the lower code. A lookup by name alone could
// find him and accept the old password; the list shows one JOAO, and only the password of code 2
// gets in.
TEST_F(Acesso, OUsuarioEOdaListaEntreOsAtivos)
{
    empresa(1, QStringLiteral("Mercadinho"));
    usuario(1, QStringLiteral("JOAO"), QStringLiteral("velha"), "N");
    usuario(2, QStringLiteral("JOAO"), QStringLiteral("nova"));
    permissao(1, 1);
    permissao(2, 1);
    computadorCadastrado();
    Operador operador;
    TfrmAcesso& f = abrir();
    EXPECT_EQ(f.CbUsuario()->Itens(), QStringList{QStringLiteral("JOAO")});
    entrarCom(QStringLiteral("velha"));
    ASSERT_EQ(operador.vistos.size(), 1u);
    EXPECT_EQ(operador.vistos[0].texto, QStringLiteral("Senha incorreta!"));
    digitar(QStringLiteral("nova"));
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(dados->idUsuario, 2);
}

// There are no users, so none can be selected. The button is clicked directly, and the form stays
// open after the message.
TEST_F(Acesso, SemUsuarioPedeOUsuario)
{
    empresa(1, QStringLiteral("Mercadinho"));
    Operador operador;
    TfrmAcesso& f = abrir();
    f.BtEntrar()->Click();
    ASSERT_EQ(operador.vistos.size(), 1u);
    EXPECT_EQ(operador.vistos[0].titulo, QStringLiteral("Falta preencher"));
    EXPECT_EQ(operador.vistos[0].texto, QStringLiteral("Informe o usuário"));
    EXPECT_TRUE(f.isVisible());
}

TEST_F(Acesso, SoFechaDepoisDeDecidirEEscSaiDoPrograma)
{
    empresa(1, QStringLiteral("Mercadinho"));
    usuario(1, QStringLiteral("CAIXA"), QStringLiteral("1234"));
    TfrmAcesso& f = abrir();
    // Closing the window before a decision is refused, so the form stays. Esc below is a decision:
    // it closes the form and marks the program to end, with no user in the session.
    f.close();
    EXPECT_TRUE(f.isVisible());
    f.EdtSenha()->setFocus();
    tecla(Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(dados->vFechaPrograma);
    EXPECT_EQ(dados->idUsuario, 0);
}

TEST_F(Acesso, OlhoMostraEEscondeASenha)
{
    usuario(1, QStringLiteral("CAIXA"), QStringLiteral("1234"));
    TfrmAcesso& f = abrir();
    EXPECT_EQ(f.EdtSenha()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.BtOlho()->Hint(), QStringLiteral("Mostrar a senha"));
    EXPECT_EQ(f.BtOlho()->GlifoAlt(), QStringLiteral("*"));
    // The focus starts away from the password, so that the check below proves that the click on
    // the eye moves it there.
    f.CbUsuario()->setFocus();
    f.BtOlho()->Click();
    EXPECT_TRUE(f.SenhaVisivel());
    EXPECT_EQ(f.EdtSenha()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(f.BtOlho()->Hint(), QStringLiteral("Ocultar a senha"));
    EXPECT_EQ(f.BtOlho()->GlifoAlt(), QStringLiteral("A"));
    EXPECT_TRUE(focado(f.EdtSenha()));
    f.BtOlho()->Click();
    EXPECT_EQ(f.EdtSenha()->echoMode(), QLineEdit::Password);
}

TEST_F(Acesso, FrasesDaMarcaEOCartaoCentrado)
{
    // Inserted before user 1, so that a screen that merely took the first row stored would select
    // OUTRO and fail.
    usuario(5, QStringLiteral("OUTRO"), QStringLiteral("1"));
    usuario(1, QStringLiteral("CAIXA"), QStringLiteral("1234"));
    TfrmAcesso& f = abrir();
    EXPECT_EQ(f.LblTagline()->text(), QStringLiteral("Frente de caixa"));
    EXPECT_EQ(f.LblAutor()->text(), QStringLiteral("Suporte Kalvo"));
    EXPECT_EQ(f.LblFone()->text(), QStringLiteral("(11) 98765-4321"));
    EXPECT_TRUE(f.LblVersao()->text().startsWith(u'v'));
    // The user with code 1 is chosen when the screen shows, wherever the database put it.
    EXPECT_EQ(f.CbUsuario()->Texto(), QStringLiteral("CAIXA"));
    f.resize(1002, 801); // half pixels round away
    // Centred in 1002 by 801: (1002 - 769) / 2 = 116.5 gives 117, and (801 - 552) / 2 = 124.5
    // gives 125.
    EXPECT_EQ(f.PnlPrincipal()->geometry(), QRect(117, 125, 769, 552));
}

TEST_F(Acesso, SemSubtituloOTituloEFraseVaziaSome)
{
    // A subtitle of blanks counts as empty, so the trimmed title takes its place. The null contact
    // hides its label, and a phone that already has its punctuation is shown as stored.
    exec(QStringLiteral("update CONFIG set SUB_TITULO_SISTEMA = '  ', TITULO_SISTEMA = ' Loja X ', CONTATO = null, "
                        "FONE1 = '(11) 3256-7890'"));
    TfrmAcesso& f = abrir();
    EXPECT_EQ(f.LblTagline()->text(), QStringLiteral("Loja X"));
    EXPECT_FALSE(f.LblAutor()->isVisible());
    EXPECT_TRUE(f.LblTagline()->isVisible());
    EXPECT_EQ(f.LblFone()->text(), QStringLiteral("(11) 3256-7890"));
}

// After trimming, 11 digits split as 2, 5 and 4 and 10 digits as 2, 4 and 4. Other lengths come
// back as they were, and so does a text with a letter or punctuation in it, even if it has 11
// characters.
TEST(FoneDaMarca, DezOuOnzeDigitos)
{
    struct Caso {
        const char* gravado;
        const char* mostrado;
    };
    const Caso casos[] = {
        {"11987654321", "(11) 98765-4321"}, {" 1132567890 ", "(11) 3256-7890"}, {"(11) 3256-7890", "(11) 3256-7890"},
        {"987654321", "987654321"},         {"119876543210", "119876543210"},   {"", ""},
        {"1198765432a", "1198765432a"},
    };
    for (const auto& c : casos) {
        // Adds the stored value to a failure message, since all the cases share the same check.
        SCOPED_TRACE(c.gravado);
        EXPECT_EQ(FoneDaMarca(QString::fromLatin1(c.gravado)), QString::fromLatin1(c.mostrado));
    }
}
