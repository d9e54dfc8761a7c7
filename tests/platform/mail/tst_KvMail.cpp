// The mail component against the SMTP fake on loopback: one message in each security mode, the
// two AUTH mechanisms, and each failure named as the operator's hints look for it.

#include "CertificadosDeTeste.h"
#include "EscutaLoopback.h"
#include "SmtpFalso.h"

#include "base/Excecoes.h"
#include "platform/mail/KvMail.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace kalvo;
using kalvo::teste::MensagemSmtp;
using kalvo::teste::SmtpFalso;

namespace {

// Certificates shared by the tests; callers keep references into this object instead of copying
// it.
const CertificadosDeTeste& Certs()
{
    return CertificadosDeTeste::Instancia();
}

// The password that the failure messages and the trace are searched for, so it must not be a word
// that could turn up there by chance.
const QByteArray kSenha = "abcdefghijklmnop";

// Holds what a test's mail objects refer to: the CA file in a temporary directory and the list of
// stages reported. The callback set by Configurar captures the fixture, so a TKvMail has to stay
// local to the test body.
class Mail : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ca;
    std::vector<TMailStatus> estagios;

    // ArquivoCA takes a path, so the CA certificate has to exist as a file. The QFile closes when
    // it leaves scope, which flushes the contents before the test body starts.
    void SetUp() override
    {
        ca = dir.filePath(QStringLiteral("ca.pem"));
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Certs().caPem);
    }
    // Points the component at a fake server on this machine and records each stage it reports. The
    // ssl flag asks for TLS from the first byte, tls for an upgrade with STARTTLS; with both false
    // the connection stays in plain text.
    void Configurar(TKvMail& m, int porta, bool ssl, bool tls)
    {
        m.Host = QStringLiteral("localhost");
        m.Port = QString::number(porta);
        m.Username = QStringLiteral("loja@exemplo.com.br");
        m.Password = QString::fromLatin1(kSenha);
        m.SetSSL = ssl;
        m.SetTLS = tls;
        m.TimeOut = 5000;
        m.ArquivoCA = ca;
        m.OnMailProcess = [this](TMailStatus s) { estagios.push_back(s); };
    }
    // Fills in a message with accents in the name, subject, both bodies and the attachment, so
    // that each encoding path is exercised. Tests call it after Configurar, which means Clear has
    // to leave the host, account and callback in place. Recipients or files of a particular test
    // are added after this call.
    static void Mensagem(TKvMail& m)
    {
        m.Clear();
        m.AddAddress(QStringLiteral("cliente@exemplo.com"), QString::fromUtf8("José Cliente"));
        m.SetSubject(QString::fromUtf8("NFE nº 123 — emissão"));
        m.SetBody(QString::fromUtf8("<b>Segue a nota</b> ção"), QString::fromUtf8("Segue a nota ção"));
        m.AddAttachment("<NFe>ção</NFe>", QStringLiteral("35261211222333000181550010000001231000001234-nfe.xml"));
    }
    // Turns the outcome of Send into text: the exception's message, or an empty string when the
    // message went out. An unexpected success therefore fails the callers' text checks, and an
    // exception of another type escapes and fails the test.
    QString Falha(TKvMail& m)
    {
        try {
            m.Send();
        } catch (const EKvMailException& e) {
            return e.mensagem();
        }
        return {};
    }
};

// Finds the first part whose type begins with the given text, so parameters such as a charset
// after the type do not matter. Gives an empty body when there is no such part.
QByteArray Texto(const QList<teste::ParteMime>& partes, const char* tipo)
{
    for (const auto& p : partes)
        if (p.tipo.startsWith(tipo))
            return p.corpo;
    return {};
}

