// The sale screen's closing side over a store database, with a screen double and local mode's
// calls replaced.
#include "CaixaDeTeste.h"

#include "data/connection/uNoComputador.h"
#include "register/cash/uFechamentoNaTela.h"

#include <deque>

using namespace kalvo;
using teste::CaixaNoBanco;

namespace {

// Plays the operator: dialogs go into vistos in the order they appear, and replies come from
// queues the test fills. An empty queue gives the reply that backs out, so an unplanned question
// stops the closing instead of letting it through.
struct TelaFalsa : ITelaDoFechamentoDeCaixa {
    std::deque<bool> confirmacoes;   // answers in order; none left: "Não"
    std::deque<int> escolhas;        // none left: Esc
    bool finalizaResumo = true;
    bool temItens = false;
    qint64 vendaAberta = 0;
    QStringList vistos;              // "kind|title|text"
    int resumos = 0;
    int fechouTela = 0;
    bool semPerguntar = false;

    bool Confirmar(const QString& t, const QString& x) override
    {
        // Recorded before the reply is chosen, so a question with no reply prepared still shows up
        // in vistos.
        vistos << QStringLiteral("pergunta|") + t + u'|' + x;
        if (confirmacoes.empty())
            return false;
        const bool r = confirmacoes.front();
        confirmacoes.pop_front();
        return r;
    }
    void MostrarAviso(const QString& t, const QString& x) override { vistos << QStringLiteral("aviso|") + t + u'|' + x; }
    void MostrarErro(const QString& t, const QString& x) override { vistos << QStringLiteral("erro|") + t + u'|' + x; }
    void MostrarInfo(const QString& t, const QString& x) override { vistos << QStringLiteral("info|") + t + u'|' + x; }
    // Returns 0 for the first option, 1 for the second and -1 for Esc. The labels are recorded in
    // brackets so that a test can check their wording.
    int Escolher(const QString& t, const QString& x, const QString& a, const QString& b) override
    {
        vistos << QStringLiteral("escolha|") + t + u'|' + x + QStringLiteral(" [") + a + u'/' + b + u']';
        if (escolhas.empty())
            return -1;
        const int r = escolhas.front();
        escolhas.pop_front();
        return r;
    }
    void MostrarResumoParaFechar() override
    {
        ++resumos;
        // The outcome of the summary travels through this shared flag, not a return value. It is
        // set in both cases, since a true left from an earlier pass would look like a finished
        // closing.
        Dados->vPodeFecharCaixa = finalizaResumo;
    }
    bool VendaDaTelaTemItens() const override { return temItens; }
    qint64 AbrirUltimaVendaAberta() override { return vendaAberta; }
    void Espera(const QString&) override {}
    void FecharTela(bool s) override
    {
        ++fechouTela;
        semPerguntar = s;
    }
    int quantos(const QString& inicio) const
    {
        int n = 0;
        for (const auto& v : vistos)
            n += v.startsWith(inicio);
        return n;
    }
};

} // namespace

// Account 2 is open under lot 70 for operator 10, and local mode's calls are lambdas that read the
// fixture's fields through this. A test can therefore change an answer after SetUp, even between
// two passes of a loop.
class FechamentoNaTela : public CaixaNoBanco {
protected:
    void SetUp() override
    {
        CaixaNoBanco::SetUp();
        exec(QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 70, ID_USUARIO = 10 where CODIGO = 2"));
        dados->idCaixa = 2;
        dados->Lote = 70;
        modo.CopiaPermanente = [this] { return permanente; };
        modo.LoteParaFecharNoServidor = [this] { return lotePedido; };
        // Takes one prepared reply per call and gives 0, nothing left to send, when none remain.
        // The tests use 3 for a queue still busy and 1 for a server that does not answer.
        modo.EsperarFilaParaFechar = [this](int ms, const std::function<void(const QString&)>& ao, QString& msg) {
            EXPECT_EQ(ms, 30000);
            ao(QStringLiteral("Subindo as vendas..."));
            msg = QStringLiteral("a fila respondeu");
            const int r = respostas.empty() ? 0 : respostas.front();
            if (!respostas.empty())
                respostas.pop_front();
            return r;
        };
        modo.ReabrirParaFecharCaixa = [this](int lote) {
            reaberturas << lote;
            return reabre;
        };
        modo.VoltarParaCopia = [this] {
            ++voltas;
            return true;
        };
        // Marks and their removal share one list, as 2:70 and -2, so joining it also shows their
        // order.
        modo.MarcarFechamentoPeloServidor = [this](int conta, int lote) { marcas << QStringLiteral("%1:%2").arg(conta).arg(lote); };
        modo.AguardarFechamentoNaCopia = [this](int conta, int ms, const std::function<void(const QString&)>&) {
            EXPECT_EQ(conta, 2);
            EXPECT_EQ(ms, 45000);
            return recebe;
        };
        modo.DesmarcarFechamentoPeloServidor = [this](int conta) { marcas << QStringLiteral("-%1").arg(conta); };
    }
    // The defaults describe a sale on hold at this register; a test changes the situation or the
    // register to get one that must be left out.
    void emEspera(int codigo, const char* obs, const char* situacao = "G", int caixa = 2)
    {
        exec(QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_CAIXA, OBSERVACOES) values (%1, '%2', %3, "
                            "'%4')")
                 .arg(codigo)
                 .arg(QLatin1String(situacao))
                 .arg(caixa)
                 .arg(QLatin1String(obs)));
    }
    TelaFalsa tela;
    TModoLocalDoFechamento modo;
    bool permanente = false;
    int lotePedido = 0;
    std::deque<int> respostas;
    QList<int> reaberturas;
    bool reabre = true;
    int voltas = 0;
    QStringList marcas;
    bool recebe = true;
};

