/*
 * Checks how a port text picks one queue from a list of printers, and how a TKvDevice on a DLL
 * port moves its bytes through hooks supplied by the caller. The queue cases call
 * EscolherImpressora with fixed lists, so no print system takes part. The hook cases set the port,
 * install lambdas, and then activate, send, read and deactivate the device. HookDeLeitura plays
 * the far end of a read, handing out its bytes in pieces while it records the size requested by
 * each call.
 */
#include "TextoDaFalha.h"
#include "base/Excecoes.h"
#include "printing/device/KvDevice.h"
#include "printing/device/KvDeviceRaw.h"

#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::TextoDaFalha;

namespace {

TEST(EscolhaDaImpressora, NomePadraoECompartilhamento)
{
    // The expected indices count positions in this list, so its order matters; Cozinha has to stay
    // first for the row without a default.
    const QStringList filas{QStringLiteral("Cozinha"), QStringLiteral("\\\\SRV\\Balcao"), QStringLiteral("Epson_TM")};
    struct Caso {
        const char* porta;
        const char* padrao;
        int indice; // -1: fails with the text below
        const char* falha;
    };
    const Caso casos[] = {
        {"RAW:Cozinha", "", 0, ""},
        {"raw:COZINHA", "", 0, ""},
        {"epson_tm", "", 2, ""},
        {"balcao", "", 1, ""},              // the share of a network printer
        {"RAW:\\\\srv\\balcao", "", 1, ""}, // the listed name itself
        {"*", "Epson_TM", 2, ""},
        {"RAW:*", "Epson_TM", 2, ""},
        {"*", "", 0, ""}, // no default: the first queue
        {"RAW:nada", "", -1, "Impressora não encontrada [nada]"},
        {"SRV", "", -1, "Impressora não encontrada [SRV]"}, // the server is not a share
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        // A throw skips the assignment, so the index is compared just for the rows that expect a
        // queue.
        int i = -1;
        const QString falha = TextoDaFalha(
            [&] { i = EscolherImpressora(QString::fromUtf8(c.porta), filas, QString::fromUtf8(c.padrao)); });
        EXPECT_EQ(falha, QString::fromUtf8(c.falha));
        if (c.indice >= 0) {
            EXPECT_EQ(i, c.indice);
        }
    }
}

TEST(EscolhaDaImpressora, SemFilas)
{
    // With an empty list the wildcard reports a missing default, while a named queue gets the
    // not-found text with its name.
    for (const char* porta : {"*", "RAW:*"}) {
        SCOPED_TRACE(porta);
        EXPECT_EQ(TextoDaFalha([&] { EscolherImpressora(QString::fromUtf8(porta), {}, {}); }),
                  QStringLiteral("Erro Nenhuma impressora Padrão foi detectada"));
    }
    EXPECT_EQ(TextoDaFalha([] { EscolherImpressora(QStringLiteral("Balcao"), {}, {}); }),
              QStringLiteral("Impressora não encontrada [Balcao]"));
}

// A hook that answers the bytes of `fonte` a few at a time and notes what each call asked.
struct HookDeLeitura {
    QByteArray fonte;
    int porChamada = 2;
    QList<int> pedidos;

