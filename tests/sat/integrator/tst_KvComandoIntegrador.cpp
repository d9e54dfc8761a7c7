/*
 * Runs the command exchange on real files in the folders of a fake integrator, with a test clock
 * in place of real time. Most tests plant an answer in the output folder before calling
 * EnviaComando; others use a hook on the exchange's pauses to write, complete or remove a file at
 * a known moment, and one starts the fake process. What is checked afterwards is the text
 * returned, the files left in the folders, the log and the number of pauses of each length.
 */
#include "sat/integrator/KvComandoIntegrador.h"

#include "IntegradorFalso.h"
#include "RelogioDeTeste.h"
#include "TextoDaFalha.h"
#include "base/Cp1252.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// The session looked for in answers comes from EnviaComando's first argument, not from this text:
// CopiasDoDia sends a command with no session in it and still gets the answer for 123456.
const QString Comando = QStringLiteral("<Integrador><Identificador><Valor>123456</Valor></Identificador></Integrador>");

// The body is filled in last, after the session number, so a percent sign inside it would not be
// taken for a placeholder.
QString RespostaPara(int sessao, const QString& corpo)
{
    return QStringLiteral(
               "<Integrador>\r\n<Identificador><Valor>%1</Valor></Identificador>\r\n"
               "<IntegradorResposta><Codigo>AP</Codigo><Valor>Arquivo processado</Valor></IntegradorResposta>\r\n"
               "%2\r\n</Integrador>")
        .arg(sessao)
        .arg(corpo);
}

// Truncating lets a test rewrite a file in place. The file is closed on return, so the next search
// sees all of its bytes.
void Gravar(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << caminho.toStdString();
    f.write(bytes);
}

// Sorted by name so that lists compare directly; folders are left out.
QStringList Arquivos(const QString& pasta)
{
    return QDir(pasta).entryList(QDir::Files, QDir::Name);
}

// Waits in real time (at most 5 s) for a fake process to act.
template <class F>
bool EsperarReal(F&& condicao)
{
    QElapsedTimer t;
    t.start();
    // Real time is needed here because the fake runs as a separate process, which the test clock
    // does not move.
    while (!condicao() && t.elapsed() < 5000)
        QThread::msleep(2);
    // Asked once more, for a condition met during the last sleep.
    return condicao();
}

class TrocaDoIntegrador : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.SetPastaInput(f.Entrada());
        c.SetPastaOutput(f.Saida());
        c.OnLog = [this](const QString& l) { log << l; };
        // The clock's functions hold the address of relogio, so a test may change or reassign that
        // object and the exchange follows it.
        relogio.Ligar(c.Relogio);
    }

    // Returns the rest of each matching line in log order, without the prefix.
    QStringList LogQueComeca(const QString& inicio) const
    {
        QStringList r;
        for (const QString& l : log)
            if (l.startsWith(inicio))
                r << l.mid(inicio.size());
        return r;
    }

    IntegradorFalso f;
    TComandoIntegrador c;
    RelogioDeTeste relogio;
    QStringList log;
};

} // namespace

TEST_F(TrocaDoIntegrador, PastasTerminamComBarra)
{
    c.SetPastaInput(QStringLiteral("  /var/integrador/Input  "));
    c.SetPastaOutput(QStringLiteral("/var/integrador/Output/"));
    EXPECT_EQ(c.PastaInput(), QStringLiteral("/var/integrador/Input/"));
    EXPECT_EQ(c.PastaOutput(), QStringLiteral("/var/integrador/Output/"));
    // A blank folder must stay empty; adding the bar to it would turn it into the root folder.
    c.SetPastaInput(QStringLiteral("  "));
    EXPECT_EQ(c.PastaInput(), QString());
}

// All three are in seconds; a command time-out of 0 means that the general one applies.
struct CasoPrazo {
    int timeout;
    int timeoutComando;
    int segundos;
};

// For 60 and 5 the command's 5 replaces the 60 and is then raised to 25.
const CasoPrazo casosPrazo[] = {
    {10, 0, 25},                             // never less than 25 s
    {25, 0, 25},  {60, 0, 60}, {10, 40, 40}, // the command's own time-out wins
    {60, 30, 30}, {60, 5, 25},
};

