// The till's product lookup over 100,000 products and 5,000 packagings on a loopback server:
// by barcode, internal code and packaging code, and the description search (prefix and
// contains). Reports p50/p95 per kind and the statements each lookup costs. Needs the
// KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "base/Programa.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "sale/uPesquisaProduto.h"

#include "Comparacao.h"
#include "Percentis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kalvo;

namespace {

constexpr int kProdutos = 100000;
// Packaging i belongs to product i * 20, so 5,000 packagings reach product 100,000 exactly.
// Raising this without kProdutos would point packagings at products that do not exist.
constexpr int kEmbalagens = 5000;

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
        // The optimiser's figures over the committed rows.
        gravar([](db::Transacao& tr) {
            tr.executarImediato(QStringLiteral("SET STATISTICS INDEX IDX_PRODUTO_DESCRICAO"));
        });
    }

    void povoar(db::Transacao& tr)
    {
        tr.executarImediato(QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA) values (1, 'BENCH')"));
        // The loop runs inside the server, so 100,000 rows cost one statement. Row 100 becomes
        // PRODUTO 000100 MARCA 3, as 100 mod 97 is 3, with barcode 7890000000100. The benchmarks
        // below rebuild these texts, so the formats must change together.
        tr.executarImediato(QStringLiteral(
            "execute block as declare i integer = 1; begin "
            "while (i <= %1) do begin "
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, PR_VENDA, QTD_ATUAL, ATIVO) values "
            "(:i, 1, 'PRODUTO ' || lpad(:i, 6, '0') || ' MARCA ' || mod(:i, 97), '789' || lpad(:i, 10, '0'), "
            "10, 5, 'S'); "
            "i = i + 1; end end").arg(kProdutos));
        // Packaging 7 gets the code DUN00000007 and points at product 140.
        tr.executarImediato(QStringLiteral(
            "execute block as declare i integer = 1; begin "
            "while (i <= %1) do begin "
            "insert into EMBALAGEM (CODIGO, FK_CODPRO, QUANTIDADE, AUXILIAR, PRECO) values "
            "(:i, :i * 20, 12, 'DUN' || lpad(:i, 8, '0'), 100); "
            "i = i + 1; end end").arg(kEmbalagens));
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

// Times each call and reports p50/p95 and statements per call.
void Medir(benchmark::State& state, const std::function<void(TPesquisaProduto&, int)>& chamar)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    db::Conexao c;
    c.conectar(loja().p);
    db::Transacao leitura(c, db::OpcoesTransacao::Leitura());
    TPesquisaProduto pesquisa(leitura);
    pesquisa.GeraSqlProduto(QStringLiteral("S"));
    pesquisa.DefinirVenda({1, 1});
    // A fixed seed gives each benchmark the same sequence of n, so runs can be compared.
    std::mt19937 sorte(7);
    std::vector<double> tempos;
    // Read after the search object has been set up, so statements run by that setup stay out of
    // the count per call.
    const quint64 antes = c.comandosExecutados();
    for (auto _ : state) {
        // n lies between 1 and 5000. The callers multiply it by at most 19, which gives 95,000 and
        // stays within the seeded products.
        const int n = int(sorte() % kEmbalagens) + 1;
        const auto t0 = std::chrono::steady_clock::now();
        chamar(pesquisa, n);
        tempos.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    const double chamadas = double(state.iterations());
    kalvo::bench::RegistrarPercentis(state, tempos, "us");
    // The difference is spread over the iterations; the floor of 1 avoids a division by zero.
    state.counters["comandos"] = double(c.comandosExecutados() - antes) / std::max(chamadas, 1.0);
    state.SetItemsProcessed(state.iterations());
}

QString Barra(int n)
{
    // Multiplying by 17 spreads the scans over the table: n = 5000 gives product 85,000, barcode
    // 7890000085000.
    return QStringLiteral("789%1").arg(n * 17, 10, 10, QLatin1Char('0'));
}

void PorCodigoDeBarras(benchmark::State& state)
{
    Medir(state, [](TPesquisaProduto& p, int n) {
        const QString b = Barra(n);
        benchmark::DoNotOptimize(p.LocalizarProdutoPorEntrada(b, b, QStringLiteral("2")));
    });
}
BENCHMARK(PorCodigoDeBarras)->Unit(benchmark::kMicrosecond);

void PorCodigo(benchmark::State& state)
{
    // The plain number is the product's CODIGO: n = 100 looks up product 1900.
    Medir(state, [](TPesquisaProduto& p, int n) {
        const QString c = QString::number(n * 19);
        benchmark::DoNotOptimize(p.LocalizarProdutoPorEntrada(c, c, QStringLiteral("2")));
    });
}
BENCHMARK(PorCodigo)->Unit(benchmark::kMicrosecond);

void PorEmbalagem(benchmark::State& state)
{
    // Padded to eight digits as in the seed, so each n from 1 to 5000 names an existing packaging.
    Medir(state, [](TPesquisaProduto& p, int n) {
        const QString e = QStringLiteral("DUN%1").arg(n, 8, 10, QLatin1Char('0'));
        benchmark::DoNotOptimize(p.LocalizarProdutoPorEntrada(e, e, QStringLiteral("2")));
    });
}
BENCHMARK(PorEmbalagem)->Unit(benchmark::kMicrosecond);

void CodigoQueNaoExiste(benchmark::State& state)
{
    // n is ignored. The code matches no seeded barcode, CODIGO or packaging code, so this times a
    // lookup that finds nothing.
    Medir(state, [](TPesquisaProduto& p, int) {
        benchmark::DoNotOptimize(
            p.LocalizarProdutoPorEntrada(QStringLiteral("7899999999999"), QStringLiteral("7899999999999"), {}));
    });
}
BENCHMARK(CodigoQueNaoExiste)->Unit(benchmark::kMicrosecond);

// The 50 rows the live search shows, fetched in one go: the time to the first rows.
void DescricaoComecaCom(benchmark::State& state)
{
    // Five digits of a six-digit number: n = 100 gives PRODUTO 00190, the prefix of products
    // 001900 to 001909, ten rows. The N asks for a prefix search.
    Medir(state, [](TPesquisaProduto& p, int n) {
        benchmark::DoNotOptimize(
            p.BuscarPorDescricao(QStringLiteral("PRODUTO %1").arg(n * 19 / 10, 5, 10, QLatin1Char('0')), QStringLiteral("N")));
    });
}
BENCHMARK(DescricaoComecaCom)->Unit(benchmark::kMicrosecond);

void DescricaoContem(benchmark::State& state)
{
    // The S asks for text anywhere in the description. MARCA 3 also matches MARCA 30 to 39, about
    // 11,000 rows, while MARCA 50 matches about 1,000, so the cost varies with n.
    Medir(state, [](TPesquisaProduto& p, int n) {
        benchmark::DoNotOptimize(
            p.BuscarPorDescricao(QStringLiteral("MARCA %1").arg(n % 97), QStringLiteral("S")));
    });
}
BENCHMARK(DescricaoContem)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
