// The store's server frozen in the middle of a sale, on the real program: the guard offers this
// computer's copy, the program relaunches on it, the sale is redone and concluded there, the
// return waits for the synchroniser's upload, and back on the server the sale left open is
// offered for cancellation and cancelled. Each run of the program is a process of its own (this
// test binary again, through ProgramaNaQueda.Executar), as a relaunch is: the test plays the store
// around it (the server it freezes, the copy's engine, the synchroniser's mirror and upload).
// Also on that store: a copy whose register the server closed, and which never received the
// closing, refused at its first showing ("Caixa fechado no servidor") and the program ended.

#include "BancoDeTeste.h"
#include "LojaE2E.h"
#include "ModoLocalDeTeste.h"
#include "OperadorE2E.h"
#include "ServidorPrivado.h"
#include "VendaE2E.h"
#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "RespostasSefaz.h"

#include "app/uAcesso.h"
#include "app/uLigarModulos.h"
#include "app/uPartida.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "data/connection/uNoComputador.h"
#include "data/localmode/uModoLocal.h"
#include "data/localmode/uPoliticaLocal.h"
#include "data/module/uDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Consulta.h"
#include "register/audit/ui/uMotivoAuditoria.h"
#include "register/audit/ui/uSupervisor.h"
#include "register/cash/ui/uAbreCaixa.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using teste::OperadorE2E;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// A run of the program learns its store folder, command line and scenario from these.
const char* const kPastaDaLoja = "KALVO_E2E_QUEDA";
const char* const kArgumentos = "KALVO_E2E_ARGUMENTOS";
const char* const kCenario = "KALVO_E2E_CENARIO";
const char* const kCaixaFechadoNoServidor = "caixa fechado no servidor";
const char* const kAvisoDoCaixaFechado = "aviso do caixa fechado";

// The sale: a bag of rice and two of beans (the quantity typed before the code).
const char* const kArroz = "7891234567895";
const char* const kFeijao = "2*7890000000017";

QString NaPasta(const QString& nome)
{
    return QDir(qEnvironmentVariable(kPastaDaLoja)).filePath(nome);
}

TFrmKalvo* TelaDeVenda()
{
    return qobject_cast<TFrmKalvo*>(JanelaPrincipal());
}
bool NaVenda()
{
    return TelaDeVenda() && TelaDeVenda()->isVisible() && !QApplication::activeModalWidget();
}

template <class J>
J* Modal()
{
    return qobject_cast<J*>(QApplication::activeModalWidget());
}

// The program's own message box in front with that title; null otherwise.
TFormDialogo* Dialogo(const QString& titulo, TTipoDialogo tipo)
{
    auto* d = Modal<TFormDialogo>();
    return d && d->Tipo() == tipo && OperadorE2E::TextosDe(d).contains(titulo) ? d : nullptr;
}

// A step that acts once when its window is there, then waits for the effect.
OperadorE2E::Passo Acao(const QString& nome, std::function<bool()> pronto, std::function<void()> acao,
                        std::function<bool()> depois)
{
    auto agiu = std::make_shared<bool>(false);
    return {nome, [=] {
                if (!*agiu) {
                    if (!pronto())
                        return false;
                    *agiu = true;
                    // The trail of the run, for a run that never comes back to say where it stopped.
                    QFile passos(NaPasta(T("passos")));
                    if (passos.open(QIODevice::Append))
                        passos.write((nome + u'\n').toUtf8());
                    OperadorE2E::Postar(acao);
                    return false;
                }
                return depois();
            }};
}

// Answers a message box of the program: the button of that index (a question's "yes" is 1).
OperadorE2E::Passo Responder(const QString& titulo, TTipoDialogo tipo, int botao, std::function<bool()> depois,
                             QString* texto = nullptr)
{
    return Acao(
        T("responder ") + titulo, [=] { return Dialogo(titulo, tipo) != nullptr; },
        [=] {
            if (auto* d = Dialogo(titulo, tipo)) {
                if (texto)
                    *texto = OperadorE2E::TextosDe(d);
                d->Escolher(botao);
            }
        },
        depois);
}

// Something the test does for the run (freeze the server, mirror the register, upload the
// copy): asked for by a file, done when the test answers with another.
OperadorE2E::Passo Pedir(const QString& pedido)
{
    return Acao(
        T("pedir ") + pedido, [] { return true; },
        [pedido] { teste::GravarTexto(NaPasta(T("pedido-") + pedido), pedido); },
        [pedido] { return QFile::exists(NaPasta(T("feito-") + pedido)); });
}

