/*
 * Exercises the side operations of three Pix providers, Itaú, PagSeguro and Banco do Brasil:
 * building a certificate request, obtaining credentials and certificates, and simulating payments.
 * A test links a provider to a ProvedorDeTeste, registers canned answers by route on its fake
 * server (psp), calls the provider, then inspects the returned values and the requests the server
 * recorded. Failures are compared as text through TextoDaFalha. Routes must be registered before
 * the call that uses them, and registering the same route again changes the answer for the calls
 * that follow.
 */
#include "payments/pix/psp/KvPixHttp.h"

#include <gtest/gtest.h>

#include "Provedores.h"
#include "ProvedorDeTeste.h"
#include "TextoDaFalha.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

using namespace kalvo;
using namespace kalvo::pix;
using kalvo::pix::teste::ProvedorDeTeste;
using kalvo::teste::PedidoRecebido;
using kalvo::teste::PspFalso;
using kalvo::teste::TextoDaFalha;

namespace {

const CertificadosDeTeste& Certs() { return CertificadosDeTeste::Instancia(); }

// Only the PEM markers look real. The tests expect this text back byte for byte, so it never has
// to parse as a certificate.
const QByteArray CertificadoEmitido = "-----BEGIN CERTIFICATE-----\nMIIemitido\n-----END CERTIFICATE-----\n";

// Drops the query string, so a recorded request can be compared with the plain route path.
QByteArray Caminho(const PedidoRecebido& p)
{
    return PspFalso::CaminhoSemConsulta(p);
}

// Text that is not a JSON object yields an empty object, so a malformed body fails a comparison
// with the expected fields instead of crashing.
QJsonObject Json(const QByteArray& corpo)
{
    return QJsonDocument::fromJson(corpo).object();
}

// A line inside a PEM body: long enough to be only there.
QString LinhaDoMeio(const QByteArray& pem)
{
    // Index 0 is the BEGIN marker and 1 the first body line, so 2 is the second body line. If the
    // PEM were too short, value() would give an empty string, which every string contains, and the
    // "not in the log" checks would fail rather than pass unnoticed.
    return QString::fromLatin1(pem.split('\n').value(2));
}

// Fills the receiver and application data that the certificate request needs. CamposQueFaltam
// starts from this complete set and blanks one field at a time.
void Recebedor(TKvPixCD& cd)
{
    cd.Recebedor().SetNome(QStringLiteral("MERCEARIA SAO JOAO"));
    cd.Recebedor().SetCidade(QStringLiteral("SAO PAULO"));
    cd.Recebedor().SetUF(QStringLiteral("SP"));
    cd.DadosAutomacao().NomeAplicacao = QStringLiteral("Kalvo");
}

// A key of its own (the test certificates may share one).
QByteArray OutraChave()
{
    EVP_PKEY* k = EVP_RSA_gen(2048);
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char* dados = nullptr;
    // The pointer still belongs to the BIO, so the bytes are copied into the QByteArray before
    // BIO_free.
    const long n = BIO_get_mem_data(b, &dados);
    QByteArray pem(dados, n);
    BIO_free(b);
    EVP_PKEY_free(k);
    return pem;
}

// Parses a PEM certificate request and owns the result until destruction. A text that does not
// parse leaves req null, so callers must check it before using Campo or VerificadaCom.
struct Requisicao {
    X509_REQ* req = nullptr;
    explicit Requisicao(const QByteArray& pem)
    {
        // The BIO reads straight from the memory of pem without copying. It can be freed at the
        // end of the constructor because the parsed request is a separate object.
        BIO* b = BIO_new_mem_buf(pem.constData(), int(pem.size()));
        req = PEM_read_bio_X509_REQ(b, nullptr, nullptr, nullptr);
        BIO_free(b);
    }
    ~Requisicao() { X509_REQ_free(req); }
    // Returns the first subject entry with this NID as text, or an empty string when the subject
    // has none.
    QString Campo(int nid) const
    {
        X509_NAME* n = X509_REQ_get_subject_name(req);
        // The search starts after the given position, so -1 covers the subject from its first
        // entry. A negative result means the entry is absent.
        const int i = X509_NAME_get_index_by_NID(n, nid, -1);
        if (i < 0)
            return {};
        unsigned char* utf8 = nullptr;
        // OpenSSL allocates the UTF-8 buffer here, whatever string type the entry uses, so it has
        // to be released with OPENSSL_free once copied. The name and its entry are internal
        // pointers of the request and are not freed.
        const int len = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(n, i)));
        const QString r = QString::fromUtf8(reinterpret_cast<const char*>(utf8), len);
        OPENSSL_free(utf8);
        return r;
    }
    bool VerificadaCom(const QByteArray& chavePem) const
    {
        BIO* b = BIO_new_mem_buf(chavePem.constData(), int(chavePem.size()));
        EVP_PKEY* k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        // X509_REQ_verify gives 1 for a match, 0 for a mismatch and a negative value on error,
        // hence the comparison with 1. A private key serves here because it also carries the
        // public part. An unreadable key counts as not verified.
        const bool ok = k && X509_REQ_verify(req, k) == 1;
        EVP_PKEY_free(k);
        return ok;
    }
};

} // namespace

