/*
 * Works out what the sale screen shows and allows for the operator's cash register, without
 * touching any window itself. The state and header functions depend on their arguments alone,
 * while the account lookup reads the database and the authorisation check reads and writes flags
 * in Dados.
 */
#include "register/cash/uCaixaNaTela.h"

#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

std::optional<TCaixaAberto> CaixaDoUsuarioAberto(int usuario)
{
    db::Consulta q(Dados->Transacao(), QStringLiteral("select CODIGO, DESCRICAO, DATA_ABERTURA, LOTE, SITUACAO from "
                                                      "contas where id_usuario=:id AND SITUACAO='A'"));
    q.param(QStringLiteral("id"), usuario);
    q.executar();
    if (q.vazia() || q.campo(4).comoTexto() != QStringLiteral("A"))
        return std::nullopt;
    // The time of opening is dropped, so the day check compares calendar dates.
    return TCaixaAberto{int(q.campo(0).comoInteiro()), q.campo(1).comoTexto(), q.campo(2).comoDataHora().date(),
                        int(q.campo(3).comoInteiro())};
}

// A register opened at 23:50 is of another day by 00:10. A missing opening date gives false and so
// does not lock the register.
bool CaixaDeOutroDia(const QDate& abertura, const QDate& hoje) { return abertura.isValid() && abertura < hoje; }

TEstadoDoCaixaNaTela EstadoDoCaixaNaTela(bool aberto, bool outroDia, bool travarDeOntem)
{
    if (!aberto)
        return {1, QStringLiteral("Abrir caixa"), QStringLiteral("CAIXA FECHADO"), false, {}};
    // The opening day matters only with the lock option on. The tag remains 2, because a blocked
    // register must still be closable.
    if (travarDeOntem && outroDia)
        return {2, QStringLiteral("Fechar caixa"), QStringLiteral("CAIXA INDISPONÍVEL"), false,
                QStringLiteral("Caixa não é de hoje! Feche o caixa em Aberto e Abra um Novo! ")};
    return {2, QStringLiteral("Fechar caixa"), QStringLiteral("CAIXA ABERTO"), true, {}};
}

TCabecalhoDoCaixa CabecalhoDoCaixa(const std::optional<TCaixaAberto>& caixa, const QString& usuario,
                                   bool terminalCaixa, bool temVenda)
{
    if (caixa)
        return {QStringLiteral(" KALVO - Venda de Balcão"), QStringLiteral("Conta: ") + caixa->Descricao,
                QStringLiteral("Usuário: ") + usuario, true};
    TCabecalhoDoCaixa c;
    c.Titulo = QStringLiteral(" ");
    c.NumeroDaVenda = !terminalCaixa && temVenda;
    return c;
}

bool LiberarLancamentoDaTela(bool sangria, const QString& excluiKalvo,
                             const std::function<bool(const QString& motivo)>& autorizar, int* autorizadoPor)
{
    if (autorizadoPor)
        *autorizadoPor = 0;
    if (excluiKalvo == QStringLiteral("S")) {
        // Set to true beforehand, since the answer is read from this flag and not from the
        // callback's return value: the callback has to clear it to refuse. A logged-in supervisor
        // is not asked and passes with it as set.
        Dados->vAutorizar = true;
        if (!Dados->eSupervisor && autorizar) {
            autorizar(sangria ? QStringLiteral("Retirar dinheiro do caixa (sangria).")
                              : QStringLiteral("Lançar suprimento no caixa."));
            if (Dados->vAutorizar && autorizadoPor)
                *autorizadoPor = Dados->idSupervisorAutorizou;
        }
        if (!Dados->vAutorizar)
            return false;
    }
    LogPasso(QStringLiteral("Kalvo"),
             sangria ? QStringLiteral("abrindo a sangria (retirada de dinheiro)")
                     : QStringLiteral("abrindo o suprimento (entrada de dinheiro)"),
             QStringLiteral("supervisor %1").arg(Dados->idSupervisorAutorizou));
    return true;
}

} // namespace kalvo
