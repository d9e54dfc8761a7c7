// The detailed cash summary of a busy shift: 2,000 sales and 500 products, prepared and
// written as a PDF. Run from the source root (the layout is read from share/reports).

#include "platform/db/TabelaMemoria.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"

#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

#include <cstdlib>
#include <memory>

namespace {

using namespace kalvo;
using db::TipoCampo;

// Fills in-memory tables with made-up shift data, offers them to the report engine under fixed
// dataset names, and times the engine in two benchmarks: one only prepares the pages, the other
// prepares them and writes the PDF. Both use the single Turno returned by OTurno, which is built
// on the first call, before the timed loop, so filling tables and loading the layout are not
// measured. main creates the Qt application before running the benchmarks, so Turno and its layout
// come to life with the application already in place.
std::unique_ptr<db::TabelaMemoria> Tabela(std::initializer_list<std::pair<const char*, TipoCampo>> colunas)
{
    auto t = std::make_unique<db::TabelaMemoria>();
    // Text columns get a size of 100 and Decimal columns a last argument of -2; the remaining
    // types pass 0 for both.
    for (const auto& [nome, tipo] : colunas)
        t->adicionarCampo(QLatin1String(nome), tipo, tipo == TipoCampo::Texto ? 100 : 0,
                          tipo == TipoCampo::Decimal ? -2 : 0);
    t->abrir();
    return t;
}

// Values are matched to fields by position, so each list must follow the column order given to
// Tabela. A shorter list leaves the last fields unset, and a longer one would index past the last
// column.
void Linha(db::TabelaMemoria& t, std::initializer_list<QVariant> valores)
{
    t.acrescentar();
    int i = 0;
    for (const QVariant& v : valores)
        t.campo(i++).definir(v);
    t.gravar();
}

// Members are destroyed in reverse order of declaration: the engine goes first, then the layout,
// then the tables it was offered. Keep the engine last so that it never outlives its data.
struct Turno {
    std::unique_ptr<db::TabelaMemoria> empresa = Tabela({{"FANTASIA", TipoCampo::Texto},
                                                         {"RAZAO", TipoCampo::Texto},
                                                         {"CNPJ", TipoCampo::Texto},
                                                         {"ENDERECO", TipoCampo::Texto},
                                                         {"NUMERO", TipoCampo::Texto},
                                                         {"BAIRRO", TipoCampo::Texto},
                                                         {"CIDADE", TipoCampo::Texto},
                                                         {"UF", TipoCampo::Texto},
                                                         {"LOGOMARCA", TipoCampo::Bytes}});
    std::unique_ptr<db::TabelaMemoria> resumo =
        Tabela({{"HISTORICO", TipoCampo::Texto}, {"ENTRADA", TipoCampo::Decimal}, {"SAIDA", TipoCampo::Decimal}});
    std::unique_ptr<db::TabelaMemoria> vendas = Tabela({{"CODIGO", TipoCampo::Inteiro},
                                                        {"DATA", TipoCampo::DataHora},
                                                        {"DESCONTO", TipoCampo::Decimal},
                                                        {"ACRESCIMO", TipoCampo::Decimal},
                                                        {"RAZAO", TipoCampo::Texto},
                                                        {"TOTAL", TipoCampo::Decimal},
                                                        {"ITENS", TipoCampo::Inteiro}});
    std::unique_ptr<db::TabelaMemoria> produtos = Tabela({{"CODIGO", TipoCampo::Inteiro},
                                                          {"DESCRICAO", TipoCampo::Texto},
                                                          {"UNIDADE", TipoCampo::Texto},
                                                          {"QTD", TipoCampo::Decimal},
                                                          {"TOTAL", TipoCampo::Decimal}});
    TLayoutRelatorio layout;
    TMotorRelatorio motor;

