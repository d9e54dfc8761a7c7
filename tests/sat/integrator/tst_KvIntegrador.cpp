/*
 * Drives the client against a fake Integrador that shares an input and an output folder with it,
 * then compares both sides: what the client returns, logs and leaves on disk, and what the fake
 * put in its journal. The fixture points the client at the fake's folders, ties its clock to a
 * test clock and hands out session numbers from 123456 upward, so file names and log lines can be
 * compared exactly. Where an exchange is needed, a test starts the fake with a script of answers
 * before it sends anything. Since numbers are used up in sending order, swapping two sends changes
 * the expected names.
 */
#include "sat/integrator/KvIntegrador.h"

#include "IntegradorFalso.h"
#include "RelogioDeTeste.h"
#include "TextoDaFalha.h"
#include "base/Cp1252.h"
#include "sat/integrator/KvVFPe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

const QString Chave = QStringLiteral("0b7d1c2e-9f3a-4e5b-8c6d-a1b2c3d4e5f6");

QStringList Arquivos(const QString& pasta)
{
    // Sorting by name puts capitals before small letters, an order the lists of backup files below
    // rely on. A folder that does not exist gives an empty list, just like an empty one.
    return QDir(pasta).entryList(QDir::Files, QDir::Name);
}

QString Ler(const QString& caminho)
{
    // A file that cannot be opened reads as an empty text, so a check that something is absent
    // proves little unless another check finds something present.
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? DeCp1252(f.readAll()) : QString();
}

// Every file under a folder, read.
QString TodasAsCopias(const QString& pasta)
{
    QString r;
    QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        r += Ler(it.next()) + QLatin1Char('\n');
    return r;
}

class Integrador : public ::testing::Test {
protected:
    void SetUp() override
    {
        i.SetPastaInput(f.Entrada());
        i.SetPastaOutput(f.Saida());
        // The date is fixed at 2024-03-05 14:07:09, which is where 20240305140709 in the file
        // names and 05/03/24 in the log come from.
        relogio.LigarSoAData(i.ComandoIntegrador().Relogio);
        // The number is handed out before the increment, so the first command of a test is 123456
        // and the second 123457.
        i.OnGetNumeroSessao = [this](int& n) { n = proximaSessao++; };
        // Every line is recorded, then tratado tells the client whether the handler has dealt with
        // it. With tomarLog left false, a line may still go on to the log file.
        i.OnGravarLog = [this](const QString& l, bool& tratado) {
            log << l;
            tratado = tomarLog;
        };
    }

    // Prepares a command without sending it. Clear comes first so that nothing of the previous
    // command is left when the new component, method and parameters are set.
    void Comando(const QString& metodo, const QStringList& parametros = {})
    {
        i.Clear();
        i.NomeComponente = QStringLiteral("MF-e");
        i.SetNomeMetodo(metodo, false);
        i.Parametros = parametros;
    }

    IntegradorFalso f;
    TKvIntegrador i;
    RelogioDeTeste relogio;
    QStringList log;
    bool tomarLog = false;
    int proximaSessao = 123456;
};

// One command and its expected outcome. roteiro is the fake's script line, respostas is the answer
// split at each "|", and a non-empty erro means the send must throw, in which case the other two
// are not looked at.
struct CasoEnvio {
    const char* roteiro;
    const char* resultado; // "*": the whole answer
    QStringList respostas;
    const char* erro;
};

} // namespace

