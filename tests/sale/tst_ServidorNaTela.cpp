// The sale screen through a loss of the server: the guard, the offers, the return, the timer
// and the check of the sale left open, over a store database, a watchdog on a fake world and a
// local-mode double.

#include "FechamentoDeTeste.h"

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// The watchdog's world: the clock and the answers move only when the test says.
struct Mundo {
    // Milliseconds. agora() adds them to base, so the monotonic tick and the wall clock cannot
    // drift apart.
    quint64 tick = 100000;
    QDateTime base = QDateTime(QDate(2026, 12, 15), QTime(9, 0));
    bool responde = true;
    QDateTime agora() const { return base.addMSecs(qint64(tick)); }
    // The callbacks capture this, so the Mundo must outlive the watchdog built from them and must
    // not be moved meanwhile.
    TAmbienteSentinela ambiente()
    {
        TAmbienteSentinela a;
        a.Tick = [this] { return tick; };
        a.Agora = [this] { return agora(); };
        a.Bater = [](const QString&, int, int) { return mqBanco; };
        a.Sondar = [this](QString& erro) {
            // A probe takes 100 ms of fake time whether it succeeds or fails.
            tick += 100;
            if (!responde)
                erro = QStringLiteral("falhou no teste");
            return responde;
        };
        a.LerDescricao = [](TConfigConexao&) { return false; };
        a.Painel = false;
        return a;
    }
};

// The plain fields are the answers a test sets beforehand; the counters and reaberturas record
// what the screen code asked for. The defaults describe a register on the server with a usable
// copy.
struct ModoLocalDuplo : IModoLocalDaTela {
    bool naCopia = false, permanente = false, copiaDeCaixa = true, podeVender = true;
    QString motivo = QStringLiteral("a copia esta velha");
    int situacao = 0, faltam = 0, pendentes = 0;
    bool voltaAceita = true, reabre = true;
    bool pedidoFalha = false;
    int leiturasDaVolta = 0, leiturasDaFila = 0, pedidos = 0;
    std::vector<bool> reaberturas;
    TSincronizacaoLocal fila;
    // Runs inside SituacaoDaVolta, which lets a test throw from the middle of a reading.
    std::function<void()> aoLerVolta;
    bool NaCopia() override { return naCopia; }
    bool CopiaPermanente() override { return permanente; }
    bool CopiaDeCaixaDisponivel() override { return copiaDeCaixa; }
    bool PodeVenderNaCopia(QString& m) override
    {
        m = podeVender ? QString() : motivo;
        return podeVender;
    }
    int SituacaoDaVolta(bool comConexao, int& f, int& p) override
    {
        // Only readings that go to the server are counted. The configured numbers are returned in
        // both cases, so a caller that passes false has to disregard them itself.
        if (comConexao)
            ++leiturasDaVolta;
        if (aoLerVolta)
            aoLerVolta();
        f = faltam;
        p = pendentes;
        return situacao;
    }
    bool ConferirVoltaAoServidor(QString& m) override
    {
        m = voltaAceita ? QString() : QStringLiteral("ha vendas por subir");
        return voltaAceita;
    }
    void PedirVoltaAoServidor() override
    {
        // Counted before the throw, so a request that fails is still recorded as made.
        ++pedidos;
        if (pedidoFalha)
            throw Exception(QStringLiteral("copia fechada"));
    }
    bool ReabrirPrograma(bool naCopia_) override
    {
        // true asks for a relaunch on the copy, false for one on the server. The request is
        // recorded even when reabre makes it fail.
        reaberturas.push_back(naCopia_);
        return reabre;
    }
    void LerFilaDaCopia(TSincronizacaoLocal& f) override
    {
        ++leiturasDaFila;
        f = fila;
    }
};

