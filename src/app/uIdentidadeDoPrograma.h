#pragma once

#include <QString>

namespace kalvo {

// Who the program is to the desktop: its name (the executable's file name as started, so a
// renamed copy stays a program of its own), maker, version, desktop entry and window icon.
void DefinirIdentidadeDoPrograma(const QString& aNomeDoExecutavel, const QString& aVersao);

// Qt's own texts (its dialogs, every field's right-click menu) in Portuguese, from Qt's
// translations folder; false, and a warning in the log, when the translation is missing.
bool CarregarTraducaoDoQt();

// Logs which program folder this run uses and why; when a file cannot be created there, tells
// the operator plainly and returns false (nothing of the program can work without it).
bool ConferirPastaDoPrograma();

} // namespace kalvo
