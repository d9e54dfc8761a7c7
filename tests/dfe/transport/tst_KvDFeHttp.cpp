/*
 * Exercises TDFeSSL exchanges over real sockets against ServidorTls fakes and judges them from
 * both ends: the text Enviar returns or the exception it throws, and the requests the server
 * recorded. A test queues its answers with Roteirizar before it sends, since the server hands them
 * out in order; with nothing queued it gives a default success answer. Pedidos keeps growing while
 * a server lives, so tests that reuse one measure from a count taken beforehand. The Cliente
 * helper supplies the client certificate, CA file and time-out, and a test overrides just the
 * settings it is about.
 */
#include "dfe/codes/KvDFeException.h"
#include "dfe/transport/KvDFeHttpOpenSSL.h"
#include "dfe/crypto/KvDFeSSL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "CertificadosDeTeste.h"
#include "TextoDaFalha.h"
#include "ServidorTls.h"
#include "TokenDeTeste.h"

using namespace kalvo;
using kalvo::teste::PedidoRecebido;
using kalvo::teste::RespostaRoteirizada;
using kalvo::teste::ServidorTls;

namespace {

// Client, server and CA material come from one shared set, so the CA a Cliente writes to disk is
// the one behind NovoServidor's certificate.
const CertificadosDeTeste& Certs() { return CertificadosDeTeste::Instancia(); }

// What the contingency decision reads as "SEFAZ not reached".
bool TemMarcadorDeRede(const QString& texto)
{
    // Entries must stay in capitals: the text is upper-cased before the search, so a lower-case
    // marker would never match.
    const char* marcadores[] = {"12007", "12002", "12029", "12030", "12031", "12152", "10060", "10061", "TIMED OUT",
                                "TIMEOUT", "SOCKET ERROR", "CONNECTION", "SSL", "GATEWAY", "HOST", "NOME DO SERVIDOR"};
    const QString maiusculo = texto.toUpper();
    // One hit anywhere is enough, so "Erro Interno: 12007" passes on the number alone.
    for (const char* m : marcadores)
        if (maiusculo.contains(QLatin1String(m)))
            return true;
    return false;
}

// A TDFeSSL ready to talk to the fakes, with OpenSSL for both cryptography and HTTP. dir is
// declared before ssl and so destroyed after it, which keeps the CA file on disk for as long as
// ssl may need it.
struct Cliente {
    QTemporaryDir dir;
    TDFeSSL ssl;
    explicit Cliente(const CertificadoDeTeste& c = Certs().empresa)
    {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        ssl.SetDadosPFX(c.pfx);
        ssl.SetSenha(CertificadosDeTeste::Senha);
        // The QFile buffers its write and is closed only when it goes out of scope at the end of
        // the constructor. The PEM is sure to be complete once the Cliente exists, so no exchange
        // may start inside the constructor.
        QFile ca(dir.filePath(QStringLiteral("ca.pem")));
        ca.open(QIODevice::WriteOnly);
        ca.write(Certs().caPem);
        ssl.SetArquivoCA(ca.fileName());
        // Milliseconds. Tests about timing replace it: 1500 for the body in pieces, 800 for the
        // network failures.
        ssl.SetTimeOut(3000);
    }
    // Always passes a SOAP action, which the redirect tests rely on to see whether SOAPAction
    // survives a hop. With validar false an error status is not thrown and its body is returned.
    QString Enviar(const QString& url, const QString& corpo = QStringLiteral("<soap/>"), bool validar = true)
    {
        return ssl.Enviar(corpo, url, QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4"), {},
                          {}, validar);
    }
};

// An empty CA tells the fake not to ask for a client certificate; otherwise the client's
// certificate has to chain to the test CA.
ServidorTls NovoServidor(bool exigirCliente = true)
{
    return ServidorTls(Certs().servidor.certPem, Certs().servidor.chavePem, exigirCliente ? Certs().caPem : QByteArray());
}

// Each entry of cabecalhos is a whole header line, name and value together, such as "Location:
// /raiz".
RespostaRoteirizada Resposta(int status, const QByteArray& corpo = "<ok/>", QList<QByteArray> cabecalhos = {})
{
    RespostaRoteirizada r;
    r.status = status;
    r.corpo = corpo;
    r.cabecalhos = cabecalhos;
    return r;
}

// Sets the behaviour alone; status and body keep the defaults of RespostaRoteirizada.
RespostaRoteirizada Modo(RespostaRoteirizada::Modo modo)
{
    RespostaRoteirizada r;
    r.modo = modo;
    return r;
}

} // namespace

