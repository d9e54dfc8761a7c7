/*
 * Checks the operation log by writing through its public routines and reading the resulting files
 * back, byte for byte where it matters. The fixture supplies a scratch program folder and a clock
 * that stands still until a test sets it, so stamps, day folders and the names of rotated files
 * can be foretold. Context, reference, clock and the files held open are state shared by all log
 * calls, and most tests count on starting with no context and at the same instant. The later tests
 * disturb that state between lines: they move files and folders, change the day, and write from
 * several threads at once.
 */
#include "PastaDeTeste.h"

#include "base/Programa.h"
#include "log/uLogOperacao.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kalvo::teste {
namespace {

// The instant at which the fixture's clock starts. Rotated files take 140709 from it, and a file
// whose name is already taken takes 140709042, so a change here must be carried into those names.
const QString carimbo = QStringLiteral("2024-03-05 14:07:09.042");

using Log = PastaDeTeste;

TEST_F(Log, LinhaSemContexto)
{
    // With no context set, user and company are written as 0, while the optional t= and r= terms
    // are left out altogether.
    LogInfo(QStringLiteral("Vendas"), QStringLiteral("item incluido"), QStringLiteral("codigo 7"));
    LogAviso(QStringLiteral("Vendas"), QStringLiteral("sem detalhe"));
    const QStringList l = Linhas(Dia() + QStringLiteral("Vendas.log"));
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0], carimbo + QStringLiteral(" [INFO ] u=0 e=0 | item incluido | codigo 7"));
    EXPECT_EQ(l[1], carimbo + QStringLiteral(" [AVISO] u=0 e=0 | sem detalhe"));
}

TEST_F(Log, NivelDeCadaRotina)
{
    struct Caso {
        // The noexcept is part of the pointer's type, so the table stops compiling if one of these
        // routines loses that promise.
        void (*rotina)(const QString&, const QString&, const QString&) noexcept;
        TNivelLog nivel;
        const char* texto;
    };
    const Caso casos[] = {
        {LogPasso, nlPasso, "[PASSO]"},
        {LogInfo, nlInfo, "[INFO ]"},
        {LogAviso, nlAviso, "[AVISO]"},
        {LogErro, nlErro, "[ERRO ]"},
    };
    // INFO and ERRO carry a trailing blank so that all levels are five characters wide. The
    // closing "m$" also proves that an empty detail leaves no separator behind.
    const QRegularExpression forma(QStringLiteral(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(PASSO|INFO |AVISO|ERRO )\] u=\d+ e=\d+ \| m$)"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // The level is part of the area name, so each pass has a file of its own holding exactly
        // the two lines it wrote.
        const QString area = QStringLiteral("N") + QString::number(c.nivel);
        c.rotina(area, QStringLiteral("m"), {});
        EscreverLog(c.nivel, area, QStringLiteral("m"));
        const QStringList l = Linhas(Dia() + area + QStringLiteral(".log"));
        ASSERT_EQ(l.size(), 2);
        // The clock stands still, so the named routine and the general one must give identical
        // lines, stamp included.
        EXPECT_EQ(l[0], l[1]);
        EXPECT_TRUE(forma.match(l[0]).hasMatch()) << l[0].toStdString();
        EXPECT_TRUE(l[0].contains(QLatin1String(c.texto)));
    }
}

TEST_F(Log, ContextoETermosOpcionais)
{
    DefinirContextoLog(12, 3, QStringLiteral("CAIXA-01"));
    // The reference is trimmed, then stays in force for the following lines until another call
    // replaces it.
    DefinirReferenciaLog(QStringLiteral("  venda 4711 "));
    LogErro(QStringLiteral("Vendas"), QStringLiteral("falha"));
    // A reference of blanks only clears the earlier one: the next line has no r= at all rather
    // than an empty one.
    DefinirReferenciaLog(QStringLiteral("   "));
    LogErro(QStringLiteral("Vendas"), QStringLiteral("falha"));
    // An empty terminal removes t= alone. Context and reference are set apart from each other, so
    // the next call can bring r= back without it.
    DefinirContextoLog(12, 3, {});
    DefinirReferenciaLog(QStringLiteral("venda 9"));
    LogErro(QStringLiteral("Vendas"), QStringLiteral("falha"));

    const QStringList l = Linhas(Dia() + QStringLiteral("Vendas.log"));
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0], carimbo + QStringLiteral(" [ERRO ] u=12 e=3 t=CAIXA-01 r=venda 4711 | falha"));
    EXPECT_EQ(l[1], carimbo + QStringLiteral(" [ERRO ] u=12 e=3 t=CAIXA-01 | falha"));
    EXPECT_EQ(l[2], carimbo + QStringLiteral(" [ERRO ] u=12 e=3 r=venda 9 | falha"));
}

