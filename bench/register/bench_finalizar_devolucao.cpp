// The finalisation of a 100-item sale return with its NF-e of return, on a loopback server: the
// stock of each item, the customer credit, the note with its items and totals, in one atomic
// write. Reports the time of one finalisation, the statements it runs (the data layer's count)
// and the transactions it used. Needs the KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "register/credit/uDevolucaoController.h"

#include "Comparacao.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace kalvo;

namespace {

// Fills a database once, then for each pass opens a new return and times only the controller's
// finalisation of it. Two connections share the work: the data module's, whose statement counter
// is read before and after, and a monitor connection, which creates the returns and reads the
// server's transaction number. Keeping them apart leaves the set-up statements out of the count.
// The global Dados must point to the connected module before the controller runs.
constexpr int kItens = 100;

// Sale 1 of 100 products, 1,000 units each, with its authorised NFC-e.
struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    // Works inside the transaction it is given and does not commit it itself.
    void povoar(db::Transacao& tr)
    {
        tr.executarImediato(QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA, UF, CRT, NFE_SERIE, N_INICIAL_NFE) "
                                           "values (1, 'BENCH', 'SP', 3, '1', 1)"));
        tr.executarImediato(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO) values (1, 1)"));
        tr.executarImediato(QStringLiteral("insert into CFOP (CODIGO, DESCRICAO) values (1202, 'DEVOLUCAO')"));
        tr.executarImediato(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, UF) values (10, 'CLIENTE', 'SP')"));
        bench::PovoarProdutos(tr, kItens);
        tr.executarImediato(
            QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO, ID_CLIENTE) values (1, 'X', 10)"));
        // One block inserts both sets of items in a single statement. Each line is 1000 units at
        // 10, a base of 10000, and 18% of that gives the 1800 of ICMS.
        tr.executarImediato(
            QStringLiteral(
                "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, TOTAL, SITUACAO) values (:i, 1, "
                ":i, "
                ":i, 1000, 10000, 'X'); "
                "insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, CFOP, CST, BASE_ICMS, "
                "ALIQ_ICMS, "
                "VALOR_ICMS) values (:i, 7, :i, :i, 1000, 10, '5102', '000', 10000, 18, 1800); i = i + 1; end end")
                .arg(kItens));
        // The sale enters as 'X' and turns to 'F' only after its items exist. There is no where
        // clause because povoar inserts just this one sale.
        tr.executarImediato(QStringLiteral("update VENDAS_MASTER set SITUACAO = 'F'"));
        // Code 7 is what FKVENDA holds in the NFCE_DETALHE rows above; the link to sale 1 is
        // FK_VENDA here.
        tr.executarImediato(QStringLiteral("insert into NFCE_MASTER (CODIGO, FK_VENDA, SITUACAO, CHAVE) values (7, 1, "
                                           "'T', '35260111222333000181650010000000151000000011')"));
    }
};

Loja& loja()
{
    // The database is prepared on the first call, so a failure shows up through pronta and erro
    // inside the benchmark.
    static Loja l;
    return l;
}

qint64 ProximaTransacao(db::Conexao& c)
{
    return db::LerValor(c, QStringLiteral("select mon$next_transaction from mon$database")).comoInteiro();
}

// An open return of one unit of every item of the sale.
void NovaDevolucao(db::Conexao& c, int n)
{
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    tr.executarImediato(QStringLiteral("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, FK_CLIENTE, FKEMPRESA, "
                                       "SITUACAO, TIPO_DEVOLUCAO) values (%1, 1, 10, 1, 'A', 'GERA CREDITO')")
                            .arg(n));
    // Item codes are n * 1000 + i, so return 2 uses 2001 to 2100. They stay distinct between
    // returns while kItens is below 1000.
    tr.executarImediato(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                       "insert into DEVOLUCAO_DETALHE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, QTD, PRECO, "
                                       "TOTAL, FK_DEVOLUCAO_ITEM) values (%2 * 1000 + :i, %2, :i, 1, 10, 10, :i); "
                                       "i = i + 1; end end")
                            .arg(kItens)
                            .arg(n));
    // The commit must come before the finalisation, which works on another connection and could
    // not see uncommitted rows.
    tr.commit();
}

void FinalizarDevolucao(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    Dados = dados.get();
    dados->idEmpresa = 1;
    dados->idUsuario = 1;
    db::Conexao monitor;
    monitor.conectar(loja().p);
    try {
        quint64 comandos = 0;
        qint64 transacoes = 0;
        int n = 0;
        for (auto _ : state) {
            // The clock is stopped while the return is created and the counters are read, and
            // again after the call while they are compared.
            state.PauseTiming();
            NovaDevolucao(monitor, ++n);
            TDevolucaoController c;
            const quint64 antes = dados->Conexao().comandosExecutados();
            const qint64 tAntes = ProximaTransacao(monitor);
            state.ResumeTiming();
            const TResultadoDevolucao r = c.FinalizarDevolucaoVenda(n, dfGeraCredito, true);
            state.PauseTiming();
            if (r.CodigoNFe < 1)
                state.SkipWithError("sem NF-e");
            comandos += dados->Conexao().comandosExecutados() - antes;
            // For example, a reading of 51 before and 53 after gives 53 - 51 - 1 = 1 transaction
            // for the finalisation. The number is server-wide, so other activity on the server
            // would be counted too.
            transacoes += ProximaTransacao(monitor) - tAntes - 1; // the monitor's own read
            state.ResumeTiming();
        }
        state.counters["comandos_por_finalizacao"] = double(comandos) / double(state.iterations());
        state.counters["transacoes_por_finalizacao"] = double(transacoes) / double(state.iterations());
        state.counters["itens"] = kItens;
    } catch (const std::exception& erro) {
        state.SkipWithError(erro.what());
    }
    // Reached after a normal run and after a caught exception, so the global does not keep
    // pointing at the module once dados is destroyed.
    Dados = nullptr;
}
// A fixed count also keeps the library from calling the function again to find a suitable number
// of passes. Each call restarts n at 1 and would insert the same return codes again. Five passes
// return 5 of the 1000 units sold per item.
BENCHMARK(FinalizarDevolucao)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv, {});
}
