/*
 * Checks how a print queue's device address becomes a port name, and what the system catalogue
 * reports for real queues. The first test needs only a table of strings. The second starts a
 * private CUPS server, points the process at it and creates two queues before it asks for the
 * catalogue.
 */
#include "CupsPrivado.h"

#include "platform/report/CatalogoImpressoras.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

TEST(PortaDoDispositivo, FilasDeArquivoEDescarteTemAPortaDoSpooler)
{
    const struct {
        const char* uri;
        const char* porta;
    } casos[] = {
        {"/dev/null", "NUL:"},
        {"file:///dev/null", "NUL:"},
        {"file:/dev/null", "NUL:"},
        {"file:///tmp/saida.prn", "FILE:"},
        {"cups-pdf:/", "FILE:"},
        {"usb://EPSON/TM-T20", "usb://EPSON/TM-T20"},
        {" socket://10.0.0.9:9100 ", "socket://10.0.0.9:9100"},
        {"", ""},
    };
    // Discard addresses become NUL:, file and cups-pdf ones FILE:, and the others come back with
    // the outer spaces removed.
    for (const auto& c : casos)
        EXPECT_EQ(PortaDoDispositivo(QString::fromLatin1(c.uri)), QString::fromLatin1(c.porta)) << c.uri;
}

// The catalogue reads names and ports from the CUPS server the program is pointed at, not
// from whatever tool happens to be on the path.
TEST(CatalogoDoSistema, ListaAsFilasEAPortaDoServidorCups)
{
    teste::CupsPrivado cups;
    // Without a running server the test is skipped, not failed.
    if (!cups.Ativo())
        GTEST_SKIP() << "no private cupsd: " << cups.Motivo().toStdString();
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    qputenv("CUPS_SERVER", cups.Servidor().toLatin1());
    // The environment variable alone may come too late if libcups has already settled on a server
    // in this thread.
    cupsSetServer(cups.Servidor().toLatin1().constData());
    ASSERT_TRUE(cups.CriarFila(QStringLiteral("balcao")));
    ASSERT_TRUE(cups.CriarFila(QStringLiteral("cozinha")));

    const auto catalogo = CatalogoDoSistema();
    const QStringList filas = catalogo->Instaladas();
    EXPECT_TRUE(filas.contains(QStringLiteral("balcao"))) << filas.join(u',').toStdString();
    EXPECT_TRUE(filas.contains(QStringLiteral("cozinha")));
    EXPECT_EQ(catalogo->Porta(QStringLiteral("cozinha")), QStringLiteral("kvarquivo:") + cups.Arquivo("cozinha"));
    // An unknown queue yields an empty port, not an error.
    EXPECT_EQ(catalogo->Porta(QStringLiteral("nao-existe")), QString());
}

} // namespace
