// The SAT commands carried to the fake Integrador process: each command's method and parameters
// as the Integrador took them, the session of the SAT on the file, the log in the SAT's log, and
// the payment exchanges inside the component's command bracket.

#include "sat/backends/KvSATMFe.h"

#include "IntegradorFalso.h"
#include "TextoDaFalha.h"
#include "base/Cp1252.h"
#include "sat/comp/KvSAT.h"
#include "sat/integrator/KvVFPe.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// The number is repeated as text in the scripted replies, the expected file names and the log
// checks, so changing it here means changing those strings too.
constexpr int Sessao = 654321;
const QString Ativacao = QStringLiteral("Ativa#8812");

// The journal in one block per command taken: "metodo M" and its parameters, in order.
struct Tomado {
    // arquivo holds the name from the "visto" line; the other fields stay empty until their own
    // lines come.
    QString arquivo, componente, metodo;
    QStringList parametros;
};

// A "visto" line opens a block and later lines fill the last one opened. Lines before the first
// "visto" are skipped, and so is an unknown leading word.
QList<Tomado> Tomados(const QStringList& diario)
{
    QList<Tomado> r;
    for (const QString& l : diario) {
        // Everything after the first blank is kept, so a value with blanks of its own stays whole:
        // "parametro dadosVenda=<a b>" gives "dadosVenda=<a b>".
        const QString resto = l.section(QLatin1Char(' '), 1);
        if (l.startsWith(QLatin1String("visto ")))
            r << Tomado{resto, {}, {}, {}};
        else if (r.isEmpty())
            continue;
        else if (l.startsWith(QLatin1String("componente ")))
            r.last().componente = resto;
        else if (l.startsWith(QLatin1String("metodo ")))
            r.last().metodo = resto;
        else if (l.startsWith(QLatin1String("parametro ")))
            r.last().parametros << resto;
    }
    return r;
}

// A file that cannot be opened reads as empty text. A check that something is absent from a log
// would then pass, so pair it with one for text that must be there.
QString Ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? DeCp1252(f.readAll()) : QString();
}

class SatMFe : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both sides must share these two folders: what the Integrador component writes as input
        // is what the fake takes, and its answer comes back through the other.
        i.SetPastaInput(f.Entrada());
        i.SetPastaOutput(f.Saida());
        // Named only so that a test can show that this file is not created.
        i.ArqLOG = f.Raiz() + QStringLiteral("integrador.log");
        s.SetIntegrador(&i);
        s.ArqLOG = f.Raiz() + QStringLiteral("KVLOG.TXT");
        s.OnGetcodigoDeAtivacao = [](QByteArray& c) { c = Ativacao.toLatin1(); };
        // The member is read at each call, so a test may change sessao after the set-up and the
        // next command takes the new number.
        s.OnGetNumeroSessao = [this](int& n) { n = sessao; };
    }
    // Relies on SetUp having given the component its Integrador, because SetModelo fails without
    // one. The default script gives each command the same answer, which carries the fixture's
    // session.
    void Ligar(const QStringList& roteiro = {QStringLiteral("retorno 654321|08000|ok")})
    {
        // A failed assertion leaves this helper only, not the test that called it, so the model is
        // then left unselected.
        ASSERT_TRUE(f.Iniciar(roteiro));
        s.SetModelo(TKvSATModelo::mfe_Integrador_XML);
        s.Inicializar();
    }
    // The cast to a reference throws std::bad_cast when another model is selected, so call it only
    // while the MFe model is in place.
    TKvSATMFe_integrador_XML& MFe() { return dynamic_cast<TKvSATMFe_integrador_XML&>(s.SAT()); }
    QString KvLog() const { return Ler(f.Raiz() + QStringLiteral("KVLOG.TXT")); }

    // Members are destroyed in reverse order: the component first, then the Integrador it points
    // to, and the fake process last.
    IntegradorFalso f;
    TKvIntegrador i; // outlives the component, as the module keeps them
    TKvSAT s;
    int sessao = Sessao;
};

