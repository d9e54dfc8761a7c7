#pragma once

// The updater at the sale screen's opening and closing (the screen skips both when the back
// office hosts it).

#include <QString>

#include <functional>

namespace kalvo {

class TAtualizador;

// The leftovers of earlier updates go, this terminal's version is registered and, unless the
// installation works offline, a newer package is looked for and downloaded in the background.
// A failure is logged; the screen goes on.
void AtualizarAoAbrirAVenda(TAtualizador& aAtualizador, bool aOffline);

// Whether the executable may be replaced now; False with the reason.
using TPodeTrocarExecutavel = std::function<bool(QString& aMotivo)>;

// A waiting package is installed when the executable may be replaced now (unbound: it may);
// otherwise it stays for the next closing. Both outcomes are logged; nothing is shown.
void AtualizarAoFecharAVenda(TAtualizador& aAtualizador, const TPodeTrocarExecutavel& aPodeTrocar);

} // namespace kalvo
