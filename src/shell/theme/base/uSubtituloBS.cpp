/*
 * Measures wrapped subtitles and resizes the label and its panel to fit. TrocarSubtitulo
 * re-measures only for a new text, and RemedirSubtitulo realigns the panel's controls only when
 * the label's height changes.
 */
#include "shell/theme/base/uSubtituloBS.h"

#include "shell/theme/base/uAlinhamento.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMargins>

#include <algorithm>

namespace kalvo {

int AlturaDoRotulo(const QLabel* rotulo, int largura)
{
    if (!rotulo)
        return 0;
    const QFontMetrics fm(rotulo->font());
    // The rectangle is far taller than any subtitle, so only the width limits the wrapping.
    return fm.boundingRect(QRect(0, 0, std::max(largura, 100), 100000), Qt::TextWordWrap, rotulo->text())
               .height() +
           2;
}

void RemedirSubtitulo(QWidget* painel, QLabel* rotulo, int alturaBase, bool& remedindo)
{
    if (remedindo || !painel || !rotulo)
        return;
    // Resizing the panel can lead back here through its resize event; the caller's flag makes that
    // inner call return at once.
    remedindo = true;
    const QMargins m = Margens(rotulo);
    const int largura = painel->contentsRect().width() - m.left() - m.right();
    const int altura = AlturaDoRotulo(rotulo, largura);
    if (altura != rotulo->height()) {
        rotulo->resize(rotulo->width(), altura);
        // A text 32 high gives a label of 34 and, over a base of 48, a panel of 82.
        painel->resize(painel->width(), alturaBase + altura);
        AlinharControles(painel);
    }
    remedindo = false;
}

void TrocarSubtitulo(QWidget* painel, QLabel* rotulo, const QString& texto, int alturaBase, bool& remedindo)
{
    if (rotulo && rotulo->text() != texto) {
        rotulo->setText(texto);
        RemedirSubtitulo(painel, rotulo, alturaBase, remedindo);
    }
}

QLabel* CriarRotuloDoTopo(QWidget* painel, int topo, int altura, const QMargins& margens, bool quebrar)
{
    auto* r = new QLabel(painel);
    r->setTextFormat(Qt::PlainText);
    r->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    r->setWordWrap(quebrar);
    r->setAttribute(Qt::WA_TranslucentBackground);
    r->setGeometry(margens.left(), topo, qMax(1, painel->width() - margens.left() - margens.right()), altura);
    DefinirMargens(r, margens);
    DefinirAlinhamento(r, alTop);
    return r;
}

} // namespace kalvo
