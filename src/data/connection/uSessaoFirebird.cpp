/*
 * Reads the engine version of an open Firebird connection, picks the SET BIND statements by its
 * leading number and runs them there; a bind holds for one session, so each new connection needs
 * them again.
 */
#include "data/connection/uSessaoFirebird.h"

#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

QString VersaoDoMotor(db::Conexao& conexao)
{
    return db::LerValor(conexao, QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"))
        .comoTexto()
        .trimmed();
}

int VersaoPrincipal(const QString& versao)
{
    int n = 0;
    for (QChar c : versao) {
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

QStringList ComandosDeSessao(const QString& versao)
{
    // A version text without a leading digit counts as 0 and lands here too, so an unreadable
    // version sends nothing that an older engine would reject.
    if (VersaoPrincipal(versao) < 4)
        return {};
    return {QStringLiteral("SET BIND OF INT128 TO LEGACY"), QStringLiteral("SET BIND OF DECFLOAT TO LEGACY"),
            QStringLiteral("SET BIND OF TIME ZONE TO LEGACY")};
}

void PrepararSessaoFirebird(db::Conexao& conexao, QString& versao)
{
    versao = VersaoDoMotor(conexao);
    for (const QString& sql : ComandosDeSessao(versao))
        conexao.executarImediato(sql);
}

bool TemTabelaConexaoLoja(db::Conexao& conexao)
{
    return db::LerValor(conexao, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'CONEXAO_LOJA'"))
               .comoInteiro()
        > 0;
}

} // namespace kalvo
