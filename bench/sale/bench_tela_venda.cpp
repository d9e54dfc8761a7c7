// The sale screen offscreen over a sale of 200 lines: one more item, then the repaint of the
// item grid and of the totals card. Reports p50/p95 of one repaint.
#include "Comparacao.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/TabelaMemoria.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

using namespace kalvo;

namespace {

void Campos(db::TabelaMemoria& t, const std::vector<std::pair<const char*, db::TipoCampo>>& campos)
{
    // Fields are numbered in the order of the list, and the code below fills them by that number,
    // so reordering a list means changing the indexes too. Decimal fields get scale -2, two
    // decimal places.
    for (const auto& [nome, tipo] : campos)
        t.adicionarCampo(QLatin1String(nome), tipo, 60, tipo == db::TipoCampo::Decimal ? -2 : 0);
    t.abrir();
}

void Item(db::TabelaMemoria& t, int n)
{
    t.acrescentar();
    t.campo(0).definir(n);
    t.campo(1).definir(QStringLiteral("7891000%1").arg(n, 6, 10, QLatin1Char('0')));
    t.campo(2).definir(QStringLiteral("PRODUTO DE NUMERO %1").arg(n));
    t.campo(3).definir(1.0 + n % 3);
    t.campo(4).definir(QStringLiteral("UN"));
    t.campo(5).definirMoeda(Currency::FromDouble((199 + n) / 100.0));
    t.campo(6).definirMoeda(Currency::FromDouble((199 + n) * (1 + n % 3) / 100.0));
    t.gravar();
}

void BM_UmItemAMaisEm200(benchmark::State& state)
{
    // The watchdog gets fixed answers in place of its clock, its probes and its panel, so no
    // server is needed.
    TAmbienteSentinela ambiente;
    ambiente.Tick = [] { return quint64(1); };
    ambiente.Agora = [] { return QDateTime::currentDateTime(); };
    ambiente.Bater = [](const QString&, int, int) { return mqBanco; };
    ambiente.Sondar = [](QString&) { return true; };
    ambiente.LerDescricao = [](TConfigConexao&) { return false; };
    ambiente.Painel = false;
    TSentinela sentinela(ambiente);
    // The form's configuration keeps pointers to these tables and to the watchdog, so they are
    // declared before the form and outlive it.
    db::TabelaMemoria venda, itens;
    Campos(venda, {{"CODIGO", db::TipoCampo::Inteiro}, {"DESCONTO", db::TipoCampo::Decimal},
                   {"ACRESCIMO", db::TipoCampo::Decimal}, {"TOTAL", db::TipoCampo::Decimal}});
    Campos(itens, {{"ITEM", db::TipoCampo::Inteiro}, {"COD_BARRA", db::TipoCampo::Texto},
                   {"DESCRICAO_GRADE", db::TipoCampo::Texto}, {"QTD", db::TipoCampo::Real},
                   {"UNIDADE", db::TipoCampo::Texto}, {"PRECO", db::TipoCampo::Decimal},
                   {"TOTAL", db::TipoCampo::Decimal}});
    venda.acrescentar();
    venda.campo(0).definir(1);
    venda.campo(1).definirMoeda(Currency::FromInt(5));
    venda.campo(3).definirMoeda(Currency::FromInt(1000));
    venda.gravar();
    for (int n = 1; n <= 200; ++n)
        Item(itens, n);
    TConfigTelaKalvo config;
    config.venda = &venda;
    config.itens = &itens;
    config.sentinela = &sentinela;
    TFrmKalvo tela(config);
    tela.resize(1366, 768);
    tela.show();
    // Lets the pending show and layout events run, so the sizes read below for the images are the
    // laid-out ones.
    QApplication::processEvents();
    QWidget* grade = tela.DBGridP->viewport();
    // Found by object name. findChild returns null for an unknown name and the size is read just
    // below, so the name must match the form's.
    QWidget* cartao = tela.findChild<QWidget*>(QStringLiteral("pnlCartaoTotais"));
    QImage alvoGrade(grade->size(), QImage::Format_RGB32);
    QImage alvoCartao(cartao->size(), QImage::Format_RGB32);
    std::vector<double> ms;
    int n = 200;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // n keeps growing from 201 while the table goes back to 200 rows after each pass, so each
        // added line has new text and values to paint.
        Item(itens, ++n);
        tela.AtualizarItensETotais();
        grade->render(&alvoGrade);
        cartao->render(&alvoCartao);
        benchmark::DoNotOptimize(alvoGrade.bits());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // The sample is already stored; the pause keeps the removal of the line just added out of
        // the benchmark's own time as well.
        state.PauseTiming();
        itens.excluir(); // back to 200 lines
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    // Integer indexes into the sorted samples: 200 of them give index 100 for p50 and 190 for p95.
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}
BENCHMARK(BM_UmItemAMaisEm200)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which loads the platform plugin as it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kalvo::bench::Rodar(argc, argv);
}