// Sales 30 and 31 qualify, listed by code although 31 was inserted first, and the mark may stand
// anywhere in the note. Sale 32 lacks the mark, 33 has another situation and 34 another register.
// With no reply prepared the answer is No, so the closing stops at this question.
TEST_F(FechamentoNaTela, VendasEmEsperaListadasENaoNadaMuda)
{
    emEspera(31, "ESPERA KALVO MESA 2");
    emEspera(30, "PEDIDO ESPERA KALVO");
    emEspera(32, "OUTRA COISA");
    emEspera(33, "ESPERA KALVO", "A");
    emEspera(34, "ESPERA KALVO", "G", 5);
    TFechamentoNaTela f(tela, modo);
    f.FecharPeloBotao();
    ASSERT_EQ(tela.vistos.size(), 1);
    EXPECT_EQ(tela.vistos[0],
              QStringLiteral("pergunta|Vendas em Espera Pendentes|Existem 2 venda(s) em ESPERA neste caixa:\r\n30, "
                             "31\r\n\r\nElas não entram no fechamento financeiro, mas continuarão\r\nvinculadas a este "
                             "caixa e podem ser importadas depois.\r\n\r\nDeseja continuar o fechamento mesmo assim?"));
    EXPECT_EQ(tela.resumos, 0);
    EXPECT_EQ(tela.fechouTela, 0);
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CONTAS where CODIGO = 2 and SITUACAO = 'A'")), 1);
}

// Two gates in sequence: a No to the question means the summary is not shown, and leaving the
// summary unfinished keeps the sale screen open. Just the third case passes both and closes the
// screen.
TEST_F(FechamentoNaTela, SemEsperaPerguntaEFechaPeloResumo)
{
    struct Caso { bool confirma; bool finaliza; int resumos; int fechouTela; };
    const Caso casos[] = {
        {false, true, 0, 0},
        {true, false, 1, 0}, // left the summary: the register stays open
        {true, true, 1, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.confirma * 10 + c.finaliza);
        TelaFalsa t;
        t.confirmacoes = {c.confirma};
        t.finalizaResumo = c.finaliza;
        TFechamentoNaTela f(t, modo);
        f.FecharPeloBotao();
        EXPECT_EQ(t.vistos.value(0), QStringLiteral("pergunta|Confirmação|Tem certeza de que deseja Fechar Caixa?"));
        EXPECT_EQ(t.resumos, c.resumos);
        EXPECT_EQ(t.fechouTela, c.fechouTela);
        EXPECT_FALSE(t.semPerguntar);
    }
    // One entry from three passes: leaving the summary is logged as abandoned, while answering No
    // to the question is not.
    EXPECT_EQ(log(QStringLiteral("fechamento de caixa abandonado"), QStringLiteral("Kalvo")), 1);
    EXPECT_TRUE(marcas.isEmpty());
}

// On a permanent copy the button leads to the server's closing. With nothing left to send, the
// register is relaunched for lot 70 and no summary appears here.
TEST_F(FechamentoNaTela, CopiaPermanenteComNadaPorSubirReabrePeloServidor)
{
    permanente = true;
    tela.confirmacoes = {true};
    TFechamentoNaTela f(tela, modo);
    f.FecharPeloBotao();
    EXPECT_EQ(reaberturas, QList<int>{70});
    EXPECT_EQ(tela.resumos, 0);
    EXPECT_TRUE(tela.vistos.value(0).contains(QStringLiteral("O fechamento é feito pelo servidor")));

    // The relaunch now fails. The operator must be told, because nothing has been closed either
    // here or on the server.
    reabre = false;
    TelaFalsa t;
    t.confirmacoes = {true};
    TFechamentoNaTela g(t, modo);
    g.FecharCaixaPeloServidor();
    EXPECT_EQ(t.vistos.last(), QStringLiteral("erro|Fechar caixa|O caixa não conseguiu abrir pelo servidor. Feche e abra o "
                                              "sistema."));
}