TEST_F(Integrador, EnviarPeloIntegradorFalso)
{
    // The order matters, because the n-th script line answers the n-th command. "1|2|3|" must give
    // four parts, the last one empty, so a closing separator counts. A bare "retorno" carries no
    // text and is an error, not an empty answer. The @ options vary the encoding, the writing in
    // parts and the delay, and the result must be the same as for a plain answer.
    const CasoEnvio casos[] = {
        {"retorno 06000|Emitido|0000|fim", "06000|Emitido|0000|fim", {"06000", "Emitido", "0000", "fim"}, ""},
        {"retorno 1|2|3|", "1|2|3|", {"1", "2", "3", ""}, ""},
        {"ee Falha no Integrador", "*", {}, ""},
        {"resposta 0|ok", "0|ok", {"0", "ok"}, ""},
        {"erro Falhou", "", {}, "<Erro>Falhou</Erro>"},
        {"retorno", "", {}, "Sem resposta do Integrador"},
        {"retorno \\\"06000|x", "06000|x", {"06000", "x"}, ""},
        {"retorno @utf8 Sessão|ação", "Sessão|ação", {"Sessão", "ação"}, ""},
        {"retorno @utf16 Sessão|ação", "Sessão|ação", {"Sessão", "ação"}, ""},
        {"retorno Sessão", "Sessão", {"Sessão"}, ""},
        {"retorno @partes=300 inteira|em|duas|partes",
         "inteira|em|duas|partes",
         {"inteira", "em", "duas", "partes"},
         ""},
        {"retorno @atraso=100 atrasada", "atrasada", {"atrasada"}, ""},
    };
    QStringList roteiro;
    for (const auto& c : casos)
        roteiro << QString::fromUtf8(c.roteiro);
    // Another session's answer waits in the output folder the whole time.
    QFile outra(f.Saida() + "alheia.xml");
    ASSERT_TRUE(outra.open(QIODevice::WriteOnly));
    outra.write("<Integrador><Identificador><Valor>999</Valor></Identificador><retorno>alheia</retorno></Integrador>");
    // Closed before the fake starts, so that the content is on disk when the client first looks.
    // Its number, 999, matches none of the twelve sessions used here, 123456 to 123467.
    outra.close();
    ASSERT_TRUE(f.Iniciar(roteiro));

    for (const auto& c : casos) {
        SCOPED_TRACE(c.roteiro);
        Comando(QStringLiteral("ConsultarSAT"), {QStringLiteral("codigoDeAtivacao=12345678")});
        QString r;
        const QString erro = TextoDaFalha<EIntegradorException>([&] { r = i.Enviar(true); });
        EXPECT_EQ(erro, QString::fromUtf8(c.erro));
        // After a failure r was never assigned, so only the message and the last log line, which
        // puts the class name in front of it, are compared.
        if (*c.erro) {
            EXPECT_EQ(log.last(), QStringLiteral("EIntegradorException: ") + erro);
            continue;
        }
        // An EE answer comes back as the whole XML instead of the text of its "retorno", so the
        // caller can see the code.
        if (qstrcmp(c.resultado, "*") == 0) {
            EXPECT_EQ(r, i.UltimaResposta());
            EXPECT_TRUE(r.contains(QStringLiteral("<Codigo>EE</Codigo>")));
            EXPECT_TRUE(r.contains(QStringLiteral("ignorado"))); // its "retorno" is not taken
        } else {
            EXPECT_EQ(r, QString::fromUtf8(c.resultado));
            EXPECT_EQ(i.Respostas(), c.respostas);
        }
    }
    // Each command was taken from the input folder and each answer of its own removed from the
    // output folder. The other session's file must survive all twelve exchanges.
    EXPECT_EQ(Arquivos(f.Entrada()), QStringList());
    EXPECT_EQ(Arquivos(f.Saida()), QStringList{"alheia.xml"});

    // The first command as the Integrador saw it: named by the method, the time and the
    // session, "numeroSessao" first.
    const QStringList diario = f.Diario();
    ASSERT_GE(diario.size(), 6);
    EXPECT_EQ(diario.mid(0, 6),
              QStringList({"visto consultarsat-20240305140709-123456.xml", "componente MF-e", "metodo ConsultarSAT",
                           "sessao 123456", "parametro numeroSessao=123456", "parametro codigoDeAtivacao=12345678"}));
    // The command is written under a .tmp name and then renamed to .xml, the name the fake reports
    // as seen, so it is complete by the time it appears under that name.
    EXPECT_TRUE(
        log.contains(QStringLiteral("Criando arquivo: ") + f.Entrada() + "consultarsat-20240305140709-123456.tmp"));
    EXPECT_TRUE(log.contains(QStringLiteral("Renomeando arquivo: ") + f.Entrada()
                             + "consultarsat-20240305140709-123456.tmp para: " + f.Entrada()
                             + "consultarsat-20240305140709-123456.xml"));
}

