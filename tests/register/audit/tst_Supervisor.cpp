// The supervisor window in both modes, offscreen, over a store database.
#include "AuditoriaDeTeste.h"
#include "DadosDeTeste.h"
#include "JanelasDeTeste.h"
#include "ModoLocalDeTeste.h"
#include "data/connection/uConfigConexao.h"
#include "data/localmode/uModoLocal.h"
#include "platform/os/TravaInstancia.h"
#include "platform/db/ConsultaDados.h"
#include "register/audit/uAutorizacaoSupervisor.h"
#include "register/audit/ui/uSupervisor.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/uDialogo.h"

#include <QLineEdit>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kalvo;
using teste::LinhasDoLog;

namespace {

// Each test starts as operator 2, CAIXA1, and inserts just the users, accounts and company row it
// needs through the helpers below. The tests then build the window over those rows or call the
// password check directly, and look at three results: the window's own state, the two
// authorisation fields of the module and the log.
class Supervisor : public teste::AuditoriaNoBanco {
protected:
    void SetUp() override
    {
        AuditoriaNoBanco::SetUp();
        EscurecerDialogos = false;
        // The session lives in the module alone here: no USUARIOS row is inserted for operator 2,
        // so a test that needs that person in the table adds the row itself.
        dados->idUsuario = 2;
        dados->vUsuario = QStringLiteral("CAIXA1");
    }
    void TearDown() override
    {
        // The hooks go back to their defaults before the base tears down, because a test may have
        // stored a lambda that captures its own local variables by reference, and those are gone
        // by now.
        AmbienteSupervisor() = {};
        AuditoriaNoBanco::TearDown();
    }
    // Passwords go in scrambled, as the module keeps them.
    void usuario(int codigo, const QString& login, const QString& senha, bool supervisor, const char* caso = "N",
                 const char* ativo = "S")
    {
        // The text values go in through one multi-argument arg() call, which replaces its
        // placeholders in a single pass, so a "%3" that happens to occur inside a scrambled
        // password is not taken for a placeholder.
        exec(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, SENHA, SENHA_CASO, SUPERVISOR, ATIVO) values "
                            "(%1, '%2', '%3', '%4', '%5', '%6')")
                 .arg(codigo)
                 .arg(login, dados->Crypt(QStringLiteral("C"), senha), QLatin1String(caso),
                      QLatin1String(supervisor ? "S" : "N"), QLatin1String(ativo)));
    }
    // Gives the account to a user as an open register: SITUACAO 'A' with batch 1.
    void caixaAberto(int conta, int usuario)
    {
        exec(QStringLiteral("insert into CONTAS (CODIGO, SITUACAO, LOTE, ID_USUARIO) values (%1, 'A', 1, %2)")
                 .arg(conta)
                 .arg(usuario));
    }
    void empresa(const char* bloqueio)
    {
        // The code is fixed at 1, so a test that calls this in a loop has to delete the previous
        // row first.
        exec(QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA, RAZAO, BLOQUEIO_INATIVIDADE) values (1, 'LOJA', "
                            "'LOJA LTDA', '%1')")
                 .arg(QLatin1String(bloqueio)));
        // The module's company dataset is closed and reopened so that it reads the row just
        // inserted instead of what it had loaded before.
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
    }
    // Copies the names in list order, so comparing the result checks the order of the list as well
    // as its contents.
    static QStringList logins(const TFrmSupervisor& j)
    {
        QStringList r;
        for (int i = 0; i < j.cbQuem->Itens().size(); ++i)
            r << j.cbQuem->Itens()[i];
        return r;
    }
    static void escolher(TFrmSupervisor& j, const QString& login, const QString& senha)
    {
        // A login that is not in the list gives index -1, which leaves nobody chosen, so callers
        // pass a name the window really offers.
        j.cbQuem->SetItemIndex(int(j.cbQuem->Itens().indexOf(login)));
        j.edSenha->setText(senha);
    }
};

} // namespace