// Each row scripts the queue's replies and the operator's choices. In the second, the first reply
// is 3, the operator waits, and the next reply of 0 leads to the relaunch.
TEST_F(FechamentoNaTela, CopiaPermanentePorResposta)
{
    struct Caso {
        std::deque<int> respostas;
        std::deque<int> escolhas;
        int reaberturas;
        int resumos;
        int escolhasVistas;
    };
    const Caso casos[] = {
        {{3}, {}, 0, 0, 1},       // Esc gives up
        {{3, 0}, {0}, 1, 0, 1},   // "Esperar mais", then nothing left: relaunch
        {{3}, {1}, 0, 1, 1},      // "Fechar aqui": the closing here, without asking again
        {{1}, {}, 0, 1, 0},       // the server does not answer: closes here after a warning
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.respostas.front() * 10 + c.escolhas.size());
        TelaFalsa t;
        t.confirmacoes = {true};
        t.escolhas = c.escolhas;
        // Copied into the fixture because the wait's lambda removes replies as it uses them; the
        // table's own row stays whole for the checks below.
        respostas = c.respostas;
        reaberturas.clear();
        TFechamentoNaTela f(t, modo);
        f.FecharCaixaPeloServidor();
        EXPECT_EQ(reaberturas.size(), c.reaberturas);
        EXPECT_EQ(t.resumos, c.resumos);
        EXPECT_EQ(t.quantos(QStringLiteral("escolha|")), c.escolhasVistas);
        // One question in all four cases: neither waiting longer nor turning to the closing here
        // asks for confirmation again.
        EXPECT_EQ(t.quantos(QStringLiteral("pergunta|")), 1);
        if (c.escolhasVistas)
            EXPECT_TRUE(t.vistos.filter(QStringLiteral("escolha|"))[0].endsWith(
                QStringLiteral("sai sozinho na próxima vez que o caixa abrir pelo servidor. [Esperar mais/Fechar aqui]")));
    }
    EXPECT_EQ(log(QStringLiteral("o operador desistiu de fechar"), QStringLiteral("Kalvo")), 1);
}

// The sale on the screen is checked before anything else, so the warning is the single dialog and
// no confirmation is asked.
TEST_F(FechamentoNaTela, VendaNaTelaImpedeOFechamentoPeloServidor)
{
    tela.temItens = true;
    TFechamentoNaTela f(tela, modo);
    f.FecharCaixaPeloServidor();
    EXPECT_EQ(tela.vistos, QStringList{QStringLiteral("aviso|Fechar caixa|Finalize ou cancele a venda da tela antes de "
                                                      "fechar o caixa.")});
    EXPECT_TRUE(reaberturas.isEmpty());
}

// The relaunch was asked for lot 69, but the session has lot 70 open. Closing it would end the
// wrong shift, so the operator is informed and the register returns to the copy without showing
// the summary.
TEST_F(FechamentoNaTela, RodadaParaFecharOutroLoteInformaEVolta)
{
    lotePedido = 69;
    TFechamentoNaTela f(tela, modo);
    EXPECT_TRUE(TFechamentoNaTela::AbertoParaFecharCaixa(false, modo));
    // With the first argument true the run does not count as one opened for closing, even though a
    // lot was requested.
    EXPECT_FALSE(TFechamentoNaTela::AbertoParaFecharCaixa(true, modo));
    f.ConcluirFechamentoPeloServidor(true);
    EXPECT_EQ(tela.vistos, QStringList{QStringLiteral("info|Fechar caixa|O caixa que este computador pediu para fechar "
                                                      "(lote 69) não está aberto para este usuário no servidor.\r\n\r\nO "
                                                      "sistema volta a trabalhar neste computador.")});
    EXPECT_EQ(voltas, 1);
    EXPECT_EQ(tela.resumos, 0);
}

// Opening is refused when a lot was requested and the argument is false. The two calls that let it
// through must show no notice and not return to the copy, which is why both are checked before the
// refusal.
TEST_F(FechamentoNaTela, AberturaRecusadaSoNaRodadaParaFechar)
{
    TFechamentoNaTela f(tela, modo);
    EXPECT_FALSE(f.RecusarAberturaSoParaFechar(false));
    lotePedido = 70;
    EXPECT_FALSE(f.RecusarAberturaSoParaFechar(true)); // hosted by the back office
    EXPECT_TRUE(tela.vistos.isEmpty());
    EXPECT_EQ(voltas, 0);
    EXPECT_TRUE(f.RecusarAberturaSoParaFechar(false));
    EXPECT_EQ(tela.vistos, QStringList{QString::fromUtf8("aviso|Abrir caixa|O caixa abriu pelo servidor só para o "
                                                         "fechamento. Ele volta a trabalhar neste computador, e o caixa "
                                                         "abre por lá.")});
    EXPECT_EQ(voltas, 1);
}

