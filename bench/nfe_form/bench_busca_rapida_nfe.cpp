// The NF-e editor's quick entry list over 100,000 products on a loopback server: the
// description search the pane runs at each keystroke of a word, starting with and containing
// (PESQUISA_POR_PARTE), through the list's own statement and parameters. Reports p50/p95 of one
// keystroke's search, until its rows (the first 20 shown among them) are in memory. Needs the
// KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "nfe_form/uRegrasLancamentoRapidoNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"

#include "Comparacao.h"
#include "Percentis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace kalvo;

namespace {

constexpr int kProdutos = 100000;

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
        tr.executarImediato(
            QStringLiteral(
                "execute block as declare i integer = 1; begin "
                "while (i <= %1) do begin "
                "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, REFERENCIA, PR_VENDA, QTD_ATUAL, ATIVO) "
                "values "
                "(:i, 1, 'PRODUTO ' || lpad(:i, 6, '0') || ' MARCA ' || mod(:i, 97), '789' || lpad(:i, 10, '0'), "
                "'REF' || :i, 10, 5, 'S'); "
                "i = i + 1; end end")
                .arg(kProdutos));
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

// Each keystroke of the word is one search, as the product box's change event runs it.
void Digitar(benchmark::State& state, const QString& palavra, const char* pesquisaPorParte)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    db::Conexao c;
    c.conectar(loja().p);
    db::Transacao leitura(c, db::OpcoesTransacao::Leitura());
    db::ConsultaDados lista(leitura);
    const QString sql = SqlDaBuscaPorDescricaoNFe(SqlDaBuscaDeProduto(QStringLiteral("S")));
    std::vector<double> tempos;
    double linhas = 0;
    int tecla = 0;
    for (auto _ : state) {
        const QString texto = palavra.left(tecla % palavra.size() + 1);
        ++tecla;
        const auto t0 = std::chrono::steady_clock::now();
        const TParametrosDaBuscaNFe par = ParametrosPorDescricao(texto, QLatin1String(pesquisaPorParte));
        lista.fechar();
        lista.definirSql(sql);
        lista.param(QStringLiteral("EMP"), 1);
        lista.param(QStringLiteral("DESCRICAO"), par.Descricao);
        lista.param(QStringLiteral("REF"), par.Ref);
        lista.abrir();
        tempos.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        linhas += lista.quantidade();
    }
    kalvo::bench::RegistrarPercentis(state, tempos, "us");
    state.counters["linhas"] = linhas / std::max<double>(double(state.iterations()), 1);
    state.SetItemsProcessed(state.iterations());
}

void DescricaoComecaCom(benchmark::State& state)
{
    Digitar(state, QStringLiteral("PRODUTO 0912"), "N");
}
BENCHMARK(DescricaoComecaCom)->Unit(benchmark::kMicrosecond);

void DescricaoContem(benchmark::State& state)
{
    Digitar(state, QStringLiteral("MARCA 55"), "S");
}
BENCHMARK(DescricaoContem)->Unit(benchmark::kMicrosecond);

// A word nothing contains: the search reads every product of the company.
void DescricaoContemNada(benchmark::State& state)
{
    Digitar(state, QStringLiteral("XYZW"), "S");
}
BENCHMARK(DescricaoContemNada)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
