// 200 NFC-e sent one after the other to the fake tax authority over mutual TLS, each the way
// the payment screen sends it: the sale's note generated, then signed (which generates it again
// around the signature and the QR code), validated against the schema and exchanged. Each
// phase's p50 and p95 are reported in milliseconds, with the whole send's.

#include "AmbienteEnvio.h"

#include "nfe/services/KvNFeWebServices.h"

#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Comparacao.h"

extern const char* const kSchemasNFe;

namespace {

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

constexpr int kEnvios = 200;

double Percentil(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const std::size_t i = std::size_t(std::ceil(p * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

void BM_EnviarNFCe(benchmark::State& state)
{
    qputenv("KALVO_SCHEMAS_NFE", kSchemasNFe);
    AmbienteEnvio a;
    std::map<std::string, std::vector<double>> fases;
    for (auto _ : state) {
        for (int i = 0; i < kEnvios; ++i) {
            a.kv.NotasFiscais().Clear();
            NotaFiscal& n = a.NovaNota(1000 + i);
            Protocolo p;
            p.chave = n.NumID();
            a.Responder("NfeAutorizacao", RetEnviNFe(104, p.Xml()));
            try {
                QElapsedTimer t;
                t.start();
                a.kv.NotasFiscais().GerarNFe();
                const double gerar = double(t.nsecsElapsed()) / 1e6;
                t.restart();
                a.kv.NotasFiscais().Assinar();
                const double assinar = double(t.nsecsElapsed()) / 1e6;
                t.restart();
                a.kv.NotasFiscais().Validar();
                const double validar = double(t.nsecsElapsed()) / 1e6;
                t.restart();
                a.kv.WebServices().Envia(QStringLiteral("1"), true);
                const double troca = double(t.nsecsElapsed()) / 1e6;
                if (!n.Confirmada())
                    throw std::runtime_error("nota não confirmada");
                fases["gerar"].push_back(gerar);
                fases["assinar"].push_back(assinar);
                fases["validar"].push_back(validar);
                fases["troca"].push_back(troca);
                fases["enviar"].push_back(gerar + assinar + validar + troca);
            } catch (const std::exception& e) {
                state.SkipWithError(e.what());
                return;
            }
        }
    }
    for (const auto& [fase, tempos] : fases) {
        state.counters[fase + "_p50_ms"] = Percentil(tempos, 0.50);
        state.counters[fase + "_p95_ms"] = Percentil(tempos, 0.95);
    }
}
BENCHMARK(BM_EnviarNFCe)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