// Pins the request byte for byte as the server sees it, with accented text in both directions to
// show that the body travels as UTF-8.
TEST(TransporteHttps, CabecalhosECorpoExatos)
{
    ServidorTls srv = NovoServidor();
    Cliente c;
    srv.Roteirizar(Resposta(200, "<retConsStatServ>é</retConsStatServ>"));
    // The arguments after the URL are the SOAP action, the content type and the Authorization
    // value. The content type is left empty here, so the SOAP default asserted below applies.
    const QString resposta = c.ssl.Enviar(QStringLiteral("<consStatServ>ação</consStatServ>"),
                                          srv.url(QStringLiteral("/ws/NFeStatusServico4.asmx")),
                                          QStringLiteral("http://x/a\"b"), {}, QStringLiteral("Bearer abc"));
    EXPECT_EQ(resposta, QStringLiteral("<retConsStatServ>é</retConsStatServ>"));
    ASSERT_EQ(srv.Pedidos().size(), 1);
    const PedidoRecebido p = srv.Pedidos().first();
    EXPECT_EQ(p.metodo, QByteArray("POST"));
    EXPECT_EQ(p.caminho, QByteArray("/ws/NFeStatusServico4.asmx"));
    EXPECT_EQ(p.Cabecalho("Host"), "localhost:" + QByteArray::number(srv.porta()));
    EXPECT_EQ(p.Cabecalho("Content-Type"), QByteArray("application/soap+xml; charset=utf-8"));
    EXPECT_EQ(p.Cabecalho("Accept-Charset"), QByteArray("utf-8"));
    // The action is wrapped in quotes and a quote inside it is doubled: a"b goes out as a""b.
    EXPECT_EQ(p.Cabecalho("SOAPAction"), QByteArray("\"http://x/a\"\"b\""));
    EXPECT_EQ(p.Cabecalho("Authorization"), QByteArray("Bearer abc"));
    // Cabecalho reads as empty for a header that was not sent. An Expect: 100-continue would have
    // the client wait for an interim answer before sending the body.
    EXPECT_EQ(p.Cabecalho("Expect"), QByteArray());
    EXPECT_EQ(p.corpo, QStringLiteral("<consStatServ>ação</consStatServ>").toUtf8());
    // The subject can only come from the client's handshake, so this proves that the certificate
    // was really presented.
    EXPECT_TRUE(p.sujeitoCertificadoCliente.contains(QStringLiteral("LOJA EXEMPLO LTDA"))) << qPrintable(p.sujeitoCertificadoCliente);

    // A content type without charset gets one; one that names it keeps it alone.
    srv.Roteirizar(Resposta(200));
    c.ssl.Enviar(QStringLiteral("<x/>"), srv.url(), {}, QStringLiteral("text/xml"));
    EXPECT_EQ(srv.Pedidos().last().Cabecalho("Content-Type"), QByteArray("text/xml; charset=utf-8"));
    // With an empty action no SOAPAction value goes out.
    EXPECT_EQ(srv.Pedidos().last().Cabecalho("SOAPAction"), QByteArray());
}

// 200, 201 and 202 return the body. A 500 throws, with a message holding the codes, the URL and
// finally the server's own body, unless the caller turned validation off.
TEST(TransporteHttps, StatusDaResposta)
{
    ServidorTls srv = NovoServidor();
    Cliente c;
    for (int status : {200, 201, 202}) {
        SCOPED_TRACE(status);
        srv.Roteirizar(Resposta(status, "<r/>"));
        EXPECT_EQ(c.Enviar(srv.url()), QStringLiteral("<r/>"));
    }
    srv.Roteirizar(Resposta(500, "<soap:Fault>falhou</soap:Fault>"));
    const QString m = teste::TextoDaFalha<EKvDFeException>([&] { c.Enviar(srv.url(QStringLiteral("/ws"))); });
    const QStringList linhas = m.split(QStringLiteral("\r\n"));
    // Stops the test before the indexed reads below could run past the end of the list.
    ASSERT_GE(linhas.size(), 5) << qPrintable(m);
    // Internal code 0 beside HTTP 500 means that the exchange itself worked and only the status
    // was refused.
    EXPECT_EQ(linhas[0], QStringLiteral("Erro Interno: 0"));
    EXPECT_EQ(linhas[1], QStringLiteral("Erro HTTP: 500"));
    EXPECT_EQ(linhas[2], QStringLiteral("URL: ") + srv.url(QStringLiteral("/ws")));
    EXPECT_TRUE(m.endsWith(QStringLiteral("\r\n<soap:Fault>falhou</soap:Fault>")));
    EXPECT_EQ(c.ssl.HTTPResultCode(), 500);

    // The same status with validar false: nothing is thrown and the caller gets the fault body to
    // interpret.
    srv.Roteirizar(Resposta(500, "<f/>"));
    EXPECT_EQ(c.Enviar(srv.url(), QStringLiteral("<x/>"), false), QStringLiteral("<f/>"));
}

