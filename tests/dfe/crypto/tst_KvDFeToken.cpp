// Certificates on a token (A3) through PKCS#11, over a SoftHSM token of the test's own: the
// certificate found by its serial number, the NFC-e signed on the token and verified by
// xmlsec1, the store's list and choice, and what the operator reads when the PIN, the token or
// the key fail.

#include "CertificadosDeTeste.h"
#include "TokenDeTeste.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeToken.h"

#include <p11-kit/pkcs11.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

const char* kCN = "LOJA EXEMPLO LTDA:11222333000181";

QString Documento()
{
    return T("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
             "Id=\"NFe35240111222333000181650010000000011000000010\"><ide><cUF>35</cUF><mod>65</mod></ide>"
             "<emit><CNPJ>11222333000181</CNPJ><xNome>LOJA EXEMPLO</xNome></emit>"
             "<det nItem=\"1\"><prod><xProd>CAFÉ 500g</xProd><vProd>12.50</vProd></prod></det></infNFe></NFe>");
}

// A facade on the token's module; the serial given as an operator may type it.
struct NoToken {
    TDFeSSL ssl;
    explicit NoToken(const QString& serie, const char* pin = TokenDeTeste::Pin)
    {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        ssl.SetModuloPKCS11(TokenDeTeste::Modulo());
        ssl.SetNumeroSerie(serie);
        ssl.SetSenha(pin);
    }
};

QString FalhaAoCarregar(TDFeSSL& ssl)
{
    try {
        ssl.CarregarCertificado();
    } catch (const EKvDFeException& e) {
        return e.mensagem();
    }
    return {};
}

bool VerificarComXmlsec(const QString& assinado, QString& saida)
{
    QTemporaryDir dir;
    QFile ca(dir.filePath(T("ca.pem"))), xml(dir.filePath(T("nfce.xml")));
    if (!ca.open(QIODevice::WriteOnly) || !xml.open(QIODevice::WriteOnly))
        return false;
    ca.write(CertificadosDeTeste::Instancia().caPem);
    xml.write(assinado.toUtf8());
    ca.close();
    xml.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(T("xmlsec1"), {T("--verify"), T("--trusted-pem"), ca.fileName(), T("--id-attr:Id"), T("infNFe"), xml.fileName()});
    p.waitForFinished(30000);
    saida = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString Trecho(const QString& xml, const char* de, const char* ate)
{
    const int i = xml.indexOf(T(de));
    const int j = xml.indexOf(T(ate), i);
    return i < 0 || j < 0 ? QString() : xml.mid(i, j - i);
}

} // namespace

