#pragma once

class QMargins;
class QWidget;

// Docking of child controls as the platform's forms do it: controls aligned to the top, the
// bottom, the left or the right take the whole width (or height) that is left, in that order,
// and a client-aligned control fills the rest. Each aligned control may keep margins around
// itself. The parent re-aligns its children on every resize and whenever an aligned child
// changes size or is shown or hidden. A parent with a Qt layout is left to the layout.
namespace kalvo {

enum TAlinhamento { alNone, alTop, alBottom, alLeft, alRight, alClient };

void DefinirAlinhamento(QWidget* controle, TAlinhamento alinhamento);
TAlinhamento Alinhamento(const QWidget* controle);

void DefinirMargens(QWidget* controle, const QMargins& margens);
QMargins Margens(const QWidget* controle);

// Lays the aligned children of the parent out now.
void AlinharControles(QWidget* pai);

} // namespace kalvo