// A slow body counts as traffic, not silence: pieces apart from each other arrive whole,
// with a length announced or ended by the close.
TEST(TransporteHttps, CorpoEmPedacosChegaInteiro)
{
    ServidorTls srv = NovoServidor();
    Cliente c;
    c.ssl.SetTimeOut(1500);
    for (bool semTamanho : {false, true}) {
        SCOPED_TRACE(semTamanho ? "sem tamanho" : "com tamanho");
        RespostaRoteirizada r = Resposta(200, "<a>");
        r.modo = RespostaRoteirizada::EmPedacos;
        // These follow the opening tag given as corpo. Three gaps of 600 ms add up to 1800 ms,
        // over the 1500 ms time-out, so a limit on the whole exchange would cut the body short
        // while a limit on silence does not.
        r.pedacos = {"um", "dois", "</a>"};
        r.intervaloMs = 600; // each gap below the time-out, the whole above it
        // Without a length the client learns that the body is over only when the server closes the
        // connection.
        r.semTamanho = semTamanho;
        srv.Roteirizar(r);
        EXPECT_EQ(c.Enviar(srv.url()), QStringLiteral("<a>umdois</a>"));
    }
}

// The plain-HTTP fake answers on a bare socket the same script.
TEST(ServidorDeTeste, SemTlsResponde)
{
    ServidorTls srv{ServidorTls::SemTls{}};
    EXPECT_TRUE(srv.url(QStringLiteral("/x")).startsWith(QStringLiteral("http://localhost:")));
    srv.Roteirizar(Resposta(201, "feito"));
    // A raw socket keeps the client classes out of the check, so a failure here points at the fake
    // and not at TDFeSSL.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(srv.porta()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const QByteArray pedido = "GET /x HTTP/1.1\r\nHost: localhost\r\n\r\n";
    ASSERT_EQ(::send(fd, pedido.constData(), size_t(pedido.size()), 0), ssize_t(pedido.size()));
    QByteArray resposta;
    char buf[512];
    // Reads until recv returns 0, that is until the server closes. No time-out is set on this
    // socket, so a server that kept the connection open would block the test here.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        resposta.append(buf, n);
    ::close(fd);
    EXPECT_TRUE(resposta.startsWith("HTTP/1.1 201 ")) << resposta.constData();
    // The body must come straight after the blank line and be the last thing sent.
    EXPECT_TRUE(resposta.endsWith("\r\n\r\nfeito")) << resposta.constData();
    ASSERT_EQ(srv.Pedidos().size(), 1);
    EXPECT_EQ(srv.Pedidos().first().caminho, QByteArray("/x"));
}

// Each kind of network failure must surface three ways that agree: the exception type,
// InternalErrorCode, and a message that TemMarcadorDeRede recognises.
TEST(TransporteHttps, FalhasDeRedeComOsCodigosDoChamador)
{
    ServidorTls srv = NovoServidor();
    // A port that was just free: nobody listens there.
    int portaFechada = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so bind lets the system pick a free one. The
        // socket never listens, and after the close a connection to that port is refused.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // getsockname reads back the port the system chose; it comes in network byte order, hence
        // ntohs.
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        portaFechada = ntohs(a.sin_port);
        ::close(fd);
    }

    // roteiro says whether the case reaches srv at all. The first two never do, and a mode queued
    // for them would stay behind and be served to a later case. codigos holds every code accepted
    // for the failure.
    struct Caso { const char* nome; QString url; RespostaRoteirizada::Modo modo; bool roteiro; std::vector<int> codigos; };
    const Caso casos[] = {
        {"nome não resolvido", QStringLiteral("https://servidor-inexistente.invalid/ws"), RespostaRoteirizada::Responder, false, {12007}},
        {"porta recusada", QStringLiteral("https://localhost:%1/ws").arg(portaFechada), RespostaRoteirizada::Responder, false, {10061}},
        {"conexão resetada", srv.url(), RespostaRoteirizada::Resetar, true, {12030, 12031}},
        {"servidor mudo", srv.url(), RespostaRoteirizada::Silenciar, true, {10060}},
        {"resposta inválida", srv.url(), RespostaRoteirizada::Invalida, true, {12152}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.roteiro)
            srv.Roteirizar(Modo(c.modo));
        // A new client for each case, so that neither a connection nor an error code is carried
        // over from the one before.
        Cliente cliente;
        // Bounds the wait on the silent server, which ends only by time-out.
        cliente.ssl.SetTimeOut(800);
        QString m;
        bool tempoEsgotado = false;
        // A time-out has its own exception type; the flag remembers which handler ran, for the
        // comparison with the code at the end.
        try {
            cliente.Enviar(c.url);
        } catch (const EKvDFeExceptionTimeOut& e) {
            tempoEsgotado = true;
            m = e.mensagem();
        } catch (const EKvDFeException& e) {
            m = e.mensagem();
        }
        // m is still empty if nothing was thrown, so this also catches an exchange that wrongly
        // succeeded.
        ASSERT_FALSE(m.isEmpty());
        EXPECT_TRUE(TemMarcadorDeRede(m)) << qPrintable(m);
        const int codigo = cliente.ssl.InternalErrorCode();
        EXPECT_NE(std::find(c.codigos.begin(), c.codigos.end(), codigo), c.codigos.end()) << codigo << " " << qPrintable(m);
        // The message opens with the same code that InternalErrorCode reports, for instance "Erro
        // Interno: 10061" for the refused port.
        EXPECT_TRUE(m.startsWith(QStringLiteral("Erro Interno: %1\r\n").arg(codigo))) << qPrintable(m);
        // Holds in both directions: 10060 must come as the time-out type, and no other code may.
        EXPECT_EQ(tempoEsgotado, codigo == 10060);
    }
    // The text lookup on its own: a known code gives number and description, and 0, meaning no
    // error, gives an empty text.
    EXPECT_EQ(GetWinInetError(12029), QStringLiteral("Erro: 12029 - Conexão com o Servidor falhou"));
    EXPECT_TRUE(GetWinInetError(0).isEmpty());
}