TEST_F(Log, TextoEmUmaLinha)
{
    struct Caso { const char* entrada; const char* saida; };
    // A CR LF pair becomes a single " / ", as do a lone CR and a lone LF. Each tab becomes one
    // space and runs are not merged, hence the two spaces before "c".
    const Caso casos[] = {
        {"um\r\ndois\ntres\rquatro", "um / dois / tres / quatro"},
        {"a\tb\t\tc", "a b  c"},
        {"\n\r", " /  / "}, // LF then CR is not a CR LF pair
        {"sem quebra", "sem quebra"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(LimparTextoLog(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.saida));
    }

    LogInfo(QStringLiteral("Vendas"), QStringLiteral("um\r\ndois\ntres\rquatro"),
            QStringLiteral("linha 1\r\nlinha\t2"));
    // A detail that is blank once cleaned counts as none, so its separator is dropped too.
    LogInfo(QStringLiteral("Vendas"), QStringLiteral("detalhe em branco"), QStringLiteral("  \t  "));
    const QStringList l = Linhas(Dia() + QStringLiteral("Vendas.log"));
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0], carimbo + QStringLiteral(" [INFO ] u=0 e=0 | um / dois / tres / quatro | linha 1 / linha 2"));
    EXPECT_EQ(l[1], carimbo + QStringLiteral(" [INFO ] u=0 e=0 | detalhe em branco"));
}

// UTF-8 whatever the text holds: accents, a sign outside Latin-1, a character outside the BMP;
// a lone surrogate cannot be written as UTF-8 and becomes U+FFFD. The context too.
TEST_F(Log, BytesEmUtf8ComCrLf)
{
    struct Caso {
        QString mensagem, detalhe;
        QByteArray esperado;
    };
    // In these literals a hex escape runs on for as long as hex digits follow. "\xA3o" and "\xBDx"
    // end where they should because o and x are not hex digits; a letter from a to f there would
    // need the string to be split.
    const Caso casos[] = {
        {QStringLiteral("ação"), QStringLiteral("é"), " | a\xC3\xA7\xC3\xA3o | \xC3\xA9"},
        {QStringLiteral("€ ½"), {}, " | \xE2\x82\xAC \xC2\xBD"},
        {QString::fromUcs4(U"caf\u00E9 \U0001F600"), {}, " | caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {QString(QChar(0xD800)) + QStringLiteral("x"), QString(QChar(0xDC00)), " | \xEF\xBF\xBDx | \xEF\xBF\xBD"},
    };
    QByteArray esperado;
    for (const Caso& c : casos) {
        LogInfo(QStringLiteral("Vendas"), c.mensagem, c.detalhe);
        esperado += carimbo.toLatin1() + " [INFO ] u=0 e=0" + c.esperado + "\r\n";
    }
    DefinirContextoLog(1, 2, QStringLiteral("CAIXA-JOÃO"));
    DefinirReferenciaLog(QStringLiteral("venda nº 7"));
    LogInfo(QStringLiteral("Vendas"), QStringLiteral("fim"));
    esperado += carimbo.toLatin1() + " [INFO ] u=1 e=2 t=CAIXA-JO\xC3\x83O r=venda n\xC2\xBA 7 | fim\r\n";
    const QByteArray lido = Ler(Dia() + QStringLiteral("Vendas.log"));
    // The whole file is compared, so a byte order mark, a bare LF or anything extra at the end
    // would show.
    EXPECT_EQ(lido, esperado);
    // Decoding replaces malformed bytes with U+FFFD, so only well-formed UTF-8 comes back equal
    // after the round trip.
    EXPECT_EQ(QString::fromUtf8(lido).toUtf8(), lido) << "valid UTF-8";
}

TEST_F(Log, PassoCronometrado)
{
    // LogInicio writes its line and returns the start, which LogFim needs to work out the
    // duration. The same start may be used for several endings.
    const TInicioPasso inicio = LogInicio(QStringLiteral("Caixa"), QStringLiteral("abrir caixa"));
    EXPECT_EQ(inicio.dataHora, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42)));
    // The wall clock goes back an hour in the middle of the step.
    Acertar(QDateTime(QDate(2024, 3, 5), QTime(13, 7, 9, 42)));
    LogFim(QStringLiteral("Caixa"), QStringLiteral("abrir caixa"), {}, inicio);
    LogFim(QStringLiteral("Caixa"), QStringLiteral("abrir caixa"), QStringLiteral("3 formas"), inicio);
    LogFim(QStringLiteral("Caixa"), QStringLiteral("abrir caixa"), QStringLiteral("  "), inicio);

    const QStringList l = Linhas(Dia() + QStringLiteral("Caixa.log"));
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[0], carimbo + QStringLiteral(" [PASSO] u=0 e=0 | abrir caixa (inicio)"));
    // Anchored at the end only, because the stamps of these lines now read 13:07. The \d+ refuses
    // a minus sign, so a duration taken from the wall clock, an hour back, would not match.
    const QRegularExpression semExtra(QStringLiteral(R"(\[PASSO\] u=0 e=0 \| abrir caixa \(fim\) \| \d+ ms$)"));
    const QRegularExpression comExtra(
        QStringLiteral(R"(\[PASSO\] u=0 e=0 \| abrir caixa \(fim\) \| \d+ ms \| 3 formas$)"));
    EXPECT_TRUE(semExtra.match(l[1]).hasMatch()) << l[1].toStdString();
    EXPECT_TRUE(comExtra.match(l[2]).hasMatch()) << l[2].toStdString();
    EXPECT_TRUE(semExtra.match(l[3]).hasMatch()) << l[3].toStdString();
}

