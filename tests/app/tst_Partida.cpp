// The start-up's own pieces: the single-instance lock, the module order and its stop, the texts.

#include "app/uPartida.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "platform/os/TravaInstancia.h"
#include "log/uLogOperacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kalvo;

namespace {

// Each test with a runtime folder of its own.
class Trava : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing. TearDown relies on that difference to put the environment back as it was.
        antes_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", pasta.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (antes_.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", antes_);
    }
    QTemporaryDir pasta;
    QByteArray antes_;
};

QStringList LinhasDoLog(const QString& area)
{
    // Blank lines are dropped, so the size of the list is the number of entries, which the module
    // tests count on. A log that cannot be opened gives an empty list, hence the asserts before
    // log.last().
    QFile f(ArquivoDoLog(area));
    QStringList r;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.trimmed().isEmpty())
                r << QString::fromLatin1(l.trimmed());
    return r;
}

} // namespace

TEST_F(Trava, UmDonoPorNome)
{
    // The three objects live in this one process, so the refusal of b shows that the lock belongs
    // to its holder and not to the process. A plain fcntl record lock would let b in.
    TTravaInstancia a, b, c;
    ASSERT_TRUE(a.Tomar(QStringLiteral("Mutex_kalvo"))) << a.TextoDoErro().toStdString();
    EXPECT_EQ(a.Caminho(), pasta.path() + QStringLiteral("/Mutex_kalvo.lock"));
    EXPECT_EQ(QFileInfo(a.Caminho()).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);

    EXPECT_FALSE(b.Tomar(QStringLiteral("Mutex_kalvo")));
    EXPECT_TRUE(b.OutroProcessoTem());
    EXPECT_FALSE(b.Tomada());
    EXPECT_TRUE(c.Tomar(QStringLiteral("Mutex_kalvo-copia"))); // another file name is another program

    a.Liberar();
    EXPECT_TRUE(QFile::exists(a.Caminho())); // the file stays; the lock is what counts
    // The object refused before can try again: once a lets go, b takes the same name and its error
    // code is 0.
    EXPECT_TRUE(b.Tomar(QStringLiteral("Mutex_kalvo")));
    EXPECT_EQ(b.Erro(), 0);
}

TEST_F(Trava, ArquivoQueSobrouNaoPrende)
{
    // The file is there with text in it, but nobody holds a lock on it. Neither its presence nor
    // its contents may count as an owner, or a crash would block the next start.
    QFile sobra(pasta.path() + QStringLiteral("/Mutex_kalvo.lock"));
    ASSERT_TRUE(sobra.open(QIODevice::WriteOnly));
    sobra.write("12345\n");
    sobra.close();
    TTravaInstancia t;
    EXPECT_TRUE(t.Tomar(QStringLiteral("Mutex_kalvo")));
}

TEST_F(Trava, ProgramaIniciadoDaquiNaoHerdaATrava)
{
    TTravaInstancia t;
    ASSERT_TRUE(t.Tomar(QStringLiteral("Mutex_kalvo")));
    QProcess filho;
    // The child is still alive when t lets go, so a lock descriptor it had inherited could keep
    // the lock held when outra tries.
    filho.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(filho.waitForStarted(5000));
    t.Liberar();
    TTravaInstancia outra;
    EXPECT_TRUE(outra.Tomar(QStringLiteral("Mutex_kalvo"))) << "the child kept the lock";
    filho.kill();
    filho.waitForFinished(5000);
}

