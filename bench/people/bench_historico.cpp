// The detailed purchase history over 100,000 finished entry notes of 2,000 suppliers (two
// items each), on a loopback server: the select the history window runs for every supplier
// and no period, largest note first, with every row read. Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh; the store database is built from db/ like kalvo-db does.

#include "BancoDoBench.h"
#include "people/uHistoricoVendas.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include "Comparacao.h"

#include <benchmark/benchmark.h>

using namespace kalvo;

namespace {

struct Compras : bench::BancoDoBench {
    Compras()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    void povoar(db::Transacao& tr)
    {
        // Rows made by the server itself, run as they stand (their PSQL variables are not
        // parameters).
        tr.executarImediato(
            QStringLiteral("execute block as declare k integer = 1; begin while (k <= 2000) do begin "
                           "insert into PESSOA (CODIGO, RAZAO, CLI, FORN) values (:k, 'FORNECEDOR ' || :k, 'N', 'S'); "
                           "k = k + 1; end end"));
        tr.executarImediato(QStringLiteral(
            "execute block as declare k integer = 1; begin while (k <= 300) do begin "
            "insert into PRODUTO (CODIGO, DESCRICAO) values (:k, 'PRODUTO ' || :k); k = k + 1; end end"));
        tr.executarImediato(QStringLiteral(
            "execute block as declare k integer = 1; begin while (k <= 100000) do begin "
            "insert into COMPRA (ID, STATUS, FORNECEDOR, DTEMISSAO, DTENTRADA, NR_NOTA, MODELO, SERIE, SUBTOTAL, TOTAL) "
            "values (:k, case mod(:k, 10) when 0 then 'A' else 'F' end, 1 + mod(:k, 2000), current_date - mod(:k, 900), "
            "current_date - mod(:k, 900) + 2, :k, '55', '1', 10 + mod(:k, 500), 10 + mod(:k, 500)); "
            "insert into COMPRA_ITENS (ID, FK_COMPRA, ITEM, FK_PRODUTO, DESCRICAO, QTD, VL_UNITARIO, VL_ITEM) "
            "values (2 * :k, :k, 1, 1 + mod(:k, 300), case mod(:k, 3) when 0 then '' else 'ITEM ' || :k end, 1, 5, 5); "
            "insert into COMPRA_ITENS (ID, FK_COMPRA, ITEM, FK_PRODUTO, QTD, VL_UNITARIO, VL_ITEM) "
            "values (2 * :k + 1, :k, 2, 1 + mod(:k + 7, 300), 2, 2.5, 5); k = k + 1; end end"));
    }
};

Compras& compras()
{
    static Compras c;
    return c;
}

void HistoricoDeComprasDetalhado(benchmark::State& state)
{
    if (!compras().pronta) {
        state.SkipWithError(compras().erro.c_str());
        return;
    }
    db::Conexao c;
    c.conectar(compras().p);
    db::Transacao tr(c, db::OpcoesTransacao::Leitura());
    TFiltrosHistorico f;
    f.vtipo = QStringLiteral("3");
    f.ordem = QStringLiteral("VALOR");
    f.detalhado = true;
    const TConsultaHistorico consulta = ConsultaDoHistorico(f);
    std::size_t linhas = 0;
    for (auto _ : state) {
        tr.iniciar();
        db::Consulta q(tr, consulta.sql);
        for (int i = 0; i < consulta.parametros.size(); ++i)
            q.param(i, consulta.parametros[i]);
        q.executar();
        linhas = 0;
        for (; !q.eof(); q.proximo()) {
            benchmark::DoNotOptimize(q.campo(8).comoTexto());
            ++linhas;
        }
        tr.commit();
    }
    state.counters["linhas"] = double(linhas);
}
BENCHMARK(HistoricoDeComprasDetalhado)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
