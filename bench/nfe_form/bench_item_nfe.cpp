// One NF-e item post in the editor on a loopback server with 100,000 products: the product
// copy, the taxes, the write and commit, the totals and the natureza. Reports p50/p95 of one
// post and the statements it runs (the data layer's count). Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "nfe_form/uEditorNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"

#include "Comparacao.h"

#include <benchmark/benchmark.h>

#include <QVariant>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace kalvo;

namespace {

// Upper limit for the product codes, in the filling loop and in the choice of product for each
// item.
constexpr int kProdutos = 100000;
// A note is left behind after this many items, so the cost of totalling it does not keep growing
// through the run.
constexpr int kItensPorNota = 100;

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    void povoar(db::Transacao& tr)
    {
        tr.executarImediato(QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA, UF, CRT, NFE_SERIE) values (1, 'BENCH', 'SP', 3, '1')"));
        tr.executarImediato(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA) values (1)"));
        tr.executarImediato(QStringLiteral("insert into TABELA_ICMS (ORIGEM, SP) values ('SP', 18)"));
        tr.executarImediato(QStringLiteral("insert into CFOP (CODIGO, DESCRICAO, ATIVO) values (5102, 'VENDA', 'S')"));
        tr.executarImediato(QStringLiteral("insert into IBPT (CODIGO, NACIONALFEDERAL, ESTADUAL) values ('22021000', '13,45', '18')"));
        tr.executarImediato(QStringLiteral("insert into PESSOA (CODIGO, EMPRESA, RAZAO, UF, CLI) values (1, 1, 'CLIENTE', 'SP', 'S')"));
        // Codes run from 1 without gaps, so any number up to the limit finds a product. Product 42
        // becomes PRODUTO 000042 with the 13-digit barcode 7890000000042. The stock of 1000000 is
        // far above the 2 units each item takes.
        tr.executarImediato(QStringLiteral(
            "execute block as declare i integer = 1; begin "
            "while (i <= %1) do begin "
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, PR_VENDA, QTD_ATUAL, ATIVO, UNIDADE, NCM, CSTICMS, "
            "ALIQ_ICM, ALIQ_PIS, ALIQ_COF, CSTS) values "
            "(:i, 1, 'PRODUTO ' || lpad(:i, 6, '0'), '789' || lpad(:i, 10, '0'), 10, 1000000, 'S', 'UN', '22021000', '000', "
            "18, 1.65, 7.6, '01'); "
            "i = i + 1; end end").arg(kProdutos));
    }
};

// The 100,000 products are inserted on the first call only and shared after that.
Loja& loja()
{
    static Loja l;
    return l;
}

// Each pass appends one item through the editor's own dataset, so whatever the editor does on
// posting is part of the time. Opening a new note is left out of it.
void PostarItem(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    Dados = dados.get();
    dados->idEmpresa = 1;
    dados->qryEmpresa().abrir();
    dados->qryConfig().param(QStringLiteral("ID"), 1);
    dados->qryConfig().abrir();
    CriarDMEstoque();
    try {
        TEditorNFe editor(*dados);
        std::vector<double> micros;
        quint64 comandos = 0;
        int n = 0, nota = 0;
        for (auto _ : state) {
            // True at n = 0, so the first pass creates note 1 before any item is posted, and again
            // at 100, 200 and so on. The clock stops for the whole block.
            if (n % kItensPorNota == 0) {
                state.PauseTiming();
                ++nota;
                // A transaction of its own, committed before Abrir, so that the editor can see the
                // new note. The one %1 value fills both CODIGO and NUMERO.
                db::Transacao tr(dados->Conexao(), db::OpcoesTransacao::Gravacao());
                tr.iniciar();
                tr.executarImediato(QStringLiteral("insert into NFE_MASTER (CODIGO, FKEMPRESA, SERIE, NUMERO, SITUACAO, "
                                                   "FINALIDADE, MOVIMENTO, CFOP, ID_CLIENTE) values (%1, 1, '1', %1, '1', '0', "
                                                   "'S', 5102, 1)")
                                        .arg(nota));
                tr.commit();
                // The form's events are run again for each note, since the editor object is kept.
                editor.Abrir(nota);
                editor.FormCreate();
                editor.FormActivate();
                editor.FormShow();
                state.ResumeTiming();
            }
            ++n;
            // Read before the clock starts, as the matching reading below comes after it stops.
            const quint64 antes = dados->Conexao().comandosExecutados();
            const auto t0 = std::chrono::steady_clock::now();
            auto& i = editor.qryItem();
            i.acrescentar();
            // Steps through the catalogue instead of taking neighbours: n = 1 gives product 38, n
            // = 2 gives 75. The remainder plus 1 stays between 1 and 100000, and over 500 items
            // the last is 18501, so no product repeats.
            i.campo(QStringLiteral("ID_PRODUTO")).definir(n * 37 % kProdutos + 1);
            i.campo(QStringLiteral("QTD")).definir(2);
            // The post sets off the work being measured; the lines before it only fill the row.
            i.gravar();
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            comandos += dados->Conexao().comandosExecutados() - antes;
        }
        std::sort(micros.begin(), micros.end());
        // Picks a position in the sorted samples: with 500 of them p50 is index 250 and p95 index
        // 475. The min keeps a fraction of 1 from going past the end.
        auto percentil = [&](double f) { return micros[std::min(micros.size() - 1, size_t(f * double(micros.size())))]; };
        state.counters["p50_us"] = percentil(0.50);
        state.counters["p95_us"] = percentil(0.95);
        state.counters["comandos_por_item"] = double(comandos) / double(micros.size());
        state.SetItemsProcessed(state.iterations());
    } catch (const std::exception& erro) {
        state.SkipWithError(erro.what());
    }
    // Runs after a standard exception as well, and before Dados is cleared.
    LiberarDMEstoque();
    Dados = nullptr;
}
// The fixed 500 passes make five notes of 100 items.
BENCHMARK(PostarItem)->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return kalvo::bench::Rodar(argc, argv, {}); }
