// The certificate store of this platform, a folder of PFX files and the tokens of the PKCS#11
// module, with certificates generated for the tests: listing, the decision over it, the
// installation and the engine it configures.

#include "CertificadosDeTeste.h"
#include "PastaDoProgramaDeTeste.h"
#include "TokenDeTeste.h"

#include "base/Excecoes.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "fiscal/uCertificadoLocal.h"
#include "log/uLogOperacao.h"
#include "nfe/services/KvNFe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <openssl/pkcs12.h>

using namespace kalvo;
using O = TOrigemCertificado;

namespace {

// The same PKCS#12 under another password.
QByteArray ComOutraSenha(const QByteArray& pfx, const char* senha)
{
    // d2i_PKCS12 advances the pointer it is given, so it works on this copy and not on the array's
    // own address.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pfx.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(pfx.size()));
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    // Opens the file with the password the test certificates share and hands out a key and a
    // certificate that this function must free. The last null says that no further certificates of
    // the chain are wanted.
    PKCS12_parse(p12, CertificadosDeTeste::Senha, &chave, &cert, nullptr);
    // The zeros leave the algorithms and iteration counts to OpenSSL's defaults; just the password
    // and the friendly name "x" are set.
    PKCS12* novo = PKCS12_create(senha, "x", chave, cert, nullptr, 0, 0, 0, 0, 0);
    // Must be null: i2d_PKCS12 then allocates the buffer itself, and it has to be released with
    // OPENSSL_free.
    unsigned char* saida = nullptr;
    const int n = i2d_PKCS12(novo, &saida);
    // Copies the bytes, so the buffer can be freed before the return.
    QByteArray r(reinterpret_cast<const char*>(saida), n);
    OPENSSL_free(saida);
    PKCS12_free(novo);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(chave);
    return r;
}

// Runs the real environment over the test program's folder: Por() places PFX files where the
// listing looks for them, and Config() and Serie() give the settings and the expected serials. A
// test that changes the folder after a resolution calls EsquecerResolucaoCertificado before the
// next one.
class CertificadosNaPasta : public teste::PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        // The base prepares the program's folder first, because PastaDosCertificados is asked for
        // on the next line.
        teste::PastaDoProgramaDeTeste::SetUp();
        ASSERT_TRUE(QDir().mkpath(PastaDosCertificados()));
        DefinirAmbienteCertificado(TAmbienteCertificado::Real());
    }
    void TearDown() override
    {
        DefinirAmbienteCertificado(TAmbienteCertificado::Real());
        teste::PastaDoProgramaDeTeste::TearDown();
    }
    // The file is closed when f goes out of scope, so its contents are complete once this returns.
    // A failed open ends this helper alone: the failure is recorded, but the calling test goes on.
    void Por(const char* nome, const QByteArray& pfx)
    {
        QFile f(QDir(PastaDosCertificados()).filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pfx);
    }
    static TConfigCertificado Config(const QString& serie)
    {
        TConfigCertificado c;
        c.NumeroSerie = serie;
        c.CNPJ = QStringLiteral("11222333000181");
        c.Senha = QString::fromLatin1(CertificadosDeTeste::Senha);
        return c;
    }
    // Loads the PFX in an engine of its own and normalises the serial it reports, so the expected
    // value has the same form as the serials in the results and no serial is written by hand.
    static QString Serie(const CertificadoDeTeste& c)
    {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetDadosPFX(c.pfx);
        ssl.SetSenha(CertificadosDeTeste::Senha);
        ssl.CarregarCertificado();
        return NormalizarSerie(ssl.CertNumeroSerie());
    }
};

} // namespace

TEST_F(CertificadosNaPasta, VencidoComNovoDoMesmoCNPJ)
{
    const auto& t = CertificadosDeTeste::Instancia();
    Por("vencido.pfx", t.vencido.pfx);
    Por("novo.pfx", t.empresa.pfx);
    const TConfigCertificado c = Config(Serie(t.vencido));
    const TCertificadoDoComputador r = ResolverCertificadoDoComputador(c);
    EXPECT_EQ(r.Origem, O::ocCNPJ);
    EXPECT_TRUE(r.SerieVencida);
    EXPECT_EQ(r.NumeroSerie, Serie(t.empresa));
    EXPECT_EQ(GravidadeCertificado(c, r), 1);

    // the chosen file goes to the engine as its PFX, and it signs with it
    nfe::TKvNFe kv;
    // Set before the certificate is applied; the token test further down uses cryWinCrypt instead.
    kv.Configuracoes().Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    AplicarCertificadoNoKv(kv, c);
    // Compares the name alone, since the folder differs from run to run.
    EXPECT_EQ(QFileInfo(kv.Configuracoes().Certificados().ArquivoPFX()).fileName(), QStringLiteral("novo.pfx"));
    // Comparing the path would not show that the file opens; this serial comes from the
    // certificate the engine itself loaded.
    EXPECT_EQ(NormalizarSerie(kv.SSLRef().CertNumeroSerie()), Serie(t.empresa));
}