void Bipar(const QString& codigo)
{
    TFrmKalvo* tela = TelaDeVenda();
    tela->EdtProdutoP->setFocus();
    QTest::keyClicks(tela->EdtProdutoP, codigo);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
}

std::vector<OperadorE2E::Passo> Entrar()
{
    return {Acao(
        T("entrar"), [] { return Modal<TfrmAcesso>() && Modal<TfrmAcesso>()->isVisible(); },
        [] {
            auto* acesso = Modal<TfrmAcesso>();
            const auto alvo = [acesso] { return acesso->focusWidget() ? acesso->focusWidget() : acesso; };
            acesso->CbUsuario()->setFocus();
            QTest::keyClick(alvo(), Qt::Key_Return);
            QTest::keyClicks(alvo(), T("1234"));
            QTest::keyClick(alvo(), Qt::Key_Return);
            QTest::keyClick(alvo(), Qt::Key_Return);
        },
        NaVenda)};
}

OperadorE2E::Passo Bipes(const QStringList& codigos)
{
    auto feitos = std::make_shared<bool>(false);
    return Acao(
        T("bipes ") + codigos.join(u' '), [] { return NaVenda() && TelaDeVenda()->CaixaAberto(); },
        [codigos, feitos] {
            for (const QString& c : codigos)
                Bipar(c);
            *feitos = true;
        },
        [feitos] { return *feitos; });
}

// F7, cash with change, F10, and F4 for the NFC-e (the fake authority authorises it).
std::vector<OperadorE2E::Passo> PagarEmDinheiro()
{
    auto pagamento = std::make_shared<TfrmFechaVenda*>(nullptr);
    return {Acao(
                T("F7"), NaVenda, [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F7); },
                [pagamento] { return (*pagamento = Modal<TfrmFechaVenda>()) != nullptr; }),
            Acao(
                T("dinheiro e F10"), [pagamento] { return (*pagamento)->isVisible(); },
                [pagamento] {
                    TfrmFechaVenda* p = *pagamento;
                    for (size_t i = 0; i < p->Cartoes().size(); ++i)
                        if (p->Cartoes()[i]->IdForma == 1)
                            p->SelecionarCartao(int(i));
                    p->CampoValor()->Campo()->setText(T("100,00"));
                    QTest::keyClick(p->CampoValor()->Campo(), Qt::Key_Return);
                    QTest::keyClick(p, Qt::Key_F10);
                },
                [pagamento] { return (*pagamento)->NoDesfecho(); }),
            Acao(
                T("F4"), [] { return true; }, [pagamento] { QTest::keyClick(*pagamento, Qt::Key_F4); }, NaVenda)};
}

bool ServidorResponde()
{
    const TEstadoServidor e = TSentinelaConexao::Ler().Estado;
    return e == esConectado || e == esLento;
}

void ClicarNaPilula()
{
    if (auto* pilula = TelaDeVenda()->findChild<QWidget*>(T("pnlServidor")))
        QTest::mouseClick(pilula, Qt::LeftButton);
}
bool PilulaVisivel()
{
    auto* pilula = NaVenda() ? TelaDeVenda()->findChild<QWidget*>(T("pnlServidor")) : nullptr;
    return pilula && pilula->isVisible();
}

// On the server: the register opened and mirrored to the copy, the sale with two items, the
// server frozen; the guard stops the next scan and the operator takes the copy.
std::vector<OperadorE2E::Passo> NoServidor()
{
    std::vector<OperadorE2E::Passo> p = Entrar();
    p.push_back(Acao(
        T("abrir o caixa (F2)"), [] { return NaVenda() && !TelaDeVenda()->CaixaAberto(); },
        [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F2); }, [] { return Modal<TfrmAbreCaixa>() != nullptr; }));
    p.push_back(Acao(
        T("fundo de troco"), [] { return Modal<TfrmAbreCaixa>() != nullptr; },
        [] {
            auto* f = Modal<TfrmAbreCaixa>();
            f->edtValor->setText(T("100,00"));
            f->AbrirCaixa();
        },
        [] { return NaVenda() && TelaDeVenda()->CaixaAberto(); }));
    p.push_back(Pedir(T("espelhar")));
    p.push_back(Bipes({T(kArroz), T(kFeijao)}));
    p.push_back(Pedir(T("congelar")));
    // Only once the watchdog says so: a scan before would wait on the frozen server. (The
    // screen's own timer may make the same offer first, when the operator's scan comes late.)
    const auto oferta = [] { return Dialogo(T("Vender sem o servidor"), tdPergunta) != nullptr; };
    p.push_back(Acao(
        T("bipe sem o servidor"),
        [oferta] { return (NaVenda() && TSentinelaConexao::Ler().Estado == esSemServidor) || oferta(); },
        [oferta] {
            if (!oferta())
                Bipar(T(kArroz));
        },
        oferta));
    p.push_back(Responder(T("Vender sem o servidor"), tdPergunta, 1, [] { return false; }));
    return p;
}