TEST(CertificadoNoToken, PelaSerieAssinaANFCeComoOA1)
{
    TokenDeTeste token;
    const QString serie = token.Adicionar(kCN, "11222333000181", 0x3A01);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    ASSERT_EQ(serie, T("3A01"));

    NoToken a3(T(" 3a 01 "));
    a3.ssl.CarregarCertificado();
    EXPECT_EQ(a3.ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(a3.ssl.CertNumeroSerie(), serie);
    EXPECT_EQ(a3.ssl.CertCNPJ(), T("11222333000181"));
    EXPECT_EQ(a3.ssl.DadosCertificado().DERBase64, QString::fromLatin1(token.UltimoCertificado().toBase64()));

    const QString assinado = a3.ssl.Assinar(Documento(), T("NFe"), T("infNFe"));
    QString saida;
    EXPECT_TRUE(VerificarComXmlsec(assinado, saida)) << qPrintable(saida);
    QString erro;
    EXPECT_TRUE(a3.ssl.VerificarAssinatura(assinado, erro, T("infNFe"))) << qPrintable(erro);

    // The A1 path over the same document: the same SignedInfo, only the key differs.
    TDFeSSL a1;
    a1.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    a1.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    a1.SetDadosPFX(CertificadosDeTeste::Instancia().empresa.pfx);
    a1.SetSenha(CertificadosDeTeste::Senha);
    const QString assinadoA1 = a1.Assinar(Documento(), T("NFe"), T("infNFe"));
    EXPECT_EQ(Trecho(assinado, "<SignedInfo", "</SignedInfo>"), Trecho(assinadoA1, "<SignedInfo", "</SignedInfo>"));
    EXPECT_NE(Trecho(assinado, "<SignatureValue", "</SignatureValue>"),
              Trecho(assinadoA1, "<SignatureValue", "</SignatureValue>"));

    // The check unloaded the certificate; signing again loads it from the token again.
    const QString denovo = a3.ssl.Assinar(assinado, T("NFe"), T("infNFe"));
    EXPECT_TRUE(VerificarComXmlsec(denovo, saida)) << qPrintable(saida);
}

TEST(CertificadoNoToken, ListaDoStoreEEscolha)
{
    TokenDeTeste token;
    const QString loja = token.Adicionar(kCN, "11222333000181", 0x51);
    const QString vencido = token.Adicionar("LOJA EXEMPLO LTDA:11222333000181", {}, 0x52, -400, -30);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());

    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl.SetModuloPKCS11(TokenDeTeste::Modulo());
    ssl.LerCertificadosStore();
    // The CA certificate beside them is not the company's.
    ASSERT_EQ(ssl.ListaCertificados().Count(), 2);
    QStringList series;
    for (int i = 0; i < ssl.ListaCertificados().Count(); ++i) {
        const TDadosCertificado& c = ssl.ListaCertificados().Objects(i);
        series << c.NumeroSerie;
        EXPECT_EQ(c.Tipo, TSSLTipoCertificado::tpcA3);
        EXPECT_EQ(c.RazaoSocial(), T("LOJA EXEMPLO LTDA"));
    }
    series.sort();
    EXPECT_EQ(series, (QStringList{loja, vencido}));

    // Without a chooser the one still in force; a chooser's pick becomes the loaded one.
    ssl.SetSenha(TokenDeTeste::Pin);
    EXPECT_EQ(ssl.SelecionarCertificado(), loja);
    EXPECT_EQ(ssl.NumeroSerie(), loja);
    ssl.EscolherCertificado = [&](const TListaCertificados& lista) {
        for (int i = 0; i < lista.Count(); ++i)
            if (lista.Objects(i).NumeroSerie == vencido)
                return i;
        return -1;
    };
    EXPECT_EQ(ssl.SelecionarCertificado(), vencido);
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.CertNumeroSerie(), vencido);
    ssl.EscolherCertificado = [](const TListaCertificados&) { return -1; };
    EXPECT_TRUE(ssl.SelecionarCertificado().isEmpty());
}

TEST(CertificadoNoToken, OPinEntraUmaVezEnquantoHaChaveCarregada)
{
    TokenDeTeste token;
    const QString serie = token.Adicionar(kCN, "11222333000181", 0x61);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());

    auto primeiro = std::make_unique<NoToken>(serie);
    primeiro->ssl.CarregarCertificado();
    // The token is already logged in: a second load does not offer its PIN again.
    NoToken segundo(serie, "9999");
    EXPECT_TRUE(FalhaAoCarregar(segundo.ssl).isEmpty());
    EXPECT_FALSE(segundo.ssl.CalcHash(QByteArray("abc"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true).isEmpty());
    // Once every key of the token is unloaded, the next load logs in anew.
    primeiro.reset();
    segundo.ssl.DescarregarCertificado();
    EXPECT_TRUE(FalhaAoCarregar(segundo.ssl).startsWith(T("O cartão não pode ser acessado porque o PIN errado")));
}

