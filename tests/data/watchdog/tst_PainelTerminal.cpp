/*
 * Runs TPainelTerminal against a test database and reads back the rows it writes: the state of a
 * running program in SYNC_TERMINAL, past outages in SYNC_QUEDA and computers in SYNC_NO. The panel
 * takes its values from a fake source, which the tests change between calls, and its time from a
 * tick they advance by hand. Failures are provoked by dropping or renaming a database object. The
 * tests then check that the unsaved data waits for a later call and that the log holds one line
 * about it.
 */
#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "data/watchdog/uPainelTerminal.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// In-memory source that keeps the hand-over rule of the report flags: a copy made with tomar takes
// them, and a failed write has to give them back through DevolverAReportar.
struct FonteFalsa : IFontePainel {
    TValoresPainel v;
    // -1 marks a count that was never delivered, which a real count of 0 could not be told from.
    int conectados = -1;
    int abertos = -1;
    TValoresPainel CopiarValores(bool tomar) override
    {
        // The copy comes before the flags are lowered, so the caller still sees the ones it is
        // taking.
        TValoresPainel c = v;
        if (tomar) {
            v.PedidoDeBatida = false;
            v.CertAReportar = false;
            v.NfceAReportar = false;
        }
        return c;
    }
    void DevolverAReportar(bool cert, bool nfce) override
    {
        // Joined with "or": a flag raised again while the write was under way must not be lowered
        // by giving back false.
        v.CertAReportar = v.CertAReportar || cert;
        v.NfceAReportar = v.NfceAReportar || nfce;
    }
    void DefinirContagem(int c, int a) override
    {
        conectados = c;
        abertos = a;
    }
};

// The panel keeps using fonte and tick after its construction, so a test changes them in place.
// The order of the fields matters too: they are destroyed from last to first, the panel before its
// source and the connection before the database.
class Painel : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        c.conectar(banco.parametros());
        // 53 characters, longer than the 35 of the COMPUTADOR column, so every test with this name
        // also exercises the cut.
        fonte.v.Computador = QStringLiteral("CAIXA01-COM-UM-NOME-BEM-COMPRIDO-DEMAIS-PARA-A-COLUNA");
        fonte.v.Programa = QStringLiteral("kalvo");
        fonte.v.Versao = QStringLiteral("1.2.3.4");
        fonte.v.Ip = QStringLiteral("10.0.0.5");
        fonte.v.Sessao = 2;
        fonte.v.Pid = 4321;
        fonte.v.NoId = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
        fonte.v.Impressao = QStringLiteral("M:abc;B:-;D:-");
        fonte.v.LatenciaMs = 12;
        painel = std::make_unique<TPainelTerminal>(fonte, [this] { return tick; });
    }
    int contar(const QString& sql) { return int(teste::Ler(c, sql).comoInteiro()); }
    db::Valor ler(const QString& sql) { return teste::Ler(c, sql); }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    teste::BancoDeTeste banco;
    db::Conexao c;
    FonteFalsa fonte;
    // In milliseconds; the lambda given to the panel reads it on every call.
    quint64 tick = 1000;
    std::unique_ptr<TPainelTerminal> painel;
};

// The expected value is written out instead of being cut from the source's name, so a wrong length
// in the panel cannot go unnoticed.
const QString kComputador = QStringLiteral("CAIXA01-COM-UM-NOME-BEM-COMPRIDO-DE"); // cut to 35

} // namespace

