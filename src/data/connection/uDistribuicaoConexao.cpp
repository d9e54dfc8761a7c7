/*
 * Stores two values in the USER_SESSION context of a Firebird attachment, each through a SELECT
 * run for its side effect. Both setters share one helper, which binds the value and commits a
 * short transaction of its own.
 */
#include "data/connection/uDistribuicaoConexao.h"

#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {
// A context variable lives with the attachment, whatever happens to the transaction.
void definirContexto(db::Conexao& conexao, const QString& sql, const QString& parametro, const QVariant& valor)
{
    db::Transacao tr(conexao, db::OpcoesTransacao::Leitura());
    db::Consulta q(tr, sql);
    q.param(parametro, valor);
    q.executar();
    tr.commit();
}
} // namespace

void DefinirNoDaSessao(db::Conexao& conexao, const QString& no)
{
    const QString id = no.trimmed();
    // A blank identity goes in as SQL null, not as an empty text. The cast gives the bare
    // parameter a type and limits it to 38 characters.
    definirContexto(conexao,
                    QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'SYNC_NO_ID', CAST(:N AS VARCHAR(38))) AS R "
                                   "FROM RDB$DATABASE"),
                    QStringLiteral("N"), id.isEmpty() ? QVariant() : QVariant(id));
}

void DefinirConexaoDaSessao(db::Conexao& conexao, const QString& identidade)
{
    definirContexto(conexao,
                    QStringLiteral("select rdb$set_context('USER_SESSION', 'CONEXAO_LOJA', cast(:I as varchar(40))) "
                                   "from rdb$database"),
                    QStringLiteral("I"), identidade.isEmpty() ? QStringLiteral("BANCO.INI") : identidade);
}

} // namespace kalvo