TEST_F(Supervisor, ComUmSoSupervisorEleVemEscolhidoEASenhaTemOFoco)
{
    usuario(2, QStringLiteral("CAIXA1"), QStringLiteral("1111"), false);
    usuario(5, QStringLiteral("GERENTE"), QStringLiteral("4321"), true);
    // The two last arguments are the case mark and the active mark: this user is a supervisor but
    // inactive, and must not be listed.
    usuario(6, QStringLiteral("ANTIGO"), QStringLiteral("4321"), true, "N", "N");
    TFrmSupervisor j(nullptr, maSupervisor, QStringLiteral("Desconto acima do limite."));
    j.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    EXPECT_EQ(logins(j), QStringList{QStringLiteral("GERENTE")});
    EXPECT_EQ(j.cbQuem->ItemIndex(), 0);
    EXPECT_EQ(j.focusWidget(), j.edSenha);
    EXPECT_EQ(j.Erro(), QString());

    // Two supervisors: nobody is chosen and the list has the focus.
    usuario(7, QStringLiteral("DONO"), QStringLiteral("9"), true);
    // A second window is built because the first was filled before DONO existed.
    TFrmSupervisor dois(nullptr, maSupervisor, QString());
    dois.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dois));
    // DONO was inserted last and has the higher code, yet comes first: the names are expected in
    // alphabetical order.
    EXPECT_EQ(logins(dois), (QStringList{QStringLiteral("DONO"), QStringLiteral("GERENTE")}));
    EXPECT_EQ(dois.cbQuem->ItemIndex(), -1);
    EXPECT_EQ(dois.focusWidget(), dois.cbQuem);
    dois.Liberar();
    EXPECT_EQ(dois.Erro(), QStringLiteral("Escolha o supervisor."));
    // Asking for release with nobody chosen shows a message but does not use up one of the three
    // attempts.
    EXPECT_EQ(dois.Tentativas(), 0);
}

TEST_F(Supervisor, SemSupervisorAtivoDizNaLinhaDeErro)
{
    usuario(2, QStringLiteral("CAIXA1"), QStringLiteral("1111"), false);
    TFrmSupervisor j(nullptr, maSupervisor, QStringLiteral("x"));
    EXPECT_TRUE(logins(j).isEmpty());
    // The message is there straight from the constructor; the window is not even shown in this
    // test.
    EXPECT_EQ(j.Erro(), QStringLiteral("Nenhum supervisor ativo cadastrado."));
}

TEST_F(Supervisor, QuemPerdeuAMarcaDeSupervisorERecusadoEContado)
{
    usuario(5, QStringLiteral("GERENTE"), QStringLiteral("4321"), true);
    TFrmSupervisor j(nullptr, maSupervisor, QStringLiteral("Cancelar a venda."));
    // The mark is removed after the window has already listed GERENTE. The password typed below is
    // right, so the refusal shows that the right to authorise is checked again at release and not
    // taken from the list.
    exec(QStringLiteral("update USUARIOS set SUPERVISOR = 'N' where CODIGO = 5"));
    escolher(j, QStringLiteral("GERENTE"), QStringLiteral("4321"));
    j.Liberar();
    EXPECT_FALSE(j.Autorizou());
    EXPECT_EQ(j.Tentativas(), 1);
    // The text is the one used for a wrong password, so the screen does not tell that the mark was
    // lost; the attempt counts as 1 of 3.
    EXPECT_EQ(j.Erro(), QStringLiteral("Senha inválida para GERENTE. Tentativa 1 de 3."));
    EXPECT_EQ(dados->idSupervisorAutorizou, 0);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Supervisor"),
                          QStringLiteral("quem=GERENTE tentativa=1 motivo=Cancelar a venda. pediu=CAIXA1")),
              1);
}

