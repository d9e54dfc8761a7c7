/*
 * Helpers shared by the touch controls: text measures, colour mixing, a badge, the key letter
 * switch and the factories of the footer and its buttons. The switch is one variable for the whole
 * program, and setting it repaints nothing: RepintarCartoes is the separate step that makes cards
 * draw again. The button factory settles look, hint and click handler first, then the texts, and
 * measures at the end.
 */
#include "shell/theme/grid/uTemaKalvo.h"

#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/grid/uRodapeKalvo.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace kalvo {

namespace {
bool teclasVisiveis = false;
}

int AlturaDoTexto(const QFont& fonte) { return QFontMetrics(fonte).boundingRect(QStringLiteral("0,9")).height(); }

int LarguraDoTexto(const QFont& fonte, const QString& texto) { return QFontMetrics(fonte).horizontalAdvance(texto); }

QColor Mesclar(const QColor& cor, const QColor& fundo, int percentual)
{
    // With either colour invalid there is nothing to mix, and cor comes back as it was given.
    if (!cor.isValid() || !fundo.isValid())
        return cor;
    const QColor a = ParaRgb(cor);
    const QColor b = ParaRgb(fundo);
    // Integer division drops the fraction: 25 percent of 200 over 100 is (5000 + 7500) / 100 =
    // 125. The clamp covers percentages outside 0..100: 200 percent of the same pair is 300, cut
    // to 255.
    auto canal = [percentual](int x, int y) { return std::clamp((percentual * x + (100 - percentual) * y) / 100, 0, 255); };
    return QColor(canal(a.red(), b.red()), canal(a.green(), b.green()), canal(a.blue(), b.blue()));
}

void PintarSelo(QPainter& canvas, const QRect& r, const QString& texto, const QColor& corTexto,
                const QColor& corBorda, const QColor& corFundo)
{
    PintarRetanguloArredondado(canvas, r, r.height() / 2, corFundo, corBorda, 255, 1);
    // The pen is not restored, so the caller's painter keeps corTexto; the text uses the font
    // already set on the painter.
    canvas.setPen(corTexto);
    canvas.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, texto);
}

bool TeclasVisiveis() { return teclasVisiveis; }

void DefinirTeclasVisiveis(bool visiveis) { teclasVisiveis = visiveis; }

void RepintarCartoes(QWidget* controle)
{
    if (!controle)
        return;
    // The search starts below the control: a card passed in as controle is not itself repainted.
    for (TCartaoFormaPgto* c : controle->findChildren<TCartaoFormaPgto*>())
        c->update();
}

TRodapeKalvo* CriarRodapeKalvo(QWidget* pai) { return new TRodapeKalvo(pai); }

TBotaoKalvo* CriarBotaoKalvo(TRodapeKalvo* rodape, const QString& tecla, const QString& legenda,
                             const QString& dica, TFuncaoBotao funcao, int grupo,
                             std::function<void()> aoClicar)
{
    auto* b = new TBotaoKalvo(rodape);
    b->SetFuncao(funcao);
    const TEstiloBotao estilo = EstiloDaFuncao(funcao);
    b->SetEstilo(estilo);
    b->SetTom(estilo == ebNeutro ? tmClaro : tmCheio);
    b->SetGrupo(grupo);
    if (rodape)
        b->SetCorFundo(rodape->CorFundo());
    b->SetHint(dica);
    b->SetShowHint(!dica.isEmpty());
    // The button is also the context object, so the handler is dropped along with it.
    if (aoClicar)
        QObject::connect(b, &TControleBS::OnClick, b, std::move(aoClicar));
    b->SetCaption(legenda);
    b->SetTecla(tecla);
    // Measured last, when caption and key are both in place.
    b->MedirLargura();
    return b;
}

} // namespace kalvo
