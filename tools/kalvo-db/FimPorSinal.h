#pragma once

#include <QString>

#include <sys/types.h>

namespace kalvo::ferramenta {

// SIGINT, SIGTERM and SIGHUP end the tool at once, by that same signal, after undoing what it
// registered below; one ignored when the tool started (nohup, a background job) stays ignored.
// The Firebird client library puts handlers of its own on SIGINT and SIGTERM at its first
// attach, and those leave the process running: installed before that, ours is called by theirs;
// RetomarFimPorSinal after an attach puts ours back in their place.
void InstalarFimPorSinal(const char* nomeDaFerramenta);
// Without effect when InstalarFimPorSinal was never called (library code used by tests).
void RetomarFimPorSinal();

// A file the tool is creating: a signal removes it. Empty clears.
void ArquivoEmConstrucao(const QString& caminho);
// What a signal must report as left behind when there is nothing to remove (a database on a
// server). Empty clears.
void AvisoSeInterrompido(const QString& texto);
// A temporary file the tool works from (a script the child reads): a signal removes it silently.
// Empty clears.
void TemporarioEmUso(const QString& caminho);
// The child process the tool waits for: a signal kills it first. 0 clears.
void FilhoEmEspera(pid_t pid);

} // namespace kalvo::ferramenta