TEST_F(Integrador, SemRespostaDestaSessao)
{
    // Another session's answer, then a command taken and never answered.
    ASSERT_TRUE(f.Iniciar({QStringLiteral("outra 999 06000|alheia"), QStringLiteral("nada")}));
    struct Caso {
        const char* marca; // the journal line the clock waits for
        int vezes;
    };
    // The first command is over for the fake once it has written "respondido"; the second is never
    // answered, so the sign is the second "visto", the first one having come from the first
    // command.
    const Caso casos[] = {{"respondido", 1}, {"visto", 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.marca);
        RelogioDeTeste virtual_;
        virtual_.cederAoSistema = true;
        virtual_.Ligar(i.ComandoIntegrador().Relogio);
        // The client's pauses run on virtual time while the fake needs real time. Each pause
        // therefore waits for the journal line, up to 2500 steps of 2 ms, about 5 s. Without this
        // the virtual timeout could run out before the fake had even seen the command.
        virtual_.aoPausar = [&](int) {
            for (int n = 0; n < 2500 && f.Diario(QString::fromLatin1(c.marca)).size() < c.vezes; ++n)
                QThread::msleep(2);
        };
        Comando(QStringLiteral("ConsultarSAT"));
        i.SetTimeout(10);
        // Running out of time raises EComandoIntegradorException with a capital "Resposta", while
        // an answer without text raises EIntegradorException with a small one. Code that compares
        // messages must keep the two apart.
        EXPECT_EQ(TextoDaFalha<EComandoIntegradorException>([&] { i.Enviar(true); }),
                  QStringLiteral("Sem Resposta do Integrador"));
        EXPECT_TRUE(i.ErroTimeout());
        // Even with 10 passed to SetTimeout, the clock must reach at least 25000 ms before the
        // client gives up.
        EXPECT_GE(virtual_.ms, 25000);
        EXPECT_EQ(Arquivos(f.Entrada()), QStringList());
        EXPECT_EQ(Arquivos(f.Saida()).size(), 1); // the other session's, left alone
    }
}

TEST_F(Integrador, ConsultarNumeroSessaoEHomologacao)
{
    ASSERT_TRUE(f.Iniciar({QStringLiteral("retorno 777|08000|Sessão")}));
    // A parameter left over from earlier use. The journal must show only numeroSessao=777, so the
    // query drops what was in the list.
    i.Parametros << QStringLiteral("resto=1");
    EXPECT_EQ(i.ConsultarNumeroSessaoIntegrador(777), QStringLiteral("777|08000|Sessão"));
    EXPECT_EQ(log.first(), QStringLiteral("ConsultarNumeroSessaoIntegrador( 777 )"));
    EXPECT_EQ(f.Diario(QStringLiteral("componente")), QStringList{"ConsultaNumeroSessao"});
    EXPECT_EQ(f.Diario(QStringLiteral("metodo")), QStringList{"numeroSessao"});
    EXPECT_EQ(f.Diario(QStringLiteral("parametro")), QStringList{"numeroSessao=777"});
    // 777 is only the number asked about. The query itself runs under its own session, 123456, and
    // that one stays current.
    EXPECT_EQ(i.NumeroSessao(), 123456);

    // The second argument puts an "H" in front of the method name; with false the name is kept as
    // given.
    i.SetNomeMetodo(QStringLiteral("NfeStatusServico2Soap12"), true);
    EXPECT_EQ(i.NomeMetodo, QStringLiteral("HNfeStatusServico2Soap12"));
    i.SetNomeMetodo(QStringLiteral("NfeStatusServico2Soap12"), false);
    EXPECT_EQ(i.NomeMetodo, QStringLiteral("NfeStatusServico2Soap12"));
}