TEST_F(TrocaDoIntegrador, PrazoSemResposta)
{
    for (const auto& caso : casosPrazo) {
        SCOPED_TRACE(testing::Message() << caso.timeout << "/" << caso.timeoutComando);
        // Back to zero for each case, so that the clock's milliseconds are the time waited by this
        // call alone.
        relogio.ms = 0;
        c.Timeout = caso.timeout;
        EXPECT_EQ(TextoDaFalha<EComandoIntegradorException>(
                      [&] { c.EnviaComando(123456, QStringLiteral("ConsultarSAT"), Comando, caso.timeoutComando); }),
                  QStringLiteral("Sem Resposta do Integrador"));
        EXPECT_TRUE(c.ErroTimeout);
        EXPECT_GE(relogio.ms, caso.segundos * 1000);
        EXPECT_LT(relogio.ms, caso.segundos * 1000 + 200); // one more search at most
        EXPECT_EQ(Arquivos(f.Entrada()), QStringList());   // the untaken command is gone
        EXPECT_EQ(log.last(), QStringLiteral("EComandoIntegradorException: Sem Resposta do Integrador"));
    }
}

// The clock starts at 14:07:09 and the time-out of 10 is raised to 25 s, so rewrites fall at
// 14:07:14 and every five seconds up to 14:07:34: six files in all, the first without a time in
// its name.
TEST_F(TrocaDoIntegrador, ComandoNaoTomadoEReescritoACadaCincoSegundos)
{
    const QString base = f.Entrada() + QStringLiteral("enviardadosvenda-20240305140709-123456");
    EXPECT_THROW(c.EnviaComando(123456, QStringLiteral("EnviarDadosVenda-20240305140709"), Comando, 10),
                 EComandoIntegradorException);
    const QStringList criados = LogQueComeca(QStringLiteral("Criando arquivo: "));
    EXPECT_EQ(criados, QStringList({base + ".tmp", base + "-140714.tmp", base + "-140719.tmp", base + "-140724.tmp",
                                    base + "-140729.tmp", base + "-140734.tmp"}));
    // The log shows .xml where the creation showed .tmp, as each command is written under the
    // temporary name and then renamed.
    EXPECT_EQ(LogQueComeca(QStringLiteral("Apagando arquivo não processado: ")).first(), base + ".xml");
    // Only the last file is removed by the final clean-up. The colon in the prefix keeps out the
    // "não processado" lines of the rewrites.
    EXPECT_EQ(LogQueComeca(QStringLiteral("Apagando arquivo: ")), QStringList{base + "-140734.xml"});
    EXPECT_EQ(Arquivos(f.Entrada()), QStringList());
}

TEST_F(TrocaDoIntegrador, ComandoReescritoETomadoPeloIntegrador)
{
    // The script makes the fake leave the first command alone and answer the next one.
    ASSERT_TRUE(f.Iniciar({QStringLiteral("retorno @deixar=1 06000|Emitido")}));
    relogio.cederAoSistema = true;
    // The clock waits for the fake: it has seen the first file before the rewrite, and has
    // answered the second before the next search.
    relogio.aoPausar = [&](int) {
        // The rewrite is due at 5000 ms, so the clock is held shortly before it until the fake has
        // noted the first file.
        if (relogio.ms > 4000 && relogio.ms < 5200)
            EsperarReal([&] { return !f.Diario(QStringLiteral("deixado")).isEmpty(); });
        if (relogio.ms > 5200)
            EsperarReal([&] { return !f.Diario(QStringLiteral("respondido")).isEmpty(); });
    };
    EXPECT_EQ(c.EnviaComando(123456, QStringLiteral("EnviarDadosVenda-20240305140709"), Comando, 60),
              QStringLiteral("06000|Emitido"));
    EXPECT_EQ(f.Diario(QStringLiteral("deixado")), QStringList{"enviardadosvenda-20240305140709-123456.xml"});
    // The second name carries 14:07:14, five seconds after the start.
    EXPECT_EQ(f.Diario(QStringLiteral("visto")), QStringList{"enviardadosvenda-20240305140709-123456-140714.xml"});
    EXPECT_EQ(Arquivos(f.Entrada()), QStringList());
    EXPECT_EQ(Arquivos(f.Saida()), QStringList());
}

