// A sale at the register through the SAT component and the maker's library (the fake one):
// the sale data written, sent with a session, the 6000 answer decoded and the authorised
// CF-e read back. The same through the component's event shows our share without the library.

#include "VendaDeBench.h"

#include "sat/comp/KvSAT.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>

#include "Comparacao.h"

namespace {

using namespace kalvo;

// The fake library: named by KALVO_SAT_FALSO, else the copy the build puts beside this program.
QString BibliotecaFalsa()
{
    const QString env = qEnvironmentVariable("KALVO_SAT_FALSO");
    if (!env.isEmpty()) return env;
    std::error_code erro;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", erro);
    return erro ? QString() : QString::fromStdString((exe.parent_path() / "libkalvo_sat_falso.so").string());
}

QByteArray Resposta6000(int itens)
{
    cfe::TCFe autorizado;
    bench::PreencherVenda(autorizado, itens);
    return "{sessao}|06000|0000|Emitido com sucesso + conteúdo notas.|||" + autorizado.GerarXML(false).toBase64() +
           "|20260315143207|CFe" + cfe::teste::ChaveAutorizado.toLatin1() + "|30.00||" + QByteArray(344, 'Q');
}

void Enviar(benchmark::State& state, bool pelaBiblioteca)
{
    const int itens = int(state.range(0));
    QTemporaryDir pasta;
    const QString roteiro = pasta.filePath(QStringLiteral("roteiro.txt"));
    const QByteArray resposta = Resposta6000(itens);
    {
        QFile f(roteiro);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("roteiro não gravado");
            return;
        }
        f.write("EnviarDadosVenda=" + resposta + "\n");
    }
    qputenv("KALVO_SAT_ROTEIRO", QFile::encodeName(roteiro));
    qunsetenv("KALVO_SAT_DIARIO"); // the journal would time our disk, not the sale

    TKvSAT sat;
    sat.SetModelo(TKvSATModelo::satDinamico_cdecl);
    sat.SetNomeDLL(BibliotecaFalsa());
    sat.OnGetcodigoDeAtivacao = [](QByteArray& c) { c = "123456789"; };
    sat.Config.infCFe_versaoDadosEnt = 0.08;
    try {
        sat.Inicializar();
    } catch (const Exception& e) {
        state.SkipWithError(e.mensagem().toStdString().c_str());
        return;
    }
    if (!pelaBiblioteca) {
        const QString texto = QString::fromUtf8(resposta);
        sat.OnEnviarDadosVenda = [texto, &sat](const QString&, QString& r) {
            r = texto;
            r.replace(QStringLiteral("{sessao}"), QString::number(sat.numeroSessao()));
        };
    }
    cfe::TCFe venda;
    bench::PreencherVenda(venda, itens);
    for (auto _ : state) {
        sat.EnviarDadosVenda(venda.GerarXML(true));
        if (sat.Resposta.codigoDeRetorno != 6000 || sat.CFe().Det.Count() != itens) {
            state.SkipWithError("venda não autorizada ou itens perdidos");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * itens);
}

void BM_EnviarDadosVendaBiblioteca(benchmark::State& state) { Enviar(state, true); }
void BM_EnviarDadosVendaEvento(benchmark::State& state) { Enviar(state, false); }
BENCHMARK(BM_EnviarDadosVendaBiblioteca)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnviarDadosVendaEvento)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
