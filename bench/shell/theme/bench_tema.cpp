// Painting costs of the theme kit, offscreen: a large card repainted whole against a small dirty
// rectangle (the corner fast path), and a bar of action buttons whose sibling colours are worked
// out on every paint.

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uPainelBS.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

using namespace kalvo;

namespace {

void Repintar(benchmark::State& state, TPainelBS& painel, const QRect& area)
{
    QImage alvo(area.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        painel.render(&alvo, QPoint(), QRegion(area), QWidget::DrawChildren);
        benchmark::DoNotOptimize(alvo.bits());
    }
    state.SetItemsProcessed(state.iterations());
}

// range(0): 0 whole card, 1 a 100x30 rectangle in the middle, 2 a 40x40 corner.
// range(1): 1 with the surround colour (fast path), 0 without (general path).
void BM_Cartao(benchmark::State& state)
{
    TPainelBS cartao;
    cartao.resize(1600, 900);
    cartao.ComoCartao(CorPagina);
    if (state.range(1) == 0)
        cartao.SetCorAtras(clNone);
    const QRect areas[] = {QRect(0, 0, 1600, 900), QRect(750, 435, 100, 30), QRect(0, 0, 40, 40)};
    Repintar(state, cartao, areas[state.range(0)]);
}
BENCHMARK(BM_Cartao)->ArgsProduct({{0, 1, 2}, {1, 0}})->ArgNames({"area", "rapido"});

const char* const kLegendas[] = {"F2 · Novo", "F3 · Gravar", "Salvar", "Confirmar", "F5 · Alterar",
                                 "F6 · Excluir", "Excluir registro", "F8 · Imprimir", "Consultar",
                                 "Buscar", "Gerar", "ESC · Sair"};

// range(0): 1 the buttons follow the caption table (and the sibling rule), 0 plain styles.
void BM_RodapeDeDozeBotoes(benchmark::State& state)
{
    TPainelBS rodape;
    rodape.resize(1600, 64);
    rodape.SetCorFundo(CorRodape);
    int x = 12;
    for (const char* legenda : kLegendas) {
        auto* b = new TBotaoBS(&rodape);
        b->SetCaption(QString::fromUtf8(legenda));
        b->SetEstilo(ebSucesso);
        b->SetPadraoDaAcao(state.range(0) == 1);
        b->PorCorpoEm(x, 13, 110);
        x += 118;
    }
    Repintar(state, rodape, rodape.rect());
}
BENCHMARK(BM_RodapeDeDozeBotoes)->Arg(1)->Arg(0)->ArgName("acao");

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kalvo::bench::Rodar(argc, argv);
}
