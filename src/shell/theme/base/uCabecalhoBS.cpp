/*
 * Builds a page header from a coloured strip, a title label and a subtitle label, all created in
 * the constructor and aligned to the top. The title only changes its label, while the subtitle can
 * change the panel's height, so the constructor, SetSubtitulo and resizeEvent all go through the
 * subtitle helpers. Those calls share FAlturaBase and FRemedindo, which live in the header between
 * calls.
 */
#include "shell/theme/base/uCabecalhoBS.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uSubtituloBS.h"

#include <QLabel>
#include <QMargins>

namespace kalvo {

namespace {

void Colorir(QWidget* w, QPalette::ColorRole papel, const QColor& cor)
{
    // Works on a copy of the palette, so the widget's other colour roles stay as they were.
    QPalette pal = w->palette();
    pal.setColor(papel, cor);
    w->setPalette(pal);
}

} // namespace

TCabecalhoBS::TCabecalhoBS(QWidget* pai) : TPainelBS(pai)
{
    SetCorFundo(CorBranca);
    SetLinhaBase(true);
    resize(pai ? pai->contentsRect().width() : 400, 65);

    FFilete = new QWidget(this);
    // A plain child widget does not paint its Window colour by itself; without this the strip
    // would not show.
    FFilete->setAutoFillBackground(true);
    Colorir(FFilete, QPalette::Window, CorFoco);
    FFilete->setGeometry(0, 0, width(), 4);
    DefinirAlinhamento(FFilete, alTop);

    FTitulo = CriarRotuloDoTopo(this, 14, 26, QMargins(18, 10, 10, 0), false);
    FTitulo->setFont(FonteDoTema(19, true));
    Colorir(FTitulo, QPalette::WindowText, CorTexto);

    FSub = CriarRotuloDoTopo(this, 40, 15, QMargins(18, 0, 18, 0), true);
    FSub->setFont(FonteDoTema(11));
    Colorir(FSub, QPalette::WindowText, CorTextoSecundario);

    DefinirAlinhamento(this, alTop);
    RemedirSubtitulo(this, FSub, FAlturaBase, FRemedindo);
}

QString TCabecalhoBS::Titulo() const { return FTitulo->text(); }

void TCabecalhoBS::SetTitulo(const QString& valor) { FTitulo->setText(valor); }

QString TCabecalhoBS::Subtitulo() const { return FSub->text(); }

void TCabecalhoBS::SetSubtitulo(const QString& valor)
{
    TrocarSubtitulo(this, FSub, valor, FAlturaBase, FRemedindo);
}

void TCabecalhoBS::resizeEvent(QResizeEvent* e)
{
    TPainelBS::resizeEvent(e);
    // A new width can wrap the subtitle into a different number of lines, so it is measured again
    // on each resize.
    RemedirSubtitulo(this, FSub, FAlturaBase, FRemedindo);
}

TCabecalhoBS* CriarCabecalho(QWidget* AOwner, const QString& ATitulo, const QString& ASubtitulo)
{
    auto* c = new TCabecalhoBS(AOwner);
    c->move(0, 0);
    c->SetTitulo(ATitulo);
    c->SetSubtitulo(ASubtitulo);
    c->show();
    // Runs last, once the header has its texts and is shown, so that the owner's controls are
    // arranged around its final state.
    AlinharControles(AOwner);
    return c;
}

} // namespace kalvo