TEST_F(CertificadosNaPasta, SoOVencidoEOutraFilial)
{
    const auto& t = CertificadosDeTeste::Instancia();
    Por("vencido.pfx", t.vencido.pfx);
    TConfigCertificado c = Config(Serie(t.vencido));
    TCertificadoDoComputador r = ResolverCertificadoDoComputador(c);
    // With nothing to replace it, the expired certificate is still the answer by serial, and
    // gravity 2 carries the warning.
    EXPECT_EQ(r.Origem, O::ocSerie);
    EXPECT_EQ(GravidadeCertificado(c, r), 2);

    Por("filial.pfx", t.filial.pfx);
    // The folder changed after the last resolution; forgetting it makes the next one list
    // filial.pfx too.
    EsquecerResolucaoCertificado();
    r = ResolverCertificadoDoComputador(Config({}));
    EXPECT_EQ(r.Origem, O::ocCNPJ);
    // vencido.pfx is still in the folder, but an expired certificate is not chosen by CNPJ, so the
    // choice goes to filial.pfx.
    EXPECT_EQ(r.NumeroSerie, Serie(t.filial));
}

TEST_F(CertificadosNaPasta, OutraSenhaFicaDeFora)
{
    const auto& t = CertificadosDeTeste::Instancia();
    // Its name comes first in alphabetical order, so a listing that stopped at a file it cannot
    // open would miss b-empresa.pfx.
    Por("a-outra.pfx", ComOutraSenha(t.outraEmpresa.pfx, "diferente"));
    Por("b-empresa.pfx", t.empresa.pfx);
    const TCertificadosInstalados lista = ListarCertificadosInstalados(QString::fromLatin1(CertificadosDeTeste::Senha));
    // An assertion and not an expectation, because the next lines index lista[0].
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].CNPJ, QStringLiteral("11222333000181"));
    EXPECT_TRUE(lista[0].Titular.startsWith(QStringLiteral("LOJA EXEMPLO")));
}