// Two clocks are in play: mundo's tick drives the watchdog, while relogio is what TServidorNaTela
// sees. Tests may call Ciclo to produce real watchdog states, or write FLeituraServidor directly
// to put the screen in a given state.
class Servidor : public Fechamento {
protected:
    void SetUp() override
    {
        Fechamento::SetUp();
        sentinela = std::make_unique<TSentinela>(mundo.ambiente());
        sentinela->Iniciar({QStringLiteral("Server=srv-loja"), QStringLiteral("Port=3050"), QStringLiteral("Database=/d/l.fdb")},
                           QStringLiteral("CAIXA01"), QStringLiteral("kalvo"), QStringLiteral("1.0.0.0"),
                           QStringLiteral("10.0.0.5"), false);
        relogio = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        // The lambda reads relogio at every call, so a test moves time just by assigning to it.
        servidor = std::make_unique<TServidorNaTela>(tela, tela, *venda, *cancelamento, *sentinela, modo,
                                                     [this] { return relogio; });
        // One answered probe first, so that later failures count as the loss of a server that had
        // been there.
        Ciclo(true);
    }
    void TearDown() override
    {
        // Taken down in reverse order of construction: servidor refers to the watchdog and to the
        // sale objects of the base fixture, so it has to go before them.
        servidor.reset();
        sentinela.reset();
        Fechamento::TearDown();
    }
    void Ciclo(bool responde)
    {
        mundo.responde = responde;
        int espera = 0;
        ASSERT_TRUE(sentinela->Ciclo(espera));
        // The wait the watchdog asked for is added to the tick instead of being slept, so the next
        // call finds its turn already due.
        mundo.tick += quint64(espera);
    }
    // A sale found open from before this run, loaded as the screen loads it at the start.
    void AbrirVendaDeAntes()
    {
        TVendaKalvo outra(tela);
        outra.inserevenda();
        venda->AbrirVenda(outra.VendaCarregada(), Dados->FTIpoKalvo);
        ASSERT_FALSE(venda->VendaCriadaAqui());
    }
    // One failed probe only makes the server unstable (esInstavel); the second in a row makes it
    // esSemServidor.
    void Cair()
    {
        Ciclo(false);
        Ciclo(false);
        ASSERT_EQ(sentinela->Ler().Estado, esSemServidor);
    }

    // Declared before the pointers because both objects behind them use it, directly or through
    // callbacks.
    Mundo mundo;
    ModoLocalDuplo modo;
    QDateTime relogio;
    std::unique_ptr<TSentinela> sentinela;
    std::unique_ptr<TServidorNaTela> servidor;
};

} // namespace

TEST_F(Servidor, GuardaSoParaSemServidorENuncaNaCopia)
{
    // A true result means the action must stop. Connected and unstable both let it go on.
    EXPECT_FALSE(servidor->AcaoParadaSemServidor());
    Ciclo(false);
    ASSERT_EQ(sentinela->Ler().Estado, esInstavel);
    EXPECT_FALSE(servidor->AcaoParadaSemServidor());
    Ciclo(false);
    // On the server with a copy: the offer, every time the guard is asked.
    tela.respostas = {false, false};
    EXPECT_TRUE(servidor->AcaoParadaSemServidor());
    EXPECT_TRUE(servidor->AcaoParadaSemServidor());
    ASSERT_EQ(tela.perguntas.size(), 2u);
    EXPECT_EQ(tela.perguntas[0].titulo, T("Vender sem o servidor"));
    EXPECT_TRUE(tela.perguntas[0].texto.startsWith(T("O servidor não responde desde ")));
    // The guard's offer raises the same flag as the timer's, yet the flag does not stop the guard
    // from offering again, as the two questions above show.
    EXPECT_TRUE(servidor->FOfertaCopiaFeita);
    EXPECT_TRUE(modo.reaberturas.empty());
    // Chosen: the program relaunches on the copy; a relaunch that cannot start says so.
    modo.reabre = false;
    tela.respostas = {true};
    // The action stays stopped even though the operator agreed, because the relaunch failed and
    // the server is still down.
    EXPECT_TRUE(servidor->AcaoParadaSemServidor());
    EXPECT_EQ(modo.reaberturas, std::vector<bool>{true});
    EXPECT_EQ(tela.mensagens.back().texto, T("O caixa não conseguiu abrir de novo pela cópia. Feche e abra o sistema."));
    // Without a copy: the outage warning, no offer.
    tela.perguntas.clear();
    modo.copiaDeCaixa = false;
    EXPECT_TRUE(servidor->AcaoParadaSemServidor());
    EXPECT_TRUE(tela.perguntas.empty());
    EXPECT_EQ(tela.mensagens.back().titulo, T("Sem o servidor"));
    EXPECT_TRUE(tela.mensagens.back().texto.endsWith(T("Assim que ele voltar, o caixa segue normalmente.")));
    // On the copy nothing is stopped.
    modo.naCopia = true;
    // The watchdog still reports the server as lost here; being on the copy outweighs that.
    EXPECT_FALSE(servidor->AcaoParadaSemServidor());
}

