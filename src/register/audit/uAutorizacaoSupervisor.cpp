/*
 * Answers who may authorise and whether the typed password is theirs, from USUARIOS over the
 * central module's connection, with one short read transaction per call. The list and the check
 * use the same filter for a mode, and the two must change together, or the window would offer
 * people whom the check then refuses. Attempts are not counted here: the caller passes the numbers
 * that the two texts show.
 */
#include "register/audit/uAutorizacaoSupervisor.h"

#include "data/module/uDados.h"
#include "data/services/uAcessoDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QVariant>

namespace kalvo {

std::vector<TQuemAutoriza> ListarQuemAutoriza(TModoAutorizacao modo)
{
    std::vector<TQuemAutoriza> r;
    if (!Dados)
        return r;
    db::Transacao tr(Dados->Conexao(), db::OpcoesTransacao::Leitura());
    // One OR covers both cases, so a logged-in supervisor still comes back as a single row.
    db::Consulta q(tr, modo == maOperador
                           ? QStringLiteral("select CODIGO, LOGIN from USUARIOS where ATIVO = 'S' "
                                            "and (SUPERVISOR = 'S' or CODIGO = :USUARIO) order by LOGIN, CODIGO")
                           : QStringLiteral("select CODIGO, LOGIN from USUARIOS where ATIVO = 'S' and SUPERVISOR = 'S' "
                                            "order by LOGIN, CODIGO"));
    // Only the maOperador text contains :USUARIO, so the binding follows the same test as the
    // text.
    if (modo == maOperador)
        q.param(QStringLiteral("USUARIO"), Dados->idUsuario);
    q.executar();
    for (; !q.eof(); q.proximo())
        r.push_back({int(q.campo(0).comoInteiro()), q.campo(1).comoTexto()});
    tr.commit();
    return r;
}

bool ConferirQuemAutoriza(TModoAutorizacao modo, int codigo, const QString& senha)
{
    if (!Dados || codigo <= 0)
        return false;
    // Read again at the answer: a user made inactive or no longer a supervisor since the list
    // was read is refused like a wrong password.
    db::Transacao tr(Dados->Conexao(), db::OpcoesTransacao::Leitura());
    db::Consulta q(tr, modo == maOperador
                           ? QStringLiteral("select SENHA from USUARIOS where CODIGO = :COD and ATIVO = 'S' "
                                            "and (SUPERVISOR = 'S' or CODIGO = :USUARIO)")
                           : QStringLiteral("select SENHA from USUARIOS where CODIGO = :COD and ATIVO = 'S' "
                                            "and SUPERVISOR = 'S'"));
    q.param(QStringLiteral("COD"), codigo);
    if (modo == maOperador)
        q.param(QStringLiteral("USUARIO"), Dados->idUsuario);
    q.executar();
    // Kept apart from the password text, because a missing row and an empty stored value would
    // both read as an empty string.
    const bool existe = !q.vazia();
    const QString gravada = existe ? q.campo(0).comoTexto() : QString();
    tr.commit();
    return existe && ConferirSenhaUsuario(codigo, gravada, senha);
}

QString TextoSenhaRecusada(const QString& login, int tentativa)
{
    return QStringLiteral("Senha inválida para %1. Tentativa %2 de %3.")
        .arg(login)
        .arg(tentativa)
        .arg(kTentativasSupervisor);
}

QString TextoAutorizacaoAbandonada(int tentativas)
{
    return QStringLiteral("A senha foi recusada %1 vezes. A operação segue sem autorização.").arg(tentativas);
}

} // namespace kalvo
