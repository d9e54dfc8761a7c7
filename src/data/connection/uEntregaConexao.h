#pragma once

#include <QString>
#include <QStringList>

namespace kalvo {

// The messaging program (Falabox/Falabox in the program folder) cannot read Conexao.dat; it starts
// this program with "-conexao-falabox" and reads the connection from standard output. Only that
// program, as the parent process, gets it.

// Exit codes.
enum TSaidaEntrega {
    seEntregue = 0,
    seSemArquivo = 2,  // no Conexao.dat: nothing written
    seRecusada = 3,    // the parent is not the messaging program of this folder: nothing written
    seNaoAbre = 4,     // Conexao.dat does not read (its text was written), or a failure
};

// The switch "conexao-falabox" after "-" or "/", in any letter case.
bool PediuConexaoFalabox(const QStringList& argumentos);
bool PediuConexaoFalabox(int argc, char** argv);
// Writes the answer and returns the exit code.
int EntregarConexaoAoFalabox();
// Full path of the parent process's executable; empty when it cannot be found.
QString ProcessoPai();
// The text's UTF-8 bytes to standard output (when there is one); the buffer is zeroed after.
void EscreverNaSaida(const QString& texto);

} // namespace kalvo
