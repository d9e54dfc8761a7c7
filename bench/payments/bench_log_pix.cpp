// One line of "LogPIX.txt" on a file that already holds 1 MB and 50 MB: the line is appended,
// so its cost must not grow with the file.

#include "payments/pix/uDmPix.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

namespace {

using namespace kalvo;

void GravarNoArquivoDe(benchmark::State& state, qint64 megas)
{
    QTemporaryDir pasta;
    TDmPix pix(pasta.path());
    {
        QFile f(pix.ArquivoLogPix());
        if (!f.open(QIODevice::WriteOnly) || !f.resize(megas * 1024 * 1024)) {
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
// Two functions, not one with an argument: the ratio pairs benchmarks by function.
void BM_LogPix1MB(benchmark::State& state) { GravarNoArquivoDe(state, 1); }
void BM_LogPix50MB(benchmark::State& state) { GravarNoArquivoDe(state, 50); }
BENCHMARK(BM_LogPix1MB);
BENCHMARK(BM_LogPix50MB);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv, {{"linha no LogPIX.txt: 50 MB/1 MB", "BM_LogPix50MB", "BM_LogPix1MB"}});
}
