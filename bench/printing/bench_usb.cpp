// USB discovery: every printer activation reads the bus anew, so a crowded bus must stay cheap.

#include "base/Programa.h"
#include "printing/device/KvWinUSBDevice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

#include <cstdlib>

namespace {

using namespace kalvo;

// Builds a folder tree shaped like the Linux sysfs USB listing and times the printer search over
// it. main creates the tree in a temporary folder, then exports its path and sets the program
// folder before the benchmarks run. The folder object lives in main, so the tree stays on disk
// until every benchmark has ended.
void Escrever(const QString& arquivo, const QByteArray& texto)
{
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly))
        f.write(texto + '\n');
}

// 100 devices: a third printers on usblp, a third serial adapters, the rest without a driver.
bool MontarBarramento(const QString& raiz)
{
    const QString barramento = raiz + QStringLiteral("/bus/usb/devices");
    for (int i = 0; i < 100; ++i) {
        const QString nome = QStringLiteral("1-%1").arg(i + 1);
        const QString pasta = barramento + u'/' + nome;
        // The interface folder sits inside its device: the first is 1-1/1-1:1.0.
        const QString interface = pasta + u'/' + nome + QStringLiteral(":1.0");
        if (!QDir().mkpath(interface))
            return false;
        // Over 100 devices the remainders give 34 printers, 33 serial adapters and 33 without a
        // driver.
        const bool impressora = i % 3 == 0;
        const bool serial = i % 3 == 1;
        Escrever(pasta + QStringLiteral("/idVendor"), impressora ? "04b8" : serial ? "067b" : "0a5f");
        Escrever(pasta + QStringLiteral("/idProduct"), impressora ? "0e03" : serial ? "2303" : "00d3");
        Escrever(pasta + QStringLiteral("/manufacturer"), "Fabricante");
        Escrever(pasta + QStringLiteral("/product"), "Produto");
        if (impressora)
            QDir().mkpath(interface + QStringLiteral("/usbmisc/lp%1").arg(i));
        if (serial)
            QDir().mkpath(interface + QStringLiteral("/ttyUSB%1").arg(i));
        // sysfs lists interfaces beside their devices in this folder, so each gets a link here
        // too.
        QFile::link(interface, barramento + u'/' + nome + QStringLiteral(":1.0"));
    }
    return true;
}

void BM_FindUSBPrinters(benchmark::State& state)
{
    TKvUSBWinDeviceAPI api;
    api.SetHardwareType(htPOSPrinter);
    int n = 0;
    for (auto _ : state) {
        // The same api object is reused, so every pass repeats the search on a list already filled
        // by the one before.
        n = api.FindUSBPrinters();
        // the names are read at every activation too
        for (int i = 0; i < api.DeviceList().Count(); ++i)
            benchmark::DoNotOptimize(api.DeviceList()[i].DeviceName());
    }
    state.counters["dispositivos"] = n;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindUSBPrinters);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir pasta;
    // Without a complete tree the program ends with code 1 and measures nothing.
    if (!pasta.isValid() || !MontarBarramento(pasta.path() + QStringLiteral("/sys")))
        return 1;
    DefinirPastaDoPrograma(pasta.path());
    ::setenv("KALVO_RAIZ_SYS", QFile::encodeName(pasta.path() + QStringLiteral("/sys")).constData(), 1);
    const int codigo = kalvo::bench::Rodar(argc, argv);
    DefinirPastaDoPrograma({});
    return codigo;
}
