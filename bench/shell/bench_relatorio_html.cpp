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


namespace {

using namespace kalvo;

// Keeps one table in a static, since the benchmark library may call a benchmark several times
// while it settles the iteration count. The reference returned stays valid only until a call with
// another row count, which replaces the table.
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
        // Four rows in a run share a document: i = 0 to 3 give 1, i = 4 gives 2. In the grouped
        // benchmark 100,000 rows therefore make 25,000 groups.
        t->campo(QStringLiteral("DOC")).definir(i / 4 + 1);
        t->campo(QStringLiteral("DATA")).definir(QDate(2025, 1, 1).addDays(i % 365));
        // The ampersand here and the angle brackets in the product name are reserved in HTML, so
        // the text columns carry characters that need escaping.
        t->campo(QStringLiteral("CLIENTE")).definir(QStringLiteral("Cliente número %1 & filhos").arg(i % 997));
        t->campo(QStringLiteral("PRODUTO")).definir(QStringLiteral("Produto <%1>").arg(i % 5003));
        t->campo(QStringLiteral("QTD")).definir(1.5 + i % 7);
        t->campo(QStringLiteral("PRECO")).definirMoeda(Currency::FromScaled(100 + i % 99999, -2));
        // TOTAL runs on its own cycle and is not QTD times PRECO: row 1 has quantity 2.5, scaled
        // price 101 and scaled total 151.
        t->campo(QStringLiteral("TOTAL")).definirMoeda(Currency::FromScaled(150 + i % 123457, -2));
        t->campo(QStringLiteral("VENDEDOR")).definir(QStringLiteral("Vendedor %1").arg(i % 12));
        t->gravar();
    }
    t->religarControles();
    return *t;
}

// The second argument of each call must be a field name that Vendas creates.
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

// The process's peak resident size (VmHWM), which ZerarPico brings down to the current size.
double PicoMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmHWM:   204800 kB" loses its label, its first word is taken as kB, and the
    // division gives 200 MiB.
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Linux resets the peak when "5" is written to this file. If it cannot be opened nothing changes,
// and a higher peak from an earlier run stays in the figures of Medir.
void ZerarPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void Medir(benchmark::State& state, bool agrupar)
{
    const auto& dados = Vendas(int(state.range(0)));
    // The process with the dataset loaded: what the report adds is the rest of the peak.
    ZerarPico();
    // Read right after the reset, so it is the baseline that is later subtracted from the peak.
    const double antes = PicoMiB();
    QTemporaryDir pasta;
    // The program folder points into the temporary directory only during the run; it is cleared at
    // the end because the directory goes away with pasta.
    DefinirPastaDoPrograma(pasta.path());
    // Drops hooks left by other code, then makes the waiting message do nothing.
    LigacoesRelatorioHtml() = {};
    LigacoesRelatorioHtml().MostrarEspera = [](const QString&) {};
    LigacoesRelatorioHtml().FecharEspera = [] {};
    qint64 bytes = 0;
    for (auto _ : state) {
        // A new report each time, so building the columns, loading, writing and removing the file
        // are all timed.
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
    const double pico = PicoMiB();
    state.counters["arquivo_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["pico_MiB"] = pico;
    state.counters["com_dados_MiB"] = antes;
    state.counters["relatorio_MiB"] = pico - antes;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    DefinirPastaDoPrograma({});
}

void BM_RelatorioHtml(benchmark::State& state) { Medir(state, false); }
void BM_RelatorioHtmlAgrupado(benchmark::State& state) { Medir(state, true); }
// The grouped run comes last with the same 100,000 rows, so it reuses the table already built.
BENCHMARK(BM_RelatorioHtml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelatorioHtmlAgrupado)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return kalvo::bench::Rodar(argc, argv); }