TEST_F(Supervisor, TresRecusasEntreDuasPessoasEncerramSemAutorizacao)
{
    usuario(5, QStringLiteral("GERENTE"), QStringLiteral("4321"), true);
    usuario(7, QStringLiteral("DONO"), QStringLiteral("9999"), true);
    // Starts as true so that the false expected at the end must have been written by the refusal.
    dados->vAutorizar = true;
    QStringList vistos;
    // Stays at -1 if the handler never meets the supervisor window, which keeps that case apart
    // from a count of zero.
    int brancoContou = -1;
    // The handler meets two kinds of modal window: first the supervisor window, then the warning
    // that follows the third refusal.
    teste::Modais m([&](QWidget* w) {
        if (auto* j = qobject_cast<TFrmSupervisor*>(w)) {
            escolher(*j, QStringLiteral("GERENTE"), QStringLiteral("errada"));
            j->Liberar();
            j->edSenha->setText(QStringLiteral("   ")); // blanks: not an attempt
            j->Liberar();
            brancoContou = j->Tentativas();
            vistos << j->Erro();
            // Each person is tried with the other's password. The count belongs to the window and
            // not to the person: GERENTE wrong makes 1, the blanks leave it at 1, DONO makes 2 and
            // GERENTE again makes 3.
            escolher(*j, QStringLiteral("DONO"), QStringLiteral("4321"));
            j->Liberar();
            vistos << j->Erro();
            escolher(*j, QStringLiteral("GERENTE"), QStringLiteral("9999"));
            j->Liberar(); // the third: the window gives up and warns
        } else if (auto* d = qobject_cast<TFormDialogo*>(w)) {
            vistos << teste::TextosDe(d);
            d->reject();
        }
    });
    EXPECT_FALSE(TFrmSupervisor::Autorizar(QStringLiteral("Sangria de R$ 50,00.")));
    EXPECT_EQ(brancoContou, 1);
    ASSERT_EQ(vistos.size(), 3);
    EXPECT_EQ(vistos[0], QStringLiteral("Digite a senha."));
    EXPECT_EQ(vistos[1], QStringLiteral("Senha inválida para DONO. Tentativa 2 de 3."));
    EXPECT_TRUE(vistos[2].contains(QStringLiteral("Autorização não concedida"))) << vistos[2].toStdString();
    EXPECT_TRUE(vistos[2].contains(QStringLiteral("A senha foi recusada 3 vezes. A operação segue sem autorização.")));
    EXPECT_FALSE(dados->vAutorizar);
    EXPECT_EQ(dados->idSupervisorAutorizou, 0);
    // The summary line names the person chosen at the last refusal, although one of the three
    // attempts was made for DONO.
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Supervisor"), QStringLiteral("3 senhas recusadas para GERENTE")), 1);
}

TEST_F(Supervisor, CaixaDaLetraDaSenhaSegueSenhaCaso)
{
    struct Caso {
        const char* nome;
        const char* gravada;
        const char* caso;
        const char* digitada;
        bool aceita;
    };
    // The mark "N" does not make the comparison blind to case: a stored ABC1 accepts a typed abc1,
    // but a stored abc1 refuses a typed ABC1. With "S" the typed text has to match as it is.
    const Caso casos[] = {
        {"igual", "Abc1", "S", "Abc1", true},
        {"minuscula de uma gravada maiuscula", "ABC1", "N", "abc1", true},
        {"minuscula com a marca de caso", "ABC1", "S", "abc1", false},
        {"gravada em minusculas", "abc1", "N", "ABC1", false},
        {"com espaco: a senha vai como foi digitada", "abc1", "N", " abc1", false},
    };
    int codigo = 10;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets a code and login of its own, SUP11 to SUP15, so the rows of earlier cases
        // can stay in the table.
        ++codigo;
        usuario(codigo, QStringLiteral("SUP%1").arg(codigo), QLatin1String(c.gravada), true, c.caso);
        EXPECT_EQ(ConferirQuemAutoriza(maSupervisor, codigo, QLatin1String(c.digitada)), c.aceita);
    }
}

