/*
 * Tests the SAT component TKvSAT from its settings to its commands, log lines and saved files. A
 * command is answered either by an event handler set in the test or by a fake library, which takes
 * its answers from a script file and records the calls it gets in a diary file. The fixture finds
 * that library through an environment variable, gives both files a temporary folder and collects
 * the log lines in a list. Answers are fields separated by bars, beginning with the session number
 * and the return code, and many tests check how the component reacts when one of those fields is
 * different, short or unreadable.
 */
#include "CFeTeste.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeCanc.h"
#include "sat/comp/KvSAT.h"
#include "base/Programa.h"
#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeSSL.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::cfe::teste::ChaveAutorizado;
using kalvo::cfe::teste::LerAmostra;

namespace {

// An empty result means that f raised no EKvSATErro, so comparing with an empty string asserts
// success. Exceptions outside that class pass through and fail the test.
QString Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EKvSATErro& e) {
        return e.mensagem();
    }
    return {};
}

// A component on the fake library, its commands answered by handlers unless a test says otherwise.
class ComponenteSAT : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the variables with the paths are set before the library is loaded,
        // and the model and library name before Inicializar, which needs both.
        ASSERT_TRUE(pasta.isValid());
        diario = pasta.filePath(QStringLiteral("diario.txt"));
        qputenv("KALVO_SAT_DIARIO", QFile::encodeName(diario));
        qputenv("KALVO_SAT_ROTEIRO", QFile::encodeName(pasta.filePath(QStringLiteral("roteiro.txt"))));
        sat.SetModelo(TKvSATModelo::satDinamico_cdecl);
        sat.SetNomeDLL(qEnvironmentVariable("KALVO_SAT_FALSO"));
        // This code is what the tests look for in the library's diary and must not find in the
        // log.
        sat.OnGetcodigoDeAtivacao = [](QByteArray& c) { c = "SEGREDO123"; };
        sat.OnGravarLog = [this](const QString& l, bool& tratado) {
            log << l;
            // Marking the line as handled keeps it out of the log file; ArquivoDeLog replaces this
            // handler to test that file.
            tratado = true;
        };
        // With a layout version set, Inicializar has no need to ask the equipment for one.
        // VersaoDoLayoutDoEquipamento covers the value 0.
        sat.Config.infCFe_versaoDadosEnt = 0.08;
        sat.Inicializar();
        // Lines logged while starting up are dropped, so that tests can count those of their own
        // commands.
        log.clear();
    }
    void TearDown() override
    {
        // The environment belongs to the whole process and would otherwise still point at this
        // test's folder.
        qunsetenv("KALVO_SAT_DIARIO");
        qunsetenv("KALVO_SAT_ROTEIRO");
    }
    QByteArray Diario()
    {
        QFile f(diario);
        // A missing diary reads as empty, which is what a test sees when no call has reached the
        // library.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The fake library's answers, one "Function=answer" a line.
    void Roteiro(const QByteArray& texto)
    {
        QFile f(pasta.filePath(QStringLiteral("roteiro.txt")));
        // Truncating means each call replaces the whole script; answers set earlier are gone.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    QStringList Arquivos(const QString& sub)
    {
        return QDir(pasta.filePath(sub)).entryList(QDir::Files, QDir::Name);
    }
    void Responder(const QString& resposta)
    {
        // The answer is captured by value, so the handler can outlive the caller's string. With it
        // in place a sale does not go to the library.
        sat.OnEnviarDadosVenda = [resposta](const QString&, QString& r) { r = resposta; };
    }
    static QString Venda6000(int sessao, const QByteArray& xml)
    {
        // An authorised sale: the coupon in base64 is the seventh field and the key the ninth. The
        // session is a parameter because the component compares it with the one it sent.
        return QStringLiteral("%1|06000|0000|Emitido com sucesso + conteúdo notas.|||%2|20260310101112|%3|1.00||sig")
            .arg(sessao)
            .arg(QString::fromLatin1(xml.toBase64()), ChaveAutorizado);
    }

    // Declared before sat, so the folder is removed only after the component has been destroyed.
    QTemporaryDir pasta;
    QString diario;
    TKvSAT sat;
    QStringList log;
};

// A name ending in a slash is a folder and gets libsat.so added, after the blanks around it are
// trimmed. Emptying a name that was set gives libsat.so, while an empty name on a new component
// stays empty.
TEST(KvSAT, NomeDLL)
{
    struct Caso { const char* antes; const char* escrito; const char* esperado; };
    const Caso casos[] = {
        {nullptr, "  /opt/sat/  ", "/opt/sat/libsat.so"},
        {nullptr, "/opt/sat/libbema.so", "/opt/sat/libbema.so"},
        {"/opt/x.so", "", "libsat.so"},
        {nullptr, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.escrito);
        TKvSAT sat;
        if (c.antes) sat.SetNomeDLL(QString::fromLatin1(c.antes));
        sat.SetNomeDLL(QString::fromLatin1(c.escrito));
        EXPECT_EQ(sat.NomeDLL(), QString::fromLatin1(c.esperado));
    }
}

// The steps build on each other: no model, a model that lacks its partner component, a library
// that does not exist, then a good one. A failed start leaves the component uninitialised, so the
// library name can be corrected and the start repeated.
TEST(KvSAT, ModeloEInicializacao)
{
    TKvSAT sat;
    EXPECT_EQ(Erro([&] { sat.Inicializar(); }), QStringLiteral("Modelo de SAT não definido"));
    EXPECT_EQ(Erro([&] { sat.ConsultarSAT(); }), QStringLiteral("KvSAT não foi inicializado corretamente"));
    EXPECT_EQ(Erro([&] { sat.SetModelo(TKvSATModelo::mfe_Integrador_XML); }),
              QStringLiteral("Componente KvIntegrador não atribuido a KvSAT"));
    sat.SetModelo(TKvSATModelo::satDinamico_stdcall);
    EXPECT_EQ(sat.ModeloStr(), QStringLiteral("Emulador_SAT_Dinamico"));
    sat.SetNomeDLL(QStringLiteral("/nao/ha/libsat.so"));
    EXPECT_EQ(Erro([&] { sat.Inicializar(); }), QStringLiteral("Arquivo não encontrado: /nao/ha/libsat.so"));
    EXPECT_FALSE(sat.Inicializado());
    sat.SetNomeDLL(qEnvironmentVariable("KALVO_SAT_FALSO"));
    sat.Inicializar();
    EXPECT_TRUE(sat.Inicializado());
    sat.SetModelo(TKvSATModelo::satDinamico_stdcall); // unchanged: allowed
    // While initialised, a different model is refused, though setting the same one again is
    // accepted.
    EXPECT_EQ(Erro([&] { sat.SetModelo(TKvSATModelo::satDinamico_cdecl); }),
              QStringLiteral("Não é possível mudar o Modelo com o SAT Inicializado"));
    // Shutting down must unload the library as well as clear the state.
    sat.DesInicializar();
    EXPECT_FALSE(sat.SAT().BibliotecaCarregada());
}

// A sale answered by the handler. Session 0 is a valid number here and is kept, not replaced by a
// drawn one.
TEST_F(ComponenteSAT, VendaAutorizadaPeloEvento)
{
    sat.OnGetNumeroSessao = [](int& n) { n = 0; };
    Responder(Venda6000(0, LerAmostra("cfe_autorizado_008.xml")));
    const QString texto = sat.EnviarDadosVenda("<CFe><infCFe/></CFe>");
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6000);
    EXPECT_EQ(sat.numeroSessao(), 0);
    EXPECT_EQ(sat.CFe().infCFe.ID, ChaveAutorizado);
    EXPECT_EQ(sat.RespostaComando(), texto);
    // A sale logs two lines more than the other commands: the start of sending and the time taken
    // stand between command and answer.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0], QStringLiteral("NumeroSessao: 0 - Comando: EnviarDadosVenda( <CFe><infCFe/></CFe> )"));
    EXPECT_EQ(log[1], QStringLiteral("  Inicio do Envio"));
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("  Tempo de Processamento: "))) << log[2].toStdString();
    EXPECT_EQ(log[3], QStringLiteral("NumeroSessao: 0 - Resposta:") + texto);
    // An empty diary proves that the handler took the place of the library call.
    EXPECT_TRUE(Diario().isEmpty());
    EXPECT_FALSE(sat.AguardandoResposta());
}

