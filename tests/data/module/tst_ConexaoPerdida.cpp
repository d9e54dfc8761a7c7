/*
 * Exercises what happens when the server drops a connection: the release of dead transactions and
 * the return, the recovery that retries without waiting, and the guard that refuses or cuts
 * attachments to a silent server. Most tests kill a real attachment with Derrubar, make the next
 * call fail through Responde, then run Processar so that the steps queued on the main thread can
 * execute. The guard's callbacks and published prefix, like the connection description, are
 * process-wide, so tests set them before use. The last two tests repeat the scenario through the
 * whole data module.
 */
#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "RetransmissorTcp.h"
#include "data/connection/uConfigConexao.h"
#include "data/module/uConexaoPerdida.h"
#include "data/module/uDados.h"
#include "data/module/uDadosConexaoPerdida.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace kalvo;

namespace {

// Qt allows one application object per process and keeps a reference to argc, so all of these are
// static and outlive every test that needs the event queue.
QCoreApplication& App()
{
    static int argc = 1;
    static char nome[] = "test_conexao_perdida";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the main thread's queue for a while.
void Processar(int ms = 50)
{
    // Keeps turning the queue until the time is up, rather than once, so that steps which queue
    // themselves again or wait on a short timer also get their turn.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One call of the log callback given to TConexaoPerdida, kept so that tests can count messages.
struct Linha {
    int nivel;
    QString mensagem;
    QString detalhe;
};

// Counts whole-message matches, so a test can prove that a step ran exactly once or did not run.
int Vezes(const std::vector<Linha>& linhas, const QString& mensagem)
{
    int n = 0;
    for (const auto& l : linhas)
        n += l.mensagem == mensagem;
    return n;
}

// Another attachment deletes ours from MON$ATTACHMENTS: the victim's next call finds it gone.
void Derrubar(db::Conexao& vitima, const db::ParametrosConexao& p)
{
    // The id has to be read through the victim itself, since current_connection names the
    // attachment that runs the query.
    const qint64 id = teste::Ler(vitima, QStringLiteral("select current_connection from RDB$DATABASE")).comoInteiro();
    db::Conexao carrasco;
    carrasco.conectar(p);
    teste::Executar(carrasco, QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(id));
}

// Doubles as the trigger of the scenario: a dead attachment is noticed only when a call uses it.
// Just ErroBanco counts as no answer; another exception escapes and fails the test.
bool Responde(db::Conexao& c)
{
    try {
        teste::Ler(c, QStringLiteral("select 1 from RDB$DATABASE"));
        return true;
    } catch (const db::ErroBanco&) {
        return false;
    }
}

// Binds a TConexaoPerdida to a real connection with one write and one read transaction, recording
// its messages and the number of connections made.
class ConexaoPerdida : public ::testing::Test {
protected:
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR();
        App();
        p = teste::ServidorDeTeste::parametros(banco.caminho());
        c.definirTransacaoPadrao(&transacao);
        c.definirConexaoAutomatica(true);
        perdida = std::make_unique<TConexaoPerdida>(
            c, std::vector<db::Transacao*>{&transacao, &leitura},
            [this](int nivel, const QString& m, const QString& d) { linhas.push_back({nivel, m, d}); });
        // A short interval lets the check repeat several times within one Processar(120).
        perdida->IntervaloConferirMs = 20;
        // The hooks look perdida up when they fire, so they need it alive. They are set before
        // conectar, which makes the opening count as the first connection.
        c.aoPerder = [this](db::Conexao&) { perdida->AoPerder(); };
        c.depoisDeConectar = [this](db::Conexao&) {
            ++conexoes;
            perdida->AoConectar();
        };
        c.conectar(p);
    }
    // Members are destroyed in reverse order, so linhas would go before perdida, whose callback
    // writes to it. Releasing perdida here avoids that order.
    void TearDown() override { perdida.reset(); }

    teste::BancoDeTeste banco;
    db::ParametrosConexao p;
    db::Conexao c;
    // Declared after c, and so destroyed before the connection they use.
    db::Transacao transacao{c, db::OpcoesTransacao::Gravacao()};
    db::Transacao leitura{c, db::OpcoesTransacao::Leitura()};
    std::unique_ptr<TConexaoPerdida> perdida;
    std::vector<Linha> linhas;
    int conexoes = 0;
};

} // namespace

TEST_F(ConexaoPerdida, DerrubadaSoltaEVoltaPelaConexaoAutomatica)
{
    Derrubar(c, p);
    EXPECT_FALSE(Responde(c)); // the layer gives up (no automatic reconnection here): lost
    ASSERT_TRUE(perdida->Perdida());
    EXPECT_FALSE(c.conexaoAutomatica()); // nothing reconnects before the release
    perdida->AoPerder(); // a second lost event does nothing
    EXPECT_EQ(Vezes(linhas, QStringLiteral("conexao com o servidor perdida")), 1);

    // The loss only queues the release; nothing is let go until the main thread's queue runs.
    Processar();
    EXPECT_TRUE(perdida->Liberada());
    EXPECT_TRUE(c.conexaoAutomatica());
    EXPECT_EQ(Vezes(linhas, QStringLiteral("conexao perdida: datasets e transacoes soltos da morta")), 1);

    EXPECT_TRUE(Responde(c)); // the next call connects by itself
    EXPECT_EQ(Vezes(linhas, QStringLiteral("servidor de volta")), 1);
    // The release came before the return, so no transaction of the dead attachment is left and the
    // connection need not be rebuilt.
    EXPECT_FALSE(perdida->CicloObrigatorio());
    Processar();
    EXPECT_FALSE(perdida->ConferenciaDevida());
    EXPECT_EQ(Vezes(linhas, QStringLiteral("refazendo a conexao inteira")), 0); // the check ran clean
    EXPECT_EQ(conexoes, 2); // the opening and the return
}

TEST_F(ConexaoPerdida, VoltaAntesDeSoltarDesfazERefaz)
{
    Derrubar(c, p);
    EXPECT_FALSE(Responde(c));
    ASSERT_TRUE(perdida->Perdida());
    c.conectar(); // back before the queued release ran
    EXPECT_EQ(Vezes(linhas, QStringLiteral("servidor de volta antes de soltar a conexao morta")), 1);
    // The return overtook the release, so objects of the dead attachment may be mixed with the new
    // one. The only way out is to undo what is open and connect again.
    EXPECT_TRUE(perdida->CicloObrigatorio());
    transacao.iniciar(); // an operation left its transaction open
    teste::Executar(c, QStringLiteral("select 1 from RDB$DATABASE"));
    // Taken after the early return, so a higher value below can only come from the rebuild and not
    // from conectar above.
    const quint64 geracao = c.geracao();
    Processar();
    // The rebuild takes the place of the ordinary release, whose message must not appear.
    EXPECT_EQ(Vezes(linhas, QStringLiteral("conexao perdida: datasets e transacoes soltos da morta")), 0);
    EXPECT_EQ(Vezes(linhas, QStringLiteral("transacao que sobrou da volta desfeita")), 1);
    EXPECT_EQ(Vezes(linhas, QStringLiteral("conexao refeita")), 1);
    EXPECT_FALSE(transacao.ativa());
    EXPECT_GT(c.geracao(), geracao); // a new attachment
    EXPECT_TRUE(c.conectado());
    EXPECT_TRUE(Responde(c));
}

TEST_F(ConexaoPerdida, ConferenciaEsperaATransacaoAberta)
{
    Derrubar(c, p);
    EXPECT_FALSE(Responde(c));
    Processar();
    ASSERT_TRUE(perdida->Liberada());
    c.conectar();
    transacao.iniciar();
    // At 20 ms per check, 120 ms leaves room for several rounds, each finding the transaction open
    // and putting the check off instead of rolling the write back.
    Processar(120);
    EXPECT_TRUE(perdida->ConferenciaDevida()); // re-queued while the write runs
    transacao.commit();
    // With the transaction closed the check can finish, and it finds nothing that calls for a
    // rebuild.
    Processar(120);
    EXPECT_FALSE(perdida->ConferenciaDevida());
    EXPECT_EQ(Vezes(linhas, QStringLiteral("refazendo a conexao inteira")), 0);
}

TEST_F(ConexaoPerdida, DestruirTiraOsPassosDaFila)
{
    Derrubar(c, p);
    EXPECT_FALSE(Responde(c));
    // Destroyed between the loss and the queued release: a step still in the queue would run on a
    // dead object.
    perdida.reset();
    Processar(); // nothing left to run
    EXPECT_EQ(Vezes(linhas, QStringLiteral("conexao perdida: datasets e transacoes soltos da morta")), 0);
    // Both hooks dereference perdida, which is now null, so they must go before the connection can
    // fire them again.
    c.aoPerder = nullptr;
    c.depoisDeConectar = nullptr;
}

// Recovery without waiting: the layer hands back the action of the previous attempt.
TEST(RecuperacaoSemEspera, UmaRepeticaoEFalhaNaTerceira)
{
    bool semResposta = true;
    bool naCopia = false;
    // The clock is injected in milliseconds, so the test moves time forward without sleeping.
    quint64 tick = 1000;
    TRecuperacaoSemEspera r([&] { return naCopia; }, [&] { return semResposta; }, [&] { return tick; });
    // Never connected: here it only carries the automatic reconnection setting that the recovery
    // consults.
    db::Conexao c;
    c.definirReconexaoAutomatica(true);
    const db::ErroBanco erro(QStringLiteral("caiu"), {335544721});
    // The actions of one episode, until it is no longer an immediate retry.
    auto serie = [&] {
        std::vector<db::AcaoRecuperacao> acoes;
        db::AcaoRecuperacao acao = db::AcaoRecuperacao::Padrao;
        // The action goes back in as it came out, as the connection layer does. The limit of 6
        // stops the loop if the recovery never gave up.
        for (int i = 0; i < 6; ++i) {
            r.recuperar(c, erro, acao);
            acoes.push_back(acao);
            if (acao != db::AcaoRecuperacao::Repetir)
                break;
        }
        // Ends the episode, so the next series counts its attempts from zero.
        r.perdida(c);
        return acoes;
    };
    using A = db::AcaoRecuperacao;
    // Three immediate retries are granted and the fourth failure gives up.
    EXPECT_EQ(serie(), (std::vector<A>{A::Repetir, A::Repetir, A::Repetir, A::Falhar}));
    EXPECT_FALSE(r.Recuperando());

    // Each of the three conditions is switched alone: the server answers, the program is on the
    // copy, or automatic reconnection is off. Any one of them leaves the action at Padrao, which
    // ends the series after one entry.
    semResposta = false; // the layer's own series is left alone
    EXPECT_EQ(serie(), std::vector<A>{A::Padrao});
    semResposta = true;
    naCopia = true;
    EXPECT_EQ(serie(), std::vector<A>{A::Padrao});
    naCopia = false;
    c.definirReconexaoAutomatica(false);
    EXPECT_EQ(serie(), std::vector<A>{A::Padrao});
    c.definirReconexaoAutomatica(true);

    // More than 15 s between two calls starts a new episode.
    A acao = A::Padrao;
    r.recuperar(c, erro, acao);
    // One millisecond past the limit. Without a new episode this call would count as the second
    // failure of the old one.
    tick += 15001;
    acao = A::Padrao;
    r.recuperar(c, erro, acao);
    EXPECT_EQ(acao, A::Repetir);
}

TEST(RecuperacaoSemEspera, NaConexaoDeVerdadeNaoEsperaASerie)
{
    bool semResposta = true;
    TRecuperacaoSemEspera* r = nullptr;
    db::Conexao c;
    // Without a third argument the recovery uses its own clock. The connection shares ownership,
    // and r is only a view for the final check.
    auto rec = std::make_shared<TRecuperacaoSemEspera>([] { return false; }, [&] { return semResposta; });
    r = rec.get();
    c.definirRecuperacao(rec);
    c.definirReconexaoAutomatica(true);
    c.definirIntervaloDeReconexaoMs(2000); // the layer's own series would wait between attempts
    int anexos = 0;
    bool refazer = false;
    // Lets the first connection through and, once refazer is set, fails each attachment before it
    // touches the network.
    c.antesDeAnexar = [&](const db::ParametrosConexao&) {
        if (refazer) {
            ++anexos;
            throw db::ErroBanco(QStringLiteral("sem rede"), {335544721});
        }
    };
    KALVO_EXIGE_SERVIDOR();
    teste::BancoDeTeste banco;
    const auto p = teste::ServidorDeTeste::parametros(banco.caminho());
    c.conectar(p);
    Derrubar(c, p);
    refazer = true;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(Responde(c));
    // One attachment attempt for each Repetir: the lost call earns the first, and the failures of
    // attempts one and two earn the others. The third failure gets Falhar.
    EXPECT_EQ(anexos, 3);
    EXPECT_TRUE(c.perdida());
    EXPECT_FALSE(r->Recuperando());
    // The elapsed time is recorded and not asserted, since it depends on the machine.
    RecordProperty("ms", int(t.elapsed()));
}

// The guard of the central connection.
TEST(VigiaDaConexao, PrefixoPublicado)
{
    bool naCopia = false;
    DefinirVigiaDaConexao([&] { return naCopia; }, [] { return false; });
    db::Conexao c; // not connected: only the prefix is published
    struct Caso {
        QStringList parametros;
        const char* prefixo;
    };
    // Spaces around the server are trimmed, and a port written inside Server wins over Port, so
    // srv/3051 with Port=3050 stays 3051. A blank or non-numeric port becomes 3050, and an empty
    // server publishes nothing.
    const Caso casos[] = {
        {{QStringLiteral("Server= srv "), QStringLiteral("Port=3051")}, "srv/3051:"},
        {{QStringLiteral("Server=srv/3051")}, "srv/3051:"},
        {{QStringLiteral("Server=srv/3051"), QStringLiteral("Port=3050")}, "srv/3051:"},
        {{QStringLiteral("Server=srv"), QStringLiteral("Port=abc")}, "srv/3050:"},
        // the layer attaches with the default port, so the prefix carries it
        {{QStringLiteral("Server=srv"), QStringLiteral("Port= ")}, "srv/3050:"},
        {{QStringLiteral("Server="), QStringLiteral("Port=3050")}, ""},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.prefixo);
        PublicarConexaoParaVigia(c, k.parametros);
        EXPECT_EQ(PrefixoPublicadoDoVigia(), QString::fromLatin1(k.prefixo));
    }
    // The same parameters gave srv/3051: in the first case, so the empty prefix comes from being
    // on the copy.
    naCopia = true;
    PublicarConexaoParaVigia(c, casos[0].parametros);
    EXPECT_EQ(PrefixoPublicadoDoVigia(), QString());
}