TEST(CertificadoNoToken, FalhasDitasAoOperador)
{
    TokenDeTeste token;
    const QString serie = token.Adicionar(kCN, "11222333000181", 0x71);
    const QString semChave = token.Adicionar("LOJA SEM CHAVE:11222333000181", {}, 0x72, -1, 365, false);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());

    {
        // A wrong PIN: the token's answer, and the password is not offered again.
        NoToken errado(serie, "0000");
        EXPECT_TRUE(FalhaAoCarregar(errado.ssl).startsWith(
            T("O cartão não pode ser acessado porque o PIN errado foi apresentado.")));
        EXPECT_TRUE(errado.ssl.Senha().isEmpty());
        // Another facade with the same wrong PIN does not try it on the token again.
        NoToken outro(serie, "0000");
        EXPECT_TRUE(FalhaAoCarregar(outro.ssl).startsWith(T("O PIN informado já foi recusado pelo token \"TOKEN LOJA\"")));
    }
    struct Caso {
        QString serie;
        const char* pin;
        QString inicio;
    };
    const Caso casos[] = {
        {T("ABCD"), TokenDeTeste::Pin, T("Certificado Série: \"ABCD\", não encontrado!")},
        {semChave, TokenDeTeste::Pin, T("A chave privada do Certificado Série: \"%1\" não foi encontrada no token").arg(semChave)},
        {serie, "", T("O token \"TOKEN LOJA\" pede o PIN do certificado")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(qPrintable(c.inicio));
        NoToken a3(c.serie, c.pin);
        const QString falha = FalhaAoCarregar(a3.ssl);
        EXPECT_TRUE(falha.startsWith(c.inicio)) << qPrintable(falha);
    }

    // The token pulled out: the next load says so.
    token.Remover();
    NoToken sem(serie);
    EXPECT_TRUE(FalhaAoCarregar(sem.ssl).startsWith(
        T("Nenhum token ou cartão de certificado está conectado a este computador: conecte o token do Certificado "
          "Série: \"%1\"").arg(serie)));

    // A module that is not there.
    TDFeSSL semModulo;
    semModulo.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    semModulo.SetModuloPKCS11(T("/nao/existe/libtoken.so"));
    semModulo.SetNumeroSerie(serie);
    EXPECT_TRUE(FalhaAoCarregar(semModulo).startsWith(
        T("A biblioteca do token (PKCS#11) não pôde ser carregada: /nao/existe/libtoken.so")));
}

TEST(CertificadoNoToken, MensagensDasRespostasDoToken)
{
    const QString errado = T("O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    const QString bloqueado = T("O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN "
                                "foi atingido");
    const QString retirado = T("O token do certificado foi retirado deste computador");
    struct Caso {
        unsigned long rv, flags;
        bool login;
        QString texto;
    };
    const Caso casos[] = {
        {CKR_PIN_INCORRECT, 0, true, errado + T(" O token não informa quantas tentativas restam.")},
        {CKR_PIN_INCORRECT, CKF_USER_PIN_COUNT_LOW, true,
         errado + T(" O token avisa que restam poucas tentativas antes de bloquear o PIN.")},
        {CKR_PIN_INCORRECT, CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY, true,
         errado + T(" Resta uma só tentativa antes de o token bloquear o PIN.")},
        // The wrong PIN that used up the last try.
        {CKR_PIN_INCORRECT, CKF_USER_PIN_LOCKED, true, bloqueado},
        {CKR_PIN_LOCKED, 0, true, bloqueado},
        {CKR_DEVICE_REMOVED, 0, false, retirado},
        {CKR_TOKEN_NOT_PRESENT, 0, true, retirado},
        {CKR_SESSION_HANDLE_INVALID, 0, false, retirado},
        {CKR_OBJECT_HANDLE_INVALID, 0, false, retirado},
        {CKR_FUNCTION_FAILED, 0, true, T("Falha ao Definir PIN do Certificado. Erro: 00000006")},
        {CKR_MECHANISM_INVALID, 0, false, T("Falha ao assinar com a chave do token. Erro: 00000070")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rv);
        EXPECT_TRUE(MensagemDoToken(c.rv, c.flags, c.login).startsWith(c.texto))
            << qPrintable(MensagemDoToken(c.rv, c.flags, c.login));
    }
}
TEST(CertificadoNoToken, RetiradoComOCertificadoCarregado)
{
    TokenDeTeste token;
    const QString serie = token.Adicionar(kCN, "11222333000181", 0x81);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    NoToken a3(serie);
    a3.ssl.CarregarCertificado();
    token.Remover();
    QString falha;
    try {
        a3.ssl.CalcHash(QByteArray("abc"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
    } catch (const EKvDFeException& e) {
        falha = e.mensagem();
    }
    EXPECT_TRUE(falha.startsWith(T("O token do certificado foi retirado deste computador"))) << qPrintable(falha);
    // Nothing is left to sign with: the next signature looks for the token again.
    EXPECT_FALSE(a3.ssl.CertificadoLido());
    EXPECT_TRUE(FalhaAoCarregar(a3.ssl).startsWith(T("Nenhum token ou cartão de certificado está conectado")));
}