// What reaches the handler must declare UTF-8. Without a declaration one is put in front, a
// declaration without encoding is replaced, and one that already says utf-8 stays byte for byte,
// lower case included.
TEST_F(ComponenteSAT, PreparacaoUtf8)
{
    struct Caso { QByteArray entrada, esperado; };
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const Caso casos[] = {
        {"<CFe/>", decl + "<CFe/>"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><CFe/>", "<?xml version=\"1.0\" encoding=\"utf-8\"?><CFe/>"},
        {"<?xml version=\"1.0\"?><CFe>ção</CFe>", decl + "<CFe>ção</CFe>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada.toStdString());
        QString recebido;
        sat.OnEnviarDadosVenda = [&](const QString& dados, QString& r) {
            recebido = dados;
            // A refusal is enough, as an authorised answer would have to carry a coupon.
            r = QStringLiteral("1|06001|1000|Rejeitado|0|");
        };
        sat.EnviarDadosVenda(c.entrada);
        EXPECT_EQ(recebido.toUtf8(), c.esperado);
    }
}

// Two refusals made before anything is sent: blank sale data, and a command given while another is
// waiting.
TEST_F(ComponenteSAT, Recusas)
{
    bool sorteou = false;
    sat.OnGetNumeroSessao = [&](int&) { sorteou = true; };
    EXPECT_EQ(Erro([&] { sat.EnviarDadosVenda("   "); }), QStringLiteral("Parâmetro: \"dadosVenda\" não informado"));
    // The data is checked before the session number is drawn, so a refused call uses up no number.
    EXPECT_FALSE(sorteou);
    sat.OnGetNumeroSessao = [](int& n) { n = 77; };
    QString ocupado;
    sat.OnEnviarDadosVenda = [&](const QString&, QString& r) {
        // The handler runs while the sale is still waiting, so this second command meets the busy
        // check. Erro catches the refusal here, and the sale of session 77 goes on to its end.
        ocupado = Erro([&] { sat.ConsultarSAT(); });
        r = QStringLiteral("77|06001|1000|x|0|");
    };
    sat.EnviarDadosVenda("<CFe/>");
    EXPECT_EQ(ocupado, QStringLiteral("SAT ocupado!\r\nAguardando resposta da sessão 77"));
}

// Code 6000 without a usable coupon is an error whose text still says that the sale was
// authorised. The first answer has too few fields, the second has a seventh field that is not
// base64.
TEST_F(ComponenteSAT, VendaSemCFeLegivel)
{
    sat.OnGetNumeroSessao = [](int& n) { n = 5; };
    for (const QString& resposta : {QStringLiteral("5|06000|0000|ok|0|"), QStringLiteral("5|06000|0000|ok|||!!!nao-base64")}) {
        SCOPED_TRACE(resposta.toStdString());
        Responder(resposta);
        EXPECT_EQ(Erro([&] { sat.EnviarDadosVenda("<CFe/>"); }),
                  QStringLiteral("O SAT autorizou a venda (sessão 5), mas a resposta não trouxe o CF-e."));
        // The raw answer stays available and logged even though the call raised.
        EXPECT_EQ(sat.RespostaComando(), resposta);
        EXPECT_TRUE(log.contains(QStringLiteral("NumeroSessao: 5 - Resposta:") + resposta));
    }
}

// A SAT that formats its answer, the attributes of infCFe on lines of their own: the sale it
// authorised is taken as authorised, with its key.
TEST_F(ComponenteSAT, VendaComAtributosEmOutrasLinhas)
{
    QByteArray xml = LerAmostra("cfe_autorizado_008.xml");
    // Only the white space before the two attributes changes; the sample's values stay as they
    // were, so the key must come out the same.
    xml.replace("<infCFe versao=", "<infCFe\r\n\tversao=");
    xml.replace(" Id=\"CFe", "\n\tId=\"CFe");
    sat.OnGetNumeroSessao = [](int& n) { n = 11; };
    Responder(Venda6000(11, xml));
    EXPECT_EQ(Erro([&] { sat.EnviarDadosVenda("<CFe/>"); }), QString());
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6000);
    EXPECT_EQ(sat.CFe().infCFe.ID, ChaveAutorizado);
}

// The sale is authorised but its Id is not a key, so it must not become part of a file name. The
// document still loads and the command succeeds; what is left out is the file, and the log says
// so.
TEST_F(ComponenteSAT, IdForaDaChaveNaoGravaArquivo)
{
    QByteArray xml = LerAmostra("cfe_autorizado_008.xml");
    xml.replace("Id=\"CFe" + ChaveAutorizado.toLatin1() + "\"", "Id=\"CFe../../fora\"");
    sat.ConfigArquivos().SalvarCFe = true;
    sat.ConfigArquivos().SetPastaCFeVenda(pasta.filePath(QStringLiteral("vendas")));
    sat.OnGetNumeroSessao = [](int& n) { n = 9; };
    Responder(Venda6000(9, xml));
    sat.EnviarDadosVenda("<CFe/>");
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6000);
    EXPECT_FALSE(sat.CFe().infCFe.ID.isEmpty());
    // The whole temporary folder is searched, not just the sales folder, so a file written beside
    // it would be found too.
    QDirIterator it(pasta.path(), {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.contains(QStringLiteral("não gravado")); }));
}

// The sale goes out as session 10 and is answered as session 8. With checking off the difference
// is just logged; with checking on, the component asks the equipment for session 10 and uses that
// answer.
TEST_F(ComponenteSAT, VerificacaoDaSessao)
{
    struct Caso {
        const char* nome;
        bool validar;
        QStringList respostas; // the sale's answer, then the chased session's
        const char* erro;
        const char* linha;
    };
    const Caso casos[] = {
        {"divergente so registrada", false, {QStringLiteral("8|06001|1000|x|0|")}, "",
         "   ERRO: Sessao retornada pelo SAT [8], diferente da enviada [10]."},
        {"perseguida e recuperada", true, {QStringLiteral("8|06001|1000|x|0|"), QStringLiteral("10|06001|1000|x|0|")}, "",
         "   Sessao [10] recuperada com sucesso"},
        {"tentativas esgotadas", true, {QStringLiteral("8|06001|1000|x|0|"), QStringLiteral("8|06001|1000|x|0|")},
         "ERRO: Sessao retornada pelo SAT [8], diferente da enviada [11].", "   Consultando Sessao [10], tentativa: 1"},
        {"sessao perseguida sem resposta", true, {QStringLiteral("8|06001|1000|x|0|"), QStringLiteral("11|11003|x")},
         "ERRO: SAT nao respondeu a sessao [10]", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        log.clear();
        sat.ValidarNumeroSessaoResposta = c.validar;
        // Restarted for each case, so the sale takes 10 and the query that follows takes 11.
        int proxima = 10;
        sat.OnGetNumeroSessao = [&](int& n) { n = proxima++; };
        Responder(c.respostas[0]);
        sat.OnConsultarNumeroSessao = [&](const QString& n, QString& r) {
            EXPECT_EQ(n, QStringLiteral("10"));
            // The first case has one answer; value(1) would then give an empty string where an
            // index would be out of range.
            r = c.respostas.value(1);
        };
        EXPECT_EQ(Erro([&] { sat.EnviarDadosVenda("<CFe/>"); }), QString::fromLatin1(c.erro));
        // An empty expected line means that the case checks the error alone.
        if (*c.linha) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.linha))) << log.join(u'\n').toStdString();
        }
        // The wait must end on the paths that raise too, or the next command would be refused as
        // busy.
        EXPECT_FALSE(sat.AguardandoResposta());
    }
}