// After the summary the closing is marked for account 2 and lot 70, then the copy is given time to
// receive it, and the mark is removed once it has. The confirmation is not repeated, and the
// screen closes without asking in both cases.
TEST_F(FechamentoNaTela, RodadaParaFecharMarcaEsperaACopia)
{
    struct Caso { bool recebe; const char* marcas; int avisos; };
    const Caso casos[] = {{true, "2:70 -2", 0}, {false, "2:70", 1}}; // not received in 45 s: the mark stays
    for (const auto& c : casos) {
        SCOPED_TRACE(c.recebe);
        lotePedido = 70;
        recebe = c.recebe;
        marcas.clear();
        TelaFalsa t;
        TFechamentoNaTela f(t, modo);
        f.ConcluirFechamentoPeloServidor(true);
        EXPECT_EQ(t.resumos, 1);
        EXPECT_EQ(t.quantos(QStringLiteral("pergunta|")), 0);
        EXPECT_EQ(marcas.join(u' '), QString::fromLatin1(c.marcas));
        EXPECT_EQ(t.quantos(QStringLiteral("aviso|Fechar caixa|O caixa foi fechado no servidor, mas este computador "
                                           "ainda não recebeu")),
                  c.avisos);
        EXPECT_EQ(t.fechouTela, 1);
        EXPECT_TRUE(t.semPerguntar);
        EXPECT_EQ(voltas, 0);
    }
    EXPECT_EQ(log(QStringLiteral("a copia nao recebeu o caixa fechado em 45 s"), QStringLiteral("Kalvo")), 1);
}

// Leaving the summary means nothing was closed on the server, so no mark is made for the copy to
// wait on and the register goes back to working there.
TEST_F(FechamentoNaTela, RodadaParaFecharSemFinalizarVoltaACopia)
{
    lotePedido = 70;
    tela.finalizaResumo = false;
    TFechamentoNaTela f(tela, modo);
    f.ConcluirFechamentoPeloServidor(true);
    EXPECT_EQ(voltas, 1);
    EXPECT_TRUE(marcas.isEmpty());
    EXPECT_EQ(tela.fechouTela, 0);
}

// The pending row is completed in the first pass, so its message appears once. The check for
// closings made on the server is separate: it runs on the copy when not hosted, and its answer
// decides the result.
TEST_F(FechamentoNaTela, PrimeiraExibicaoConcluiPendentesEConfereACopia)
{
    exec(QStringLiteral("insert into SYNC_FECHAMENTO_LOCAL (CODIGO, LOTE, USUARIO, CAIXA, FKEMPRESA, DECLARADO, NO_ID, "
                        "SITUACAO) values (1, 70, 10, 2, 1, 0, '%1', 'P')")
             .arg(IdDoComputador()));
    TFilaDaConclusao fila;
    fila.NaCopia = [] { return false; };
    fila.CopiaArmada = [] { return false; };
    struct Caso { bool naCopia; bool hospedado; bool chegou; bool resultado; int conferencias; };
    const Caso casos[] = {
        {false, false, false, true, 0}, // on the server: only the completion
        {true, true, false, true, 0},   // hosted by the back-office program
        {true, false, true, true, 1},
        {true, false, false, false, 1}, // the closing has not arrived: warn and end
    };
    bool primeira = true;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.naCopia * 100 + c.hospedado * 10 + c.chegou);
        int conferencias = 0;
        // These lambdas refer to variables of the current pass, so they are assigned again in each
        // one before the call.
        modo.NaCopia = [&] { return c.naCopia; };
        modo.ConferirFechamentosPeloServidor = [&](int usuario, const std::function<void(const QString&)>&,
                                                   QString& msg) {
            EXPECT_EQ(usuario, 10);
            ++conferencias;
            msg = QStringLiteral("o fechamento ainda nao chegou");
            return c.chegou;
        };
        TelaFalsa t;
        TFechamentoNaTela f(t, modo);
        EXPECT_EQ(f.ConferirFechamentosAoMostrar(c.hospedado, fila), c.resultado);
        EXPECT_EQ(conferencias, c.conferencias);
        EXPECT_EQ(t.quantos(QStringLiteral("info|Fechamento sem o servidor|O fechamento do caixa (lote 70)")),
                  primeira ? 1 : 0);
        // The text is the one the check put in msg: a false result must carry its reason to the
        // operator.
        EXPECT_EQ(t.quantos(QStringLiteral("aviso|Caixa fechado no servidor|o fechamento ainda nao chegou")),
                  c.resultado ? 0 : 1);
        primeira = false;
    }
    EXPECT_EQ(texto(QStringLiteral("select SITUACAO from SYNC_FECHAMENTO_LOCAL")), QStringLiteral("C"));
}
