// The PDF of an A4 DANFE of 300 items: the fixture note grown, laid out on its pages and
// written, as after an authorisation or for the e-mail.

#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeXmlReader.h"
#include "platform/report/RelatorioPreparado.h"
#include "printing/danfe/KvNFeDANFeRL.h"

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
    QFile f(QStringLiteral(":/nfe_tres_itens.xml"));
    // An empty result makes the benchmark stop with an error before anything is timed.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString xml = QString::fromUtf8(f.readAll());
    const qsizetype inicio = xml.indexOf(QStringLiteral("<det "));
    const qsizetype fimPrimeiro = xml.indexOf(QStringLiteral("</det>"), inicio) + 6;
    // The search for the last closing tag makes the replaced range span all the original items,
    // not just the first.
    const qsizetype fim = xml.lastIndexOf(QStringLiteral("</det>")) + 6;
    const QString modelo = xml.mid(inicio, fimPrimeiro - inicio);
    QString itens;
    for (int i = 1; i <= quantos; ++i) {
        // Each item starts from a fresh copy, because the replacements below need the model's
        // original number and code to match.
        QString det = modelo;
        det.replace(QStringLiteral("nItem=\"1\""), QStringLiteral("nItem=\"%1\"").arg(i));
        // Item codes differ as well as numbers: item 1 becomes P1 and item 300 becomes P300.
        det.replace(QStringLiteral("<cProd>P001</cProd>"), QStringLiteral("<cProd>P%1</cProd>").arg(i));
        itens += det;
    }
    return xml.replace(inicio, fim - inicio, itens);
}

void BM_DANFeA4PDF300Itens(benchmark::State& state)
{
    QTemporaryDir pasta;
    nfe::TNFe nota;
    nfe::TNFeXmlReader leitor(&nota);
    leitor.Arquivo = NotaDe(300);
    // The emptiness test comes first, so the reader is never run on a fixture that could not be
    // opened.
    if (leitor.Arquivo.isEmpty() || !leitor.LerXml()) {
        state.SkipWithError("nota de teste ilegível");
        return;
    }
    TKvNFeDANFeRL danfe;
    danfe.MostraStatus = false;
    danfe.SetPathPDF(pasta.path());
    for (auto _ : state)
        danfe.ImprimirDANFEPDF(&nota);
    // This extra preparation only supplies the page count and runs after the timed loop.
    state.counters["paginas"] = double(danfe.PrepararDANFE(&nota).paginas.size());
    state.counters["bytes"] = double(QFile(danfe.ArquivoPDF()).size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DANFeA4PDF300Itens)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QGuiApplication, which reads the platform name as it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts are measured
    return kalvo::bench::Rodar(argc, argv);
}