// The fifth field is the message's code and the sixth its text. Code 0 raises no event, so of the
// two queries only the one with 12 is seen.
TEST_F(ComponenteSAT, MensagemSEFAZ)
{
    std::vector<std::pair<int, QString>> vistas;
    sat.OnMensagemSEFAZ = [&](int cod, const QString& m) { vistas.emplace_back(cod, m); };
    sat.OnGetNumeroSessao = [](int& n) { n = 3; };
    sat.OnConsultarSAT = [](QString& r) { r = QStringLiteral("3|08000|0000|SAT em operação|0|"); };
    sat.ConsultarSAT();
    sat.OnConsultarSAT = [](QString& r) { r = QStringLiteral("3|08000|0000|SAT em operação|12|Aviso"); };
    sat.ConsultarSAT();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0], std::make_pair(12, QStringLiteral("Aviso")));
}

// The same sale through the library, where the activation code and the character encodings come
// into play.
TEST_F(ComponenteSAT, VendaNaBibliotecaFalsa)
{
    QFile roteiro(pasta.filePath(QStringLiteral("roteiro.txt")));
    ASSERT_TRUE(roteiro.open(QIODevice::WriteOnly));
    // The fake puts the number it was called with in place of {sessao}, so the answer matches
    // whatever session the component sends.
    roteiro.write("EnviarDadosVenda=" + Venda6000(0, LerAmostra("cfe_autorizado_008.xml")).replace(
                                            QStringLiteral("0|06000"), QStringLiteral("{sessao}|06000")).toLatin1() +
                  "\nConsultarSAT={sessao}|08000|SAT em opera\xe7\xe3o\n");
    roteiro.close();
    sat.OnGetNumeroSessao = [](int& n) { n = 4321; };
    sat.EnviarDadosVenda(QByteArray("<CFe><x>ação</x></CFe>"));
    EXPECT_EQ(sat.CFe().infCFe.ID, ChaveAutorizado);
    // The script holds ç and ã as single bytes, e7 and e3; the component has to decode them into
    // the right text.
    EXPECT_EQ(sat.ConsultarSAT(), QStringLiteral("4321|08000|SAT em operação"));
    const QByteArray diario = Diario();
    // The sale reaches the library in UTF-8 with the declaration added, after the session and the
    // activation code.
    EXPECT_TRUE(diario.contains("EnviarDadosVenda|4321|SEGREDO123|<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><x>ação</x></CFe>\n"));
    // ConsultarSAT passes the session alone, with no activation code.
    EXPECT_TRUE(diario.contains("\nConsultarSAT|4321\n"));
    for (const QString& l : log) EXPECT_FALSE(l.contains(QStringLiteral("SEGREDO123")));
}

// Builds a status answer of 27 fields, or 28 with the optional one, which moves the five after it
// by one place. The reader has to tell the two lengths apart, or dates and state would be read
// from the wrong fields.
QString Status10000(bool comListaFinal, const QString& versao, const QString& estado)
{
    QStringList f = {QStringLiteral("3"), QStringLiteral("10000"), QStringLiteral("0000"), QStringLiteral("Resposta com Sucesso"),
                     QString(), QStringLiteral("900004019"), QStringLiteral("DHCP"), QStringLiteral("10.0.0.2"),
                     QStringLiteral("00:11:22:33:44:55"), QStringLiteral("255.255.255.0"), QStringLiteral("10.0.0.1"),
                     QStringLiteral("8.8.8.8"), QStringLiteral("8.8.4.4"), QStringLiteral("conectado"), QStringLiteral("MEDIO"),
                     QStringLiteral("4 GB"), QStringLiteral("1 GB"), QStringLiteral("20260310101112"), QStringLiteral("01.00.00"),
                     versao, ChaveAutorizado, QStringLiteral("000001")};
    if (comListaFinal) f << QStringLiteral("000999");
    // The "xx" sits where a date and time belongs, to show that an unreadable one gives an invalid
    // QDateTime and no error.
    f << QStringLiteral("20260310090000") << QStringLiteral("xx") << QStringLiteral("20250101000000")
      << QStringLiteral("20300101000000") << estado;
    return f.join(u'|');
}

// The state comes as a name or as a number, and both forms must give the enum value. The short and
// the long answer are both used.
TEST_F(ComponenteSAT, StatusOperacional)
{
    struct Caso { bool listaFinal; const char* estado; TKvSATEstadoOperacao esperado; };
    const Caso casos[] = {
        {false, "BLOQUEIO_SEFAZ", TKvSATEstadoOperacao::opBLOQUEIO_SEFAZ},
        {true, "3", TKvSATEstadoOperacao::opBLOQUEIO_AUTONOMO},
        {true, "7", TKvSATEstadoOperacao::opDESBLOQUEADO},
    };
    sat.OnGetNumeroSessao = [](int& n) { n = 3; };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estado);
        const QString resposta = Status10000(c.listaFinal, QStringLiteral("0.08"), QString::fromLatin1(c.estado));
        sat.OnConsultaStatusOperacional = [&](QString& r) { r = resposta; };
        sat.ConsultarStatusOperacional();
        EXPECT_EQ(sat.Status.NSERIE, QStringLiteral("900004019"));
        EXPECT_EQ(sat.Rede.tipoLan, TTipoLan::lanDHCP);
        EXPECT_EQ(sat.Rede.lanIP, QStringLiteral("10.0.0.2"));
        EXPECT_EQ(sat.Rede.lanDNS2, QStringLiteral("8.8.4.4"));
        EXPECT_EQ(sat.Status.STATUS_LAN, TKvSATStatusLan::lanCONECTADO);
        EXPECT_EQ(sat.Status.NIVEL_BATERIA, TKvSATNivelBateria::batMEDIO);
        // Without the optional field LISTA_FINAL must be empty. This also shows that nothing stays
        // from an earlier answer or slips in from the next field.
        EXPECT_EQ(sat.Status.LISTA_FINAL, c.listaFinal ? QStringLiteral("000999") : QString());
        EXPECT_EQ(sat.Status.DH_CFe, QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        EXPECT_FALSE(sat.Status.DH_ULTIMA.isValid());
        EXPECT_EQ(sat.Status.CERT_VENCIMENTO, QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
        EXPECT_EQ(sat.Status.ESTADO_OPERACAO, c.esperado);
    }
}