TEST_F(Painel, SemAsTabelasNadaEGravadoEAvisaUmaVezDepoisDoLogin)
{
    // One absent table is enough to stop all writing: SYNC_TERMINAL still exists, which is why its
    // rows can be counted below.
    teste::Executar(c, QStringLiteral("drop table SYNC_QUEDA"));
    const QDateTime inicio(QDate(2026, 12, 15), QTime(9, 0));
    std::deque<TQuedaPendente> quedas{TQuedaPendente{inicio, inicio.addSecs(5), 5000, mqBanco, QStringLiteral("x")}};
    painel->AposSondagemBoa(c, quedas); // before login: no warning
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Conexao"), QStringLiteral("ainda nao tem a SYNC_TERMINAL")), 0);
    EXPECT_EQ(quedas.size(), 1u);
    fonte.v.IdUsuario = 7;
    // Ten minutes on, the tables are looked for again; without this step the panel would not look
    // and could not warn.
    tick += 600000;
    painel->AposSondagemBoa(c, quedas);
    tick += 600000;
    // This second look after login fails as well, but the warning has already been given.
    painel->AposSondagemBoa(c, quedas);
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Conexao"), QStringLiteral("ainda nao tem a SYNC_TERMINAL")), 1);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from SYNC_TERMINAL")), 0);
    // The connected computers were not counted either: the fake still holds its initial value.
    EXPECT_EQ(fonte.conectados, -1);

    // The tables turn up: not looked for again before 10 minutes.
    teste::Executar(c, QStringLiteral(
        "create table SYNC_QUEDA (CODIGO integer not null primary key, COMPUTADOR varchar(35), PROGRAMA varchar(60), "
        "SESSAO integer, VERSAO varchar(40), INICIO timestamp, FIM timestamp, DURACAO_MS bigint, MOTIVO varchar(20), "
        "DETALHE varchar(250), REGISTRADO_EM timestamp)"));
    // One millisecond short of the 600000 since the last look; the next step reaches the limit
    // exactly, and that already counts.
    tick += 599999;
    painel->AposSondagemBoa(c, quedas);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from SYNC_TERMINAL")), 0);
    tick += 1;
    painel->AposSondagemBoa(c, quedas);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from SYNC_TERMINAL")), 1);
    // The outage kept since the first call is written by the same call that finds the tables.
    EXPECT_TRUE(quedas.empty());
}

TEST_F(Painel, BatidaIncluiDepoisAtualiza)
{
    fonte.v.RelogioDifS = -3;
    painel->BaterPonto(c);
    ASSERT_EQ(contar(QStringLiteral("select count(*) from SYNC_TERMINAL")), 1);
    EXPECT_EQ(ler(QStringLiteral("select COMPUTADOR from SYNC_TERMINAL")).comoTexto(), kComputador);
    EXPECT_TRUE(ler(QStringLiteral("select FK_USUARIO from SYNC_TERMINAL")).nulo());
    EXPECT_EQ(ler(QStringLiteral("select RELOGIO_DIF_S from SYNC_TERMINAL")).comoInteiro(), -3);
    // Kept to show that later heartbeats of the same panel leave the start time alone.
    const QDateTime inicio = ler(QStringLiteral("select INICIO from SYNC_TERMINAL")).comoDataHora();

    fonte.v.IdUsuario = 7;
    fonte.v.Login = QStringLiteral("maria");
    fonte.v.Empresa = 1;
    fonte.v.LatenciaMs = 30;
    painel->BaterPonto(c);
    // Still one row: the second heartbeat updated the one the first had inserted.
    EXPECT_EQ(contar(QStringLiteral("select count(*) from SYNC_TERMINAL")), 1);
    EXPECT_EQ(ler(QStringLiteral("select FK_USUARIO from SYNC_TERMINAL")).comoInteiro(), 7);
    EXPECT_EQ(ler(QStringLiteral("select USUARIO from SYNC_TERMINAL")).comoTexto(), QStringLiteral("maria"));
    EXPECT_EQ(ler(QStringLiteral("select LATENCIA_MS from SYNC_TERMINAL")).comoInteiro(), 30);
    EXPECT_EQ(ler(QStringLiteral("select INICIO from SYNC_TERMINAL")).comoDataHora(), inicio);

    // Somebody removed the row: the update touches nothing and the row comes back.
    teste::Executar(c, QStringLiteral("delete from SYNC_TERMINAL"));
    painel->BaterPonto(c);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from SYNC_TERMINAL")), 1);
}