// Trust is checked on both sides, and in the two refusals the point is that no request was
// recorded: the document must not leave before the handshake is accepted.
TEST(TransporteHttps, CertificadosDoServidorEDoCliente)
{
    {
        // A server under a CA we do not trust is refused before anything is sent.
        ServidorTls falso(Certs().servidorOutraCA.certPem, Certs().servidorOutraCA.chavePem);
        // Its CA file holds just the test CA, so servidorOutraCA's certificate does not chain to
        // anything it accepts.
        Cliente c;
        const QString m = teste::TextoDaFalha<EKvDFeException>([&] { c.Enviar(falso.url()); });
        EXPECT_FALSE(m.isEmpty());
        EXPECT_EQ(c.ssl.InternalErrorCode(), 12175) << qPrintable(m);
        EXPECT_TRUE(falso.Pedidos().isEmpty());
    }
    {
        // Without the client certificate a server that requires one takes no request.
        ServidorTls srv = NovoServidor();
        Cliente c;
        // The PFX stays configured and is merely not offered in the handshake, so what fails is
        // the server's demand and not the loading of a certificate.
        c.ssl.SetUseCertificateHTTP(false);
        const QString m = teste::TextoDaFalha<EKvDFeException>([&] { c.Enviar(srv.url()); });
        EXPECT_FALSE(m.isEmpty());
        EXPECT_TRUE(TemMarcadorDeRede(m)) << qPrintable(m);
        EXPECT_TRUE(srv.Pedidos().isEmpty());
        // The client may see the alert before the server's thread counts the refusal.
        for (int i = 0; i < 200 && srv.HandshakesRecusados() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The loop above waits at most 200 times 10 ms, 2 s in all, and ends as soon as a refusal
        // is counted.
        EXPECT_GE(srv.HandshakesRecusados(), 1);
    }
    {
        // An old PKCS#12 (RC2/3DES) still serves as client certificate.
        ServidorTls srv = NovoServidor();
        Cliente c(Certs().legado);
        EXPECT_EQ(c.Enviar(srv.url()), QStringLiteral("<ok/>"));
        ASSERT_EQ(srv.Pedidos().size(), 1);
        EXPECT_TRUE(srv.Pedidos().first().sujeitoCertificadoCliente.contains(QStringLiteral("LOJA EXEMPLO")));
    }
}

// The private key stays on a PKCS#11 token, so the handshake signature has to be made there and
// not from a PFX in memory.
TEST(TransporteHttps, CertificadoClienteNoToken)
{
    TokenDeTeste token;
    const QString serie = token.Adicionar("LOJA DO TOKEN LTDA:11222333000181", "11222333000181", 0x7001);
    // Setting up the token reports its problem as text; going on without one would only produce
    // misleading failures.
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    // Turns a PFX-based Cliente into a token-based one. It has to run after the constructor,
    // because SetSenha replaces the PFX password with the token's PIN.
    const auto noToken = [&serie](Cliente& c) {
        c.ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        c.ssl.SetModuloPKCS11(TokenDeTeste::Modulo());
        c.ssl.SetNumeroSerie(serie);
        c.ssl.SetSenha(TokenDeTeste::Pin);
    };
    // TLS 1.2 with PKCS#1 signatures, as any token makes; TLS 1.3 signs RSA-PSS on the token.
    for (const TSSLType tipo : {TSSLType::LT_TLSv1_2, TSSLType::LT_TLSv1_3}) {
        SCOPED_TRACE(int(tipo));
        ServidorTls srv = NovoServidor();
        Cliente c;
        noToken(c);
        c.ssl.SetSSLType(tipo);
        EXPECT_EQ(c.Enviar(srv.url()), QStringLiteral("<ok/>"));
        ASSERT_EQ(srv.Pedidos().size(), 1);
        EXPECT_TRUE(srv.Pedidos().first().sujeitoCertificadoCliente.contains(QStringLiteral("LOJA DO TOKEN LTDA")))
            << qPrintable(srv.Pedidos().first().sujeitoCertificadoCliente);
        // The certificate is classed as tpcA3 because of where it came from; nothing here sets
        // that type by hand.
        EXPECT_EQ(c.ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
    }
    // The token pulled out under a loaded certificate: the exchange fails saying so.
    ServidorTls srv = NovoServidor();
    Cliente c;
    noToken(c);
    // Loads before the token is removed. Without this line the first access would come after the
    // removal and test a failed load, not a certificate that vanishes once loaded.
    c.ssl.CarregarCertificado();
    token.Remover();
    const QString m = teste::TextoDaFalha<EKvDFeException>([&] { c.Enviar(srv.url()); });
    EXPECT_TRUE(m.contains(QStringLiteral("O token do certificado foi retirado deste computador"))) << qPrintable(m);
    EXPECT_TRUE(srv.Pedidos().isEmpty());
}

// Which method, body and address the second request has after a redirect, then the limit on hops
// and the refusal to leave https.
TEST(TransporteHttps, Redirecionamentos)
{
    ServidorTls srv = NovoServidor();
    Cliente c;

    // Two answers for one call: the redirect is consumed by the first request and the 200 by the
    // one that follows it.
    srv.Roteirizar(Resposta(302, {}, {"Location: /ws/novo"}));
    srv.Roteirizar(Resposta(200, "<fim/>"));
    EXPECT_EQ(c.Enviar(srv.url(QStringLiteral("/ws/velho")), QStringLiteral("<corpo/>")), QStringLiteral("<fim/>"));
    QList<PedidoRecebido> p = srv.Pedidos();
    ASSERT_EQ(p.size(), 2);
    // A 302 after a POST is followed as a GET, so the body and the SOAPAction that described it
    // are dropped.
    EXPECT_EQ(p[1].metodo, QByteArray("GET"));
    EXPECT_EQ(p[1].caminho, QByteArray("/ws/novo"));
    EXPECT_TRUE(p[1].corpo.isEmpty());
    EXPECT_TRUE(p[1].Cabecalho("SOAPAction").isEmpty());

    struct Caso { const char* nome; int status; QByteArray local; const char* caminho; const char* metodo; };
    // Location is resolved against /ws/a/b. The relative irmao?x=1 replaces the last segment and
    // gives /ws/a/irmao?x=1, while a leading slash replaces the whole path.
    const Caso casos[] = {
        {"307 mantém método, corpo e SOAPAction", 307, "Location: /ws/outro", "/ws/outro", "POST"},
        {"303 vira GET", 303, "Location: /ws/outro", "/ws/outro", "GET"},
        {"relativo ao caminho atual", 307, "Location: irmao?x=1", "/ws/a/irmao?x=1", "POST"},
        {"caminho absoluto", 307, "Location: /raiz", "/raiz", "POST"},
        {"endereço completo", 307, "Location: https://localhost:" + QByteArray::number(srv.porta()) + "/completo", "/completo", "POST"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Earlier cases left their requests in the list; one call with one redirect must add
        // exactly two.
        const qsizetype antes = srv.Pedidos().size();
        srv.Roteirizar(Resposta(k.status, {}, {k.local}));
        srv.Roteirizar(Resposta(200, "<fim/>"));
        EXPECT_EQ(c.Enviar(srv.url(QStringLiteral("/ws/a/b")), QStringLiteral("<corpo/>")), QStringLiteral("<fim/>"));
        p = srv.Pedidos();
        ASSERT_EQ(p.size(), antes + 2);
        EXPECT_EQ(p.last().caminho, QByteArray(k.caminho));
        EXPECT_EQ(p.last().metodo, QByteArray(k.metodo));
        // Wrapped in QByteArray because comparing two char pointers would compare addresses and
        // not text.
        if (QByteArray(k.metodo) == "POST") {
            EXPECT_EQ(p.last().corpo, QByteArray("<corpo/>"));
            EXPECT_FALSE(p.last().Cabecalho("SOAPAction").isEmpty());
        }
    }

    // Ten redirects are followed; the eleventh answer stands and fails the status check.
    const qsizetype antes = srv.Pedidos().size();
    // Twelve are queued but eleven are used. The one left over is served first to the next
    // exchange, which goes through /volta before it meets the http address.
    for (int i = 0; i < 12; ++i)
        srv.Roteirizar(Resposta(302, {}, {"Location: /volta"}));
    const QString m = teste::TextoDaFalha<EKvDFeException>([&] { c.Enviar(srv.url()); });
    EXPECT_TRUE(m.contains(QStringLiteral("Erro HTTP: 302"))) << qPrintable(m);
    // The original request plus ten followed redirects make eleven.
    EXPECT_EQ(srv.Pedidos().size(), antes + 11);

    // Never from https to plain http.
    srv.Roteirizar(Resposta(302, {}, {"Location: http://localhost:" + QByteArray::number(srv.porta()) + "/claro"}));
    const QString recusa = teste::TextoDaFalha<EKvDFeException>([&] { c.Enviar(srv.url()); });
    EXPECT_TRUE(recusa.contains(QStringLiteral("Redirecionamento recusado"))) << qPrintable(recusa);
}

// The second host is the same fake under another name (127.0.0.1), or another fake on
// another port: what it received shows what the redirect carried.
TEST(TransporteHttps, RedirecionamentoParaOutroServidorSemCredenciais)
{
    ServidorTls srv = NovoServidor();
    // A hop to another server must come without a client certificate. If the fake insisted on one,
    // the handshake would fail and there would be no request to inspect.
    srv.AceitarSemCertificadoCliente();
    ServidorTls outraPorta = NovoServidor();
    outraPorta.AceitarSemCertificadoCliente();
    Cliente c;
    const QByteArray porta = QByteArray::number(srv.porta());
    // Same port and same listener as srv under a different host name, so the name alone makes it
    // another server.
    const QByteArray outroNome = "https://127.0.0.1:" + porta + "/outro";

    // destino is the fake that receives the second request; it points at srv or outraPorta, which
    // outlive the table. credenciais covers the Authorization header and the client certificate
    // together: both travel or neither does.
    struct Caso {
        const char* nome;
        int status;
        QString corpo;
        QByteArray local;
        ServidorTls* destino;
        QByteArray host;
        const char* metodo;
        bool credenciais;
    };
    // Crossing to another server is allowed only when no body goes along: 301, 302 and 303 turn
    // the POST into a GET, and the 307 starts from an empty corpo, which is already sent as GET.
    // The last case writes LOCALHOST in capitals to show that host names compare without regard to
    // case.
    const Caso casos[] = {
        {"302 após POST, outro nome", 302, QStringLiteral("<corpo/>"), outroNome, &srv, "127.0.0.1:" + porta, "GET", false},
        {"303, outro nome", 303, QStringLiteral("<corpo/>"), outroNome, &srv, "127.0.0.1:" + porta, "GET", false},
        {"307 de um GET, outro nome", 307, QString(), outroNome, &srv, "127.0.0.1:" + porta, "GET", false},
        {"301 após POST, outra porta", 301, QStringLiteral("<corpo/>"), outraPorta.url(QStringLiteral("/outro")).toUtf8(),
         &outraPorta, "localhost:" + QByteArray::number(outraPorta.porta()), "GET", false},
        {"307 no mesmo servidor", 307, QStringLiteral("<corpo/>"), "https://LOCALHOST:" + porta + "/outro", &srv,
         "localhost:" + porta, "POST", true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // When destino is srv both answers enter the same queue, so the redirect has to be queued
        // before the final one.
        srv.Roteirizar(Resposta(k.status, {}, {"Location: " + k.local}));
        k.destino->Roteirizar(Resposta(200, "<fim/>"));
        const QString resposta = c.ssl.Enviar(k.corpo, srv.url(QStringLiteral("/ws")), QStringLiteral("urn:acao"), {},
                                              QStringLiteral("Bearer segredo"));
        EXPECT_EQ(resposta, QStringLiteral("<fim/>"));
        // If destino is srv its list ends with both requests and the first is at size - 2;
        // otherwise srv saw only the first, at size - 1.
        const PedidoRecebido primeiro = srv.Pedidos().at(srv.Pedidos().size() - (k.destino == &srv ? 2 : 1));
        EXPECT_EQ(primeiro.Cabecalho("Authorization"), QByteArray("Bearer segredo"));
        // The first server still gets everything, which shows that the credentials were configured
        // and were withheld only on the hop.
        EXPECT_FALSE(primeiro.sujeitoCertificadoCliente.isEmpty());

        const PedidoRecebido segundo = k.destino->Pedidos().last();
        EXPECT_EQ(segundo.Cabecalho("Host"), k.host);
        EXPECT_EQ(segundo.caminho, QByteArray("/outro"));
        EXPECT_EQ(segundo.metodo, QByteArray(k.metodo));
        EXPECT_EQ(segundo.Cabecalho("Authorization").isEmpty(), !k.credenciais);
        EXPECT_EQ(segundo.sujeitoCertificadoCliente.isEmpty(), !k.credenciais)
            << qPrintable(segundo.sujeitoCertificadoCliente);
        // A GET must arrive with no body even though the call was given one.
        EXPECT_EQ(segundo.corpo, k.metodo == QByteArray("POST") ? k.corpo.toUtf8() : QByteArray());
    }

    // A redirect that would carry the document to another host, or that leaves https, is not
    // followed: nothing reaches the other address.
    struct Recusa { const char* nome; int status; QByteArray local; const char* motivo; };
    // Two separate reasons to refuse: a 307 would resend the body elsewhere, and a target that is
    // not https is turned down even when, as with 303, the body would be dropped.
    const Recusa recusas[] = {
        {"307 com corpo, outro nome", 307, outroNome, "não é reenviado a outro servidor"},
        {"307 com corpo, outra porta", 307, outraPorta.url(QStringLiteral("/outro")).toUtf8(), "não é reenviado a outro servidor"},
        {"http noutro nome", 303, "http://127.0.0.1:" + porta + "/claro", "só é seguido para https"},
        {"outro protocolo", 302, "ftp://localhost/x", "só é seguido para https"},
    };
    for (const Recusa& r : recusas) {
        SCOPED_TRACE(r.nome);
        const qsizetype antes = srv.Pedidos().size();
        const qsizetype antesOutra = outraPorta.Pedidos().size();
        srv.Roteirizar(Resposta(r.status, {}, {"Location: " + r.local}));
        // Enviar's default body is not empty, so every case here starts as a POST.
        const QString m = teste::TextoDaFalha<EKvDFeException>([&] { c.Enviar(srv.url(QStringLiteral("/ws"))); });
        EXPECT_TRUE(m.contains(QStringLiteral("Redirecionamento recusado"))) << qPrintable(m);
        EXPECT_TRUE(m.contains(QString::fromUtf8(r.motivo))) << qPrintable(m);
        EXPECT_TRUE(m.contains(QStringLiteral("Erro HTTP: %1").arg(r.status))) << qPrintable(m);
        // outroNome leads back to srv, so a followed redirect would show up as a second request;
        // the count for outraPorta covers the other address.
        EXPECT_EQ(srv.Pedidos().size(), antes + 1);
        EXPECT_EQ(outraPorta.Pedidos().size(), antesOutra);
    }
}

// Threads sharing one TDFeSSL must be served one after another, not interleaved on its state.
TEST(TransporteHttps, UmaTrocaPorVezPorFacade)
{
    ServidorTls srv = NovoServidor();
    Cliente c;
    for (int i = 0; i < 3; ++i) {
        RespostaRoteirizada r = Resposta(200);
        // Each answer is held for 150 ms, long enough for the three requests to overlap if nothing
        // serialised them.
        r.atrasoMs = 150;
        srv.Roteirizar(r);
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] { c.Enviar(srv.url()); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(srv.Pedidos().size(), 3);
    // The server's own peak of concurrent requests; anything above 1 means that two calls ran
    // together.
    EXPECT_EQ(srv.MaximoSimultaneos(), 1);
}

// Two companies' certificates against one server, each connection closed after its answer:
// every request is seen with its own certificate, also once the sessions resume.
TEST(SessoesTls, CadaCertificadoRetomaASuaSessao)
{
    ServidorTls srv = NovoServidor();
    Cliente a(Certs().empresa), b(Certs().outraEmpresa);
    // Interleaved so that each client resumes after the other has used the server. A resumed
    // handshake takes the client's identity from the session, so a session shared between a and b
    // would show the wrong company.
    const char* ordem = "ABBAAB";
    for (const char* q = ordem; *q; ++q)
        EXPECT_EQ((*q == 'A' ? a : b).Enviar(srv.url()), QStringLiteral("<ok/>"));
    const QList<PedidoRecebido> p = srv.Pedidos();
    ASSERT_EQ(p.size(), 6);
    QSet<int> conexoes;
    for (int i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(i);
        const bool deA = ordem[i] == 'A';
        EXPECT_TRUE(p[i].sujeitoCertificadoCliente.contains(deA ? QStringLiteral("LOJA EXEMPLO LTDA")
                                                                : QStringLiteral("OUTRA LOJA")))
            << qPrintable(p[i].sujeitoCertificadoCliente);
        // The first request of each certificate pays the full handshake; the rest resume.
        const bool primeiro = i == 0 || i == 1;
        EXPECT_EQ(p[i].sessaoRetomada, !primeiro);
        conexoes.insert(p[i].conexao);
    }
    EXPECT_EQ(conexoes.size(), 6); // the server closed each one
}

// A server that keeps connections: each certificate goes on over its own.
TEST(SessoesTls, ConexaoMantidaPorCertificado)
{
    ServidorTls srv = NovoServidor();
    // The connection stays open after each answer, so reuse is visible as a repeated conexao
    // number.
    srv.ManterConexoes(true);
    Cliente a(Certs().empresa), b(Certs().outraEmpresa);
    a.Enviar(srv.url());
    a.Enviar(srv.url());
    b.Enviar(srv.url());
    a.Enviar(srv.url());
    b.Enviar(srv.url());
    const QList<PedidoRecebido> p = srv.Pedidos();
    ASSERT_EQ(p.size(), 5);
    // The calls run a, a, b, a, b. Requests 0, 1 and 3 share a's connection, 2 and 4 share b's,
    // and b's arrival must not evict a's.
    EXPECT_EQ(p[1].conexao, p[0].conexao);
    EXPECT_NE(p[2].conexao, p[0].conexao);
    EXPECT_EQ(p[3].conexao, p[0].conexao);
    EXPECT_EQ(p[4].conexao, p[2].conexao);
    for (int i : {0, 1, 3})
        EXPECT_TRUE(p[i].sujeitoCertificadoCliente.contains(QStringLiteral("LOJA EXEMPLO LTDA"))) << i;
    for (int i : {2, 4})
        EXPECT_TRUE(p[i].sujeitoCertificadoCliente.contains(QStringLiteral("OUTRA LOJA"))) << i;
}

// A session the server no longer takes: quietly declined (a restarted server) or the handshake
// aborted (a broken resumption). Either way the request goes over a full handshake, once.
TEST(SessoesTls, RetomadaRecusadaFazHandshakeCompleto)
{
    for (const bool aborta : {false, true}) {
        SCOPED_TRACE(aborta);
        ServidorTls srv = NovoServidor();
        Cliente c;
        c.Enviar(srv.url());
        // The second call must resume, as asserted below; otherwise there would be no session for
        // the server to turn down.
        c.Enviar(srv.url());
        ASSERT_EQ(srv.Pedidos().size(), 2);
        ASSERT_TRUE(srv.Pedidos()[1].sessaoRetomada);
        if (aborta)
            srv.RecusarRetomadas(true);
        else
            srv.EsquecerSessoes();
        srv.Roteirizar(Resposta(200, "<depois/>"));
        EXPECT_EQ(c.Enviar(srv.url(), QStringLiteral("<terceiro/>")), QStringLiteral("<depois/>"));
        const QList<PedidoRecebido> p = srv.Pedidos();
        // Exactly three requests: the retry after an aborted handshake must not deliver the
        // document twice.
        ASSERT_EQ(p.size(), 3);
        EXPECT_FALSE(p[2].sessaoRetomada);
        EXPECT_EQ(p[2].corpo, QByteArray("<terceiro/>"));
        EXPECT_TRUE(p[2].sujeitoCertificadoCliente.contains(QStringLiteral("LOJA EXEMPLO LTDA")));
        // An aborted resumption counts as one refused handshake; a forgotten session falls back
        // within the same handshake, so nothing is refused.
        EXPECT_EQ(srv.HandshakesRecusados(), aborta ? 1 : 0);
        // The new session is the one kept from then on.
        srv.RecusarRetomadas(false);
        c.Enviar(srv.url());
        EXPECT_TRUE(srv.Pedidos().last().sessaoRetomada);
    }
}

// A certificate given by URL is downloaded on first use, checked, and kept in the file named by
// SetArquivoPFX for later clients.
TEST(CertificadoPorURL, BaixaUmaVezEUsaOCache)
{
    // No client certificate is demanded: the client is still fetching its own.
    ServidorTls srv = NovoServidor(false);
    QTemporaryDir dir;
    // Nothing here creates the certs folder, so saving the cache has to create it.
    const QString cache = dir.filePath(QStringLiteral("certs/loja.pfx"));
    const QString url = srv.url(QStringLiteral("/certificado/loja.pfx"));
    srv.Roteirizar(Resposta(200, Certs().empresa.pfx));
    {
        Cliente c;
        // Drops the PFX bytes set by Cliente's constructor, leaving the URL as the source.
        c.ssl.SetDadosPFX({});
        c.ssl.SetURLPFX(url);
        c.ssl.SetArquivoPFX(cache);
        // Asking for the CNPJ is enough to trigger the load; no explicit CarregarCertificado is
        // needed.
        EXPECT_EQ(c.ssl.CertCNPJ(), QStringLiteral("11222333000181"));
        EXPECT_EQ(c.ssl.URLPFX(), url); // the source stays the address with its cache
        ASSERT_EQ(srv.Pedidos().size(), 1);
        EXPECT_EQ(srv.Pedidos().first().metodo, QByteArray("GET"));
        // Fetching without a client certificate must not leave the option switched off for the
        // exchanges that follow.
        EXPECT_TRUE(c.ssl.UseCertificateHTTP());
    }
    QFile arquivo(cache);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), Certs().empresa.pfx);
    // The file holds a private key, so neither group nor others may read or write it.
    EXPECT_EQ(QFileInfo(cache).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    {
        // A certificate with many days left is read from the cache, not downloaded again.
        Cliente c;
        c.ssl.SetDadosPFX({});
        c.ssl.SetURLPFX(url);
        c.ssl.SetArquivoPFX(cache);
        EXPECT_EQ(c.ssl.CertCNPJ(), QStringLiteral("11222333000181"));
        // Still the single download of the first block, although this is a new client with only
        // the file in common.
        EXPECT_EQ(srv.Pedidos().size(), 1);
    }
    {
        Cliente c;
        c.ssl.SetURLPFX(srv.url(QStringLiteral("/falta.pfx")));
        c.ssl.SetArquivoPFX(dir.filePath(QStringLiteral("outro.pfx")));
        // A failed download names the status and the address.
        srv.Roteirizar(Resposta(404, "nada"));
        EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { c.ssl.CarregarCertificado(); }),
                  QStringLiteral("Http erro 404, baixando Certificado de ") + srv.url(QStringLiteral("/falta.pfx")));
        // A 200 is not enough: the bytes must open as a PFX before they are written, so the cache
        // file asserted below never appears.
        srv.Roteirizar(Resposta(200, "isto nao e um pfx"));
        EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { c.ssl.CarregarCertificado(); }),
                  QStringLiteral("Certificado obtido de ") + srv.url(QStringLiteral("/falta.pfx")) + QStringLiteral(" é inválido"));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("outro.pfx"))));

        // A plain http address is refused for the certificate, with a message of its own.
        c.ssl.SetURLPFX(QStringLiteral("http://localhost:%1/loja.pfx").arg(srv.porta()));
        EXPECT_TRUE(teste::TextoDaFalha<EKvDFeException>([&] { c.ssl.CarregarCertificado(); }).startsWith(QStringLiteral("O certificado por URL exige")));
    }
}
