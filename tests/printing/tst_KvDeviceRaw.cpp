/*
 * Sends receipts and small jobs to the print queues of a private cupsd and compares what arrives
 * with what was sent. One server is started for the suite and the CUPS client is pointed at it;
 * before each test the queues are removed and created anew. Jobs go out through TKvDevice or
 * TKvPosPrinter, and the shared server object waits for their bytes or titles. Because the queues
 * are rebuilt, a test may delete them or change the default.
 */
#include "CupsPrivado.h"
#include "PastaDeDispositivo.h"
#include "ReciboImpresso.h"
#include "TextoDaFalha.h"

#include "platform/os/Spooler.h"
#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <cups/cups.h>

using namespace kalvo;
using kalvo::teste::TextoDaFalha;

namespace {

// The receipt printer and its device against print queues of a private cupsd: "balcao" (the
// default), "cozinha" and "recusa", which rejects jobs.
class FilasDoCups : public teste::PastaDeDispositivo {
protected:
    static void SetUpTestSuite()
    {
        cups_ = new teste::CupsPrivado;
        // cups_ stays set even when the server did not start: SetUp asks it for the reason before
        // skipping, and TearDownTestSuite deletes it.
        if (!cups_->Ativo())
            return;
        // CUPS takes a default destination from these two variables, so a value inherited from the
        // shell would hide the default chosen by the tests.
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        qputenv("CUPS_SERVER", cups_->Servidor().toLatin1());
        cupsSetServer(cups_->Servidor().toLatin1().constData());
    }
    static void TearDownTestSuite()
    {
        delete cups_;
        cups_ = nullptr;
    }

    void SetUp() override
    {
        PastaDeDispositivo::SetUp();
        if (!cups_->Ativo())
            GTEST_SKIP() << "no private cupsd: " << cups_->Motivo().toStdString();
        DefinirListaDeImpressoras({});
        RemoverFilas();
        for (const char* f : {"balcao", "cozinha", "recusa"})
            ASSERT_TRUE(cups_->CriarFila(QString::fromLatin1(f))) << f;
        // The queues must exist by now, since both this call and the next refer to them by name.
        ASSERT_TRUE(cups_->DefinirPadrao(QStringLiteral("balcao")));
        ASSERT_TRUE(cups_->Recusar(QStringLiteral("recusa"), QStringLiteral("Sem papel na bobina")));
    }

    static void RemoverFilas()
    {
        for (const QString& f : os::ListarFilasDeImpressao().filas)
            ASSERT_TRUE(cups_->RemoverFila(f)) << f.toStdString();
    }