TEST_F(Painel, OutraSessaoTemSuaLinhaEReinicioAssumeALinha)
{
    painel->BaterPonto(c);
    // The copy differs only in session and process, so the second row below is due to the session:
    // a new process alone takes over the existing row, as the end of this test shows.
    FonteFalsa outra = fonte;
    outra.v.Sessao = 3;
    outra.v.Pid = 999;
    TPainelTerminal segunda(outra, [this] { return tick; });
    segunda.BaterPonto(c);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from SYNC_TERMINAL")), 2);

    painel->RegistrarFechamento(c);
    // Only the row of the panel that closed is marked; session 3 stays open.
    EXPECT_EQ(contar(QStringLiteral("select count(*) from SYNC_TERMINAL where ENCERRADO_EM is not null")), 1);
    // Moves the start far back, so that a start time renewed by the next panel can be told from
    // one left as it was.
    teste::Executar(c, QStringLiteral("update SYNC_TERMINAL set INICIO = timestamp '2020-01-01 00:00:00' where SESSAO = 2"));

    fonte.v.Pid = 5555; // the same program again in the same session
    // A new panel object plays the restarted program. Its first heartbeat reuses the row of
    // session 2, clears the closing time and sets a new start.
    TPainelTerminal reinicio(fonte, [this] { return tick; });
    reinicio.BaterPonto(c);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from SYNC_TERMINAL")), 2);
    EXPECT_EQ(ler(QStringLiteral("select PID from SYNC_TERMINAL where SESSAO = 2")).comoInteiro(), 5555);
    EXPECT_TRUE(ler(QStringLiteral("select ENCERRADO_EM from SYNC_TERMINAL where SESSAO = 2")).nulo());
    EXPECT_GT(ler(QStringLiteral("select INICIO from SYNC_TERMINAL where SESSAO = 2")).comoDataHora().date().year(), 2020);
}

