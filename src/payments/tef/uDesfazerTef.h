#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace kalvo {

class TKvTEFAPIRespostas;

// The PayGo Web library: "PathPGWebLib" when it names a file, else PGWebLib.so in the program
// folder when there, else the bare name for the system's search.
QString CaminhoPGWebLib();

// The program folder's tef/PGWeb/.
QString PastaPGWebPadrao();

// The answers filed in pasta; loading failures reach the caller.
std::unique_ptr<TKvTEFAPIRespostas> CarregarRespostasPGWeb(const QString& pasta);

// At the TEF start, before the component: undoes, as a power failure, every card answer a former
// run left without its confirmation, and frees their payment rows. Never raises; returns how many
// were undone. Warnings for the operator (a finished sale's payment undone) go to avisos.
int DesfazerTefSemTerceiraPerna(const QString& pasta, QStringList* avisos = nullptr);

} // namespace kalvo