// On the copy: the sale redone and concluded, the return refused while the queue holds the
// copy's work, then taken once the upload emptied it.
std::vector<OperadorE2E::Passo> NaCopia()
{
    std::vector<OperadorE2E::Passo> p = Entrar();
    p.push_back(Bipes({T(kArroz), T(kFeijao)}));
    for (auto& passo : PagarEmDinheiro())
        p.push_back(std::move(passo));
    p.push_back(Pedir(T("descongelar")));
    auto recusa = std::make_shared<QString>();
    p.push_back(Acao(
        T("pedir a volta com a fila cheia"), [] { return ServidorResponde() && PilulaVisivel(); }, ClicarNaPilula,
        [] { return Dialogo(T("Voltar ao servidor"), tdAviso) != nullptr; }));
    p.push_back(Responder(
        T("Voltar ao servidor"), tdAviso, 0,
        [recusa] {
            teste::GravarTexto(NaPasta(T("recusa")), *recusa);
            return NaVenda();
        },
        recusa.get()));
    p.push_back(Pedir(T("drenar")));
    p.push_back(Acao(T("pedir a volta com a fila vazia"), PilulaVisivel, ClicarNaPilula,
                     [] { return Dialogo(T("Voltar ao servidor"), tdPergunta) != nullptr; }));
    p.push_back(Responder(T("Voltar ao servidor"), tdPergunta, 1, [] { return false; }));
    return p;
}

