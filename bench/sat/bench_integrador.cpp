// A command's round trip through the MF-e Integrador's folders with the fake Integrador
// process, while 0, 100 or 1,000 stale answers of other sessions lie in the output folder:
// once with the exchange's own pauses (what the operator waits), once with them cut to a
// moment (what the search of the folder costs us).

#include "IntegradorFalso.h"

#include "sat/integrator/KvIntegrador.h"

#include <QFile>
#include <QThread>
#include <benchmark/benchmark.h>
#include <filesystem>

#include "Comparacao.h"

namespace {

using namespace kalvo;

// The fake process: named by KALVO_INTEGRADOR_FALSO, else the copy the build puts beside this program.
void AcharIntegradorFalso()
{
    if (!qEnvironmentVariableIsEmpty("KALVO_INTEGRADOR_FALSO"))
        return;
    std::error_code erro;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", erro);
    if (!erro)
        qputenv("KALVO_INTEGRADOR_FALSO", (exe.parent_path() / "kalvo_integrador_falso").string().c_str());
}

bool GravarAlheias(const QString& pasta, int quantas)
{
    for (int n = 0; n < quantas; ++n) {
        QFile f(pasta + QStringLiteral("alheia-%1.xml").arg(n));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(
            QStringLiteral("<Integrador>\r\n<Identificador><Valor>%1</Valor></Identificador>\r\n"
                           "<IntegradorResposta><Codigo>AP</Codigo><Valor>Arquivo processado</Valor>"
                           "</IntegradorResposta>\r\n<Resposta><retorno>%1|06000|0000|Emitido com sucesso|||</retorno>"
                           "</Resposta>\r\n</Integrador>\r\n")
                .arg(1000000 + n)
                .toLatin1());
    }
    return true;
}

void IdaEVolta(benchmark::State& state, bool pausasReais)
{
    AcharIntegradorFalso();
    teste::IntegradorFalso falso;
    if (!falso.Iniciar({QStringLiteral("retorno 123|08000|SAT em operação")})) {
        state.SkipWithError("o Integrador falso não começou");
        return;
    }
    if (!GravarAlheias(falso.Saida(), int(state.range(0)))) {
        state.SkipWithError("respostas alheias não gravadas");
        return;
    }
    TKvIntegrador integrador;
    integrador.SetPastaInput(falso.Entrada());
    integrador.SetPastaOutput(falso.Saida());
    if (!pausasReais)
        integrador.ComandoIntegrador().Relogio.Pausa = [](int) { QThread::usleep(100); };
    const auto enviar = [&] {
        integrador.Clear();
        integrador.NomeComponente = QStringLiteral("MF-e");
        integrador.SetNomeMetodo(QStringLiteral("ConsultarSAT"), false);
        integrador.Parametros << QStringLiteral("codigoDeAtivacao=123456789");
        try {
            if (integrador.Enviar(true) == QStringLiteral("123|08000|SAT em operação"))
                return true;
            state.SkipWithError("resposta errada");
        } catch (const Exception& e) {
            state.SkipWithError(e.mensagem().toStdString().c_str());
        }
        return false;
    };
    // The first search reads every stale answer once; the loop measures the register's
    // steady state, where they are known and skipped.
    if (!enviar())
        return;
    for (auto _ : state)
        if (!enviar())
            return;
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(IdaEVolta, pausas_reais, true)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(IdaEVolta, sem_pausas, false)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