TEST(VigiaDaConexao, AnexoRecusadoSoNaThreadPrincipal)
{
    bool naCopia = false;
    bool semResposta = true;
    DefinirVigiaDaConexao([&] { return naCopia; }, [&] { return semResposta; });
    db::Conexao c;
    PublicarConexaoParaVigia(c, {QStringLiteral("Server=Srv-Loja"), QStringLiteral("Port=3050")});
    db::ParametrosConexao p;
    // Differs from the published Srv-Loja only in case, so the refusal below also shows that the
    // comparison ignores it.
    p.servidor = QStringLiteral("srv-loja");
    p.porta = 3050;
    p.banco = QStringLiteral("/dados/loja.fdb");
    try {
        AnexarBancoVigiado(p);
        ADD_FAILURE() << "o anexo passou";
    } catch (const db::ErroBanco& e) {
        EXPECT_EQ(e.primeiro(), 335544721);
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("servidor (sem resposta na rede)")));
    }
    // Another thread (the watchdog's own connection) goes through.
    auto outra = std::async(std::launch::async, [&] {
        try {
            AnexarBancoVigiado(p);
            return true;
        } catch (...) {
            return false;
        }
    });
    // Waiting here matters beyond the result: the task reads p by reference, and p is changed
    // right after.
    EXPECT_TRUE(outra.get());
    // Reads p at the moment of the call, so each change below is tried by calling it again.
    auto passa = [&] {
        try {
            AnexarBancoVigiado(p);
            return true;
        } catch (...) {
            return false;
        }
    };
    // Copied while the port is still 3050, so it differs from the refused target in the server
    // alone.
    auto outroBanco = p;
    outroBanco.servidor = QStringLiteral("outro");
    p.porta = 3051;
    EXPECT_TRUE(passa()); // another port
    p.porta = 3050;
    semResposta = false;
    EXPECT_TRUE(passa());
    // Restored before the next condition is tried, so that a pass has one possible cause.
    semResposta = true;
    naCopia = true;
    EXPECT_TRUE(passa());
    naCopia = false;
    // The lambda sees only p, so the other server is swapped into it. Everything else again
    // matches the refused case.
    std::swap(p, outroBanco);
    EXPECT_TRUE(passa());
}