// Two near misses surround the right answer: a.xml belongs to another session, and b.txt has the
// right session but the wrong extension. Both must be left for whoever owns them, while c.xml is
// removed once read.
TEST_F(TrocaDoIntegrador, RespostaPelaSessaoAsOutrasFicam)
{
    Gravar(f.Saida() + "a.xml", RespostaPara(999, "<retorno>de outro</retorno>").toLatin1());
    Gravar(f.Saida() + "b.txt", RespostaPara(123456, "<retorno>não é .xml</retorno>").toUtf8());
    Gravar(f.Saida() + "c.xml", RespostaPara(123456, "<retorno>minha</retorno>").toLatin1());
    EXPECT_EQ(c.EnviaComando(123456, QStringLiteral("ConsultarSAT"), Comando), QStringLiteral("minha"));
    EXPECT_EQ(Arquivos(f.Saida()), QStringList({"a.xml", "b.txt"}));
    EXPECT_EQ(c.Resposta, RespostaPara(123456, "<retorno>minha</retorno>"));
    EXPECT_EQ(c.IntegradorResposta.Identificador, 123456);
    EXPECT_EQ(c.IntegradorResposta.Codigo, QStringLiteral("AP"));
    EXPECT_EQ(c.IntegradorResposta.Valor, QStringLiteral("Arquivo processado"));
}

TEST_F(TrocaDoIntegrador, ArquivoDeOutraSessaoReescritoParaEsta)
{
    // Known as another session's after the first search, then rewritten in place with the
    // same length: it must be read again.
    const QString arquivo = f.Saida() + "r.xml";
    Gravar(arquivo, RespostaPara(999999, "<retorno>alheia</retorno>").toLatin1());
    // This call times out, but it has read r.xml and knows it as session 999999.
    EXPECT_THROW(c.EnviaComando(111111, QStringLiteral("ConsultarSAT"), Comando), EComandoIntegradorException);
    // Counts start again here, so the second 100 ms pause below belongs to the next call.
    relogio.pausas.clear();
    relogio.aoPausar = [&](int ms) {
        // "minha!" is as long as "alheia", and both sessions have six digits, so the file's size
        // gives no hint of the change.
        if (ms == 100 && relogio.pausas[100] == 2)
            Gravar(arquivo, RespostaPara(123456, "<retorno>minha!</retorno>").toLatin1());
    };
    EXPECT_EQ(c.EnviaComando(123456, QStringLiteral("ConsultarSAT"), Comando), QStringLiteral("minha!"));
}

TEST_F(TrocaDoIntegrador, RespostaEmEscritaSoETomadaInteira)
{
    const QByteArray inteira = RespostaPara(123456, "<retorno>06000|Emitido|0000|fim</retorno>").toLatin1();
    const QString arquivo = f.Saida() + "resposta.xml";
    // Cut just before the closing tag: the session can already be read, but the result is not
    // finished.
    Gravar(arquivo, inteira.left(inteira.indexOf("</retorno>")));
    int pausas = 0;
    relogio.aoPausar = [&](int ms) {
        if (ms != 100)
            return;
        EXPECT_TRUE(QFile::exists(arquivo)) << "a partial answer was taken";
        if (++pausas == 3)
            Gravar(arquivo, inteira);
    };
    EXPECT_EQ(c.EnviaComando(123456, QStringLiteral("ConsultarSAT"), Comando),
              QStringLiteral("06000|Emitido|0000|fim"));
    // No fourth pause: the search that follows the completed write takes the answer.
    EXPECT_EQ(pausas, 3);
    EXPECT_FALSE(QFile::exists(arquivo));
}

// The first number is the read attempt at whose pause the file comes back, the second how many 500
// ms pauses are expected.
struct CasoIlegivel {
    int voltaNaTentativa; // 0: never
    int pausasDeLeitura;
    bool achou;
};

const CasoIlegivel casosIlegivel[] = {
    {0, 5, false}, // skipped after its five tries, then the time-out
    {3, 3, true},
};