    Turno()
    {
        // Nine values for nine columns; the empty QVariant at the end leaves LOGOMARCA without
        // image bytes.
        Linha(*empresa, {QStringLiteral("Mercadinho Boa Vista"), QStringLiteral("Boa Vista Comércio Ltda"),
                         QStringLiteral("12.345.678/0001-95"), QStringLiteral("Rua das Acácias"), QStringLiteral("120"),
                         QStringLiteral("Centro"), QStringLiteral("Goiânia"), QStringLiteral("GO"), QVariant()});
        // Amounts are passed as text with a decimal comma: row 0 is "1000,50" and row 11 is
        // "1011,50".
        for (int i = 0; i < 12; ++i)
            Linha(*resumo,
                  {QStringLiteral("FORMA %1").arg(i), QStringLiteral("%1,50").arg(1000 + i), QStringLiteral("0,00")});
        const QDateTime inicio(QDate(2024, 3, 5), QTime(8, 0));
        // Sales are 17 seconds apart, so the last one (i = 1999) falls at 17:26:23, inside the
        // period printed in the heading. Customers repeat after 97 names, totals run from 10,90 to
        // 309,90 and item counts from 1 to 9.
        for (int i = 0; i < 2000; ++i)
            Linha(*vendas,
                  {1000 + i, inicio.addSecs(i * 17), QStringLiteral("0,00"), QStringLiteral("0,00"),
                   QStringLiteral("CLIENTE %1").arg(i % 97), QStringLiteral("%1,90").arg(10 + i % 300), 1 + i % 9});
        // Totals do not derive from quantities: product 2 has quantity 2 and total 21,35.
        for (int i = 0; i < 500; ++i)
            Linha(*produtos, {i + 1, QStringLiteral("PRODUTO DE TESTE NÚMERO %1").arg(i + 1), QStringLiteral("UN"),
                              QStringLiteral("%1").arg(1 + i % 40), QStringLiteral("%1,35").arg(20 + i)});
        layout.CarregarDoArquivo(QStringLiteral("share/reports/RelResumoCaixaA4_D.json"));
        motor.OferecerDados(QStringLiteral("frxDBEmpresa"), *empresa);
        motor.OferecerDados(QStringLiteral("frxDBResumo"), *resumo);
        motor.OferecerDados(QStringLiteral("frxDBqrVenda"), *vendas);
        motor.OferecerDados(QStringLiteral("frxDBDProdutos"), *produtos);
        // Answers the values asked for by name. PARAMETROS gets the heading text and any other
        // name gets the same fixed amount, so the result is never empty.
        motor.AoObterValor = [](const QString& nome) -> std::optional<QString> {
            if (nome == u"PARAMETROS")
                return QStringLiteral("PERÍODO: 05/03/2024 08:00 a 18:30 | USUÁRIO: JOAO | CAIXA: CAIXA 01");
            return QStringLiteral("1.234,56");
        };
    }
};

Turno& OTurno()
{
    static Turno t;
    return t;
}

void BM_PrepararResumoDetalhado(benchmark::State& state)
{
    Turno& t = OTurno();
    size_t paginas = 0;
    // The same tables and layout are used in every pass, so the page count kept from the last one
    // stands for them all.
    for (auto _ : state) {
        const TRelatorioPreparado r = t.motor.Preparar(t.layout);
        paginas = r.paginas.size();
        benchmark::DoNotOptimize(paginas);
    }
    state.counters["paginas"] = double(paginas);
}
BENCHMARK(BM_PrepararResumoDetalhado)->Unit(benchmark::kMillisecond);

// The pages are prepared again in every pass, so the time covers preparing plus writing. Subtract
// the other benchmark's time to estimate the writing alone.
void BM_PdfDoResumoDetalhado(benchmark::State& state)
{
    Turno& t = OTurno();
    QTemporaryDir tmp;
    const QString caminho = tmp.filePath(QStringLiteral("resumo.pdf"));
    for (auto _ : state)
        GravarPdf(t.motor.Preparar(t.layout), caminho);
    // The size must be read here, while tmp exists, because its destructor removes the folder and
    // the PDF in it.
    state.counters["bytes"] = double(QFile(caminho).size());
}
BENCHMARK(BM_PdfDoResumoDetalhado)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QGuiApplication is being constructed, so the variable has
    // to be set first. A value already present in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv); // fonts are measured
    return kalvo::bench::Rodar(argc, argv);
}
