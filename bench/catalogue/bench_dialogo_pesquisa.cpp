// The product search dialog over 100,000 products on a loopback server: a 10-character text
// typed one key at a time for code, barcode and description (each key runs the search and
// fills the list), p50/p95 per key; and the first list, without text. Needs the KALVO_FB_*
// variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "catalogue/telas/uFrmPesquisaProduto.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include "Comparacao.h"
#include "Percentis.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace kalvo;

namespace {

constexpr int kProdutos = 100000;

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    // Varies the rows by remainder. Product 7 gets company 2, 'LAPIS PRETO 7', barcode
    // '7890000000007', group 7, price 3.5 and ATIVO 'N', since every seventh product is inactive.
    void povoar(db::Transacao& tr)
    {
        // One block on the server: 100,000 single inserts from here would time the network.
        db::Consulta q(tr,
                       QStringLiteral(
                           "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, GRUPO, PR_VENDA, ATIVO) values "
                           "(:i, 1 + mod(:i, 2), decode(mod(:i, 5), 0, 'CANETA AZUL ', 1, 'CADERNO 96 FOLHAS ', "
                           "2, 'LAPIS PRETO ', 3, 'BORRACHA BRANCA ', 'REGUA 30 CM ') || :i, "
                           "'789' || lpad(:i, 10, '0'), mod(:i, 50), :i * 0.5, iif(mod(:i, 7) = 0, 'N', 'S')); "
                           "i = i + 1; end end")
                           .arg(kProdutos),
                       db::Consulta::Modo::Bruto);
        q.executar();
    }
};

Loja& loja()
{
    // One database serves both benchmarks, so the 100,000 rows are inserted once.
    static Loja l;
    return l;
}

struct Sessao {
    std::unique_ptr<TDados> dados = std::make_unique<TDados>();
    Sessao()
    {
        dados->Conexao().conectar(loja().p);
        Dados = dados.get();
    }
    // Clears the global before the module it points to is destroyed.
    ~Sessao() { Dados = nullptr; }
};

// Indexed by the benchmark argument, which also goes into f.idx, so the order must follow the
// fields. 12345 is an existing code while 123451 is past the last one; the third text begins the
// description of one product in five.
const char* const kTextos[] = {"1234512345", "7890001234", "CANETA AZU"};

void TeclaNaPesquisa(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    Sessao s;
    TfrmPesquisaProduto f;
    f.idx = int(state.range(0));
    f.show();
    const QString texto = QString::fromLatin1(kTextos[state.range(0)]);
    std::vector<double> micros;
    int linhas = 0;
    for (auto _ : state) {
        // Emptied outside the per-key clock. It also ensures the first setText is a real change,
        // since QLineEdit signals only when the text differs.
        f.edtLoc->clear();
        for (int n = 1; n <= texto.size(); ++n) {
            // The library times a whole pass of ten keys, so each key gets its own clock: 20
            // passes give 200 samples.
            const auto t0 = std::chrono::steady_clock::now();
            f.edtLoc->setText(texto.left(n)); // runs the search as a key would
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            linhas += f.DBGrideh1->rowCount();
        }
    }
    kalvo::bench::RegistrarPercentis(state, micros, "us");
    // An average over the keys typed, from one character up to ten.
    state.counters["linhas_por_tecla"] = double(linhas) / double(micros.size());
    state.SetItemsProcessed(int64_t(micros.size()));
}
// The range must match the entries of kTextos; a further field needs a text of its own.
BENCHMARK(TeclaNaPesquisa)
    ->ArgName("campo") // 0 code, 1 barcode, 2 description
    ->DenseRange(0, 2)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void PrimeiraLista(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    Sessao s;
    TfrmPesquisaProduto f;
    // Shown before the loop, so whatever showing costs stays out of the samples.
    f.show();
    std::vector<double> micros;
    // With 50 samples, p50 is the one at index 25 and p95 the one at index 47 after sorting.
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f.Pesquisar();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    kalvo::bench::RegistrarPercentis(state, micros, "us");
    // The rows left in the list by the last search.
    state.counters["linhas"] = f.DBGrideh1->rowCount();
}
BENCHMARK(PrimeiraLista)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Lets the bench run without a display; it has to come before QApplication, and a platform
    // already chosen is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kalvo::bench::Rodar(argc, argv);
}
