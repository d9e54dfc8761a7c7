// The SOAP base as every service meets it: signing the request, the writer options, the
// owner's transmit hooks and the files of an answered exchange.

#include "AmbienteSefaz.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/config/KvDFeFusoHorario.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFeWebService.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// The protected steps a later service calls, opened for the test.
class ServicoDeTeste : public TNFeWebService {
public:
    using TNFeWebService::TNFeWebService;
    using TDFeWebService::AssinarDadosMsg;
    using TDFeWebService::CopiarOpcoesXml;

protected:
    QString NomeClasse() const override { return QStringLiteral("ServicoDeTeste"); }
};

// The root and infInut are the names the signing calls below pass on, and the Id is the one the
// signature must refer to; change them together.
const QString Inutilizacao = QStringLiteral(
    "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut "
    "Id=\"ID35261122233300018165001000000001000000010\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF>"
    "<ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>1</nNFIni><nNFFin>1</nNFFin>"
    "<xJust>Faixa pulada por falha do sistema</xJust></infInut></inutNFe>");

// Checks the signature twice: by its text, and with xmlsec1 as a checker independent of the
// signing code.
TEST(WebServiceBase, AssinaOPedidoComOCertificado)
{
    TKvNFe kv;
    Configurar(kv);
    ServicoDeTeste s(kv);
    s.AssinarDadosMsg(Inutilizacao, QStringLiteral("inutNFe"), QStringLiteral("infInut"), {}, {}, {},
                      QStringLiteral("Falha ao assinar"));
    // Stops here when there is no signature, since the checks below would only repeat that
    // failure.
    ASSERT_TRUE(s.DadosMsg.contains(QStringLiteral("<Signature"))) << s.DadosMsg.toStdString();
    // The reference is "#" plus the Id of infInut, which ties the signature to that element.
    EXPECT_TRUE(s.DadosMsg.contains(QStringLiteral("<Reference URI=\"#ID35261122233300018165001000000001000000010\"")));
    QString saida;
    // Without a DTD xmlsec1 does not know which attribute is an ID, so it is told the element that
    // carries it. The check also fails, with no output to show, when the program cannot be
    // started.
    EXPECT_TRUE(VerificarComXmlSec(s.DadosMsg, saida, QStringLiteral("infInut"))) << saida.toStdString();
}

// A failed signature must raise the service's text followed by the signer's, leave DadosMsg alone
// and be logged once.
TEST(WebServiceBase, FalhaNaAssinaturaLevaOTextoDoServico)
{
    // The root is evento while the signer is asked for inutNFe; that mismatch makes the signing
    // fail.
    const QString evento = QStringLiteral("<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infEvento Id=\"ID1\"/>"
                                          "</evento>");
    // The signer's own message is obtained by calling it directly, so the expected texts below
    // follow its wording.
    QString doAssinador;
    {
        TKvNFe kv;
        Configurar(kv);
        doAssinador = Ambiente::Mensagem([&] {
            kv.SSLRef().Assinar(evento, QStringLiteral("inutNFe"), QStringLiteral("infInut"));
        });
        // An empty text would mean that nothing was thrown, and the cases below would then compare
        // against nothing.
        ASSERT_FALSE(doAssinador.isEmpty());
    }
    struct Caso {
        const char* texto;
        bool logTrata;
        QString esperado;
    };
    // With a service text the message is that text, a CRLF and the signer's; with an empty one the
    // signer's stands alone, without the line break. When the log handler marks the line as
    // handled nothing is thrown, so Mensagem returns an empty string.
    for (const Caso& c : {Caso{"Falha ao assinar Inutilização", false,
                               QString::fromUtf8("Falha ao assinar Inutilização\r\n") + doAssinador},
                          Caso{"", false, doAssinador}, Caso{"Falha", true, QString()}}) {
        TKvNFe kv;
        Configurar(kv);
        QStringList log;
        kv.OnGerarLog = [&](const QString& m, bool& tratado) {
            log << m;
            tratado = c.logTrata;
        };
        ServicoDeTeste s(kv);
        // A marker that must survive: a failed signature may not replace the request with a
        // partial or empty one.
        s.DadosMsg = QStringLiteral("<anterior/>");
        const QString m = Ambiente::Mensagem([&] {
            s.AssinarDadosMsg(evento, QStringLiteral("inutNFe"), QStringLiteral("infInut"), {}, {}, {},
                              QString::fromUtf8(c.texto));
        });
        EXPECT_EQ(m, c.esperado) << c.texto;
        EXPECT_EQ(s.DadosMsg, QStringLiteral("<anterior/>"));
        // Exactly one error line in each case, the handled one included: handling stops the
        // exception, not the logging.
        EXPECT_TRUE(log.filter(QStringLiteral("ERRO: ")).size() == 1) << log.join('|').toStdString();
    }
}

