// An NFC-e receipt of 100 items composed and translated to Epson bytes: it runs between the
// sale's authorisation and the paper, so it must stay far below the transmission itself.

#include "NFCeDeExemplo.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

namespace {

using namespace kalvo;

void BM_DANFCe100Itens(benchmark::State& state)
{
    QTemporaryDir pasta;
    nfe::TNFe nota;
    teste::PreencherNFCe(nota);
    while (nota.Det.Count() < 100)
        teste::AcrescentarItem(nota, "7891000100103", "Biscoito Recheado Chocolate 140g", "UN", 3, 2.79);
    nota.pag.Items(0).vPag = nota.Total.ICMSTot.vNF;
    nota.pag.vTroco = Currency();

    TKvPosPrinter impressora;
    TKvNFeDANFeESCPOS danfce;
    teste::ConfigurarComoModuloFiscal(impressora, danfce, 48);
    impressora.SetModelo(ppEscPosEpson);
    impressora.SetPorta(QStringLiteral("FILE:") + pasta.filePath(QStringLiteral("saida.prn")));
    impressora.Ativar();
    qint64 bytes = 0;
    // the bytes are taken before the port: the transmission itself is not what is measured
    impressora.SetOnEnviarStringDevice([&](const QByteArray& b, bool& tratado) {
        bytes = b.size();
        tratado = true;
    });
    for (auto _ : state)
        danfce.ImprimirDANFE(&nota);
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DANFCe100Itens)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
