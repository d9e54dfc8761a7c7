#pragma once

#include <QString>

namespace kalvo {

// The node identity of this installation (a program folder on a machine): a GUID kept in
// IdComputador.ini beside the executable. It survives a rename of the computer and is renewed
// when the folder turns up on another machine, so two computers never share one identity.
//   [Computador] Id, Impressao (hardware fingerprint), Criado ("yyyy-mm-dd hh:nn:ss"),
//                Origem (the identity this folder was copied from)

inline constexpr const char* kArquivoIdComputador = "IdComputador.ini";

struct TIdentidadeComputador {
    QString Id;
    QString Impressao; // the fingerprint of this machine now
    QString Origem;
};

// This machine's fingerprint "M:<machine-id>;B:<board serial>;D:<root disk serial>", "-" for a
// part that cannot be read.
QString ImpressaoDaMaquina();
// Empty (after trimming) or "M:-;B:-;D:-" in any letter case.
bool ImpressaoDesconhecida(const QString& impressao);
// True when either is unknown, when both are equal ignoring case, or when their parts denote
// the same machine: the machine id decides when both have it; otherwise every part both have
// must match.
bool MesmaMaquina(const QString& a, const QString& b);
// A new GUID in braces, upper-case hex.
QString NovoGuid();

// The identity kept in that file for a machine with that fingerprint: read, created or renewed
// (and the file written). Any failure gives a new identity for this process only, not written.
// Logs in the area "Conexao".
TIdentidadeComputador CarregarIdentidadeEm(const QString& arquivo, const QString& impressaoAtual);

// Once per process (later calls do nothing): the identity of the program folder's file.
void CarregarIdentidadeDoComputador();
QString IdDoComputador();
QString ImpressaoDoComputador();
QString OrigemDoComputador();

} // namespace kalvo
