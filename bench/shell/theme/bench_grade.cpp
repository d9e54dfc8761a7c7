// Painting costs of the themed grid and the selling screens' footer, offscreen: a 40 x 12 grid
// over an in-memory dataset painted whole, and a 12-button footer repainted.

#include "platform/db/TabelaMemoria.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uRodapeKalvo.h"
#include "shell/theme/grid/uTemaKalvo.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "Comparacao.h"

using namespace kalvo;

namespace {

// The position in this list is the field index used in MontarTabela, and tipos there must follow
// the same order.
const char* const kNomes[] = {"CODIGO", "DESCRICAO", "QTD", "PRECO", "VALOR", "DESCONTO",
                              "TOTAL", "UN", "EMISSAO", "SALDO", "ATIVO", "OBS"};

void MontarTabela(db::TabelaMemoria& t)
{
    using db::TipoCampo;
    const TipoCampo tipos[] = {TipoCampo::Inteiro, TipoCampo::Texto, TipoCampo::Decimal, TipoCampo::Decimal,
                               TipoCampo::Decimal, TipoCampo::Decimal, TipoCampo::Decimal, TipoCampo::Texto,
                               TipoCampo::Data, TipoCampo::Decimal, TipoCampo::Texto, TipoCampo::Texto};
    for (int c = 0; c < 12; ++c)
        t.adicionarCampo(QString::fromLatin1(kNomes[c]), tipos[c], 40, tipos[c] == TipoCampo::Decimal ? -2 : 0);
    t.abrir();
    for (int l = 0; l < 40; ++l) {
        t.acrescentar();
        t.campo(0).definir(l + 1);
        t.campo(1).definir(QStringLiteral("Produto de número %1").arg(l + 1));
        // The six decimal fields. Rows 0, 5, 10 and so on hold zero; elsewhere the value depends
        // on row and field, as in row 1, field 2: 2 * 1.25 * 2 = 5.
        for (int c : {2, 3, 4, 5, 6, 9})
            t.campo(c).definir(l % 5 == 0 ? 0.0 : (l + 1) * 1.25 * c);
        t.campo(7).definir(QStringLiteral("UN"));
        t.campo(8).definir(QDate(2026, 1, 1).addDays(l));
        // Alternates from N in row 0, so the column shown as a checkbox gets both values.
        t.campo(10).definir(l % 2 ? QStringLiteral("S") : QStringLiteral("N"));
        t.campo(11).definir(QStringLiteral("obs"));
        t.gravar();
    }
    t.primeiro();
}

// range(0): 0 the list drawing, 1 the sale screen's drawing.
void BM_Grade40x12(benchmark::State& state)
{
    // Declared before the grid, which receives its address, so the grid is destroyed first.
    db::TabelaMemoria t;
    MontarTabela(t);
    TGradeBS grade;
    // Done before the row height and column widths are set, so both drawings are given the same 24
    // and 90 pixels.
    if (state.range(0) == 1)
        AplicarVisualGradeEh(&grade);
    grade.SetAlturaLinha(24);
    grade.DefinirConjunto(&t);
    grade.ColunaDoCampo(QStringLiteral("ATIVO"))->Checkbox = true;
    for (int c = 0; c < 12; ++c)
        grade.setColumnWidth(c, 90);
    // 1120 x 1020 pixels: the cells take 1080 x 960, and the rest is room around them.
    grade.resize(12 * 90 + 40, 40 * 24 + 60);
    // Allocated once outside the loop, so only the painting is timed.
    QImage alvo(grade.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        grade.render(&alvo);
        benchmark::DoNotOptimize(alvo.bits());
    }
    // Counts cells, 480 for each painting.
    state.SetItemsProcessed(state.iterations() * 40 * 12);
}
BENCHMARK(BM_Grade40x12)->Arg(0)->Arg(1)->ArgName("eh")->Iterations(100);

void BM_RodapeKalvo12(benchmark::State& state)
{
    QWidget janela;
    janela.resize(1600, 200);
    TRodapeKalvo* rodape = CriarRodapeKalvo(&janela);
    rodape->resize(1600, 74);
    const char* const teclas[] = {"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "ESC"};
    const char* const legendas[] = {"Novo", "Buscar", "Quantidade", "Desconto", "Excluir", "Pagar",
                                    "Cliente", "Vendedor", "Espera", "Gaveta", "Cancelar", "Sair"};
    // The first eleven buttons pass i / 3, which gives 0 to 3 in threes (F11 and F12 share 3); ESC
    // passes 100 and has its own function, fnSair.
    for (int i = 0; i < 12; ++i)
        CriarBotaoKalvo(rodape, QString::fromLatin1(teclas[i]), QString::fromLatin1(legendas[i]), {},
                        i == 11 ? fnSair : fnNovo, i == 11 ? 100 : i / 3, {});
    // Called once all twelve buttons exist, so none is left out of the arrangement.
    rodape->Arrumar();
    QImage alvo(rodape->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        // An empty region means the whole widget. With DrawChildren alone Qt paints the footer and
        // its buttons but does not fill in the window background first.
        rodape->render(&alvo, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(alvo.bits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RodapeKalvo12)->Iterations(1000);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which chooses its platform plugin while being constructed.
    // The benchmarks create widgets, so they in turn can only run after it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kalvo::bench::Rodar(argc, argv);
}