TEST_F(Servidor, CopiaRecusadaExplicaOMotivo)
{
    Cair();
    // A copy exists but cannot be sold on. The operator then gets no question, just the
    // explanation, with the copy's own reason after a blank line.
    modo.podeVender = false;
    EXPECT_TRUE(servidor->AcaoParadaSemServidor());
    EXPECT_TRUE(tela.perguntas.empty());
    EXPECT_EQ(tela.mensagens.back().titulo, T("Vender sem o servidor"));
    EXPECT_TRUE(tela.mensagens.back().texto.endsWith(T("\r\n\r\na copia esta velha")));
}

TEST_F(Servidor, TimerOfereceACopiaUmaVezPorQueda)
{
    Cair();
    // Marks the check of the open sale as done, so the questions counted below can only be offers
    // of the copy.
    servidor->FVendaDaQuedaConferida = true;
    // Starts from the state the watchdog reports now, so the pending flag set by hand below
    // decides whether an offer is made.
    servidor->FLeituraServidor = sentinela->Ler();
    tela.respostas = {false};
    // Pending, but the screen is busy: nothing yet.
    servidor->FOfertaCopiaPendente = true;
    // Text waiting in the register's input makes the screen busy. The offer is held back rather
    // than lost: it comes on the first tick after the input is cleared.
    tela.entradaDoCaixa = T("789");
    servidor->AcompanharServidor();
    EXPECT_TRUE(tela.perguntas.empty());
    tela.entradaDoCaixa.clear();
    servidor->AcompanharServidor();
    servidor->AcompanharServidor();
    // Two ticks ran with the screen free, and just the first one asked.
    EXPECT_EQ(tela.perguntas.size(), 1u);
    EXPECT_FALSE(servidor->FOfertaCopiaPendente);
    EXPECT_TRUE(servidor->FOfertaCopiaFeita);
}

TEST_F(Servidor, VoltaPrecisaDeTelaLivreSemItensESilencia10Minutos)
{
    modo.naCopia = true;
    modo.situacao = 3;
    servidor->FLeituraServidor.Estado = esConectado;
    tela.respostas = {false};
    // Refused at 10:00.
    servidor->AcompanharServidor();
    ASSERT_EQ(tela.perguntas.size(), 1u);
    EXPECT_EQ(tela.perguntas[0].titulo, T("O servidor voltou"));
    // The moment of the refusal is kept, since the ten minutes of silence run from it.
    EXPECT_EQ(servidor->FVoltaRecusadaEm, relogio);
    // perguntas is the running total after the step, counting the question refused at 10:00.
    struct Passo { QTime hora; bool livre; bool itens; bool retida; size_t perguntas; };
    // At 10:09:59 the silence still holds. From 10:10:00 on it is over, and each row has one other
    // obstacle until the last has none. A tick blocked by the screen does not restart the ten
    // minutes, otherwise 10:10:02 would not ask.
    const Passo passos[] = {
        {QTime(10, 9, 59), true, false, false, 1},
        {QTime(10, 10, 0), false, false, false, 1}, // a modal window or the search is open
        {QTime(10, 10, 0), true, false, true, 1},   // the wait pop-up holds the input
        {QTime(10, 10, 1), true, true, false, 1},   // an item on the sale
        {QTime(10, 10, 2), true, false, false, 2},
    };
    // Puts an item on the sale once; the loop then shows or hides it by opening or closing the
    // item query.
    Lancar(1, 1);
    for (const auto& p : passos) {
        SCOPED_TRACE(p.hora.toString().toStdString());
        relogio.setTime(p.hora);
        // The screen double has a single flag for both obstacles, so an open window and a held
        // input reach the code the same way.
        tela.janelaLivre = p.livre && !p.retida;
        if (p.itens)
            venda->qryItem().abrir();
        else
            venda->qryItem().fechar();
        tela.respostas = {false};
        servidor->AcompanharServidor();
        EXPECT_EQ(tela.perguntas.size(), p.perguntas);
    }
}

