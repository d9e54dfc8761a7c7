// A CF-e receipt of 100 items composed and translated to Epson bytes: it runs between the
// coupon's answer from the device and the paper, with the customer waiting at the counter.

#include "CFeDeExemplo.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/sat/KvSATExtratoESCPOS.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

namespace {

using namespace kalvo;

void BM_ExtratoSAT100Itens(benchmark::State& state)
{
    QTemporaryDir pasta;
    cfe::TCFe cfe;
    teste::PreencherCFe(cfe);
    while (cfe.Det.Count() < 100) {
        cfe::TDetCollectionItem& d = cfe.Det.New();
        d = cfe.Det[0];
        d.nItem = cfe.Det.Count();
    }

    TKvPosPrinter impressora;
    impressora.SetPaginaDeCodigo(pc860);
    impressora.SetColunasFonteNormal(48);
    impressora.SetModelo(ppEscPosEpson);
    impressora.SetPorta(QStringLiteral("FILE:") + pasta.filePath(QStringLiteral("saida.prn")));
    TKvSATExtratoESCPOS extrato;
    extrato.ImprimeDescAcrescItem = false;
    extrato.ImprimeCodigoEan = true;
    extrato.SetPosPrinter(&impressora);
    impressora.Ativar();
    qint64 bytes = 0;
    // the bytes are taken before the port: the transmission itself is not what is measured
    impressora.SetOnEnviarStringDevice([&](const QByteArray& b, bool& tratado) {
        bytes = b.size();
        tratado = true;
    });
    for (auto _ : state)
        extrato.ImprimirExtrato(&cfe);
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExtratoSAT100Itens)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