TEST_F(Painel, QuedasQueFalharamSaoGravadasDepoisNaOrdem)
{
    painel->BaterPonto(c);
    std::deque<TQuedaPendente> quedas;
    const QDateTime base(QDate(2026, 12, 15), QTime(9, 0));
    // Three outages a minute apart, the middle one with another reason, so a swapped order would
    // show. The detail of 300 characters has to be cut to the column's 250.
    for (int i = 0; i < 3; ++i)
        quedas.push_back({base.addSecs(60 * i), base.addSecs(60 * i + 10), 10000, i == 1 ? mqRecusada : mqSemResposta,
                          QString(300, QLatin1Char('x'))});
    // Without the sequence no code can be generated and the insert fails, while the table itself
    // stays in place.
    teste::Executar(c, QStringLiteral("drop sequence GEN_SYNC_QUEDA"));
    painel->GravarQuedas(c, quedas);
    // An outage leaves the queue only once it is written, so a failure must leave all three there.
    EXPECT_EQ(quedas.size(), 3u);
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Conexao"), QStringLiteral("gravar a queda das 09:00:00")), 1);

    teste::Executar(c, QStringLiteral("create sequence GEN_SYNC_QUEDA"));
    painel->GravarQuedas(c, quedas);
    EXPECT_TRUE(quedas.empty());
    db::Transacao tr(c, db::OpcoesTransacao::Leitura());
    // The codes come from the sequence in rising order, so sorting by CODIGO gives the order of
    // writing.
    db::Consulta q(tr, QStringLiteral("select INICIO, MOTIVO, char_length(DETALHE), COMPUTADOR from SYNC_QUEDA order by CODIGO"));
    q.executar();
    // Fatal on purpose: the loop below reads three rows by index.
    ASSERT_EQ(q.quantidadeDeLinhas(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(q.linha(i)[0].comoDataHora(), base.addSecs(60 * i));
        EXPECT_EQ(q.linha(i)[2].comoInteiro(), 250);
        EXPECT_EQ(q.linha(i)[3].comoTexto(), kComputador);
    }
    EXPECT_EQ(q.linha(1)[1].comoTexto(), QStringLiteral("RECUSADA"));
    EXPECT_EQ(q.linha(0)[1].comoTexto(), QStringLiteral("SEM_RESPOSTA"));
}

TEST_F(Painel, InscricaoERenomeDoComputador)
{
    painel->InscreverComputador(c);
    EXPECT_EQ(ler(QStringLiteral("select COMPUTADOR from SYNC_NO")).comoTexto(), kComputador);
    EXPECT_TRUE(ler(QStringLiteral("select ORIGEM from SYNC_NO")).nulo());

    fonte.v.Computador = QStringLiteral("CAIXA02");
    // Same NoId under another name: the identity finds the row, which is renamed and keeps the
    // former name, already cut to 35.
    TPainelTerminal depois(fonte, [this] { return tick; });
    depois.InscreverComputador(c);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from SYNC_NO")), 1);
    EXPECT_EQ(ler(QStringLiteral("select COMPUTADOR from SYNC_NO")).comoTexto(), QStringLiteral("CAIXA02"));
    EXPECT_EQ(ler(QStringLiteral("select NOME_ANTERIOR from SYNC_NO")).comoTexto(), kComputador);

    fonte.v.NoId.clear(); // without an identity nothing is enrolled
    // Emptied first, so that a count of 0 proves that nothing was inserted.
    teste::Executar(c, QStringLiteral("delete from SYNC_NO"));
    TPainelTerminal semId(fonte, [this] { return tick; });
    semId.InscreverComputador(c);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from SYNC_NO")), 0);
}

TEST_F(Painel, CertificadoENfce)
{
    painel->BaterPonto(c);
    fonte.v.CertAReportar = true;
    fonte.v.CertOrigem = QStringLiteral("ARQUIVO"); // no expiry: nothing to write
    painel->BaterPonto(c);
    EXPECT_TRUE(ler(QStringLiteral("select CERT_LIDO_EM from SYNC_TERMINAL")).nulo());
    // Raised again because a heartbeat takes the flag.
    fonte.v.CertAReportar = true;
    // A missing certificate is news in itself: the time of reading is written although there is no
    // expiry date.
    fonte.v.CertOrigem = QStringLiteral("AUSENTE");
    painel->BaterPonto(c);
    EXPECT_FALSE(ler(QStringLiteral("select CERT_LIDO_EM from SYNC_TERMINAL")).nulo());
    EXPECT_TRUE(ler(QStringLiteral("select CERT_VENCIMENTO from SYNC_TERMINAL")).nulo());
    // The write succeeded, so the flag was not given back.
    EXPECT_FALSE(fonte.v.CertAReportar);

    fonte.v.NfceAReportar = true;
    fonte.v.NfceEmpresa = 1;
    fonte.v.NfceSerie = QStringLiteral("1");
    fonte.v.NfceNumero = 1234;
    fonte.v.NfceEm = QDateTime(QDate(2026, 12, 15), QTime(11, 0));
    painel->BaterPonto(c);
    EXPECT_EQ(ler(QStringLiteral("select NFCE_NUMERO from SYNC_TERMINAL")).comoInteiro(), 1234);
    EXPECT_EQ(ler(QStringLiteral("select NFCE_SERIE from SYNC_TERMINAL")).comoTexto(), QStringLiteral("1"));
}

TEST_F(Painel, FlagsDeUmaBatidaQueFalhouVoltam)
{
    // The row is created while the table is still whole, so the later failure comes from the
    // update with the NFC-e data.
    painel->BaterPonto(c);
    fonte.v.NfceAReportar = true;
    fonte.v.NfceSerie = QStringLiteral("1");
    fonte.v.NfceEm = QDateTime(QDate(2026, 12, 15), QTime(11, 0));
    // With the column renamed, the statement that writes the number fails.
    teste::Executar(c, QStringLiteral("alter table SYNC_TERMINAL alter NFCE_NUMERO to NFCE_NUM"));
    painel->BaterPonto(c);
    // The fake lowers the flag when it is taken, so finding it raised means that the panel gave it
    // back.
    EXPECT_TRUE(fonte.v.NfceAReportar); // retried on a later heartbeat
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Conexao"), QStringLiteral("gravar o estado deste programa")), 1);
}

TEST_F(Painel, ContaOsConectados)
{
    painel->BaterPonto(c);
    // A program that never closed but was last heard from ten minutes ago: it counts as open and
    // no longer as connected, hence 1 of 2 below.
    teste::Executar(c, QStringLiteral(
        "insert into SYNC_TERMINAL (COMPUTADOR, PROGRAMA, SESSAO, ULTIMO_CONTATO) values ('OUTRO', 'kalvo', 1, "
        "dateadd(-10 minute to cast(current_timestamp as timestamp)))"));
    painel->ContarConectados(c);
    EXPECT_EQ(fonte.conectados, 1);
    EXPECT_EQ(fonte.abertos, 2);
}