// The version may have a comma or a point. An argument of 0 asks for no minimum; otherwise the
// equipment's version must reach it, so 0.08 satisfies 0.07 but 0.07 does not satisfy 0.08.
TEST_F(ComponenteSAT, VerificarVersaoSAT)
{
    struct Caso { const char* versao; double pedida; double esperada; const char* erro; };
    const Caso casos[] = {
        {"0,08", 0, 0.08, ""},
        {"0.08", 0.07, 0.08, ""},
        {"x", 0, 0, "VerificarVersaoSAT: Falha ao ler versão do SAT"},
        {"0.07", 0.08, 0, "VerificarVersaoSAT: SAT não suporta a versão [0.080000]"},
    };
    sat.OnGetNumeroSessao = [](int& n) { n = 3; };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        const QString resposta = Status10000(false, QString::fromLatin1(c.versao), QStringLiteral("0"));
        sat.OnConsultaStatusOperacional = [&](QString& r) { r = resposta; };
        double v = 0;
        // On an error v keeps the 0 it was given, which is the value those cases expect.
        EXPECT_EQ(Erro([&] { v = sat.VerificarVersaoSAT(c.pedida); }), QString::fromUtf8(c.erro));
        EXPECT_DOUBLE_EQ(v, c.esperada);
    }
    // A return code other than 10000 is reported as a failed query, before the version is looked
    // at.
    sat.OnConsultaStatusOperacional = [](QString& r) { r = QStringLiteral("3|10001|x"); };
    EXPECT_EQ(Erro([&] { sat.VerificarVersaoSAT(); }), QStringLiteral("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional"));
}

// Three overloads give the same log as bytes, as lines and as a file. The log comes in base64 in
// the sixth field.
TEST_F(ComponenteSAT, ExtrairLogs)
{
    sat.OnGetNumeroSessao = [](int& n) { n = 3; };
    sat.OnExtrairLogs = [](QString& r) { r = QStringLiteral("3|15000|0000|Transferência completa||") + QString::fromLatin1(QByteArray("linha 1\r\nlinha 2\r\n").toBase64()); };
    QByteArray bytes = "antigo";
    sat.ExtrairLogs(bytes);
    EXPECT_EQ(bytes, QByteArray("linha 1\r\nlinha 2\r\n"));
    QStringList linhas;
    sat.ExtrairLogs(linhas);
    // The line end after the last line does not make a third, empty entry.
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("linha 1"), QStringLiteral("linha 2")}));
    const QString arquivo = pasta.filePath(QStringLiteral("logs.txt"));
    sat.ExtrairLogs(arquivo);
    EXPECT_TRUE(QFile::exists(arquivo));
    // Removed so that the later check can tell that a failed transfer creates no file.
    QFile::remove(arquivo);
    sat.OnExtrairLogs = [](QString& r) { r = QStringLiteral("3|15002|1999|Erro ao transferir|0|"); };
    bytes = "antigo";
    sat.ExtrairLogs(bytes);
    // On a failure the byte overload leaves the caller's buffer alone and raises nothing; the file
    // overload below raises the equipment's message.
    EXPECT_EQ(bytes, QByteArray("antigo"));
    EXPECT_EQ(Erro([&] { sat.ExtrairLogs(arquivo); }), QStringLiteral("Erro ao transferir"));
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(Erro([&] { sat.ExtrairLogs(QStringLiteral(" ")); }), QStringLiteral("Nome para Arquivo de Log não especificado"));
}

// Without arguments the cancellation is built from the sale held in memory, so its key must appear
// in the data sent. The answer then fills CFeCanc: chCanc names the cancelled sale and ID is the
// cancellation's own key.
TEST_F(ComponenteSAT, CancelarUltimaVendaDaMemoria)
{
    sat.CFe().SetXMLString(LerAmostra("cfe_autorizado_008.xml"));
    sat.OnGetNumeroSessao = [](int& n) { n = 8; };
    QString enviado;
    sat.OnCancelarUltimaVenda = [&](const QString& dados, QString& r) {
        enviado = dados;
        r = QStringLiteral("8|07000|0000|Cupom cancelado||0|") +
            QString::fromLatin1(LerAmostra("cfecanc_autorizado_008.xml").toBase64());
    };
    sat.CancelarUltimaVenda();
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 7000);
    EXPECT_TRUE(enviado.contains(QStringLiteral("CFe") + ChaveAutorizado)) << enviado.toStdString();
    EXPECT_EQ(sat.CFeCanc().infCFe.chCanc, QStringLiteral("CFe") + ChaveAutorizado);
    EXPECT_EQ(sat.CFeCanc().infCFe.ID, kalvo::cfe::teste::ChaveCancelamento);
    // With arguments, key and data are checked separately, so the message names the one that is
    // blank.
    EXPECT_EQ(Erro([&] { sat.CancelarUltimaVenda(" ", "<x/>"); }), QStringLiteral("Parâmetro: \"chave\" não informado"));
    EXPECT_EQ(Erro([&] { sat.CancelarUltimaVenda("CFe1", " "); }),
              QStringLiteral("Parâmetro: \"dadosCancelamento\" não informado"));
}

// Empty data means the settings in Rede are sent. XML passed by the caller is sent instead and
// also loaded into Rede.
TEST_F(ComponenteSAT, ConfigurarInterfaceDeRede)
{
    sat.Rede.tipoLan = TTipoLan::lanIPFIX;
    sat.Rede.lanIP = QStringLiteral("192.168.0.9");
    sat.ConfigurarInterfaceDeRede("");
    const QByteArray diario = Diario();
    EXPECT_TRUE(diario.contains("<tipoLan>IPFIX</tipoLan>")) << diario.toStdString();
    EXPECT_TRUE(diario.contains("<lanIP>192.168.0.9</lanIP>"));
    sat.ConfigurarInterfaceDeRede("<config><tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan></config>");
    EXPECT_EQ(sat.Rede.tipoLan, TTipoLan::lanDHCP);
    // The XML had no lanIP, so the old address remains in the field; with DHCP it is left out when
    // the XML is generated.
    EXPECT_EQ(sat.Rede.lanIP, QStringLiteral("192.168.0.9"));
    EXPECT_FALSE(sat.Rede.GerarXML().contains("lanIP"));
}

TEST_F(ComponenteSAT, LerLoteCFe)
{
    // The QFile is closed when the lambda returns, so the text is on disk before LerLoteCFe opens
    // the path.
    auto escrever = [this](const QString& nome, const QByteArray& texto) {
        QFile f(pasta.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        return f.fileName();
    };
    // A declaration is allowed only at the very start of an XML document, so it has to go before a
    // coupon is placed inside a batch.
    auto semDeclaracao = [](QByteArray x) { return x.mid(x.indexOf("?>") + 2).trimmed(); };
    const QByteArray cfe = semDeclaracao(LerAmostra("cfe_autorizado_008.xml"));
    const QByteArray canc = semDeclaracao(LerAmostra("cfecanc_autorizado_008.xml"));
    sat.CFe().ide.numeroCaixa = 42; // the document in memory is kept
    sat.ConfigArquivos().SetPastaCFeVenda(pasta.filePath(QStringLiteral("vendas")));
    // The second argument asks for the coupons to be saved. Both copies have the same key and so
    // share one file name.
    EXPECT_TRUE(sat.LerLoteCFe(escrever(QStringLiteral("v.xml"), "<LoteCFe>" + cfe + "\n" + cfe + "</LoteCFe>"), true));
    ASSERT_EQ(sat.LoteCFe.size(), 2u);
    EXPECT_EQ(sat.LoteCFe[1]->infCFe.ID, ChaveAutorizado);
    EXPECT_EQ(sat.CFe().ide.numeroCaixa, 42);
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("vendas/AD")) + ChaveAutorizado + QStringLiteral(".xml")));
    EXPECT_TRUE(sat.LerLoteCFe(escrever(QStringLiteral("c.xml"), "<LoteCFeCanc>" + canc + "</LoteCFeCanc>")));
    ASSERT_EQ(sat.LoteCFeCanc.size(), 1u);
    // Loading a batch of cancellations empties the list of sales from the batch before.
    EXPECT_TRUE(sat.LoteCFe.empty());
    // A closing tag without its opening one is no batch: the call returns false and does not
    // raise.
    EXPECT_FALSE(sat.LerLoteCFe(escrever(QStringLiteral("n.xml"), cfe + "</LoteCFe>")));
    QByteArray ruim = cfe;
    ruim.replace("Id=\"CFe" + ChaveAutorizado.toLatin1() + "\"", "Id=\"CFe../x\"");
    sat.ConfigArquivos().SetPastaCFeVenda(pasta.filePath(QStringLiteral("outras")));
    // The good coupon comes first and still is not saved: one bad Id refuses the batch before the
    // output folder is even created.
    EXPECT_THROW(sat.LerLoteCFe(escrever(QStringLiteral("r.xml"), "<LoteCFe>" + cfe + ruim + "</LoteCFe>"), true), EKvSATErro);
    EXPECT_FALSE(QDir(pasta.filePath(QStringLiteral("outras"))).exists());
}