TEST_F(Servidor, VoltaPedidaPeloOperador)
{
    modo.naCopia = true;
    // Items on the sale refuse it.
    Lancar(1, 1);
    // The order of the checks shows in this test: items on the sale, then the copy's own refusal,
    // then the question, and only after a yes the request to the copy.
    servidor->VoltarAoServidor();
    EXPECT_EQ(tela.mensagens.back().texto, T("Finalize ou cancele a venda da tela antes de voltar ao servidor."));
    // With the item query closed the sale counts as having no items, which clears the first
    // obstacle.
    venda->qryItem().fechar();
    // The copy refuses it.
    modo.voltaAceita = false;
    servidor->VoltarAoServidor();
    EXPECT_EQ(tela.mensagens.back().texto, T("ha vendas por subir"));
    EXPECT_TRUE(tela.perguntas.empty());
    // Asked, accepted, but the copy does not record it.
    modo.voltaAceita = true;
    modo.pedidoFalha = true;
    // No answer is queued here, and the run still goes past the question, so the screen double
    // agrees by default.
    servidor->VoltarAoServidor();
    ASSERT_EQ(tela.perguntas.size(), 1u);
    EXPECT_EQ(tela.perguntas[0].sim, T("Voltar ao servidor"));
    EXPECT_EQ(tela.mensagens.back().texto, T("A cópia não registrou o pedido de volta.\r\n\r\ncopia fechada"));
    // A request that was not recorded must not relaunch the program: the register stays on the
    // copy with its sales still there.
    EXPECT_TRUE(modo.reaberturas.empty());
    modo.pedidoFalha = false;
    modo.permanente = true;
    servidor->VoltarAoServidor();
    EXPECT_EQ(tela.perguntas.back().titulo, T("Abrir pelo servidor"));
    // The permanent copy asks with a different title, and the single relaunch recorded is the one
    // towards the server (false).
    EXPECT_EQ(modo.reaberturas, std::vector<bool>{false});
}

TEST_F(Servidor, PilulaNaCopiaSegueAFila)
{
    modo.naCopia = true;
    modo.situacao = 3;
    modo.pendentes = 2;
    servidor->FLeituraServidor.Estado = esConectado;
    // Keeps the question about returning from appearing, so the ticks affect just the pill.
    tela.janelaLivre = false;
    // The first tick reads the queue, then every fifth.
    for (int i = 0; i < 6; ++i)
        servidor->AcompanharServidor();
    // Six ticks read on the first and the sixth, which makes two readings.
    EXPECT_EQ(modo.leiturasDaVolta, 2);
    EXPECT_EQ(tela.pilulas.back().Texto, T("Servidor de volta · 2 por subir"));
    // Two sales still waiting to go up keep the return closed.
    EXPECT_FALSE(servidor->FVoltaLiberada);
    // Not answering: the queue is not asked for and counts 0.
    servidor->FLeituraServidor.Estado = esSemServidor;
    servidor->AcompanharServidor();
    // The double still holds 2 pending sales, but they no longer show, and with a count of 0 the
    // return is released.
    EXPECT_EQ(tela.pilulas.back().Texto, T("Servidor de volta · clique para voltar"));
    EXPECT_TRUE(servidor->FVoltaLiberada);
}

TEST_F(Servidor, PilulaDaCopiaPermanenteContaDesdeAMudancaDaCabeca)
{
    modo.naCopia = true;
    modo.permanente = true;
    servidor->FLeituraServidor.Estado = esConectado;
    // Three entries are waiting and 11 is at the head. A head that stays the same while entries
    // wait is the sign that nothing is being sent.
    modo.fila.Fila = 3;
    modo.fila.Cabeca = 11;
    servidor->AcompanharServidor(); // reads at 10:00
    EXPECT_EQ(tela.pilulas.back().Palavra, T("enviando"));
    relogio = relogio.addSecs(200);
    servidor->AcompanharServidor();
    // This second tick does not read the queue again: the word changes because the clock moved 200
    // seconds past the last change of the head. The age is thus worked out on every tick, not just
    // on those that read.
    EXPECT_EQ(tela.pilulas.back().Palavra, T("nao envia"));
    EXPECT_EQ(servidor->FCorSempre, T("#DC3545"));
    // The head moves on: counted again from the change.
    modo.fila.Cabeca = 12;
    for (int i = 0; i < 4; ++i)
        servidor->AcompanharServidor(); // the sixth tick reads again
    EXPECT_EQ(tela.pilulas.back().Palavra, T("enviando"));
    // One line per change of the pill, from "enviando" to "nao envia" and back, although six ticks
    // ran.
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("pilula do servidor")), 3);
}