TEST_F(Trava, ElaSaiDaPastaDeExecucao)
{
    EXPECT_EQ(TTravaInstancia::PastaDasTravas(), pasta.path() + u'/');
    // Without the variable the folder falls back to one under /tmp. That place is shared between
    // users, so the mask 077 checks that group and others have no rights: mode 0700 passes, 0750
    // does not. TearDown puts the variable back.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString tmp = TTravaInstancia::PastaDasTravas();
    ASSERT_FALSE(tmp.isEmpty());
    EXPECT_TRUE(tmp.startsWith(QStringLiteral("/tmp/kalvo-")));
    struct stat st {};
    ASSERT_EQ(::stat(tmp.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(NomeDaTrava, SoONomeDoArquivo)
{
    struct Caso {
        const char* argv0;
        const char* nome;
    };
    // The folder is cut off and the file name decides: kalvo in two different folders shares one
    // lock name, while kalvo-copia has its own. An empty argv0 falls back to Mutex_kalvo, so there
    // is still a name to lock.
    const Caso casos[] = {
        {"/opt/kalvo/kalvo", "Mutex_kalvo"},
        {"/outra/pasta/kalvo", "Mutex_kalvo"},
        {"./kalvo-copia", "Mutex_kalvo-copia"},
        {"kalvo", "Mutex_kalvo"},
        {"", "Mutex_kalvo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.argv0);
        EXPECT_EQ(NomeDaTravaDoPrograma(QString::fromLatin1(c.argv0)), QString::fromLatin1(c.nome));
    }
}

class Modulos : public ::testing::Test {
protected:
    // A fresh program folder gives each test a log of its own, which is why the order test can
    // expect exactly 18 lines in it.
    void SetUp() override { DefinirPastaDoPrograma(pasta.path()); }
    void TearDown() override { DefinirPastaDoPrograma({}); }
    QTemporaryDir pasta;
};

TEST_F(Modulos, NaOrdemFixaComUmaLinhaCada)
{
    const QStringList ordem{
        "TDMRotinas",   "TdtmCBR",   "TDMImpressao", "TdmNFe",         "TDMSat",        "TdmKalvo",
        "TDMEstoque",   "TFrmKalvo", "TdmForte",     "TFrmTef",        "TDMSuperTEF",   "TFrmBuscaWeb",
        "TFrmParametros", "TfrmEmbalagem", "TfrmCadNFe", "TfrmCadTransp", "TFrmEmail",
        "TfrmConsultaTransacoesSuperTEF"};
    QStringList nomes;
    for (const auto& m : ModulosDaPartida())
        nomes << m.Nome;
    EXPECT_EQ(nomes, ordem);

    // The same names, created in turn, each before the next.
    std::vector<TModuloDaPartida> modulos;
    QStringList criados;
    // TDMSat gets an empty function, which CriarModulos must count and log without calling. So it
    // returns 18 while criados has 17 names, and log[4], the fifth line, tells that the module
    // does not exist yet.
    for (const QString& n : ordem)
        modulos.push_back({n, n == QLatin1String("TDMSat") ? std::function<void()>() : [&criados, n] { criados << n; }});
    EXPECT_EQ(CriarModulos(modulos, {}), 18);
    QStringList esperados = ordem;
    esperados.removeAll(QStringLiteral("TDMSat"));
    EXPECT_EQ(criados, esperados);
    const QStringList log = LinhasDoLog(QStringLiteral("Sistema"));
    ASSERT_EQ(log.size(), 18);
    // Positions are counted from 1 and padded to two digits: i = 0 gives 01/18 TDMRotinas and i =
    // 9 gives 10/18 TFrmTef.
    for (int i = 0; i < 18; ++i)
        EXPECT_TRUE(log[i].contains(QStringLiteral("criar modulo | %1/18 %2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(ordem[i])))
            << log[i].toStdString();
    EXPECT_TRUE(log[4].endsWith(QStringLiteral("| ainda nao existe neste programa")));
}

TEST_F(Modulos, UmLoginRecusadoParaACriacao)
{
    bool encerrar = false;
    QStringList criados;
    std::vector<TModuloDaPartida> modulos{
        {QStringLiteral("A"), [&] { criados << "A"; }},
        {QStringLiteral("TFrmKalvo"), [&] { criados << "TFrmKalvo"; encerrar = true; }},
        {QStringLiteral("TFrmTef"), [&] { criados << "TFrmTef"; }},
    };
    // TFrmKalvo sets encerrar while it is being created, so it still counts as created and the
    // result is 2. The stop is noticed before the next module, and the log names TFrmTef as the
    // one left out.
    EXPECT_EQ(CriarModulos(modulos, [&] { return encerrar; }), 2);
    EXPECT_EQ(criados, (QStringList{"A", "TFrmKalvo"}));
    const QStringList log = LinhasDoLog(QStringLiteral("Sistema"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(QStringLiteral("partida interrompida | o programa vai fechar; nao cria TFrmTef")));
}

TEST_F(Modulos, CriadorDadoPeloNomeELiberacaoNaOrdemInversa)
{
    EXPECT_FALSE(DefinirModuloDaPartida(QStringLiteral("TNaoExiste"), [] {}));

    QStringList vistos;
    // B has no release and must be passed over, while C throws in its release. Going backwards C
    // comes first, so A being released after it proves that the exception was caught. The last log
    // line is still C's, since the release of A adds none.
    std::vector<TModuloDaPartida> modulos{
        {QStringLiteral("A"), [&] { vistos << "cria A"; }, [&] { vistos << "libera A"; }},
        {QStringLiteral("B"), [&] { vistos << "cria B"; }, {}},
        {QStringLiteral("C"), [&] { vistos << "cria C"; },
         [&] {
             vistos << "libera C";
             throw Exception(QStringLiteral("porta presa"));
         }},
    };
    CriarModulos(modulos, {});
    LiberarModulos(modulos); // a failing release does not stop the others
    EXPECT_EQ(vistos, (QStringList{"cria A", "cria B", "cria C", "libera C", "libera A"}));
    const QStringList log = LinhasDoLog(QStringLiteral("Sistema"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(QStringLiteral("liberar modulo | C | Exception: porta presa")))
        << log.last().toStdString();
}

TEST(Partida, TextoDoBancoDesatualizado)
{
    EXPECT_EQ(TextoBancoDesatualizado(3),
              QStringLiteral("O banco de dados ainda nao foi atualizado para esta versao do sistema.\r\n\r\nFaltam 3 "
                             "atualizacao(oes) de estrutura.\r\n\r\nAbra o TARVELA uma vez neste servidor para aplicar e "
                             "depois abra o KALVO novamente."));
}

TEST(Partida, MaximizadaNaTelaDoTamanhoDaVendaOuMenor)
{
    // One side is enough: the window is maximised when the width is at most 1366 or the height at
    // most 768. 1280x1024 passes by its width and 1920x768 by its height; 1367x769 is one pixel
    // over on both.
    const struct {
        int largura, altura;
        bool maximizada;
    } casos[] = {
        {1366, 768, true}, {1280, 1024, true}, {1920, 768, true}, {1024, 600, true},
        {1367, 769, false}, {1920, 1080, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.largura << "x" << c.altura);
        EXPECT_EQ(AbrirMaximizada(c.largura, c.altura), c.maximizada);
    }
}
