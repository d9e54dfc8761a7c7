/*
 * Makes encrypted connection files for the tests: a sample content is turned into text, encrypted
 * with the caller's key and written to disk.
 */
#pragma once

#include "CifradorConexao.h"
#include "data/connection/uConexaoCifrada.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace kalvo::teste {

inline TConteudoConexao ConteudoDeExemplo()
{
    TConteudoConexao c;
    c.Id = QStringLiteral("{LOJA-1}");
    c.Servidor = QStringLiteral("srv-loja");
    c.Porta = 3051;
    c.Banco = QStringLiteral("/dados/loja.fdb");
    c.Usuario = QStringLiteral("KALVO");
    // Blanks at both ends and accented letters, so that trimming or a wrong encoding on the way
    // would show.
    c.Senha = QStringLiteral(" s3nh@ çom brancos ");
    c.GravadoEm = QStringLiteral("2026-12-15 10:00:00");
    c.GravadoPor = QStringLiteral("tecnico");
    return c;
}

inline void GravarBytes(const QString& arquivo, const QByteArray& bytes)
{
    QFile f(arquivo);
    // Throws on failure, so no test goes on without its file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("não gravou ") + arquivo);
}

inline void GravarConexao(const QString& arquivo, const QByteArray& chave, const TConteudoConexao& c)
{
    GravarBytes(arquivo, CifrarConexao(chave, TextoDoConteudo(c)));
}

} // namespace kalvo::teste