TEST_F(Servidor, VendaDaQuedaContaPeloMapaEPergunta)
{
    // The fixture's database lacks this table, so a test that needs the check to succeed creates
    // it.
    teste::Executar(direto, T("create table SYNC_SUBIDA_MAPA (TABELA varchar(31), CODIGO_LOCAL integer, CODIGO_SERVIDOR integer)"));
    AbrirVendaDeAntes();
    Lancar(1, 2);
    const qint64 v = V();
    // Later sales that came up from the copy: one of this register, one of another.
    teste::Executar(direto, T("insert into VENDAS_MASTER (CODIGO, FK_CAIXA, SITUACAO) values (%1, 4, 'F')").arg(v + 10));
    // This row belongs to register 5 and must stay out of the count, which is why the log below
    // speaks of 1 sale and not 2.
    teste::Executar(direto, T("insert into VENDAS_MASTER (CODIGO, FK_CAIXA, SITUACAO) values (%1, 5, 'F')").arg(v + 11));
    teste::Executar(direto, T("insert into SYNC_SUBIDA_MAPA values ('VENDAS_MASTER', 1, %1)").arg(v + 10));
    teste::Executar(direto, T("insert into SYNC_SUBIDA_MAPA values ('VENDAS_MASTER', 2, %1)").arg(v + 11));
    Dados->ComitarConexao();
    servidor->FLeituraServidor.Estado = esConectado;
    // "Continuar nela".
    tela.respostas = {false};
    servidor->AcompanharServidor();
    ASSERT_EQ(tela.perguntas.size(), 1u);
    EXPECT_TRUE(tela.perguntas[0].texto.startsWith(T("A venda %1 ficou aberta no servidor quando ele caiu, com item "
                                                     "lançado (total R$ 20,00)").arg(v)));
    // Choosing to continue also uses up the check, so the operator is not asked again on the next
    // tick.
    EXPECT_TRUE(servidor->FVendaDaQuedaConferida);
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("| 1 venda(s) do caixa feitas depois dela subiram da copia")), 1);
    // Once per run.
    servidor->AcompanharServidor();
    EXPECT_EQ(tela.perguntas.size(), 1u);
    // "Cancelar esta venda": cancelled without a second question.
    servidor->FVendaDaQuedaConferida = false;
    tela.respostas = {true};
    servidor->AcompanharServidor();
    // The total goes from one to two: the choice made in this question already serves as the
    // confirmation of the cancellation.
    EXPECT_EQ(tela.perguntas.size(), 2u);
    EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("C"));
    // The mark that skips the confirmation must be down again afterwards, or the next cancellation
    // would go through without asking.
    EXPECT_FALSE(cancelamento->FCancelarJaConfirmado);
}

TEST_F(Servidor, VendaDaQuedaSemVendasDepoisNaoPergunta)
{
    teste::Executar(direto, T("create table SYNC_SUBIDA_MAPA (TABELA varchar(31), CODIGO_LOCAL integer, CODIGO_SERVIDOR integer)"));
    AbrirVendaDeAntes();
    Lancar(1, 1);
    // The code just below the open sale makes this an earlier sale. It may already exist in the
    // database, hence the update or insert matched on CODIGO.
    teste::Executar(direto, T("update or insert into VENDAS_MASTER (CODIGO, FK_CAIXA, SITUACAO) values (%1, 4, 'F') "
                              "matching (CODIGO)")
                                .arg(V() - 1));
    teste::Executar(direto, T("insert into SYNC_SUBIDA_MAPA values ('VENDAS_MASTER', 1, %1)").arg(V() - 1));
    Dados->ComitarConexao();
    servidor->FLeituraServidor.Estado = esConectado;
    servidor->AcompanharServidor();
    // The earlier sale is in the map and belongs to the same register, so its lower code alone
    // keeps it from counting.
    EXPECT_TRUE(tela.perguntas.empty());
}

TEST_F(Servidor, VendaComecadaNestaExecucaoNaoVaiAoServidor)
{
    // The server may have frozen since the last tick: a sale begun here reads nothing (without
    // the synchroniser's map a read would fail and log), asks nothing, and the check is spent.
    Lancar(1, 2);
    ASSERT_TRUE(venda->VendaCriadaAqui());
    servidor->FLeituraServidor.Estado = esConectado;
    servidor->AcompanharServidor();
    EXPECT_TRUE(tela.perguntas.empty());
    // The setup differs from ErroDoTimerLogadoUmaVezSeguida only in who began the sale; there the
    // missing table leaves one line in the log, here none.
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("venda aberta antes da queda")), 0);
    EXPECT_TRUE(servidor->FVendaDaQuedaConferida);
}