TEST_F(Supervisor, AceitaGravaQuemAutorizouELiberaOCaminho)
{
    usuario(5, QStringLiteral("GERENTE"), QStringLiteral("4321"), true);
    // Starts as false so that the true expected below must come from the authorisation.
    dados->vAutorizar = false;
    teste::Modais m([&](QWidget* w) {
        if (auto* j = qobject_cast<TFrmSupervisor*>(w)) {
            j->edSenha->setFocus();
            // The password and Return go in as key events, so this also covers the path from the
            // keyboard to the release, which the other tests skip by calling Liberar(). GERENTE is
            // the one supervisor and comes already chosen.
            QTest::keyClicks(j->edSenha, QStringLiteral("4321"));
            QTest::keyClick(j->edSenha, Qt::Key_Return);
        }
    });
    EXPECT_TRUE(TFrmSupervisor::Autorizar(QStringLiteral("Excluir o item 3.")));
    EXPECT_TRUE(dados->vAutorizar);
    EXPECT_EQ(dados->idSupervisorAutorizou, 5);
    // Authorising is not logging in: the session still belongs to operator 2, while the
    // supervisor's code 5 is kept in a field of its own.
    EXPECT_EQ(dados->idUsuario, 2);
    EXPECT_EQ(
        LinhasDoLog(QStringLiteral("Supervisor"), QStringLiteral("quem=GERENTE motivo=Excluir o item 3. pediu=CAIXA1")),
        1);
}

TEST_F(Supervisor, DesistirDeixaVAutorizarFalsoENinguemAutorizou)
{
    usuario(5, QStringLiteral("GERENTE"), QStringLiteral("4321"), true);
    for (const char* como : {"Esc", "Cancelar", "X"}) {
        SCOPED_TRACE(como);
        dados->vAutorizar = true; // a caller that goes on while it is True
        // A leftover code from an earlier authorisation; giving up has to clear it, or the caller
        // would credit supervisor 9 with this operation.
        dados->idSupervisorAutorizou = 9;
        teste::Modais m([&](QWidget* w) {
            auto* j = qobject_cast<TFrmSupervisor*>(w);
            if (!j)
                return;
            // The right password is already typed when the window is left, so leaving must win
            // over a password that would have been accepted.
            j->edSenha->setText(QStringLiteral("4321"));
            if (QLatin1String(como) == QLatin1String("Esc"))
                QTest::keyClick(j->edSenha, Qt::Key_Escape);
            else if (QLatin1String(como) == QLatin1String("Cancelar"))
                j->btCancelar->Click();
            else
                j->btFecharX->Click();
        });
        EXPECT_FALSE(TFrmSupervisor::Autorizar(QStringLiteral("Abrir a gaveta.")));
        EXPECT_FALSE(dados->vAutorizar);
        EXPECT_EQ(dados->idSupervisorAutorizou, 0);
    }
}

TEST_F(Supervisor, OMotivoDaAAlturaDaJanela)
{
    usuario(5, QStringLiteral("GERENTE"), QStringLiteral("4321"), true);
    TFrmSupervisor curto(nullptr, maSupervisor, QStringLiteral("Desconto de 5%."));
    TFrmSupervisor vazio(nullptr, maSupervisor, QStringLiteral("   "));
    // The 400 letters hold 44 groups of nine, each replaced by the eight characters of "palavra ",
    // which leaves 356 characters with spaces where the text can wrap.
    TFrmSupervisor longo(nullptr, maSupervisor,
                         QString(400, u'x').replace(QStringLiteral("xxxxxxxxx"), QStringLiteral("palavra ")));
    EXPECT_EQ(curto.height(), 408);
    EXPECT_EQ(curto.AltAviso(), 54);
    EXPECT_EQ(curto.TopoAviso(), 90);
    // A reason made of blanks counts as none: the notice disappears and everything below it moves
    // up by 72, giving a height of 336.
    EXPECT_EQ(vazio.height(), 408 - 72);
    EXPECT_EQ(vazio.TopoAviso(), 0);
    EXPECT_TRUE(vazio.lblMotivo->isHidden());
    EXPECT_EQ(vazio.edSenha->y(), curto.edSenha->y() - 72);
    EXPECT_GT(longo.AltAviso(), 54);
    // Whatever the notice grows beyond its usual 54 is added to the window and to the position of
    // the controls below it. A notice of 90, for example, would give a height of 444.
    EXPECT_EQ(longo.height(), 408 + longo.AltAviso() - 54);
    EXPECT_EQ(longo.btLiberar->y(), curto.btLiberar->y() + longo.AltAviso() - 54);
    EXPECT_EQ(longo.lblMotivo->height(), longo.AltAviso() - 22);
}

