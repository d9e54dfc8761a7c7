/*
 * Checks how the program chooses between the server and the local copy, and what it allows on each
 * side. TModoLocal keeps its state in statics, so the fixture resets it around each test, enables
 * it with a lock and replaces its surroundings with functions that read and write the fixture's
 * fields. A test sets those fields, and files in the copy's folder where needed, then calls
 * TModoLocal and looks at the result, the log and what the functions recorded. DecidirNaAbertura
 * fixes the side, so it must run before calls that depend on being on the copy.
 */
#include "DadosDeTeste.h"
#include "ModoLocalDeTeste.h"
#include "base/IniFile.h"
#include "data/localmode/uModoLocal.h"
#include "platform/os/ObjetoNomeado.h"
#include "platform/os/TravaInstancia.h"

#include <gtest/gtest.h>

using namespace kalvo;
using teste::LinhasDoLog;

namespace {

// Thrown where the real program would end. Nothing after the call to Terminar runs, as in a real
// exit, and the test can still catch it and read the exit code.
struct FimDoPrograma {
    int codigo;
};

// A program folder with local mode enabled and the world replaced: command line, clock, dialogs
// and the end of the process.
class ModoLocal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an earlier test may have left in the statics, before the lock and the
        // surroundings are put in.
        TModoLocal::Reiniciar();
        ASSERT_TRUE(trava.Tomar(QStringLiteral("Mutex_teste_modo_local_%1").arg(::getpid())));
        // TModoLocal works on this very lock: a reopening releases it, and the tests look at trava
        // to see that.
        TModoLocal::Habilitar(trava);
        TAmbienteModoLocal a;
        // The functions capture the fixture and read its fields when called, so a test can change
        // args, agora or leitura at any point without defining the surroundings again.
        a.Argumentos = [this] { return args; };
        a.Executavel = QStringLiteral("/opt/kalvo/Kalvo");
        a.Relogio = [this] { return relogio; };
        a.Agora = [this] { return agora; };
        // Waiting only moves the fake clock on, so no test spends real time in it.
        a.Esperar = [this](int ms) { relogio += ms; };
        a.LerServidor = [this] { return leitura; };
        a.SemResposta = [this] { return semResposta; };
        a.MostrarAviso = [this](const QString& t, const QString& x) { avisos << t + QStringLiteral(": ") + x; };
        a.Terminar = [](int codigo) { throw FimDoPrograma{codigo}; };
        // Only notes the delay and returns, unlike Terminar, so the caller goes on running.
        a.TerminarDepois = [this](int ms) { terminarDepois = ms; };
        a.Iniciar = [this](const QString& exe, const QStringList& argumentos, const QString&, QString& erro) {
            iniciado = exe;
            argumentosIniciados = argumentos;
            // The error text is filled in even when the start succeeds; the returned value alone
            // says whether it failed.
            erro = QStringLiteral("sem permissao");
            return iniciar;
        };
        TModoLocal::DefinirAmbiente(a);
    }
    // The stored functions hold a pointer to this fixture, so they must go before it does.
    void TearDown() override { TModoLocal::Reiniciar(); }

    QString copia(const char* nome) const { return TModoLocal::PastaDaCopia() + QString::fromLatin1(nome); }
    // Writes both files of a copy. The database is never opened in these tests, so one letter is
    // enough for it to exist.
    void criarCopia(const QString& copiaIni) const
    {
        teste::GravarTexto(copia("COPIA.FDB"), QStringLiteral("x"));
        teste::GravarTexto(copia("copia.ini"), copiaIni);
    }

    teste::PastaDoSistema pasta;
    TTravaInstancia trava;
    QStringList args;
    qint64 relogio = 1000;
    // A fixed moment, so the seconds in the expected messages come out exact.
    QDateTime agora = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
    TLeituraServidor leitura;
    bool semResposta = false;
    QStringList avisos;
    int terminarDepois = 0;
    bool iniciar = true;
    QString iniciado;
    QStringList argumentosIniciados;
};

} // namespace