// The session line goes to an area of its own, and its detail carries two parts, the version and
// the path of the executable, parted like any other fields.
TEST_F(Log, LinhaDaSessao)
{
    LogSessaoAberta(QStringLiteral("7.5.6.0"));
    const QStringList l = Linhas(Dia() + QStringLiteral("Sessao.log"));
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0], carimbo + QStringLiteral(" [INFO ] u=0 e=0 | sistema aberto | versao 7.5.6.0 | exe ")
                        + CaminhoDoExecutavel());
}

// The day folder is chosen from the clock at each line. One millisecond separates the two lines,
// and they must land in different folders.
TEST_F(Log, DiaVirando)
{
    Acertar(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)));
    LogInfo(QStringLiteral("Vendas"), QStringLiteral("antes"));
    Acertar(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0, 0)));
    EXPECT_EQ(PastaDoDiaLog(), Raiz() + QStringLiteral("2024-03-06/"));
    LogInfo(QStringLiteral("Vendas"), QStringLiteral("depois"));
    // Dia() still names the folder of 5 March after the clock has moved on, which is why the new
    // day's path is spelled out below.
    EXPECT_EQ(Linhas(Dia() + QStringLiteral("Vendas.log")),
              QStringList{QStringLiteral("2024-03-05 23:59:59.999 [INFO ] u=0 e=0 | antes")});
    EXPECT_EQ(Linhas(Raiz() + QStringLiteral("2024-03-06/Vendas.log")),
              QStringList{QStringLiteral("2024-03-06 00:00:00.000 [INFO ] u=0 e=0 | depois")});
}

TEST_F(Log, AreaViraUmNomeDentroDaPastaDoDia)
{
    struct Caso { const char* area; const char* arquivo; };
    // Blanks at the ends are trimmed, and inner blanks and both kinds of slash become "_". Dots
    // may stay beside other characters, but a name of dots alone is replaced, since "." and ".."
    // mean folders. An empty area falls back to Sistema.
    const Caso casos[] = {
        {" Vendas Balcao ", "Vendas_Balcao.log"},
        {"", "Sistema.log"},
        {"   ", "Sistema.log"},
        {"../fora", ".._fora.log"},
        {"a/b", "a_b.log"},
        {"..\\..\\win", ".._.._win.log"},
        {"..", "__.log"},
        {".", "_.log"},
        {"/", "_.log"},
    };
    // A set, because different areas may share a file: the nine names above end in seven files,
    // with "" and "   " in Sistema.log and "." and "/" in _.log.
    std::set<QString> esperados;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.area);
        const QString area = QString::fromLatin1(c.area);
        EXPECT_EQ(ArquivoDoLog(area), Dia() + QLatin1String(c.arquivo));
        LogInfo(area, QStringLiteral("x"));
        EXPECT_TRUE(QFileInfo(Dia() + QLatin1String(c.arquivo)).isFile());
        esperados.insert(QLatin1String(c.arquivo));
    }
    // Nothing landed anywhere else.
    const QStringList noDia = QDir(Dia()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Names such as ".._fora.log" begin with a dot and count as hidden, so without QDir::Hidden
    // the listing would miss them, and also anything stray.
    EXPECT_EQ(std::set<QString>(noDia.begin(), noDia.end()), esperados);
    EXPECT_EQ(QDir(Raiz()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("2024-03-05")});
    EXPECT_EQ(QDir(Pasta()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("logs")});
}

// A file of the given size (sparse: the content does not matter).
void CriarComTamanho(const QString& caminho, qint64 tamanho)
{
    // Taking all parts but the last gives the folder, which may not exist yet because no line has
    // been logged there.
    QDir().mkpath(caminho.section(u'/', 0, -2));
    QFile f(caminho);
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(tamanho));
}

