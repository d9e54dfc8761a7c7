/*
 * Runs the TEF component against a scripted payment library: a test writes a script with Roteiro,
 * starts or charges through the component, then compares the events it raised, the answer files
 * left in the work folder and the calls noted in the library's diary. One fixture wires the
 * callbacks, so prompts are answered from queues and whatever reached the operator lands in one
 * ordered list. Some tests let a separate process die in the middle of a sale and check how the
 * next start settles what it left. The script has to be written before the operation it steers,
 * and the model chosen before Inicializar.
 */
#include "TefDeTeste.h"
#include "base/Excecoes.h"
#include "payments/tef/KvTEFAPI.h"
#include "payments/tef/PGWebLib.h"
#include "payments/tef/uDesfazerTef.h"

#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kalvo;
using testing::ElementsAre;

namespace {

// Shared by all the tests here. The callbacks capture this and only record or answer from the
// queues, so a test steers a run by filling campos and menus beforehand and reads eventos and
// finalizadas afterwards.
class Componente : public teste::TefDeTeste {
protected:
    void SetUp() override
    {
        TefDeTeste::SetUp();
        tef.ArqLOG = "tef.log";
        // The line is copied for the tests but reported as not handled, so this callback does not
        // claim it from the component's own logging.
        tef.QuandoGravarLog = [this](const QString& l, bool& tratado) {
            logs << l;
            tratado = false;
        };
        // Empty messages are dropped here, while an empty QR code is kept below. That is why the
        // approved run lists "qrcode:" but no bare "mensagem:".
        tef.QuandoExibirMensagem = [this](const QString& m, TKvTEFAPITela, int) {
            if (!m.isEmpty())
                eventos << "mensagem:" + m;
        };
        // With no answer queued, ":-1" cancels the field, so an unexpected prompt ends the
        // operation instead of hanging the test. ":-2" goes back to the menu before it.
        tef.QuandoPerguntarCampo = [this](const TKvTEFAPIDefinicaoCampo& d, QString& r, bool&, bool&) {
            eventos << "campo:" + d.TituloPergunta;
            r = campos.isEmpty() ? QStringLiteral(":-1") : campos.takeFirst();
        };
        // An index of -1 cancels the menu, and is also what an empty queue gives.
        tef.QuandoPerguntarMenu = [this](const QString& t, const QStringList&, int& item) {
            eventos << "menu:" + t;
            item = menus.isEmpty() ? -1 : menus.takeFirst();
        };
        // Waits of the general flow are left out, so the expected lists hold just the waits on a
        // device, such as opapiPinPadLerCartao.
        tef.QuandoEsperarOperacao = [this](TKvTEFAPIOperacaoAPI op, bool&) {
            if (op != opapiFluxoAPI)
                eventos << NomeOperacaoAPI(op);
        };
        tef.QuandoExibirQRCode = [this](const QString& d) { eventos << "qrcode:" + d; };
        // "fim" is noted before the hook runs. The hook lets a test look at the disk while the
        // operation is still finishing, before EfetuarPagamento returns.
        tef.QuandoFinalizarOperacao = [this](TKvTEFResp& r) {
            eventos << "fim";
            if (aoFinalizarOperacao)
                aoFinalizarOperacao(r);
        };
        // Each settled transaction becomes "NSU:status", for example
        // "100001:tefstsSucessoAutomatico", in the order they were settled.
        tef.QuandoFinalizarTransacao = [this](TKvTEFResp& r, TKvTEFStatusTransacao s) {
            finalizadas << r.NSU + ":" + NomeStatusTransacao(s);
        };
    }
    // The component shuts down first, while what the base class set up is still there.
    void TearDown() override
    {
        tef.DesInicializar();
        TefDeTeste::TearDown();
    }

