// One item's stock movement as the sale screen makes it (product, size/colour, lot and kit
// components in one atomic write), 1,000 times per kind of item, on a loopback server: the
// median and 95th percentile of one movement and the statements it runs. Needs the KALVO_FB_*
// variables of scripts/firebird-server.sh; the store database is built from db/ like kalvo-db does.

#include "BancoDoBench.h"
#include "base/Currency.h"
#include "base/Programa.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"

#include "Comparacao.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace kalvo;

namespace {

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    // 1 plain, 2 a kit of 3, 3 with a size/colour row, 4 with a lot; 10..12 the kit's components.
    void povoar(db::Transacao& tr)
    {
        for (int codigo : {1, 3, 4, 10, 11, 12})
            tr.executarImediato(
                QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO, QTD_ATUAL) values (%1, 'P', 1000000)")
                    .arg(codigo));
        tr.executarImediato(
            QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO, COMPOSICAO) values (2, 'KIT', 'S')"));
        for (int i : {10, 11, 12})
            tr.executarImediato(
                QStringLiteral(
                    "insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (%1, 2, %1, 1)")
                    .arg(i));
        tr.executarImediato(
            QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, QTD) values (30, 3, 1000000)"));
        tr.executarImediato(
            QStringLiteral("insert into ESTOQUE_LOTE (CODIGO, FK_PRODUTO, QTD) values (40, 4, 1000000)"));
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

struct Item {
    qint64 produto, grade, lote;
};
const Item kItens[] = {{1, 0, 0}, {2, 0, 0}, {3, 30, 0}, {4, 0, 40}};

void MovimentoDeItem(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    const Item item = kItens[state.range(0)];
    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    Dados = dados.get();
    TDMEstoque estoque;
    const QString s = QStringLiteral("S");
    const QString r = QStringLiteral("R");
    std::vector<double> micros;
    micros.reserve(1000);
    const quint64 antes = dados->Conexao().comandosExecutados();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        dados->GravarAtomico(QStringLiteral("bench"), [&] {
            estoque.AtualizaEstoque(item.produto, 1, 0, s, r, true);
            estoque.AtualizaGrade(item.produto, item.grade, 1, s, Currency(), true);
            estoque.AtualizaLote(item.produto, item.lote, 1, s, true);
            estoque.AtualizaComposicao(item.produto, 1, 0, s, r, true);
        });
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    const quint64 comandos = dados->Conexao().comandosExecutados() - antes;
    std::sort(micros.begin(), micros.end());
    auto percentil = [&](double f) { return micros[std::min(micros.size() - 1, size_t(f * double(micros.size())))]; };
    state.counters["p50_us"] = percentil(0.50);
    state.counters["p95_us"] = percentil(0.95);
    state.counters["comandos_por_mov"] = double(comandos) / double(micros.size());
    state.SetItemsProcessed(state.iterations());
    Dados = nullptr;
}
BENCHMARK(MovimentoDeItem)
    ->ArgName("item") // 0 plain, 1 kit of 3, 2 size/colour, 3 lot
    ->DenseRange(0, 3)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