TEST_F(Log, RotacaoSoAcimaDe5MiB)
{
    struct Caso { const char* area; qint64 tamanho; bool gira; };
    // The limit is 5 x 1024 x 1024 = 5242880 bytes. A file of exactly that size still takes the
    // line; one byte more and it is rotated first.
    const Caso casos[] = {
        {"NoLimite", 5242880, false},
        {"Acima", 5242881, true},
    };
    const QByteArray nova = carimbo.toLatin1() + " [INFO ] u=0 e=0 | nova linha\r\n";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.area);
        const QString arquivo = Dia() + QLatin1String(c.area) + QStringLiteral(".log");
        const QString girado = Dia() + QLatin1String(c.area) + QStringLiteral("_140709.log");
        CriarComTamanho(arquivo, c.tamanho);
        LogInfo(QLatin1String(c.area), QStringLiteral("nova linha"));
        if (c.gira) {
            // The old file is renamed as it is, and the line that set off the rotation becomes the
            // first one of the new file.
            EXPECT_EQ(QFileInfo(girado).size(), c.tamanho);
            EXPECT_EQ(Ler(arquivo), nova);
        } else {
            EXPECT_FALSE(QFileInfo::exists(girado));
            // The size is judged before the write, so this line may carry the file past the limit;
            // rotation is then left to the next line.
            EXPECT_EQ(QFileInfo(arquivo).size(), c.tamanho + nova.size());
            EXPECT_TRUE(Ler(arquivo).endsWith(nova));
        }
    }
}

// When the name for the rotated file is taken, the file there is kept and the rotation does not
// happen: the line goes to the end of the oversized file, and nothing is lost.
TEST_F(Log, RotacaoNaoApagaOGiradoDoMesmoSegundo)
{
    const QString arquivo = Dia() + QStringLiteral("Fiscal.log");
    const QString girado = Dia() + QStringLiteral("Fiscal_140709.log");
    Gravar(girado, "girado antes\r\n");
    CriarComTamanho(arquivo, 5242881);
    LogInfo(QStringLiteral("Fiscal"), QStringLiteral("nova linha"));
    EXPECT_EQ(Ler(girado), QByteArray("girado antes\r\n"));
    // The sum is 5242881 + 23 for the stamp + 31 for the rest of the line, 5242935 bytes.
    EXPECT_EQ(QFileInfo(arquivo).size(), 5242881 + carimbo.size() + qsizetype(strlen(" [INFO ] u=0 e=0 | nova linha\r\n")));
}

// Another program (or the housekeeping) may move or delete an area file between two lines:
// the next line goes to the file now at the path, never into the moved one.
TEST_F(Log, ArquivoMovidoOuApagadoEntreLinhas)
{
    const QString arquivo = Dia() + QStringLiteral("Caixa.log");
    LogInfo(QStringLiteral("Caixa"), QStringLiteral("primeira"));
    ASSERT_TRUE(QFile::rename(arquivo, arquivo + QStringLiteral(".movido")));
    LogInfo(QStringLiteral("Caixa"), QStringLiteral("segunda"));
    // This takes "segunda" away with the file, so the path must end up holding "terceira" alone,
    // in a file created anew.
    ASSERT_TRUE(QFile::remove(arquivo));
    LogInfo(QStringLiteral("Caixa"), QStringLiteral("terceira"));
    EXPECT_EQ(Linhas(arquivo + QStringLiteral(".movido")), QStringList{carimbo + QStringLiteral(" [INFO ] u=0 e=0 | primeira")});
    EXPECT_EQ(Linhas(arquivo), QStringList{carimbo + QStringLiteral(" [INFO ] u=0 e=0 | terceira")});
}

