// The movement history of a product with 100,000 sale items and 10,000 NF-e and NFC-e items on
// a loopback server: the window opened on it (the seven lists, summaries and totals), and the
// printed history built and written as HTML. Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "Comparacao.h"
#include "catalogue/historico/uProdutoCardex.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "shell/uRelatorioHtml.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLabel>

#include <memory>

using namespace kalvo;

namespace {

// Times two uses of one product's movement window against a database filled once per run. The
// filled store is a function static shared by both benchmarks, so its cost falls outside their
// loops. Each benchmark first checks that the store is ready, then opens a session that connects a
// data module and publishes it through the global Dados. One benchmark builds and destroys the
// window in each pass; the other opens it once and times the report alone.
constexpr int kVendas = 100000;
constexpr int kNotas = 5000; // of each kind

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    // The blocks run in order, since the later rows refer to company, client and product 1 of the
    // first. Ten items share a sale: item 17 gets FKVENDA 17 - mod(16, 10) = 11, and master 11 was
    // inserted in the pass where i was 11. That gives 10,000 sales for the 100,000 items.
    void povoar(db::Transacao& tr)
    {
        // On the server: this many single inserts from here would time the network.
        const QString blocos[] = {
            QStringLiteral("execute block as begin "
                           "insert into EMPRESA (CODIGO, RAZAO) values (1, 'LOJA'); "
                           "insert into PESSOA (CODIGO, RAZAO) values (1, 'CLIENTE'); "
                           "insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, QTD_ATUAL) values (1, 'CAFE', "
                           "'7891000100103', 10); end"),
            QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "if (mod(i, 10) = 1) then insert into VENDAS_MASTER (CODIGO, DATA_EMISSAO, ID_CLIENTE, "
                           "SITUACAO) values (:i, dateadd(mod(:i, 365) day to date '2026-01-01'), 1, 'F'); "
                           "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, VALOR_ITEM, TOTAL) "
                           "values (:i, :i - mod(:i - 1, 10), 1, 1, 7.5, 7.5); i = i + 1; end end")
                .arg(kVendas),
            QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into NFE_MASTER (CODIGO, NUMERO, SITUACAO, MOVIMENTO, DATA_EMISSAO, ID_EMITENTE) "
                           "values (:i, :i, '2', 'S', date '2026-06-01', 1); "
                           "insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL) "
                           "values (:i, :i, 1, 1, 2, 10, 20); "
                           "insert into NFCE_MASTER (CODIGO, NUMERO, SITUACAO, DATA_EMISSAO) "
                           "values (:i, :i, 'T', date '2026-06-01'); "
                           "insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM) "
                           "values (:i, :i, 1, 1, 1, 9, 9); i = i + 1; end end")
                .arg(kNotas),
        };
        for (const QString& b : blocos)
            tr.executarImediato(b);
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

struct Sessao {
    std::unique_ptr<TDados> dados = std::make_unique<TDados>();
    Sessao()
    {
        qputenv("KALVO_HOME", QFile::encodeName(loja().dir.path()));
        dados->Conexao().conectar(loja().p);
        dados->idEmpresa = 1;
        // Dados borrows the object that the unique_ptr owns, so the session must outlive each
        // window opened under it.
        Dados = dados.get();
        // An empty viewer keeps the report from being displayed during the benchmark.
        LigacoesRelatorioHtml().Exibir = [](const QString&, const QString&, std::function<void()>) {};
    }
    ~Sessao()
    {
        LigacoesRelatorioHtml() = {};
        // The destructor body runs before the members are destroyed, so the global is cleared
        // while the data module still exists.
        Dados = nullptr;
    }
};

void AbrirAJanela(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    Sessao s;
    for (auto _ : state) {
        TFrmCardex f;
        // The product is set before show(), so the window has it when it opens.
        f.iCodProd = 1;
        f.show();
        benchmark::DoNotOptimize(f.lblSecao->text());
    }
}
BENCHMARK(AbrirAJanela)->Iterations(5)->Unit(benchmark::kMillisecond);

void HistoricoImpresso(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    // Declared before the window, so the window is destroyed first, with Dados still set.
    Sessao s;
    TFrmCardex f;
    f.iCodProd = 1;
    f.show();
    for (auto _ : state) {
        const QString arquivo = f.GerarRelatorioHTML();
        // Deleting the file is kept out of the measured time.
        state.PauseTiming();
        QFile::remove(arquivo);
        state.ResumeTiming();
    }
}
BENCHMARK(HistoricoImpresso)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed; a value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kalvo::bench::Rodar(argc, argv);
}
