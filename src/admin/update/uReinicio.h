#pragma once

// Starting the program again: after a pause, detached, or in place of this process. The
// arguments go as a list straight to the new program, never through a shell.

#include <QString>
#include <QStringList>

namespace kalvo {

// Starts aExecutavel with aArgumentos in the folder aPasta once aEsperaMs have passed, in a
// process of its own that outlives this one and inherits none of its files. False with the
// system's text.
bool IniciarDepois(const QString& aExecutavel, const QStringList& aArgumentos, const QString& aPasta, int aEsperaMs,
                   QString& aErro);

// Replaces this process by aExecutavel with the arguments this process was started with (as the
// kernel keeps them, whatever the application object took out). Returns only on failure, with
// its text.
QString ExecutarDeNovo(const QString& aExecutavel);

// The running executable's path as it was started, also after an installation gave that name
// to a new file (the kernel then marks it " (deleted)").
QString ExecutavelOriginal();

} // namespace kalvo
