// A carnê of 120 boletos to PDF: 40 A4 pages of three slips, each with its barcode.

#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoFC.h"
#include "platform/report/RelatorioPreparado.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

namespace {

using namespace kalvo;

// Fills one component with the whole instalment list before timing starts, then times GerarPDF
// alone over that unchanged list, so each iteration does the same work towards the same file name
// in a temporary folder. Page count and file size are taken after the loop and reported as
// counters beside the time.
void BM_Carne120BoletosPDF(benchmark::State& state)
{
    QTemporaryDir pasta;
    TKvBoleto boleto;
    TKvBoletoFC fc;
    boleto.SetBoletoFC(&fc);
    fc.LayOut = lCarne;
    fc.NomeArquivo = pasta.filePath(QStringLiteral("carne.pdf"));
    boleto.Banco.SetTipoCobranca(cobBancoSicoob);
    boleto.Cedente.Nome = QStringLiteral("MERCADINHO BOA VISTA LTDA");
    boleto.Cedente.CNPJCPF = QStringLiteral("11222333000181");
    boleto.Cedente.Agencia = QStringLiteral("4321");
    boleto.Cedente.Modalidade = QStringLiteral("01");
    boleto.Cedente.CodigoCedente = QStringLiteral("7654321");
    for (int i = 0; i < 120; ++i) {
        TKvTitulo& t = boleto.CriarTituloNaLista();
        t.NumeroDocumento = QString::number(5000 + i);
        t.NossoNumero = QString::number(5000 + i);
        t.Carteira = QStringLiteral("1");
        // Months are counted from the fixed first date: i = 1 falls on 10 February 2026 and i =
        // 119 on 10 December 2035.
        t.Vencimento = QDate(2026, 1, 10).addMonths(i);
        t.ValorDocumento = Currency::FromInt(89) + Currency::FromRaw(9000);
        t.Sacado.NomeSacado = QStringLiteral("JOSÉ DA SILVA");
        t.Sacado.CNPJCPF = QStringLiteral("12345678909");
        t.Mensagem = {QStringLiteral("Parcela %1 de 120").arg(i + 1)};
    }
    for (auto _ : state)
        boleto.GerarPDF();
    // Called after the loop, so counting the pages adds nothing to the measured time.
    state.counters["paginas"] = double(fc.Preparar(boleto).paginas.size());
    state.counters["bytes"] = double(QFile(fc.NomeArquivo).size());
    state.SetItemsProcessed(state.iterations() * 120);
}
BENCHMARK(BM_Carne120BoletosPDF)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QGuiApplication, whose constructor picks the platform plugin; a value
    // already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts are measured
    return kalvo::bench::Rodar(argc, argv);
}
