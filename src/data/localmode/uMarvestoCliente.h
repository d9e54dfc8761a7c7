#pragma once

#include <QString>

namespace kalvo {

namespace db { class Conexao; }

// The client side of the synchroniser Marvesto, the program of the installation that keeps this
// computer's copy of the database, serves it through an engine of its own and uploads what was
// done on it. This program never talks to it over the network: it starts it, tells whether it
// runs, wakes it, lets it start with the session and knows the copy engine's password.

inline constexpr const char* kExecutavelMarvesto = "Marvesto";

// MD5 (lower-case hex) of the UTF-8 of the upper-case folder, with or without its trailing
// separator.
QString HashDaPasta(const QString& pasta, bool comSeparador);
QString NomeDoMutexDoMarvesto(const QString& pasta);  // "Global\Marvesto_" + hash
QString NomeDoEventoDoMarvesto(const QString& pasta); // "Global\Marvesto_acordar_" + hash
// The autostart entry's name: "Marvesto_" + the first 8 digits of the hash with the separator.
QString NomeNoRun(const QString& pasta);
// The folder holding the session's autostart entries (XDG_CONFIG_HOME/autostart).
QString PastaDoRun();
QString ExecutavelDoMarvesto(const QString& pasta);

// The copy engine's password: derived from the connection key when the program has the key and
// the folder has a Conexao.dat (the synchroniser derives the same); otherwise the installation
// setting [Copia] Senha (empty when there is none: nothing is built in).
QString SenhaDaCopiaPelaPasta(const QString& pasta);
// The other candidate, tried when the engine refuses the first.
QString SenhaAlternativaDaCopia(const QString& pasta);

bool MarvestoRodando(const QString& pasta);
void AcordarMarvesto(const QString& pasta);
// False when its executable is not in the folder or it did not start; True when it runs.
bool IniciarMarvesto(const QString& pasta, const QString& motivo);
// Starts it with the session (on) or not any more (off).
void RegistrarNoRun(const QString& executavel, bool ligar);
// After login: a computer with a role without the server gets the synchroniser started.
void IniciarMarvestoPeloPapel(db::Conexao& conexao, const QString& computador);

} // namespace kalvo
