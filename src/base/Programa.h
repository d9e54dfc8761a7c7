#pragma once

#include <QString>

namespace kalvo {

// The program folder, with a trailing "/": KALVO_HOME when set, else the executable's folder.
// Files kept "beside the executable" (Banco.ini, logs/, Relatorio/, Copia/) live there.
QString PastaDoPrograma();

// Full path of the running executable.
QString CaminhoDoExecutavel();

// Why the program folder is the one above, for the start-up's log: the launcher's own words
// (KALVO_PASTA_MOTIVO) when it chose KALVO_HOME, else where the folder came from.
QString MotivoDaPastaDoPrograma();

// Empty when a file can be created in the folder (made first when missing), else why not, in
// the operator's words. Settings, logs and the local copy all need that.
QString ErroAoGravarNaPasta(const QString& pasta);

// Tests and tools may point the program folder elsewhere; an empty text restores the rule above.
void DefinirPastaDoPrograma(const QString& pasta);

} // namespace kalvo
