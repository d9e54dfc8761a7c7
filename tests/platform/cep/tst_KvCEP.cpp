// The postal-code lookup against the loopback service.
#include "platform/cep/KvCEP.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "ServicoCepFalso.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Points a real client at the loopback service, with one known CEP and the test CA as its trust
// root. servico is declared before cep, so the client is destroyed while the server still exists.
struct Cep : ::testing::Test {
    ServicoCepFalso servico;
    TKvCEP cep;
    // Counts the calls of OnBuscaEfetuada, which tells a search that was answered from one that
    // was refused or failed.
    int eventos = 0;
    void SetUp() override
    {
        servico.Conhecer("01310100", kAugusta);
        cep.SetEndereco(servico.Endereco());
        cep.SetArquivoCA(servico.arquivoCA);
        cep.SetTimeOut(3000);
        cep.OnBuscaEfetuada = [this](TKvCEP&) { ++eventos; };
    }
};

TEST_F(Cep, ConhecidoTrazAsPartesDoEndereco)
{
    ASSERT_EQ(cep.BuscarPorCEP(QStringLiteral("01310-100")), 1);
    EXPECT_EQ(eventos, 1);
    const TKvEndereco& e = cep.Enderecos().first();
    EXPECT_EQ(e.Tipo_Logradouro, QStringLiteral("Rua"));
    EXPECT_EQ(e.Logradouro, QStringLiteral("Augusta"));
    EXPECT_EQ(e.Complemento, QStringLiteral("lado ímpar"));
    EXPECT_EQ(e.Bairro, QStringLiteral("Consolação"));
    EXPECT_EQ(e.Municipio, QStringLiteral("São Paulo"));
    EXPECT_EQ(e.IBGE_Municipio, QStringLiteral("3550309"));
    EXPECT_EQ(e.UF, QStringLiteral("SP"));
    // Only the digits travel.
    EXPECT_EQ(servico.servidor.Pedidos().last().caminho, QByteArray("/cep/01310100"));
}

TEST_F(Cep, DesconhecidoResponde404ELimpaOAnterior)
{
    // Fills the list first; without this search the empty list checked below would prove nothing.
    // A 404 is a normal answer that returns 0 and does not throw.
    cep.BuscarPorCEP(QStringLiteral("01310100"));
    EXPECT_EQ(cep.BuscarPorCEP(QStringLiteral("99999999")), 0);
    EXPECT_TRUE(cep.Enderecos().isEmpty());
    EXPECT_EQ(eventos, 2); // the result is reported also when nothing was found
}

TEST_F(Cep, RecusasComOTextoDoOperador)
{
    struct Caso {
        const char* endereco; // empty: none configured
        const char* cep;
        const char* texto;
    };
    // The rows below keep pointers into these bytes, so the array has to be a named variable that
    // outlives them.
    const QByteArray url = servico.Endereco().toUtf8();
    // The first row pairs a valid CEP with no address, so just the address can be at fault. The
    // others have 7 and 9 digits; the hyphen is not counted.
    const Caso casos[] = {
        {"", "01310100", "Consulta de CEP não configurada."},
        {url.constData(), "1310100", "O CEP tem 8 dígitos: confira o que foi digitado."},
        {url.constData(), "01310-1000", "O CEP tem 8 dígitos: confira o que foi digitado."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cep);
        cep.SetEndereco(QString::fromUtf8(c.endereco));
        try {
            cep.BuscarPorCEP(QString::fromUtf8(c.cep));
            ADD_FAILURE() << "sem recusa";
        } catch (const Exception& e) {
            EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.texto));
        }
        EXPECT_EQ(eventos, 0);
    }
    // The refusals happen before any connection is made.
    EXPECT_TRUE(servico.servidor.Pedidos().isEmpty());
}

TEST_F(Cep, FalhasDoServicoNaoViramEnderecoVazio)
{
    // An error status, a body that is not the service's JSON and a server nobody trusts are
    // failures, never "nothing found".
    RespostaRoteirizada erro;
    // The CEP is known to the service since SetUp, so these scripted answers are what makes the
    // first two searches fail: first the status, then a body that is not JSON under a normal
    // status.
    erro.status = 500;
    servico.servidor.Roteirizar(erro);
    RespostaRoteirizada lixo;
    lixo.corpo = "<html>manutencao</html>";
    servico.servidor.Roteirizar(lixo);
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(cep.BuscarPorCEP(QStringLiteral("01310100")), Exception);
    // Without the CA file the test certificate has no trusted issuer, and the TLS connection fails
    // before a CEP can be answered.
    cep.SetArquivoCA(QString());
    EXPECT_THROW(cep.BuscarPorCEP(QStringLiteral("01310100")), Exception);
    EXPECT_EQ(eventos, 0);
}

TEST(CepDaInstalacao, EnderecoVemDoArquivoDaInstalacao)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("Instalacao.ini"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Cep]\r\nEndereco=https://cep.exemplo/v1/\r\n");
    // Closing writes out the buffered text, which must be on disk before the client reads the
    // file.
    f.close();
    ::chmod(QFile::encodeName(arquivo).constData(), 0600);
    // The program folder is global to the process. It is set just around the construction of the
    // client and cleared before the check, so the address must have been read by the constructor,
    // and later tests do not inherit the folder.
    DefinirPastaDoPrograma(dir.path() + u'/');
    TKvCEP cep;
    DefinirPastaDoPrograma(QString());
    EXPECT_EQ(cep.Endereco(), QStringLiteral("https://cep.exemplo/v1/"));
}

} // namespace