namespace {

// Two cashiers with an open register each and one supervisor without a register; the session is
// that of CAIXA1, whose register is the one to be resumed.
class Operador : public Supervisor {
protected:
    void SetUp() override
    {
        Supervisor::SetUp();
        usuario(2, QStringLiteral("CAIXA1"), QStringLiteral("1111"), false);
        usuario(3, QStringLiteral("CAIXA2"), QStringLiteral("2222"), false);
        usuario(5, QStringLiteral("GERENTE"), QStringLiteral("4321"), true);
        caixaAberto(1, 2);
        caixaAberto(2, 3);
    }
};

} // namespace

TEST_F(Operador, SoOOperadorDaSessaoEOsSupervisoresRetomam)
{
    TfrmLoginOperador j;
    EXPECT_EQ(j.Modo(), maOperador);
    EXPECT_EQ(j.lblTitulo->text(), QStringLiteral("Retomar o caixa"));
    EXPECT_EQ(j.lblQuem->text(), QStringLiteral("Operador"));
    // Another operator with an open register is not offered, and is refused if asked for.
    EXPECT_EQ(logins(j), (QStringList{QStringLiteral("CAIXA1"), QStringLiteral("GERENTE")}));
    // The check is called directly, past the list, with passwords that are right. It still refuses
    // CAIXA2 because the session is not theirs, and CAIXA1 in supervisor mode because they lack
    // the mark.
    EXPECT_FALSE(ConferirQuemAutoriza(maOperador, 3, QStringLiteral("2222")));
    EXPECT_FALSE(ConferirQuemAutoriza(maSupervisor, 2, QStringLiteral("1111")));

    escolher(j, QStringLiteral("CAIXA1"), QStringLiteral("1111"));
    j.Liberar();
    EXPECT_TRUE(j.Autorizou());
    // In this mode the field holds whoever resumed the register, here the operator and not a
    // supervisor.
    EXPECT_EQ(dados->idSupervisorAutorizou, 2);
    EXPECT_EQ(dados->idUsuario, 2);
}

TEST_F(Operador, SupervisorRetomaEFicaRegistrado)
{
    TfrmLoginOperador j;
    escolher(j, QStringLiteral("GERENTE"), QStringLiteral("4321"));
    j.Liberar();
    EXPECT_TRUE(j.Autorizou());
    EXPECT_EQ(dados->idSupervisorAutorizou, 5);
    // The supervisor unlocks the register without taking it over, so the sales that follow remain
    // under CAIXA1.
    EXPECT_EQ(dados->idUsuario, 2);
    EXPECT_EQ(dados->vUsuario, QStringLiteral("CAIXA1"));
    // The test passes no reason; the operator window brings its own text for the log.
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Supervisor"),
                          QStringLiteral("quem=GERENTE motivo=O caixa foi bloqueado por inatividade.")),
              1);
}

TEST_F(Operador, EscNoBloqueioDeInatividadeEncerraOPrograma)
{
    struct Caso {
        const char* bloqueio;
        const char* cancelar;
        int encerrou;
    };
    const Caso casos[] = {{"S", "Sair do sistema", 1}, {"N", "Cancelar", 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.bloqueio);
        exec(QStringLiteral("delete from EMPRESA"));
        empresa(c.bloqueio);
        int encerrou = 0;
        // Counts the requests to end the program in place of carrying them out, which would take
        // the test process down. It is set before the window is built.
        AmbienteSupervisor().EncerrarPrograma = [&] { ++encerrou; };
        // Built after the company row is in place, since the caption of the cancel button already
        // depends on the setting.
        TfrmLoginOperador j;
        EXPECT_EQ(j.btCancelar->Caption(), QString::fromLatin1(c.cancelar));
        j.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
        QTest::keyClick(j.edSenha, Qt::Key_Escape);
        EXPECT_EQ(encerrou, c.encerrou);
        EXPECT_FALSE(j.isVisible());
        EXPECT_FALSE(j.Autorizou());
    }
    // Counted after both cases: the exit leaves a line under "S", while the plain cancel under "N"
    // leaves none.
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Supervisor"), QStringLiteral("saiu no bloqueio de inatividade")), 1);
}