TEST_F(ModoLocal, ChavesDaLinhaDeComando)
{
    // Both marks, slash and dash, and mixed case: the lookups below give the bare name in yet
    // another case.
    args = {QStringLiteral("/EMPRESA=2"), QStringLiteral("-Local"), QStringLiteral("/fecharcaixa=15")};
    EXPECT_TRUE(TModoLocal::TemChave(QStringLiteral("local")));
    EXPECT_FALSE(TModoLocal::TemChave(QStringLiteral("servidor")));
    EXPECT_EQ(TModoLocal::ValorDaChave(QStringLiteral("empresa")), QStringLiteral("2"));
    EXPECT_EQ(TModoLocal::ValorDaChave(QStringLiteral("FecharCaixa")), QStringLiteral("15"));

    // "/localizar" begins like "/local" but is a different switch, and "local" without a mark is
    // none at all. "/fecharcaixa" counts with or without a value.
    struct Caso { const char* arg; bool doModoLocal; };
    const Caso casos[] = {
        {"/local", true}, {"-LOCAL", true}, {"/Servidor", true}, {"-servidor", true},
        {"/fecharcaixa=3", true}, {"-FECHARCAIXA", true}, {"/localizar", false}, {"local", false}, {"/empresa=1", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(TModoLocal::EhChaveDoModoLocal(QString::fromLatin1(c.arg)), c.doModoLocal);
    }
}

TEST_F(ModoLocal, LoteParaFecharNoServidor)
{
    struct Caso { QStringList args; int lote; };
    // A lot that is not a number gives 0, the same answer as no switch at all.
    const Caso casos[] = {
        {{QStringLiteral("/servidor"), QStringLiteral("/fecharcaixa=42")}, 42},
        {{QStringLiteral("/servidor"), QStringLiteral("-FECHARCAIXA=7")}, 7},
        {{QStringLiteral("/servidor"), QStringLiteral("/fecharcaixa=abc")}, 0},
        {{QStringLiteral("/servidor")}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        args = c.args;
        EXPECT_EQ(TModoLocal::LoteParaFecharNoServidor(), c.lote);
    }
    // On the copy the switch means nothing.
    args = {QStringLiteral("/local"), QStringLiteral("/fecharcaixa=42")};
    // The switch alone is enough to go to the copy: this test writes no copy files.
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    EXPECT_EQ(TModoLocal::LoteParaFecharNoServidor(), 0);
}

TEST_F(ModoLocal, ReaberturaMantemOsOutrosArgumentosTiraAsChavesEPoeAspas)
{
    // Three of these belong to local mode, each in a different spelling. All three must be
    // dropped, or the new instance would get both /local and /servidor, and lot 12 beside lot 31.
    args = {QStringLiteral("/empresa=2"), QStringLiteral("/local"), QStringLiteral("-SERVIDOR"), QStringLiteral("/FecharCaixa=12"),
            QStringLiteral("/tela=Meus Pedidos")};
    try {
        TModoLocal::ReabrirParaFecharCaixa(31);
        // Reached only if the call returns, which it must not do after a successful start.
        FAIL() << "devia encerrar";
    } catch (const FimDoPrograma& f) {
        EXPECT_EQ(f.codigo, 0);
    }
    EXPECT_EQ(iniciado, QStringLiteral("/opt/kalvo/Kalvo"));
    // A list of arguments: the blank stays inside its argument, no shell in between.
    EXPECT_EQ(argumentosIniciados, (QStringList{QStringLiteral("/empresa=2"), QStringLiteral("/tela=Meus Pedidos"),
                                                QStringLiteral("/servidor"), QStringLiteral("/fecharcaixa=31")}));
    // The quotes exist only in this text form; the argument with the blank is wrapped whole, name
    // included.
    EXPECT_EQ(TModoLocal::LinhaDeComando(argumentosIniciados),
              QStringLiteral("/empresa=2 \"/tela=Meus Pedidos\" /servidor /fecharcaixa=31"));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"),
                          QStringLiteral("Kalvo /empresa=2 \"/tela=Meus Pedidos\" /servidor /fecharcaixa=31")), 1);
    EXPECT_FALSE(trava.Tomada()); // the new instance takes it
    // Besides ending at once, a forced end is set for 10000 ms later.
    EXPECT_EQ(terminarDepois, 10000);
}

