// The client side of TLS with the key on a token: a token that cannot sign raw RSA (no RSA-PSS)
// gets TLS 1.2 with PKCS#1 v1.5 signatures; one that can gets TLS 1.3. The peer is a minimal
// OpenSSL server on 127.0.0.1 that records what the handshake agreed.

#include "CertificadosDeTeste.h"
#include "PastaDoProgramaDeTeste.h"
#include "TokenDeTeste.h"

#include "dfe/crypto/KvDFeSSL.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace kalvo;

namespace {

// One connection: the handshake asks for a client certificate of the test CA, then one
// request answered with 200.
class ServidorDeUmaTroca {
public:
    // The constructor prepares the TLS context, then opens the socket, then starts the thread that
    // uses both. The socket is already listening when it returns, so a client may connect at once:
    // the connection waits in the backlog until the thread reaches accept.
    ServidorDeUmaTroca()
    {
        const auto& c = CertificadosDeTeste::Instancia();
        ctx = SSL_CTX_new(TLS_server_method());
        BIO* b = BIO_new_mem_buf(c.servidor.certPem.constData(), int(c.servidor.certPem.size()));
        X509* cert = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        b = BIO_new_mem_buf(c.servidor.chavePem.constData(), int(c.servidor.chavePem.size()));
        EVP_PKEY* chave = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        // The context takes its own reference to the certificate and to the key, which is why both
        // are released right after. The store does the same with the CA below.
        SSL_CTX_use_certificate(ctx, cert);
        SSL_CTX_use_PrivateKey(ctx, chave);
        X509_free(cert);
        EVP_PKEY_free(chave);
        b = BIO_new_mem_buf(c.caPem.constData(), int(c.caPem.size()));
        X509* ca = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca);
        X509_free(ca);
        // Without SSL_VERIFY_FAIL_IF_NO_PEER_CERT a client that sent no certificate would still
        // finish the handshake, and there would be no client signature to record.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        // A minimum is set but no maximum, so the server accepts TLS 1.3 as well and the version
        // agreed depends on what the client offers.
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);

        escuta = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which makes the system pick a free one.
        // getsockname then reads the number that the client needs.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(escuta, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(escuta, 1);
        socklen_t n = sizeof a;
        getsockname(escuta, reinterpret_cast<sockaddr*>(&a), &n);
        porta = ntohs(a.sin_port);
        fio = std::thread([this] { Servir(); });
    }
    ~ServidorDeUmaTroca()
    {
        // Shutting the listening socket down wakes a thread still waiting in accept, so the join
        // does not have to sit out the timeout. The context is freed after the join because Servir
        // works with it.
        shutdown(escuta, SHUT_RDWR);
        close(escuta);
        if (fio.joinable())
            fio.join();
        SSL_CTX_free(ctx);
    }

    int porta = 0;
    // Written by the server thread before it sends the reply. It stays 0 when no handshake
    // completes.
    int versao = 0;         // SSL_version of the handshake
    int assinaturaDoCliente = NID_undef; // the client's CertificateVerify: rsaEncryption or rsassaPss

private:
    void Servir()
    {
        // Ten seconds limit the wait for a connection and, on the accepted socket, a blocking
        // read, so a client that fails early cannot hang the test.
        timeval limite{10, 0};
        setsockopt(escuta, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
        const int s = accept(escuta, nullptr, nullptr);
        if (s < 0)
            return;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, s);
        if (SSL_accept(ssl) == 1) {
            versao = SSL_version(ssl);
            SSL_get_peer_signature_type_nid(ssl, &assinaturaDoCliente);
            char pedido[4096];
            QByteArray lido;
            // A request can arrive in several TLS records, so reading goes on until the blank line
            // that ends the headers. The body is not waited for.
            while (!lido.contains("\r\n\r\n")) {
                const int n = SSL_read(ssl, pedido, sizeof pedido);
                if (n <= 0)
                    break;
                lido.append(pedido, n);
            }
            // Content-Length counts the 5 bytes of "<ok/>", and sizeof minus 1 keeps the
            // terminating zero off the wire.
            const char resposta[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\n<ok/>";
            SSL_write(ssl, resposta, int(sizeof resposta - 1));
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        close(s);
    }

    SSL_CTX* ctx = nullptr;
    int escuta = -1;
    std::thread fio;
};

class TokenNaRede : public kalvo::teste::PastaDoProgramaDeTeste {};

} // namespace

TEST_F(TokenNaRede, VersaoDoTlsPeloQueOTokenAssina)
{
    ModuloFalhoDeTeste falhas;
    ASSERT_TRUE(falhas.Pronto()) << "KALVO_P11_FALHO";
    TokenDeTeste token;
    const QString serie = token.Adicionar("LOJA EXEMPLO LTDA:11222333000181", "11222333000181", 0xF1);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    QTemporaryDir dir;
    QFile ca(dir.filePath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(CertificadosDeTeste::Instancia().caPem);
    ca.close();

    struct Caso {
        long semX509;
        int versao;
        int assinatura;
    };
    // TLS 1.3 does not allow PKCS#1 v1.5 in the client's CertificateVerify, so with semX509 at 1
    // the version has to drop along with the signature.
    const Caso casos[] = {
        {1, TLS1_2_VERSION, NID_rsaEncryption},
        {0, TLS1_3_VERSION, NID_rsassaPss},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.semX509);
        falhas.Configurar("semX509", c.semX509);
        // The server accepts a single connection, hence a new one, on a new port, for each case.
        ServidorDeUmaTroca servidor;
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        ssl.SetModuloPKCS11(TokenDeTeste::ModuloFalho());
        ssl.SetNumeroSerie(serie);
        ssl.SetSenha(TokenDeTeste::Pin);
        ssl.SetArquivoCA(ca.fileName());
        ssl.SetTimeOut(5000);
        QString resposta;
        // An exception is turned into a recorded failure, so the expectations below still show
        // what the handshake agreed and the next case still runs.
        try {
            resposta = ssl.Enviar(QStringLiteral("<soap/>"), QStringLiteral("https://localhost:%1/ws").arg(servidor.porta),
                                  QStringLiteral("acao"));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(resposta, QStringLiteral("<ok/>"));
        EXPECT_EQ(servidor.versao, c.versao);
        EXPECT_EQ(servidor.assinaturaDoCliente, c.assinatura);
    }
}
