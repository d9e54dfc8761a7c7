/*
 * Runs a PSP client against local fake servers and checks which certificate, credentials and log
 * text leave it. A test usually builds a ChamadaDeTeste, which holds the client, its
 * configuration, a fake PSP and a temporary directory, then sets routes and certificates before
 * making the call. Results are judged from both ends: the client's return value and problema, and
 * the requests the fake recorded. Passing true makes the fake demand a client certificate, and
 * calling DefinirToken first supplies a token so that the call under test goes out without a token
 * request. The helpers at the top turn the shared PEM key into the other encodings the client must
 * accept.
 */
#include "payments/pix/psp/KvPSPCertificate.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "ChamadaDeTeste.h"
#include "ProxyConnect.h"

using namespace kalvo;
using namespace kalvo::pix;
using kalvo::pix::teste::ChamadaDeTeste;
using kalvo::pix::teste::ClientePspDeTeste;
using kalvo::teste::PspFalso;
using kalvo::teste::ProxyConnect;
using kalvo::teste::ServidorTls;

namespace {

const CertificadosDeTeste& Certs() { return CertificadosDeTeste::Instancia(); }

// The caller owns the returned key and must release it with EVP_PKEY_free; a PEM that cannot be
// parsed gives null. The BIO reads straight from the bytes of pem without copying them, so pem
// must stay alive until the read is done.
EVP_PKEY* ChaveDe(const QByteArray& pem)
{
    BIO* b = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY* k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    return k;
}

QByteArray ChaveDer(const QByteArray& pem)
{
    EVP_PKEY* k = ChaveDe(pem);
    unsigned char* p = nullptr;
    // With p null on entry, OpenSSL allocates the output buffer itself, so it is copied into the
    // QByteArray and then released with OPENSSL_free.
    const int n = i2d_PrivateKey(k, &p);
    QByteArray r(reinterpret_cast<const char*>(p), n);
    OPENSSL_free(p);
    EVP_PKEY_free(k);
    return r;
}

QByteArray ChavePemCifrada(const QByteArray& pem, const QByteArray& senha)
{
    EVP_PKEY* k = ChaveDe(pem);
    BIO* b = BIO_new(BIO_s_mem());
    // The passphrase is passed as pointer and length, so no callback is needed and OpenSSL does
    // not prompt on the terminal.
    PEM_write_bio_PKCS8PrivateKey(b, k, EVP_aes_256_cbc(), senha.constData(), int(senha.size()), nullptr, nullptr);
    char* dados = nullptr;
    // dados points into memory the BIO owns, so the copy must be made before BIO_free.
    const long n = BIO_get_mem_data(b, &dados);
    QByteArray r(dados, n);
    BIO_free(b);
    EVP_PKEY_free(k);
    return r;
}

// Returns the full path of the file written. The QFile closes when the function ends, which
// flushes the data, so the client can open the path at once; the file lasts as long as dir.
QString Gravar(const QTemporaryDir& dir, const char* nome, const QByteArray& dados)
{
    QFile f(dir.filePath(QString::fromLatin1(nome)));
    f.open(QIODevice::WriteOnly);
    f.write(dados);
    return f.fileName();
}

} // namespace

