/*
 * Runs the PSP client against a fake provider and checks the requests the fake received, the
 * answers the client made of its replies, and the log lines. Except for the address table, each
 * test builds a ChamadaDeTeste, registers answers on the fake, makes calls and reads the recorded
 * requests. Rota registers a standing answer and Uma a single one that is served ahead of it.
 * Tests that are not about logging in plant a token with DefinirToken first, so that no token
 * request gets in the way.
 */
#include "payments/pix/psp/KvPSP.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ChamadaDeTeste.h"
#include "TextoDaFalha.h"

using namespace kalvo;
using namespace kalvo::pix;
using kalvo::pix::teste::ChamadaDeTeste;
using kalvo::pix::teste::ClientePspDeTeste;
using kalvo::teste::PedidoRecebido;
using kalvo::teste::PspFalso;
using kalvo::teste::RespostaRoteirizada;

namespace {

// Finds a loopback port that nobody listens on: the system picks a free one on bind, getsockname
// tells which, and closing the socket gives it up. Nothing reserves the port afterwards, so use it
// straight away.
int PortaFechada()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed structure leaves the port at 0, which is what asks the system to choose one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Goes in as the size of the buffer and comes back as the length of the address, so it must be
    // set before getsockname.
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    // The port is stored in network byte order and has to be turned round before it goes into a
    // URL.
    return ntohs(a.sin_port);
}

// The index of a header among the request's lines, -1 without it.
int Posicao(const PedidoRecebido& p, const QByteArray& nome)
{
    // Header names are compared without regard to case. The added colon keeps "Accept" from
    // matching an "Accept-Encoding" line.
    for (int i = 0; i < p.linhasCabecalho.size(); ++i)
        if (p.linhasCabecalho[i].toLower().startsWith(nome.toLower() + ':'))
            return i;
    return -1;
}

} // namespace

