/*
 * Computes the cash expected in the drawer with a single query that sums five separate sources,
 * then nets them into one amount.
 */
#include "register/cash/uDinheiroDoTurno.h"

#include "platform/db/Consulta.h"

namespace kalvo {

// RDB$DATABASE is Firebird's one-row table, so the query gives one row of five sums, each 0 when
// nothing matches. A service-order row without a payment form counts as cash, whereas receipts and
// sales need a form of type D. Sales are tested with exists instead of being joined to the
// movements, because a sale with two movements would then have its payments summed twice.
Currency DinheiroDoTurno(db::Transacao& tr, int usuario, int lote)
{
    // Each part as the summary lists it; histories of service orders and reversals are the
    // service-order part's own and stay out of the movements.
    db::Consulta q(tr, QStringLiteral(
        "select "
        "(select coalesce(sum(m.ENTRADA), 0) from CONTAS_MOVIMENTO m "
        "  where m.ID_USUARIO = :U1 and m.LOTE = :L1 and coalesce(m.FKVENDA, 0) = 0 and m.ENTRADA > 0 "
        "  and not (m.HISTORICO starting with 'RECEBIMENTO OS' or m.HISTORICO starting with 'SINAL OS' "
        "  or m.HISTORICO starting with 'ESTORNO')), "
        "(select coalesce(sum(m.SAIDA), 0) from CONTAS_MOVIMENTO m "
        "  where m.ID_USUARIO = :U2 and m.LOTE = :L2 and coalesce(m.FKVENDA, 0) = 0 and m.SAIDA > 0 "
        "  and not (m.HISTORICO starting with 'RECEBIMENTO OS' or m.HISTORICO starting with 'SINAL OS' "
        "  or m.HISTORICO starting with 'ESTORNO PAGTO OS' or m.HISTORICO starting with 'ESTORNO RECEB. OS')), "
        "(select coalesce(sum(c.ENTRADA - c.SAIDA), 0) from CAIXA c "
        "  left join FORMA_PAGAMENTO f on f.CODIGO = c.FPG "
        "  where c.ID_USUARIO = :U3 and c.ID_SUBCAIXA = :L3 and c.TIPO_MOVIMENTO = 'OS' "
        "  and coalesce(f.TIPO, 'D') = 'D'), "
        "(select coalesce(sum(r.VALOR_RECEBIDO), 0) from CRRECEBIMENTO r "
        "  join FORMA_PAGAMENTO f on f.CODIGO = r.FK_FPG "
        "  where r.FKUSUARIO = :U4 and r.ID_SUBCAIXA = :L4 and f.TIPO = 'D'), "
        "(select coalesce(sum(p.VALOR - coalesce(p.TROCO, 0)), 0) from VENDAS_FPG p "
        "  join FORMA_PAGAMENTO f on f.CODIGO = p.ID_FORMA "
        "  where p.VALOR > 0 and p.SITUACAO = 'F' and f.TIPO = 'D' and exists (select 1 from CONTAS_MOVIMENTO m "
        "  where m.FKVENDA = p.VENDAS_MASTER and m.FKVENDA > 0 and m.ID_USUARIO = :U5 and m.LOTE = :L5)) "
        "from RDB$DATABASE"));
    // Each subquery has its own pair of names, U1 and L1 up to U5 and L5, bound to the same
    // operator and shift.
    for (int i = 1; i <= 5; ++i)
        q.param(QStringLiteral("U%1").arg(i), usuario).param(QStringLiteral("L%1").arg(i), lote);
    q.executar();
    // Entries of 150.00, withdrawals of 80.00, service orders of 30.00, receipts of 20.00 and a
    // sale paid with 60.00 for 10.00 of change give 170.00.
    return q.campo(0).comoMoeda() - q.campo(1).comoMoeda() + q.campo(2).comoMoeda() + q.campo(3).comoMoeda() +
           q.campo(4).comoMoeda();
}

} // namespace kalvo