TEST_F(ModoLocal, ReaberturaQueFalhaFicaESegueComATrava)
{
    iniciar = false;
    args = {QStringLiteral("/servidor")};
    // When the start fails the call returns false instead of ending the program, so the operator
    // keeps a running one.
    EXPECT_FALSE(TModoLocal::VoltarParaCopia());
    // The old /servidor was taken out and the way back to the copy adds no switch: the new
    // instance would decide by its files.
    EXPECT_TRUE(argumentosIniciados.isEmpty());
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("sem permissao")), 1);
    // Without the lock a second instance could open beside the one that stayed.
    EXPECT_TRUE(trava.Tomada());
}

TEST_F(ModoLocal, GarantirSaida)
{
    // While the program still responds, only the delayed end is set and this call returns.
    TModoLocal::GarantirSaida(QStringLiteral("teste"));
    EXPECT_EQ(terminarDepois, 10000);
    semResposta = true;
    // With no response there is no waiting: the program ends here and the log says that the
    // finalisation was skipped.
    EXPECT_THROW(TModoLocal::GarantirSaida(QStringLiteral("teste")), FimDoPrograma);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("teste: o processo termina sem a finalizacao")), 1);
}

TEST_F(ModoLocal, DecisaoNaAbertura)
{
    // The last three columns are what NaCopia, CopiaPermanente and Armada must say after the
    // decision.
    struct Caso {
        const char* nome;
        bool fdb;
        const char* copiaIni;
        QStringList args;
        bool naCopia, permanente, armada;
    };
    // PAPEL is in lower case here and must still count as a cash copy. An empty PERFIL belongs to
    // this program.
    const char* caixa = "[Copia]\r\nPAPEL=c\r\nESTADO=OK\r\nPERFIL=\r\n";
    const char* caixaTarvela = "[Copia]\r\nPAPEL=C\r\nESTADO=OK\r\nPERFIL=TARVELA\r\n";
    // Lower case again, in the state and in the program's name: "kalvo" must match the executable
    // Kalvo.
    const char* armadaAqui = "[Copia]\r\nPAPEL=\r\n[ModoLocal]\r\nESTADO=l\r\nPROGRAMA=kalvo\r\n";
    const char* armadaOutro = "[Copia]\r\nPAPEL=\r\n[ModoLocal]\r\nESTADO=L\r\nPROGRAMA=KalvoTeste\r\n";
    const QStringList nada;
    const Caso casos[] = {
        {"caixa permanente", true, caixa, nada, true, true, false},
        {"/servidor vence a copia permanente", true, caixa, {QStringLiteral("/servidor")}, false, false, false},
        {"copia de outro perfil", true, caixaTarvela, nada, false, false, false},
        {"/local", true, caixaTarvela, {QStringLiteral("-local")}, true, false, false},
        {"sem COPIA.FDB nao e permanente", false, caixa, nada, false, false, false},
        {"armada por este programa", true, armadaAqui, nada, true, false, true},
        {"armada aqui sem COPIA.FDB", false, armadaAqui, nada, false, false, false},
        {"armada por outro programa", true, armadaOutro, nada, false, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The files stay from one row to the next, so each row starts by removing the database and
        // writing copia.ini anew.
        QFile::remove(copia("COPIA.FDB"));
        criarCopia(QString::fromLatin1(c.copiaIni));
        if (!c.fdb)
            QFile::remove(copia("COPIA.FDB"));
        args = c.args;
        // Must come first: it works out the state that the three calls below only report.
        EXPECT_EQ(TModoLocal::DecidirNaAbertura(), c.naCopia);
        EXPECT_EQ(TModoLocal::NaCopia(), c.naCopia);
        EXPECT_EQ(TModoLocal::CopiaPermanente(), c.permanente);
        EXPECT_EQ(TModoLocal::Armada(), c.armada);
    }
    EXPECT_TRUE(avisos.isEmpty());
}

TEST_F(ModoLocal, SemHabilitarNuncaAbreNaCopia)
{
    // Undoes the Habilitar of SetUp. It comes before DefinirAmbiente, since resetting afterwards
    // would drop the new surroundings.
    TModoLocal::Reiniciar();
    TAmbienteModoLocal a;
    a.Argumentos = [] { return QStringList{QStringLiteral("/local")}; };
    TModoLocal::DefinirAmbiente(a);
    // Switch and cash copy would each be enough elsewhere; without Habilitar neither counts.
    criarCopia(QStringLiteral("[Copia]\r\nPAPEL=C\r\nESTADO=OK\r\n"));
    EXPECT_FALSE(TModoLocal::DecidirNaAbertura());
    EXPECT_FALSE(TModoLocal::CopiaDeCaixaDisponivel());
    EXPECT_EQ(TModoLocal::LoteParaFecharNoServidor(), 0);
    QString motivo;
    EXPECT_FALSE(TModoLocal::PodeVenderNaCopia(motivo));
    EXPECT_EQ(motivo, QStringLiteral("Este programa não vende sem o servidor."));
}

TEST_F(ModoLocal, NaCopiaSeguraATravaDaCopia)
{
    criarCopia(QStringLiteral("[Copia]\r\nPAPEL=C\r\nESTADO=OK\r\n"));
    // The name appears only with the decision, which is how other processes learn that the copy is
    // in use.
    EXPECT_FALSE(ObjetoNomeadoExiste(TModoLocal::NomeDaTravaDaCopia()));
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    EXPECT_TRUE(ObjetoNomeadoExiste(TModoLocal::NomeDaTravaDaCopia()));
    EXPECT_EQ(TModoLocal::Papel(), QStringLiteral("C"));
}

TEST_F(ModoLocal, TarvelaAbertoNaMesmaPastaImpedeAbrirNaCopia)
{
    criarCopia(QStringLiteral("[Copia]\r\nPAPEL=C\r\nESTADO=OK\r\n"));
    // Stands for the other program: holding the name is all it takes to look open, and it stays
    // held to the end of the test.
    TObjetoNomeado tarvela;
    ASSERT_TRUE(tarvela.Criar(TModoLocal::NomeDaTravaDoTarvela()));
    // The notice is shown before the program ends, so it is already in avisos when the exception
    // arrives.
    EXPECT_THROW(TModoLocal::DecidirNaAbertura(), FimDoPrograma);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Caixa aberto no Tarvela: O Kalvo do Tarvela está aberto neste computador.")));

    // On the server the back-office program's screen is no obstacle.
    avisos.clear();
    args = {QStringLiteral("/servidor")};
    EXPECT_FALSE(TModoLocal::DecidirNaAbertura());
    EXPECT_TRUE(avisos.isEmpty());
}

TEST_F(ModoLocal, SituacaoDaVoltaPeloTempoQueOServidorResponde)
{
    // The server must have answered for 60 s. At 59 s the situation is 1 with 1 s to go, at
    // exactly 60 it is 3 with none. A slow server counts as answering; an unstable, absent or
    // unchecked one gives 0 and the full 60, however long it has been so.
    struct Caso { TEstadoServidor estado; int ha; int situacao; int faltam; };
    const Caso casos[] = {
        {esConectado, 59, 1, 1}, {esConectado, 60, 3, 0}, {esLento, 600, 3, 0}, {esConectado, 0, 1, 60},
        {esInstavel, 600, 0, 60}, {esSemServidor, 600, 0, 60}, {esVerificando, 600, 0, 60},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ha);
        leitura.Estado = c.estado;
        leitura.Desde = agora.addSecs(-c.ha);
        // Starting at -1 shows that the call writes both values, zeros included.
        int faltam = -1, pendentes = -1;
        // Without a connection to the copy the pending count comes out as 0.
        EXPECT_EQ(TModoLocal::SituacaoDaVolta(nullptr, faltam, pendentes), c.situacao);
        EXPECT_EQ(faltam, c.faltam);
        EXPECT_EQ(pendentes, 0);
    }
    leitura.Estado = esConectado;
    leitura.Desde = agora.addSecs(-59);
    QString m;
    EXPECT_FALSE(TModoLocal::ConferirVoltaAoServidor(nullptr, m));
    EXPECT_EQ(m, QStringLiteral("O servidor voltou há 59 s. Para a volta, ele precisa responder sem falhar por 1 minuto: faltam 1 s, "
                                "e o caixa avisa sozinho quando liberar."));
    // The limit is inclusive: 60 s are enough.
    leitura.Desde = agora.addSecs(-60);
    EXPECT_TRUE(TModoLocal::ConferirVoltaAoServidor(nullptr, m));
    leitura.Estado = esSemServidor;
    EXPECT_FALSE(TModoLocal::ConferirVoltaAoServidor(nullptr, m));
    EXPECT_EQ(m, QStringLiteral("O servidor ainda não responde. A volta fica para quando ele voltar, e o caixa avisa sozinho."));
}