// Generates the request with the private key coming from each possible source, then parses it
// again to check the signature, the subject and that the key stays out of the log.
TEST(ItauCertificado, CSRLidoDeVolta)
{
    struct Caso {
        const char* nome;
        int origem; // 0 file, 1 text, 2 the event, 3 a file that does not exist then the text
    };
    const Caso casos[] = {{"arquivo", 0}, {"texto", 1}, {"evento", 2}, {"arquivo ausente", 3}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Declared before the provider, so it is destroyed after it and outlives the object linked
        // to it.
        ProvedorDeTeste t;
        Recebedor(t.cd);
        TKvPSPItau i;
        t.Ligar(i);
        const QByteArray chave = Certs().empresa.chavePem;
        if (c.origem == 0)
            i.SetArquivoChavePrivada(t.Gravar(QStringLiteral("chave.pem"), chave));
        if (c.origem == 1)
            i.SetChavePrivada(chave);
        if (c.origem == 3) {
            i.SetChavePrivada(chave);
            i.SetArquivoChavePrivada(t.dir.filePath(QStringLiteral("nao-existe.pem")));
            // Setting a file name empties the text: give the text through the event instead.
        }
        if (c.origem == 2 || c.origem == 3)
            i.QuandoNecessitarCredenciais = [&](TKvOpenSSLCredential tipo, QString& r) {
                // The event may ask for other credentials too; r is left untouched for those.
                if (tipo == crePrivKey)
                    r = QString::fromLatin1(chave);
            };
        const QByteArray pem = i.GerarCertificadoCSR();
        // An ASSERT leaves the whole test, so a failure here also skips the remaining sources.
        ASSERT_TRUE(pem.startsWith("-----BEGIN CERTIFICATE REQUEST-----")) << pem.constData();
        Requisicao r(pem);
        ASSERT_NE(r.req, nullptr);
        EXPECT_EQ(X509_REQ_get_signature_nid(r.req), NID_sha512WithRSAEncryption);
        // The common name is the ClientID. This test never sets one: id-1 is already in place once
        // the provider is linked.
        EXPECT_EQ(r.Campo(NID_commonName), QStringLiteral("id-1"));
        EXPECT_EQ(r.Campo(NID_organizationName), QStringLiteral("MERCEARIA SAO JOAO"));
        EXPECT_EQ(r.Campo(NID_organizationalUnitName), QStringLiteral("Kalvo"));
        EXPECT_EQ(r.Campo(NID_localityName), QStringLiteral("SAO PAULO"));
        EXPECT_EQ(r.Campo(NID_stateOrProvinceName), QStringLiteral("SP"));
        EXPECT_EQ(r.Campo(NID_countryName), QStringLiteral("BR"));
        // -1 means not found: the subject must carry no e-mail entry.
        EXPECT_EQ(X509_NAME_get_index_by_NID(X509_REQ_get_subject_name(r.req), NID_pkcs9_emailAddress, -1), -1);
        EXPECT_TRUE(r.VerificadaCom(chave));
        // The counterpart of the line above: a freshly generated key must not verify, which shows
        // that the check can tell keys apart.
        EXPECT_FALSE(r.VerificadaCom(OutraChave()));
        EXPECT_FALSE(t.Log().contains(LinhaDoMeio(chave)));
        // A key given as text or by the event must be listed among the secrets. The file case is
        // let through whatever the list holds.
        EXPECT_TRUE(i.Segredos().contains(QString::fromLatin1(chave)) || c.origem == 0);
    }
}

