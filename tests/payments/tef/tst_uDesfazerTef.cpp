/*
 * Checks the undoing of card sales whose confirmation never went out, by running it over answer
 * files in a test folder against a fake payment library. Deixar files an answer, Roteiro sets how
 * the library replies, and DesfazerTefSemTerceiraPerna then returns the number of sales undone.
 * The tests compare that number with the traces left behind: the recorded library calls, the TEF
 * log and the answer files still in the folder.
 */
#include "TefDeTeste.h"
#include "log/uLogOperacao.h"
#include "payments/tef/KvTEFResposta.h"
#include "payments/tef/uDesfazerTef.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kalvo;
using testing::ElementsAre;

namespace {

class Desfazer : public teste::TefDeTeste {
protected:
    // A card answer left in the folder, as the component files it.
    void Deixar(qint64 req, const QString& nsu, bool cnfEnviado = false, const QString& header = "CRT")
    {
        TKvTEFRespPayGoWeb r;
        r.Header = header;
        r.Identificador = QString::number(req);
        // Approved and waiting for its confirmation: with CNFEnviado false, a CRT answer like this
        // is one the undo must pick up.
        r.Sucesso = r.TransacaoAprovada = r.Confirmar = true;
        r.CNFEnviado = cnfEnviado;
        r.NumeroLoteTransacao = req;
        r.Finalizacao = "LOC" + QString::number(req);
        r.NSU = nsu;
        r.Estabelecimento = "000123";
        r.Rede = "REDEX";
        r.Gravar(PastaPGWeb());
    }
    QString LogTef() const { return QString::fromUtf8(Ler(ArquivoDoLog("TEF"))); }
};

TEST_F(Desfazer, PastaQueNaoExisteNaoFazNemRegistraNada)
{
    EXPECT_EQ(DesfazerTefSemTerceiraPerna(Pasta() + "nao/existe"), 0);
    EXPECT_EQ(DesfazerTefSemTerceiraPerna(QString()), 0); // the default folder is missing too
    EXPECT_FALSE(QFile::exists(ArquivoDoLog("TEF")));
    EXPECT_TRUE(Diario().isEmpty());
}

TEST_F(Desfazer, SoAsVendasSemConfirmacaoUltimaPrimeiro)
{
    Deixar(1, "501");
    Deixar(2, "502", true); // its confirmation went out
    Deixar(3, "503");
    Deixar(4, "504", false, "ADM");
    // The folder is passed with spaces around it and without its final slash; the log line below
    // shows it trimmed and with the slash back.
    EXPECT_EQ(DesfazerTefSemTerceiraPerna("  " + PastaPGWeb().chopped(1) + "  "), 2);
    // ElementsAre checks the order too: request 3 must go before request 1.
    EXPECT_THAT(Confirmacoes(), ElementsAre("PW_iConfirmation(536881,3,LOC3,503,000123,REDEX)",
                                            "PW_iConfirmation(536881,1,LOC1,501,000123,REDEX)"));
    EXPECT_TRUE(LogTef().contains("2 venda(s) sem terceira perna em " + PastaPGWeb()));
    EXPECT_TRUE(LogTef().contains("PWCNF_REV_PWR_AUT enviado -- rede REDEX NSU 503 req 3"));
    EXPECT_EQ(Respostas().size(), 2); // the confirmed one and the administrative one stay
    EXPECT_EQ(Diario().last(), "PW_End()");
}

TEST_F(Desfazer, UmaRecusadaEntreDuas)
{
    Deixar(1, "501");
    Deixar(2, "502");
    // Request 2 is refused and, being the newest, goes first; request 1 must still be tried, hence
    // two calls but a result of 1.
    Roteiro("recusar\t2\n");
    EXPECT_EQ(DesfazerTefSemTerceiraPerna(PastaPGWeb()), 1);
    EXPECT_EQ(Confirmacoes().size(), 2);
    EXPECT_TRUE(LogTef().contains("PW_iConfirmation devolveu -2470 -- rede REDEX NSU 502"));
    ASSERT_EQ(Respostas().size(), 1); // left for the component
    EXPECT_TRUE(Ler(PastaPGWeb() + Respostas()[0]).contains("\"NSU\": \"502\""));
}

TEST_F(Desfazer, InicializacaoJaFeitaSegueSemEncerrar)
{
    Deixar(1, "501");
    // After -2494 from the init the undo goes on, unlike after the -1 tried in the next test; the
    // library was already initialised, so this run must not end it.
    Roteiro("init\t-2494\n");
    EXPECT_EQ(DesfazerTefSemTerceiraPerna(PastaPGWeb()), 1);
    EXPECT_EQ(Diario().filter("PW_End").size(), 0);
}

TEST_F(Desfazer, FalhasDaBibliotecaSoRegistram)
{
    struct Caso { const char* nome; QByteArray biblioteca; const char* roteiro; const char* aviso; };
    const Caso casos[] = {
        {"sem biblioteca", Pasta().toLocal8Bit() + "nenhuma.so", "",
         "PGWebLib nao carregou (PGWebLib.so); o Kv resolve na inicializacao"},
        {"sem confirmacao", qgetenv("KALVO_PGWEB_FALSO_SEM_CONFIRMACAO"), "", "PGWebLib sem PW_iInit/PW_iConfirmation"},
        {"inicio recusado", qgetenv("KALVO_PGWEB_FALSO"), "init\t-1\n", "PW_iInit devolveu -1"},
    };
    // This one answer serves all the cases, so each failure must leave it in place for the next.
    Deixar(1, "501");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        qputenv("PathPGWebLib", c.biblioteca);
        Roteiro(c.roteiro);
        EXPECT_EQ(DesfazerTefSemTerceiraPerna(PastaPGWeb()), 0);
        EXPECT_TRUE(LogTef().contains(c.aviso)) << LogTef().toStdString();
        EXPECT_EQ(Respostas().size(), 1);
    }
    // Without PW_End the undo still goes.
    qputenv("PathPGWebLib", qgetenv("KALVO_PGWEB_FALSO_SEM_FIM"));
    // Clears the refused init that the last case left in the script.
    Roteiro("");
    EXPECT_EQ(DesfazerTefSemTerceiraPerna(PastaPGWeb()), 1);
}

