// The CF-e work of every sale at the register: the sale data written for the SAT, and the
// authorised document the SAT returns read back, for a small, a usual and a large sale.

#include "CFeTeste.h"

#include <benchmark/benchmark.h>

#include "Comparacao.h"

namespace {

using namespace kalvo;
using namespace kalvo::cfe;

// The one-item sale with `itens` items and an authorised header, signature and QR code.
void PreencherVenda(TCFe& cfe, int itens)
{
    teste::VendaSimples(cfe);
    for (int i = 2; i <= itens; ++i) {
        TDetCollectionItem& item = cfe.Det.New();
        item = cfe.Det[0];
        item.nItem = i;
    }
    cfe.infCFe.versao = cfe.infCFe.versaoDadosEnt;
    cfe.infCFe.versaoSB = 10000;
    cfe.infCFe.ID = QStringLiteral("CFe") + teste::ChaveAutorizado;
    cfe.ide.cUF = 35;
    cfe.ide.nserieSAT = 900004019;
    cfe.ide.nCFe = 123;
    cfe.ide.SetdEmi(QDateTime(QDate(2026, 3, 15), QTime(14, 32, 7)));
    cfe.ide.SethEmi(QTime(14, 32, 7));
    cfe.ide.assinaturaQRCODE = QString(344, QLatin1Char('Q'));
    cfe.signature.DigestValue = QString(28, QLatin1Char('D'));
    cfe.signature.SignatureValue = QString(344, QLatin1Char('S'));
    cfe.signature.X509Certificate = QString(1600, QLatin1Char('C'));
}

void BM_GerarDadosDeVenda(benchmark::State& state)
{
    TCFe cfe;
    PreencherVenda(cfe, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(cfe.GerarXML(true));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GerarDadosDeVenda)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_GerarCompleto(benchmark::State& state)
{
    TCFe cfe;
    PreencherVenda(cfe, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(cfe.GerarXML(false));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GerarCompleto)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_LerAutorizado(benchmark::State& state)
{
    TCFe origem;
    PreencherVenda(origem, int(state.range(0)));
    const QByteArray xml = origem.GerarXML(false);
    TCFe cfe;
    for (auto _ : state) {
        cfe.SetXMLString(xml);
        if (cfe.Det.Count() != state.range(0)) {
            state.SkipWithError("itens perdidos na leitura");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LerAutorizado)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