TEST_F(CertificadosNaPasta, InstalarCopiaSoParaODono)
{
    const auto& t = CertificadosDeTeste::Instancia();
    // The source lies outside the certificates' folder and is deleted with this object, so the
    // copy checked below can only come from the installation.
    QTemporaryDir fora;
    const QString origem = fora.filePath(QStringLiteral("loja.pfx"));
    {
        QFile f(origem);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(t.empresa.pfx);
    }
    TCertificadosInstalados novos;
    // The new certificates come through the callback, which runs before the call returns: novos is
    // read right after it.
    InstalarCertificadoPFX(origem, QString::fromLatin1(CertificadosDeTeste::Senha),
                           [&](const TCertificadosInstalados& n) { novos = n; });
    ASSERT_EQ(novos.size(), 1u);
    // The copy keeps the name of the source file.
    const QFileInfo copia(QDir(PastaDosCertificados()).filePath(QStringLiteral("loja.pfx")));
    EXPECT_TRUE(copia.exists());
    // The mask keeps the two read bits of group and others, and the result must be empty; write
    // and execute bits are not looked at.
    EXPECT_EQ(copia.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    try {
        InstalarCertificadoPFX(fora.filePath(QStringLiteral("nada.pfx")), {}, {});
        // FAIL returns from the test and throws nothing, so the handler below sees only the
        // exception of the installation.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(MensagemDaExcecao(e).endsWith(QStringLiteral("não foi encontrado.")));
    }
}

TEST_F(CertificadosNaPasta, TokenEPastaJuntos)
{
    const auto& t = CertificadosDeTeste::Instancia();
    TokenDeTeste token;
    const QString a3 = token.Adicionar("LOJA EXEMPLO LTDA:11222333000181", "11222333000181", 0xA301);
    // Already expired, and with no separate CNPJ given: the number appears just in the holder's
    // name.
    const QString a3Vencido = token.Adicionar("LOJA EXEMPLO LTDA:11222333000181", {}, 0xA302, -400, -10);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    // The PKCS#11 module is named in the program's settings file, which must be written before the
    // first listing for the token to be found.
    Gravar(Pasta() + QStringLiteral("Instalacao.ini"),
           QStringLiteral("[Fiscal]\nModuloPKCS11=%1\n").arg(TokenDeTeste::Modulo()).toUtf8());

    TConfigCertificado c = Config(a3);
    c.Senha = QString::fromLatin1(TokenDeTeste::Pin); // the token's PIN; the folder's file opens with it too
    // A file that opens with the PIN but belongs to another company: it must show up in the
    // listing and must never be the choice in the cases below.
    Por("outra.pfx", ComOutraSenha(t.outraEmpresa.pfx, TokenDeTeste::Pin));
    const TCertificadosInstalados lista = ListarCertificadosInstalados(c.Senha);
    // One file and two token certificates. The expired one is listed as well; leaving it out is
    // the decision's work, not the listing's.
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_FALSE(lista[0].Arquivo.isEmpty()); // the folder first, then the token's, without a file
    EXPECT_TRUE(lista[1].Arquivo.isEmpty() && lista[2].Arquivo.isEmpty());

    struct Caso {
        const char* nome;
        QString serie;
        O origem;
        QString escolhido;
        int gravidade;
        bool comSenha; // the stored password goes to the token
    };
    // The last two rows reach a3 by CNPJ, not because its serial was configured, so the gravity is
    // 1 and the password is withheld, even in the third row, where the configured serial is on the
    // same token.
    const Caso casos[] = {
        {"a série configurada, no token", a3, O::ocSerie, a3, 0, true},
        {"sem série: o da empresa pelo CNPJ, no token", {}, O::ocCNPJ, a3, 1, false},
        {"a série vencida no token: o novo da empresa", a3Vencido, O::ocCNPJ, a3, 1, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        c.NumeroSerie = k.serie;
        EsquecerResolucaoCertificado();
        const TCertificadoDoComputador r = ResolverCertificadoDoComputador(c);
        EXPECT_EQ(r.Origem, k.origem);
        EXPECT_EQ(r.NumeroSerie, k.escolhido);
        // No path tells the caller that the certificate is on a token, and the engine then has to
        // find it by serial.
        EXPECT_TRUE(r.ArquivoPFX.isEmpty());
        EXPECT_EQ(GravidadeCertificado(c, r), k.gravidade);

        // The engine loads it from the token, by serial number: with the stored password only
        // when that token's certificate was chosen; else its PIN is asked (nobody here to ask).
        nfe::TKvNFe kv;
        kv.Configuracoes().Geral().SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        AplicarCertificadoNoKv(kv, c);
        EXPECT_TRUE(kv.Configuracoes().Certificados().ArquivoPFX().isEmpty());
        EXPECT_EQ(kv.Configuracoes().Certificados().NumeroSerie(), k.escolhido);
        EXPECT_EQ(kv.SSLRef().Senha().isEmpty(), !k.comSenha);
        if (k.comSenha) {
            // The type shows that the certificate came from the token and not from the file that
            // opens with the same PIN.
            EXPECT_EQ(kv.SSLRef().CertTipo(), TSSLTipoCertificado::tpcA3);
            EXPECT_EQ(NormalizarSerie(kv.SSLRef().CertNumeroSerie()), k.escolhido);
        } else {
            try {
                kv.SSLRef().CarregarCertificado();
                // Records the failure without leaving the test, so the remaining cases still run.
                ADD_FAILURE() << "carregou sem o PIN";
            } catch (const std::exception& e) {
                EXPECT_TRUE(MensagemDaExcecao(e).startsWith(QStringLiteral("O token \"TOKEN LOJA\" pede o PIN")))
                    << MensagemDaExcecao(e).toStdString();
            }
        }
    }

    // The token's only company certificate expired: the operator is told, and it is rated missing.
    token.Remover();
    TokenDeTeste outro("TOKEN VENCIDO");
    const QString soVencido = outro.Adicionar("LOJA EXEMPLO LTDA:11222333000181", {}, 0xA303, -400, -10);
    ASSERT_TRUE(outro.Falha().isEmpty()) << qPrintable(outro.Falha());
    QFile::remove(QDir(PastaDosCertificados()).filePath(QStringLiteral("outra.pfx")));
    c.NumeroSerie = soVencido;
    EsquecerResolucaoCertificado();
    const TCertificadoDoComputador r = ResolverCertificadoDoComputador(c);
    EXPECT_EQ(r.Origem, O::ocSerie);
    EXPECT_EQ(GravidadeCertificado(c, r), 2);
    // Compares the beginning alone, because the expiry date that follows depends on the day of the
    // run.
    EXPECT_TRUE(DescreverCertificadoDoComputador(c, r).startsWith(
        QStringLiteral("O certificado escolhido na Central está neste computador, mas venceu em ")));
}
