/*
 * Builds a coloured title band, 63 pixels high at first and aligned to the top of its parent, with
 * a title label above a subtitle label. Vestir sets the title font and the white text once, as
 * soon as there is a parent, and the subtitle is remeasured after each change of parent, size or
 * text.
 */
#include "shell/theme/base/uFaixaTituloBS.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uSubtituloBS.h"

#include <QEvent>
#include <QLabel>
#include <QMargins>

namespace kalvo {

TFaixaTituloBS::TFaixaTituloBS(QWidget* pai) : QWidget(pai)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorFaixaTitulo);
    setPalette(pal);
    resize(pai ? pai->contentsRect().width() : 400, 63);

    FTitulo = CriarRotuloDoTopo(this, 9, 24, QMargins(16, 9, 16, 0), false);
    FSub = CriarRotuloDoTopo(this, 34, 15, QMargins(16, 1, 16, 0), true);

    DefinirAlinhamento(this, alTop);
    if (pai)
        Vestir();
    RemedirSubtitulo(this, FSub, FAlturaBase, FRemedindo);
}

void TFaixaTituloBS::Vestir()
{
    // Runs from the constructor or from the first ParentChange with a parent; the flag stops a
    // later move from overwriting fonts or colours set since.
    if (FVestida)
        return;
    FVestida = true;
    // Size and weight only: the family still comes from the parent.
    QFont f;
    f.setPixelSize(17);
    f.setBold(true);
    FTitulo->setFont(f);
    for (QLabel* r : {FTitulo, FSub}) {
        QPalette pal = r->palette();
        pal.setColor(QPalette::WindowText, CorBranca);
        r->setPalette(pal);
    }
}

QString TFaixaTituloBS::Titulo() const { return FTitulo->text(); }

void TFaixaTituloBS::SetTitulo(const QString& valor) { FTitulo->setText(valor); }

QString TFaixaTituloBS::Subtitulo() const { return FSub->text(); }

void TFaixaTituloBS::SetSubtitulo(const QString& valor)
{
    TrocarSubtitulo(this, FSub, valor, FAlturaBase, FRemedindo);
}

bool TFaixaTituloBS::event(QEvent* e)
{
    const bool r = QWidget::event(e);
    // A change to no parent is ignored: there is nothing to align in.
    if (e->type() == QEvent::ParentChange && parentWidget()) {
        Vestir();
        AlinharControles(parentWidget());
        RemedirSubtitulo(this, FSub, FAlturaBase, FRemedindo);
    }
    return r;
}

void TFaixaTituloBS::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    RemedirSubtitulo(this, FSub, FAlturaBase, FRemedindo);
}

} // namespace kalvo