    static teste::CupsPrivado* cups_;
};

teste::CupsPrivado* FilasDoCups::cups_ = nullptr;

TEST_F(FilasDoCups, ReciboChegaInteiroAFilaDaPorta)
{
    const QByteArray referencia = teste::ReciboDeExemploEmBytes(Pasta() + QStringLiteral("ref.prn"), ppEscPosEpson);
    // Keeps an empty or truncated reference from matching a queue file that received nothing.
    ASSERT_GT(referencia.size(), 1000);
    struct Caso {
        const char* porta;
        const char* padrao;
        const char* fila;
    };
    const Caso casos[] = {
        {"RAW:balcao", "balcao", "balcao"}, {"balcao", "balcao", "balcao"}, // an installed printer's name alone
        {"BALCAO", "balcao", "balcao"},     {"raw:Cozinha", "balcao", "cozinha"},
        {"*", "balcao", "balcao"},          {"RAW:*", "cozinha", "cozinha"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        ASSERT_TRUE(cups_->DefinirPadrao(QString::fromLatin1(c.padrao)));
        const QString fila = QString::fromLatin1(c.fila);
        // Four of the rows print to balcao, so its file is emptied first; otherwise the bytes of
        // an earlier row would be compared again.
        QFile(cups_->Arquivo(fila)).resize(0);
        TKvPosPrinter impressora;
        impressora.SetModelo(ppEscPosEpson);
        teste::ImprimirReciboDeExemplo(impressora, QString::fromLatin1(c.porta));
        EXPECT_EQ(impressora.Device().DeviceType(), dtRawPrinter);
        EXPECT_EQ(cups_->Esperar(fila, referencia.size()), referencia);
    }
}

TEST_F(FilasDoCups, CadaEnvioEhUmTrabalhoComONomeDoDocumento)
{
    TKvDevice dev;
    dev.SetPorta(QStringLiteral("RAW:cozinha"));
    dev.Ativar();
    dev.EnviaString("PEDIDO 1\n");
    dev.EnviaString("PEDIDO 2\n");
    // Applies to the sends that follow: the first two jobs carry the title TKvDevice, the third
    // this name without its surrounding spaces.
    dev.SetNomeDocumento(QStringLiteral(" Pedido 3 "));
    dev.EnviaString("PEDIDO 3\n");
    EXPECT_EQ(cups_->EsperarTitulos(QStringLiteral("cozinha"), 3), (QStringList{"TKvDevice", "TKvDevice", "Pedido 3"}));
    // Three sends of nine bytes each, newline included, make the 27 awaited here.
    EXPECT_EQ(cups_->Esperar(QStringLiteral("cozinha"), 27), QByteArray("PEDIDO 1\nPEDIDO 2\nPEDIDO 3\n"));
}

TEST_F(FilasDoCups, FilaAusenteFalhaAoAtivar)
{
    TKvDevice dev;
    dev.SetPorta(QStringLiteral("RAW:nada"));
    EXPECT_EQ(TextoDaFalha([&] { dev.Ativar(); }), QStringLiteral("Impressora não encontrada [nada]"));
    EXPECT_FALSE(dev.Ativo());

    // With no queue left, the wildcard fails with its own text, and a bare name such as balcao is
    // no longer taken for a printer port.
    RemoverFilas();
    dev.SetPorta(QStringLiteral("*"));
    EXPECT_EQ(TextoDaFalha([&] { dev.Ativar(); }), QStringLiteral("Erro Nenhuma impressora Padrão foi detectada"));
    EXPECT_FALSE(dev.Ativo());
    EXPECT_EQ(dev.DeduzirTipoPorta(QStringLiteral("balcao")), dtNenhum);
}

TEST_F(FilasDoCups, FilaQueRecusaDaOMotivoDoCups)
{
    TKvDevice dev;
    dev.SetPorta(QStringLiteral("RAW:recusa"));
    // Activation succeeds on a queue that rejects jobs; the refusal shows up at the first send,
    // and the device stays active after it.
    dev.Ativar();
    const QString falha = TextoDaFalha([&] { dev.EnviaString("PEDIDO\n"); });
    const QString prefixo = QStringLiteral("Erro ao imprimir na impressora [recusa]: ");
    EXPECT_TRUE(falha.startsWith(prefixo)) << falha.toStdString();
    EXPECT_GT(falha.size(), prefixo.size() + 5) << "CUPS's reason follows";
    EXPECT_TRUE(dev.Ativo());
}

TEST_F(FilasDoCups, PortasAchadasTerminamNasFilas)
{
    const os::TFilasDeImpressao filas = os::ListarFilasDeImpressao();
    EXPECT_EQ(filas.filas, (QStringList{"balcao", "cozinha", "recusa"}));
    EXPECT_EQ(filas.padrao, QStringLiteral("balcao"));
    TKvDevice dev;
    QStringList usb;
    dev.AcharPortasUSB(usb);
    QStringList seriais;
    dev.AcharPortasSeriais(seriais);
    QStringList portas;
    dev.AcharPortas(portas);
    // The order is part of the check: USB ports, then serial ports, then the queues with the RAW:
    // prefix.
    EXPECT_EQ(portas, (usb + seriais + QStringList{"RAW:balcao", "RAW:cozinha", "RAW:recusa"}));
    EXPECT_EQ(dev.DeduzirTipoPorta(QStringLiteral("Cozinha")), dtRawPrinter);
}

} // namespace