TEST_F(Desfazer, CaminhoDaBiblioteca)
{
    // The variable counts only if its file exists. Otherwise a copy in the program folder is
    // taken, and failing that the bare library name.
    qputenv("PathPGWebLib", (Pasta() + "nao-existe.so").toLocal8Bit());
    EXPECT_EQ(CaminhoPGWebLib(), "PGWebLib.so");
    QFile::copy(qEnvironmentVariable("KALVO_PGWEB_FALSO"), Pasta() + "PGWebLib.so");
    EXPECT_EQ(CaminhoPGWebLib(), Pasta() + "PGWebLib.so");
    qputenv("PathPGWebLib", "  " + qgetenv("KALVO_PGWEB_FALSO") + " ");
    EXPECT_EQ(CaminhoPGWebLib(), qEnvironmentVariable("KALVO_PGWEB_FALSO"));
    EXPECT_EQ(PastaPGWebPadrao(), Pasta() + "tef/PGWeb/");
}

TEST_F(Desfazer, ArquivoIlegivelNaoAtrapalha)
{
    Deixar(1, "501");
    Gravar(PastaPGWeb() + "lixo.tef", "{ nao e json");
    // The unreadable file is skipped on loading, so it neither counts nor stops the valid answer
    // beside it.
    EXPECT_EQ(CarregarRespostasPGWeb(PastaPGWeb())->Count(), 1);
    EXPECT_EQ(DesfazerTefSemTerceiraPerna(PastaPGWeb()), 1);
}

} // namespace