TEST(VigiaDaConexao, SoltarConexaoPresa)
{
    bool naCopia = false;
    DefinirVigiaDaConexao([&] { return naCopia; }, [] { return false; });
    // Clears whatever an earlier test published, since the publication belongs to the process.
    EsquecerConexaoDoVigia();
    EXPECT_FALSE(SoltarConexaoPresa()); // nothing published
    KALVO_EXIGE_SERVIDOR();
    teste::BancoDeTeste banco;
    const auto p = teste::ServidorDeTeste::parametros(banco.caminho());
    db::Conexao c;
    c.conectar(p);
    // Published after connecting and while naCopia is false; on the copy the publication would be
    // emptied.
    PublicarConexaoParaVigia(c, {QStringLiteral("Server=") + p.servidor, QStringLiteral("Port=") + QString::number(p.porta)});
    naCopia = true;
    EXPECT_FALSE(SoltarConexaoPresa()); // never on the copy
    naCopia = false;
    EXPECT_TRUE(SoltarConexaoPresa());
    EXPECT_FALSE(Responde(c)); // the cut attachment fails its next call
    // The guard must forget c before c is destroyed at the end of the test.
    EsquecerConexaoDoVigia();
}

// The central data module with the handling bound to its connection.
TEST(DadosConexaoPerdida, SemRespostaFalhaSemEsperarEVoltaDepois)
{
    KALVO_EXIGE_SERVIDOR();
    App();
    teste::PastaDoSistema pasta;
    teste::BancoDeTeste banco;
    const auto p = teste::ServidorDeTeste::parametros(banco.caminho());
    // The module takes its connection from this file, so it has to be written before
    // DataModuleCreate.
    pasta.gravarBancoIni(QStringLiteral("[BD]\r\nIP=%1\r\nPORT=%2\r\nPath=%3\r\nUSER=%4\r\nPASS=%5\r\n")
                             .arg(p.servidor)
                             .arg(p.porta)
                             .arg(p.banco, p.usuario, p.senha));
    teste::Dialogos dialogos;
    auto sentinela = std::make_shared<teste::SentinelaFalsa>();
    auto modo = std::make_shared<teste::ModoLocalFalso>();
    TGanchosDados g;
    g.Dialogos = dialogos.ganchos();
    g.Sentinela = sentinela;
    g.ModoLocal = modo;
    // Replaces the shutdown of the program, which would otherwise take the test run with it.
    g.Encerrar = [] {};
    g.TemInternet = [] { return true; };
    auto d = std::make_unique<TDados>(g);
    d->DataModuleCreate();
    ASSERT_TRUE(d->Conexao().conectado()) << (dialogos.vistos.empty() ? std::string() : dialogos.vistos[0].texto.toStdString());
    EXPECT_EQ(PrefixoPublicadoDoVigia(), QStringLiteral("%1/%2:").arg(p.servidor).arg(p.porta));

    int anexos = 0;
    // The module's own guard is kept and called from the counting hook, so attempts are counted
    // and still refused while semResposta is true.
    const auto guarda = d->Conexao().antesDeAnexar;
    ASSERT_TRUE(bool(guarda));
    d->Conexao().antesDeAnexar = [&](const db::ParametrosConexao& x) {
        ++anexos;
        guarda(x);
    };
    Derrubar(d->Conexao(), p);
    sentinela->semResposta = true; // the watchdog already knows: no waiting, no network
    EXPECT_FALSE(Responde(d->Conexao()));
    EXPECT_EQ(anexos, 3);
    EXPECT_TRUE(d->Conexao().perdida());
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("conexao com o servidor perdida")), 1);
    EXPECT_FALSE(SoltarConexaoPresa()); // nothing left to cancel

    // The server must answer again before the next call, or the guard would refuse that attachment
    // too.
    sentinela->semResposta = false;
    Processar();
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("datasets e transacoes soltos da morta")), 1);
    EXPECT_TRUE(Responde(d->Conexao())); // the next call connects again
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("servidor de volta")), 1);
    Processar();
    // Now there is a live published connection, so the refusal comes from being on the copy alone.
    modo->naCopia = true;
    EXPECT_FALSE(SoltarConexaoPresa());
    modo->naCopia = false;
    d.reset();
    // Back off the copy, false now means that destroying the module withdrew its connection from
    // the guard.
    EXPECT_FALSE(SoltarConexaoPresa());
}