TEST(CertificadoDoCliente, FormasAceitas)
{
    const CertificadoDeTeste& c = Certs().empresa;
    const QByteArray senha = CertificadosDeTeste::Senha;
    // Each case only fills in the certificate settings; the loop below does the call and the
    // checks. The lambdas capture c and senha by reference, which holds because both outlive the
    // loop.
    struct Caso { const char* nome; std::function<void(TKvPSPCertificate&, const QTemporaryDir&)> preparar; };
    const Caso casos[] = {
        {"PFX com senha", [&](TKvPSPCertificate& p, const QTemporaryDir&) {
             p.SetPFX(c.pfx);
             p.SetSenhaPFX(QString::fromLatin1(senha));
         }},
        {"arquivo PFX", [&](TKvPSPCertificate& p, const QTemporaryDir& d) {
             // The spaces around the path are deliberate: the setter has to trim them or the file
             // would not be found.
             p.SetArquivoPFX(QStringLiteral("  ") + Gravar(d, "c.pfx", c.pfx) + QStringLiteral(" "));
             p.SetSenhaPFX(QString::fromLatin1(senha));
         }},
        {"PFX legado", [&](TKvPSPCertificate& p, const QTemporaryDir&) {
             p.SetPFX(Certs().legado.pfx);
             p.SetSenhaPFX(QString::fromLatin1(senha));
         }},
        {"par PEM", [&](TKvPSPCertificate& p, const QTemporaryDir&) {
             p.SetCertificado(c.certPem);
             p.SetChavePrivada(c.chavePem);
         }},
        {"par DER em arquivos", [&](TKvPSPCertificate& p, const QTemporaryDir& d) {
             p.SetArquivoCertificado(Gravar(d, "c.der", c.der));
             p.SetArquivoChavePrivada(Gravar(d, "k.der", ChaveDer(c.chavePem)));
         }},
        {"chave PEM cifrada", [&](TKvPSPCertificate& p, const QTemporaryDir&) {
             p.SetCertificado(c.certPem);
             p.SetChavePrivada(ChavePemCifrada(c.chavePem, "chave-cifrada"));
             // There is no PFX here: the same password property also opens an encrypted PEM key.
             p.SetSenhaPFX(QStringLiteral("chave-cifrada"));
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new client and server for each case keep one case's certificate or token from making
        // the next one pass.
        ChamadaDeTeste t(true);
        t.psp.Rota("GET", "/sandbox/cob", PspFalso::Json(200, "{}"));
        caso.preparar(t.cliente, t.dir);
        ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob"))) << qPrintable(t.cliente.problema.title);
        // Twice: the token request and the call, both with the certificate.
        ASSERT_EQ(t.psp.Pedidos().size(), 2);
        for (const auto& p : t.psp.Pedidos())
            EXPECT_FALSE(p.sujeitoCertificadoCliente.isEmpty());
    }
}

TEST(CertificadoDoCliente, RecusasEConfianca)
{
    {
        // A fake that requires a certificate refuses a client without one.
        ChamadaDeTeste t(true);
        t.cliente.DefinirToken(QStringLiteral("tk"), {});
        EXPECT_FALSE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
        // Status 0 means no HTTP answer arrived: the refusal happened in the TLS handshake, which
        // is why the fake recorded no request.
        EXPECT_EQ(t.cliente.problema.status, 0);
        EXPECT_GE(t.psp.Servidor().HandshakesRecusados(), 1);
        EXPECT_TRUE(t.psp.Pedidos().isEmpty());
    }
    {
        // A wrong PFX password is a failed call that names the PFX, with nothing sent.
        ChamadaDeTeste t(true);
        t.cliente.DefinirToken(QStringLiteral("tk"), {});
        t.cliente.SetPFX(Certs().empresa.pfx);
        t.cliente.SetSenhaPFX(QStringLiteral("errada"));
        EXPECT_FALSE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
        EXPECT_TRUE(t.cliente.problema.title.contains(QLatin1String("PFX"))) << qPrintable(t.cliente.problema.title);
        EXPECT_TRUE(t.psp.Pedidos().isEmpty());
    }
    {
        // A server under a CA nobody trusts, and the test CA's server without ArquivoCA.
        ServidorTls estranho(Certs().servidorOutraCA.certPem, Certs().servidorOutraCA.chavePem);
        ChamadaDeTeste t;
        t.cliente.DefinirToken(QStringLiteral("tk"), {});
        t.cliente.base = estranho.url(QString());
        EXPECT_FALSE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
        // The title must carry code 12175, which tells a rejected server certificate apart from
        // other connection failures.
        EXPECT_TRUE(t.cliente.problema.title.contains(QLatin1String("12175"))) << qPrintable(t.cliente.problema.title);
        EXPECT_TRUE(estranho.Pedidos().isEmpty());

        t.cliente.base = t.psp.url();
        t.cd.ArquivoCA.clear();
        EXPECT_FALSE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
        EXPECT_TRUE(t.psp.Pedidos().isEmpty());
    }
}

// File path and in-memory content exclude each other: setting one clears the other, so the last
// setter called decides the source. For the PFX both directions are checked; for the certificate
// content then file, for the key file then content.
TEST(CertificadoDoCliente, ArquivoOuConteudo)
{
    TKvPSPCertificate p;
    p.SetArquivoPFX(QStringLiteral(" a.pfx "));
    EXPECT_EQ(p.ArquivoPFX(), QStringLiteral("a.pfx"));
    p.SetPFX("bytes");
    EXPECT_TRUE(p.ArquivoPFX().isEmpty());
    p.SetArquivoPFX(QStringLiteral("b.pfx"));
    EXPECT_TRUE(p.PFX().isEmpty());
    p.SetCertificado("c");
    p.SetArquivoCertificado(QStringLiteral("c.pem"));
    EXPECT_TRUE(p.Certificado().isEmpty());
    p.SetArquivoChavePrivada(QStringLiteral("k.pem"));
    p.SetChavePrivada("k");
    EXPECT_TRUE(p.ArquivoChavePrivada().isEmpty());
    p.SetSenhaPFX(QStringLiteral("s"));
    EXPECT_EQ(p.SenhaPFX(), QStringLiteral("s"));
}

TEST(ProxyDoPSP, ComUsuarioESenha)
{
    ProxyConnect proxy("usuario", "senha-do-proxy");
    ChamadaDeTeste t;
    t.cliente.DefinirToken(QStringLiteral("tk"), {});
    t.psp.Rota("GET", "/sandbox/cob", PspFalso::Json(200, "{}"));
    t.cd.Proxy() = {QStringLiteral("127.0.0.1"), QString::number(proxy.porta()), QStringLiteral("usuario"),
                    QStringLiteral("senha-do-proxy")};
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob"))) << qPrintable(t.cliente.problema.title);
    EXPECT_EQ(proxy.TuneisAbertos(), 1);
    EXPECT_EQ(t.Chamadas().size(), 1);

    // The new password must take effect on the next call. If the tunnel opened with the right
    // password were reused, this call would succeed.
    t.cd.Proxy().Pass = QStringLiteral("errada");
    EXPECT_FALSE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    EXPECT_EQ(proxy.Recusas(), 1);
    EXPECT_EQ(t.cliente.Http().ResultCode, 407);
    // The proxy's own 407 reaches problema although the PSP never saw the request, so its call
    // count stays at 1.
    EXPECT_EQ(t.cliente.problema.status, 407);
    EXPECT_EQ(t.Chamadas().size(), 1);
}

TEST(LogDoPSP, NenhumSegredoNoArquivo)
{
    ProxyConnect proxy("usuario", "senha-do-proxy-77");
    ChamadaDeTeste t(true);
    t.cd.QuandoGravarLog = nullptr;
    // The log goes to a real file, because the text read back at the end is what gets searched.
    t.cd.ArqLOG = t.dir.filePath(QStringLiteral("pixkv.log"));
    t.cd.Proxy() = {QStringLiteral("127.0.0.1"), QString::number(proxy.porta()), QStringLiteral("usuario"),
                    QStringLiteral("senha-do-proxy-77")};
    t.cliente.SetClientSecret(QStringLiteral("segredo-do-cliente-123"));
    // Secret, access token and refresh token are distinctive strings, so finding one in the log
    // can only mean a leak.
    t.psp.Token("/oauth/token", {"id-1", "segredo-do-cliente-123", "token-de-acesso-xyz", 3600, "token-de-renovacao-9"});
    t.cliente.SetPFX(Certs().empresa.pfx);
    t.cliente.SetSenhaPFX(QString::fromLatin1(CertificadosDeTeste::Senha));
    t.psp.Rota("POST", "/sandbox/cob", PspFalso::Json(201, "{\"txid\":\"x\"}"));
    const QString corpo = QStringLiteral("{\"valor\":{\"original\":\"1.00\"}}");
    for (auto credenciais : {ClientePspDeTeste::BasicExplicito, ClientePspDeTeste::Formulario, ClientePspDeTeste::Json,
                             ClientePspDeTeste::UsuarioHttp}) {
        t.cliente.credenciais = credenciais;
        t.cliente.SetClientID(QStringLiteral("outro")); // a changed ID: authenticate again
        t.cliente.SetClientID(QStringLiteral("id-1"));
        ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("POST"), QStringLiteral("/cob"), nullptr, &corpo, 201))
            << qPrintable(t.cliente.problema.title);
    }
    // Four credential modes, each forced to authenticate again, give four tokens. One tunnel per
    // recorded request shows that token requests pass through the proxy as well as calls.
    EXPECT_EQ(t.psp.TokensEmitidos(), 4);
    EXPECT_EQ(proxy.TuneisAbertos(), t.psp.Pedidos().size());

    QFile f(t.cd.ArqLOG);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    // Guards the searches below: an empty log, or one without headers, would contain no secrets
    // and pass for the wrong reason.
    ASSERT_TRUE(texto.contains("Req.Headers:"));
    EXPECT_TRUE(texto.contains("Authorization:Bearer ****"));
    // Secrets are also searched in the forms they travel in, such as the Base64 of id:secret used
    // by Basic authentication. For the PFX and the key a 40-character piece is enough; the key's
    // starts at offset 40 to skip the PEM BEGIN line, which is not secret.
    const QByteArray segredos[] = {
        "segredo-do-cliente-123",
        "token-de-acesso-xyz",
        "token-de-renovacao-9",
        CertificadosDeTeste::Senha,
        "senha-do-proxy-77",
        QByteArray("id-1:segredo-do-cliente-123").toBase64(),
        CodificarURLPIX(QStringLiteral("segredo-do-cliente-123")).toLatin1(),
        Certs().empresa.pfx.toBase64().left(40),
        Certs().empresa.chavePem.mid(40, 40),
    };
    for (const QByteArray& s : segredos)
        EXPECT_FALSE(texto.contains(s)) << s.constData();
}

