/*
 * Gives database tests a private copy of the template file, connection parameters for the embedded
 * engine or a test server, and one-statement helpers to write and read. Locations and credentials
 * come from environment variables.
 */
#include "BancoDeTeste.h"

#include "base/Excecoes.h"
#include "platform/db/Consulta.h"

#include <QDir>
#include <QFile>

namespace kalvo::teste {

QString ModeloDoBanco()
{
    const QString pasta = qEnvironmentVariable("KALVO_TEST_TEMPLATE_DIR");
    return QDir(pasta).filePath(QStringLiteral("modelo.fdb"));
}

BancoDeTeste::BancoDeTeste() : dir_(std::make_unique<QTemporaryDir>())
{
    pasta_ = dir_->path();
    caminho_ = QDir(pasta_).filePath(QStringLiteral("teste.fdb"));
    const QString modelo = ModeloDoBanco();
    // Without the template folder set, the path is relative to the current directory and the copy
    // normally fails here, before any test opens a database.
    if (!QFile::copy(modelo, caminho_))
        throw Exception(QStringLiteral("Modelo do banco de teste ausente: %1 (rode pelo ctest)").arg(modelo));
    // A copy takes over the template's permissions, so write access is granted explicitly.
    QFile::setPermissions(caminho_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

db::ParametrosConexao BancoDeTeste::parametros() const
{
    db::ParametrosConexao p;
    p.banco = caminho_;
    return p;
}

bool ServidorDeTeste::disponivel()
{
    // Only port and password are required, because parametros has defaults for host and user.
    return !qEnvironmentVariableIsEmpty("KALVO_FB_PORT") && !qEnvironmentVariableIsEmpty("KALVO_FB_PASSWORD");
}

db::ParametrosConexao ServidorDeTeste::parametros(const QString& banco)
{
    db::ParametrosConexao p;
    p.servidor = qEnvironmentVariable("KALVO_FB_HOST", QStringLiteral("127.0.0.1"));
    p.porta = qEnvironmentVariableIntValue("KALVO_FB_PORT");
    p.usuario = qEnvironmentVariable("KALVO_FB_USER", QStringLiteral("SYSDBA"));
    p.senha = qEnvironmentVariable("KALVO_FB_PASSWORD");
    p.banco = banco;
    return p;
}

void Executar(db::Conexao& c, const QString& sql)
{
    db::Transacao tr(c);
    db::Consulta q(tr, sql);
    q.executar();
    tr.commit();
}

db::Valor Ler(db::Conexao& c, const QString& sql)
{
    db::Transacao tr(c, db::OpcoesTransacao::Leitura());
    db::Consulta q(tr, sql);
    q.executar();
    // A null result can mean no row or a null column.
    return q.eof() ? db::Valor() : q.campo(0);
}

} // namespace kalvo::teste