// A small schema: CFe must hold one infCFe, whose attribute versaoDadosEnt is required and must be
// a decimal.
const char* const EsquemaPequeno =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
    "<xs:element name=\"CFe\"><xs:complexType><xs:sequence><xs:element name=\"infCFe\"><xs:complexType>"
    "<xs:attribute name=\"versaoDadosEnt\" type=\"xs:decimal\" use=\"required\"/>"
    "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element></xs:schema>";

// The checks run in a fixed order: schema path, then sale data, then the signing library, and each
// has its own message.
TEST(KvSAT, ValidarDadosVenda)
{
    QTemporaryDir pasta;
    const QString xsd = pasta.filePath(QStringLiteral("CfeDadosVenda.xsd"));
    {
        // The inner block closes the file, so the schema is written out before the validator reads
        // it.
        QFile f(xsd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EsquemaPequeno);
    }
    TKvSAT sat;
    QString msg = QStringLiteral("antiga");
    EXPECT_EQ(Erro([&] { sat.ValidarDadosVenda("<CFe/>", msg); }), QStringLiteral("Config.ArqSchema não informado"));
    // The old message is cleared even when the call raises, so the caller cannot take it for a new
    // result.
    EXPECT_TRUE(msg.isEmpty());
    sat.Config.ArqSchema = xsd;
    EXPECT_EQ(Erro([&] { sat.ValidarDadosVenda(" \n ", msg); }), QStringLiteral("Parâmetro: \"dadosVenda\" não informado"));
    // The settings' default signing library cannot validate; the gateway says so.
    try {
        sat.ValidarDadosVenda("<CFe/>", msg);
        ADD_FAILURE() << "xsNone validou";
    } catch (const EKvDFeException& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("não suportado"))) << e.mensagem().toStdString();
    }
    sat.Config.SetXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    struct Caso { const char* dados; bool valido; const char* trecho; };
    const Caso casos[] = {
        {"  <?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"0.08\"/></CFe>\n", true, ""},
        {"<CFe><infCFe versaoDadosEnt=\"oito\"/></CFe>", false, "versaoDadosEnt"},
        {"<CFe><ide/></CFe>", false, "ide"},
        {"<CFe><infCFe", false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dados);
        msg = QStringLiteral("antiga");
        EXPECT_EQ(sat.ValidarDadosVenda(c.dados, msg), c.valido);
        // A message must be there exactly when validation fails. In the cases without an expected
        // fragment this is the check that counts, since any text contains the empty one.
        EXPECT_EQ(msg.isEmpty(), c.valido) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QString::fromLatin1(c.trecho))) << msg.toStdString();
    }
}

// The choice made in Config must be the one SSL uses, and the two must agree after a change, a
// refusal and a Clear.
TEST(KvSAT, BibliotecaDeAssinaturaDoSSL)
{
    TKvSAT sat;
    sat.Config.SetXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(sat.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    // A choice the gateway refuses is not kept by the settings either.
    EXPECT_THROW(sat.Config.SetXmlSignLib(TSSLXmlSignLib::xsXmlSec), EKvDFeException);
    EXPECT_EQ(sat.Config.XmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    sat.Config.emit_CNPJ = QStringLiteral("1");
    sat.Config.Clear();
    EXPECT_EQ(sat.Config.XmlSignLib(), TSSLXmlSignLib::xsNone);
    EXPECT_EQ(sat.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
    EXPECT_TRUE(sat.Config.emit_CNPJ.isEmpty());
}

// The steps share the same folders, so the counts of files build up from one to the next and their
// order matters.
TEST_F(ComponenteSAT, ArquivosEnviadosERecebidos)
{
    auto& arq = sat.ConfigArquivos();
    arq.SalvarEnvio = arq.SalvarCFe = arq.SalvarCFeCanc = true;
    arq.SetPastaEnvio(pasta.filePath(QStringLiteral("env")));
    arq.SetPastaCFeVenda(pasta.filePath(QStringLiteral("vendas")));
    arq.SetPastaCFeCancelamento(pasta.filePath(QStringLiteral("canc")));
    sat.OnGetNumeroSessao = [](int& n) { n = 42; };
    auto conteudo = [this](const QString& sub, const QString& nome) {
        QFile f(pasta.filePath(sub + u'/' + nome));
        // A marker for a missing file, so that it is not mistaken for an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(ausente)");
    };
    const QString chave = ChaveAutorizado;
    const QString chaveCanc = kalvo::cfe::teste::ChaveCancelamento;

    // The sale: sent under prefix, time and session; received under its key.
    Responder(Venda6000(42, LerAmostra("cfe_autorizado_008.xml")));
    sat.EnviarDadosVenda("<CFe>ação</CFe>");
    const QStringList env = Arquivos(QStringLiteral("env"));
    ASSERT_EQ(env.size(), 1) << env.join(u' ').toStdString();
    // The name holds AD, fourteen digits of date and time, and the session in six digits, so 42
    // appears as 000042.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^AD\\d{14}-000042-env\\.xml$")).match(env[0]).hasMatch()) << env[0].toStdString();
    // The file holds what was sent, with the declaration the component added, and not what the
    // caller passed.
    EXPECT_EQ(conteudo(QStringLiteral("env"), env[0]), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>ação</CFe>"));
    EXPECT_EQ(Arquivos(QStringLiteral("vendas")), QStringList{QStringLiteral("AD") + chave + QStringLiteral(".xml")});
    EXPECT_TRUE(conteudo(QStringLiteral("vendas"), QStringLiteral("AD") + chave + QStringLiteral(".xml")).contains(chave.toLatin1()));
    EXPECT_TRUE(log.contains(QStringLiteral("  Gravando XML Venda enviado: ") + pasta.filePath(QStringLiteral("env/")) + env[0]));
    EXPECT_TRUE(log.contains(QStringLiteral("  Gravando XML Venda recebido: ") + pasta.filePath(QStringLiteral("vendas/AD")) + chave + QStringLiteral(".xml")));

    // Its cancellation: sent under the key cancelled, received under the cancellation's.
    sat.OnCancelarUltimaVenda = [](const QString&, QString& r) {
        r = QStringLiteral("42|07000|0000|Cupom cancelado||0|") + QString::fromLatin1(LerAmostra("cfecanc_autorizado_008.xml").toBase64());
    };
    sat.CancelarUltimaVenda();
    EXPECT_TRUE(Arquivos(QStringLiteral("env")).contains(QStringLiteral("ADC") + chave + QStringLiteral("-env.xml")));
    EXPECT_EQ(Arquivos(QStringLiteral("canc")), QStringList{QStringLiteral("ADC") + chaveCanc + QStringLiteral(".xml")});

    // A key that is not one names no file; the command still goes.
    log.clear();
    sat.CancelarUltimaVenda("CFe../../x", "<CFeCanc/>");
    // Still the two files from before, the sale's and the first cancellation's.
    EXPECT_EQ(Arquivos(QStringLiteral("env")).size(), 2) << Arquivos(QStringLiteral("env")).join(u' ').toStdString();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.contains(QStringLiteral("não gravado")); }));

    // The end-to-end test, through the library: its data as given, its CF-e in field 6.
    sat.OnCancelarUltimaVenda = nullptr;
    // The sale's file is removed, so the listing below shows nothing but what the test command
    // saves.
    QFile::remove(pasta.filePath(QStringLiteral("vendas/AD")) + chave + QStringLiteral(".xml"));
    Roteiro("TesteFimAFim={sessao}|09000|0000|Emitido com sucesso|0|" + LerAmostra("cfe_autorizado_008.xml").toBase64() + "\n");
    sat.TesteFimAFim("  <CFe>teste</CFe>");
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 9000);
    EXPECT_EQ(sat.CFe().infCFe.ID, chave);
    QStringList teste = Arquivos(QStringLiteral("env")).filter(QStringLiteral("-teste-env"));
    ASSERT_EQ(teste.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^AD\\d{14}-000042-teste-env\\.xml$")).match(teste[0]).hasMatch());
    // Unlike a sale, the test data is neither trimmed nor given a declaration.
    EXPECT_EQ(conteudo(QStringLiteral("env"), teste[0]), QByteArray("  <CFe>teste</CFe>"));
    // The suffix keeps the test's coupon apart from a real sale with the same key.
    EXPECT_EQ(Arquivos(QStringLiteral("vendas")), QStringList{QStringLiteral("AD") + chave + QStringLiteral("-teste.xml")});
    EXPECT_TRUE(Diario().contains("TesteFimAFim|42|SEGREDO123|  <CFe>teste</CFe>\n"));
}

// The session asked for is 7, while the query itself goes out as 8. An answer with 7 is therefore
// the expected one and is logged as recovered.
TEST_F(ComponenteSAT, ConsultarNumeroSessaoCarregaODocumento)
{
    struct Caso { const char* nome; QString resposta; bool venda; };
    const Caso casos[] = {
        {"venda", Venda6000(7, LerAmostra("cfe_autorizado_008.xml")), true},
        {"cancelamento", QStringLiteral("7|07000|0000|Cupom cancelado||0|") +
                             QString::fromLatin1(LerAmostra("cfecanc_autorizado_008.xml").toBase64()), false},
    };
    sat.OnGetNumeroSessao = [](int& n) { n = 8; };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both documents start empty, so the check can tell that the answer filled the right one
        // and left the other alone.
        sat.CFe().Clear();
        sat.CFeCanc().Clear();
        sat.OnConsultarNumeroSessao = [&](const QString& n, QString& r) {
            EXPECT_EQ(n, QStringLiteral("7"));
            r = c.resposta;
        };
        log.clear();
        sat.ConsultarNumeroSessao(7);
        EXPECT_EQ(sat.CFe().infCFe.ID, c.venda ? ChaveAutorizado : QString());
        EXPECT_EQ(sat.CFeCanc().infCFe.ID, c.venda ? QString() : kalvo::cfe::teste::ChaveCancelamento);
        EXPECT_TRUE(log.contains(QStringLiteral("   Sessao [7] recuperada com sucesso"))) << log.join(u'\n').toStdString();
    }
}

