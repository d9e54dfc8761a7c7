#pragma once

#include <QString>

namespace kalvo {

// The program folder, with a trailing "/": KALVO_HOME when set, else the executable's folder.
// Files kept "beside the executable" (Banco.ini, logs/, Relatorio/, Copia/) live there.
QString PastaDoPrograma();

// Full path of the running executable.
QString CaminhoDoExecutavel();

// Tests and tools may point the program folder elsewhere; an empty text restores the rule above.
void DefinirPastaDoPrograma(const QString& pasta);

} // namespace kalvo