TEST_F(TrocaDoIntegrador, RespostaIlegivelTentadaCincoVezes)
{
    for (const auto& caso : casosIlegivel) {
        SCOPED_TRACE(caso.voltaNaTentativa);
        // A new clock clears the time, the pause counts and the previous hook together.
        relogio = RelogioDeTeste();
        relogio.Ligar(c.Relogio);
        const QString arquivo = f.Saida() + "r.xml";
        const QByteArray texto = RespostaPara(123456, "<retorno>ok</retorno>").toLatin1();
        Gravar(arquivo, texto);
        int leituras = 0;
        relogio.aoPausar = [&](int ms) {
            // The 50 ms pause falls between listing a file and reading it, which is the moment
            // needed to make it unreadable.
            if (ms == 50 && relogio.pausas[50] == 1)
                QFile::remove(arquivo); // listed, then gone before it is read
            // Counted only on 500 ms pauses, the ones between read attempts. The count starts at
            // 1, so a case value of 0 never brings the file back.
            if (ms == 500 && ++leituras == caso.voltaNaTentativa)
                Gravar(arquivo, texto);
        };
        // An empty text means that nothing was thrown, and so that the answer was found.
        const QString r = TextoDaFalha<EComandoIntegradorException>(
            [&] { EXPECT_EQ(c.EnviaComando(123456, QStringLiteral("ConsultarSAT"), Comando), QStringLiteral("ok")); });
        EXPECT_EQ(r.isEmpty(), caso.achou);
        EXPECT_EQ(relogio.pausas[500], caso.pausasDeLeitura);
    }
}

// The answer is kept as raw bytes because the encoding is part of what varies.
struct CasoResultado {
    const char* nome;
    QByteArray bytes;
    const char* resultado; // "*" for the whole answer
    const char* erro;
};

const QByteArray BomUtf8("\xEF\xBB\xBF");

// Writes the byte order mark, then each unit in the matching order: "S" is 00 53 in big endian and
// 53 00 in little endian.
QByteArray Utf16(const QString& t, bool bigEndian)
{
    QByteArray b = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar ch : t) {
        const char alto = char(ch.unicode() >> 8), baixo = char(ch.unicode() & 0xFF);
        b += bigEndian ? alto : baixo;
        b += bigEndian ? baixo : alto;
    }
    return b;
}

