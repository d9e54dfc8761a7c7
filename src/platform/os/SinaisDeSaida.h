#pragma once

#include <QString>

#include <functional>

namespace kalvo::os {

// SIGTERM, SIGINT and SIGHUP end the program through its own way out. The handler only writes
// to a pipe: the first signal reaches the callback from the event loop of the thread that
// installed it. From that signal on the process has a deadline; when it passes, or at a second
// signal, the process ends at once (_exit) with 128 + the signal and a line on the standard error.
using TAoSinalDeSaida = std::function<void(int aSinal)>;

// Installs our handlers (and ignores SIGPIPE) and sets the callback; call it from the thread of
// the application object. Without an application object, or without a callback, a first signal
// ends the process at once as a second does. May be called again (a new application object, a
// new callback).
void InstalarSinaisDeSaida(TAoSinalDeSaida aAoPrimeiro, int aPrazoMs = 2000);

// Puts our handlers back where another took their place (the Firebird client library installs
// its own for SIGINT and SIGTERM at the first attach). Says which were taken back and from
// whom, empty when ours were all in place.
QString RetomarSinaisDeSaida();

// Whether the handlers in place for the three signals are ours.
bool SinaisDeSaidaSaoNossos();

// "SIGTERM", "SIGINT", "SIGHUP"; else "sinal N".
QString NomeDoSinal(int aSinal);

} // namespace kalvo::os
