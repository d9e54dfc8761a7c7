#include "base/IniFile.h"
#include "data/connection/uMaquinaLocal.h"
#include "data/connection/uNoComputador.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {
const QString kAqui = QStringLiteral("M:abc123;B:PLACA1;D:DISCO1");
} // namespace

TEST(NoComputador, ImpressaoDesconhecidaEMesmaMaquina)
{
    EXPECT_TRUE(ImpressaoDesconhecida(QString()));
    EXPECT_TRUE(ImpressaoDesconhecida(QStringLiteral("  ")));
    EXPECT_TRUE(ImpressaoDesconhecida(QStringLiteral("m:-;b:-;d:-")));
    EXPECT_FALSE(ImpressaoDesconhecida(kAqui));

    struct Caso {
        const char* a;
        const char* b;
        bool mesma;
    };
    const Caso casos[] = {
        {"M:abc123;B:PLACA1;D:DISCO1", "m:ABC123;b:placa1;d:disco1", true}, // letter case
        {"M:abc123;B:PLACA1;D:DISCO1", "M:abc123;B:PLACA1;D:DISCO2", true}, // a new disk, same machine id
        {"M:abc123;B:PLACA1;D:DISCO1", "M:zzz999;B:PLACA1;D:DISCO1", false}, // another machine id
        {"M:-;B:PLACA1;D:DISCO1", "M:abc123;B:PLACA1;D:-", true},           // nothing read on both sides differs
        {"M:-;B:PLACA1;D:DISCO1", "M:abc123;B:PLACA2;D:DISCO1", false},     // the board differs
        {"M:-;B:-;D:-", "M:zzz999;B:X;D:Y", true},                           // unknown: never renews
        {"", "M:zzz999;B:X;D:Y", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.a) + " x " + c.b);
        EXPECT_EQ(MesmaMaquina(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.mesma);
        EXPECT_EQ(MesmaMaquina(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), c.mesma);
    }
}

TEST(NoComputador, ImpressaoDestaMaquinaTemTresPartes)
{
    const QString i = ImpressaoDaMaquina();
    EXPECT_TRUE(i.startsWith(QStringLiteral("M:")));
    EXPECT_EQ(i.count(u';'), 2);
    EXPECT_TRUE(i.contains(QStringLiteral(";B:")) && i.contains(QStringLiteral(";D:")));
}

TEST(NoComputador, CriadaMantidaERenovadaComOrigem)
{
    QTemporaryDir dir;
    const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("IdComputador.ini"));
    const QString secao = QStringLiteral("Computador");

    const TIdentidadeComputador primeira = CarregarIdentidadeEm(arquivo, kAqui);
    EXPECT_EQ(primeira.Id.size(), 38);
    EXPECT_TRUE(primeira.Id.startsWith(u'{') && primeira.Id.endsWith(u'}'));
    EXPECT_EQ(primeira.Id, primeira.Id.toUpper());
    EXPECT_TRUE(primeira.Origem.isEmpty());
    {
        TIniFile ini(arquivo);
        EXPECT_EQ(ini.ReadString(secao, QStringLiteral("Id")), primeira.Id);
        EXPECT_EQ(ini.ReadString(secao, QStringLiteral("Impressao")), kAqui);
        EXPECT_TRUE(QDateTime::fromString(ini.ReadString(secao, QStringLiteral("Criado")),
                                          QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
        EXPECT_FALSE(ini.ValueExists(secao, QStringLiteral("Origem")));
    }

    // Same machine, again and with a new disk: the identity stays, the fingerprint is recorded.
    EXPECT_EQ(CarregarIdentidadeEm(arquivo, kAqui).Id, primeira.Id);
    const QString discoNovo = QStringLiteral("M:abc123;B:PLACA1;D:DISCO9");
    EXPECT_EQ(CarregarIdentidadeEm(arquivo, discoNovo).Id, primeira.Id);
    EXPECT_EQ(TIniFile(arquivo).ReadString(secao, QStringLiteral("Impressao")), discoNovo);
    // A machine whose fingerprint cannot be read keeps it and leaves the stored one.
    EXPECT_EQ(CarregarIdentidadeEm(arquivo, QStringLiteral("M:-;B:-;D:-")).Id, primeira.Id);
    EXPECT_EQ(TIniFile(arquivo).ReadString(secao, QStringLiteral("Impressao")), discoNovo);

    // The folder copied to another machine: a new identity that remembers where it came from.
    const QString outra = QStringLiteral("M:outra;B:PLACA7;D:DISCO7");
    const TIdentidadeComputador copiada = CarregarIdentidadeEm(arquivo, outra);
    EXPECT_NE(copiada.Id, primeira.Id);
    EXPECT_EQ(copiada.Origem, primeira.Id);
    {
        TIniFile ini(arquivo);
        EXPECT_EQ(ini.ReadString(secao, QStringLiteral("Id")), copiada.Id);
        EXPECT_EQ(ini.ReadString(secao, QStringLiteral("Origem")), primeira.Id);
        EXPECT_EQ(ini.ReadString(secao, QStringLiteral("Impressao")), outra);
    }
    // Kept there afterwards, with its origin.
    const TIdentidadeComputador depois = CarregarIdentidadeEm(arquivo, outra);
    EXPECT_EQ(depois.Id, copiada.Id);
    EXPECT_EQ(depois.Origem, primeira.Id);
}

TEST(NoComputador, ArquivoQueNaoAbreDaUmaIdentidadeSoDesteProcesso)
{
    QTemporaryDir dir;
    const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("IdComputador.ini"));
    ASSERT_TRUE(QDir().mkpath(arquivo)); // a folder where the file should be
    const TIdentidadeComputador a = CarregarIdentidadeEm(arquivo, kAqui);
    const TIdentidadeComputador b = CarregarIdentidadeEm(arquivo, kAqui);
    EXPECT_EQ(a.Id.size(), 38);
    EXPECT_NE(a.Id, b.Id);
}

// The way out to the internet: a default route (destination 0) whose "up" flag is set.
TEST(MaquinaLocal, RotaPadraoNaTabelaDoKernel)
{
    const QByteArray cabecalho = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
    struct Caso { const char* nome; const char* linhas; bool tem; };
    const Caso casos[] = {
        {"padrao ativa", "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\n", true},
        {"padrao sem o bit de ativa", "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\n", false},
        {"so a rede local", "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\n", false},
        {"padrao depois da local",
         "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\nwlan0\t00000000\t0102A8C0\t0003\t0\t0\t600\t0\n",
         true},
        {"tabela vazia", "", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(RotaPadraoNaTabela(cabecalho + c.linhas), c.tem);
    }
    // The header is never a route, even when it would read as one.
    EXPECT_FALSE(RotaPadraoNaTabela("eth0\t00000000\t0\t0003\n"));
}