TEST_F(Servidor, ErroDoTimerLogadoUmaVezSeguida)
{
    // Without the synchroniser's map the check fails: logged, nothing shown.
    AbrirVendaDeAntes();
    Lancar(1, 1);
    servidor->FLeituraServidor.Estado = esConectado;
    servidor->AcompanharServidor();
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("venda aberta antes da queda")), 1);
    EXPECT_TRUE(tela.mensagens.empty());
    // The copy's reading fails on every tick: one line until the message changes.
    modo.naCopia = true;
    QString erro = T("copia sem resposta");
    // Captures erro by reference, so assigning a new text changes what the next tick throws.
    modo.aoLerVolta = [&] { throw Exception(erro); };
    for (int i = 0; i < 3; ++i)
        servidor->AcompanharServidor();
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("copia sem resposta")), 1);
    erro = T("outra falha");
    servidor->AcompanharServidor();
    erro = T("copia sem resposta");
    servidor->AcompanharServidor();
    // The comparison is with the last message only. After "outra falha" the earlier text counts as
    // new, so the sequence of three equal, one different, one equal logs it twice.
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("copia sem resposta")), 2);
}

TEST_F(Servidor, CliqueNaPilula)
{
    // An empty titulo means the click must ask nothing.
    struct Caso { const char* nome; bool naCopia, permanente; TEstadoServidor estado; bool copia; const char* titulo; };
    const Caso casos[] = {
        {"copia permanente", true, true, esConectado, true, ""},
        {"copia de queda", true, false, esConectado, true, "Voltar ao servidor"},
        {"servidor caido com copia", false, false, esSemServidor, true, "Vender sem o servidor"},
        {"servidor caido sem copia", false, false, esSemServidor, false, ""},
        {"servidor instavel", false, false, esInstavel, true, ""},
    };
    Cair();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        modo.naCopia = c.naCopia;
        modo.permanente = c.permanente;
        modo.copiaDeCaixa = c.copia;
        // The click goes by the screen's last reading, not by the watchdog, which has reported the
        // server as lost since Cair(). That is why the unstable row asks nothing.
        servidor->FLeituraServidor.Estado = c.estado;
        tela.perguntas.clear();
        tela.respostas = {false};
        servidor->PilulaServidorClick();
        EXPECT_EQ(tela.perguntas.empty() ? QString() : tela.perguntas[0].titulo, T(c.titulo));
    }
    // Every question was answered no, so no click may have led to a relaunch.
    EXPECT_TRUE(modo.reaberturas.empty());
}

TEST_F(Servidor, ModoLocalDeVerdadeForaDaCopia)
{
    // The program's local mode, never decided and with no copy: the outage warning only.
    TModoLocal::Reiniciar();
    TModoLocalDaTela real;
    // A second instance beside the fixture's, on the same screen and watchdog but with the
    // program's real local mode in place of the double.
    TServidorNaTela s(tela, tela, *venda, *cancelamento, *sentinela, real, [this] { return relogio; });
    Cair();
    EXPECT_TRUE(s.AcaoParadaSemServidor());
    EXPECT_TRUE(tela.perguntas.empty());
    EXPECT_EQ(tela.mensagens.back().titulo, T("Sem o servidor"));

    // The relaunch goes through local mode's own, caught here before it starts anything.
    std::vector<QStringList> iniciados;
    int terminacoes = 0;
    TAmbienteModoLocal amb;
    // Returning true passes for a program that started, while nothing is launched. The arguments
    // are kept because they tell the new instance which side to open.
    amb.Iniciar = [&](const QString&, const QStringList& args, const QString&, QString&) {
        iniciados.push_back(args);
        return true;
    };
    amb.Terminar = [&](int) { ++terminacoes; };
    // Does nothing, so no delayed termination can hit the test process.
    amb.TerminarDepois = [](int) {};
    TModoLocal::DefinirAmbiente(amb);
    EXPECT_TRUE(real.ReabrirPrograma(false));
    EXPECT_TRUE(real.ReabrirPrograma(true));
    // Restored before the ASSERT, which can leave the test early: the callbacks refer to local
    // variables and must not remain in the static environment after them.
    TModoLocal::DefinirAmbiente({});
    TModoLocal::Reiniciar();
    ASSERT_EQ(iniciados.size(), 2u);
    EXPECT_TRUE(iniciados[0].contains(T("/servidor")));
    EXPECT_TRUE(iniciados[1].contains(T("/local")));
    // One termination per relaunch: the running program gives way once the new one has started.
    EXPECT_EQ(terminacoes, 2);
}