namespace {

// A loopback port nobody listens on: the store server stays silent.
int PortaFechada()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed structure leaves the port at 0, which asks the system to pick a free one.
    // getsockname then tells which it was, and the socket is closed without ever listening.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Thrown by the hook that would end the process, so that an unexpected exit unwinds out of the
// code under test and fails the test.
struct FimDoPrograma {};

} // namespace

TEST_F(Supervisor, CopiaVelhaPedeOSupervisorPeloGanchoDoPrograma)
{
    usuario(5, QStringLiteral("GERENTE"), QStringLiteral("4321"), true);
    // TModoLocal keeps its state in static members, so the test resets it here and again at the
    // end to keep other tests unaffected.
    TModoLocal::Reiniciar();
    TTravaInstancia trava;
    // The process number in the lock name keeps two runs on the same machine from competing for
    // one lock.
    ASSERT_TRUE(trava.Tomar(QStringLiteral("Mutex_teste_supervisor_%1").arg(::getpid())));
    TModoLocal::Habilitar(trava);
    const QDateTime agora = QDateTime::currentDateTime();
    qint64 relogio = 1000;
    TAmbienteModoLocal a;
    a.Argumentos = [] { return QStringList{QStringLiteral("/local")}; };
    a.Executavel = QStringLiteral("/opt/kalvo/Kalvo");
    a.Relogio = [&] { return relogio; };
    // Waiting just moves the simulated clock forward, so time limits expire without any real
    // delay.
    a.Esperar = [&](int ms) { relogio += ms; };
    a.Agora = [&] { return agora; };
    a.SemResposta = [] { return false; };
    a.MostrarAviso = [](const QString&, const QString&) {};
    a.Confirmar = [](const QString&, const QString&, const QString&, const QString&) { return false; };
    a.Terminar = [](int) { throw FimDoPrograma{}; };
    a.TerminarDepois = [](int) {};
    a.Iniciar = [](const QString&, const QStringList&, const QString&, QString&) { return true; };
    TModoLocal::DefinirAmbiente(a);
    // Thirty hours old, past the 24 hours after which selling from the copy asks for a supervisor.
    const QDateTime ultima = agora.addSecs(-30 * 3600);
    // The file has to exist before DecidirNaAbertura() runs below.
    teste::GravarTexto(TModoLocal::PastaDaCopia() + QStringLiteral("copia.ini"),
                       QStringLiteral("[Copia]\r\nPAPEL=C\r\nATUALIZADA_EM=%1\r\n")
                           .arg(ultima.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    TConfigConexao servidor;
    servidor.Origem = ocBancoIni;
    servidor.Servidor = QStringLiteral("127.0.0.1");
    servidor.Porta = PortaFechada();
    PublicarConfigConexao(servidor);
    exec(QStringLiteral(
        "create table SYNC_LOCAL_ESTADO (ID integer not null primary key, ESTADO varchar(2), VERSAO integer, "
        "PEDIDO varchar(2), PEDIDO_EM timestamp, PEDIDO_POR varchar(100))"));
    exec(QStringLiteral("insert into SYNC_LOCAL_ESTADO (ID, ESTADO, VERSAO) values (1, '', 2)"));

    // Bound as the start-up binds it.
    TModoLocal::DefinirAutorizacaoSupervisor(&TFrmSupervisor::Autorizar);
    QString pedido;
    teste::Modais m([&](QWidget* w) {
        if (auto* j = qobject_cast<TFrmSupervisor*>(w)) {
            pedido = j->lblMotivo->text();
            // The supervisor gives up, so arming must fail with the reason checked further down.
            j->Desistir();
        }
    });
    QString motivo;
    EXPECT_FALSE(TModoLocal::Armar(direto, {}, motivo));
    EXPECT_EQ(
        pedido,
        QStringLiteral("Vender sem o servidor pela cópia deste computador, que recebeu o servidor pela última vez em "
                       "%1: preços, estoque e clientes são os daquele dia.")
            .arg(ultima.toString(QStringLiteral("dd/MM/yyyy 'às' hh:mm"))));
    EXPECT_EQ(motivo, QStringLiteral(
                          "A cópia deste computador está há mais de 24 horas sem receber o servidor, e vender por ela "
                          "pede o supervisor."));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("modo local recusado")), 1);
    TModoLocal::Reiniciar();
}
