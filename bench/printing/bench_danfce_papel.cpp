// The PDF of a 100-item DANFCE on A4 and on the graphic roll: the fixture note grown, laid out
// and written, as for the customer's copy over WhatsApp.

#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeXmlReader.h"
#include "platform/report/RelatorioPreparado.h"
#include "printing/danfe/KvNFeDANFCeRL.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

namespace {

using namespace kalvo;

// The fixture with its first item copied to `quantos` items.
QString NotaDe(int quantos)
{
    QFile f(QStringLiteral(":/nfce_tres_itens.xml"));
    // The empty string tells PdfDe100Itens to skip the benchmark with an error instead of timing
    // an empty note.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString xml = QString::fromUtf8(f.readAll());
    // The space after "det" keeps the search from stopping at longer tags such as detPag.
    const qsizetype inicio = xml.indexOf(QStringLiteral("<det "));
    // The 6 is the length of "</det>", so the position lands just past the closing tag.
    const qsizetype fimPrimeiro = xml.indexOf(QStringLiteral("</det>"), inicio) + 6;
    const qsizetype fim = xml.lastIndexOf(QStringLiteral("</det>")) + 6;
    const QString modelo = xml.mid(inicio, fimPrimeiro - inicio);
    QString itens;
    // replace edits in place, hence the copy of the model. Only nItem changes, so the totals stay
    // those of the fixture.
    for (int i = 1; i <= quantos; ++i)
        itens += QString(modelo).replace(QStringLiteral("nItem=\"1\""), QStringLiteral("nItem=\"%1\"").arg(i));
    return xml.replace(inicio, fim - inicio, itens);
}

// One body serves both paper formats; TDANFCe must offer the members used here, from MostraStatus
// to ArquivoPDF.
template <class TDANFCe>
void PdfDe100Itens(benchmark::State& state)
{
    QTemporaryDir pasta;
    nfe::TNFe nota;
    nfe::TNFeXmlReader leitor(&nota);
    leitor.Arquivo = NotaDe(100);
    if (leitor.Arquivo.isEmpty() || !leitor.LerXml()) {
        state.SkipWithError("nota de teste ilegível");
        return;
    }
    TDANFCe danfce;
    danfce.MostraStatus = false;
    danfce.SetPathPDF(pasta.path());
    for (auto _ : state)
        danfce.ImprimirDANFEPDF(&nota);
    // Prepared once more outside the loop, only to count pages, so this costs no measured time.
    state.counters["paginas"] = double(danfce.PrepararDANFCe(&nota).paginas.size());
    state.counters["bytes"] = double(QFile(danfce.ArquivoPDF()).size());
    state.SetItemsProcessed(state.iterations());
}

void BM_DANFCeA4PDF100Itens(benchmark::State& state)
{
    PdfDe100Itens<TKvNFeDANFCeRLA4>(state);
}
BENCHMARK(BM_DANFCeA4PDF100Itens)->Unit(benchmark::kMillisecond);

void BM_DANFCeBobinaPDF100Itens(benchmark::State& state)
{
    PdfDe100Itens<TKvNFeDANFCeRLBobina>(state);
}
BENCHMARK(BM_DANFCeBobinaPDF100Itens)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // An empty value counts as unset here, and the choice must come before the application object
    // is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts are measured
    return kalvo::bench::Rodar(argc, argv);
}
