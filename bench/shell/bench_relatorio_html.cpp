// HTML report of 100,000 rows x 8 columns: time from the dataset to the file on disk, and the
// peak memory of the process (the dataset included).

#include "base/Programa.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/uRelatorioHtml.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

#include <sys/resource.h>

namespace {

using namespace kalvo;

const db::TabelaMemoria& Vendas(int linhas)
{
    static std::unique_ptr<db::TabelaMemoria> t;
    if (t && t->quantidade() == linhas)
        return *t;
    t = std::make_unique<db::TabelaMemoria>();
    t->adicionarCampo(QStringLiteral("DOC"), db::TipoCampo::Inteiro);
    t->adicionarCampo(QStringLiteral("DATA"), db::TipoCampo::Data);
    t->adicionarCampo(QStringLiteral("CLIENTE"), db::TipoCampo::Texto, 60);
    t->adicionarCampo(QStringLiteral("PRODUTO"), db::TipoCampo::Texto, 60);
    t->adicionarCampo(QStringLiteral("QTD"), db::TipoCampo::Real);
    t->adicionarCampo(QStringLiteral("PRECO"), db::TipoCampo::Decimal, 15, -2);
    t->adicionarCampo(QStringLiteral("TOTAL"), db::TipoCampo::Decimal, 15, -2);
    t->adicionarCampo(QStringLiteral("VENDEDOR"), db::TipoCampo::Texto, 30);
    t->abrir();
    t->desligarControles();
    for (int i = 0; i < linhas; ++i) {
        t->acrescentar();
        t->campo(QStringLiteral("DOC")).definir(i / 4 + 1);
        t->campo(QStringLiteral("DATA")).definir(QDate(2025, 1, 1).addDays(i % 365));
        t->campo(QStringLiteral("CLIENTE")).definir(QStringLiteral("Cliente número %1 & filhos").arg(i % 997));
        t->campo(QStringLiteral("PRODUTO")).definir(QStringLiteral("Produto <%1>").arg(i % 5003));
        t->campo(QStringLiteral("QTD")).definir(1.5 + i % 7);
        t->campo(QStringLiteral("PRECO")).definirMoeda(Currency::FromScaled(100 + i % 99999, -2));
        t->campo(QStringLiteral("TOTAL")).definirMoeda(Currency::FromScaled(150 + i % 123457, -2));
        t->campo(QStringLiteral("VENDEDOR")).definir(QStringLiteral("Vendedor %1").arg(i % 12));
        t->gravar();
    }
    t->religarControles();
    return *t;
}

void Colunas(TRelatorioHtml& r)
{
    r.AddColuna(QStringLiteral("Doc"), QStringLiteral("DOC"), raDireita, QStringLiteral("inteiro"));
    r.AddColuna(QStringLiteral("Data"), QStringLiteral("DATA"), raCentro, QStringLiteral("data"));
    r.AddColuna(QStringLiteral("Cliente"), QStringLiteral("CLIENTE"));
    r.AddColuna(QStringLiteral("Produto"), QStringLiteral("PRODUTO"));
    r.AddColuna(QStringLiteral("Qtd"), QStringLiteral("QTD"), raDireita, QStringLiteral("qtd"), true);
    r.AddColuna(QStringLiteral("Preço"), QStringLiteral("PRECO"), raDireita, QStringLiteral("moeda"));
    r.AddColuna(QStringLiteral("Total"), QStringLiteral("TOTAL"), raDireita, QStringLiteral("moeda"), true);
    r.AddColuna(QStringLiteral("Vendedor"), QStringLiteral("VENDEDOR"));
}

void Medir(benchmark::State& state, bool agrupar)
{
    const auto& dados = Vendas(int(state.range(0)));
    QTemporaryDir pasta;
    DefinirPastaDoPrograma(pasta.path());
    LigacoesRelatorioHtml() = {};
    LigacoesRelatorioHtml().MostrarEspera = [](const QString&) {};
    LigacoesRelatorioHtml().FecharEspera = [] {};
    qint64 bytes = 0;
    for (auto _ : state) {
        TRelatorioHtml r(QStringLiteral("Vendas do período"));
        Colunas(r);
        if (agrupar) {
            r.DefinirGrupo(QStringLiteral("DOC"));
            r.AddGrupoColuna(QStringLiteral("Venda"), QStringLiteral("DOC"));
            r.AddGrupoColuna(QStringLiteral("Cliente"), QStringLiteral("CLIENTE"));
        }
        r.CarregarDataset(dados);
        const QString arq = r.GerarArquivo();
        bytes = QFileInfo(arq).size();
        QFile::remove(arq);
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    state.counters["arquivo_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["pico_MiB"] = double(uso.ru_maxrss) / 1024.0;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    DefinirPastaDoPrograma({});
}

void BM_RelatorioHtml(benchmark::State& state) { Medir(state, false); }
void BM_RelatorioHtmlAgrupado(benchmark::State& state) { Medir(state, true); }
BENCHMARK(BM_RelatorioHtml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelatorioHtmlAgrupado)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return kalvo::bench::Rodar(argc, argv); }
