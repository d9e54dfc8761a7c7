#pragma once

class QWidget;

namespace kalvo {

// Whether the control can take the focus now: it and its parents shown and enabled.
bool PodeFocar(const QWidget* controle);

} // namespace kalvo