TEST_F(ModoLocal, SerieSemZerosENomeDoModelo)
{
    struct Caso { const char* serie; const char* semZeros; };
    // Zeros go only from the left ("010" gives "10"), blanks around are ignored, and at least one
    // digit stays, so "000" and an empty series both give "0".
    const Caso casos[] = {{"001", "1"}, {"000", "0"}, {"", "0"}, {"  ", "0"}, {"010", "10"}, {" 5 ", "5"}, {"0", "0"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.serie);
        EXPECT_EQ(TModoLocal::SerieSemZeros(QString::fromLatin1(c.serie)), QString::fromLatin1(c.semZeros));
    }
    EXPECT_EQ(TModoLocal::NomeDoModelo(QStringLiteral("55")), QStringLiteral("NF-e"));
    EXPECT_EQ(TModoLocal::NomeDoModelo(QStringLiteral("65")), QStringLiteral("NFC-e"));
    EXPECT_EQ(TModoLocal::NomeDoModelo(QStringLiteral("59")), QStringLiteral("NFC-e"));
}

TEST_F(ModoLocal, NumeroDaNfceGuardadoSoQuandoSobe)
{
    criarCopia(QStringLiteral("[Copia]\r\nPAPEL=C\r\nESTADO=OK\r\n"));
    TModoLocal::GuardarNumeroSemServidor(QStringLiteral("65"), 1, QStringLiteral(" 001 "), 120);
    // Lower than the 120 already kept, so it must not bring the number down.
    TModoLocal::GuardarNumeroSemServidor(QStringLiteral("65"), 1, QStringLiteral("001"), 119);
    // Model 55 is not kept here, and neither is the number 0 on the next line; that leaves a
    // single key in the section.
    TModoLocal::GuardarNumeroSemServidor(QStringLiteral("55"), 1, QStringLiteral("1"), 500);
    TModoLocal::GuardarNumeroSemServidor(QStringLiteral("65"), 2, QStringLiteral("1"), 0);
    const TIniFile ini(copia("numeracao.ini"));
    // The key loses the blanks around the series but keeps its zeros: " 001 " and "001" share one
    // entry, "1" would be another.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Numeracao")), QStringList{QStringLiteral("65|1|001")});
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Numeracao"), QStringLiteral("65|1|001"), 0), 120);

    // Without a cash copy on this computer nothing is kept.
    teste::GravarTexto(copia("copia.ini"), QStringLiteral("[Copia]\r\nPAPEL=Q\r\n"));
    // 130 would raise the number, so the 120 read afterwards shows that the role Q stopped it.
    TModoLocal::GuardarNumeroSemServidor(QStringLiteral("65"), 1, QStringLiteral("001"), 130);
    EXPECT_EQ(TIniFile(copia("numeracao.ini")).ReadInteger(QStringLiteral("Numeracao"), QStringLiteral("65|1|001"), 0), 120);
}