    // Start-up may already settle transactions left behind, and it may throw. Handlers, pending
    // rules and leftover files must therefore be in place before this call.
    void Iniciar()
    {
        tef.DefinirModelo(tefApiPayGoWeb);
        tef.Inicializar();
    }
    // Charges 25.50 (2550 scaled by -2) as credit in one payment. The id travels with the charge,
    // and the diary shows both: parameter 37 gets 2550 and parameter 40 gets the id.
    bool Pagar(const QString& id = QStringLiteral("7"))
    {
        return tef.EfetuarPagamento(id, Currency::FromScaled(2550, -2), tefmpCartao, teftcCredito, tefmfAVista, 1);
    }

    TKvTEFAPI tef;
    QStringList eventos, logs, campos, finalizadas;
    QList<int> menus;
    std::function<void(TKvTEFResp&)> aoFinalizarOperacao;
};

// One scripted charge and its full outcome. campos and menus are used up from the front, and
// eventos must match exactly, order included.
struct Execucao {
    const char* nome;
    const char* roteiro;
    QStringList campos;
    QList<int> menus;
    bool aprovada;
    const char* texto;
    QStringList eventos;
};

// The number ending a pinpad line is how many waits are seen: "cartao 2" gives
// opapiPinPadLerCartao twice, "cartao 0" gives none. In the row that goes back to the menu, the
// first choice (0) leads to the field, ":-2" returns to the menu, the second choice (1) leads to
// the field again and "123" lets the charge through.
const Execucao execucoes[] = {
    {"aprovada", "mensagem\tPASSE O CARTAO\npinpad\tcartao\t2\nqrcode\tPIX123\npinpad\tremover\t0\nfim\taprovada\n",
     {}, {}, true, "TRANSACAO APROVADA",
     {"mensagem:PASSE O CARTAO", "mensagem:INSIRA OU APROXIME O CARTAO", "opapiPinPadLerCartao",
      "opapiPinPadLerCartao", "qrcode:PIX123", "mensagem:RETIRE O CARTAO", "qrcode:", "fim"}},
    {"negada", "fim\tnegada\tSALDO INSUFICIENTE\n", {}, {}, false, "SALDO INSUFICIENTE", {"fim"}},
    {"cancelada no pinpad", "pinpad\tcartao\t0\nfim\tcancelada\n", {}, {}, false, "OPERACAO CANCELADA",
     {"mensagem:INSIRA OU APROXIME O CARTAO", "fim"}},
    {"cartao nao veio", "fim\ttempo\n", {}, {}, false, "TEMPO ESGOTADO", {"fim"}},
    {"campo cancelado", "campo\tDigite o CPF\t1\t0\t0\t0\t\t\nfim\taprovada\n", {":-1"}, {}, false,
     "OPERACAO CANCELADA", {"campo:Digite o CPF", "fim"}},
    {"campo volta ao menu", "menu\tForma\t1 - Credito|2 - Debito\ncampo\tDigite o CPF\t1\t0\t0\t0\t\t\nfim\taprovada\n",
     {":-2", "123"}, {0, 1}, true, "TRANSACAO APROVADA",
     {"menu:Forma", "campo:Digite o CPF", "menu:Forma", "campo:Digite o CPF", "fim"}},
    {"menu cancelado", "menu\tForma\t1 - Credito|2 - Debito\nfim\taprovada\n", {}, {-1}, false, "OPERACAO CANCELADA",
     {"menu:Forma", "fim"}},
};

// All rows run on one started component, so each pass has to leave nothing behind for the next.
TEST_F(Componente, ExecucoesComRoteiro)
{
    Iniciar();
    for (const auto& c : execucoes) {
        SCOPED_TRACE(c.nome);
        Roteiro(c.roteiro);
        campos = c.campos;
        menus = c.menus;
        eventos.clear();
        // Clears the earlier answers, so that the last answer read below belongs to this row.
        tef.LimparRespostasTEF();
        const bool aprovada = Pagar();
        EXPECT_EQ(aprovada, c.aprovada);
        EXPECT_EQ(eventos, c.eventos);
        // Fatal on purpose, since the lines after it read through the pointer.
        ASSERT_NE(tef.UltimaRespostaTEF(), nullptr);
        EXPECT_EQ(tef.UltimaRespostaTEF()->TextoEspecialOperador, QString::fromUtf8(c.texto));
        // A refused charge leaves nothing to confirm or undo.
        EXPECT_EQ(tef.UltimaRespostaTEF()->Pendente(), c.aprovada);
        EXPECT_EQ(Respostas().size(), c.aprovada ? 1 : 0);
        // An approved charge is still unconfirmed and has its file on disk. Undoing it here keeps
        // it out of the next row's file count.
        if (c.aprovada)
            tef.CancelarOuEstornarTransacoesDiretorioTrabalho();
    }
    EXPECT_THAT(Diario().filter("PW_iPPAbort"), testing::SizeIs(2)); // the two cancelled captures
}

// A library that fills our buffers to the brim is read to their end and no further, and a menu
// counting more options than its table holds offers the rows there are.
TEST_F(Componente, BuffersCheiosLidosAteOFim)
{
    Iniciar();
    // "cheio" asks for texts with no room left in their buffers, so a reader that counted on a
    // terminator would run past the end.
    Roteiro("menu\tForma\t1 - Credito\tcheio\nresultado\t0xC1\t<cheio>\nfim\taprovada\n");
    QStringList opcoes;
    // Replaces the fixture's handler to keep the options offered, which the fixture ignores. Row
    // 15 is chosen, and its value must reach the library at its full PW_TAMTEXTO length.
    tef.QuandoPerguntarMenu = [&](const QString& t, const QStringList& o, int& item) {
        eventos << "menu:" + t;
        opcoes = o;
        item = 15;
    };
    ASSERT_TRUE(Pagar());
    EXPECT_EQ(eventos.value(0), "menu:" + QString(PW_TAMTEXTO, u'P'));
    ASSERT_EQ(opcoes.size(), PW_MAXOPCOES);
    EXPECT_EQ(opcoes.last(), QString(PW_TAMTEXTO, u'O'));
    EXPECT_THAT(Diario(), testing::Contains(QStringLiteral("PW_iAddParam(4096,") + QString(PW_TAMTEXTO, u'9') + u')'));
    EXPECT_EQ(tef.UltimaRespostaTEF()->TextoEspecialOperador, QString(4096, u'X'));
}

// Follows one approval from the library's results to the answer's fields, its file and back again.
TEST_F(Componente, AprovadaTemOsCamposEEstaNoDiscoAntesDaResposta)
{
    Iniciar();
    Roteiro("resultado\t0xD4\tPSP9\nfim\taprovada\n");
    QStringList noDisco;
    // Taken inside the callback, this list proves the file was written before the caller learned
    // of the approval. If the program dies in between, the next start can still find the charge.
    aoFinalizarOperacao = [&](TKvTEFResp&) { noDisco = Respostas(); };
    ASSERT_TRUE(Pagar("31"));
    ASSERT_EQ(noDisco.size(), 1);
    EXPECT_TRUE(Ler(PastaPGWeb() + noDisco[0]).contains("\"Identificador\": \"31\""));

    const TKvTEFResp& r = *tef.UltimaRespostaTEF();
    EXPECT_EQ(r.Header, "CRT");
    EXPECT_EQ(r.NSU, "100001");
    EXPECT_EQ(r.NumeroLoteTransacao, 1);
    EXPECT_EQ(r.Finalizacao, "LOC1");
    EXPECT_EQ(r.Estabelecimento, "000123");
    EXPECT_EQ(r.Rede, "REDEFALSA");
    EXPECT_EQ(r.CodigoRedeAutorizada, "125");
    EXPECT_EQ(r.CodigoAutorizacaoTransacao, "A00001");
    // Comes from the script's extra result 0xD4, so a value outside the usual approval reaches its
    // field as well.
    EXPECT_EQ(r.CodigoPSP, "PSP9");
    EXPECT_EQ(r.LeInformacao(50), "REC1");
    EXPECT_EQ(r.BIN, "411111");
    EXPECT_EQ(r.NFCeSAT.CNPJCredenciadora, "01.027.058/0001-91");
    EXPECT_EQ(r.ValorTotal, Currency::FromScaled(2550, -2));
    EXPECT_TRUE(r.Credito);
    EXPECT_FALSE(r.Debito);
    EXPECT_EQ(r.DataHoraTransacaoLocal, QDateTime(QDate(2026, 12, 16), QTime(10, 15, 0)));
    EXPECT_EQ(r.ImagemComprovante1aVia, QStringList({"COMPROVANTE", "VIA CLIENTE"}));
    EXPECT_EQ(r.ImagemComprovante2aVia, QStringList({"COMPROVANTE", "VIA ESTABELECIMENTO"}));
    // amount in cents and the payment row as the fiscal reference
    EXPECT_THAT(Diario(), testing::IsSupersetOf({"PW_iAddParam(37,2550)", "PW_iAddParam(40,31)"}));
    // the answer read back from its file is the same
    TKvTEFRespPayGoWeb lida;
    // Comparing the two texts covers every field that is written out, without naming them one by
    // one.
    ASSERT_TRUE(lida.DeTexto(Ler(PastaPGWeb() + noDisco[0])));
    EXPECT_EQ(lida.ParaTexto(), r.ParaTexto());
}

// Sends two secrets through a whole sale, a hidden field's answer and a full card number, then
// searches all that was written for them.
TEST_F(Componente, RespostaOcultaENumeroDoCartaoEmNenhumLog)
{
    Iniciar();
    Roteiro("campo\tSenha do supervisor\t1\t4\t8\t1\t\t\nresultado\t0xD0\t4111111111111111\nfim\taprovada\n");
    campos = {"918273"};
    ASSERT_TRUE(Pagar());
    // Settling the sale before the search brings the confirmation's log lines into it too.
    tef.FinalizarTransacoesPendentes(tefstsSucessoAutomatico);
    // The first six and last four digits stay, and the six between them become asterisks.
    EXPECT_EQ(tef.UltimaRespostaTEF()->NumeroCartaoMascarado, "411111******1111");
    const QString gravado = TudoQueFoiGravado() + logs.join('\n');
    EXPECT_TRUE(gravado.contains("PW_iAddParam")); // the logs were written
    EXPECT_FALSE(gravado.contains("918273"));
    EXPECT_FALSE(gravado.contains("4111111111111111"));
}

// A sale paid with two cards is confirmed by one call, in the order the cards were approved.
TEST_F(Componente, DuasAprovacoesDaVendaConfirmadasJuntas)
{
    Iniciar();
    Roteiro("fim\taprovada\n");
    ASSERT_TRUE(Pagar("11"));
    // Clearing the answers does not drop one still waiting for confirmation, hence the count of 2
    // after the second card.
    tef.LimparRespostasTEF(); // the first card is held for the sale
    ASSERT_TRUE(Pagar("12"));
    ASSERT_EQ(tef.RespostasTEF().Count(), 2);
    EXPECT_EQ(Respostas().size(), 2);
    tef.FinalizarTransacoesPendentes(tefstsSucessoAutomatico);
    EXPECT_THAT(Confirmacoes(), ElementsAre("PW_iConfirmation(289,1,LOC1,100001,000123,REDEFALSA)",
                                            "PW_iConfirmation(289,2,LOC2,100002,000123,REDEFALSA)"));
    EXPECT_THAT(finalizadas, ElementsAre("100001:tefstsSucessoAutomatico", "100002:tefstsSucessoAutomatico"));
    EXPECT_TRUE(Respostas().isEmpty());
    // A confirmed sale is never reversed by the folder walk.
    tef.CancelarOuEstornarTransacoesDiretorioTrabalho();
    EXPECT_EQ(Confirmacoes().size(), 2);
}

// The script refuses the second confirmation. The first card is already settled by then, so only
// the second keeps its file when the exception comes out.
TEST_F(Componente, ConfirmacaoRecusadaDesfeitaPelaPasta)
{
    Iniciar();
    Roteiro("recusar\t2\nfim\taprovada\n");
    ASSERT_TRUE(Pagar("11"));
    ASSERT_TRUE(Pagar("12"));
    EXPECT_THROW(tef.FinalizarTransacoesPendentes(tefstsSucessoAutomatico), Exception);
    ASSERT_EQ(Respostas().size(), 1);
    // The flag went back to false after the refusal, which leaves this transaction open to being
    // undone. Compare the test of a crash during confirmation, where it stays true.
    EXPECT_TRUE(Ler(PastaPGWeb() + Respostas()[0]).contains("\"CNFEnviado\": false"));
    // A new script without the refusal, so that the undo is accepted.
    Roteiro("fim\taprovada\n");
    tef.CancelarOuEstornarTransacoesDiretorioTrabalho();
    // LOC2 appears twice: the refused confirmation with 289, then the undo with 74033, reported as
    // tefstsErroDiverso.
    EXPECT_THAT(Confirmacoes(), ElementsAre("PW_iConfirmation(289,1,LOC1,100001,000123,REDEFALSA)",
                                            "PW_iConfirmation(289,2,LOC2,100002,000123,REDEFALSA)",
                                            "PW_iConfirmation(74033,2,LOC2,100002,000123,REDEFALSA)"));
    EXPECT_TRUE(Respostas().isEmpty());
    EXPECT_EQ(finalizadas.last(), "100002:tefstsErroDiverso");
}

// One pair of rules for a transaction found pending, and what must become of it. The answer in
// resposta counts only in rows with an event, as no handler runs in the others.
struct Pendencia {
    TKvTEFAPITratamentoInicializacao inicializacao;
    TKvTEFAPITratamentoPendente pendente;
    const char* evento; // "" none, else "inicializando" or "operacao"
    TKvTEFStatusTransacao resposta; // what the event's handler resolves with
    const char* confirmacao;
};

// The first number of each call follows the status: 289 for tefstsSucessoAutomatico, 12833 for
// tefstsSucessoManual, 536881 for tefstsErroEnergia. With tefopiNenhum the start leaves the file
// alone and the next operation settles it by the second rule. In the last two rows the start-up
// rule comes first, so tefpenConfirmar does not confirm and tefpenPerguntar does not ask.
const Pendencia pendencias[] = {
    {tefopiNenhum, tefpenConfirmar, "", tefstsSucessoAutomatico, "PW_iConfirmation(289,9,LOC9,55,000123,REDEX)"},
    {tefopiNenhum, tefpenEstornar, "", tefstsSucessoAutomatico, "PW_iConfirmation(74033,9,LOC9,55,000123,REDEX)"},
    {tefopiNenhum, tefpenPerguntar, "operacao", tefstsSucessoManual,
     "PW_iConfirmation(12833,9,LOC9,55,000123,REDEX)"},
    {tefopiProcessarPendentes, tefpenConfirmar, "inicializando", tefstsErroEnergia,
     "PW_iConfirmation(536881,9,LOC9,55,000123,REDEX)"},
    {tefopiCancelarOuEstornar, tefpenPerguntar, "", tefstsSucessoAutomatico,
     "PW_iConfirmation(536881,9,LOC9,55,000123,REDEX)"},
};

TEST_F(Componente, RegrasDePendenciaSobreUmArquivoDeixado)
{
    for (const auto& c : pendencias) {
        SCOPED_TRACE(testing::Message() << c.inicializacao << "/" << c.pendente);
        // The diary is emptied for each row, so the positions compared below come from this row
        // alone.
        QFile::remove(Pasta() + "diario.txt");
        // Without this, the Iniciar below would not be a fresh start for the second and later
        // rows.
        tef.DesInicializar();
        // Builds by hand the file a dead program would leave: approved, needing confirmation, and
        // none sent yet.
        TKvTEFRespPayGoWeb deixada;
        deixada.Header = "CRT";
        deixada.Identificador = "3";
        deixada.Sucesso = deixada.TransacaoAprovada = deixada.Confirmar = true;
        deixada.NumeroLoteTransacao = 9;
        deixada.Finalizacao = "LOC9";
        deixada.NSU = "55";
        deixada.Estabelecimento = "000123";
        deixada.Rede = "REDEX";
        deixada.Gravar(PastaPGWeb());

        QStringList detectadas;
        tef.QuandoDetectarTransacaoPendente = [&](TKvTEFResp& r, const QString&) {
            detectadas << (tef.Inicializando() ? "inicializando" : "operacao");
            EXPECT_EQ(r.NSU, "55");
            tef.ResolverTransacaoPendente(c.resposta);
        };
        // Both rules are set before Iniciar because the first one acts during it.
        tef.TratamentoTransacaoInicializacao = c.inicializacao;
        tef.TratamentoTransacaoPendente = c.pendente;
        finalizadas.clear();
        Iniciar();
        Roteiro("fim\taprovada\n");
        // Gives the tefopiNenhum rows the operation that makes them settle the old transaction.
        tef.EfetuarAdministrativa(tefopAdministrativo);
        // Settles the administrative operation itself, so that an empty folder at the end speaks
        // for both transactions.
        tef.FinalizarTransacao(tefstsSucessoAutomatico);

        EXPECT_EQ(detectadas, *c.evento ? QStringList{c.evento} : QStringList{});
        const QStringList diario = Diario();
        const auto conf = diario.indexOf(c.confirmacao);
        EXPECT_GE(conf, 0);
        EXPECT_LT(conf, diario.indexOf("PW_iNewTransac(32)")); // before the operation
        ASSERT_FALSE(finalizadas.isEmpty());
        // Only the first entry is checked, as the administrative operation may add its own after
        // it.
        EXPECT_TRUE(finalizadas.first().startsWith("55:"));
        EXPECT_TRUE(Respostas().isEmpty());
    }
}

// A real process is killed between approval and confirmation, and the undo is then run on the
// folder alone, without starting this test's component.
TEST_F(Componente, QuedaDepoisDaAprovacaoDesfeitaNaPartida)
{
    QProcess caixa;
    caixa.start(qEnvironmentVariable("KALVO_TEF_QUEDA"), {Pasta(), "21"});
    ASSERT_TRUE(caixa.waitForStarted());
    // Waits for a whole line. The loop also ends when ten seconds pass with no output or the
    // process exits, and the assertion below then fails with its error text.
    while (!caixa.canReadLine() && caixa.waitForReadyRead(10000)) {
    }
    ASSERT_EQ(caixa.readLine().trimmed(), "aprovada") << caixa.readAllStandardError().toStdString();
    caixa.kill(); // SIGKILL: no chance to confirm
    caixa.waitForFinished();
    ASSERT_EQ(Respostas().size(), 1);
    EXPECT_TRUE(Confirmacoes().isEmpty());

    // Returns how many transactions were undone, here the single one left by the killed process.
    EXPECT_EQ(DesfazerTefSemTerceiraPerna(PastaPGWeb()), 1);
    EXPECT_THAT(Confirmacoes(), ElementsAre("PW_iConfirmation(536881,1,LOC1,100001,000123,REDEFALSA)"));
    EXPECT_TRUE(Respostas().isEmpty());
}

// Here the process dies inside the library, so no answer file exists and only the library knows of
// the charge. It has to report it at the next start.
TEST_F(Componente, QuedaDentroDaBibliotecaApareceNaPartida)
{
    Roteiro("queda\nfim\taprovada\n");
    QProcess caixa;
    caixa.start(qEnvironmentVariable("KALVO_TEF_QUEDA"), {Pasta(), "21"});
    ASSERT_TRUE(caixa.waitForFinished(10000));
    EXPECT_EQ(caixa.exitCode(), 3);
    EXPECT_TRUE(Respostas().isEmpty()); // it died before answering

    Roteiro("fim\taprovada\n");
    QStringList detectadas;
    // Set before Iniciar, because the detection happens during start-up.
    tef.QuandoDetectarTransacaoPendente = [&](TKvTEFResp& r, const QString&) {
        detectadas << r.NSU + (tef.Inicializando() ? " na inicializacao" : "");
        tef.ResolverTransacaoPendente(tefstsErroEnergia);
    };
    Iniciar();
    EXPECT_THAT(detectadas, ElementsAre("100001 na inicializacao"));
    EXPECT_THAT(Confirmacoes(), ElementsAre("PW_iConfirmation(536881,1,LOC1,100001,000123,REDEFALSA)"));
    // A second full start shows that the library no longer reports the settled charge.
    tef.DesInicializar();
    Iniciar(); // resolved once only
    EXPECT_EQ(detectadas.size(), 1);
}

// The process dies while sending the confirmation, so whether it arrived is unknown. The sale may
// already be closed, hence it is confirmed again and not undone.
TEST_F(Componente, QuedaDuranteAConfirmacaoNuncaDesfazAVenda)
{
    Roteiro("queda_confirmacao\nfim\taprovada\n");
    QProcess caixa;
    caixa.start(qEnvironmentVariable("KALVO_TEF_QUEDA"), {Pasta(), "21", "confirmar"});
    ASSERT_TRUE(caixa.waitForFinished(10000));
    EXPECT_EQ(caixa.exitCode(), 4);
    ASSERT_EQ(Respostas().size(), 1);
    // The flag is on disk before the library is called. It is what tells this case from an
    // approval nobody confirmed.
    EXPECT_TRUE(Ler(PastaPGWeb() + Respostas()[0]).contains("\"CNFEnviado\": true"));

    Roteiro("fim\taprovada\n");
    // Zero undone: the file is passed over because its confirmation was already sent.
    EXPECT_EQ(DesfazerTefSemTerceiraPerna(PastaPGWeb()), 0);
    Iniciar(); // the confirmation goes again
    // The first line is from the process that died, the second from this start.
    EXPECT_THAT(Confirmacoes(), ElementsAre("PW_iConfirmation(289,1,LOC1,100001,000123,REDEFALSA)",
                                            "PW_iConfirmation(289,1,LOC1,100001,000123,REDEFALSA)"));
    EXPECT_TRUE(Respostas().isEmpty());
}

TEST_F(Componente, PendenteDaBibliotecaAntesDaOperacao)
{
    Roteiro("queda\nfim\taprovada\n");
    QProcess caixa;
    caixa.start(qEnvironmentVariable("KALVO_TEF_QUEDA"), {Pasta(), "21"});
    ASSERT_TRUE(caixa.waitForFinished(10000));

    Roteiro("fim\taprovada\n");
    // Start-up is told to leave pending transactions alone, so the library's own one is still open
    // when the next charge begins.
    tef.TratamentoTransacaoInicializacao = tefopiNenhum;
    tef.TratamentoTransacaoPendente = tefpenConfirmar;
    Iniciar();
    EXPECT_TRUE(Confirmacoes().isEmpty());
    ASSERT_TRUE(Pagar("22")); // the library refuses it until the pending one is settled
    EXPECT_THAT(Confirmacoes(), ElementsAre("PW_iConfirmation(289,1,LOC1,100001,000123,REDEFALSA)"));
    // Only the old charge was settled. The new one, 100002, still waits for its sale.
    EXPECT_EQ(finalizadas, QStringList{"100001:tefstsSucessoAutomatico"});
    EXPECT_EQ(tef.UltimaRespostaTEF()->NSU, "100002");
}

TEST_F(Componente, AdministrativasETesteDeComunicacao)
{
    struct Caso {
        TKvTEFOperacao op;
        bool automatica; // ConfirmarTransacaoAutomaticamente
        const char* roteiro;
        bool sucesso;
        const char* header;
        const char* texto;
        int confirmacoes;
    };
    // A communication test never asks for a confirmation. An administrative operation sends one by
    // itself only with the automatic setting, otherwise it stays pending.
    const Caso casos[] = {
        {tefopTesteComunicacao, false, "", true, "ATV", "COMUNICACAO OK", 0},
        {tefopTesteComunicacao, false, "fim\tfalha\tSEM REDE\n", false, "ATV", "SEM REDE", 0},
        {tefopAdministrativo, false, "fim\taprovada\n", true, "ADM", "OPERACAO REALIZADA", 0},
        {tefopAdministrativo, true, "fim\taprovada\n", true, "ADM", "OPERACAO REALIZADA", 1},
    };
    Iniciar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // The undo at the end of a pass writes to the diary too, and would be counted in the next
        // row.
        QFile::remove(Pasta() + "diario.txt");
        Roteiro(c.roteiro);
        tef.ConfirmarTransacaoAutomaticamente = c.automatica;
        EXPECT_EQ(tef.EfetuarAdministrativa(c.op), c.sucesso);
        const TKvTEFResp& r = *tef.UltimaRespostaTEF();
        EXPECT_EQ(r.Header, c.header);
        EXPECT_EQ(r.TextoEspecialOperador, c.texto);
        EXPECT_EQ(Confirmacoes().size(), c.confirmacoes);
        // Undoes what the row without automatic confirmation left open, before the next row
        // starts.
        tef.CancelarOuEstornarTransacoesDiretorioTrabalho();
    }
}

