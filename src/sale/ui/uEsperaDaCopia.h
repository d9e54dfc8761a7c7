#pragma once

#include "shell/ufrmStatus.h"

#include <QString>

// Local mode's wait while it starts or arms this computer's copy, on the shared wait pop-up.
namespace kalvo {

// A text shows it (or updates it); an empty text closes it.
inline void MostrarEsperaDaCopia(const QString& texto)
{
    TfrmStatus* status = TfrmStatus::Compartilhado();
    if (texto.isEmpty())
        status->CloseStatus();
    else
        status->ShowStatus(texto);
}

} // namespace kalvo