TEST(ItauCertificado, CamposQueFaltam)
{
    struct Caso {
        const char* falta;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"chave", "Propriedade ChavePrivada não atribuida"},
        {"ClientID", "Propriedade ClientID não atribuida"},
        {"Nome", "Propriedade KvPixCD.Recebedor.Nome não atribuida"},
        {"Cidade", "Propriedade KvPixCD.Recebedor.Cidade não atribuida"},
        {"UF", "Propriedade KvPixCD.Recebedor.UF não atribuida"},
        {"NomeAplicacao", "Propriedade KvPixCD.DadosAutomacao.NomeAplicacao não atribuida"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.falta);
        ProvedorDeTeste t;
        Recebedor(t.cd);
        TKvPSPItau i;
        t.Ligar(i);
        // A QByteArray makes the == below compare contents; two const char* would compare
        // addresses.
        const QByteArray falta(c.falta);
        if (falta != "chave")
            i.SetChavePrivada(Certs().empresa.chavePem);
        // Blanks must count as missing: this ClientID and the application name below hold only
        // spaces, while the receiver fields are emptied.
        if (falta == "ClientID")
            i.SetClientID(QStringLiteral("  "));
        if (falta == "Nome")
            t.cd.Recebedor().SetNome({});
        if (falta == "Cidade")
            t.cd.Recebedor().SetCidade({});
        if (falta == "UF")
            t.cd.Recebedor().SetUF({});
        if (falta == "NomeAplicacao")
            t.cd.DadosAutomacao().NomeAplicacao = QStringLiteral(" ");
        // The messages hold accented letters, so they are decoded as UTF-8 and not as Latin-1.
        EXPECT_EQ(TextoDaFalha([&] { i.GerarCertificadoCSR(); }), QString::fromUtf8(c.mensagem));
    }
}

// Covers request and renewal in both environments. Only the production request uses the temporary
// token it is given (tmp-1); the other rows first fetch tok-1 from a token route. Only the
// production renewal presents the client certificate.
TEST(ItauCertificado, SolicitacaoERenovacao)
{
    struct Caso {
        bool renovar;
        TKvPixCDAmbiente ambiente;
        const char* tokenTemporario;
        const char* token;   // token route, nullptr: none asked
        const char* caminho;
        const char* bearer;
        bool certificado;    // presented to that address
    };
    const Caso casos[] = {
        {false, ambProducao, "tmp-1", nullptr, "/itau-token-producao/seguranca/v1/certificado/solicitacao", "tmp-1", false},
        {false, ambTeste, "", "/itau-portaldesenvolvedor/api/jwt",
         "/itau-portaldesenvolvedor/sandboxapi/seguranca/v1/certificado/solicitacao", "tok-1", false},
        {true, ambProducao, "", "/itau-token-producao/as/token.oauth2",
         "/itau-token-producao/seguranca/v2/certificado/renovacao", "tok-1", true},
        {true, ambTeste, "", "/itau-portaldesenvolvedor/api/jwt",
         "/itau-portaldesenvolvedor/sandboxapi/seguranca/v2/certificado/renovacao", "tok-1", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho);
        ProvedorDeTeste t(true);
        // Three of the four rows expect a connection with no client certificate, so the server
        // must answer those too.
        t.psp.Servidor().AceitarSemCertificadoCliente();
        t.cd.Ambiente = c.ambiente;
        Recebedor(t.cd);
        if (c.token)
            t.psp.Token(c.token, ProvedorDeTeste::Credenciais());
        t.psp.Rota("POST", c.caminho, PspFalso::Json(200, CertificadoEmitido, {"Content-Type: text/plain"}));
        TKvPSPItau i;
        t.Ligar(i);
        // Set in every row, even where it must not be presented, so an empty subject on the server
        // shows the provider chose not to send it.
        i.SetCertificado(Certs().empresa.certPem);
        i.SetChavePrivada(Certs().empresa.chavePem);
        const QByteArray emitido = c.renovar ? i.RenovarCertificado()
                                             : i.SolicitarCertificado(QString::fromLatin1(c.tokenTemporario));
        EXPECT_EQ(emitido, CertificadoEmitido);
        const auto pedidos = t.psp.Pedidos();
        // With a token route there are two requests, the token and then the certificate, so last()
        // is the certificate one. Without it there is just one.
        ASSERT_EQ(pedidos.size(), c.token ? 2 : 1);
        const PedidoRecebido& p = pedidos.last();
        EXPECT_EQ(Caminho(p), QByteArray(c.caminho));
        EXPECT_EQ(p.Cabecalho("Authorization"), "Bearer " + QByteArray(c.bearer));
        EXPECT_TRUE(p.Cabecalho("Content-Type").startsWith("text/plain"));
        EXPECT_TRUE(p.corpo.startsWith("-----BEGIN CERTIFICATE REQUEST-----"));
        // The subject is empty exactly when no certificate was presented, so the two sides must
        // agree in each row.
        EXPECT_EQ(p.sujeitoCertificadoCliente.isEmpty(), !c.certificado) << p.sujeitoCertificadoCliente.toStdString();

        // Replaces the successful answer on the same route, so the second call must fail with the
        // method and full URL in its text.
        t.psp.Rota("POST", c.caminho, PspFalso::Json(403, R"({"erro":"negado"})"));
        EXPECT_EQ(TextoDaFalha([&] { c.renovar ? i.RenovarCertificado() : i.SolicitarCertificado(QStringLiteral("x")); }),
                  QStringLiteral("Erro HTTP: 403, Metodo: POST, URL: ") + t.psp.url(QString::fromLatin1(c.caminho)));
    }
}

