// Operation log throughput: every line reads the watch on its file's folders and appends to the
// file under one lock, with the file's bytes on the disk's cache when the call returns (the
// goal: 100k lines/s from one thread).

#include "base/Programa.h"
#include "log/uLogOperacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

#include <atomic>

namespace {

using namespace kalvo;

// A line of the usual length, into one area shared by all threads.
void BM_LinhaDeLog(benchmark::State& state)
{
    const QString area = QStringLiteral("Vendas");
    const QString mensagem = QStringLiteral("item incluido");
    const QString detalhe = QStringLiteral("codigo 7891234567895 | qtd 2 | preco 12,50");
    for (auto _ : state)
        LogInfo(area, mensagem, detalhe);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinhaDeLog)->Threads(1)->Threads(4)->UseRealTime();

// An operator text with accents and a context, as the screens' and the fiscal lines are.
void BM_LinhaComAcentosEContexto(benchmark::State& state)
{
    DefinirContextoLog(12, 1, QStringLiteral("CAIXA-01"));
    DefinirReferenciaLog(QStringLiteral("venda 4711"));
    const QString area = QStringLiteral("Fiscal");
    const QString mensagem = QStringLiteral("Rejeição 629: valor do produto difere");
    const QString detalhe = QStringLiteral("nItem 3 | descrição AÇÚCAR CRISTAL 5KG | preço 21,90\r\nsegunda linha");
    for (auto _ : state)
        LogAviso(area, mensagem, detalhe);
    DefinirReferenciaLog({});
    DefinirContextoLog(0, 0, {});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinhaComAcentosEContexto)->UseRealTime();

// Every line finds its file just above the limit and moves it aside first.
void BM_LinhaComRotacao(benchmark::State& state)
{
    static std::atomic<qint64> segundo{0};
    const QDateTime base(QDate(2024, 3, 5), QTime(0, 0));
    DefinirRelogioLog([base] { return base.addSecs(segundo.load()); });
    QDir().mkpath(PastaDoDiaLog());
    const QString area = QStringLiteral("Girando");
    for (auto _ : state) {
        state.PauseTiming();
        ++segundo; // a new rotation name for every line
        {
            QFile f(ArquivoDoLog(area));
            if (!f.open(QIODevice::WriteOnly) || !f.resize(5242881)) {
                state.SkipWithError("cannot prepare the log file");
                break;
            }
        }
        state.ResumeTiming();
        LogInfo(area, QStringLiteral("linha depois da rotacao"));
    }
    DefinirRelogioLog({});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinhaComRotacao)->Iterations(2000);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir pasta;
    if (!pasta.isValid())
        return 1;
    DefinirPastaDoPrograma(pasta.path());

    const int codigo = kalvo::bench::Rodar(argc, argv);
    DefinirPastaDoPrograma({});
    return codigo;
}
