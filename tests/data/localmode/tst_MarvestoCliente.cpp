/*
 * Checks the client side of the synchroniser: the names and passwords worked out from a program
 * folder, the named objects that show a process is alive, and starting, waking and registering the
 * program. The tests that start it put a MarvestoFalso in the folder first and poll with Aguardar,
 * since the child takes its mutex in its own time. Counted log lines show whether a call acted or
 * found nothing to do. The connection key and XDG_CONFIG_HOME belong to the whole process, so the
 * tests that change them set them again or clear them at the end.
 */
#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "ModoLocalDeTeste.h"
#include "data/connection/uChaveConexao.h"
#include "data/localmode/uMarvestoCliente.h"
#include "platform/os/ObjetoNomeado.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;
using teste::LinhasDoLog;

TEST(NomesDoMarvesto, MutexNaoDependeDaCaixaNemDaBarraORunDepende)
{
    // The two spellings differ in case and in the closing slash, and must still lead to the same
    // mutex and event, or two programs in one folder would not see each other.
    const QString a = QStringLiteral("/opt/Loja/Kalvo/");
    const QString b = QStringLiteral("/OPT/loja/kalvo");
    EXPECT_EQ(NomeDoMutexDoMarvesto(a), NomeDoMutexDoMarvesto(b));
    EXPECT_EQ(NomeDoEventoDoMarvesto(a), NomeDoEventoDoMarvesto(b));
    EXPECT_TRUE(NomeDoMutexDoMarvesto(a).startsWith(QStringLiteral("Global\\Marvesto_")));
    EXPECT_TRUE(NomeDoEventoDoMarvesto(a).startsWith(QStringLiteral("Global\\Marvesto_acordar_")));
    // Fixed hashes pin the exact text. Comparing a with b alone would still pass if both names
    // changed together.
    EXPECT_EQ(HashDaPasta(a, false), QStringLiteral("49ff0c51db45fc86aaeca35fe079eafc"));
    EXPECT_EQ(HashDaPasta(b, true), QStringLiteral("9be2208bfb29050d5f1b3300c173517d"));
    EXPECT_NE(HashDaPasta(a, true), HashDaPasta(a, false));
    EXPECT_EQ(NomeNoRun(a), QStringLiteral("Marvesto_") + HashDaPasta(a, true).left(8));
    // "Marvesto_" has 9 characters and the hash gives its first 8, hence 17.
    EXPECT_EQ(NomeNoRun(a).size(), 17);
}

// The copy engine's password by key and Conexao.dat.
TEST(SenhaDaCopia, PorChaveEConexaoDat)
{
    teste::PastaDoSistema pasta;
    teste::GravarSenhaDaCopia(pasta.caminho(), QStringLiteral("fabrica"));
    const QString dat = pasta.arquivo(QStringLiteral("Conexao.dat"));

    // The last two columns say which of the two passwords is the derived one. Only key and
    // Conexao.dat together make it the main password; with the key alone it becomes the
    // alternative, and without the key both calls give the stored "fabrica".
    struct Caso { bool chave; bool temDat; bool derivada; bool alternativaDerivada; };
    const Caso casos[] = {
        {false, false, false, false},
        {false, true, false, false},
        {true, false, false, true},
        {true, true, true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("chave %1 dat %2").arg(c.chave).arg(c.temDat).toStdString());
        DefinirChaveDaConexao(c.chave ? pasta.chaveConexao() : QByteArray());
        // The file left by the preceding row has to go, or a row without Conexao.dat would still
        // find one.
        QFile::remove(dat);
        if (c.temDat)
            teste::GravarTexto(dat, QStringLiteral("x"));
        const QString derivada = DerivarSenhaDaChave(QStringLiteral("Marvesto.Copia.SYSDBA"));
        const QString senha = SenhaDaCopiaPelaPasta(pasta.caminho());
        const QString outra = SenhaAlternativaDaCopia(pasta.caminho());
        EXPECT_EQ(senha, c.derivada ? derivada : QStringLiteral("fabrica"));
        EXPECT_EQ(outra, c.alternativaDerivada ? derivada : QStringLiteral("fabrica"));
        if (c.derivada)
            EXPECT_EQ(senha.size(), 32);
    }
    // Leaves the key set for what runs next, whichever row ends the table.
    DefinirChaveDaConexao(pasta.chaveConexao());
}