TEST(CertificadoDoCliente, NaoVaiAOutroServidorNumRedirecionamento)
{
    ChamadaDeTeste t(true);
    PspFalso outro(true);
    outro.Servidor().AceitarSemCertificadoCliente(); // asks, so a certificate would be seen
    outro.Rota("GET", "/alvo", PspFalso::Json(200, "{}"));
    t.cliente.DefinirToken(QStringLiteral("tk"), {});
    t.cliente.SetPFX(Certs().empresa.pfx);
    t.cliente.SetSenhaPFX(QString::fromLatin1(CertificadosDeTeste::Senha));
    t.psp.Uma("GET", "/sandbox/cob", PspFalso::Redirecionar(302, outro.url(QStringLiteral("/alvo"), true).toUtf8()));
    t.cliente.PrepararHTTP();
    // Gives the client a second credential besides the bearer token, so the test can show that
    // neither follows the redirect. The first server must still receive the bearer, not this user.
    t.cliente.Http().UserName = QStringLiteral("usuario");
    t.cliente.Http().Password = QStringLiteral("senha");
    int codigo = 0;
    QByteArray resposta;
    EXPECT_TRUE(t.cliente.AcessarEndPoint(QStringLiteral("GET"), QStringLiteral("/cob"), codigo, resposta));
    // The code is that of the final answer, 200 from the second server, not the 302 that led
    // there.
    EXPECT_EQ(codigo, 200);
    ASSERT_EQ(t.Chamadas().size(), 1);
    EXPECT_FALSE(t.Chamadas().first().sujeitoCertificadoCliente.isEmpty());
    EXPECT_EQ(t.Chamadas().first().Cabecalho("Authorization"), QByteArray("Bearer tk"));
    ASSERT_EQ(outro.Pedidos().size(), 1);
    EXPECT_TRUE(outro.Pedidos().first().sujeitoCertificadoCliente.isEmpty());
    EXPECT_EQ(outro.Pedidos().first().Cabecalho("Authorization"), QByteArray()); // neither bearer nor user

    // The next call presents the certificate again.
    t.psp.Rota("GET", "/sandbox/cob", PspFalso::Json(200, "{}"));
    ASSERT_TRUE(t.cliente.Chamar(QStringLiteral("GET"), QStringLiteral("/cob")));
    // Withholding the certificate must end with the redirected request; if it lasted, this fake,
    // which requires one, would refuse later calls.
    EXPECT_FALSE(t.Chamadas().last().sujeitoCertificadoCliente.isEmpty());
}