// Whatever changes a name on the way to an area file, the next line goes to the path's file of
// now: the day folder or the log folder moved or removed, another file moved over the area's.
TEST_F(Log, PastaOuArquivoTrocadoEntreLinhas)
{
    struct Caso {
        const char* nome;
        // Does the change; gives where the first line went ("" when removed) and what the path
        // holds before the second line.
        std::function<QString(const QString& arquivo, QByteArray& antes)> mudar;
    };
    const Caso casos[] = {
        {"arquivo movido por cima",
         [this](const QString& arquivo, QByteArray& antes) {
             antes = "de outro programa\r\n";
             Gravar(Dia() + QStringLiteral("outro.tmp"), antes);
             const QString velho = arquivo + QStringLiteral(".velho");
             // The hard link keeps a second name on the area's first file. The rename that follows
             // would otherwise remove its last name, and the first line could no longer be
             // checked.
             EXPECT_EQ(::link(QFile::encodeName(arquivo).constData(), QFile::encodeName(velho).constData()), 0);
             // The system's rename replaces an existing target in one step, whereas QFile::rename
             // refuses when the target exists.
             EXPECT_EQ(::rename(QFile::encodeName(Dia() + QStringLiteral("outro.tmp")).constData(),
                                QFile::encodeName(arquivo).constData()), 0);
             return velho;
         }},
        {"pasta do dia movida",
         [this](const QString& arquivo, QByteArray&) {
             // A file held open follows its folder to the new name, so writing on through the old
             // handle would put the line in "movida".
             EXPECT_TRUE(QDir().rename(Dia(), Raiz() + QStringLiteral("movida")));
             return Raiz() + QStringLiteral("movida/") + QFileInfo(arquivo).fileName();
         }},
        {"pasta do dia apagada",
         [this](const QString&, QByteArray&) {
             EXPECT_TRUE(QDir(Dia()).removeRecursively());
             return QString();
         }},
        {"pasta dos logs movida",
         [this](const QString& arquivo, QByteArray&) {
             // Still a folder in spite of its name; what matters is that the whole log root has
             // left its path.
             EXPECT_TRUE(QDir().rename(Raiz(), Pasta() + QStringLiteral("logs.zip")));
             return Pasta() + QStringLiteral("logs.zip/2024-03-05/") + QFileInfo(arquivo).fileName();
         }},
    };
    const QString linha = carimbo + QStringLiteral(" [INFO ] u=0 e=0 | ");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = Dia() + QStringLiteral("Caixa.log");
        // A second area with an open file: the change must be noticed for it as well, not just for
        // the area that writes first afterwards.
        LogInfo(QStringLiteral("Outra"), QStringLiteral("aberta antes"));
        LogInfo(QStringLiteral("Caixa"), QStringLiteral("primeira"));
        QByteArray antes;
        const QString foi = c.mudar(arquivo, antes);
        LogInfo(QStringLiteral("Caixa"), QStringLiteral("segunda"));
        LogInfo(QStringLiteral("Outra"), QStringLiteral("aberta depois"));
        if (!foi.isEmpty())
            EXPECT_TRUE(Ler(foi).endsWith((linha + QStringLiteral("primeira\r\n")).toUtf8())) << Ler(foi).toStdString();
        // Exact content: what was at the path before the line, then the line. In the first case
        // the other program's bytes must be kept, in the others the file starts empty.
        EXPECT_EQ(Ler(arquivo), antes + (linha + QStringLiteral("segunda\r\n")).toUtf8());
        // Only the ending is compared, because where the file itself was not moved it still begins
        // with "aberta antes".
        EXPECT_TRUE(Ler(Dia() + QStringLiteral("Outra.log")).endsWith((linha + QStringLiteral("aberta depois\r\n")).toUtf8()));
        // Clears both places where the logs may be, so the next case starts without leftovers. It
        // also pulls the folder from under files that may still be open.
        QDir(Raiz()).removeRecursively();
        QDir(Pasta() + QStringLiteral("logs.zip")).removeRecursively();
    }
}

// The size that decides the rotation counts this program's lines as they are written: the line
// after the one that passes the limit starts a new file.
TEST_F(Log, RotacaoPelasProximasLinhas)
{
    const QString arquivo = Dia() + QStringLiteral("Vendas.log");
    const QByteArray linha = carimbo.toLatin1() + " [INFO ] u=0 e=0 | linha\r\n";
    // Each line is 49 bytes, so the file starts at 5242783. The first line makes 5242832 and the
    // second 5242881, one over the limit; the third rotates, and it and the fourth fill the new
    // file.
    CriarComTamanho(arquivo, 5242880 - 2 * linha.size() + 1);
    for (int i = 0; i < 4; ++i)
        LogInfo(QStringLiteral("Vendas"), QStringLiteral("linha"));
    EXPECT_EQ(QFileInfo(Dia() + QStringLiteral("Vendas_140709.log")).size(), 5242880 + 1);
    EXPECT_EQ(Ler(arquivo), linha + linha);
}

// Another program appending to the same file: its bytes count from the next second on.
TEST_F(Log, RotacaoComLinhasDeOutroPrograma)
{
    const QString arquivo = Dia() + QStringLiteral("Vendas.log");
    LogInfo(QStringLiteral("Vendas"), QStringLiteral("primeira"));
    {
        // The block closes the handle, and so flushes it, before the size is taken below.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_TRUE(f.write(QByteArray(5242880, 'x')) == 5242880);
    }
    const qint64 tamanho = QFileInfo(arquivo).size();
    // Moving the clock by one second makes the writer look at the real size again, and also
    // changes the rotated name to 140710.
    Acertar(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 10, 0)));
    LogInfo(QStringLiteral("Vendas"), QStringLiteral("segunda"));
    EXPECT_EQ(QFileInfo(Dia() + QStringLiteral("Vendas_140710.log")).size(), tamanho);
    EXPECT_EQ(Linhas(arquivo), QStringList{QStringLiteral("2024-03-05 14:07:10.000 [INFO ] u=0 e=0 | segunda")});
}