TEST(ObjetoNomeado, ExisteEnquantoAlguemOTemESinaliza)
{
    // The process id keeps two test runs on one machine from meeting under the same name.
    const QString nome = QStringLiteral("Global\\teste_") + QString::number(::getpid());
    EXPECT_FALSE(ObjetoNomeadoExiste(nome));
    EXPECT_FALSE(SinalizarObjetoNomeado(nome));
    {
        TObjetoNomeado o;
        ASSERT_TRUE(o.Criar(nome));
        TObjetoNomeado outro;
        // A name has one owner at a time: the second Criar fails while o holds it.
        EXPECT_FALSE(outro.Criar(nome));
        EXPECT_TRUE(ObjetoNomeadoExiste(nome));
        EXPECT_FALSE(o.EsperarSinal(0));
        EXPECT_TRUE(SinalizarObjetoNomeado(nome));
        EXPECT_TRUE(o.EsperarSinal(1000));
        // One signal releases one wait. The wait before this one used it up, so a zero timeout now
        // finds nothing.
        EXPECT_FALSE(o.EsperarSinal(0));
    }
    EXPECT_FALSE(ObjetoNomeadoExiste(nome));
}

TEST(IniciarMarvesto, SemOExecutavelNaoIniciaEJaRodandoNaoAbreOutro)
{
    teste::PastaDoSistema pasta;
    EXPECT_FALSE(IniciarMarvesto(pasta.caminho(), QStringLiteral("teste")));
    EXPECT_FALSE(MarvestoRodando(pasta.caminho()));

    teste::MarvestoFalso falso(pasta.caminho());
    // True means the start was made, not that the child already holds its mutex, so the next line
    // waits for it.
    ASSERT_TRUE(IniciarMarvesto(pasta.caminho(), QStringLiteral("aberto no teste")));
    ASSERT_TRUE(teste::Aguardar([&] { return MarvestoRodando(pasta.caminho()); }));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("aberto no teste")), 1);

    // Also true when the program already runs; the absent log line is what tells that nothing was
    // started.
    EXPECT_TRUE(IniciarMarvesto(pasta.caminho(), QStringLiteral("de novo no teste")));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("de novo no teste")), 0);
    QThread::msleep(200);
    // The fake writes "iniciado" only after it gets the mutex, so this counts the processes that
    // became the owner.
    EXPECT_EQ(falso.vezes(QStringLiteral("iniciado")), 1);

    AcordarMarvesto(pasta.caminho());
    EXPECT_TRUE(teste::Aguardar([&] { return falso.vezes(QStringLiteral("acordado")) >= 1; }));
}

TEST(RegistrarNoRun, GravaUmaVezEApaga)
{
    teste::PastaDoSistema pasta;
    QTemporaryDir config;
    // Sends the autostart entry to a temporary folder instead of the user's own configuration.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString exe = pasta.arquivo(QStringLiteral("Marvesto"));
    const QString arquivo = PastaDoRun() + u'/' + NomeNoRun(pasta.caminho()) + QStringLiteral(".desktop");

    RegistrarNoRun(exe, true);
    ASSERT_TRUE(QFileInfo::exists(arquivo));
    EXPECT_TRUE(teste::LerTexto(arquivo).contains(QStringLiteral("Exec=\"") + exe + u'"'));
    // Registering again finds the entry in place and logs nothing, so the count stays at 1.
    RegistrarNoRun(exe, true);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("sobe com o Windows")), 1);

    RegistrarNoRun(exe, false);
    EXPECT_FALSE(QFileInfo::exists(arquivo));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("nao sobe mais com o Windows")), 1);
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(IniciarMarvestoPeloPapel, ConsultaSemOProgramaAvisaENaoInicia)
{
    teste::PastaDoSistema pasta;
    teste::BancoDeTeste banco;
    db::Conexao c;
    c.conectar(banco.parametros());
    // Lower case and a trailing blank on purpose: 'q ' must still be taken as the role Q.
    teste::Executar(c, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, PAPEL_SEM_SERVIDOR) values ('CX1', 'q ')"));
    teste::Executar(c, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, PAPEL_SEM_SERVIDOR) values ('CX2', 'N')"));
    IniciarMarvestoPeloPapel(c, QStringLiteral("CX2"));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("papel sem servidor sem o programa")), 0);
    IniciarMarvestoPeloPapel(c, QStringLiteral("CX1"));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("o computador e consulta sem servidor e falta")), 1);
    EXPECT_FALSE(MarvestoRodando(pasta.caminho()));
}

TEST(IniciarMarvestoPeloPapel, CaixaComOProgramaSobeComASessaoEInicia)
{
    teste::PastaDoSistema pasta;
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    teste::BancoDeTeste banco;
    db::Conexao c;
    c.conectar(banco.parametros());
    teste::Executar(c, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, PAPEL_SEM_SERVIDOR) values ('CX1', 'C')"));
    // The program has to be in the folder before the call; the test above shows that without it
    // there is only a warning.
    teste::MarvestoFalso falso(pasta.caminho());
    IniciarMarvestoPeloPapel(c, QStringLiteral("CX1"));
    EXPECT_TRUE(teste::Aguardar([&] { return MarvestoRodando(pasta.caminho()); }));
    EXPECT_TRUE(QFileInfo::exists(PastaDoRun() + u'/' + NomeNoRun(pasta.caminho()) + QStringLiteral(".desktop")));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("aberto pelo login")), 1);
    qunsetenv("XDG_CONFIG_HOME");
}