// Line breaks go, runs of blanks shrink to one, and a blank between ">" and "<" goes as well. A
// tab is not a blank here: the one before <ide/> stays. The single blank in "um dois" stays
// because it lies inside text.
TEST(PrepararTextoCDATA, UmaLinhaSemBrancosDuplos)
{
    const struct {
        const char* entrada;
        const char* saida;
    } casos[] = {
        {"<CFe>\r\n   <infCFe>\n\t<ide/>\r  </infCFe>\r\n</CFe>", "<CFe><infCFe>\t<ide/></infCFe></CFe>"},
        {"<a>um    dois</a> <b/>", "<a>um dois</a><b/>"},
        {"<a>x</a>     <b/>", "<a>x</a><b/>"}, // blanks first made one, then closed up
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(PrepararTextoCDATA(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida));
    }
}

TEST_F(SatMFe, CadaComandoPeloIntegrador)
{
    Ligar();
    // Indented and broken on purpose: the value on the wire must be the prepared text below, while
    // the blanks inside the declaration and before the attribute remain.
    const QByteArray venda =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CFe>\r\n   <infCFe versaoDadosEnt=\"0.08\">\r\n"
        "      <ide>  <CNPJ>11</CNPJ>  </ide> <emit/>\r\n   </infCFe>\r\n</CFe>";
    const QString vendaPreparada = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe "
                                                  "versaoDadosEnt=\"0.08\"><ide><CNPJ>11</CNPJ></ide><emit/>"
                                                  "</infCFe></CFe>");
    // Serves twice: as the first parameter of each command and as nrDocumento in EnviarDadosVenda.
    const QString numero = QString::number(Sessao);
    const QString cod = QStringLiteral("codigoDeAtivacao=") + Ativacao;
    struct Caso {
        const char* metodo;
        std::function<void()> chamada;
        QStringList parametros; // after numeroSessao
    };
    // The method names on the wire are not those of the component: AtivarSAT goes out as
    // AtivarMFe, and two names end in "MFE" in capitals. The comparison is exact, so neither
    // spelling nor parameter order may be tidied. A blank emergency code in TrocarCodigoDeAtivacao
    // gives way to the activation code.
    const Caso casos[] = {
        {"AssociarAssinatura",
         [&] { s.AssociarAssinatura("11.222.333/0001-81", "assin"); },
         {cod, "cnpjValue=11222333000181", "assinaturaCNPJs=assin"}},
        {"AtivarMFe",
         [&] { s.AtivarSAT(1, "11222333000181", 35); },
         {"subComando=1", cod, "CNPJ=11222333000181", "cUF=35"}},
        {"AtualizarSoftwareMFe", [&] { s.AtualizarSoftwareSAT(); }, {cod}},
        {"BloquearMFe", [&] { s.BloquearSAT(); }, {cod}},
        {"CancelarUltimaVenda",
         [&] {
             // The "CFe" prefix is cut from the key, leaving its digits, and the cancellation text
             // gains an XML declaration before it is sent.
             s.CancelarUltimaVenda("CFe35260311222333000181590009000040191234567890", "<CFeCanc>\r\n  <x/> </CFeCanc>");
         },
         {cod, "chave=35260311222333000181590009000040191234567890",
          "dadosCancelamento=<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><x/></CFeCanc>"}},
        {"ComunicarCertificadoICPBRASIL",
         [&] { s.ComunicarCertificadoICPBRASIL("MIIcert"); },
         {cod, "certificado=MIIcert"}},
        {"ConfigurarInterfaceDeRedeMFE",
         [&] { s.ConfigurarInterfaceDeRede("<config>\r\n  <tipoInter>ETHE</tipoInter>\r\n</config>"); },
         {cod, "dadosConfiguracao=<config><tipoInter>ETHE</tipoInter></config>|||"}},
        {"ConsultarNumeroSessao", [&] { s.ConsultarNumeroSessao(42); }, {cod, "cNumeroDeSessao=42"}},
        {"ConsultarMFe", [&] { s.ConsultarSAT(); }, {}},
        {"ConsultarStatusOperacionalMFE", [&] { s.ConsultarStatusOperacional(); }, {cod}},
        {"DesbloquearMFe", [&] { s.DesbloquearSAT(); }, {cod}},
        {"EnviarDadosVenda",
         [&] { s.EnviarDadosVenda(venda); },
         {cod, "dadosVenda=" + vendaPreparada, "nrDocumento=" + numero}},
        {"ExtrairLogs",
         [&] {
             // The buffer is only there to satisfy the call; what counts here is the command as
             // taken.
             QByteArray b;
             s.ExtrairLogs(b);
         },
         {cod}},
        {"TesteFimAFim", [&] { s.TesteFimAFim(venda); }, {cod, "dadosVenda=" + vendaPreparada}},
        {"TrocarCodigoDeAtivacao",
         [&] { s.TrocarCodigoDeAtivacao("EMERG-1", 2, "Nova#1"); },
         {"codigoDeAtivacao=EMERG-1", "opcao=2", "novoCodigo=Nova#1", "confNovoCodigo=Nova#1"}},
        {"TrocarCodigoDeAtivacao",
         [&] { s.TrocarCodigoDeAtivacao("", 1, "Nova#1"); },
         {cod, "opcao=1", "novoCodigo=Nova#1", "confNovoCodigo=Nova#1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.metodo);
        c.chamada();
        EXPECT_EQ(s.RespostaComando(), QStringLiteral("654321|08000|ok"));
        // The last block belongs to the command just run, so blocks of earlier commands do not
        // disturb the comparison.
        const QList<Tomado> t = Tomados(f.Diario());
        ASSERT_FALSE(t.isEmpty());
        EXPECT_EQ(t.last().componente, QStringLiteral("MF-e"));
        EXPECT_EQ(t.last().metodo, QString::fromLatin1(c.metodo));
        EXPECT_EQ(t.last().parametros, QStringList{"numeroSessao=" + numero} + c.parametros);
        // named by the method, the time and the SAT's session
        static const QRegularExpression nome(QStringLiteral("^[a-z]+-\\d{14}-654321\\.xml$"));
        EXPECT_TRUE(nome.match(t.last().arquivo).hasMatch()) << t.last().arquivo.toStdString();
        // The pattern above accepts any lower-case word; this ties it to the method, as in
        // "consultarmfe-" for ConsultarMFe.
        EXPECT_TRUE(t.last().arquivo.startsWith(QString::fromLatin1(c.metodo).toLower() + u'-'));
    }

    // The values went in CDATA sections, whole and unescaped; the codes never reached the log.
    const QString log = KvLog();
    EXPECT_TRUE(log.contains(QStringLiteral("<Valor><![CDATA[") + vendaPreparada + QStringLiteral("]]></Valor>")));
    // The "|||" closing the network configuration is part of the value, so it must lie inside the
    // CDATA section.
    EXPECT_TRUE(log.contains(QStringLiteral("</tipoInter></config>|||]]></Valor>")));
    // Covers the activation code, the emergency code and the new code. The checks above have
    // already found text in this log, so an unread file cannot make these pass.
    for (const char* segredo : {"Ativa#8812", "EMERG-1", "Nova#1"})
        EXPECT_FALSE(log.contains(QLatin1String(segredo))) << segredo;
    EXPECT_TRUE(log.contains(QStringLiteral("RespostaIntegrador: ")));
    EXPECT_FALSE(QFile::exists(i.ArqLOG)); // the Integrador writes no log of its own
}

TEST_F(SatMFe, RecusasEHandlersDevolvidos)
{
    // With no Integrador given, the choice of model must fail and leave the component with no
    // model rather than half set.
    TKvSAT sem;
    EXPECT_EQ(TextoDaFalha<EKvSATErro>([&] { sem.SetModelo(TKvSATModelo::mfe_Integrador_XML); }),
              QStringLiteral("Componente KvIntegrador não atribuido a KvSAT"));
    EXPECT_EQ(sem.Modelo(), TKvSATModelo::satNenhum);

    QStringList proprios;
    // Set before Ligar, because selecting the model puts the component's own handlers in their
    // place. The number 777 differs from the fixture's session, so the result tells which handler
    // answered.
    i.OnGravarLog = [&](const QString& l, bool&) { proprios << l; };
    i.OnGetNumeroSessao = [](int& n) { n = 777; };
    Ligar();
    EXPECT_EQ(s.ModeloStr(), QStringLiteral("MFe_Integrador_XML"));
    EXPECT_TRUE(
        TextoDaFalha<EKvSATErro>([&] { s.ConsultarUltimaSessaoFiscal(); })
            .startsWith(QStringLiteral("Procedure: ConsultarUltimaSessaoFiscal \r\n não implementada para o SAT: "
                                       "MFe_Integrador_XML")));
    EXPECT_FALSE(s.AguardandoResposta());

    // While a command waits, a payment exchange is refused.
    QString ocupado;
    // The handler runs inside ConsultarSAT, while the component is still waiting, which makes it
    // the place to try a second exchange. TextoDaFalha catches the refusal, so it does not escape
    // through the handler and the query can finish.
    s.OnConsultarSAT = [&](QString& r) {
        TEnviarPagamento p;
        ocupado = TextoDaFalha<EKvSATErro>([&] { MFe().EnviarPagamento(p); });
        r = QStringLiteral("1|08000|evento");
    };
    s.ConsultarSAT();
    EXPECT_TRUE(ocupado.startsWith(QStringLiteral("SAT ocupado!"))) << ocupado.toStdString();
    // While the SAT holds the handlers, not one log line reached the Integrador's own.
    EXPECT_TRUE(proprios.isEmpty());

    // Back to another model: the Integrador's own handlers answer again.
    s.DesInicializar();
    s.SetModelo(TKvSATModelo::satNenhum);
    i.Clear();
    EXPECT_EQ(i.GerarNumeroSessao(), 777);
    i.DoLog(QStringLiteral("linha"));
    // Exactly one line: the own handler received this one and nothing from the commands before it.
    EXPECT_EQ(proprios, QStringList{"linha"});
}

TEST_F(SatMFe, PagamentoNoColchete)
{
    Ligar({QStringLiteral("retorno <IDPagamento>91</IDPagamento>")});
    TEnviarPagamento p;
    // The second argument is the text expected when nothing is thrown, so this shows that the
    // exchange went through.
    EXPECT_EQ(TextoDaFalha<EKvSATErro>([&] { MFe().EnviarPagamento(p); }, QStringLiteral("nenhuma")),
              QStringLiteral("nenhuma"));
    s.DesInicializar();
    // The payment obeys the same rule as the SAT commands: the component must be initialized
    // first.
    EXPECT_EQ(TextoDaFalha<EKvSATErro>([&] { MFe().EnviarPagamento(p); }),
              QStringLiteral("KvSAT não foi inicializado corretamente"));
    s.Inicializar();

    p.ChaveAcessoValidador = QStringLiteral("0b7d1c2e-9f3a-4e5b-8c6d-a1b2c3d4e5f6");
    p.ValorTotalVenda = Currency::FromDouble(10.5);
    const auto r = MFe().EnviarPagamento(p);
    // The exchange writes into the caller's request: its identifier becomes the SAT's session
    // number.
    EXPECT_EQ(p.Identificador, Sessao);
    EXPECT_FALSE(s.AguardandoResposta());
    // The component keeps the whole returned XML as its last answer, just as it does for a
    // command.
    EXPECT_EQ(s.RespostaComando(), r->XML());
    const QList<Tomado> t = Tomados(f.Diario());
    ASSERT_FALSE(t.isEmpty());
    // Unlike the SAT commands, this file name has no time in it, and the component named is
    // "VFP-e" instead of "MF-e".
    EXPECT_EQ(t.last().arquivo, QStringLiteral("enviarpagamento-654321.xml"));
    EXPECT_EQ(t.last().componente, QStringLiteral("VFP-e"));
    // Amounts go out with a point and two decimals: 10.5 becomes "10.50".
    EXPECT_TRUE(t.last().parametros.contains(QStringLiteral("ValorTotalVenda=10.50")));
    const QString log = KvLog();
    EXPECT_TRUE(log.contains(QStringLiteral(" - EnviarPagamento\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("NumeroSessao: 654321 - Resposta:")));
    // The validator's access key is sent but must stay out of the log, like the activation codes.
    EXPECT_FALSE(log.contains(p.ChaveAcessoValidador));

    // A failed exchange still closes the bracket.
    f.Parar();
    i.SetTimeout(1);
    // (the Integrador's shortest wait is its own; a missing input folder fails at once)
    i.SetPastaInput(f.Raiz() + QStringLiteral("nao-existe/"));
    TStatusPagamento st;
    EXPECT_THROW(MFe().EnviarStatusPagamento(st), std::exception);
    // If the waiting mark stayed set after a failure, the next exchange would be refused with "SAT
    // ocupado!".
    EXPECT_FALSE(s.AguardandoResposta());
}

} // namespace