TEST(DadosConexaoPerdida, AVoltaSegueADescricaoVigenteEOPrefixoAcompanha)
{
    KALVO_EXIGE_SERVIDOR();
    App();
    teste::PastaDoSistema pasta;
    teste::BancoDeTeste banco;
    const auto p = teste::ServidorDeTeste::parametros(banco.caminho());
    pasta.gravarBancoIni(QStringLiteral("[BD]\r\nIP=%1\r\nPORT=%2\r\nPath=%3\r\nUSER=%4\r\nPASS=%5\r\n")
                             .arg(p.servidor)
                             .arg(p.porta)
                             .arg(p.banco, p.usuario, p.senha));
    teste::Dialogos dialogos;
    auto sentinela = std::make_shared<teste::SentinelaFalsa>();
    TGanchosDados g;
    g.Dialogos = dialogos.ganchos();
    g.Sentinela = sentinela;
    g.ModoLocal = std::make_shared<teste::ModoLocalFalso>();
    g.Encerrar = [] {};
    g.TemInternet = [] { return true; };
    auto d = std::make_unique<TDados>(g);
    d->DataModuleCreate();
    ASSERT_TRUE(d->Conexao().conectado());

    // The store's description moves to another address of the same server while the program runs.
    teste::RetransmissorTcp outro(p.servidor, p.porta);
    // Only the port of the copied description changes. Publishing it does not touch the open
    // connection; it takes effect at the next one.
    TConfigConexao nova = d->ConfigConexao();
    nova.Porta = outro.porta();
    PublicarConfigConexao(nova);

    // Derrubar connects with p, straight to the real port, so its connection does not pass through
    // the relay counted below.
    Derrubar(d->Conexao(), p);
    sentinela->semResposta = true;
    EXPECT_FALSE(Responde(d->Conexao()));
    ASSERT_TRUE(d->Conexao().perdida());
    sentinela->semResposta = false;
    Processar();
    EXPECT_TRUE(Responde(d->Conexao()));
    EXPECT_GE(outro.conexoesAbertas(), 1);
    EXPECT_EQ(ValorDoParametro(d->ParametrosDaConexao(), QStringLiteral("Port")), QString::number(outro.porta()));
    // The guard compares server and port, so a prefix left with the old port would no longer match
    // the connection in use.
    EXPECT_EQ(PrefixoPublicadoDoVigia(), QStringLiteral("%1/%2:").arg(p.servidor).arg(outro.porta()));
    // Has to come before the reset, because the description is read from the module.
    PublicarConfigConexao(d->ConfigConexao()); // the process-wide description back for what follows
    d.reset();
}