// Walks through the chain of calls: credentials, then a challenge, then the certificate requested
// with that challenge and its token. The same provider is used throughout, so TokenPay set once
// serves the later steps.
TEST(PagSeguroFerramentas, CredenciaisDesafioECertificado)
{
    ProvedorDeTeste t;
    TKvPSPPagSeguro g;
    t.Ligar(g);
    const QString semToken = QStringLiteral("Token para simular pagamento não informado");
    QString id, segredo, desafio, tokenDesafio, idCert;
    QByteArray cert, chave;
    EXPECT_EQ(TextoDaFalha([&] { g.SolicitarCredenciais(QStringLiteral("Loja"), id, segredo); }), semToken);
    EXPECT_EQ(TextoDaFalha([&] { g.SolicitarDesafioCertificado(desafio, tokenDesafio); }), semToken);
    // Here the missing token is the blank argument, not TokenPay, yet the message is the same.
    EXPECT_EQ(TextoDaFalha([&] { g.SolicitarCertificado(QStringLiteral(" "), QStringLiteral("d"), idCert, cert, chave); }),
              semToken);
    // The three failures above must happen before anything is sent.
    EXPECT_TRUE(t.psp.Pedidos().isEmpty());

    g.TokenPay = QStringLiteral("tp-1");
    // The accepted code differs by call: 201 here and for the certificate, 200 for the challenge.
    // The failure checks further down swap them, so 200 here and 201 for the challenge are errors.
    t.psp.Rota("POST", "/pagseguro-geral-homologacao/oauth2/application",
               PspFalso::Json(201, R"({"client_id":"c-novo","client_secret":"s-novo"})"));
    ASSERT_TRUE(g.SolicitarCredenciais(QStringLiteral("Loja São João"), id, segredo));
    EXPECT_EQ(id, QStringLiteral("c-novo"));
    EXPECT_EQ(segredo, QStringLiteral("s-novo"));
    PedidoRecebido p = t.psp.Pedidos().last();
    EXPECT_EQ(p.Cabecalho("Authorization"), QByteArray("Bearer tp-1"));
    EXPECT_TRUE(p.Cabecalho("Content-Type").startsWith("application/json"));
    EXPECT_EQ(Json(p.corpo), QJsonObject({{QStringLiteral("name"), QStringLiteral("Loja São João")}}));

    t.psp.Rota("POST", "/pagseguro-geral-homologacao/oauth2/token",
               PspFalso::Json(200, R"({"challenge":"desafio-1","access_token":"tc-1"})"));
    ASSERT_TRUE(g.SolicitarDesafioCertificado(desafio, tokenDesafio));
    EXPECT_EQ(desafio, QStringLiteral("desafio-1"));
    EXPECT_EQ(tokenDesafio, QStringLiteral("tc-1"));
    p = t.psp.Pedidos().last();
    EXPECT_EQ(p.Cabecalho("Authorization"), QByteArray("Bearer tp-1"));
    EXPECT_EQ(Json(p.corpo), QJsonObject({{QStringLiteral("grant_type"), QStringLiteral("challenge")},
                                          {QStringLiteral("scope"), QStringLiteral("certificate.create")}}));

    const QByteArray resposta = R"({"id":"cert-9","pem":")" + Certs().empresa.certPem.toBase64() + R"(","key":")"
                              + Certs().empresa.chavePem.toBase64() + R"("})";
    t.psp.Rota("POST", "/pagseguro-geral-homologacao/certificates", PspFalso::Json(201, resposta));
    // The token comes first here, while SolicitarDesafioCertificado returns the challenge first.
    // All are QString, so swapped arguments would still compile.
    ASSERT_TRUE(g.SolicitarCertificado(tokenDesafio, desafio, idCert, cert, chave));
    EXPECT_EQ(idCert, QStringLiteral("cert-9"));
    // The answer carries the PEM texts in base64 inside the JSON; the caller must get them
    // decoded.
    EXPECT_EQ(cert, Certs().empresa.certPem);
    EXPECT_EQ(chave, Certs().empresa.chavePem);
    p = t.psp.Pedidos().last();
    // The bearer is now the token that came with the challenge, no longer TokenPay.
    EXPECT_EQ(p.Cabecalho("Authorization"), QByteArray("Bearer tc-1"));
    EXPECT_EQ(p.Cabecalho("X_CHALLENGE"), QByteArray("desafio-1"));
    // Token and challenge travel in headers only.
    EXPECT_TRUE(p.corpo.isEmpty());
    // The key the provider handed out, the secrets and the tokens stay out of the log.
    for (const QString& s : {LinhaDoMeio(Certs().empresa.chavePem), QString::fromLatin1(Certs().empresa.chavePem.toBase64().left(40)),
                             QStringLiteral("s-novo"), QStringLiteral("tp-1"), QStringLiteral("tc-1")})
        EXPECT_FALSE(t.Log().contains(s)) << s.toStdString();

    // An unexpected code on each.
    t.psp.Rota("POST", "/pagseguro-geral-homologacao/oauth2/application", PspFalso::Json(200, "{}"));
    EXPECT_EQ(TextoDaFalha([&] { g.SolicitarCredenciais(QStringLiteral("Loja"), id, segredo); }),
              QStringLiteral("Erro HTTP: 200, Metodo: POST, URL: ") + t.psp.url(QStringLiteral("/pagseguro-geral-homologacao/oauth2/application")));
    t.psp.Rota("POST", "/pagseguro-geral-homologacao/oauth2/token", PspFalso::Json(201, "{}"));
    EXPECT_TRUE(TextoDaFalha([&] { g.SolicitarDesafioCertificado(desafio, tokenDesafio); }).startsWith(QStringLiteral("Erro HTTP: 201")));
    t.psp.Rota("POST", "/pagseguro-geral-homologacao/certificates", PspFalso::Json(400, "{}"));
    EXPECT_TRUE(TextoDaFalha([&] { g.SolicitarCertificado(QStringLiteral("t"), desafio, idCert, cert, chave); })
                    .startsWith(QStringLiteral("Erro HTTP: 400")));

    // In production, the production host.
    t.cd.Ambiente = ambProducao;
    // This answer has no client_secret and the call must still succeed; only the id is checked.
    t.psp.Rota("POST", "/pagseguro-geral-producao/oauth2/application", PspFalso::Json(201, R"({"client_id":"p"})"));
    ASSERT_TRUE(g.SolicitarCredenciais(QStringLiteral("Loja"), id, segredo));
    EXPECT_EQ(id, QStringLiteral("p"));
}

