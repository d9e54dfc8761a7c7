// The receivables aging over 200,000 open titles of 2,000 customers, on a loopback server: the
// time of the one grouped select the report runs. Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh; the store database is built from db/ like kalvo-db does.

#include "BancoDoBench.h"
#include "people/uSaldosPorAtraso.h"
#include "platform/db/Conexao.h"

#include "Comparacao.h"

#include <benchmark/benchmark.h>

using namespace kalvo;

namespace {

struct Carteira : bench::BancoDoBench {
    Carteira()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    void povoar(db::Transacao& tr)
    {
        // Rows made by the server itself: one statement instead of 200,000 round trips, run as
        // it stands (its PSQL variables are not parameters).
        tr.executarImediato(QStringLiteral(
            "execute block as declare k integer = 1; begin "
            "while (k <= 2000) do begin insert into PESSOA (CODIGO, RAZAO) values (:k, 'CLIENTE ' || :k); "
            "k = k + 1; end end"));
        tr.executarImediato(QStringLiteral(
            "execute block as declare k integer = 1; begin while (k <= 200000) do begin "
            "insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DTVENCIMENTO, VALOR, VL_RESTANTE, SITUACAO) "
            "values (:k, 1 + mod(:k, 2), 1 + mod(:k, 2000), current_date - mod(:k, 150) + 20, 100, 100 - mod(:k, 3) * 10, "
            "case mod(:k, 7) when 0 then 'T' when 1 then 'P' else 'A' end); k = k + 1; end end"));
    }
};

Carteira& carteira()
{
    static Carteira c;
    return c;
}

void PosicaoDeRecebiveis(benchmark::State& state)
{
    if (!carteira().pronta) {
        state.SkipWithError(carteira().erro.c_str());
        return;
    }
    db::Conexao c;
    c.conectar(carteira().p);
    db::Transacao tr(c, db::OpcoesTransacao::Leitura());
    std::size_t linhas = 0;
    for (auto _ : state) {
        tr.iniciar();
        linhas = LerPosicaoReceber(tr, 1).size();
        tr.commit();
    }
    state.counters["clientes"] = double(linhas);
}
BENCHMARK(PosicaoDeRecebiveis)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