TEST_F(Integrador, NumeroDaSessao)
{
    // With no handler the client makes its own number, from 0 to 999998. Fifty draws are only a
    // sample of that range.
    i.OnGetNumeroSessao = {};
    for (int n = 0; n < 50; ++n) {
        const int s = i.GerarNumeroSessao();
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 999998);
        EXPECT_EQ(i.NumeroSessao(), s);
    }
    // The handler's number counts only when above 0.
    i.OnGetNumeroSessao = [](int& n) { n = 0; };
    EXPECT_LE(i.GerarNumeroSessao(), 999998);
    // The upper limit binds only the client's own numbers: 1234567 from the handler is taken as it
    // is.
    i.OnGetNumeroSessao = [](int& n) { n = 1234567; };
    EXPECT_EQ(i.GerarNumeroSessao(), 1234567);
}

TEST_F(Integrador, NomeMetodoVazio)
{
    // The fake is not started here: an empty method name must fail before any file is written.
    Comando(QString());
    EXPECT_EQ(TextoDaFalha<EIntegradorException>([&] { i.Enviar(true); }), QStringLiteral("NomeMetodo não definido"));
    EXPECT_EQ(log.last(), QStringLiteral("EIntegradorException: NomeMetodo não definido"));
    EXPECT_EQ(Arquivos(f.Entrada()), QStringList());
}

TEST_F(Integrador, UmSoNumeroSessaoAoReenviar)
{
    ASSERT_TRUE(f.Iniciar({QStringLiteral("retorno ok")}));
    Comando(QStringLiteral("ConsultarSAT"), {QStringLiteral("codigoDeAtivacao=1")});
    i.Enviar(true);
    // Sent again without Clear. The numeroSessao of the first send is replaced, not joined by a
    // second one, so the journal holds two parameters per send, with 123456 and then 123457.
    i.Enviar(true);
    EXPECT_EQ(f.Diario(QStringLiteral("parametro")),
              QStringList({"numeroSessao=123456", "codigoDeAtivacao=1", "numeroSessao=123457", "codigoDeAtivacao=1"}));
}

TEST_F(Integrador, SegredosForaDoLogEDasCopias)
{
    ASSERT_TRUE(f.Iniciar({QStringLiteral("retorno 18000|Trocado"), QStringLiteral("retorno 0|Aprovado")}));
    // With no handler, the lines go to ArqLOG. The file and the backup folder are set before
    // Comando, whose Clear leaves both in place.
    i.OnGravarLog = {};
    i.ArqLOG = f.Raiz() + "integrador.log";
    i.SetPastaBackup(f.Backup());
    Comando(QStringLiteral("TrocarCodigoDeAtivacao"),
            {QStringLiteral("codigoDeAtivacao=Atual12345"), QStringLiteral("opcao=1"),
             QStringLiteral("novoCodigo=Novo67890"), QStringLiteral("confNovoCodigo=Novo67890")});
    EXPECT_EQ(i.Enviar(true), QStringLiteral("18000|Trocado"));
    TEnviarPagamento p;
    p.ChaveAcessoValidador = Chave;
    p.ChaveRequisicao = QStringLiteral("req-1");
    const auto resposta = i.EnviarPagamento(p);
    EXPECT_EQ(resposta->Retorno, QStringLiteral("0|Aprovado"));

    // The Integrador got the real values.
    EXPECT_TRUE(f.Diario(QStringLiteral("parametro")).contains("novoCodigo=Novo67890"));
    EXPECT_TRUE(f.Diario(QStringLiteral("parametro")).contains("chaveAcessoValidador=" + Chave));

    const QString logTexto = Ler(i.ArqLOG);
    const QString copias = TodasAsCopias(f.Backup());
    // The log and the copies must both hide the secrets. The two checks for the masked parameters
    // also keep the test from passing on an empty log or an empty backup folder.
    for (const QString& texto : {logTexto, copias}) {
        EXPECT_FALSE(texto.contains(QStringLiteral("Atual12345")));
        EXPECT_FALSE(texto.contains(QStringLiteral("Novo67890")));
        EXPECT_FALSE(texto.contains(Chave));
        EXPECT_TRUE(texto.contains(QStringLiteral("<Nome>novoCodigo</Nome><Valor>********</Valor>")));
        EXPECT_TRUE(texto.contains(QStringLiteral("<Nome>chaveAcessoValidador</Nome><Valor>********</Valor>")));
    }
    // The VFP-e request is logged under its exchange's name; its files carry no time stamp.
    EXPECT_TRUE(logTexto.contains(QStringLiteral(" - EnviarPagamento( <Integrador>")));
    EXPECT_TRUE(logTexto.contains(QStringLiteral("<Nome>ChaveRequisicao</Nome><Valor>req-1</Valor>")));
    EXPECT_EQ(f.Diario(QStringLiteral("visto")).last(), QStringLiteral("enviarpagamento-123457.xml"));
    // Copies go into a folder named after the day. Requests keep their small-letter file name,
    // while answers use the method's own spelling plus "-resposta-" and the session, so the
    // answers sort first.
    EXPECT_EQ(
        Arquivos(f.Backup() + "20240305"),
        QStringList({"EnviarPagamento-resposta-123457.xml", "TrocarCodigoDeAtivacao-20240305140709-resposta-123456.xml",
                     "enviarpagamento-123457.xml", "trocarcodigodeativacao-20240305140709-123456.xml"}));
    // Each line: "dd/mm/yy hh:nn:ss:zzz - " and the text.
    EXPECT_TRUE(logTexto.startsWith(QStringLiteral("05/03/24 14:07:09:000 - Sessão: 123456, Dados: <Integrador>")));
    EXPECT_TRUE(logTexto.endsWith(QStringLiteral("\r\n")));
}

