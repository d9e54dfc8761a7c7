// "F2 · Gravar" of a 200-item NF-e on a loopback server, in the regime of the Gravar: every item
// takes its share of the header's freight and is posted with its taxes, the note is totalled and
// its stock written off. Reports the time of one save, the statements it runs (the data layer's
// count) and the transactions it used. Needs the KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "nfe_form/uEditorNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include "Comparacao.h"

#include <benchmark/benchmark.h>

#include <QVariant>
#include <memory>

using namespace kalvo;

namespace {

// Number of products, of note rows, and the itens counter in the report.
constexpr int kItens = 200;

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    void povoar(db::Transacao& tr)
    {
        // CRT 3 is the normal tax regime, so the rows carry a CST and an ICMS rate.
        // BAIXAR_ESTOQUE_NFE is set to S to bring the stock write-off into the save.
        tr.executarImediato(
            QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA, UF, CRT, NFE_SERIE, BAIXAR_ESTOQUE_NFE) "
                           "values (1, 'BENCH', 'SP', 3, '1', 'S')"));
        tr.executarImediato(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA) values (1)"));
        tr.executarImediato(QStringLiteral("insert into TABELA_ICMS (ORIGEM, SP) values ('SP', 18)"));
        tr.executarImediato(QStringLiteral("insert into CFOP (CODIGO, DESCRICAO, ATIVO) values (5102, 'VENDA', 'S')"));
        // The federal rate is text with a decimal comma, not a number. The code 22021000 is the
        // key that the products and the note rows repeat.
        tr.executarImediato(
            QStringLiteral("insert into IBPT (CODIGO, NACIONALFEDERAL, ESTADUAL) values ('22021000', '13,45', '18')"));
        tr.executarImediato(
            QStringLiteral("insert into PESSOA (CODIGO, EMPRESA, RAZAO, UF, CLI) values (1, 1, 'CLIENTE', 'SP', 'S')"));
        bench::PovoarProdutos(tr, kItens);
        // There is no where clause: all the products just created get the same NCM, CST and rate
        // as the note rows.
        tr.executarImediato(QStringLiteral("update PRODUTO set NCM = '22021000', CSTICMS = '000', ALIQ_ICM = 18"));
        // The freight of 10 is also the starting value of the counter in the benchmark, so the
        // first pass already writes a different one.
        tr.executarImediato(
            QStringLiteral("insert into NFE_MASTER (CODIGO, FKEMPRESA, SERIE, NUMERO, SITUACAO, FINALIDADE, "
                           "MOVIMENTO, CFOP, ID_CLIENTE, FRETE) values (1, 1, '1', 1, '1', '0', 'S', 5102, 1, 10)"));
        // Row i sells product i, 2 units at 10, which gives the 20 in TOTAL. All 200 rows belong
        // to note 1.
        tr.executarImediato(QStringLiteral("execute block as declare i integer = 1; begin "
                                           "while (i <= %1) do begin "
                                           "insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, QTD, PRECO, "
                                           "TOTAL, CST, CFOP, NCM, ALIQ_ICMS, "
                                           "DESCRICAO, UNIDADE) values (:i, 1, :i, :i, 2, 10, 20, '000', '5102', "
                                           "'22021000', 18, 'PRODUTO', 'UN'); "
                                           "i = i + 1; end end")
                                .arg(kItens));
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

// Firebird numbers transactions in one sequence per database, and this reads the next number. The
// reading needs a transaction of its own and so moves the sequence too, which the caller has to
// take off.
qint64 ProximaTransacao(db::Conexao& c)
{
    return db::LerValor(c, QStringLiteral("select mon$next_transaction from mon$database")).comoInteiro();
}

// Saves the same 200-item note over and over. Each pass changes the freight and reads the counters
// with the clock stopped, so only Gravar is timed.
void GravarNota(benchmark::State& state)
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
    // A second connection, so that the monitoring reads are neither counted among the editor's
    // statements nor run inside its transactions.
    db::Conexao monitor;
    monitor.conectar(loja().p);
    try {
        TEditorNFe editor(*dados);
        editor.Abrir(1);
        editor.FormCreate();
        editor.FormActivate();
        editor.FormShow();
        quint64 comandos = 0;
        qint64 transacoes = 0;
        int frete = 10;
        for (auto _ : state) {
            state.PauseTiming();
            auto& v = editor.qryVenda();
            // The edit is posted before the counters are read, so its own statements do not enter
            // the figures. Over the five passes the freight goes from 11 to 15.
            v.editar();
            v.campo(QStringLiteral("FRETE")).definir(++frete); // every save spreads a new value
            v.gravar();
            // A running total for the connection; the cost of a save is the difference between two
            // readings.
            const quint64 antes = dados->Conexao().comandosExecutados();
            const qint64 tAntes = ProximaTransacao(monitor);
            state.ResumeTiming();
            if (!editor.Gravar())
                state.SkipWithError("F2 recusado");
            state.PauseTiming();
            comandos += dados->Conexao().comandosExecutados() - antes;
            // With readings of 100 and 104, the difference of 4 includes one reading, so the save
            // used 3. The figure holds only while nothing else uses this database.
            transacoes += ProximaTransacao(monitor) - tAntes - 1; // the monitor's own read
            state.ResumeTiming();
        }
        // Averages per save, taken after the loop, when iterations() has its final value.
        state.counters["comandos_por_gravacao"] = double(comandos) / double(state.iterations());
        state.counters["transacoes_por_gravacao"] = double(transacoes) / double(state.iterations());
        state.counters["itens"] = kItens;
    } catch (const std::exception& erro) {
        state.SkipWithError(erro.what());
    }
    // Released while Dados still points to a live object, in the reverse of the order of creation.
    LiberarDMEstoque();
    Dados = nullptr;
}
BENCHMARK(GravarNota)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv, {});
}
