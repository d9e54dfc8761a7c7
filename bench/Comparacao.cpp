/*
 * Runs the registered benchmarks through a reporter that records times on their way to the
 * display, then prints the ratio of each requested pair. Rodar drives the sequence: it reads the
 * output format, lets the library parse its flags, runs, and looks up both names of each Razao in
 * the times Coletor kept. The failure flag Coletor raises on the way decides the exit code.
 */
#include "Comparacao.h"

#include <QStandardPaths>
#include <QString>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>

namespace kalvo::bench {

namespace {

// Passes everything to the reporter the flags chose, keeping the seconds per iteration.
class Coletor : public benchmark::BenchmarkReporter {
public:
    explicit Coletor(benchmark::BenchmarkReporter* saida) : saida_(saida) {}

    // A false result tells the library not to run, so the inner reporter's answer is passed back.
    bool ReportContext(const Context& c) override { return saida_->ReportContext(c); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // A failed run leaves no time under its name, so a ratio that needs it is skipped
            // later, while the flag still makes the program exit with 1.
            if (r.error_occurred) {
                falhou = true;
                continue;
            }
            if (r.iterations <= 0)
                continue;
            // Repetitions also yield mean and deviation rows, which are dropped. A median replaces
            // a stored single run, while a plain run is stored only under a new name: BM_X/50
            // followed by BM_X/100 leaves BM_X with the time at 50.
            const bool mediana = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !mediana)
                continue;
            // By function (its first argument) and by the run's whole name ("BM_X/50").
            for (const std::string& nome : {r.run_name.function_name, r.run_name.str()})
                if (mediana || !segundos.count(nome))
                    segundos[nome] = r.real_accumulated_time / double(r.iterations);
        }
        saida_->ReportRuns(runs);
    }
    void Finalize() override { saida_->Finalize(); }

    std::map<std::string, double> segundos;
    bool falhou = false;

private:
    benchmark::BenchmarkReporter* saida_;
};

// JSON or CSV on stdout must stay parseable, so the ratios go to stderr then.
bool SaidaEmTabela(int argc, char** argv)
{
    const char* const chave = "--benchmark_format=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], chave, std::strlen(chave)) == 0)
            return std::strcmp(argv[i] + std::strlen(chave), "console") == 0;
    return true;
}

} // namespace

bool TemFerramenta(const QString& programa)
{
    if (!QStandardPaths::findExecutable(programa).isEmpty())
        return true;
    std::cerr << programa.toStdString() << " não encontrado: a comparação com ele fica de fora" << std::endl;
    return false;
}

int Rodar(int argc, char** argv, const std::vector<Razao>& razoes)
{
    // Read before Initialize, which removes the flags it recognises from argv.
    const bool tabela = SaidaEmTabela(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Coletor coletor(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&coletor);
    benchmark::Shutdown();

    std::FILE* saida = tabela ? stdout : stderr;
    // Flushed first so that the table comes out ahead of the ratios even when those go to stderr.
    std::fflush(stdout);
    for (const Razao& r : razoes) {
        const auto nosso = coletor.segundos.find(r.nosso);
        const auto par = coletor.segundos.find(r.par);
        if (nosso == coletor.segundos.end() || par == coletor.segundos.end() || par->second <= 0)
            continue; // filtered out, failed, or its peer is missing
        // Both times are reduced to one item first: 2 ms for 100 items against 5 ms for 50 is 0.02
        // over 0.1, so 0.2.
        const double razao = (nosso->second / r.itensPorIteracaoNosso) / (par->second / r.itensPorIteracaoPar);
        std::fprintf(saida, "razão %s: %.3g\n", r.rotulo.c_str(), razao);
    }
    std::fflush(saida);
    return coletor.falhou ? 1 : 0;
}

} // namespace kalvo::bench