TEST_F(Integrador, HandlerQueTomaOLog)
{
    ASSERT_TRUE(f.Iniciar({QStringLiteral("retorno ok")}));
    tomarLog = true;
    i.ArqLOG = f.Raiz() + "integrador.log";
    Comando(QStringLiteral("AtivarMFe"), {QStringLiteral("codigoDeAtivacao=Segredo1")});
    i.Enviar(true);
    // Once the handler says it took the line, nothing is written to ArqLOG, not even an empty
    // file. What the handler receives is already masked, as the next checks show.
    EXPECT_FALSE(QFile::exists(i.ArqLOG));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("Segredo1")));
    EXPECT_TRUE(log.join(QLatin1Char('\n')).contains(QStringLiteral("RespostaIntegrador: ")));
}

TEST_F(Integrador, TrocasDoValidador)
{
    ASSERT_TRUE(f.Iniciar({QStringLiteral("retorno 1"), QStringLiteral("retorno 2"), QStringLiteral("retorno 3")}));
    TStatusPagamento s;
    s.ChaveAcessoValidador = Chave;
    EXPECT_EQ(i.EnviarStatusPagamento(s)->Retorno, QStringLiteral("1"));
    // The session number is written back into the caller's request, so the caller can tell
    // afterwards which session it went out under.
    EXPECT_EQ(s.Identificador, 123456);
    TVerificarStatusValidador v;
    EXPECT_EQ(i.VerificarStatusValidador(v)->Retorno, QStringLiteral("2"));
    TRespostaFiscal rf;
    const auto fiscal = i.RespostaFiscal(rf);
    EXPECT_EQ(fiscal->IdRespostaFiscal, QStringLiteral("3"));
    // Third exchange, third number: 123456 + 2. For this type the text of "retorno" lands in
    // IdRespostaFiscal.
    EXPECT_EQ(fiscal->IntegradorResposta.Identificador, 123458);
    EXPECT_EQ(f.Diario(QStringLiteral("visto")),
              QStringList({"enviarstatuspagamento-123456.xml", "verificarstatusvalidador-123457.xml",
                           "respostafiscal-123458.xml"}));
    EXPECT_EQ(f.Diario(QStringLiteral("componente")), QStringList({"VFP-e", "VFP-e", "VFP-e"}));
    EXPECT_EQ(f.Diario(QStringLiteral("metodo")),
              QStringList({"EnviarStatusPagamento", "VerificarStatusValidador", "RespostaFiscal"}));
}