TEST(EnderecosDoPSP, TabelaDeBordas)
{
    struct Caso {
        const char* nome;
        TKvPixCDAmbiente ambiente;
        const char* producao;
        const char* sandbox;
        QStringList caminho;
        QList<QPair<QString, QString>> consulta;
        const char* url;
    };
    const Caso casos[] = {
        {"URLProducao em branco usa a do cliente", ambProducao, "  ", "https://sb/v2", {}, {}, "https://psp/base/producao/cob"},
        {"URLSandbox em teste", ambTeste, "https://pr/v2", "https://sb/v2", {}, {}, "https://sb/v2/cob"},
        {"URLSandbox em pré-produção", ambPreProducao, "https://pr/v2", "https://sb/v2", {}, {}, "https://sb/v2/cob"},
        {"barras finais e um parâmetro", ambProducao, " https://pr/v2/// ", "", {QStringLiteral("abc")}, {}, "https://pr/v2/cob/abc"},
        {"espaço no parâmetro", ambProducao, "https://pr/v2", "", {QStringLiteral("a b")}, {}, "https://pr/v2/cob/a%20b"},
        // Encoded before it is trimmed: a blank is already "%20".
        {"barra no parâmetro", ambProducao, "https://pr/v2", "", {QStringLiteral("x/"), QStringLiteral(" y")}, {}, "https://pr/v2/cob/x%2F/%20y"},
        {"consulta inicio", ambProducao, "https://pr/v2", "", {},
         {{QStringLiteral("inicio"), QStringLiteral("2024-01-02T03:04:05.000Z")}}, "https://pr/v2/cob?inicio=2024-01-02T03%3A04%3A05.000Z"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Declared ahead of the client, so the client is destroyed first, while the component it
        // was given to still exists.
        TKvPixCD cd;
        ClientePspDeTeste psp;
        psp.base = QStringLiteral("https://psp/base");
        cd.SetPSP(&psp);
        cd.Ambiente = c.ambiente;
        psp.URLProducao = QString::fromUtf8(c.producao);
        psp.URLSandbox = QString::fromUtf8(c.sandbox);
        psp.URLPathParams() = c.caminho;
        for (const auto& q : c.consulta)
            psp.URLQueryParams().Add(q.first, q.second);
        // The endpoint is passed with blanks around it, and each row expects them to be gone from
        // the address.
        EXPECT_EQ(psp.CalcularURLEndPoint(QStringLiteral("GET"), QStringLiteral(" /cob ")), QString::fromUtf8(c.url));
    }
}

TEST(AutenticacaoDoPSP, BearerComoPrimeiroCabecalho)
{
    ChamadaDeTeste t;
    // The component's environment is left at its default, which sends the calls to the /sandbox
    // addresses.
    t.psp.Rota("GET", "/sandbox/cob", PspFalso::Json(200, "{}"));
    t.cliente.DefinirToken(QStringLiteral("tk-abc"), {});
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    // Checked in the client's own list, where the line has no blank after the colon, and then on
    // the fake's side, where the value is read apart from the name.
    EXPECT_EQ(t.cliente.Http().Headers.value(0), QStringLiteral("Authorization:Bearer tk-abc"));
    PedidoRecebido p = t.Chamadas().last();
    EXPECT_EQ(p.Cabecalho("Authorization"), QByteArray("Bearer tk-abc"));
    // The position counts as well as the value: the authorisation has to leave ahead of the
    // encoding header.
    EXPECT_LT(Posicao(p, "Authorization"), Posicao(p, "Accept-Encoding"));
    EXPECT_EQ(p.Cabecalho("Accept-Encoding"), QByteArray("gzip, compress, deflate"));

    // Authenticated without a token (a provider without authentication): no header at all.
    t.cliente.DefinirToken(QString(), {});
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    EXPECT_EQ(Posicao(t.Chamadas().last(), "Authorization"), -1);
    // DefinirToken marks the client as authenticated even with an empty token, so neither call may
    // log in.
    EXPECT_EQ(t.cliente.autenticacoes, 0);
}

TEST(AutenticacaoDoPSP, ValidadeDoToken)
{
    ChamadaDeTeste t;
    t.psp.Rota("GET", "/sandbox/cob", PspFalso::Json(200, "{}"));
    // Validity unknown: never renewed, however late.
    t.cliente.DefinirToken(QStringLiteral("antigo"), {});
    // The clock is a member of the harness that the component reads through its Agora function, so
    // moving it needs no waiting.
    t.agora = t.agora.addYears(3);
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    EXPECT_EQ(t.cliente.autenticacoes, 0);

    // One second past: renewed once, and the call carries the new token; no margin of its own.
    t.cliente.DefinirToken(QStringLiteral("antigo"), t.agora.addSecs(-1));
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    // The second call must reuse the token the first one fetched, which is why the count stays at
    // 1 after two calls.
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    EXPECT_EQ(t.cliente.autenticacoes, 1);
    EXPECT_EQ(t.Chamadas().last().Cabecalho("Authorization"), QByteArray("Bearer tok-1"));
    // The lifetime runs from the moved clock, not from the real time: the fake grants 3600
    // seconds.
    EXPECT_EQ(t.cliente.ValidadeToken(), t.agora.addSecs(3600));
    t.agora = t.agora.addSecs(3600);
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    EXPECT_EQ(t.cliente.autenticacoes, 1); // at the validity itself, not yet later than it
    // The comparison is strict, so a single millisecond past the validity is enough to renew.
    t.agora = t.agora.addMSecs(1);
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    EXPECT_EQ(t.cliente.autenticacoes, 2);
}

TEST(AutenticacaoDoPSP, Um401FazAutenticarDeNovoUm404Nao)
{
    ChamadaDeTeste t;
    t.psp.Rota("GET", "/sandbox/cob", PspFalso::Json(200, "{}"));
    // No token was planted, so this first call logs in by itself and sets the count to 1.
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    EXPECT_EQ(t.cliente.autenticacoes, 1);
    // The expected count is written as if each case began after one login: 1 means no further
    // login and 2 means one more. The check in the loop takes that first one off again.
    struct Caso { int status; int autenticacoesDepois; };
    for (const Caso c : {Caso{404, 1}, Caso{401, 2}}) {
        SCOPED_TRACE(c.status);
        const int antes = t.cliente.autenticacoes;
        // Served once, ahead of the standing 200 route, so the call after the failure succeeds
        // again.
        t.psp.Uma("GET", "/sandbox/cob", PspFalso::Problema(c.status, "x", "y"));
        EXPECT_FALSE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
        // The 401 drops the authenticated state at once, but the new login waits for the next
        // call. A 404 says nothing about the token and leaves the state alone.
        EXPECT_EQ(t.cliente.Autenticado(), c.status != 401);
        ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
        // Covers both calls since antes was taken: the 404 case gives 1 - 1 = 0 new logins and the
        // 401 case gives 2 - 1 = 1.
        EXPECT_EQ(t.cliente.autenticacoes - antes, c.autenticacoesDepois - 1);
    }
}

TEST(AutenticacaoDoPSP, CredenciaisEGerarToken)
{
    struct Caso { const char* nome; ClientePspDeTeste::Credenciais credenciais; };
    const Caso casos[] = {{"Basic explícito", ClientePspDeTeste::BasicExplicito},
                          {"formulário", ClientePspDeTeste::Formulario},
                          {"JSON", ClientePspDeTeste::Json},
                          {"usuário HTTP", ClientePspDeTeste::UsuarioHttp}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new harness for each way of sending credentials, so the fake's token numbering starts
        // over and "tok-1" is right in every case.
        ChamadaDeTeste t;
        t.cliente.credenciais = c.credenciais;
        QString token;
        QDateTime validade;
        // Hands the token and its validity to the caller and keeps neither: the checks below find
        // the client not authenticated, without a token and with an invalid date.
        EXPECT_TRUE(t.cliente.GerarToken(token, validade));
        EXPECT_EQ(token, QStringLiteral("tok-1"));
        EXPECT_EQ(validade, t.agora.addSecs(3600));
        EXPECT_FALSE(t.cliente.Autenticado());
        EXPECT_TRUE(t.cliente.Token().isEmpty());
        EXPECT_FALSE(t.cliente.ValidadeToken().isValid());
        EXPECT_TRUE(t.log.contains(QStringLiteral("GerarToken")));

        // The fake still expects the old secret, so the login below is answered with 401.
        t.cliente.SetClientSecret(QStringLiteral("errado"));
        // Autenticar is called directly here, so the exception reaches the test. Its text must
        // name the status, the method and the full address, and the log must hold the same text
        // after the class name.
        const QString m = kalvo::teste::TextoDaFalha<EKvPixHttpException>([&] { t.cliente.Autenticar(); });
        EXPECT_EQ(m, QStringLiteral("Erro HTTP: 401, Metodo: POST, URL: ") + t.psp.url(QStringLiteral("/oauth/token")));
        EXPECT_TRUE(t.log.contains(QStringLiteral("EKvPixHttpException: ") + m));
    }
}

TEST(AutenticacaoDoPSP, MesmoClientIDMantemAutenticado)
{
    ChamadaDeTeste t;
    t.cliente.DefinirToken(QStringLiteral("tk"), {});
    // Writing the same credentials again must not throw the token away; only the different id
    // further down does that.
    t.cliente.SetClientID(QStringLiteral("id-1"));
    t.cliente.SetClientSecret(QStringLiteral("segredo-1"));
    EXPECT_TRUE(t.cliente.Autenticado());
    EXPECT_EQ(t.cliente.ClientSecret(), QStringLiteral("segredo-1"));
    t.cliente.SetClientID(QStringLiteral("id-2"));
    EXPECT_FALSE(t.cliente.Autenticado());
    EXPECT_EQ(t.cliente.ClientID(), QStringLiteral("id-2"));
}

TEST(AutenticacaoDoPSP, Manual)
{
    ChamadaDeTeste t;
    t.psp.Rota("GET", "/sandbox/cob", PspFalso::Json(200, "{}"));
    QString dado = QStringLiteral("de-fora");
    int chamadasDepois = 0;
    // Holds dado by reference, so clearing that string later changes what the hook hands out. A
    // token given here takes the place of the client's own login.
    t.cliente.OnAntesAutenticar = [&](QString& token, QDateTime& validade) {
        token = dado;
        validade = t.agora.addSecs(60);
    };
    t.cliente.OnDepoisAutenticar = [&](const QString&, const QDateTime&) { ++chamadasDepois; };
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    EXPECT_EQ(t.cliente.autenticacoes, 0);
    // The event after the login belongs to the client's own authentication and is not raised for a
    // token that came from the hook.
    EXPECT_EQ(chamadasDepois, 0);
    EXPECT_EQ(t.Chamadas().last().Cabecalho("Authorization"), QByteArray("Bearer de-fora"));

    // Without a token from outside the client's own authentication runs.
    t.cliente.SetClientSecret(QStringLiteral("segredo-1b"));
    t.psp.Token("/oauth/token", ChamadaDeTeste::Credenciais("id-1", "segredo-1b"));
    dado.clear();
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    EXPECT_EQ(t.cliente.autenticacoes, 1);
    // This time the hook leaves the token empty, so the client logs in by itself and the event is
    // raised once.
    EXPECT_EQ(chamadasDepois, 1);
    EXPECT_EQ(t.Chamadas().last().Cabecalho("Authorization"), QByteArray("Bearer tok-1"));
}

TEST(ProblemasDoPSP, DaRespostaOuDoHttp)
{
    struct Caso { const char* nome; RespostaRoteirizada resposta; int status; const char* title; const char* detail; };
    // A body that is a full problem is taken as it is. Without a title the word "Resposta" steps
    // in, and without a detail the raw body does, so the last row keeps its title "T" and shows
    // the whole JSON as detail. The status is the HTTP one wherever the body has none.
    const Caso casos[] = {
        {"problema JSON", PspFalso::Problema(404, "Not Found", "x"), 404, "Not Found", "x"},
        {"resposta vazia", PspFalso::Json(500, ""), 500, "Resposta", ""},
        {"texto que não é JSON", PspFalso::Json(400, "oops"), 400, "Resposta", "oops"},
        {"JSON sem detail", PspFalso::Json(422, "{\"title\":\"T\"}"), 422, "T", "{\"title\":\"T\"}"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ChamadaDeTeste t;
        t.cliente.DefinirToken(QStringLiteral("tk"), {});
        t.psp.Uma("GET", "/sandbox/cob", c.resposta);
        // An error status comes back as false with the problem filled in, not as an exception.
        EXPECT_FALSE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
        EXPECT_EQ(t.cliente.problema.status, c.status);
        EXPECT_EQ(t.cliente.problema.title, QString::fromUtf8(c.title));
        EXPECT_EQ(t.cliente.problema.detail, QString::fromUtf8(c.detail));
        EXPECT_TRUE(t.log.contains(QStringLiteral("TratarRetornoComErro( %1 )").arg(c.status)));
    }
}

TEST(ProblemasDoPSP, FalhasDeTransporteDaoFalse)
{
    struct Caso { const char* nome; RespostaRoteirizada::Modo modo; bool fechada; const char* codigo; };
    // The last column is a piece of text looked for in the problem's title, not the whole title.
    // The mode in the first row is not used, because that call does not go to the fake at all.
    const Caso casos[] = {
        {"conexão recusada", RespostaRoteirizada::Responder, true, "10061"},
        {"conexão resetada", RespostaRoteirizada::Resetar, false, "1203"},
        {"resposta truncada", RespostaRoteirizada::Truncar, false, "Erro:"},
        {"resposta inválida", RespostaRoteirizada::Invalida, false, "12152"},
        {"servidor parado", RespostaRoteirizada::Silenciar, false, "10060"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ChamadaDeTeste t;
        // Lowered from the harness's 5000 so that the row with the silent server gives up sooner.
        t.cd.TimeOut = 600;
        t.cliente.DefinirToken(QStringLiteral("tk"), {});
        // Pointing the client at a closed port is what produces the refusal. The other rows reach
        // the fake and let it misbehave once.
        if (c.fechada)
            t.cliente.base = QStringLiteral("https://localhost:%1").arg(PortaFechada());
        else
            t.psp.Uma("GET", "/sandbox/cob", PspFalso::Modo(c.modo));
        EXPECT_FALSE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
        EXPECT_TRUE(t.cliente.problema.title.contains(QLatin1String(c.codigo))) << qPrintable(t.cliente.problema.title);
        // With no answer to read a problem from, the title is the HTTP object's own result text.
        EXPECT_EQ(t.cliente.problema.title, t.cliente.Http().ResultString);
        // A failed connection says nothing about the credentials, so the token is kept, unlike
        // after a 401.
        EXPECT_TRUE(t.cliente.Autenticado());
    }
}

TEST(CorposDoPSP, InfladosSoComCabecalhoEAssinatura)
{
    const QByteArray json = "{\"txid\":\"abc\"}";
    struct Caso { const char* nome; QByteArray corpo; QList<QByteArray> cabecalhos; QByteArray esperado; };
    // Inflating takes both the header and the matching signature at the start of the body. Gzip
    // bytes without the header come back still packed, and plain JSON under a gzip header comes
    // back as it was. "deflate" is sent here with a zlib wrapper.
    const Caso casos[] = {
        {"gzip", PspFalso::Gzip(json), {"Content-Encoding: gzip"}, json},
        {"zlib como deflate", PspFalso::Zlib(json), {"Content-Encoding: deflate"}, json},
        {"gzip sem o cabeçalho", PspFalso::Gzip(json), {}, PspFalso::Gzip(json)},
        {"cabeçalho sem assinatura", json, {"Content-Encoding: gzip"}, json},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ChamadaDeTeste t;
        t.cliente.DefinirToken(QStringLiteral("tk"), {});
        t.psp.Uma("GET", "/sandbox/cob", PspFalso::Json(200, c.corpo, c.cabecalhos));
        int codigo = 0;
        QByteArray resposta;
        // The raw bytes are wanted here, so the test goes below Chamar and has to prepare the HTTP
        // object itself before the access.
        t.cliente.PrepararHTTP();
        EXPECT_TRUE(t.cliente.AcessarEndPoint(QStringLiteral("GET"), QStringLiteral("/cob"), codigo, resposta));
        EXPECT_EQ(codigo, 200);
        EXPECT_EQ(resposta, c.esperado);
    }
}

TEST(CorposDoPSP, Utf8NaIdaENaVolta)
{
    ChamadaDeTeste t;
    t.cliente.DefinirToken(QStringLiteral("tk"), {});
    t.psp.Uma("PUT", "/sandbox/cob/abc", PspFalso::Json(201, QStringLiteral("{\"devedor\":{\"nome\":\"José\"}}").toUtf8()));
    // The accented letter takes two bytes in UTF-8, so a body converted to a one-byte encoding on
    // either trip would not compare equal.
    const QString corpo = QStringLiteral("{\"devedor\":{\"nome\":\"José\"}}");
    QString resposta;
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("PUT"), QStringLiteral("/cob"), &resposta, &corpo, 201,
                                 {QStringLiteral("abc")}));
    const PedidoRecebido p = t.Chamadas().last();
    // Compares bytes on the way out, then decoded text on the way back, so both conversions are
    // covered.
    EXPECT_EQ(p.corpo, corpo.toUtf8());
    EXPECT_EQ(p.Cabecalho("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(resposta, corpo);
    // An answer that is not valid UTF-8 is read as CP1252.
    EXPECT_EQ(TKvPSP::TextoDaResposta("{\"nome\":\"Jos\xe9\"}"), QStringLiteral("{\"nome\":\"José\"}"));
}

TEST(RedirecionamentosDoPSP, RegrasDeMetodoEDestino)
{
    struct Caso {
        const char* nome;
        const char* metodo;
        int status;
        QByteArray local; // "@" stands for the second fake's address
        int codigoFinal;
        const char* metodoFinal; // null: not followed
        bool corpoFinal;
    };
    // 301 and 302 turn a POST into a GET without a body, but 301 leaves a PUT alone. 303 gives a
    // GET, and 307 keeps method and body. 308, plain http, ftp and a missing Location are not
    // followed, so the redirect status itself is the result. Another server is followed as long as
    // no body would have to go there.
    const Caso casos[] = {
        {"302 depois de POST vira GET", "POST", 302, "/sandbox/alvo", 200, "GET", false},
        {"301 depois de POST vira GET", "POST", 301, "/sandbox/alvo", 200, "GET", false},
        {"303 depois de PUT vira GET", "PUT", 303, "/sandbox/alvo", 200, "GET", false},
        {"301 depois de PUT fica PUT", "PUT", 301, "/sandbox/alvo", 200, "PUT", true},
        {"307 mantém POST e corpo", "POST", 307, "/sandbox/alvo", 200, "POST", true},
        {"relativo", "POST", 307, "alvo", 200, "POST", true},
        {"//", "POST", 307, "//localhost:%P/sandbox/alvo", 200, "POST", true},
        {"308 não é seguido", "POST", 308, "/sandbox/alvo", 308, nullptr, false},
        {"http:// não é seguido", "POST", 302, "http://localhost:%P/sandbox/alvo", 302, nullptr, false},
        {"ftp:// não é seguido", "GET", 302, "ftp://localhost:%P/sandbox/alvo", 302, nullptr, false},
        {"sem Location", "GET", 302, "", 302, nullptr, false},
        {"outro servidor, GET", "GET", 302, "@", 200, "GET", false},
        {"outro servidor, POST vira GET", "POST", 302, "@", 200, "GET", false},
        {"outro servidor, 307 precisaria do corpo", "POST", 307, "@", 307, nullptr, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ChamadaDeTeste t;
        PspFalso outro;
        outro.Rota("GET", "/alvo", PspFalso::Json(200, "{}"));
        t.cliente.DefinirToken(QStringLiteral("tk"), {});
        QByteArray local = c.local;
        // The fake's port is known only at run time, so the table holds %P in its place.
        local.replace("%P", QByteArray::number(t.psp.porta()));
        if (local == "@")
            local = outro.url(QStringLiteral("/alvo"), true).toUtf8();
        // An empty target stands for a redirect status sent without a Location header.
        t.psp.Uma(c.metodo, "/sandbox/cob", local.isEmpty() ? PspFalso::Json(c.status, "") : PspFalso::Redirecionar(c.status, local));
        // The target answers all three methods, so a wrong choice of method shows up in the
        // comparison below and not as an unanswered route.
        for (const char* m : {"GET", "POST", "PUT"})
            t.psp.Rota(m, "/sandbox/alvo", PspFalso::Json(200, "{}"));
        const QString corpo = QStringLiteral("{\"valor\":{\"original\":\"1.00\"}}");
        const bool comCorpo = QByteArray(c.metodo) != "GET";
        t.cliente.PrepararHTTP();
        // The comma joins both assignments into one statement, so the body and its type are set
        // together or not at all.
        if (comCorpo)
            t.cliente.Http().Document = corpo.toUtf8(), t.cliente.Http().MimeType = QStringLiteral("application/json");
        int codigo = 0;
        QByteArray resposta;
        // True means that an answer arrived, even if it is a redirect that was not followed, so
        // the outcome has to be read from codigo.
        EXPECT_TRUE(t.cliente.AcessarEndPoint(QString::fromLatin1(c.metodo), QStringLiteral("/cob"), codigo, resposta));
        EXPECT_EQ(codigo, c.codigoFinal);
        const QList<PedidoRecebido> aqui = t.Chamadas(), la = outro.Pedidos();
        if (!c.metodoFinal) {
            EXPECT_EQ(aqui.size(), 1);
            EXPECT_TRUE(la.isEmpty());
            continue;
        }
        const bool foiAoOutro = c.local == "@";
        // On the same server the fake sees the original request and the followed one, which makes
        // two. When the target is the other server each fake sees one.
        ASSERT_EQ(aqui.size(), foiAoOutro ? 1 : 2);
        ASSERT_EQ(la.size(), foiAoOutro ? 1 : 0);
        const PedidoRecebido ultimo = foiAoOutro ? la.last() : aqui.last();
        EXPECT_EQ(ultimo.metodo, QByteArray(c.metodoFinal));
        EXPECT_EQ(ultimo.corpo, c.corpoFinal ? corpo.toUtf8() : QByteArray());
        // The type has to go along with the body: a POST turned into a GET must not still announce
        // JSON content.
        EXPECT_EQ(ultimo.Cabecalho("Content-Type").isEmpty(), !c.corpoFinal);
        // The authorisation goes only to the host the call was made to.
        EXPECT_EQ(ultimo.Cabecalho("Authorization"), foiAoOutro ? QByteArray() : QByteArray("Bearer tk"));
        EXPECT_EQ(ultimo.Cabecalho("Accept-Encoding"), QByteArray("gzip, compress, deflate"));
    }
}

TEST(RedirecionamentosDoPSP, WwwVaiPorHttpsEODecimoSegundoFica)
{
    ChamadaDeTeste t;
    t.cliente.DefinirToken(QStringLiteral("tk"), {});
    // "www." is taken as https; the test sends it back to the fake on the way out.
    QStringList enderecos;
    // Runs before each request leaves and may change the address by reference. It notes the
    // address first and swaps it afterwards, so the list holds what the client worked out and not
    // where the request really went.
    t.cliente.QuandoTransmitirHttp = [&](QString& url, QString&, QStringList&, const QByteArray&) {
        enderecos << url;
        if (url.startsWith(QLatin1String("https://www.")))
            url = t.psp.url(QStringLiteral("/sandbox/alvo"));
    };
    t.psp.Uma("GET", "/sandbox/cob", PspFalso::Redirecionar(302, "www.psp.exemplo/pix"));
    t.psp.Rota("GET", "/sandbox/alvo", PspFalso::Json(200, "{}"));
    int codigo = 0;
    QByteArray resposta;
    t.cliente.PrepararHTTP();
    EXPECT_TRUE(t.cliente.AcessarEndPoint(QStringLiteral("GET"), QStringLiteral("/cob"), codigo, resposta));
    EXPECT_EQ(codigo, 200);
    ASSERT_EQ(enderecos.size(), 2);
    EXPECT_EQ(enderecos[1], QStringLiteral("https://www.psp.exemplo/pix"));

    // A loop: eleven redirects are followed and the twelfth answer stands.
    t.cliente.QuandoTransmitirHttp = nullptr;
    // The target is the same route with ";x=1" added, and the fake keeps answering it with 307, so
    // only the client's own limit ends the loop.
    t.psp.Rota("GET", "/sandbox/laco", PspFalso::Redirecionar(307, "/sandbox/laco;x=1"));
    // The harness already holds the requests of the first half, so only the difference is counted.
    const qsizetype antes = t.Chamadas().size();
    t.cliente.PrepararHTTP();
    EXPECT_TRUE(t.cliente.AcessarEndPoint(QStringLiteral("GET"), QStringLiteral("/laco"), codigo, resposta));
    EXPECT_EQ(codigo, 307);
    // The original request plus eleven followed redirects: 1 + 11 = 12.
    EXPECT_EQ(t.Chamadas().size() - antes, 12);
    EXPECT_TRUE(t.log.contains(QStringLiteral("  Redirect: 11")));
    EXPECT_FALSE(t.log.contains(QStringLiteral("  Redirect: 12")));
}

TEST(LogDoPSP, CadaNivelLiberaSuasLinhas)
{
    struct Linha { const char* texto; int nivel; };
    // The number is the lowest level at which the line appears. A log at level 2 must hold the
    // rows marked 1 and 2 and none of those marked 3 or 4.
    const Linha linhas[] = {{"Atribuindo PSP: ", 1},  {"AcessarEndPoint( GET, /cob )", 2}, {"TransmitirHttp( GET, ", 2},
                            {"  ResultCode: 200 - ", 2}, {"PrepararHTTP", 3},            {"ConfigurarHTTP", 3},
                            {"  Req.Headers:", 3},     {"ConfigurarProxy", 4},          {"  Resp.Headers:", 4},
                            {"CalcularURLEndPoint( GET, /cob )", 4}};
    for (int nivel = 1; nivel <= 4; ++nivel) {
        SCOPED_TRACE(nivel);
        ChamadaDeTeste t;
        // Attaching the client writes the "Atribuindo PSP" line, and the harness has already done
        // that with its own handler. Detaching it and attaching it again once the level and the
        // log path are set brings the line into the file.
        t.cliente.SetKvPixCD(nullptr);
        t.cd.QuandoGravarLog = nullptr;
        t.cd.NivelLog = nivel;
        t.cd.ArqLOG = t.dir.filePath(QStringLiteral("pixkv.log"));
        t.cliente.SetKvPixCD(&t.cd);
        t.cliente.DefinirToken(QStringLiteral("tk"), {});
        t.psp.Rota("GET", "/sandbox/cob", PspFalso::Json(200, "{}"));
        ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
        QFile f(t.cd.ArqLOG);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray texto = f.readAll();
        // Each text is looked for right after " - ", which precedes the message in the file, so
        // the same words in the middle of another line do not count.
        for (const Linha& l : linhas)
            EXPECT_EQ(texto.contains(QByteArray(" - ") + l.texto), l.nivel <= nivel) << l.texto;
    }
}

TEST(GanchosDoPSP, RequisicaoERespostaReescritas)
{
    ChamadaDeTeste t;
    t.cliente.DefinirToken(QStringLiteral("tk"), {});
    t.psp.Rota("PUT", "/sandbox/cobqrcode/abc", PspFalso::Json(200, "{\"textoImagemQRcode\":\"000201\"}"));
    // The client's hooks: POST sent as PUT to its own path; 200 read as 201 and a key renamed.
    t.cliente.fpQuandoAcessarEndPoint = [](const QString& endPoint, QString& url, QString& metodo) {
        EXPECT_EQ(endPoint, QStringLiteral("/cob"));
        url.replace(QLatin1String("/cob/"), QLatin1String("/cobqrcode/"));
        metodo = QStringLiteral("PUT");
    };
    QString metodoVisto;
    t.cliente.fpQuandoReceberRespostaEndPoint = [&](const QString&, const QString&, const QString& metodo, int& codigo,
                                                    QByteArray& resposta) {
        // The answer hook is told the method that was really sent, PUT, not the POST the call was
        // made with.
        metodoVisto = metodo;
        if (codigo == 200)
            codigo = 201;
        // Works on the raw bytes before they become text, so the caller sees just the new key.
        resposta.replace("textoImagemQRcode", "pixCopiaECola");
    };
    // The program's events: a header added on the way out; the answer seen with its headers.
    QStringList cabecalhosVistos;
    // Separate from the hooks above: these are the program's own events, and the header list can
    // be changed here because the request has not left yet.
    t.cliente.QuandoTransmitirHttp = [](QString&, QString&, QStringList& cabecalhos, const QByteArray&) {
        cabecalhos << QStringLiteral("X-Teste: 1");
    };
    t.cliente.QuandoReceberRespostaHttp = [&](const QString&, const QString&, const QStringList& cabecalhos, int&,
                                              QByteArray&) { cabecalhosVistos = cabecalhos; };
    const QString corpo = QStringLiteral("{}");
    QString resposta;
    // Success is expected as 201 although the fake answers 200, so the call returns true only
    // because the hook above changed the code.
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("POST"), QStringLiteral("/cob"), &resposta, &corpo, 201,
                                 {QStringLiteral("abc")}));
    EXPECT_EQ(resposta, QStringLiteral("{\"pixCopiaECola\":\"000201\"}"));
    EXPECT_EQ(metodoVisto, QStringLiteral("PUT"));
    const PedidoRecebido p = t.Chamadas().last();
    EXPECT_EQ(p.metodo, QByteArray("PUT"));
    EXPECT_EQ(p.Cabecalho("X-Teste"), QByteArray("1"));
    EXPECT_TRUE(cabecalhosVistos.contains(QStringLiteral("Content-Type: application/json")));
    // Each change is logged with its old and new value, and the original body is logged before the
    // rename, so a log still shows what the provider sent.
    for (const char* linha : {"  Method modificado: POST -> PUT", "  ResultCode modificado: 200 -> 201",
                              "  RespostaHttp Original:\r\n{\"textoImagemQRcode\":\"000201\"}", "  ResultCode:201"})
        EXPECT_TRUE(t.log.contains(QString::fromUtf8(linha))) << linha;
    // The whole line has to match, with both addresses built at run time because they contain the
    // fake's port.
    EXPECT_TRUE(std::any_of(t.log.begin(), t.log.end(), [&](const QString& l) {
        return l == QStringLiteral("  URL modificada: ") + t.psp.url(QStringLiteral("/sandbox/cob/abc")) + QStringLiteral(" -> ")
                        + t.psp.url(QStringLiteral("/sandbox/cobqrcode/abc"));
    }));
}