// Each command is checked on both sides: the diary has the arguments in the library's order, with
// the codes, and the log has the command without them.
TEST_F(ComponenteSAT, ComandosRepassadosABiblioteca)
{
    struct Caso {
        const char* comando; // as logged
        std::function<QString(TKvSAT&)> chamar;
        const char* diario;
    };
    const Caso casos[] = {
        {"AtivarSAT( 1, 11222333000181, 35 )", [](TKvSAT& s) { return s.AtivarSAT(1, "11.222.333/0001-81", 35); },
         "AtivarSAT|5|1|SEGREDO123|11222333000181|35"},
        {"AssociarAssinatura( 11222333000181, SIGNAC )",
         [](TKvSAT& s) { return s.AssociarAssinatura("11.222.333/0001-81", "SIGNAC"); },
         "AssociarAssinatura|5|SEGREDO123|11222333000181|SIGNAC"},
        {"AtualizarSoftwareSAT", [](TKvSAT& s) { return s.AtualizarSoftwareSAT(); }, "AtualizarSoftwareSAT|5|SEGREDO123"},
        {"BloquearSAT", [](TKvSAT& s) { return s.BloquearSAT(); }, "BloquearSAT|5|SEGREDO123"},
        {"DesbloquearSAT", [](TKvSAT& s) { return s.DesbloquearSAT(); }, "DesbloquearSAT|5|SEGREDO123"},
        {"ComunicarCertificadoICPBRASIL( CERTPEM )", [](TKvSAT& s) { return s.ComunicarCertificadoICPBRASIL("CERTPEM"); },
         "ComunicarCertificadoICPBRASIL|5|SEGREDO123|CERTPEM"},
        {"TrocarCodigoDeAtivacao(1 )", [](TKvSAT& s) { return s.TrocarCodigoDeAtivacao("", 1, "NOVO9876"); },
         "TrocarCodigoDeAtivacao|5|SEGREDO123|1|NOVO9876|NOVO9876"},
        {"TrocarCodigoDeAtivacao(2 )", [](TKvSAT& s) { return s.TrocarCodigoDeAtivacao("EMERG55", 2, "NOVO9876"); },
         "TrocarCodigoDeAtivacao|5|EMERG55|2|NOVO9876|NOVO9876"},
        {"ConsultarSAT", [](TKvSAT& s) { return s.ConsultarSAT(); }, "ConsultarSAT|5"},
        {"ConsultarStatusOperacional", [](TKvSAT& s) { return s.ConsultarStatusOperacional(); },
         "ConsultarStatusOperacional|5|SEGREDO123"},
        {"ConsultarUltimaSessaoFiscal", [](TKvSAT& s) { return s.ConsultarUltimaSessaoFiscal(); },
         "ConsultarUltimaSessaoFiscal|5|SEGREDO123"},
        {"ExtrairLogs", [](TKvSAT& s) { QByteArray b; s.ExtrairLogs(b); return s.RespostaComando(); },
         "ExtrairLogs|5|SEGREDO123"},
    };
    sat.OnGetNumeroSessao = [](int& n) { n = 5; };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comando);
        // The fake adds to its diary, so the file is removed to compare it whole with a single
        // line.
        QFile::remove(diario);
        log.clear();
        const QString texto = c.chamar(sat);
        // The fake answers a call it has no script for with its own code.
        EXPECT_TRUE(texto.startsWith(QStringLiteral("5|99999|Sem roteiro para "))) << texto.toStdString();
        EXPECT_EQ(sat.Resposta.codigoDeRetorno, 99999);
        EXPECT_EQ(Diario(), QByteArray(c.diario) + '\n');
        // Two lines, command and answer; the extra pair belongs to sales.
        ASSERT_EQ(log.size(), 2);
        EXPECT_EQ(log[0], QStringLiteral("NumeroSessao: 5 - Comando: ") + QString::fromLatin1(c.comando));
        EXPECT_EQ(log[1], QStringLiteral("NumeroSessao: 5 - Resposta:") + texto);
        for (const char* segredo : {"SEGREDO123", "EMERG55", "NOVO9876"})
            EXPECT_FALSE(log.join(u'\n').contains(QLatin1String(segredo))) << segredo;
    }
}

