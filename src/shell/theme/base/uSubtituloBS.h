#pragma once

class QLabel;
class QMargins;
class QString;
class QWidget;

// Headers and title strips grow with the wrapped height of their subtitle.
namespace kalvo {

// Height of the label's text wrapped within max(width, 100) pixels, plus 2.
int AlturaDoRotulo(const QLabel* rotulo, int largura);

// Gives the label the height its text needs across the panel (less the label's margins) and
// the panel its base height plus that. The flag guards against re-entry.
void RemedirSubtitulo(QWidget* painel, QLabel* rotulo, int alturaBase, bool& remedindo);

// Writes a different subtitle into the label and re-measures.
void TrocarSubtitulo(QWidget* painel, QLabel* rotulo, const QString& texto, int alturaBase, bool& remedindo);

// A transparent plain-text label aligned to the top of the panel with margins, at the given
// top and height (the top orders it among the panel's top-aligned controls).
QLabel* CriarRotuloDoTopo(QWidget* painel, int topo, int altura, const QMargins& margens, bool quebrar);

} // namespace kalvo
