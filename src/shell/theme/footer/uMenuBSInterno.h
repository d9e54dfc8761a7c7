#pragma once

#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uMenuBS.h"

#include <QFont>

namespace kalvo {

// Row heights and the font the menu measures with and its list draws with.
inline constexpr int kAlturaItem = 32;
inline constexpr int kAlturaSeparador = 9;

// The rows a menu draws: kAlturaItem unless the menu had to press them to show every entry.
inline int AlturaDe(const TMenuBS& menu, const TItemMenuBS& item)
{
    return item.Separador ? kAlturaSeparador : menu.AlturaDaLinha();
}

inline QFont FonteDoMenu() { return FonteDoTema(15); }

} // namespace kalvo