TEST_F(ModoLocal, MarcasDeFechamentoPeloServidor)
{
    // No copy is written in this test, so the folder for the marks has to be made first.
    QDir().mkpath(TModoLocal::PastaDaCopia());
    // Lot 0 is no lot: not even the file is created.
    TModoLocal::MarcarFechamentoPeloServidor(0, 9);
    EXPECT_FALSE(QFileInfo::exists(copia("fechamento_servidor.ini")));
    TModoLocal::MarcarFechamentoPeloServidor(5, 12);
    // A second mark, to show that removing one keeps the file and removing the last deletes it.
    TModoLocal::MarcarFechamentoPeloServidor(6, 13);
    EXPECT_EQ(TIniFile(copia("fechamento_servidor.ini")).ReadInteger(QStringLiteral("Pendentes"), QStringLiteral("5"), 0), 12);
    TModoLocal::DesmarcarFechamentoPeloServidor(5);
    EXPECT_TRUE(QFileInfo::exists(copia("fechamento_servidor.ini")));
    TModoLocal::DesmarcarFechamentoPeloServidor(6);
    EXPECT_FALSE(QFileInfo::exists(copia("fechamento_servidor.ini")));
}

TEST_F(ModoLocal, PastaNaRedeSoNaCopia)
{
    EXPECT_FALSE(TModoLocal::PastaNaRede(QString()));
    // Two leading separators of either kind make a network path; a relative or ordinary local one
    // is not.
    EXPECT_TRUE(TModoLocal::PastaNaRede(QStringLiteral("\\\\servidor\\xml")));
    EXPECT_TRUE(TModoLocal::PastaNaRede(QStringLiteral("//servidor/xml")));
    EXPECT_FALSE(TModoLocal::PastaNaRede(QStringLiteral("xml/relativo")));
    EXPECT_FALSE(TModoLocal::PastaNaRede(pasta.caminho()));
    const QString rede = QStringLiteral("//servidor/xml");
    // On the server the network folder comes back unchanged.
    EXPECT_EQ(TModoLocal::PastaLocalSemServidor(rede, QStringLiteral("NFE")), rede);
    args = {QStringLiteral("/local")};
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    // On the copy the network folder gives way to one under the program folder. The backslash in
    // the name becomes a slash, and the folder is created by the call.
    EXPECT_EQ(TModoLocal::PastaLocalSemServidor(rede, QStringLiteral("NFE\\XML")), pasta.caminho() + QStringLiteral("NFE/XML"));
    EXPECT_TRUE(QFileInfo(pasta.caminho() + QStringLiteral("NFE/XML")).isDir());
    EXPECT_EQ(TModoLocal::PastaDePDFSemServidor(rede), pasta.caminho() + QStringLiteral("NFE/PDF/"));
    // A local folder needs no replacement, so it is kept even on the copy.
    EXPECT_EQ(TModoLocal::PastaDePDFSemServidor(pasta.caminho()), pasta.caminho());
}