TEST_F(Mail, UmaMensagemEmCadaModo)
{
    struct Caso {
        const char* nome;
        SmtpFalso::Modo modo;
        bool ssl, tls;
    };
    const Caso casos[] = {
        {"sem criptografia", SmtpFalso::Plano, false, false},
        {"TLS implicito", SmtpFalso::Implicito, true, false},
        {"STARTTLS", SmtpFalso::StartTls, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each mode gets a server of its own, so exactly one message is expected in it.
        SmtpFalso fake(c.modo, Certs().servidor.certPem, Certs().servidor.chavePem);
        fake.Conta("loja@exemplo.com.br", kSenha);
        TKvMail m;
        Configurar(m, fake.porta(), c.ssl, c.tls);
        m.FromName = QString::fromUtf8("Mercado São João");
        Mensagem(m);
        QFile anexo(dir.filePath(QStringLiteral("relação.txt")));
        ASSERT_TRUE(anexo.open(QIODevice::WriteOnly));
        // A line that starts with a dot needs care in SMTP, where a lone dot ends the data: the
        // sender doubles the leading dot and the receiver removes one. The comparison of partes[3]
        // below fails if either step is missing or the line is altered.
        anexo.write("linha 1\r\n.linha com ponto\r\n");
        anexo.close();
        m.AddAttachmentFile(anexo.fileName());
        // The list belongs to the fixture, so stages of the previous mode would otherwise remain
        // in it.
        estagios.clear();
        ASSERT_NO_THROW(m.Send());

        const QList<MensagemSmtp> recebidas = fake.Mensagens();
        // Stops here when nothing arrived, because the next line indexes the list.
        ASSERT_EQ(recebidas.size(), 1);
        const MensagemSmtp& r = recebidas[0];
        EXPECT_EQ(r.emTls, c.ssl || c.tls);
        EXPECT_EQ(r.de, "loja@exemplo.com.br");
        EXPECT_EQ(r.para, QList<QByteArray>{"cliente@exemplo.com"});
        EXPECT_EQ(r.usuario, "loja@exemplo.com.br");
        EXPECT_EQ(r.senha, kSenha);
        // Header text outside ASCII travels as encoded words, so it is decoded before the
        // comparison.
        EXPECT_EQ(QString::fromUtf8(teste::DecodificarPalavras(teste::CabecalhoDaMensagem(r.dados, "Subject"))),
                  QString::fromUtf8("NFE nº 123 — emissão"));
        EXPECT_EQ(QString::fromUtf8(teste::DecodificarPalavras(teste::CabecalhoDaMensagem(r.dados, "From"))),
                  QString::fromUtf8("Mercado São João <loja@exemplo.com.br>"));
        // This message did not ask for a reading confirmation, so the header must be absent.
        EXPECT_TRUE(teste::CabecalhoDaMensagem(r.dados, "Disposition-Notification-To").isEmpty());
        const auto partes = teste::PartesDaMensagem(r.dados);
        // Two bodies and two attachments. The attachments are checked by position: the one from
        // memory was added first, the one from disk second.
        ASSERT_EQ(partes.size(), 4);
        EXPECT_EQ(QString::fromUtf8(Texto(partes, "text/plain")), QString::fromUtf8("Segue a nota ção"));
        EXPECT_EQ(QString::fromUtf8(Texto(partes, "text/html")), QString::fromUtf8("<b>Segue a nota</b> ção"));
        EXPECT_EQ(partes[2].arquivo, "35261211222333000181550010000001231000001234-nfe.xml");
        EXPECT_EQ(partes[2].corpo, QByteArray("<NFe>ção</NFe>"));
        EXPECT_EQ(QString::fromUtf8(partes[3].arquivo), QString::fromUtf8("relação.txt"));
        EXPECT_EQ(partes[3].corpo, QByteArray("linha 1\r\n.linha com ponto\r\n"));

        // The full sequence is compared, so a missing, repeated or reordered stage fails. The CC,
        // BCC and reply-to stages are reported even though this message has none of them.
        const std::vector<TMailStatus> ordem = {pmsStartProcess, pmsConfigHeaders, pmsAddingMimeParts, pmsLoginSMTP,
                                                pmsStartSends,   pmsSendTo,        pmsSendCC,          pmsSendBCC,
                                                pmsSendReplyTo,  pmsSendData,      pmsLogoutSMTP,      pmsDone};
        EXPECT_EQ(estagios, ordem);
        EXPECT_TRUE(m.Trace().contains(QStringLiteral("> MAIL FROM:<loja@exemplo.com.br>")));
        EXPECT_FALSE(m.Trace().contains(QString::fromLatin1(kSenha)));
        // AUTH PLAIN sends the base64 of NUL, user, NUL, password, so a search for the plain
        // password alone would miss it. The length is explicit because the text starts with a NUL:
        // 1 + 19 + 1 = 21 bytes before the password is appended.
        EXPECT_FALSE(m.Trace().contains(
            QString::fromLatin1(QByteArray("\0loja@exemplo.com.br\0", 21).append(kSenha).toBase64())));
    }
}

TEST_F(Mail, LoginPlainTextoEConfirmacaoDeLeitura)
{
    SmtpFalso fake(SmtpFalso::StartTls, Certs().servidor.certPem, Certs().servidor.chavePem);
    // With LOGIN as the only mechanism on offer, the component cannot choose another one.
    fake.Mecanismos("LOGIN");
    fake.Conta("loja@exemplo.com.br", kSenha);
    TKvMail m;
    Configurar(m, fake.porta(), false, true);
    // Without HTML the first argument of SetBody is the plain text itself, and the message must
    // have a single text/plain part.
    m.IsHTML = false;
    m.ReadingConfirmation = true;
    m.Clear();
    m.AddAddress(QStringLiteral("cliente@exemplo.com"));
    m.AddCC(QStringLiteral("copia@exemplo.com"));
    m.AddBCC(QStringLiteral("oculta@exemplo.com"));
    m.AddReplyTo(QStringLiteral("resposta@exemplo.com"));
    m.SetSubject(QStringLiteral("NFE-CLIENTE"));
    m.SetBody(QString::fromUtf8("SEGUE EM ANEXO XML e DANFE NFE nº 5"), QString());
    ASSERT_NO_THROW(m.Send());
    // value(0) gives an empty message when none arrived, so the checks below fail instead of
    // reading past the list.
    const auto r = fake.Mensagens().value(0);
    EXPECT_EQ(r.mecanismo, "LOGIN");
    EXPECT_EQ(r.senha, kSenha);
    // The envelope carries all three kinds of recipient, while the headers checked below name the
    // copy but not the hidden copy.
    EXPECT_EQ(r.para, (QList<QByteArray>{"cliente@exemplo.com", "copia@exemplo.com", "oculta@exemplo.com"}));
    // The confirmation is asked for at the sender's own address.
    EXPECT_EQ(teste::CabecalhoDaMensagem(r.dados, "Disposition-Notification-To"), "<loja@exemplo.com.br>");
    EXPECT_EQ(teste::CabecalhoDaMensagem(r.dados, "Cc"), "<copia@exemplo.com>");
    EXPECT_EQ(teste::CabecalhoDaMensagem(r.dados, "Reply-To"), "<resposta@exemplo.com>");
    EXPECT_TRUE(teste::CabecalhoDaMensagem(r.dados, "Bcc").isEmpty());
    const auto partes = teste::PartesDaMensagem(r.dados);
    ASSERT_EQ(partes.size(), 1);
    EXPECT_TRUE(partes[0].tipo.startsWith("text/plain"));
    EXPECT_EQ(QString::fromUtf8(partes[0].corpo), QString::fromUtf8("SEGUE EM ANEXO XML e DANFE NFE nº 5"));
    // Neither the password nor its base64 in the trace; the fake saw the base64.
    const QString trace = m.Trace();
    EXPECT_TRUE(trace.contains(QStringLiteral("> AUTH LOGIN")));
    EXPECT_FALSE(trace.contains(QString::fromLatin1(kSenha)));
    EXPECT_FALSE(trace.contains(QString::fromLatin1(kSenha.toBase64())));
    EXPECT_TRUE(fake.Linhas().contains(kSenha.toBase64()));
}

TEST_F(Mail, FalhasNomeadas)
{
    // Opens a listener only to learn a port number, then closes it so that a connection to that
    // port is refused.
    int fechada = teste::EscutarNoLoopback();
    const int portaFechada = teste::PortaDaEscuta(fechada);
    ::close(fechada);

    // The server is a factory, so each fake starts only when its own case runs; an empty factory
    // means the closed port. Each entry in textos has to appear in the error message. chegouAoAuth
    // tells whether the client may get as far as sending AUTH.
    struct Caso {
        const char* nome;
        std::function<std::unique_ptr<SmtpFalso>()> servidor;
        bool ssl, tls;
        std::vector<const char*> textos;
        bool chegouAoAuth = false;
    };
    // Builds a factory for a server with the given certificate. The account has another password
    // than the one Configurar sets, so a login that gets that far is refused. The certificate is
    // held by reference and must outlive the factory, as those in Certs() do.
    const auto tls = [](SmtpFalso::Modo modo, const CertificadoDeTeste& c) {
        return [modo, &c] {
            auto f = std::make_unique<SmtpFalso>(modo, c.certPem, c.chavePem);
            f->Conta("loja@exemplo.com.br", "outra senha");
            return f;
        };
    };
    // Only the wrong password reaches AUTH. In the plain text case the client starts a TLS
    // handshake and the server does not speak TLS, which OpenSSL reports as a wrong version
    // number. In the last case the client must give up rather than carry on without encryption.
    const Caso casos[] = {
        {"senha errada",
         tls(SmtpFalso::Implicito, Certs().servidor),
         true,
         false,
         {"535 5.7.8 Username and Password not accepted"},
         true},
        {"texto puro na porta TLS",
         [] { return std::make_unique<SmtpFalso>(SmtpFalso::Plano); },
         true,
         false,
         {"SSL routines", "wrong version number"}},
        {"servidor mudo",
         [] { return std::make_unique<SmtpFalso>(SmtpFalso::Mudo); },
         false,
         false,
         {"10060 timed out"}},
        {"porta fechada", nullptr, false, false, {"10061"}},
        {"certificado de CA desconhecida",
         tls(SmtpFalso::Implicito, Certs().servidorOutraCA),
         true,
         false,
         {"certificate verify failed"}},
        {"STARTTLS pedido, servidor sem ele",
         [] { return std::make_unique<SmtpFalso>(SmtpFalso::Plano); },
         false,
         true,
         {"STARTTLS"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto fake = c.servidor ? c.servidor() : nullptr;
        TKvMail m;
        Configurar(m, fake ? fake->porta() : portaFechada, c.ssl, c.tls);
        // Replaces the 5000 set by Configurar, so it has to come after it; the silent server would
        // otherwise hold the test for the longer time.
        m.TimeOut = 700;
        Mensagem(m);
        estagios.clear();
        const QString falha = Falha(m);
        for (const char* t : c.textos)
            EXPECT_TRUE(falha.contains(QLatin1String(t), Qt::CaseInsensitive)) << qPrintable(falha);
        EXPECT_FALSE(falha.contains(QString::fromLatin1(kSenha)));
        // back() on an empty vector is undefined, hence the ASSERT.
        ASSERT_FALSE(estagios.empty());
        EXPECT_EQ(estagios.back(), pmsError);
        if (fake) {
            EXPECT_TRUE(fake->Mensagens().isEmpty());
            // Nothing of the account goes over a connection that never became secure.
            bool auth = false;
            for (const QByteArray& l : fake->Linhas())
                auth = auth || l.toUpper().startsWith("AUTH");
            EXPECT_EQ(auth, c.chegouAoAuth);
        }
    }
}

TEST_F(Mail, SemServidorNemConecta)
{
    // Configurar is not called, so the host is still unset and the callback has to be attached by
    // hand.
    TKvMail m;
    Mensagem(m);
    m.OnMailProcess = [this](TMailStatus s) { estagios.push_back(s); };
    EXPECT_EQ(Falha(m), QStringLiteral("SMTP server not informed"));
    m.Host = QStringLiteral("   ");
    EXPECT_EQ(Falha(m), QStringLiteral("SMTP server not informed"));
    // The host is checked before the first stage is reported, so not even pmsError appears, unlike
    // the failures after Send has started. A host made only of spaces counts as missing.
    EXPECT_TRUE(estagios.empty());
}

TEST_F(Mail, EnderecoQueAbririaOutroCabecalhoERecusado)
{
    SmtpFalso fake(SmtpFalso::Plano);
    // The first text holds a line break that would begin a Bcc header; the second closes the angle
    // bracket and adds another recipient.
    for (const char* e : {"cliente@exemplo.com\r\nBcc: outro@x.com", "a@b.com>, <c@d.com"}) {
        SCOPED_TRACE(e);
        TKvMail m;
        Configurar(m, fake.porta(), false, false);
        Mensagem(m);
        // AddCC takes the text as it is; the refusal comes from Send.
        m.AddCC(QString::fromUtf8(e));
        EXPECT_TRUE(Falha(m).startsWith(QStringLiteral("Invalid e-mail address")));
    }
    // Addresses are checked before the conversation starts, so the server has seen no command from
    // either attempt.
    EXPECT_TRUE(fake.Linhas().isEmpty());
}

TEST_F(Mail, NomeComVirgulaFicaEntreAspas)
{
    SmtpFalso fake(SmtpFalso::Plano);
    TKvMail m;
    Configurar(m, fake.porta(), false, false);
    // A comma separates addresses in a header, so this name must go out as a quoted string, with
    // its inner quotes escaped by backslashes.
    m.FromName = QStringLiteral("MERCADO, \"FILIAL\" LTDA");
    Mensagem(m);
    ASSERT_NO_THROW(m.Send());
    EXPECT_EQ(teste::CabecalhoDaMensagem(fake.Mensagens().value(0).dados, "From"),
              "\"MERCADO, \\\"FILIAL\\\" LTDA\" <loja@exemplo.com.br>");
}

TEST(CabecalhoCodificado, PalavrasInteiras)
{
    // Plain ASCII stays readable and is not encoded.
    EXPECT_EQ(CabecalhoCodificado(QStringLiteral("NFE-CLIENTE")), "NFE-CLIENTE");
    // A long subject splits into encoded words without cutting a character.
    const QString longo = QString::fromUtf8("ção").repeated(40);
    // Forty repetitions are 120 characters but 200 bytes in UTF-8, far more than one encoded word
    // can hold.
    const QByteArray c = CabecalhoCodificado(longo);
    // The words are folded one per line. 75 characters is the limit RFC 2047 sets for an encoded
    // word; trimmed() drops the line ending and the folding space before counting.
    for (const QByteArray& palavra : c.split('\n')) {
        EXPECT_LE(palavra.trimmed().size(), 75);
    }
    EXPECT_EQ(QString::fromUtf8(teste::DecodificarPalavras(QByteArray(c).replace("\r\n", ""))), longo);
}

} // namespace