TEST(WebServiceBase, OpcoesDoEscritorVemDaConfiguracao)
{
    TKvNFe kv;
    auto& c = kv.Configuracoes();
    // Every value away from its default, so a field left behind shows.
    c.Geral().SetFormatoAlerta(QStringLiteral("%TAG%: %MSG%"));
    c.Geral().RetirarAcentos = false;
    c.Geral().RetirarEspacos = false;
    c.Geral().IdentarXML = true;
    // The line break comes from the web service section, unlike the four options above it, which
    // belong to the general one.
    c.WebServices().QuebradeLinha = QStringLiteral("#");
    c.WebServices().TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    c.WebServices().TimeZoneConf.SetTimeZoneStr(QStringLiteral("-05:00"));
    ServicoDeTeste s(kv);
    TNFeXmlWriterOptions o;
    // Starts with default values, so the manual mode and the offset seen below can only come from
    // the copy.
    TTimeZoneConf fuso;
    s.CopiarOpcoesXml(o, fuso);
    EXPECT_EQ(o.FormatoAlerta, QStringLiteral("%TAG%: %MSG%"));
    EXPECT_FALSE(o.RetirarAcentos);
    EXPECT_FALSE(o.RetirarEspacos);
    EXPECT_TRUE(o.IdentarXML);
    EXPECT_EQ(o.QuebraLinha, QStringLiteral("#"));
    EXPECT_EQ(fuso.ModoDeteccao(), TTimeZoneModoDeteccao::tzManual);
    // The manual offset wins over the state's: SP is passed, yet the result carries -05:00. The
    // hour stays 10, as the offset is appended and the time is not converted.
    EXPECT_EQ(DataHoraComUTC(fuso, QStringLiteral("SP"), QDateTime(QDate(2026, 12, 16), QTime(10, 0))),
              QStringLiteral("2026-12-16T10:00:00-05:00"));
}

// The owner's transmit hook answers with an internal code per call; the error hook may retry
// or handle.
TEST(WebServiceBase, FalhaDeTransmissaoRetentadaOuTratada)
{
    enum Acao { Nada, Retentar, Tratar };
    struct Caso {
        const char* nome;
        QList<int> codigos; // internal code of each transmission
        Acao acao;          // what the error hook answers to the first failure
        bool logTrata;      // the log handler handles "ERRO: " lines
        const char* falha;  // empty: no failure
        bool timeOut;
        bool resultado;
    };
    // In "retentada" code 10060 fails, the hook asks for a retry and code 0 succeeds, giving two
    // transmissions. In "tratada" the hook swallows the transmission error, so the service goes on
    // with no answer and fails on that instead. In the last case the log handler handles this
    // second error too: nothing is thrown, but Executar still returns false.
    const Caso casos[] = {
        {"falha comum", {12029}, Nada, false, "Erro ao Transmitir", false, false},
        {"tempo esgotado", {10060}, Nada, false, "Connection Time Out", true, false},
        {"retentada", {10060, 0}, Retentar, false, "", false, true},
        {"tratada", {10060}, Tratar, false, "Erro ao obter resposta do webservice.", false, false},
        {"tratada e registrada", {10060}, Tratar, true, "", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TKvNFe kv;
        Configurar(kv);
        QStringList log;
        kv.OnGerarLog = [&](const QString& m, bool& tratado) {
            log << m;
            // Assigned on every line, so ordinary log lines are reported as not handled.
            tratado = c.logTrata && m.startsWith(QLatin1String("ERRO: "));
        };
        int envios = 0;
        kv.OnTransmit = [&](const QByteArray&, const QString&, const QString&, const QString&, QByteArray& resposta,
                            int& http, int& interno) {
            // value() gives 0 past the end of the list, so an unexpected extra transmission would
            // succeed quietly; the count of envios below is what exposes it.
            interno = c.codigos.value(envios++);
            http = interno ? 0 : 200;
            if (!interno)
                resposta = SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107));
        };
        QList<int> vistos;
        kv.OnTransmitError = [&](int, int interno, const QString&, const QString&, const QString&, bool& retentar,
                                 bool& tratado) {
            vistos << interno;
            // The size is read after the append, so only the first failure is retried and a
            // repeated one cannot loop.
            retentar = c.acao == Retentar && vistos.size() == 1;
            tratado = c.acao == Tratar;
        };
        TNFeStatusServico& st = kv.WebServices().StatusServico();
        bool resultado = false, timeOut = false;
        QString falha;
        try {
            resultado = st.Executar();
        } catch (const EKvDFeExceptionTimeOut& e) {
            // Has a handler of its own, placed first, because a handler for a base class ahead of
            // it would take the exception and leave timeOut false.
            timeOut = true;
            falha = MensagemDaExcecao(e);
        } catch (const EKvDFeException& e) {
            falha = MensagemDaExcecao(e);
        }
        EXPECT_EQ(falha, QString::fromUtf8(c.falha));
        EXPECT_EQ(timeOut, c.timeOut);
        EXPECT_EQ(resultado, c.resultado);
        EXPECT_EQ(envios, c.codigos.size());
        // The error hook hears the first code once. In "retentada" the second code is 0, which is
        // no failure and must not reach it.
        EXPECT_EQ(vistos, c.codigos.mid(0, 1));
        if (*c.falha)
            EXPECT_TRUE(log.contains(QStringLiteral("ERRO: ") + falha)) << log.join('|').toStdString();
    }
}

