// One line of "LogPIX.txt" on a file that already holds 1 MB and 50 MB: the line is appended,
// so its cost must not grow with the file.

#include "payments/pix/uDmPix.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

namespace {

using namespace kalvo;

void BM_GravarLogPix(benchmark::State& state)
{
    QTemporaryDir pasta;
    TDmPix pix(pasta.path());
    {
        QFile f(pix.ArquivoLogPix());
        if (!f.open(QIODevice::WriteOnly) || !f.resize(state.range(0) * 1024 * 1024)) {
            state.SkipWithError("nao deu para preparar o LogPIX.txt");
            return;
        }
    }
    const QString linha = QStringLiteral("Devolucao solicitada e2eid=E12345678202601101000000000001 id=DEV7 "
                                         "valor=10,00 status=DEVOLVIDO");
    for (auto _ : state)
        pix.GravarLogPix(linha);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GravarLogPix)->Arg(1)->Arg(50);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv, {{"linha no LogPIX.txt: 50 MB/1 MB", "BM_GravarLogPix/50", "BM_GravarLogPix/1"}});
}