// Runs in both environments against the same homologation path: changing Ambiente must not move
// the simulation to another host.
TEST(PagSeguroFerramentas, SimularPagamento)
{
    for (const TKvPixCDAmbiente amb : {ambTeste, ambProducao}) {
        SCOPED_TRACE(int(amb));
        ProvedorDeTeste t;
        t.cd.Ambiente = amb;
        TKvPSPPagSeguro g;
        t.Ligar(g);
        // TokenPay is empty as well at this point, so this message shows that the txID is checked
        // first.
        EXPECT_EQ(TextoDaFalha([&] { g.SimularPagamentoPIX(QStringLiteral("  ")); }),
                  QStringLiteral("Parâmetros txID inválido ou não informado"));
        EXPECT_EQ(TextoDaFalha([&] { g.SimularPagamentoPIX(QStringLiteral("TX1")); }),
                  QStringLiteral("Token para simular pagamento não informado"));
        EXPECT_TRUE(t.psp.Pedidos().isEmpty());
        g.TokenPay = QStringLiteral("tp-1");
        t.psp.Rota("POST", "/pagseguro-geral-homologacao/pix/pay/TX1", PspFalso::Json(200, "{}"));
        // The path uses the trimmed id, /pix/pay/TX1, while the body checked below keeps the
        // spaces as given.
        EXPECT_TRUE(g.SimularPagamentoPIX(QStringLiteral(" TX1 ")));
        const PedidoRecebido p = t.psp.Pedidos().last();
        EXPECT_EQ(p.Cabecalho("Authorization"), QByteArray("Bearer tp-1"));
        EXPECT_EQ(Json(p.corpo), QJsonObject({{QStringLiteral("status"), QStringLiteral("PAID")},
                                              {QStringLiteral("tx_id"), QStringLiteral(" TX1 ")}}));
        // TokenPay is the bearer itself, so no token may have been requested from the server.
        EXPECT_EQ(t.psp.TokensEmitidos(), 0);
        t.psp.Rota("POST", "/pagseguro-geral-homologacao/pix/pay/TX1", PspFalso::Json(404, "{}"));
        EXPECT_EQ(TextoDaFalha([&] { g.SimularPagamentoPIX(QStringLiteral("TX1")); }),
                  QStringLiteral("Erro HTTP: 404, Metodo: POST, URL: ")
                      + t.psp.url(QStringLiteral("/pagseguro-geral-homologacao/pix/pay/TX1")));
    }
}