// The same retry as above, but over the real HTTPS exchange, to see what the error hook is given.
TEST(WebServiceBase, GanchoDeErroVeATrocaComOServidor)
{
    Ambiente a;
    // The answers are scripted in order: a 503 for the first attempt and a good status for the
    // retry.
    a.sefaz.Responder("<soap:Fault>ocupado</soap:Fault>", 503);
    a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107)));
    struct Visto {
        int http, interno;
        QString url, dados, acao;
    };
    QList<Visto> vistos;
    a.kv.OnTransmitError = [&](int http, int interno, const QString& url, const QString& dados, const QString& acao,
                               bool& retentar, bool&) {
        vistos << Visto{http, interno, url, dados, acao};
        // Asks for a retry without a limit; the loop ends because the second answer succeeds.
        retentar = true;
    };
    EXPECT_TRUE(a.Status().Executar());
    const auto pedidos = a.sefaz.Servidor().Pedidos();
    ASSERT_EQ(pedidos.size(), 2);
    // The retry sends the same bytes again; the envelope is not rebuilt with different content.
    EXPECT_EQ(pedidos[0].corpo, pedidos[1].corpo);
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_EQ(vistos[0].http, 503);
    // The server did answer, so the failure shows in the HTTP status and the internal code stays
    // 0, the reverse of the transport failures in the test before.
    EXPECT_EQ(vistos[0].interno, 0);
    EXPECT_EQ(vistos[0].url, a.sefaz.Url(QStringLiteral("SP"), QStringLiteral("NfeStatusServico")));
    EXPECT_EQ(vistos[0].dados.toUtf8(), pedidos[0].corpo);
    EXPECT_EQ(vistos[0].acao,
              QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));
}

// The hook after the exchange hears the status of the way it went, the owner's hook or HTTPS.
TEST(WebServiceBase, GanchoDepoisDaTrocaOuveOStatus)
{
    for (const bool peloGancho : {true, false}) {
        SCOPED_TRACE(peloGancho);
        Ambiente a;
        const QByteArray resposta = SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107));
        // With the hook set the fake server gets no answer to give, so success shows that the hook
        // took the place of the HTTPS exchange.
        if (peloGancho)
            a.kv.OnTransmit = [&](const QByteArray&, const QString&, const QString&, const QString&, QByteArray& r,
                                  int& http, int&) {
                r = resposta;
                http = 202;
            };
        else
            a.sefaz.Responder(resposta);
        QByteArray envelope;
        // A value no exchange reports, so a hook that is not called shows up in the comparison.
        int status = -1;
        a.kv.OnTransmitted = [&](const QByteArray& xml, int http) {
            envelope = xml;
            status = http;
        };
        EXPECT_TRUE(a.Status().Executar());
        // The hook answers 202 and the server 200, so the number tells which way the status came
        // from.
        EXPECT_EQ(status, peloGancho ? 202 : 200);
        EXPECT_EQ(envelope, a.Status().EnvelopeSoap.toLatin1());
        EXPECT_TRUE(envelope.startsWith("<soap12:Envelope "));
    }
}

