/*
 * Exercises TDFeSSL with its OpenSSL back end against the test certificates and known digest
 * vectors. Facade sets the library, the PFX bytes and the password, but the certificate is read
 * only on first need: by an explicit load, by a query such as CertCNPJ or by a signature. The
 * tests then compare certificate fields, digests, RSA signatures and HMACs with fixed values.
 * Refusals arrive as EKvDFeException, whose text TextoDaFalha returns, or an empty string when
 * nothing was thrown.
 */
#include "dfe/crypto/KvDFeOpenSSL.h"
#include "dfe/crypto/KvDFeSSL.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CertificadosDeTeste.h"
#include "TextoDaFalha.h"
#include "dfe/codes/KvDFeException.h"

using namespace kalvo;

namespace {

const CertificadosDeTeste& Certs() { return CertificadosDeTeste::Instancia(); }

// A facade with the OpenSSL back end and the certificate given as bytes.
struct Facade {
    TDFeSSL ssl;
    // Nothing is loaded here, so a wrong senha shows only in the first call that needs the
    // certificate; SenhaErradaEVencido builds its facade outside the checked call for that reason.
    explicit Facade(const CertificadoDeTeste& c, const char* senha = CertificadosDeTeste::Senha)
    {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetDadosPFX(c.pfx);
        ssl.SetSenha(senha);
    }
};

} // namespace

TEST(CertificadoOpenSSL, DadosDoCertificadoCarregado)
{
    Facade f(Certs().empresa);
    f.ssl.CarregarCertificado();
    ASSERT_TRUE(f.ssl.CertificadoLido());
    const TDadosCertificado& d = f.ssl.DadosCertificado();
    // The serial is upper-case hexadecimal with two digits for a byte, leading zero included.
    EXPECT_EQ(d.NumeroSerie, QStringLiteral("0A"));
    // The thumbprint is the SHA-1 of the whole DER, in upper-case hexadecimal.
    EXPECT_EQ(d.ThumbPrint,
              QString::fromLatin1(QCryptographicHash::hash(Certs().empresa.der, QCryptographicHash::Sha1).toHex().toUpper()));
    EXPECT_TRUE(d.SubjectName().startsWith(QStringLiteral("CN=LOJA EXEMPLO LTDA:11222333000181, OU=Certificado PJ A1")))
        << qPrintable(d.SubjectName());
    EXPECT_TRUE(d.SubjectName().endsWith(QStringLiteral("C=BR")));
    // Name and number both come from the CN, split at its colon: "LOJA EXEMPLO
    // LTDA:11222333000181".
    EXPECT_EQ(d.RazaoSocial(), QStringLiteral("LOJA EXEMPLO LTDA"));
    EXPECT_EQ(d.CNPJ(), QStringLiteral("11222333000181"));
    EXPECT_EQ(d.Certificadora(), QStringLiteral("AC TESTE KALVO"));
    EXPECT_EQ(d.DERBase64, QString::fromLatin1(Certs().empresa.der.toBase64()));
    EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcA1);
    const QDateTime agora = QDateTime::currentDateTime();
    EXPECT_LT(d.DataInicioValidade, agora);
    // A window of ten days instead of an exact date, because the end of validity is measured from
    // the current time.
    EXPECT_GT(d.DataVenc, agora.addDays(360));
    EXPECT_LT(d.DataVenc, agora.addDays(370));
    EXPECT_EQ(f.ssl.CertCNPJ(), QStringLiteral("11222333000181"));
}