// The files kept open between lines: none of them is a day's that has passed, or a rotated one.
TEST_F(Log, NenhumArquivoVelhoFicaAberto)
{
    // Lists this process's open files through /proc/self/fd, where each entry is a link to the
    // file it holds. This works on Linux only; QDir::System is there for entries that are not
    // ordinary files.
    const auto abertosEm = [](const QString& pasta) {
        QStringList achados;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            const QString alvo = QFileInfo(fds.filePath(fd)).symLinkTarget();
            if (alvo.startsWith(pasta))
                achados << alvo;
        }
        return achados;
    };
    CriarComTamanho(Dia() + QStringLiteral("Girado.log"), 5242881);
    LogInfo(QStringLiteral("Girado"), QStringLiteral("depois do giro"));
    LogInfo(QStringLiteral("Vendas"), QStringLiteral("hoje"));
    // The links in /proc show resolved paths, so a scratch folder reached through a link would
    // never match otherwise. It must be taken after the first lines, since a folder that does not
    // exist has no canonical path.
    const QString canonico = QFileInfo(Dia()).canonicalFilePath() + u'/';
    EXPECT_EQ(abertosEm(canonico + QStringLiteral("Girado_")), QStringList{});
    // This also proves that the search finds something: with a wrong prefix, the checks for an
    // empty list would pass without meaning anything.
    EXPECT_EQ(abertosEm(canonico + QStringLiteral("Vendas.log")).size(), 1) << "kept open";
    Acertar(QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    LogInfo(QStringLiteral("Vendas"), QStringLiteral("amanha"));
    // One line on the new day must close every file of the old one, including Girado.log, whose
    // area has written nothing since.
    EXPECT_EQ(abertosEm(canonico), QStringList{});
}

TEST(SepararNomeLogAntigo, Partes)
{
    struct Caso { const char* nome; bool ok; const char* area; const char* data; const char* resto; };
    // An eight-digit part counts as the date only if it is a real one: 20240229 passes because
    // 2024 is a leap year, 20230229 does not. What precedes it is the area and what follows is the
    // rest. Without an area the answer is false, though date and rest are still given.
    const Caso casos[] = {
        {"NFe_20240105", true, "NFe", "2024-01-05", ""},
        {"Sistema_20240105_2", true, "Sistema", "2024-01-05", "2"},
        {"Vendas_Balcao_20231231_a_b", true, "Vendas_Balcao", "2023-12-31", "a_b"},
        {"NFe_20241305_20240229", true, "NFe_20241305", "2024-02-29", ""}, // month 13 is no date
        {"20240105_NFe", false, "", "2024-01-05", "NFe"},
        {"NFe_20230229", false, "", "", ""},
        {"NFe_2024010", false, "", "", ""},
        {"NFe_2024o105", false, "", "", ""},
        {"NFe_00000105", false, "", "", ""},
        {"Notas", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The "?" shows whether each output is written. On failure they must be set too, not left
        // with what the caller had in them.
        QString area = QStringLiteral("?"), data = QStringLiteral("?"), resto = QStringLiteral("?");
        EXPECT_EQ(SepararNomeLogAntigo(QLatin1String(c.nome), area, data, resto), c.ok);
        EXPECT_EQ(area, QLatin1String(c.area));
        EXPECT_EQ(data, QLatin1String(c.data));
        EXPECT_EQ(resto, QLatin1String(c.resto));
    }
}

// Old names with area and date move into the folder of that date, under the area's name. The rest
// covers what must stay: a name without date or area, a file already at the destination, and files
// in subfolders.
TEST_F(Log, ArquivosAntigosVaoParaAsPastasDoDia)
{
    Gravar(Raiz() + QStringLiteral("NFe_20240105.log"), "nfe");
    Gravar(Raiz() + QStringLiteral("Sistema_20240105_2.log"), "sistema");
    Gravar(Raiz() + QStringLiteral("20240105_NFe.log"), "data primeiro");
    Gravar(Raiz() + QStringLiteral("Notas.log"), "sem data");
    Gravar(Raiz() + QStringLiteral("Caixa_20240105.log"), "de fora");
    Gravar(Raiz() + QStringLiteral("2024-01-05/Caixa.log"), "ja estava");
    Gravar(Raiz() + QStringLiteral("2024-01-05/Vendas_20240105.log"), "em subpasta");

    // Zero days turns off the removal by age, so what follows shows the moving alone.
    ArrumarPastaLogs(0);

    const QString d = Raiz() + QStringLiteral("2024-01-05/");
    EXPECT_EQ(Ler(d + QStringLiteral("NFe.log")), QByteArray("nfe"));
    EXPECT_EQ(Ler(d + QStringLiteral("Sistema_2.log")), QByteArray("sistema"));
    EXPECT_EQ(Ler(d + QStringLiteral("Caixa.log")), QByteArray("ja estava"));
    // The name was taken, so the arriving file gets the time to the millisecond, 140709042, and
    // the one already there is left as it was.
    EXPECT_EQ(Ler(d + QStringLiteral("Caixa_140709042.log")), QByteArray("de fora"));
    // Only files directly in the log folder are moved; one that is already inside a day folder
    // keeps its old name.
    EXPECT_EQ(Ler(d + QStringLiteral("Vendas_20240105.log")), QByteArray("em subpasta"));
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("Vendas.log")));
    EXPECT_EQ(QDir(Raiz()).entryList(QDir::Files),
              (QStringList{QStringLiteral("20240105_NFe.log"), QStringLiteral("Notas.log")}));
}

