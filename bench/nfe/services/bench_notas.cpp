// The whole path a sale takes before sending an NFC-e: generate, sign with the QR code and
// validate through the component's list of notes; a small, a usual and a large sale.

#include "ComponenteDeTeste.h"

#include "nfe/services/KvNFeNotasFiscais.h"

#include <benchmark/benchmark.h>

#include "Comparacao.h"

extern const char* const kSchemasNFe;

namespace {

using namespace kalvo;
using namespace kalvo::nfe;

void BM_GerarAssinarValidarNFCe(benchmark::State& state)
{
    const int itens = int(state.range(0));
    qputenv("KALVO_SCHEMAS_NFE", kSchemasNFe);
    TKvNFe kv;
    teste::Configurar(kv);
    NotaFiscal& n = kv.NotasFiscais().Add();
    teste::PreencherNotaCompleta(n.NFe(), true);
    for (int i = 2; i <= itens; ++i) {
        TDetCollectionItem& d = n.NFe().Det.New();
        d.Assign(n.NFe().Det.Items(0));
        d.Prod.nItem = i;
    }
    const Currency total = Currency::FromInt(10 * itens);
    n.NFe().Total.ICMSTot.vProd = n.NFe().Total.ICMSTot.vNF = n.NFe().pag.Items(0).vPag = total;
    for (auto _ : state) {
        try {
            kv.NotasFiscais().GerarNFe();
            kv.NotasFiscais().Assinar();
            kv.NotasFiscais().Validar();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        benchmark::DoNotOptimize(n.XMLAssinadoAtual());
    }
    state.SetItemsProcessed(state.iterations() * itens);
}
BENCHMARK(BM_GerarAssinarValidarNFCe)->Arg(1)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