// The event must fire once when the wait starts and once when it ends, with the property already
// changed when the handler reads it. Starting and stopping the component fire nothing.
TEST_F(ComponenteSAT, AguardandoRespostaAvisa)
{
    std::vector<bool> vistos;
    sat.OnAguardandoRespostaChange = [&] { vistos.push_back(sat.AguardandoResposta()); };
    sat.DesInicializar();
    sat.Inicializar();
    EXPECT_TRUE(vistos.empty());
    sat.ConsultarSAT();
    EXPECT_EQ(vistos, (std::vector<bool>{true, false}));
    // A handler that raises still ends the wait.
    vistos.clear();
    sat.OnConsultarSAT = [](QString&) { throw EKvSATErro(QStringLiteral("falhou")); };
    EXPECT_EQ(Erro([&] { sat.ConsultarSAT(); }), QStringLiteral("falhou"));
    EXPECT_EQ(vistos, (std::vector<bool>{true, false}));
    EXPECT_FALSE(sat.AguardandoResposta());
    // The previous command's answer must not remain after one that failed without any.
    EXPECT_TRUE(sat.RespostaComando().isEmpty());
}

// The same text in different code pages must decode alike, and page 0 is read as Windows-1252. The
// euro sign tells them apart: 80 there, d5 in page 858 and three bytes in UTF-8.
TEST_F(ComponenteSAT, PaginaDeCodigoDaResposta)
{
    struct Caso { std::uint16_t pagina; QByteArray bytes; };
    const Caso casos[] = {
        {0, "\x80 Opera\xe7\xe3o"},                     // Windows-1252: 0x80 is the euro sign
        {1252, "\x80 Opera\xe7\xe3o"},
        {65001, "\xe2\x82\xac Opera\xc3\xa7\xc3\xa3o"},
        {858, "\xd5 Opera\x87\xc6o"},                   // through iconv
    };
    sat.OnGetNumeroSessao = [](int& n) { n = 3; };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pagina);
        sat.Config.PaginaDeCodigo = c.pagina;
        Roteiro("ConsultarSAT={sessao}|08000|0000|" + c.bytes + "|0|\n");
        sat.ConsultarSAT();
        EXPECT_EQ(sat.Resposta.codigoDeRetorno, 8000);
        EXPECT_EQ(sat.Resposta.mensagemRetorno, QStringLiteral("€ Operação"));
    }
}

TEST_F(ComponenteSAT, RespostasDaBiblioteca)
{
    // The session numbers run on from 5, which is why the second sale's error below names session
    // 6.
    int proxima = 5;
    sat.OnGetNumeroSessao = [&](int& n) { n = proxima++; };
    const QByteArray b64 = LerAmostra("cfe_autorizado_008.xml").toBase64();
    // Begins with the bar because the session is put in front of it later: 999 for the sale's
    // answer, 10 for the query's.
    const QByteArray venda = "|06000|0000|Emitido com sucesso|||" + b64 + "|20260310101112|CFe" + ChaveAutorizado.toLatin1() + "|1.00||sig";

    // A refusal with its four-digit code leaves the CF-e as it was.
    sat.CFe().ide.numeroCaixa = 42;
    Roteiro("EnviarDadosVenda={sessao}|06010|1999|Erro n\xe3o identificado|0|\n");
    sat.EnviarDadosVenda("<CFe/>");
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6010);
    EXPECT_EQ(sat.Resposta.codigoDeErro, 1999);
    EXPECT_EQ(sat.Resposta.mensagemRetorno, QStringLiteral("Erro não identificado"));
    // The 42 set beforehand proves that a refusal does not clear the document in memory.
    EXPECT_EQ(sat.CFe().ide.numeroCaixa, 42);
    EXPECT_TRUE(sat.CFe().infCFe.ID.isEmpty());

    // A 6000 without its CF-e.
    Roteiro("EnviarDadosVenda={sessao}|06000|0000|Emitido com sucesso\n");
    EXPECT_EQ(Erro([&] { sat.EnviarDadosVenda("<CFe/>"); }),
              QStringLiteral("O SAT autorizou a venda (sessão 6), mas a resposta não trouxe o CF-e."));

    // Another session's answer, chased: the equipment gives the sale of the session sent.
    proxima = 10;
    log.clear();
    // The diary is emptied so that the query found below belongs to this step.
    QFile::remove(diario);
    sat.ValidarNumeroSessaoResposta = true;
    Roteiro("EnviarDadosVenda=999" + venda + "\nConsultarNumeroSessao=10" + venda + "\n");
    sat.EnviarDadosVenda("<CFe/>");
    EXPECT_EQ(sat.CFe().infCFe.ID, ChaveAutorizado);
    EXPECT_TRUE(log.contains(QStringLiteral("   ERRO: Sessao retornada pelo SAT [999], diferente da enviada [10].")));
    EXPECT_TRUE(log.contains(QStringLiteral("   Sessao [10] recuperada com sucesso")));
    // The query has its own session, 11, and asks for session 10 as its last argument.
    EXPECT_TRUE(Diario().contains("\nConsultarNumeroSessao|11|SEGREDO123|10\n"));
}

// The name changes while the library is loaded. Shutting down must release the one that was
// loaded, and the new name counts only from the next start.
TEST_F(ComponenteSAT, NomeDLLMudadoAindaLiberaABiblioteca)
{
    sat.SetNomeDLL(QStringLiteral("/outro/lugar/libsat.so"));
    sat.DesInicializar();
    EXPECT_FALSE(sat.SAT().BibliotecaCarregada());
    EXPECT_FALSE(sat.Inicializado());
    EXPECT_EQ(Erro([&] { sat.Inicializar(); }), QStringLiteral("Arquivo não encontrado: /outro/lugar/libsat.so"));
    sat.SetNomeDLL(qEnvironmentVariable("KALVO_SAT_FALSO"));
    sat.Inicializar();
    sat.OnGetNumeroSessao = [](int& n) { n = 1; };
    EXPECT_TRUE(sat.ConsultarSAT().startsWith(QStringLiteral("1|")));
}