TEST_F(Componente, PinPad)
{
    Iniciar();
    tef.ExibirMensagemPinPad("Kalvo - 1.0.0.0");
    EXPECT_TRUE(Diario().contains("PW_iPPDisplay(Kalvo - 1.0.0.0)"));
    Roteiro("cpf\t12345678909\n");
    EXPECT_EQ(tef.ObterDadoPinPad(dpCPF, 30000, 0, 0), "12345678909");
    EXPECT_TRUE(Diario().contains("PW_iPPGetCPF(30000)"));
    // An empty script gives the pinpad no answer. The result is an empty text and not an
    // exception.
    Roteiro("");
    EXPECT_EQ(tef.ObterDadoPinPad(dpCPF, 30000, 0, 0), ""); // timed out
}

// These models can be chosen but not started: the message comes from Inicializar. A number outside
// the known models, such as 13, is refused earlier, by DefinirModelo.
TEST_F(Componente, OutrosGerenciadoresNaoExistemAqui)
{
    struct Caso { int tipo; const char* texto; };
    const Caso casos[] = {
        {tefApiNenhum, "Nenhum gerenciador TEF configurado neste terminal."},
        {tefApiCliSiTEF, "O gerenciador TEF tefApiCliSiTEF não está disponível neste sistema."},
        {tefAuttar, "O gerenciador TEF tefAuttar não está disponível neste sistema."},
    };
    for (const auto& c : casos) {
        tef.DefinirModelo(c.tipo);
        try {
            tef.Inicializar();
            ADD_FAILURE() << c.tipo;
        } catch (const Exception& e) {
            EXPECT_EQ(MensagemDaExcecao(e), QString::fromUtf8(c.texto));
        }
        // A failed start must leave the component marked as not started, for each model.
        EXPECT_FALSE(tef.Inicializado());
    }
    EXPECT_THROW(tef.DefinirModelo(13), Exception);
}

TEST_F(Componente, BibliotecaQueNaoIniciaNaoDeixaOTefInicializado)
{
    Roteiro("init\t-1\n");
    EXPECT_THROW(Iniciar(), Exception);
    EXPECT_FALSE(tef.Inicializado());
    // The path is changed after the first failure, so the second start has to load another
    // library. It must fail as well, even with nothing in the script asking for it.
    qputenv("PathPGWebLib", qgetenv("KALVO_PGWEB_FALSO_SEM_CONFIRMACAO"));
    Roteiro("");
    EXPECT_THROW(Iniciar(), Exception);
    EXPECT_FALSE(tef.Inicializado());
}

} // namespace