// A file that cannot be opened reads as empty text, which then fails the caller's comparison.
QString Ler(const QString& arquivo)
{
    QFile f(arquivo);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

TEST(WebServiceBase, ArquivosDaRespostaComOutroCarimbo)
{
    struct Caso {
        bool geral, webServices;
        QStringList sufixos; // in name order of one stamp, request stamp first
    };
    // The general switch saves the bare documents and the web service switch the SOAP envelopes,
    // each for request and answer. In name order "-soap" comes before ".xml" because a hyphen
    // sorts before a dot.
    const Caso casos[] = {
        {true, true, {"-ped-sta-soap.xml", "-ped-sta.xml", "-sta-soap.xml", "-sta.xml"}},
        {true, false, {"-ped-sta.xml", "-sta.xml"}},
        {false, true, {"-ped-sta-soap.xml", "-sta-soap.xml"}},
        {false, false, {}},
    };
    const QString resposta = QString::fromUtf8(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107)));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sufixos.join(' ').toStdString());
        Ambiente a;
        a.kv.Configuracoes().Geral().Salvar = c.geral;
        a.kv.Configuracoes().WebServices().Salvar = c.webServices;
        // Each reading of the clock a second later: the answer's files get a stamp of their own.
        QDateTime relogio(QDate(2026, 12, 16), QTime(10, 0));
        a.Status().Agora = [&relogio] { return relogio = relogio.addSecs(1); };
        a.sefaz.Responder(resposta.toUtf8());
        ASSERT_TRUE(a.Status().Executar());
        // The pattern keeps out ca.pem, which Ambiente writes to the same folder.
        const QStringList arqs = QDir(a.dir.path()).entryList({QStringLiteral("2026*")}, QDir::Files, QDir::Name);
        ASSERT_EQ(arqs.size(), c.sufixos.size()) << arqs.join(' ').toStdString();
        for (int i = 0; i < arqs.size(); ++i)
            EXPECT_TRUE(arqs[i].endsWith(c.sufixos[i])) << arqs[i].toStdString();
        // With both switches off there are no files, and first() below needs a list that is not
        // empty.
        if (arqs.size() < 2)
            continue;
        // The first 14 characters are the stamp, digits of fixed width, so comparing them as text
        // also compares the times.
        const QString pedido = arqs.first().left(14), respondido = arqs.last().left(14);
        EXPECT_LT(pedido, respondido);
        for (const QString& arq : arqs) {
            EXPECT_EQ(arq.left(14), arq.contains(QLatin1String("ped-sta")) ? pedido : respondido);
            const QString texto = Ler(a.dir.filePath(arq));
            EXPECT_TRUE(texto.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\""))) << arq.toStdString();
            // A request's name ends in the same suffix, hence the test for "ped-". The comparison
            // starts after the XML declaration, since the saved file has one of its own.
            if (arq.endsWith(QLatin1String("-sta-soap.xml")) && !arq.contains(QLatin1String("ped-")))
                EXPECT_TRUE(texto.endsWith(resposta.mid(resposta.indexOf(QLatin1String("?>")) + 2)));
            if (arq.endsWith(QLatin1String("-sta.xml")) && !arq.contains(QLatin1String("ped-")))
                EXPECT_TRUE(texto.endsWith(Documento(107))) << texto.toStdString();
            if (arq.endsWith(QLatin1String("-ped-sta.xml")))
                EXPECT_TRUE(texto.endsWith(QStringLiteral("<xServ>STATUS</xServ></consStatServ>")));
            if (arq.endsWith(QLatin1String("-ped-sta-soap.xml")))
                EXPECT_TRUE(texto.endsWith(QStringLiteral("</soap12:Envelope>")));
        }
    }
}

// An answer in which no result is found must still leave its envelope on disk, although the
// exchange fails.
TEST(WebServiceBase, RespostaSemResultadoFicaGravada)
{
    Ambiente a;
    a.kv.Configuracoes().Geral().Salvar = true;
    a.kv.Configuracoes().WebServices().Salvar = true;
    a.sefaz.Responder("<semResultado>corpo cru</semResultado>");
    EXPECT_TRUE(a.Falha().startsWith(QStringLiteral("Erro ao obter resposta do webservice.")));
    // The digit before "-sta" is the end of the stamp, so the request's files, which have "-ped"
    // there, do not match.
    const QStringList soap = QDir(a.dir.path()).entryList({QStringLiteral("*[0-9]-sta-soap.xml")}, QDir::Files);
    ASSERT_EQ(soap.size(), 1);
    EXPECT_TRUE(Ler(a.dir.filePath(soap.front())).endsWith(QStringLiteral("<semResultado>corpo cru</semResultado>")));
    // no answer document to save: only its envelope is on disk
    EXPECT_TRUE(QDir(a.dir.path()).entryList({QStringLiteral("*[0-9]-sta.xml")}, QDir::Files).isEmpty());
}

} // namespace
