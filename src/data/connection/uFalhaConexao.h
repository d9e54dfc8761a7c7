#pragma once

#include <QString>
#include <QStringList>
#include <exception>

namespace kalvo {

struct TConfigConexao;

// The operator's text when the store database does not open at start, in the terms of this store.

// Empty when the failure is none of the known cases (the caller then shows its own text).
void TextoDoErroDeConexao(const std::exception& erro, const TConfigConexao& config, QString& texto);
// The network text alone; knocks on the server's port to tell an absent computer from a
// stopped service.
void TextoDeFalhaDeRede(const TConfigConexao& config, QString& texto);
bool ServidorEhEsteComputador(const QString& host);
// The engine refused the user name or password.
bool LoginRecusado(const std::exception& erro);
bool ContemAlgumTexto(const QString& texto, const QStringList& palavras);

} // namespace kalvo