TEST_F(ComponenteSAT, ArquivoDeLog)
{
    QTemporaryDir programa;
    // ArqLOG is a name without a folder, so the log goes to the program's folder; pointing that at
    // a temporary one keeps the test out of the real place.
    DefinirPastaDoPrograma(programa.path());
    // Lines a handler takes stay out of the file; the others are written.
    sat.OnGravarLog = [](const QString& l, bool& tratado) { tratado = l.contains(QStringLiteral("Inicio do Envio")); };
    sat.ArqLOG = QStringLiteral("KVLOG.TXT");
    sat.OnGetNumeroSessao = [](int& n) { n = 12; };
    Roteiro("EnviarDadosVenda={sessao}|06001|1000|Rejeitado|0|\n");
    sat.EnviarDadosVenda("<CFe>ação</CFe>");
    sat.TrocarCodigoDeAtivacao("EMERG55", 2, "NOVO9876");
    sat.AtivarSAT(1, "11222333000181", 35);
    // Restored before the assertions, since a failing ASSERT leaves the test at once and would
    // keep the setting for later ones.
    DefinirPastaDoPrograma(QString());
    QFile f(programa.filePath(QStringLiteral("KVLOG.TXT")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    const QList<QByteArray> linhas = texto.split('\n');
    // The sale leaves three lines without the handled one, and the other two commands two each.
    // The last piece after splitting is empty because the file ends in a line end.
    ASSERT_GE(linhas.size(), 7);
    EXPECT_TRUE(linhas.last().isEmpty());
    // The pattern expects a carriage return at the end, because the text was split at the line
    // feed alone.
    const QRegularExpression forma(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} - .*\r$"));
    for (qsizetype i = 0; i + 1 < linhas.size(); ++i)
        EXPECT_TRUE(forma.match(QString::fromLatin1(linhas[i])).hasMatch()) << linhas[i].toStdString();
    // The log is written in a single-byte encoding: ç and ã are e7 and e3, not their UTF-8 pairs.
    EXPECT_TRUE(texto.contains(" - NumeroSessao: 12 - Comando: EnviarDadosVenda( <CFe>a\xe7\xe3o</CFe> )\r\n"));
    EXPECT_FALSE(texto.contains("Inicio do Envio"));
    for (const char* segredo : {"SEGREDO123", "EMERG55", "NOVO9876"}) EXPECT_FALSE(texto.contains(segredo)) << segredo;
    // The activation code did go to the library, so its absence from the log is a real result.
    EXPECT_TRUE(Diario().contains("|SEGREDO123|"));
}


// A configured version of 0 makes Inicializar ask the equipment for its layout and keep the
// answer. If the version cannot be read, the start fails as a whole: the library is unloaded and
// the setting stays 0.
TEST_F(ComponenteSAT, VersaoDoLayoutDoEquipamento)
{
    struct Caso { const char* versao; double esperada; const char* erro; };
    const Caso casos[] = {
        {"0,08", 0.08, ""},
        {"x", 0, "VerificarVersaoSAT: Falha ao ler versão do SAT"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        Roteiro("ConsultarStatusOperacional=" + Status10000(false, QString::fromLatin1(c.versao), QStringLiteral("0")).toLatin1() + "\n");
        // A second component, as the fixture's own is already initialised with a version.
        TKvSAT outro;
        outro.SetModelo(TKvSATModelo::satDinamico_cdecl);
        outro.SetNomeDLL(qEnvironmentVariable("KALVO_SAT_FALSO"));
        outro.OnGetNumeroSessao = [](int& n) { n = 3; };
        outro.Config.infCFe_versaoDadosEnt = 0;
        EXPECT_EQ(Erro([&] { outro.Inicializar(); }), QString::fromUtf8(c.erro));
        EXPECT_EQ(outro.Inicializado(), !*c.erro);
        EXPECT_EQ(outro.SAT().BibliotecaCarregada(), !*c.erro);
        EXPECT_DOUBLE_EQ(outro.Config.infCFe_versaoDadosEnt, c.esperada);
    }
}

TEST_F(ComponenteSAT, VendaComESemDeclaracao)
{
    const QByteArray comDeclaracao = LerAmostra("cfe_autorizado_008.xml");
    const QByteArray semDeclaracao = comDeclaracao.mid(comDeclaracao.indexOf("?>") + 2);
    sat.OnGetNumeroSessao = [](int& n) { n = 4; };
    for (const QByteArray& xml : {comDeclaracao, semDeclaracao}) {
        SCOPED_TRACE(xml.left(40).toStdString());
        // Cleared so that the key found below comes from this answer and not from the round
        // before.
        sat.CFe().Clear();
        Responder(Venda6000(4, xml));
        sat.EnviarDadosVenda("<CFe/>");
        EXPECT_EQ(sat.CFe().infCFe.ID, ChaveAutorizado);
        // One declaration in both cases: it is added when the equipment left it out and not
        // doubled when it was there.
        EXPECT_EQ(sat.CFe().XMLOriginal().count("<?xml"), 1);
    }
}


// The cancellation takes over what identifies the sale, and the sale's key goes to chCanc. Its own
// ID stays empty.
TEST(KvSAT, CFe2CFeCancCopiaAVenda)
{
    TKvSAT sat;
    sat.CFe().SetXMLString(LerAmostra("cfe_autorizado_008.xml"));
    sat.CFeCanc().Total.vCFe = Currency::FromString(QStringLiteral("9,99")); // cleared first
    sat.CFe2CFeCanc();
    const auto& c = sat.CFeCanc();
    const auto& v = sat.CFe();
    EXPECT_EQ(c.infCFe.chCanc, QStringLiteral("CFe") + ChaveAutorizado);
    EXPECT_EQ(c.infCFe.versao, v.infCFe.versao);
    EXPECT_TRUE(c.infCFe.ID.isEmpty());
    EXPECT_EQ(c.ide.dEmi(), v.ide.dEmi());
    EXPECT_EQ(c.ide.hEmi(), v.ide.hEmi());
    EXPECT_EQ(c.ide.CNPJ, QStringLiteral("44555666000181"));
    EXPECT_EQ(c.ide.signAC, v.ide.signAC);
    EXPECT_EQ(c.ide.numeroCaixa, v.ide.numeroCaixa);
    EXPECT_EQ(c.Dest.CNPJCPF, kalvo::cfe::teste::CNPJConsumidor);
    EXPECT_EQ(c.Total.vCFe, Currency());
    const QByteArray xml = sat.CFeCanc().GerarXML();
    EXPECT_TRUE(xml.contains("chCanc=\"CFe" + ChaveAutorizado.toLatin1() + "\"")) << xml.toStdString();
    // The cash register number is written with three digits, padded with zeros.
    EXPECT_TRUE(xml.contains("<numeroCaixa>001</numeroCaixa>"));
}


// Answers that end too early or cannot be decoded must give an error that names the session and
// says what the equipment did. The short status has 7 fields where a full one has at least 27.
TEST_F(ComponenteSAT, RespostasCurtasNomeiamASessao)
{
    struct Caso { const char* nome; QString resposta; std::function<void(TKvSAT&)> chamar; const char* erro; };
    const Caso casos[] = {
        {"cancelamento sem CF-e", QStringLiteral("8|07000|0000|Cupom cancelado"),
         [](TKvSAT& s) { s.CancelarUltimaVenda("CFe1", "<CFeCanc/>"); },
         "O SAT cancelou a venda (sessão 8), mas a resposta não trouxe o CF-e."},
        {"cancelamento ilegível", QStringLiteral("8|07000|0000|Cupom cancelado||0|!!!"),
         [](TKvSAT& s) { s.CancelarUltimaVenda("CFe1", "<CFeCanc/>"); },
         "O SAT cancelou a venda (sessão 8), mas a resposta não trouxe o CF-e."},
        {"sessão consultada sem CF-e", QStringLiteral("8|06000|0000|Emitido"),
         [](TKvSAT& s) { s.ConsultarNumeroSessao(8); },
         "O SAT autorizou a venda (sessão 8), mas a resposta não trouxe o CF-e."},
        {"status curto", QStringLiteral("8|10000|0000|Resposta com Sucesso|0|900004019|DHCP"),
         [](TKvSAT& s) { s.ConsultarStatusOperacional(); },
         "Resposta incompleta de ConsultarStatusOperacional (sessão 8)."},
    };
    sat.OnGetNumeroSessao = [](int& n) { n = 8; };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString resposta = c.resposta;
        // All three handlers get the same answer; the command in the case decides which of them
        // runs.
        sat.OnCancelarUltimaVenda = [resposta](const QString&, QString& r) { r = resposta; };
        sat.OnConsultarNumeroSessao = [resposta](const QString&, QString& r) { r = resposta; };
        sat.OnConsultaStatusOperacional = [resposta](QString& r) { r = resposta; };
        EXPECT_EQ(Erro([&] { c.chamar(sat); }), QString::fromUtf8(c.erro));
        // The answer stays where the operator's support can read it.
        EXPECT_EQ(sat.RespostaComando(), resposta);
        EXPECT_TRUE(log.contains(QStringLiteral("NumeroSessao: 8 - Resposta:") + resposta));
        EXPECT_FALSE(sat.AguardandoResposta());
    }
}

} // namespace
