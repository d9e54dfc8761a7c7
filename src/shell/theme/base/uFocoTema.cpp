/*
 * Treats a control as focusable when it is visible and enabled; null is not.
 */
#include "shell/theme/base/uFocoTema.h"

#include <QWidget>

namespace kalvo {

bool PodeFocar(const QWidget* controle) { return controle && controle->isVisible() && controle->isEnabled(); }

} // namespace kalvo