// Back on the server: the sale left open is offered for cancellation and cancelled, which the
// store lets the operator do with the supervisor's password; one more sale with its NFC-e,
// numbered after the copy's.
std::vector<OperadorE2E::Passo> DeVolta()
{
    std::vector<OperadorE2E::Passo> p = Entrar();
    p.push_back(Responder(T("Venda aberta antes da queda"), tdPergunta, 1,
                          [] { return Modal<TFrmSupervisor>() != nullptr; }));
    p.push_back(Acao(
        T("senha do supervisor"), [] { return Modal<TFrmSupervisor>() != nullptr; },
        [] {
            auto* s = Modal<TFrmSupervisor>();
            s->edSenha->setText(T("4321"));
            QTest::keyClick(s->edSenha, Qt::Key_Return);
        },
        [] { return Modal<TFormMotivo>() != nullptr; }));
    p.push_back(Acao(
        T("motivo do cancelamento"), [] { return Modal<TFormMotivo>() != nullptr; },
        [] {
            auto* motivo = Modal<TFormMotivo>();
            motivo->cbMotivo->SetItemIndex(0);
            motivo->Confirmar();
        },
        NaVenda));
    p.push_back(Bipes({T(kArroz)}));
    for (auto& passo : PagarEmDinheiro())
        p.push_back(std::move(passo));
    p.push_back(Acao(
        T("sair"), [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    return p;
}

// On the copy whose register the server closed and which has not received that closing: the
// first showing waits for it, tells the operator, and the program ends without selling there.
std::vector<OperadorE2E::Passo> CaixaFechadoNoServidor()
{
    std::vector<OperadorE2E::Passo> p = Entrar();
    p.back().feito = [entrar = p.back().feito] {
        return entrar() || Dialogo(T("Caixa fechado no servidor"), tdAviso) != nullptr;
    };
    // The program ends right after the answer: the text is kept before it.
    p.push_back(Acao(
        T(kAvisoDoCaixaFechado), [] { return Dialogo(T("Caixa fechado no servidor"), tdAviso) != nullptr; },
        [] {
            if (auto* d = Dialogo(T("Caixa fechado no servidor"), tdAviso)) {
                teste::GravarTexto(NaPasta(T("aviso")), OperadorE2E::TextosDe(d));
                d->Escolher(0);
            }
        },
        [] { return false; }));
    return p;
}

// The store around the program: its server (frozen in the middle), the copy's engine, the
// synchroniser's mirror and upload, each run of the program in a process of its own.
class QuedaDoServidor : public ::testing::Test {
protected:
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR_PRIVADO();
        loja = std::make_unique<teste::LojaE2E>();
        ASSERT_TRUE(loja->Falha().isEmpty()) << loja->Falha().toStdString();
        loja->Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                                teste::SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
        loja->Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
        pasta = loja->Pasta() + u'/';
        qputenv("KALVO_HOME", pasta.toUtf8());
        qputenv("XDG_RUNTIME_DIR", pasta.toUtf8()); // the named locks and events of this store only
        qputenv("KALVO_CAIXAS_NA_SAIDA", "1");
        qputenv("XDG_CONFIG_HOME", pasta.toUtf8()); // the synchroniser's start with the session, here
        CarregarIdentidadeDoComputador();
        ASSERT_NO_FATAL_FAILURE(MontarLojaECopia());
        servidor = std::make_unique<teste::ServidorPrivado>();
        motor = std::make_unique<teste::ServidorPrivado>();
        // Banco.ini names the server in the "host/port" form; the copy's engine answers at [COPIA].
        QFile::remove(pasta + T("Conexao.dat"));
        teste::GravarTexto(pasta + T("Banco.ini"),
                           T("[BD]\r\nIP=127.0.0.1/%1\r\nPath=%2\r\nUSER=SYSDBA\r\nPASS=%3\r\n[COPIA]\r\nPORTA=%4\r\n")
                               .arg(servidor->porta())
                               .arg(loja->Banco(), servidor->parametros(QString()).senha)
                               .arg(motor->porta()));
        teste::GravarSenhaDaCopia(pasta, motor->parametros(QString()).senha);
        teste::GravarTexto(TModoLocal::PastaDaCopia() + T("copia.ini"),
                           T("[Copia]\r\nPAPEL=C\r\nESTADO=\r\nPERFIL=CAIXA\r\n"));
        falso = std::make_unique<teste::MarvestoFalso>(pasta);
        ConfigurarMarvesto(false);
    }
    void TearDown() override
    {
        if (servidor)
            servidor->descongelar();
        falso.reset();
        loja_.desconectar();
        copia_.desconectar();
        motor.reset();
        servidor.reset();
    }

    QString Copia() const { return pasta + T("Copia/COPIA.FDB"); }

    // The store and its copy as the synchroniser leaves them: the copy a mirror of the store,
    // this computer a cash register without the server owning the NFC-e series, the queue's
    // tables on the copy (a trigger per uploaded table plays the synchroniser's capture).
    void MontarLojaECopia()
    {
        db::Conexao c;
        db::ParametrosConexao p;
        p.banco = loja->Banco();
        p.usuario = T("SYSDBA");
        c.conectar(p);
        // The store's published connection file is the template's embedded one: the program
        // would follow it away from the server.
        for (const QString& s :
             {T("delete from CONEXAO_LOJA"), T("update VENDAS_TERMINAIS set PAPEL_SEM_SERVIDOR = 'C'"),
              T("update or insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) "
                "values (1, '65', '1', 100) matching (FKEMPRESA, MODELO, SERIE)"),
              T("update or insert into SYNC_SERIE_DONO (FKEMPRESA, MODELO, SERIE, NO_ID) "
                "values (1, '65', '1', '%1') matching (FKEMPRESA, MODELO, SERIE)")
                  .arg(IdDoComputador())})
            teste::Executar(c, s);
        c.desconectar();
        ASSERT_TRUE(QDir().mkpath(TModoLocal::PastaDaCopia()));
        ASSERT_TRUE(QFile::copy(loja->Banco(), Copia()));
        c.conectar(p);
        teste::Executar(c, T("create table SYNC_RESERVA (TABELA varchar(31), INICIO bigint, FIM bigint)"));
        c.desconectar();
        p.banco = Copia();
        c.conectar(p);
        for (const QString& s :
             {T("create table SYNC_LOCAL_ESTADO (ID integer not null primary key, ESTADO varchar(2), VERSAO integer, "
                "PEDIDO varchar(2), PEDIDO_EM timestamp, PEDIDO_POR varchar(100))"),
              T("create table SYNC_LOCAL_TX (SEQ bigint, ESTADO char(1), ERRO varchar(500))"),
              T("create table SYNC_LOCAL_PULSO (ID integer, EM_DIA_EM timestamp, VISTO_EM timestamp)"),
              T("create sequence GEN_SYNC_LOCAL_TX"),
              T("insert into SYNC_LOCAL_ESTADO (ID, ESTADO, VERSAO) values (1, '', 2)")})
            teste::Executar(c, s);
        // A cash copy numbers its generator tables inside their blocks.
        for (const TTabelaLocal& t : PoliticaDoPerfil(0))
            if (t.Faixa > 0 && !t.Gerador.isEmpty()
                && teste::Ler(c,
                              T("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = '%1'").arg(t.Gerador))
                           .comoInteiro()
                       > 0)
                teste::Executar(c, T("alter sequence %1 restart with %2").arg(t.Gerador).arg(InicioDoBloco(t.Faixa)));
        for (const char* tabela : {"VENDAS_MASTER", "VENDAS_DETALHE", "VENDAS_FPG", "NFCE_MASTER"})
            teste::Executar(
                c,
                T("create trigger SYNC_TX_%1 for %1 active after insert or update or delete position 99 as "
                  "begin insert into SYNC_LOCAL_TX (SEQ, ESTADO) values (next value for GEN_SYNC_LOCAL_TX, 'P'); end")
                    .arg(T(tabela)));
        c.desconectar();
    }

    void ConfigurarMarvesto(bool drenar)
    {
        const db::ParametrosConexao m = motor->parametros(Copia());
        const db::ParametrosConexao s = servidor->parametros(loja->Banco());
        falso->configurar(T("[Copia]\r\nArmar=1\r\nDrenar=%1\r\nPorta=%2\r\nBanco=%3\r\nSenha=%4\r\n"
                            "[Servidor]\r\nHost=%5\r\nPorta=%6\r\nBanco=%7\r\nSenha=%8\r\n")
                              .arg(drenar ? 1 : 0)
                              .arg(m.porta)
                              .arg(m.banco, m.senha, s.servidor)
                              .arg(s.porta)
                              .arg(s.banco, s.senha));
    }

    db::Conexao& Loja()
    {
        if (!loja_.conectado())
            loja_.conectar(servidor->parametros(loja->Banco()));
        return loja_;
    }
    db::Conexao& CopiaNoMotor()
    {
        if (!copia_.conectado())
            copia_.conectar(motor->parametros(Copia()));
        return copia_;
    }
    db::Valor Ler(const QString& sql) { return teste::Ler(Loja(), sql); }
    // Every row of a select, one per line, for the failure messages.
    std::string Linhas(const QString& sql)
    {
        db::Transacao tr(Loja(), db::OpcoesTransacao::Leitura());
        tr.iniciar();
        db::Consulta q(tr, sql);
        q.executar();
        QStringList linhas;
        for (; !q.eof(); q.proximo()) {
            QStringList colunas;
            for (int i = 0; i < q.nomesDosCampos().size(); ++i)
                colunas << q.campo(i).comoTexto().trimmed();
            linhas << colunas.join(u'|');
        }
        tr.commit();
        return linhas.join(u'\n').toStdString();
    }

    // The synchroniser's mirror of the register just opened on the server.
    void EspelharCaixa()
    {
        db::Transacao le(Loja(), db::OpcoesTransacao::Leitura());
        le.iniciar();
        db::Consulta q(le, T("select CODIGO, SITUACAO, LOTE, ID_USUARIO, DATA_ABERTURA, NOME_COMPUTER from CONTAS "
                             "where SITUACAO = 'A'"));
        q.executar();
        db::Transacao grava(CopiaNoMotor(), db::OpcoesTransacao::Gravacao());
        grava.iniciar();
        for (; !q.eof(); q.proximo()) {
            db::Consulta u(grava, T("update CONTAS set SITUACAO = :S, LOTE = :L, ID_USUARIO = :U, DATA_ABERTURA = :D, "
                                    "NOME_COMPUTER = :N where CODIGO = :C"));
            u.param(T("S"), q.campo(1)).param(T("L"), q.campo(2)).param(T("U"), q.campo(3));
            u.param(T("D"), q.campo(4)).param(T("N"), q.campo(5)).param(T("C"), q.campo(0));
            u.executar();
        }
        grava.commit();
        le.commit();
    }

    // The synchroniser's upload: started again with the server to carry the copy's work to.
    void Drenar()
    {
        teste::GravarTexto(pasta + T("parar"), T("1"));
        for (const qint64 pid : falso->pids())
            ASSERT_TRUE(teste::Aguardar([pid] { return ::kill(pid_t(pid), 0) != 0; }, 15000));
        QFile::remove(pasta + T("parar"));
        ConfigurarMarvesto(true);
        ASSERT_TRUE(QProcess::startDetached(pasta + T("Marvesto"), {}, pasta));
        ASSERT_TRUE(teste::Aguardar(
            [this] {
                return teste::Ler(CopiaNoMotor(), T("select count(*) from SYNC_LOCAL_TX where ESTADO <> 'O'"))
                           .comoInteiro()
                       == 0;
            },
            60000))
            << falso->log().toStdString();
    }

    void Atender(const QString& pedido)
    {
        if (pedido == u"espelhar")
            EspelharCaixa();
        else if (pedido == u"congelar")
            servidor->congelar();
        else if (pedido == u"descongelar")
            servidor->descongelar();
        else if (pedido == u"drenar")
            Drenar();
    }

    // One run of the program with that command line, until it ends; the requests it makes are
    // answered meanwhile. Its relaunch's command line, empty when it did not relaunch.
    QStringList Rodar(const QString& nome, const QStringList& argumentos, const QString& cenario = {})
    {
        QFile::remove(pasta + T("reabertura"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(T(kPastaDaLoja), pasta);
        env.insert(T(kArgumentos), argumentos.join(u'\n'));
        env.insert(T(kCenario), cenario);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardOutputFile(pasta + nome + T(".saida"));
        p.start(CaminhoDoExecutavel(), {T("--gtest_filter=ProgramaNaQueda.Executar")});
        QElapsedTimer t;
        t.start();
        while (p.state() != QProcess::NotRunning && !p.waitForFinished(50)) {
            for (const QString& f : QDir(pasta).entryList({T("pedido-*")}, QDir::Files)) {
                const QString pedido = f.mid(7);
                QFile::remove(pasta + f);
                Atender(pedido);
                teste::GravarTexto(pasta + T("feito-") + pedido, pedido);
            }
            if (t.elapsed() > 150000) {
                ADD_FAILURE() << nome.toStdString() << ": o programa nao terminou";
                servidor->descongelar();
                p.kill();
                p.waitForFinished(5000);
            }
        }
        const QString saida =
            teste::LerTexto(pasta + nome + T(".saida")) + T("\npassos:\n") + teste::LerTexto(pasta + T("passos"));
        const QString reabertura = teste::LerTexto(pasta + T("reabertura"));
        EXPECT_EQ(p.exitCode(), 0) << nome.toStdString() << "\n" << saida.right(3000).toStdString();
        if (reabertura.isEmpty())
            return {};
        const QStringList partes = reabertura.split(T("\n--\n"));
        EXPECT_TRUE(partes.value(1).trimmed().isEmpty()) << nome.toStdString() << ": " << partes.value(1).toStdString();
        return partes.value(0).split(u'\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<teste::LojaE2E> loja;
    QString pasta;
    std::unique_ptr<teste::ServidorPrivado> servidor, motor;
    std::unique_ptr<teste::MarvestoFalso> falso;
    db::Conexao loja_, copia_;
};

} // namespace

// One run of the program, as the scenario below starts it.
TEST(ProgramaNaQueda, Executar)
{
    if (!qEnvironmentVariableIsSet(kPastaDaLoja))
        GTEST_SKIP() << "so dentro do cenario da queda do servidor";
    const QStringList argumentos = qEnvironmentVariable(kArgumentos).split(u'\n', Qt::SkipEmptyParts);
    const bool naCopia = argumentos.contains(T("/local"));
    const bool deVolta = argumentos.contains(T("/servidor"));
    const bool fechadoNoServidor = qEnvironmentVariable(kCenario) == QLatin1String(kCaixaFechadoNoServidor);
    OperadorE2E operador(fechadoNoServidor ? CaixaFechadoNoServidor()
                         : naCopia         ? NaCopia()
                         : deVolta         ? DeVolta()
                                           : NoServidor());
    operador.Esperada = [naCopia](QWidget* w) {
        if (qobject_cast<TfrmAcesso*>(w) || qobject_cast<TfrmAbreCaixa*>(w) || qobject_cast<TfrmFechaVenda*>(w)
            || qobject_cast<TFormMotivo*>(w) || qobject_cast<TFrmSupervisor*>(w))
            return true;
        // The offer to return may come while the queue is still read as empty, before the
        // pill is clicked: the operator stays on the copy until then.
        if (naCopia && Dialogo(T("O servidor voltou"), tdPergunta)) {
            OperadorE2E::Postar([] {
                if (auto* d = Dialogo(T("O servidor voltou"), tdPergunta))
                    d->Escolher(0);
            });
            return true;
        }
        for (const char* titulo : {"Vender sem o servidor", "Voltar ao servidor", "Venda aberta antes da queda",
                                   "Caixa fechado no servidor"})
            if (Dialogo(T(titulo), tdPergunta) || Dialogo(T(titulo), tdAviso))
                return true;
        return false;
    };
    LigarModulos();
    // As the program binds local mode, but the relaunch is written down for the test to start.
    TAmbienteModoLocal amb;
    amb.MostrarAviso = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    amb.Confirmar = [](const QString& titulo, const QString& texto, const QString& sim, const QString& nao) {
        TOpcoesConfirmar o;
        o.sim = sim;
        o.nao = nao;
        return Confirmar(titulo, texto, o);
    };
    amb.EsconderJanela = [] {
        if (QWidget* janela = JanelaPrincipal())
            janela->hide();
    };
    amb.Iniciar = [&operador](const QString&, const QStringList& args, const QString&, QString&) {
        teste::GravarTexto(NaPasta(T("reabertura")), args.join(u'\n') + T("\n--\n") + operador.Janelas().join(u'\n'));
        return true;
    };
    // The server must answer for a minute before the return: on the copy that minute has passed.
    if (naCopia)
        amb.Agora = [] { return QDateTime::currentDateTime().addSecs(61); };
    TModoLocal::DefinirAmbiente(std::move(amb));

    const int saida = teste::ExecutarKalvo(argumentos);
    // A run that relaunches never gets here; one that does finished its steps or stopped.
    EXPECT_EQ(saida, 0);
    // A run stops at its last step: the exit, or the notice after which the program ends.
    EXPECT_EQ(operador.Parado(), fechadoNoServidor ? T(kAvisoDoCaixaFechado) : T("sair"));
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();
}

TEST_F(QuedaDoServidor, VendaRefeitaNaCopiaSobeECanceladaNoServidor)
{
    const QString vendasAntes = Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoTexto();

    // On the server, frozen in the middle of the sale: the program relaunches on the copy.
    const QStringList paraACopia = Rodar(T("servidor"), {});
    ASSERT_EQ(paraACopia, QStringList{T("/local")});
    EXPECT_GE(loja->LinhasDoLog(T("Kalvo"), T("acao parada sem o servidor")), 1);
    EXPECT_EQ(loja->LinhasDoLog(T("Kalvo"), T("modo local escolhido pelo operador")), 1);

    // On the copy: redone, concluded, the return refused until the upload, then taken.
    const QStringList deVolta = Rodar(T("copia"), paraACopia);
    ASSERT_EQ(deVolta, QStringList{T("/servidor")});
    EXPECT_TRUE(teste::LerTexto(pasta + T("recusa")).contains(T("Ainda há")))
        << teste::LerTexto(pasta + T("recusa")).toStdString();
    EXPECT_EQ(teste::Ler(CopiaNoMotor(), T("select count(*) from SYNC_LOCAL_TX where ESTADO <> 'O'")).comoInteiro(), 0);

    // Back on the server.
    EXPECT_TRUE(Rodar(T("volta"), deVolta).isEmpty());

    const std::string vendas = Linhas(T("select v.CODIGO, v.SITUACAO, v.TOTAL, m.CODIGO_LOCAL, (select count(*) from "
                                        "VENDAS_DETALHE d where d.FKVENDA = v.CODIGO) "
                                        "from VENDAS_MASTER v left join SYNC_SUBIDA_MAPA m on m.TABELA = "
                                        "'VENDAS_MASTER' and m.CODIGO_SERVIDOR = v.CODIGO "
                                        "where v.CODIGO > %1 order by v.CODIGO")
                                          .arg(vendasAntes));
    // The sale left open on the server: offered and cancelled. The one redone on the copy: up
    // once, finished, with the same items and total, on the same register.
    EXPECT_EQ(loja->LinhasDoLog(T("Kalvo"), T("o operador escolheu cancelar")), 1);
    const qint64 local =
        teste::Ler(CopiaNoMotor(), T("select min(CODIGO) from VENDAS_MASTER where CODIGO >= 2000000000 "
                                     "and SITUACAO = 'F'"))
            .comoInteiro();
    ASSERT_GT(local, 0);
    const QString aberta = T("(select min(CODIGO) from VENDAS_MASTER where CODIGO > %1)").arg(vendasAntes);
    const QString subida = T("(select CODIGO_SERVIDOR from SYNC_SUBIDA_MAPA where TABELA = 'VENDAS_MASTER' and "
                             "CODIGO_LOCAL = %1)")
                               .arg(local);
    EXPECT_EQ(Ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = %1").arg(aberta)).comoTexto().trimmed(), T("C"))
        << vendas;
    // Cancelled by the operator (1) with the supervisor's (2) leave.
    EXPECT_EQ(Ler(T("select list(ID_OPERADOR || '/' || ID_SUPERVISOR) from AUDITORIA_KALVO where EVENTO = "
                    "'CANCELA_CUPOM' and FK_VENDA = %1")
                      .arg(aberta))
                  .comoTexto(),
              T("1/2"));
    EXPECT_EQ(Ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = %1").arg(subida)).comoTexto().trimmed(), T("F"))
        << vendas;
    EXPECT_EQ(Ler(T("select TOTAL from VENDAS_MASTER where CODIGO = %1").arg(subida)).comoMoeda().ToString(),
              Ler(T("select TOTAL from VENDAS_MASTER where CODIGO = %1").arg(aberta)).comoMoeda().ToString());
    EXPECT_EQ(Ler(T("select count(*) from VENDAS_DETALHE where FKVENDA = %1").arg(subida)).comoInteiro(), 2);
    EXPECT_EQ(Ler(T("select count(*) from VENDAS_FPG where VENDAS_MASTER = %1").arg(subida)).comoInteiro(), 1);
    EXPECT_EQ(Ler(T("select FK_CAIXA from VENDAS_MASTER where CODIGO = %1").arg(subida)).comoInteiro(),
              Ler(T("select FK_CAIXA from VENDAS_MASTER where CODIGO = %1").arg(aberta)).comoInteiro());
    ASSERT_FALSE(HasFailure()) << vendas;
    // Finished on the register: the copy's sale and the one after the return, nothing else.
    // (Stock is not compared: the fake upload carries no stock deltas of the copy.)
    EXPECT_EQ(Ler(T("select count(*) from VENDAS_MASTER where CODIGO > %1 and SITUACAO = 'F'").arg(vendasAntes))
                  .comoInteiro(),
              2);
    // The register was opened once, on the server, with its float.
    EXPECT_EQ(Ler(T("select sum(SAIDA) from CAIXA where DOC starting with 'ABRE.'")).comoMoeda().ToString(),
              T("100,00"));

    // Fiscal numbers: the copy's note went up with its number; the server's next one is above it.
    const qint64 daCopia = Ler(T("select NUMERO from NFCE_MASTER where FK_VENDA = %1").arg(subida)).comoInteiro();
    const qint64 depois = Ler(T("select max(NUMERO) from NFCE_MASTER where FK_VENDA > %1").arg(subida)).comoInteiro();
    EXPECT_EQ(Ler(T("select SITUACAO from NFCE_MASTER where FK_VENDA = %1").arg(subida)).comoTexto().trimmed(), T("T"));
    EXPECT_EQ(daCopia, 101);
    EXPECT_EQ(
        teste::Ler(CopiaNoMotor(), T("select NUMERO from NFCE_MASTER where FK_VENDA = %1").arg(local)).comoInteiro(),
        daCopia);
    EXPECT_EQ(depois, 102);
    EXPECT_EQ(Ler(T("select count(*) - count(distinct NUMERO) from NFCE_MASTER where MODELO = '65' and SERIE = '1'"))
                  .comoInteiro(),
              0);
}

TEST_F(QuedaDoServidor, CaixaFechadoNoServidorNaoAbreNaCopia)
{
    // The register was closed by the run on the server while this computer sold on its copy:
    // that run left its mark for the copy, and the copy still has the register open for CAIXA.
    teste::Executar(CopiaNoMotor(), T("update CONTAS set DATA_ABERTURA = current_date, SITUACAO = 'A', LOTE = 70, "
                               "ID_USUARIO = 1 where CODIGO = 2"));
    teste::GravarTexto(TModoLocal::PastaDaCopia() + T("fechamento_servidor.ini"), T("[Pendentes]\r\n2=70\r\n"));
    ASSERT_EQ(Ler(T("select coalesce(SITUACAO, 'F') from CONTAS where CODIGO = 2")).comoTexto().trimmed(), T("F"));
    // The synchroniser runs on this computer, as it does beside a register that sells on its copy.
    ASSERT_TRUE(QProcess::startDetached(pasta + T("Marvesto"), {}, pasta));

    EXPECT_TRUE(Rodar(T("fechado"), {T("/local")}, T(kCaixaFechadoNoServidor)).isEmpty());

    const QString aviso = teste::LerTexto(pasta + T("aviso"));
    EXPECT_TRUE(aviso.contains(T("Caixa fechado no servidor")))
        << teste::LerTexto(pasta + T("fechado.saida")).remove(T("This plugin does not support raise()\n")).right(3000)
               .toStdString()
        << "\npassos:\n"
        << teste::LerTexto(pasta + T("passos")).toStdString();
    EXPECT_TRUE(aviso.contains(T("foi fechado no servidor (lote 70), mas este computador ainda não recebeu o "
                                 "fechamento")))
        << aviso.toStdString();
    EXPECT_EQ(loja->LinhasDoLog(T("Marvesto"), T("a copia nao recebeu o caixa 2 fechado (lote 70)")), 1);
    EXPECT_EQ(loja->LinhasDoLog(T("Sistema"), T("caixa fechado no servidor")), 1);
    // Nothing was sold on the closed register, and the mark waits for the copy to receive it.
    EXPECT_EQ(teste::Ler(CopiaNoMotor(), T("select count(*) from VENDAS_MASTER where CODIGO >= 2000000000")).comoInteiro(),
              0);
    EXPECT_EQ(TIniFile(TModoLocal::PastaDaCopia() + T("fechamento_servidor.ini"))
                  .ReadInteger(T("Pendentes"), T("2"), 0),
              70);
}