    void operator()(int NumBytes, int, QByteArray& Retorno)
    {
        // Noted before answering, so a call that returns no bytes is counted too.
        pedidos << NumBytes;
        Retorno = fonte.left(porChamada);
        fonte.remove(0, Retorno.size());
    }
};

TEST(KvDeviceHook, LeituraPedeSempreOQueFaltavaNoInicio)
{
    struct Caso {
        const char* nome;
        QByteArray fonte;
        int porChamada;
        int numBytes;
        QByteArray terminador;
        QByteArray lido;
        QList<int> pedidos;
    };
    // In the first row AB and CD leave one byte to come, yet the third call again asks for 5, and
    // the surplus F stays in the result. A read ends once the count is reached or the bytes so far
    // end with the terminator, which is cut off. In the last row the \r sits inside the first
    // piece, so the read goes on until six bytes cover the four requested.
    const Caso casos[] = {
        {"cinco, de dois em dois", "ABCDEFGH", 2, 5, {}, "ABCDEF", {5, 5, 5}},
        {"zero vale um", "XYZ", 2, 0, {}, "XY", {1}},
        {"pedaço termina no terminador", "AB\r", 3, 0, "\r", "AB", {1}},
        {"terminador no segundo pedaço", "ABCD\r", 3, 10, "\r", "ABCD", {10, 10}},
        {"terminador no meio não encerra", "A\rBCDE", 3, 4, "\r", "A\rBCDE", {4, 4}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TKvDevice dev;
        dev.SetPorta(QStringLiteral("DLL"));
        HookDeLeitura hook{c.fonte, c.porChamada, {}};
        // Forwards to the local object rather than giving the device a copy, so that pedidos can
        // be compared after the read.
        dev.SetHookLeString([&hook](int n, int t, QByteArray& r) { hook(n, t, r); });
        EXPECT_EQ(dev.LeString(500, c.numBytes, c.terminador), c.lido);
        EXPECT_EQ(hook.pedidos, c.pedidos);
    }
}

TEST(KvDeviceHook, LeituraSemRespostaTerminaNoPrazoComOQueVeio)
{
    TKvDevice dev;
    dev.SetPorta(QStringLiteral("DLL"));
    HookDeLeitura hook{"AB", 2, {}};
    dev.SetHookLeString([&hook](int n, int t, QByteArray& r) { hook(n, t, r); });
    // The hook runs dry after two of the five bytes; the read keeps asking until its limit and
    // returns the partial result without an error.
    EXPECT_EQ(dev.LeString(50, 5), QByteArray("AB"));
    EXPECT_GT(hook.pedidos.size(), 1);
}

TEST(KvDeviceHook, GanchosRecebemPortaParametrosEBytes)
{
    TKvDevice dev;
    dev.SetPorta(QStringLiteral("DLL:ELGIN"));
    QStringList chamadas;
    dev.SetHookAtivar([&](const QString& p, const QString& params) { chamadas << "Ativar " + p + " " + params; });
    dev.SetHookDesativar([&](const QString& p) { chamadas << "Desativar " + p; });
    dev.SetHookEnviaString([&](const QByteArray& b) { chamadas << "Envia " + QString::fromLatin1(b.toHex()); });
    dev.Ativar();
    EXPECT_TRUE(dev.Ativo());
    dev.EnviaString(QByteArray("\x1B@", 2));
    dev.Desativar();
    EXPECT_EQ(chamadas, (QStringList{"Ativar DLL:ELGIN " + dev.DeviceToString(false), QStringLiteral("Envia 1b40"),
                                     QStringLiteral("Desativar DLL:ELGIN")}));
}

TEST(KvDeviceHook, SemGanchosNadaSaiNemChega)
{
    TKvDevice dev;
    dev.SetPorta(QStringLiteral("dll"));
    EXPECT_EQ(dev.DeviceType(), dtHook);
    dev.Ativar();
    EXPECT_TRUE(dev.Ativo());
    dev.EnviaString("ABC");
    EXPECT_TRUE(dev.LeString(50, 3).isEmpty());
    dev.Limpar();
    dev.Desativar();
    EXPECT_FALSE(dev.Ativo());
}

TEST(KvDeviceHook, AssignCopiaOsQuatroGanchos)
{
    TKvDevice origem;
    QStringList chamadas;
    origem.SetHookAtivar([&](const QString&, const QString&) { chamadas << QStringLiteral("Ativar"); });
    origem.SetHookDesativar([&](const QString&) { chamadas << QStringLiteral("Desativar"); });
    origem.SetHookEnviaString([&](const QByteArray&) { chamadas << QStringLiteral("Envia"); });
    origem.SetHookLeString([&](int, int, QByteArray& r) {
        chamadas << QStringLiteral("Le");
        r = "Z";
    });
    TKvDevice copia;
    // Assign comes before SetPorta, which shows that choosing a port afterwards keeps the copied
    // hooks.
    copia.Assign(origem);
    copia.SetPorta(QStringLiteral("DLL"));
    copia.Ativar();
    copia.EnviaString("A");
    EXPECT_EQ(copia.LeString(100, 1), QByteArray("Z"));
    copia.Desativar();
    EXPECT_EQ(chamadas, (QStringList{"Ativar", "Envia", "Le", "Desativar"}));
}

} // namespace
