// The atomic write against a plain insert and commit, and fiscal numbers drawn per second by one
// and by four terminals (each its own connection), on a loopback server. Needs the KALVO_FB_*
// variables of scripts/firebird-server.sh; the store database is built from db/ like kalvo-db does.

#include "BancoDoBench.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include "Comparacao.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

using namespace kalvo;

namespace {

struct Loja : bench::BancoDoBench {
    std::atomic<int> proximo{1};
};

Loja& loja()
{
    static Loja l;
    return l;
}

bool exigir(benchmark::State& state)
{
    if (loja().pronta)
        return true;
    state.SkipWithError(loja().erro.c_str());
    return false;
}

std::unique_ptr<TDados> modulo()
{
    auto d = std::make_unique<TDados>();
    d->Conexao().conectar(loja().p);
    return d;
}

const QString kInsert = QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, LOTE) values (:C, 1, 1)");

void InsertECommit(benchmark::State& state)
{
    if (!exigir(state))
        return;
    db::Conexao c;
    c.conectar(loja().p);
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    db::Consulta q(tr, kInsert);
    for (auto _ : state) {
        tr.iniciar();
        q.param(QStringLiteral("C"), loja().proximo++).executar();
        tr.commit();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InsertECommit)->Unit(benchmark::kMicrosecond);

void GravarAtomicoDoMesmoInsert(benchmark::State& state)
{
    if (!exigir(state))
        return;
    auto d = modulo();
    db::Consulta q(d->Transacao(), kInsert);
    for (auto _ : state) {
        const int codigo = loja().proximo++;
        d->GravarAtomico(QStringLiteral("bench"), [&] { q.param(QStringLiteral("C"), codigo).executar(); });
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GravarAtomicoDoMesmoInsert)->Unit(benchmark::kMicrosecond);

// One series for all terminals: they contend on its counter row.
void NumerosFiscais(benchmark::State& state)
{
    if (!exigir(state))
        return;
    auto d = modulo();
    int recusados = 0;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(d->ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("9")));
        } catch (const std::exception&) {
            ++recusados; // twelve conflicts in a row
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["recusados"] = benchmark::Counter(recusados, benchmark::Counter::kAvgThreads);
}
BENCHMARK(NumerosFiscais)->Threads(1)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv, {{"GravarAtomico/insert e commit", "GravarAtomicoDoMesmoInsert", "InsertECommit"}});
}
