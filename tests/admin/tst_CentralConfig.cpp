// The permission rule of the configuration pages, on an embedded database.

#include "BancoDeTeste.h"
#include "admin/uCentralConfig.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "platform/db/Conexao.h"
#include "log/uLogOperacao.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Counts occurrences of the text, not lines. A log that can't be opened counts as zero, so a test
// expecting an entry fails on the comparison.
int LinhasDoLog(const QString& area, const QString& texto)
{
    QFile f(ArquivoDoLog(area));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(f.readAll()).count(texto));
}

// Every test gets a fresh database in which user 7 may see screen 2, user 8 has "N", user 9 has
// null and user 10 has no row. The tests call the rule directly, then compare its answer and what
// reached the log.
class Permissao : public ::testing::Test {
protected:
    void SetUp() override
    {
        DefinirPastaDoPrograma(pasta.path());
        c.conectar(banco.parametros());
        teste::Executar(c, QStringLiteral("insert into TELAS (CODIGO, TELA) values (2, 'MnTerminais')"));
        teste::Executar(c, QStringLiteral("insert into TELAS (CODIGO, TELA) values (3, 'MnEmail')"));
        teste::Executar(c, QStringLiteral("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR) values (7, 2, 'S')"));
        teste::Executar(c, QStringLiteral("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR) values (8, 2, 'N')"));
        teste::Executar(c, QStringLiteral("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR) values (9, 2, null)"));
        teste::Executar(c, QStringLiteral("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR) values (7, 3, 's')"));
    }
    void TearDown() override
    {
        // In the database error test the connection is already closed, so this runs a second time
        // there.
        c.desconectar();
        // The folder setting outlives the fixture, so it is cleared before the temporary directory
        // is deleted.
        DefinirPastaDoPrograma({});
    }
    QTemporaryDir pasta;
    teste::BancoDeTeste banco;
    db::Conexao c;
};

} // namespace

TEST_F(Permissao, SemLinhaEmTelasPodeSenaoSoComVisualizarS)
{
    struct Caso {
        int usuario;
        const char* menu;
        bool pode;
    };
    const Caso casos[] = {
        {7, "MnTerminais", true},
        {8, "MnTerminais", false}, // "N"
        {9, "MnTerminais", false}, // null
        {10, "MnTerminais", false}, // no row of the user
        {7, "MnEmail", false},     // lower case is not "S"
        {10, "MnQueNinguemConhece", true},
        {7, "mnterminais", true},  // an unknown name (the comparison is exact): open to all
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::to_string(k.usuario) + " " + k.menu);
        EXPECT_EQ(TfrmCentralConfig::PodePelaPermissao(c, k.usuario, QString::fromLatin1(k.menu)), k.pode);
    }
}

TEST_F(Permissao, ErroDoBancoNaoPode)
{
    // Reconnection goes off too; otherwise the call could reach the database again and find this
    // menu open to all, as in the table above.
    c.desconectar();
    c.definirReconexaoAutomatica(false);
    EXPECT_FALSE(TfrmCentralConfig::PodePelaPermissao(c, 7, QStringLiteral("MnQueNinguemConhece")));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Configuracao"), QStringLiteral("ler a permissao MnQueNinguemConhece")), 1);
}

TEST_F(Permissao, SemOModuloDeDadosNaoPode)
{
    // This overload takes neither connection nor user, and nothing here sets up a data module, so
    // the answer is no.
    EXPECT_FALSE(TfrmCentralConfig::PodePelaPermissao(QStringLiteral("MnTerminais")));
}

TEST_F(Permissao, EsteComputadorSemAJanelaSoAnota)
{
    int perguntas = 0;
    EXPECT_FALSE(TfrmCentralConfig::AbrirEsteComputador([&](const QString&) { return ++perguntas > 0; }));
    // The single call above leaves this text twice in the log.
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Configuracao"), QStringLiteral("abrir Este computador")), 2);

    JanelaEsteComputador() = [](const TPodeAbrir& pode) {
        if (!pode(QStringLiteral("MnTerminais")))
            return false;
        // Thrown only after the permission was granted, so the test sees the error both logged and
        // passed on to the caller.
        throw Exception(QStringLiteral("a pagina nao abriu"));
    };
    EXPECT_THROW(TfrmCentralConfig::AbrirEsteComputador([&](const QString&) { return ++perguntas > 0; }), Exception);
    // One question in total: without a window the first call never asked.
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Configuracao"), QStringLiteral("a pagina nao abriu")), 1);
    // The hook is shared by the whole process; left set, it would reach later tests.
    JanelaEsteComputador() = {};
}