TEST_F(Log, PastasDoDiaMaisVelhasQueOPrazo)
{
    const QDate hoje(2024, 3, 5);
    // Counting back from 5 March 2024, 61 days give 4 January and 60 give 5 January. A folder
    // exactly as old as the limit is kept.
    const QString velha = hoje.addDays(-61).toString(u"yyyy-MM-dd");
    const QString noPrazo = hoje.addDays(-60).toString(u"yyyy-MM-dd");
    // Besides the folder on the limit, these must stay: today, a future day, and names that are no
    // valid yyyy-MM-dd date, such as month 13, 30 February, other separators, or ten characters
    // that merely resemble one.
    const QStringList ficam{noPrazo, hoje.toString(u"yyyy-MM-dd"), QStringLiteral("2025-01-01"),
                            QStringLiteral("fotos"), QStringLiteral("2023-13-01"),
                            QStringLiteral("2023-02-30"), QStringLiteral("2023_01_01"),
                            QStringLiteral("20230101xx")};
    // The file lies one level further down, so the removal has to take subfolders as well.
    Gravar(Raiz() + velha + QStringLiteral("/sub/NFe.log"), "velho");
    for (const QString& p : ficam)
        QDir().mkpath(Raiz() + p);
    // A link named like an old day must not take the folder it points to with it.
    Gravar(Pasta() + QStringLiteral("fora/guardado.txt"), "guardado");
    ASSERT_EQ(::symlink(QFile::encodeName(Pasta() + QStringLiteral("fora")).constData(),
                        QFile::encodeName(Raiz() + QStringLiteral("2020-01-01")).constData()),
              0);

    // Zero and negative limits mean that nothing is removed by age. Taken literally, -5 would put
    // the cutoff in the future and sweep today's folder too.
    for (int dias : {0, -5}) {
        SCOPED_TRACE(dias);
        ArrumarPastaLogs(dias);
        EXPECT_TRUE(QFileInfo::exists(Raiz() + velha + QStringLiteral("/sub/NFe.log")));
    }

    ArrumarPastaLogs(60);
    EXPECT_FALSE(QFileInfo::exists(Raiz() + velha));
    for (const QString& p : ficam) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_TRUE(QFileInfo(Raiz() + p).isDir());
    }
    EXPECT_EQ(Ler(Pasta() + QStringLiteral("fora/guardado.txt")), QByteArray("guardado"));
}

// With no log folder there is nothing to tidy, and the call must not create one along the way.
TEST_F(Log, SemPastaDeLogsArrumarNaoCriaNada)
{
    ArrumarPastaLogs(60);
    EXPECT_FALSE(QFileInfo::exists(Raiz()));
}

TEST_F(Log, PastaImpossivelNuncaFalhaOChamador)
{
    // Running as root, permissions would not stop the writes: "logs" is a plain file instead.
    Gravar(Pasta() + QStringLiteral("logs"), "nao e pasta");
    // Two ways of having no usable folder: "logs" itself is a file, or the program folder lies
    // beneath that file, where no folder can be created at all.
    for (const QString& programa : {Pasta(), Pasta() + QStringLiteral("logs/abaixo/")}) {
        SCOPED_TRACE(programa.toStdString());
        DefinirPastaDoPrograma(programa);
        // The nested call matters: LogInicio must return a usable start even when its own line
        // could not be written, since LogFim goes on to use it.
        EXPECT_NO_THROW({
            LogErro(QStringLiteral("Vendas"), QStringLiteral("perdida"), QStringLiteral("d"));
            LogFim(QStringLiteral("Vendas"), QStringLiteral("passo"), {},
                   LogInicio(QStringLiteral("Vendas"), QStringLiteral("passo")));
            LogSessaoAberta(QStringLiteral("1.0.0.0"));
            ArrumarPastaLogs(60);
        });
    }
    EXPECT_EQ(Ler(Pasta() + QStringLiteral("logs")), QByteArray("nao e pasta"));
}