TEST_F(TrocaDoIntegrador, ResultadoDaResposta)
{
    const QString ee = QStringLiteral("<Integrador><Identificador><Valor>123456</Valor></Identificador>"
                                      "<IntegradorResposta><Codigo>EE</Codigo><Valor>Falha</Valor></IntegradorResposta>"
                                      "<retorno>ignorado</retorno></Integrador>");
    // The order of choice shown here: code EE returns the whole answer even if it has a retorno;
    // otherwise retorno wins over Resposta wherever it stands; an answer with only Erro gives an
    // empty result; one with none of these comes back whole.
    const CasoResultado casos[] = {
        {"EE", ee.toLatin1(), "*", ""},
        {"retorno", RespostaPara(123456, "<Resposta><retorno>a|b|c|d</retorno></Resposta>").toLatin1(), "a|b|c|d", ""},
        {"retorno antes de Resposta", RespostaPara(123456, "<Resposta>x</Resposta><retorno>r</retorno>").toLatin1(),
         "r", ""},
        {"Resposta", RespostaPara(123456, "<Resposta>0|ok</Resposta>").toLatin1(), "0|ok", ""},
        {"entidades", RespostaPara(123456, "<retorno>a &amp; b</retorno>").toLatin1(), "a & b", ""},
        {"só Erro", RespostaPara(123456, "<Erro><Codigo>1</Codigo></Erro>").toLatin1(), "",
         "<Erro><Codigo>1</Codigo></Erro>"},
        {"retorno e Erro", RespostaPara(123456, "<retorno>r</retorno><Erro>e</Erro>").toLatin1(), "r",
         "<Erro>e</Erro>"},
        {"nada conhecido", RespostaPara(123456, "<Outro>1</Outro>").toLatin1(), "*", ""},
        {"Windows-1252", ParaCp1252(RespostaPara(123456, "<retorno>Sessão ação</retorno>")), "Sessão ação", ""},
        {"UTF-8", BomUtf8 + RespostaPara(123456, "<retorno>Sessão ação</retorno>").toUtf8(), "Sessão ação", ""},
        {"UTF-16LE", Utf16(RespostaPara(123456, "<retorno>Sessão ação</retorno>"), false), "Sessão ação", ""},
        {"UTF-16BE", Utf16(RespostaPara(123456, "<retorno>Sessão ação</retorno>"), true), "Sessão ação", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Gravar(f.Saida() + "r.xml", caso.bytes);
        const QString r = c.EnviaComando(123456, QStringLiteral("ConsultarSAT"), Comando);
        EXPECT_EQ(r, qstrcmp(caso.resultado, "*") == 0 ? c.Resposta : QString::fromUtf8(caso.resultado));
        // Erro must be cleared by each call: "nada conhecido" runs right after a case that filled
        // it and expects it empty.
        EXPECT_EQ(c.Erro, QString::fromUtf8(caso.erro));
        EXPECT_FALSE(c.ErroTimeout);
    }
}

TEST_F(TrocaDoIntegrador, CopiasDoDia)
{
    c.PastaBackup = f.Backup().chopped(1); // the final "/" is added
    Gravar(f.Saida() + "r.xml", ParaCp1252(RespostaPara(123456, "<retorno>ação</retorno>")));
    const QString comando =
        QStringLiteral("<Parametro><Nome>codigoDeAtivacao</Nome><Valor>s3cr3t0</Valor></Parametro>");
    c.EnviaComando(123456, QStringLiteral("AtivarMFe-20240305140709"), comando);
    // The day folder takes its name from the test clock, 5 March 2024.
    const QString dia = f.Backup() + "20240305/";
    // The copy of the command has its name in lower case, while that of the answer keeps the case
    // given; capitals sort first.
    EXPECT_EQ(Arquivos(dia),
              QStringList({"AtivarMFe-20240305140709-resposta-123456.xml", "ativarmfe-20240305140709-123456.xml"}));
    QFile copia(dia + "ativarmfe-20240305140709-123456.xml");
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    // The activation code is masked in the copy. Eight asterisks replace a value of seven
    // characters, so its length does not show either.
    EXPECT_EQ(copia.readAll(),
              QByteArray("<Parametro><Nome>codigoDeAtivacao</Nome><Valor>********</Valor></Parametro>"));
    QFile resposta(dia + "AtivarMFe-20240305140709-resposta-123456.xml");
    ASSERT_TRUE(resposta.open(QIODevice::ReadOnly));
    // The answer is copied byte for byte, still in Windows-1252.
    EXPECT_EQ(resposta.readAll(), ParaCp1252(RespostaPara(123456, "<retorno>ação</retorno>")));
}

TEST_F(TrocaDoIntegrador, FalhasAoGravarOComando)
{
    // A missing input folder is not created.
    c.SetPastaInput(f.Raiz() + "Ausente");
    const QString tmp = f.Raiz() + "Ausente/consultarsat-123456.tmp";
    EXPECT_EQ(TextoDaFalha<EComandoIntegradorException>([&] { c.EnviaComando(123456, "ConsultarSAT", Comando); }),
              QStringLiteral("Erro ao criar o arquivo: ") + tmp);
    EXPECT_FALSE(QDir(f.Raiz() + "Ausente").exists());
    EXPECT_EQ(log.last(), QStringLiteral("EComandoIntegradorException: Erro ao criar o arquivo: ") + tmp);

    // A directory in the way of the rename.
    c.SetPastaInput(f.Entrada());
    // The folder inside makes this directory non-empty, so it can be neither replaced by the
    // rename nor removed as an empty one.
    ASSERT_TRUE(QDir().mkpath(f.Entrada() + "consultarsat-123456.xml/ocupado"));
    const QString esperado = QStringLiteral("Erro ao renomear o arquivo: ") + f.Entrada()
                             + "consultarsat-123456.tmp para: " + f.Entrada() + "consultarsat-123456.xml";
    EXPECT_EQ(TextoDaFalha<EComandoIntegradorException>([&] { c.EnviaComando(123456, "ConsultarSAT", Comando); }),
              esperado);
    EXPECT_EQ(log.last(), QStringLiteral("EComandoIntegradorException: ") + esperado);
    // The temporary file must not stay behind when the rename fails.
    EXPECT_FALSE(QFile::exists(f.Entrada() + "consultarsat-123456.tmp"));
}
