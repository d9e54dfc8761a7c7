// The company's settings row opened again before it is read after the login.

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"

using namespace kalvo;
using teste::LinhasDoLog;

namespace {

// Fixture that gives a test its own folder and database, seeded with companies 1 and 2 and a
// parameters row for both, then opens the module on them. No other company exists, so opening the
// settings query on another ID yields no row.
class ConfiguracaoDoCaixa : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        db::Conexao direto;
        direto.conectar(banco->parametros());
        teste::Executar(direto, QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        for (int empresa : {1, 2}) {
            teste::InserirEmpresa(direto, empresa, QStringLiteral("Loja %1").arg(empresa));
            teste::Executar(direto, QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA) values (%1)").arg(empresa));
        }
        direto.desconectar();
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // module that asked to close.
        ASSERT_FALSE(dados->vFechaPrograma);
    }
    void TearDown() override
    {
        // The global pointer goes first so that nothing reaches a module being destroyed; the
        // module then goes before the database and folder it was opened on.
        Dados = nullptr;
        dados.reset();
        banco.reset();
        pasta.reset();
    }

    db::ConsultaDados& Config() const { return dados->qryConfig(); }
    // Puts the query in a known starting state. It is closed first so that the new ID applies when
    // it opens again.
    void AbrirNa(int empresa)
    {
        Config().fechar();
        Config().param(QStringLiteral("ID"), empresa);
        Config().abrir();
    }
    int Reaberturas() const
    {
        return LinhasDoLog(QStringLiteral("Kalvo"), QStringLiteral("configuracao do caixa reaberta"));
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
};

} // namespace

TEST_F(ConfiguracaoDoCaixa, ReabreFechadaVaziaOuDeOutraEmpresa)
{
    struct Caso {
        const char* nome;
        int abertaNa; // 0: closed
        const char* estado;
    };
    // 99 is a company SetUp did not create, so the query is open but empty; company 2 exists, so
    // there the row is present but wrong for login 1.
    const Caso casos[] = {
        {"fechada", 0, "estava fechada"},
        {"sem linha", 99, "estava vazia"},
        {"outra empresa", 2, "estava na empresa 2"},
    };
    dados->idEmpresa = 1;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.abertaNa)
            AbrirNa(c.abertaNa);
        else
            Config().fechar();
        // Counted before the call so that the check is on the one line it adds, not on what the
        // log already holds.
        const int antes = LinhasDoLog(QStringLiteral("Kalvo"), QString::fromLatin1(c.estado) + " | empresa do login=1");
        dados->ReabrirConfiguracaoDoCaixa();
        ASSERT_TRUE(Config().ativo());
        ASSERT_FALSE(Config().vazio());
        EXPECT_EQ(Config().campo(QStringLiteral("EMPRESA")).comoInteiro(), 1);
        EXPECT_EQ(LinhasDoLog(QStringLiteral("Kalvo"), QString::fromLatin1(c.estado) + " | empresa do login=1"),
                  antes + 1);
    }
}

TEST_F(ConfiguracaoDoCaixa, LinhaCertaEmEdicaoOuSemEmpresaFicamComoEstao)
{
    dados->idEmpresa = 1;
    AbrirNa(1);
    dados->ReabrirConfiguracaoDoCaixa();
    EXPECT_EQ(Reaberturas(), 0);

    // a row being edited is someone's unsaved work, whatever company it is of
    AbrirNa(2);
    Config().editar();
    dados->ReabrirConfiguracaoDoCaixa();
    EXPECT_TRUE(Config().editando());
    EXPECT_EQ(Config().campo(QStringLiteral("EMPRESA")).comoInteiro(), 2);
    // Leaves edit mode so that the next case can close the query normally.
    Config().cancelar();

    // before the login chose a company there is nothing to reopen on
    dados->idEmpresa = 0;
    Config().fechar();
    dados->ReabrirConfiguracaoDoCaixa();
    EXPECT_FALSE(Config().ativo());
    EXPECT_EQ(Reaberturas(), 0);
}

TEST_F(ConfiguracaoDoCaixa, FalhaSoVaiParaOLog)
{
    dados->idEmpresa = 1;
    Config().fechar();
    // The missing table makes the open itself fail. The call must return without throwing, leave
    // the query closed and log one line.
    Config().definirSql(QStringLiteral("select * from TABELA_QUE_NAO_EXISTE where EMPRESA = :ID"));
    dados->ReabrirConfiguracaoDoCaixa();
    EXPECT_FALSE(Config().ativo());
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Kalvo"), QStringLiteral("configuracao do caixa nao reabriu")), 1);
}