// Four writers while the main thread's role (changing the context) goes on beside them:
// no line lost, none torn, and each line carries one consistent context.
TEST_F(Log, QuatroThreadsEOContextoMudando)
{
    constexpr int escritores = 4;
    constexpr int porEscritor = 2000;
    std::atomic<bool> parar{false};
    std::thread contexto([&] {
        for (int i = 1; !parar.load(); ++i) {
            // The same number goes into user, company and terminal, so a line that mixed two
            // contexts would show unequal values. The reference is set by a separate call and may
            // lag behind, so it is not compared.
            DefinirContextoLog(i, i, QStringLiteral("T%1").arg(i));
            DefinirReferenciaLog(QStringLiteral("venda %1").arg(i));
        }
    });
    std::vector<std::thread> fios;
    for (int k = 0; k < escritores; ++k)
        fios.emplace_back([k] {
            for (int n = 0; n < porEscritor; ++n)
                LogInfo(QStringLiteral("Paralelo"), QStringLiteral("escritor %1 linha %2").arg(k).arg(n));
        });
    for (auto& f : fios)
        f.join();
    // Stopped only after the writers have joined, so that the context keeps changing for as long
    // as lines are being written.
    parar = true;
    contexto.join();

    const QStringList l = Linhas(Dia() + QStringLiteral("Paralelo.log"));
    ASSERT_EQ(l.size(), escritores * porEscritor);
    const QRegularExpression forma(QStringLiteral(
        R"(^2024-03-05 14:07:09\.042 \[INFO \] u=(\d+) e=(\d+)(?: t=T(\d+))?(?: r=venda \d+)? \| escritor (\d) linha (\d+)$)"));
    std::set<std::pair<int, int>> vistas;
    for (const QString& linha : l) {
        const auto m = forma.match(linha);
        ASSERT_TRUE(m.hasMatch()) << linha.toStdString();
        EXPECT_EQ(m.captured(1), m.captured(2)) << linha.toStdString();
        // User 0 marks a line written before the first context was set; it has no t= to compare.
        if (m.captured(1) != QLatin1String("0")) {
            EXPECT_EQ(m.captured(3), m.captured(1)) << linha.toStdString();
        }
        vistas.insert({m.captured(4).toInt(), m.captured(5).toInt()});
    }
    // With 4 x 2000 = 8000 lines in the file and as many distinct pairs of writer and line, none
    // can be missing or repeated.
    EXPECT_EQ(vistas.size(), size_t(escritores * porEscritor));
}

// Writers on several threads while the area's file is moved away again and again: every line
// is in one of the files, once, whole.
TEST_F(Log, ThreadsComOArquivoMovidoNoMeio)
{
    constexpr int escritores = 4;
    constexpr int porEscritor = 3000;
    const QString arquivo = Dia() + QStringLiteral("Paralelo.log");
    std::atomic<int> prontos{0};
    std::vector<std::thread> fios;
    for (int k = 0; k < escritores; ++k)
        fios.emplace_back([k, &prontos] {
            for (int n = 0; n < porEscritor; ++n) {
                LogInfo(QStringLiteral("Paralelo"), QStringLiteral("escritor %1 linha %2").arg(k).arg(n));
                // Counted once per writer, after its first line, so that the moving starts only
                // when all four are writing and the file exists.
                if (n == 0)
                    ++prontos;
            }
        });
    int movidos = 0;
    while (prontos.load() < escritores)
        std::this_thread::yield();
    for (int i = 0; i < 50; ++i)
        if (QFile::rename(arquivo, Dia() + QStringLiteral("movido_%1.txt").arg(i)))
            ++movidos;
    for (auto& f : fios)
        f.join();
    // Without at least one successful move, the test would have shown nothing about lines written
    // during one.
    EXPECT_GT(movidos, 0);

    std::set<QString> vistas;
    qsizetype total = 0;
    // The moved files stay in the day folder, so this listing gathers every place where a line can
    // have gone.
    for (const QString& nome : QDir(Dia()).entryList(QDir::Files)) {
        for (const QString& linha : Linhas(Dia() + nome)) {
            ++total;
            EXPECT_TRUE(linha.startsWith(carimbo + QStringLiteral(" [INFO ] u=0 e=0 | escritor "))) << linha.toStdString();
            vistas.insert(linha);
        }
    }
    // The plain count would reveal a line written twice and the set one that is missing or torn;
    // both must come to 4 x 3000 = 12000.
    EXPECT_EQ(total, escritores * porEscritor);
    EXPECT_EQ(vistas.size(), size_t(escritores * porEscritor));
}

} // namespace
} // namespace kalvo::teste
