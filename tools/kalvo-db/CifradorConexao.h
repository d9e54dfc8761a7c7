#pragma once

#include "data/connection/uConexaoCifrada.h"

#include <QByteArray>
#include <QString>

namespace kalvo {

// What the store's configuration tool does and the program never does: writing connection files
// and the installation settings that hold their key.

// 32 random bytes from the system's generator.
QByteArray NovaChaveDaConexao();
// 48 random upper-case letters and digits, for the password scrambler.
QString NovaChaveDoEmbaralhador();

// The plain text of a content: one "key=value" line per field, CR LF.
QByteArray TextoDoConteudo(const TConteudoConexao& conteudo);
// "CNX" | 1 | fingerprint | random nonce | AES-256-GCM ciphertext | tag, over any plain bytes.
QByteArray CifrarConexao(const QByteArray& chave, const QByteArray& claro);

// Writes the folder's Instalacao.ini (owner-only) with these keys, replacing the file.
void GravarConfigInstalacao(const QString& pasta, const QByteArray& chaveConexao, const QString& chaveEmbaralhador);
// The keys of the folder's Instalacao.ini, created with new keys when it does not exist yet.
QByteArray GarantirChaveDaInstalacao(const QString& pasta, bool* criou = nullptr);

struct OpcoesConexao {
    QString pasta;     // where Conexao.dat (or Conexao.novo) and Instalacao.ini go
    QString id;        // default: a new GUID
    QString servidor;  // empty: the engine of the computer that reads the file
    int porta = 0;     // 0: the engine's default
    QString banco;
    QString usuario = QStringLiteral("SYSDBA");
    QString senha;
    bool novo = false;  // a prepared successor (Conexao.novo, situation "P")
    QString publicar;   // a database (path or host/port:path) whose CONEXAO_LOJA gets the same file
};

// Writes the connection file of a folder and, when asked, publishes it in CONEXAO_LOJA. Returns
// what was done, for the tool's output.
QString GravarConexaoDaLoja(const OpcoesConexao& opcoes);

} // namespace kalvo
