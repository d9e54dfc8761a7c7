// The detailed search over 100,000 products on a loopback server: a two-letter description, from
// the start and anywhere, time to the first page of rows (what the window shows after a key)
// with p50/p95, and the whole result for reference. Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "catalogue/uPesquisaDetalhada.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include "Comparacao.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace kalvo;

namespace {

constexpr int kProdutos = 100000;
constexpr int kPagina = 200; // as the window asks

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    void povoar(db::Transacao& tr)
    {
        // One block on the server: 100,000 single inserts from here would time the network.
        db::Consulta q(tr,
                       QStringLiteral(
                           "execute block as declare i integer = 1; begin "
                           "insert into MARCA (CODIGO, DESCRICAO) values (1, 'TRAMONTINA'); "
                           "insert into MARCA (CODIGO, DESCRICAO) values (2, 'TIGRE'); "
                           "while (i <= %1) do begin "
                           "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, REFERENCIA, PR_VENDA, QTD_ATUAL, "
                           "FK_MARCA, ATIVO) values "
                           "(:i, 1, decode(mod(:i, 5), 0, 'CANETA AZUL ', 1, 'CADERNO 96 FOLHAS ', "
                           "2, 'LAPIS PRETO ', 3, 'BORRACHA BRANCA ', 'REGUA 30 CM ') || :i, "
                           "'789' || lpad(:i, 10, '0'), 'R' || mod(:i, 997), :i * 0.5, mod(:i, 10), "
                           "iif(mod(:i, 3) = 0, null, mod(:i, 3)), iif(mod(:i, 7) = 0, 'N', 'S')); "
                           "i = i + 1; end end")
                           .arg(kProdutos),
                       db::Consulta::Modo::Bruto);
        q.executar();
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

// Arguments: "por parte" (0/1), rows asked (0: all).
void DuasLetras(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    db::Conexao c;
    c.conectar(loja().p);
    db::Transacao tr(c);
    tr.iniciar();
    TPesquisaDetalhada pesquisa(tr);
    TCriteriosPesquisa criterios;
    criterios.descricao = QStringLiteral("CA");
    const TChavesPesquisa chaves{state.range(0) != 0, true};
    const int quantas = int(state.range(1));
    std::vector<double> micros;
    std::size_t linhas = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        linhas = pesquisa.Pesquisar(criterios, chaves, 0, quantas).size();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(micros.begin(), micros.end());
    auto percentil = [&](double f) { return micros[std::min(micros.size() - 1, size_t(f * double(micros.size())))]; };
    state.counters["p50_us"] = percentil(0.50);
    state.counters["p95_us"] = percentil(0.95);
    state.counters["linhas"] = double(linhas);
}
BENCHMARK(DuasLetras)
    ->ArgNames({"por_parte", "linhas"})
    ->Args({0, kPagina})
    ->Args({1, kPagina})
    ->Args({1, 0})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return kalvo::bench::Rodar(argc, argv); }
