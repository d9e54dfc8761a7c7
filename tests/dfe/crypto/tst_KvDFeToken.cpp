// Certificates on a token (A3) through PKCS#11, over a SoftHSM token of the test's own: the
// certificate found by its serial number, the NFC-e signed on the token and verified by
// xmlsec1, the store's list and choice, and what the operator reads when the PIN, the token or
// the key fail.

#include "CertificadosDeTeste.h"
#include "TokenDeTeste.h"

#include "PastaDoProgramaDeTeste.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeToken.h"

#include <p11-kit/pkcs11.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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
    explicit NoToken(const QString& serie, const char* pin = TokenDeTeste::Pin,
                     const QString& modulo = TokenDeTeste::Modulo())
    {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        ssl.SetModuloPKCS11(modulo);
        ssl.SetNumeroSerie(serie);
        ssl.SetSenha(pin);
    }
};

// Each test with a program folder of its own: the refused PINs are recorded there.
class CertificadoNoToken : public kalvo::teste::PastaDoProgramaDeTeste {
protected:
    void TearDown() override
    {
        LigacoesToken().PedirPin = nullptr;
        PastaDoProgramaDeTeste::TearDown();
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

TEST_F(CertificadoNoToken, PelaSerieAssinaANFCeComoOA1)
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

TEST_F(CertificadoNoToken, ListaDoStoreEEscolha)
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

TEST_F(CertificadoNoToken, OPinEntraUmaVezEnquantoHaChaveCarregada)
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

TEST_F(CertificadoNoToken, FalhasDitasAoOperador)
{
    TokenDeTeste token;
    const QString serie = token.Adicionar(kCN, "11222333000181", 0x71);
    const QString semChave = token.Adicionar("LOJA SEM CHAVE:11222333000181", {}, 0x72, -1, 365, false);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());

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

    {
        // A wrong PIN (after it the token warns of few tries): the token's answer, and the password is not offered again.
        NoToken errado(serie, "0000");
        EXPECT_TRUE(FalhaAoCarregar(errado.ssl).startsWith(
            T("O cartão não pode ser acessado porque o PIN errado foi apresentado.")));
        EXPECT_TRUE(errado.ssl.Senha().isEmpty());
        // Another facade with the same wrong PIN does not try it on the token again.
        NoToken outro(serie, "0000");
        EXPECT_TRUE(FalhaAoCarregar(outro.ssl).startsWith(
            T("A senha do certificado gravada na Central já foi recusada pelo token \"TOKEN LOJA\"")));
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

TEST_F(CertificadoNoToken, MensagensDasRespostasDoToken)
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
TEST_F(CertificadoNoToken, RetiradoComOCertificadoCarregado)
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

namespace {

using Falhas = ModuloFalhoDeTeste;

// A screen thread (an application object) where a person answers the PIN with the right one.
struct NaTela {
    int argc = 1;
    char nome[6] = "token";
    char* argv[2] = {nome, nullptr};
    QCoreApplication app{argc, argv};
    TPedidoDePin pedido;
    NaTela()
    {
        LigacoesToken().PedirPin = [this](const TPedidoDePin& p, QByteArray& pin) {
            pedido = p;
            pin = TokenDeTeste::Pin;
            return true;
        };
    }
    ~NaTela() { LigacoesToken().PedirPin = nullptr; }
};

bool Assina(TDFeSSL& ssl, QString* falha = nullptr)
{
    try {
        return !ssl.CalcHash(QByteArray("abc"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true).isEmpty();
    } catch (const EKvDFeException& e) {
        if (falha)
            *falha = e.mensagem();
        return false;
    }
}

} // namespace

// A shop's stored password that is not the token's PIN, at three starts of the program: it is
// offered once, never again (the record outlives the process's memory), and the token, which
// locks at the third wrong PIN, stays usable.
TEST_F(CertificadoNoToken, SenhaErradaEmTresPartidasNaoBloqueiaOToken)
{
    Falhas falhas;
    ASSERT_TRUE(falhas.Pronto()) << "KALVO_P11_FALHO";
    TokenDeTeste token;
    const QString serie = token.Adicionar(kCN, "11222333000181", 0x91);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    falhas.Configurar("bloquearApos", 3);

    for (int partida = 1; partida <= 3; ++partida) {
        SCOPED_TRACE(partida);
        NoToken a3(serie, "0000", TokenDeTeste::ModuloFalho());
        const QString falha = FalhaAoCarregar(a3.ssl);
        EXPECT_TRUE(falha.contains(T("token \"TOKEN LOJA\""))) << qPrintable(falha);
        EXPECT_TRUE(falha.contains(T("corrija-a na Central"))) << qPrintable(falha);
    }
    EXPECT_EQ(falhas.Contador("logins"), 1);
    EXPECT_EQ(falhas.Contador("falhas"), 1);
    // The record is a salted digest, not the password.
    const QByteArray registro = Ler(Pasta() + T("Tokens.ini"));
    EXPECT_FALSE(registro.isEmpty());
    // (the hex of the salt and digest may hold "0000" by chance: only a value that is the password counts)
    for (const QByteArray& linha : registro.split('\n'))
        EXPECT_NE(linha.mid(linha.indexOf('=') + 1).trimmed(), QByteArray("0000")) << linha.constData();
    EXPECT_EQ(QFileInfo(Pasta() + T("Tokens.ini")).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // Corrected, the password still waits while the token warns of the wrong one: a person
    // types the PIN once, and the token was never locked.
    {
        NoToken certo(serie, TokenDeTeste::Pin, TokenDeTeste::ModuloFalho());
        EXPECT_TRUE(FalhaAoCarregar(certo.ssl).contains(T("restam poucas tentativas")));
        EXPECT_EQ(falhas.Contador("logins"), 1);
    }
    {
        NaTela tela;
        NoToken certo(serie, TokenDeTeste::Pin, TokenDeTeste::ModuloFalho());
        EXPECT_TRUE(FalhaAoCarregar(certo.ssl).isEmpty());
        EXPECT_TRUE(Assina(certo.ssl));
        EXPECT_EQ(falhas.Contador("falhas"), 0);
    }
    // The next start takes the corrected password by itself.
    NoToken depois(serie, TokenDeTeste::Pin, TokenDeTeste::ModuloFalho());
    EXPECT_TRUE(Assina(depois.ssl));
}

// The token warns of few tries left: the stored password is never tried by itself, even the
// right one; with the PIN asked on the screen the operator reads the warning and logs in.
TEST_F(CertificadoNoToken, TentativasNoFimNuncaSaoGastasSozinhas)
{
    Falhas falhas;
    ASSERT_TRUE(falhas.Pronto()) << "KALVO_P11_FALHO";
    TokenDeTeste token;
    const QString serie = token.Adicionar(kCN, "11222333000181", 0x92);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    struct Caso {
        long flags;
        QString tentativas;
    };
    const Caso casos[] = {
        {CKF_USER_PIN_FINAL_TRY, T("Resta uma só tentativa antes de o token bloquear o PIN.")},
        {CKF_USER_PIN_COUNT_LOW, T("O token avisa que restam poucas tentativas antes de bloquear o PIN.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.flags);
        falhas.Configurar("zerar", 0);
        falhas.Configurar("flags", c.flags);
        {
            NoToken a3(serie, TokenDeTeste::Pin, TokenDeTeste::ModuloFalho());
            const QString falha = FalhaAoCarregar(a3.ssl);
            EXPECT_TRUE(falha.startsWith(T("O token \"TOKEN LOJA\" avisa que restam poucas tentativas de PIN")))
                << qPrintable(falha);
            EXPECT_TRUE(falha.contains(c.tentativas)) << qPrintable(falha);
            EXPECT_EQ(falhas.Contador("logins"), 0);
        }
        NaTela tela;
        NoToken a3(serie, TokenDeTeste::Pin, TokenDeTeste::ModuloFalho());
        EXPECT_TRUE(FalhaAoCarregar(a3.ssl).isEmpty());
        EXPECT_EQ(tela.pedido.token, T("TOKEN LOJA"));
        EXPECT_EQ(tela.pedido.tentativas, c.tentativas);
        EXPECT_TRUE(tela.pedido.certificado.contains(serie));
        EXPECT_EQ(falhas.Contador("logins"), 1);
    }
}

// A PIN pad: the token asks the person itself, no PIN is passed.
TEST_F(CertificadoNoToken, NoTecladoDoTokenNenhumPinEPassado)
{
    Falhas falhas;
    ASSERT_TRUE(falhas.Pronto()) << "KALVO_P11_FALHO";
    TokenDeTeste token;
    const QString serie = token.Adicionar(kCN, "11222333000181", 0x93);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    falhas.Configurar("flags", CKF_PROTECTED_AUTHENTICATION_PATH);
    NoToken a3(serie, TokenDeTeste::Pin, TokenDeTeste::ModuloFalho());
    FalhaAoCarregar(a3.ssl); // SoftHSM has no pad: the login fails, what counts is what it was given
    EXPECT_EQ(falhas.Contador("logins"), 1);
    EXPECT_EQ(falhas.Contador("semPin"), 1);
}

// The key must be the certificate's: a certificate whose CKA_ID is another certificate's key
// uses its own key (found by its modulus), or is refused when it has none; never signs with
// the other key.
TEST_F(CertificadoNoToken, ChaveDeOutroCertificadoComOMesmoIdERecusada)
{
    TokenDeTeste token;
    const QString primeiro = token.Adicionar(kCN, "11222333000181", 0xA1);
    const QByteArray idDoPrimeiro(1, char(1));
    const QString comChave = token.Adicionar("LOJA COM CHAVE:11222333000181", {}, 0xA2, -1, 365, true, idDoPrimeiro);
    const QByteArray derComChave = token.UltimoCertificado();
    const QString semChave = token.Adicionar("LOJA SEM CHAVE:11222333000181", {}, 0xA3, -1, 365, false, idDoPrimeiro);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    ASSERT_FALSE(primeiro.isEmpty());

    NoToken proprio(comChave);
    ASSERT_TRUE(FalhaAoCarregar(proprio.ssl).isEmpty());
    const QString assinado = proprio.ssl.Assinar(Documento(), T("NFe"), T("infNFe"));
    QString saida;
    EXPECT_TRUE(VerificarComXmlsec(assinado, saida)) << qPrintable(saida);
    EXPECT_TRUE(assinado.contains(QString::fromLatin1(derComChave.toBase64())));

    NoToken alheio(semChave);
    const QString falha = FalhaAoCarregar(alheio.ssl);
    EXPECT_TRUE(falha.startsWith(T("A chave privada do Certificado Série: \"%1\" não foi encontrada no token").arg(semChave)))
        << qPrintable(falha);
    EXPECT_TRUE(falha.contains(T("é de outro certificado"))) << qPrintable(falha);
    EXPECT_FALSE(alheio.ssl.CertificadoLido());
}

// Two tokens whose certificates share a serial number from different authorities: without
// the issuer nothing is guessed; with it, that authority's certificate and key.
TEST_F(CertificadoNoToken, DoisTokensComAMesmaSerie)
{
    TokenDeTeste token("TOKEN UM");
    const QString serie = token.Adicionar("LOJA UM:11222333000181", "11222333000181", 0xB1);
    const QByteArray derUm = token.UltimoCertificado();
    token.NovoToken("TOKEN DOIS");
    ASSERT_EQ(token.Adicionar("LOJA DOIS:11222333000181", "11222333000181", 0xB1, -1, 365, true, {}, true), serie);
    const QByteArray derDois = token.UltimoCertificado();
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());

    TDFeSSL lista;
    lista.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    lista.SetModuloPKCS11(TokenDeTeste::Modulo());
    lista.LerCertificadosStore();
    ASSERT_EQ(lista.ListaCertificados().Count(), 2);
    QString emissorDois;
    for (int i = 0; i < 2; ++i)
        if (lista.ListaCertificados().Objects(i).DERBase64 == QString::fromLatin1(derDois.toBase64()))
            emissorDois = lista.ListaCertificados().Objects(i).IssuerName();
    ASSERT_TRUE(emissorDois.contains(T("AC SEGUNDA KALVO"))) << qPrintable(emissorDois);

    NoToken semEmissor(serie);
    EXPECT_TRUE(FalhaAoCarregar(semEmissor.ssl).startsWith(T("Há mais de um Certificado Série: \"%1\"").arg(serie)));

    NoToken comEmissor(serie);
    comEmissor.ssl.SetEmissorDoToken(emissorDois);
    ASSERT_TRUE(FalhaAoCarregar(comEmissor.ssl).isEmpty());
    EXPECT_EQ(comEmissor.ssl.DadosCertificado().DERBase64, QString::fromLatin1(derDois.toBase64()));
    // The signature is the second token's key: it verifies with its certificate only.
    const QByteArray assinatura =
        comEmissor.ssl.CalcHash(QByteArray("abc"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
    EXPECT_TRUE(comEmissor.ssl.ValidarHash(QByteArray("abc"), TSSLDgst::dgstSHA256, assinatura, true));
    TDFeSSL um;
    um.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ASSERT_TRUE(um.CarregarCertificadoPublico(QString::fromLatin1(derUm.toBase64())));
    EXPECT_FALSE(um.ValidarHash(QByteArray("abc"), TSSLDgst::dgstSHA256, assinatura, true));
}

// The token pulled and put back between two sales (every session dropped): a key loaded
// before signs again on a new session, and a new load logs in again although another key
// of the token is still loaded.
TEST_F(CertificadoNoToken, RetiradoERecolocadoEntraDeNovo)
{
    Falhas falhas;
    ASSERT_TRUE(falhas.Pronto()) << "KALVO_P11_FALHO";
    TokenDeTeste token;
    const QString serie = token.Adicionar(kCN, "11222333000181", 0xC1);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());

    NoToken caixa(serie, TokenDeTeste::Pin, TokenDeTeste::ModuloFalho());
    ASSERT_TRUE(Assina(caixa.ssl));
    EXPECT_EQ(falhas.Contador("logins"), 1);

    falhas.Configurar("derrubar", 1);
    NoToken outro(serie, TokenDeTeste::Pin, TokenDeTeste::ModuloFalho());
    EXPECT_TRUE(FalhaAoCarregar(outro.ssl).isEmpty());
    EXPECT_TRUE(Assina(outro.ssl));
    EXPECT_EQ(falhas.Contador("logins"), 2);

    falhas.Configurar("derrubar", 1);
    QString falha;
    EXPECT_TRUE(Assina(caixa.ssl, &falha)) << qPrintable(falha);
    EXPECT_TRUE(caixa.ssl.CertificadoLido());
    EXPECT_EQ(falhas.Contador("logins"), 3);
}