// CertCNPJ gives the holder's number wherever the certificate keeps it, as bare digits. For a
// personal certificate that is the 11-digit CPF, despite the method's name.
TEST(CertificadoOpenSSL, NumeroDoTitularPorOrigem)
{
    struct Caso { const char* nome; const CertificadoDeTeste* cert; const char* numero; };
    const Caso casos[] = {
        {"CNPJ no CN", &Certs().empresa, "11222333000181"},
        {"CNPJ só no otherName 2.16.76.1.3.3", &Certs().semCnpjNoCN, "11222333000181"},
        {"e-CPF: 11 dígitos após a data de nascimento", &Certs().ecpf, "12345678909"},
        {"PKCS#12 antigo (RC2/3DES)", &Certs().legado, "11222333000181"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Facade f(*c.cert);
        EXPECT_EQ(f.ssl.CertCNPJ(), QLatin1String(c.numero)); // the read loads the certificate
    }
}

TEST(CertificadoOpenSSL, SenhaErradaEVencido)
{
    Facade errada(Certs().empresa, "outra");
    // Only the beginning is compared, as more text may follow the second line break.
    const QString m = teste::TextoDaFalha<EKvDFeException>([&] { errada.ssl.CarregarCertificado(); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada\r\n")))
        << qPrintable(m);
    // A failed load must not leave the certificate marked as read.
    EXPECT_FALSE(errada.ssl.CertificadoLido());

    // An expired certificate loads and shows its past validity; refusing it is the sender's call.
    Facade vencido(Certs().vencido);
    // Asking for the expiry date loads the certificate by itself; no explicit load comes before
    // it.
    EXPECT_LT(vencido.ssl.CertDataVenc(), QDateTime::currentDateTime());
    EXPECT_TRUE(vencido.ssl.CertificadoLido());
}

TEST(CertificadoOpenSSL, DoArquivoEPublico)
{
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("loja.pfx"));
    QFile arq(nome);
    ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
    arq.write(Certs().empresa.pfx);
    arq.close();
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSenha(CertificadosDeTeste::Senha);
    ssl.SetArquivoPFX(nome);
    // Reading the serial loads the file, and its bytes then stand in DadosPFX, as the next check
    // shows.
    EXPECT_EQ(ssl.CertNumeroSerie(), QStringLiteral("0A"));
    EXPECT_EQ(ssl.DadosPFX(), Certs().empresa.pfx);

    // Blank text answers false without throwing, and also drops the certificate loaded above.
    EXPECT_FALSE(ssl.CarregarCertificadoPublico(QStringLiteral("  ")));
    EXPECT_FALSE(ssl.CertificadoLido());
    // A public certificate is given as the Base64 of its DER and needs neither PFX nor password.
    EXPECT_TRUE(ssl.CarregarCertificadoPublico(QString::fromLatin1(Certs().outraEmpresa.der.toBase64())));
    EXPECT_EQ(ssl.DadosCertificado().CNPJ(), QStringLiteral("45723174000110"));
    // Base64 form alone is not enough: text this short cannot hold a certificate, and the answer
    // is false, not an exception.
    EXPECT_FALSE(ssl.CarregarCertificadoPublico(QStringLiteral("bm90IGEgY2VydA==")));
    EXPECT_FALSE(ssl.SSLCryptClass().Versao().isEmpty());
}

TEST(DigestOpenSSL, SaidasEValidacao)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    struct Caso { TSSLDgst dgst; TSSLHashOutput saida; const char* esperado; };
    // All rows hash "abc". Hexadecimal output is upper case, and Base64 encodes the raw digest
    // rather than its hexadecimal text: 20 bytes of SHA-1 give 28 characters.
    const Caso casos[] = {
        {TSSLDgst::dgstSHA1, TSSLHashOutput::outHexa, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, "qZk+NkcGgWq6PiVxeFDCbJzQ2J0="},
        {TSSLDgst::dgstMD5, TSSLHashOutput::outHexa, "900150983CD24FB0D6963F7D28E17F72"},
        {TSSLDgst::dgstSHA256, TSSLHashOutput::outHexa, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(ssl.CalcHash(QByteArray("abc"), c.dgst, c.saida), QByteArray(c.esperado));
    }
    // ValidarHash compares raw digests, so the binary form is the one to hand back to it.
    const QByteArray sha1 = ssl.CalcHash(QByteArray("abc"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary);
    EXPECT_EQ(sha1.size(), 20);
    EXPECT_TRUE(ssl.ValidarHash(QByteArray("abc"), TSSLDgst::dgstSHA1, sha1));
    // The digest is compared whole: the right bytes inside a longer value do not pass.
    EXPECT_FALSE(ssl.ValidarHash(QByteArray("abc"), TSSLDgst::dgstSHA1, QByteArray("x") + sha1));
    EXPECT_FALSE(ssl.ValidarHash(QByteArray("abd"), TSSLDgst::dgstSHA1, sha1));

    QBuffer buffer;
    buffer.setData("abc");
    buffer.open(QIODevice::ReadOnly);
    // The device stands at its last byte, yet the digest expected is that of all of "abc":
    // CalcHash must start from the beginning, not from the current position.
    buffer.seek(2);
    EXPECT_EQ(ssl.CalcHash(&buffer, TSSLDgst::dgstSHA1), QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D"));

    // Empty data throws instead of yielding the digest of nothing.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { ssl.CalcHash(QByteArray(), TSSLDgst::dgstSHA1); }), QStringLiteral("Stream vazio"));
    // The cast picks the QIODevice overload, since a bare nullptr could also become a QByteArray.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { ssl.CalcHash(static_cast<QIODevice*>(nullptr), TSSLDgst::dgstSHA1); }),
              QStringLiteral("Stream inválido"));
    // A missing expected digest is a caller's error and throws, unlike a wrong one, which gives
    // false.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { ssl.ValidarHash(QByteArray("abc"), TSSLDgst::dgstSHA1, QByteArray()); }),
              QStringLiteral("Hash vazio"));
}

TEST(DigestOpenSSL, AssinaturaRSA)
{
    Facade f(Certs().empresa);
    const QByteArray dados("conteudo assinado");
    // The last argument turns the digest into an RSA signature with the certificate's key. Its
    // length is that of the modulus: 2048 / 8 = 256 bytes.
    const QByteArray assinatura = f.ssl.CalcHash(dados, TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
    EXPECT_EQ(assinatura.size(), 256); // 2048-bit key
    EXPECT_TRUE(f.ssl.CertificadoLido()); // signing loaded the certificate
    EXPECT_TRUE(f.ssl.ValidarHash(dados, TSSLDgst::dgstSHA1, assinatura, true));
    EXPECT_FALSE(f.ssl.ValidarHash(QByteArray("conteudo alterado"), TSSLDgst::dgstSHA1, assinatura, true));
    // The digest used belongs to the signature: the same data and bytes under SHA-256 must fail.
    EXPECT_FALSE(f.ssl.ValidarHash(dados, TSSLDgst::dgstSHA256, assinatura, true));
    const QByteArray sha512 = f.ssl.CalcHash(dados, TSSLDgst::dgstSHA512, TSSLHashOutput::outBinary, true);
    EXPECT_TRUE(f.ssl.ValidarHash(dados, TSSLDgst::dgstSHA512, sha512, true));
}

// CalcHMAC is static and takes the data before the key, so no facade or certificate is involved.
TEST(DigestOpenSSL, HMAC)
{
    struct Caso { const char* nome; QByteArray chave; QByteArray dados; TSSLDgst dgst; const char* hex; };
    // The 80-byte key exceeds SHA-1's 64-byte block, so HMAC hashes it to 20 bytes first; the
    // other keys, of 16 or 20 bytes, fit and are padded with zeros.
    const Caso casos[] = {
        {"RFC 2202 1", QByteArray(20, '\x0b'), "Hi There", TSSLDgst::dgstSHA1, "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"RFC 2202 6: chave maior que o bloco", QByteArray(80, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First", TSSLDgst::dgstSHA1,
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"RFC 2104 MD5", QByteArray(16, '\x0b'), "Hi There", TSSLDgst::dgstMD5, "9294727a3638bb1c13f48ef8158bfc9d"},
        {"RFC 4231 1 SHA-256", QByteArray(20, '\x0b'), "Hi There", TSSLDgst::dgstSHA256,
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"RFC 4231 1 SHA-512", QByteArray(20, '\x0b'), "Hi There", TSSLDgst::dgstSHA512,
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // toHex writes lower case, hence the lower-case expected values here, unlike those of
        // CalcHash.
        EXPECT_EQ(TDFeSSL::CalcHMAC(c.dados, c.chave, c.dgst).toHex(), QByteArray(c.hex));
    }
}

TEST(CertificadoOpenSSL, CNPJDoDocumentoContraOCertificado)
{
    struct Caso { const CertificadoDeTeste* cert; const char* documento; const char* erro; };
    // Only the first eight digits decide: 11222333 matches for branch 0002, 45723174 does not. The
    // check digits are tested before that: 11222333000182 has the right base but is refused,
    // because the first 13 digits give a weighted sum of 120, 120 mod 11 is 10, and the last digit
    // must be 11 - 10 = 1.
    const Caso casos[] = {
        {&Certs().empresa, "11.222.333/0001-81", ""},
        {&Certs().empresa, "11.222.333/0002-62", ""}, // another branch of the same company
        {&Certs().empresa, "45.723.174/0001-10", "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
        {&Certs().empresa, "123.456.789-09", ""},      // a CPF document passes
        {&Certs().empresa, "11222333000182", "Erro CNPJ Documento: "},
        {&Certs().ecpf, "45.723.174/0001-10", ""},     // a CPF certificate passes
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.documento);
        Facade f(*c.cert);
        const QString m = teste::TextoDaFalha<EKvDFeException>([&] { f.ssl.ValidarCNPJCertificado(QString::fromLatin1(c.documento)); });
        // An empty erro in the table means that the call must not throw; otherwise the text must
        // begin with it.
        if (*c.erro == '\0')
            EXPECT_TRUE(m.isEmpty()) << qPrintable(m);
        else
            EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.erro))) << qPrintable(m);
    }
}

TEST(CertificadoOpenSSL, OPfxLegadoUsaCifrasAntigas)
{
    // The fixture must really need the legacy provider, or the case above proves nothing.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("legado.pfx")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Certs().legado.pfx);
    // Closing flushes the bytes before the other process opens the file.
    f.close();
    QProcess p;
    // Both output streams are merged because the -info lines may go to standard error.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), {QStringLiteral("pkcs12"), QStringLiteral("-info"), QStringLiteral("-noout"),
                                        QStringLiteral("-legacy"), QStringLiteral("-in"), f.fileName(),
                                        QStringLiteral("-passin"), QStringLiteral("pass:") + QLatin1String(CertificadosDeTeste::Senha)});
    // Fails if the openssl program cannot be started or takes over 30 seconds, so a missing tool
    // does not pass unnoticed.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString saida = QString::fromLocal8Bit(p.readAll());
    // Both old ciphers must show up in openssl's listing of the file.
    EXPECT_TRUE(saida.contains(QStringLiteral("RC2"))) << qPrintable(saida);
    EXPECT_TRUE(saida.contains(QStringLiteral("3-KeyTripleDES"))) << qPrintable(saida);
}
