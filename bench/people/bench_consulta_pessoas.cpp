// The customer lookups per keystroke over 100,000 people on a loopback server: the customer-or-
// supplier lookup typing a name letter by letter (50 rows at most), and the customer lookup of
// the company listing everyone while nothing is typed. Reports p50/p95 per keystroke. Needs the
// KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "people/consulta/uBuscaDePessoas.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"

#include "Comparacao.h"
#include "Percentis.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

using namespace kalvo;

namespace {

struct Pessoas : bench::BancoDoBench {
    Pessoas()
    {
        preencher([this] { povoar(); });
    }
    void povoar()
    {
        db::Conexao c;
        c.conectar(p);
        db::Transacao tr(c);
        tr.iniciar();
        // Rows made by the server itself (their PSQL variables are not parameters).
        c.executarImediato(
            QStringLiteral(
                "execute block as declare k integer = 1; begin while (k <= 100000) do begin "
                "insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CNPJ, CLI, FORN, ATIVO) values "
                "(:k, 1 + mod(:k, 2), 'PESSOA ' || :k || case mod(:k, 97) when 0 then ' SILVA' else '' end, "
                "'FANTASIA ' || :k, lpad(:k, 11, '0'), case mod(:k, 5) when 0 then 'N' else 'S' end, "
                "case mod(:k, 5) when 0 then 'S' else 'N' end, case mod(:k, 50) when 0 then 'N' else 'S' end); "
                "k = k + 1; end end"),
            &tr);
        tr.commit();
    }
};

Pessoas& pessoas()
{
    static Pessoas p;
    return p;
}

void Digitando(benchmark::State& state, const TDefinicaoBusca& def, const QString& coluna, const QString& texto)
{
    if (!pessoas().pronta) {
        state.SkipWithError(pessoas().erro.c_str());
        return;
    }
    db::Conexao c;
    c.conectar(pessoas().p);
    db::Transacao tr(c, db::OpcoesTransacao::Leitura());
    tr.iniciar();
    TBuscaDePessoas busca(def, tr, 1);
    bool esvaziar = false;
    busca.EscolherColuna(coluna, {}, esvaziar);
    std::vector<double> tempos;
    for (auto _ : state) {
        for (int n = 1; n <= texto.size(); ++n) {
            QElapsedTimer t;
            t.start();
            busca.Pesquisar(texto.left(n));
            benchmark::DoNotOptimize(busca.Contador());
            tempos.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    tr.commit();
    kalvo::bench::RegistrarPercentis(state, tempos, "ms");
}

void CliForPorFantasia(benchmark::State& state)
{
    Digitando(state, DefinicaoConsCliForNFe(), QStringLiteral("FANTASIA"), QStringLiteral("FANTASIA 9999"));
}
BENCHMARK(CliForPorFantasia)->Unit(benchmark::kMillisecond)->Iterations(5);

void CliForPorRazaoNoMeio(benchmark::State& state)
{
    Digitando(state, DefinicaoConsCliForNFe(), QStringLiteral("RAZAO"), QStringLiteral("SILVA"));
}
BENCHMARK(CliForPorRazaoNoMeio)->Unit(benchmark::kMillisecond)->Iterations(5);

void ClientesPorCodigo(benchmark::State& state)
{
    Digitando(state, DefinicaoConsCliente(), QStringLiteral("CODIGO"), QStringLiteral("54321"));
}
BENCHMARK(ClientesPorCodigo)->Unit(benchmark::kMillisecond)->Iterations(5);

// Nothing typed: every active customer of the company (about 39,000 rows).
void ClientesTodos(benchmark::State& state)
{
    Digitando(state, DefinicaoConsCliente(), QStringLiteral("RAZAO"), QStringLiteral(" "));
}
BENCHMARK(ClientesTodos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::Rodar(argc, argv);
}