TEST(BancoDoBrasilPortal, SimularPagamento)
{
    const QString codigo = QStringLiteral("00020101021226990014br.gov.bcb.pix");
    {
        ProvedorDeTeste t; // the portal key left empty
        TKvPSPBancoDoBrasil bb;
        t.Ligar(bb);
        // An arbitrary start value: it must still be 7 after the failures, which shows that the
        // output is left alone.
        int code = 7;
        QString texto;
        // The portal key is missing too, so this message shows that the code is checked before the
        // key.
        EXPECT_EQ(TextoDaFalha([&] { bb.SimularPagamentoPIX(QStringLiteral(" "), code, texto); }),
                  QStringLiteral("Parâmetros pixCopiaECola inválido ou não informado"));
        EXPECT_EQ(TextoDaFalha([&] { bb.SimularPagamentoPIX(codigo, code, texto); }),
                  QStringLiteral("Propriedade BancoDoBrasil/ChaveAplicacaoPortalTestes não atribuida"));
        EXPECT_TRUE(t.psp.Pedidos().isEmpty());
        EXPECT_EQ(code, 7);
    }
    const QString chave = QStringLiteral("0123456789abcdef0123456789abcdef");
    for (const TKvPixCDAmbiente amb : {ambTeste, ambProducao}) {
        SCOPED_TRACE(int(amb));
        ProvedorDeTeste t(false, chave);
        t.cd.Ambiente = amb;
        // The token route follows the environment, while the payment route below is the
        // homologation one in both.
        t.psp.Token(amb == ambProducao ? "/bancodobrasil-oauth-producao/oauth/token"
                                       : "/bancodobrasil-oauth-homologacao/oauth/token",
                    ProvedorDeTeste::Credenciais());
        const QByteArray caminho = "/bancodobrasil-portaldesenvolvedor-homologacao/testes-portal-desenvolvedor/v1/boletos-pix/pagar";
        t.psp.Rota("POST", caminho, PspFalso::Json(200, R"({"code":0,"texto":"Pagamento efetuado"})"));
        TKvPSPBancoDoBrasil bb;
        t.Ligar(bb);
        // Starts away from 0, so that the 0 expected below can only come from the answer.
        int code = 7;
        QString texto;
        bb.SimularPagamentoPIX(codigo, code, texto);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(texto, QStringLiteral("Pagamento efetuado"));
        const PedidoRecebido p = t.psp.Pedidos().last();
        // Compares the raw path, query included, because the portal key travels as gw-app-key in
        // the URL.
        EXPECT_EQ(p.caminho, caminho + "?gw-app-key=" + chave.toUtf8());
        EXPECT_EQ(p.Cabecalho("Authorization"), QByteArray("Bearer tok-1"));
        EXPECT_EQ(Json(p.corpo), QJsonObject({{QStringLiteral("pix"), codigo}}));

        t.psp.Rota("POST", caminho, PspFalso::Json(400, R"({"erro":"x"})"));
        // The expected URL ends at the path, so the error text must not include the query with the
        // portal key.
        EXPECT_EQ(TextoDaFalha([&] { bb.SimularPagamentoPIX(codigo, code, texto); }),
                  QStringLiteral("Erro HTTP: 400, Metodo: POST, URL: ") + t.psp.url(QString::fromLatin1(caminho)));
    }
}
