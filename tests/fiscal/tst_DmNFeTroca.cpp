// The engine as the fiscal data module configures it, in a real exchange with the fake tax
// authority: a stored SSL_TIPO below TLS 1.2, the roots of Instalacao.ini, a PFX of the
// company's settings, a loopback proxy, and no secret in any log.

#include "BancoDeTeste.h"
#include "CertificadosDeTeste.h"
#include "ModuloDeTeste.h"
#include "ProxyConnect.h"
#include "SefazFalsa.h"

#include "data/module/uDados.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "fiscal/uDmNFe.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeWebServices.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"

#include <QDirIterator>
#include <QFile>

using namespace kalvo;
using kalvo::teste::ProxyConnect;
using kalvo::teste::SefazFalsa;

namespace {

// The smallest answer the status service needs: cStat 107 means that the service is in operation,
// and tpAmb 2, homologation, matches the AMBIENTE 1 that Parametros stores.
QString Status107()
{
    return QStringLiteral("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                          "<verAplic>SP</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo>"
                          "<cUF>35</cUF></retConsStatServ>");
}

// Lets the module configure the engine from database rows and settings files, then sends one real
// status request over TLS to a local fake. Each test creates the fake, calls Parametros once and
// then Status, and judges the result by the engine's state, the requests the fake recorded and the
// collected log.
class TrocaDoModulo : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto& certs = CertificadosDeTeste::Instancia();
        pasta = std::make_unique<teste::PastaDoSistema>();
        // the tests' CA as the only trusted root, from the installation's settings
        Gravar(pasta->arquivo(QStringLiteral("ca.pem")), certs.caPem);
        Gravar(pasta->arquivo(QStringLiteral("loja.pfx")), certs.empresa.pfx);
        QFile ini(pasta->arquivo(QStringLiteral("Instalacao.ini")));
        // Append keeps the settings that the folder already has, and the leading line break starts
        // the new section on a line of its own. The file is closed before the module opens, so the
        // text is on disk when it is read.
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(("\r\n[Fiscal]\r\nArquivoCA=" + pasta->arquivo(QStringLiteral("ca.pem")) + "\r\n").toUtf8());
        ini.close();

        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        teste::Executar(direto, QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        teste::InserirEmpresa(direto, 1, QStringLiteral("Mercadinho"));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        if (!Dados->qryEmpresa().ativo())
            Dados->qryEmpresa().abrir();
        CriarDmNFe();
    }
    // The fiscal module is released while the data module still exists, and the folder with the
    // certificate files goes last.
    void TearDown() override
    {
        LiberarDmNFe();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    // ASSERT_TRUE leaves only this helper; SetUp goes on with the failure recorded. The file is
    // closed when f goes out of scope.
    static void Gravar(const QString& caminho, const QByteArray& bytes)
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // proxy is raw SQL for the last four columns, in the order host, port, user, password, with
    // its own quotes; four nulls mean no proxy. The schema folder comes from the environment, and
    // an unset variable gives an empty path.
    void Parametros(const QString& proxy)
    {
        teste::Executar(direto,
                        QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, UF, AMBIENTE, SSL_TIPO, TIPO_EMISSAO, "
                                       "CRYPTLIB, HTTPLIB, XMLSIGN, SENHACERTIFICADO, CAMINHO_CERTIFICADO, TOKEN, "
                                       "IDTOKEN, PATHSCHEMAS, PROXY_HOST, PROXY_PORTA, PROXY_USUARIO, PROXY_SENHA) values "
                                       "(1, 'SP', 1, 1, 0, 1, 3, 4, '%1', '%2', 'CscSecreto#53', '1', '%3', %4)")
                            .arg(QString::fromLatin1(CertificadosDeTeste::Senha),
                                 pasta->arquivo(QStringLiteral("loja.pfx")),
                                 QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE")), proxy));
    }
    // ConfiguraNFe, then the endpoint table of the fake and one status exchange.
    bool Status(SefazFalsa& sefaz)
    {
        // The module's configuration goes first, so that the endpoint table of the fake and the
        // short timeout are laid over it and not overwritten by it.
        dmNFe->ConfiguraNFe(QStringLiteral("NFCe"), {});
        auto& kv = dmNFe->KvNFe();
        kv.Configuracoes().Arquivos().SetIniServicos(sefaz.EscreverIniServicos());
        kv.Configuracoes().WebServices().SetTimeOut(3000);
        kv.OnGerarLog = [this](const QString& m, bool&) { logDoMotor << m; };
        // The answer has to be waiting before Executar, which sends the request and reads the
        // reply in the same call.
        sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Status107()));
        return kv.WebServices().StatusServico().Executar();
    }
    QString TodoOLog() const
    {
        QString tudo = logDoMotor.join(u'\n');
        // Only the logs folder is read, together with what the engine reported: the system folder
        // also holds the settings and the PFX of this test, which are no logs.
        QDirIterator it(pasta->caminho() + QStringLiteral("logs"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                tudo += QString::fromUtf8(f.readAll());
        }
        return tudo;
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    QStringList logDoMotor;
};

} // namespace

TEST_F(TrocaDoModulo, SSLTipoAntigoTrocaEmTLS12)
{
    const auto& certs = CertificadosDeTeste::Instancia();
    SefazFalsa sefaz(certs.servidor.certPem, certs.servidor.chavePem, certs.caPem);
    Parametros(QStringLiteral("null, null, null, null"));
    // Checked before ConfiguraNFe has run: the root file is taken from the installation when the
    // fiscal module is created, not from the company's row.
    EXPECT_EQ(dmNFe->KvNFe().SSLRef().ArquivoCA(), pasta->arquivo(QStringLiteral("ca.pem")));
    ASSERT_TRUE(Status(sefaz)) << TodoOLog().toStdString();
    EXPECT_EQ(dmNFe->KvNFe().WebServices().StatusServico().cStat, 107);
    EXPECT_EQ(dmNFe->KvNFe().SSLRef().SSLType(), TSSLType::LT_TLSv1_2);
    // the company's certificate went along as the client certificate
    ASSERT_FALSE(sefaz.Servidor().Pedidos().isEmpty());
    // The fake notes the subject of the certificate presented with each request, so an empty text
    // would mean that the client sent none.
    EXPECT_FALSE(sefaz.Servidor().Pedidos().last().sujeitoCertificadoCliente.isEmpty());
    EXPECT_TRUE(TodoOLog().contains(QStringLiteral("SSL_TIPO abaixo de TLS 1.2")));
}

TEST_F(TrocaDoModulo, PeloProxyDaEmpresaSemSegredosNoLog)
{
    const auto& certs = CertificadosDeTeste::Instancia();
    SefazFalsa sefaz(certs.servidor.certPem, certs.servidor.chavePem, certs.caPem);
    ProxyConnect proxy("usuario", "SenhaProxy#72");
    // The proxy chooses its port at run time, so the row is built from it; user and password are
    // the ones the proxy was given above.
    Parametros(QStringLiteral("'127.0.0.1', '%1', 'usuario', 'SenhaProxy#72'").arg(proxy.porta()));
    ASSERT_TRUE(Status(sefaz)) << TodoOLog().toStdString();
    // One tunnel shows that the exchange did pass through the proxy and that its password was in
    // use. After a direct connection, a log without the password would prove little.
    EXPECT_EQ(proxy.TuneisAbertos(), 1);
    const QString log = TodoOLog();
    for (const char* segredo : {CertificadosDeTeste::Senha, "SenhaProxy#72", "CscSecreto#53"})
        EXPECT_FALSE(log.contains(QString::fromLatin1(segredo))) << segredo;
}
