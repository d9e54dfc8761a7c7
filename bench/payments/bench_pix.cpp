// Create, query and refund a charge on the loopback fake provider with a client certificate:
// cold (a new PSP, so a token request first) against warm (the token held), each with and
// without the fetch of the charge's location. Every exchange opens its own TLS connection
// (the shared transport keeps none), so warm saves the token request only.

#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXSchemasDevolucao.h"
#include "payments/pix/psp/KvPixEndPointsCobranca.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "ChamadaDeTeste.h"
#include "Comparacao.h"

using namespace kalvo::pix;
using kalvo::pix::teste::ChamadaDeTeste;

namespace {

const QString Cobranca = QStringLiteral(R"({"calendario":{"expiracao":3600},"valor":{"original":"10.00"}})");

std::unique_ptr<ChamadaDeTeste> Preparar(bool buscarLocation)
{
    auto t = std::make_unique<ChamadaDeTeste>(true);
    t->cd.NivelLog = 1;
    t->cd.QuandoGravarLog = {};
    t->cd.Recebedor().SetNome(QStringLiteral("Mercearia Sao Joao"));
    t->cd.Recebedor().SetCidade(QStringLiteral("Sao Paulo"));
    t->cliente.SetPFX(CertificadosDeTeste::Instancia().empresa.pfx);
    t->cliente.SetSenhaPFX(QString::fromLatin1(CertificadosDeTeste::Senha));
    // Without a key the location is not fetched.
    if (buscarLocation)
        t->cliente.SetChavePIX(QStringLiteral("loja@example.com"));
    t->psp.AbrirLoja();
    return t;
}

bool Estrada(ChamadaDeTeste& t)
{
    t.cliente.epCob().CobSolicitada().SetAsJSON(Cobranca);
    if (!t.cliente.epCob().CriarCobrancaImediata())
        return false;
    const QString txid = t.cliente.epCob().CobGerada().txId();
    t.psp.PagarCobranca(txid);
    if (!t.cliente.epCob().ConsultarCobrancaImediata(txid))
        return false;
    t.cliente.epPix().DevolucaoSolicitada().SetAsJSON(QStringLiteral(R"({"valor":"5.00"})"));
    return t.cliente.epPix().SolicitarDevolucaoPix(t.psp.E2eDaCobranca(txid), QStringLiteral("D1"));
}

void BM_CobrancaFria(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto t = Preparar(state.range(0) != 0);
        state.ResumeTiming();
        if (!Estrada(*t))
            state.SkipWithError("a estrada da cobrança falhou");
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CobrancaFria)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CobrancaQuente(benchmark::State& state)
{
    auto t = Preparar(state.range(0) != 0);
    if (!Estrada(*t)) // the token is taken here
        state.SkipWithError("a estrada da cobrança falhou");
    for (auto _ : state)
        if (!Estrada(*t))
            state.SkipWithError("a estrada da cobrança falhou");
}
BENCHMARK(BM_CobrancaQuente)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv,
                               {{"quente/fria (com location)", "BM_CobrancaQuente/1", "BM_CobrancaFria/1"},
                                {"quente/fria (sem location)", "BM_CobrancaQuente/0", "BM_CobrancaFria/0"}});
}