TEST_F(ModoLocal, CopiaIniQueNaoAbreDeixaNoServidor)
{
    teste::GravarTexto(copia("COPIA.FDB"), QStringLiteral("x"));
    QDir().mkpath(copia("copia.ini")); // a folder where the file should be
    args = {QStringLiteral("/local")};
    // The switch does not help here: a copia.ini that is there but cannot be read keeps the
    // program on the server.
    EXPECT_FALSE(TModoLocal::DecidirNaAbertura());
    EXPECT_FALSE(TModoLocal::NaCopia());
    EXPECT_FALSE(TModoLocal::CopiaDeCaixaDisponivel());
}

TEST_F(ModoLocal, TrocaDoExecutavel)
{
    QString motivo;
    // On the server the change is allowed without looking at a queue, so the null connection does
    // no harm.
    EXPECT_TRUE(TModoLocal::PodeTrocarExecutavel(nullptr, 1000, motivo));
    args = {QStringLiteral("/local")};
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    EXPECT_FALSE(TModoLocal::PodeTrocarExecutavel(nullptr, 1000, motivo));
    EXPECT_EQ(motivo, QStringLiteral("o programa esta na copia por causa da queda do servidor: a versao nova espera a volta"));
    criarCopia(QStringLiteral("[Copia]\r\nPAPEL=C\r\nESTADO=OK\r\n"));
    // With the switch gone, it is the cash copy just written that decides, so the program is now
    // on a permanent copy and gets the other refusal.
    args.clear();
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    // A permanent copy could change version, but only after its queue is checked; without a
    // connection the answer is no.
    EXPECT_FALSE(TModoLocal::PodeTrocarExecutavel(nullptr, 1000, motivo));
    EXPECT_EQ(motivo, QStringLiteral("sem a conexao com a copia para conferir a fila"));

    // A permanent copy tells the operator it keeps selling.
    leitura.Estado = esConectado;
    // 60 s needed less 20 s passed leaves the 40 s in the message.
    leitura.Desde = agora.addSecs(-20);
    QString m;
    EXPECT_FALSE(TModoLocal::ConferirVoltaAoServidor(nullptr, m));
    EXPECT_EQ(m, QStringLiteral("O servidor precisa responder sem falhar por 1 minuto antes de o caixa ir para ele: faltam 40 s."));
}
