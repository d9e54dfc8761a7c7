// The editor's own NF-e component configured from the company's row on an embedded database.

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"

#include "data/module/uDados.h"
#include "nfe/services/KvNFe.h"
#include "nfe_form/uConfigurarNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvNFeDANFeRL.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Writes the parameters through a direct connection and lets the module read them through its own,
// then runs ConfigurarNFe on one component and one DANFE that live for the whole test. A second
// Configurar() therefore works over what the first one left.
class ConfiguracaoDoEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        teste::Executar(direto, QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        teste::InserirEmpresa(direto, 1, QStringLiteral("Mercadinho"));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        // The company is chosen before its query opens, so the query can pick up the row inserted
        // above.
        dados->idEmpresa = 1;
        Dados->qryEmpresa().abrir();
    }
    void TearDown() override
    {
        // The global pointer is cleared before the module is freed, so it never dangles. The
        // direct connection then closes before its database goes.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    bool Configurar()
    {
        // Each warning is kept as "title|text", so one comparison covers both.
        return ConfigurarNFe(*dados, kv, &danfe,
                             [this](const QString& t, const QString& x) { avisos << t + u'|' + x; });
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    nfe::TKvNFe kv;
    TKvNFeDANFeRL danfe;
    QStringList avisos;
};

TEST_F(ConfiguracaoDoEditor, MissingRowOnlyWarns)
{
    EXPECT_FALSE(Configurar());
    // Comparing the whole list also proves that there was just one warning.
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Atenção|Configure os parametros para emissão do NF-e!")});
}

TEST_F(ConfiguracaoDoEditor, WaitsProxyAndFolders)
{
    struct Caso {
        const char* aguardar;
        const char* intervalo;
        std::uint32_t aguardarMs, intervaloMs;
    };
    // Small values count as seconds: "5" gives 5000 ms and even "999" gives 999000. "1500" is
    // taken as milliseconds already and stays 1500.
    const Caso casos[] = {{"5", "3", 5000, 3000}, {"1500", "999", 1500, 999000}};
    // The inserted row names no proxy, so these leftovers must be gone after configuring.
    kv.Configuracoes().WebServices().SetProxyHost(QStringLiteral("proxy.loja"));
    kv.Configuracoes().WebServices().SetProxyUser(QStringLiteral("quem"));
    teste::Executar(direto, QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, UF, AMBIENTE, PATHPDF_NFE, "
                                           "PATHSALVARNFE, VISUALIZAERROSCHEMA) values (1, 'MG', 1, '/tmp/pdf', "
                                           "'/tmp/xml', 'S')"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.aguardar);
        teste::Executar(direto, QStringLiteral("update VENDAS_PARAMETROS set AGUARDAR = '%1', INTERVALO = '%2'")
                                    .arg(QLatin1String(c.aguardar), QLatin1String(c.intervalo)));
        ASSERT_TRUE(Configurar());
        const auto& ws = kv.Configuracoes().WebServices();
        EXPECT_EQ(ws.AguardarConsultaRet, c.aguardarMs);
        EXPECT_EQ(ws.IntervaloTentativas(), c.intervaloMs);
        EXPECT_TRUE(ws.ProxyHost().isEmpty());
        EXPECT_EQ(ws.UF(), QStringLiteral("MG"));
        // In this table 1 is homologation and 2 production, the reverse of the tpAmb codes in the
        // NF-e layout.
        EXPECT_EQ(ws.Ambiente, TKvTipoAmbiente::taHomologacao);
    }
    EXPECT_TRUE(avisos.isEmpty());
    EXPECT_TRUE(kv.Configuracoes().Geral().CamposFatObrigatorios); // homologation
    EXPECT_TRUE(kv.Configuracoes().Geral().ExibirErroSchema);
    // Having a folder in PATHSALVARNFE doesn't switch saving on.
    EXPECT_FALSE(kv.Configuracoes().Arquivos().Salvar);
    // The stored '/tmp/xml' gains its closing slash.
    EXPECT_EQ(kv.Configuracoes().Arquivos().PathSalvar(), QStringLiteral("/tmp/xml/"));
    EXPECT_EQ(danfe.PathPDF(), QStringLiteral("/tmp/pdf/"));

    teste::Executar(direto, QStringLiteral("update VENDAS_PARAMETROS set AMBIENTE = 2"));
    // Same component, other environment: the flag set for homologation has to be switched off
    // again, not just left alone.
    ASSERT_TRUE(Configurar());
    EXPECT_EQ(kv.Configuracoes().WebServices().Ambiente, TKvTipoAmbiente::taProducao);
    EXPECT_FALSE(kv.Configuracoes().Geral().CamposFatObrigatorios);
}

} // namespace
