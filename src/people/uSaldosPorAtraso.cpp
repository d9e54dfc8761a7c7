/*
 * Builds the receivables aging of one company with a single grouped select and copies its rows
 * into plain structs. The database does the bucketing and the sorting, and the reader only
 * fetches. It takes the columns by position, so a change to the select's column order must be
 * matched in LerPosicaoReceber.
 */
#include "people/uSaldosPorAtraso.h"

#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

const QString& SqlPosicaoReceber()
{
    // The ranges meet without overlapping: due today counts in A_VENCER, 30 days late in F1, 31 in
    // F2 and 91 in F4. A null due date fails each comparison, so it reaches only TOTAL. "order by
    // 9 desc, 2, 1" means TOTAL, then name, then code.
    static const QString sql = QStringLiteral(
        "select c.FKCLIENTE, coalesce(max(p.RAZAO), '(sem cliente)') as CLIENTE, count(*) as QTD, "
        "sum(case when c.DTVENCIMENTO >= current_date then coalesce(c.VL_RESTANTE, 0) else 0 end) as A_VENCER, "
        "sum(case when c.DTVENCIMENTO between current_date - 30 and current_date - 1 then coalesce(c.VL_RESTANTE, 0) "
        "else 0 end) as F1, "
        "sum(case when c.DTVENCIMENTO between current_date - 60 and current_date - 31 then coalesce(c.VL_RESTANTE, 0) "
        "else 0 end) as F2, "
        "sum(case when c.DTVENCIMENTO between current_date - 90 and current_date - 61 then coalesce(c.VL_RESTANTE, 0) "
        "else 0 end) as F3, "
        "sum(case when c.DTVENCIMENTO < current_date - 90 then coalesce(c.VL_RESTANTE, 0) else 0 end) as F4, "
        "sum(coalesce(c.VL_RESTANTE, 0)) as TOTAL "
        "from CRECEBER c left join PESSOA p on p.CODIGO = c.FKCLIENTE "
        "where coalesce(c.SITUACAO, 'A') <> 'T' and c.FKEMPRESA = :EMPRESA "
        "group by c.FKCLIENTE order by 9 desc, 2, 1");
    return sql;
}

std::vector<TLinhaPosicao> LerPosicaoReceber(db::Transacao& tr, int empresa)
{
    db::Consulta q(tr, SqlPosicaoReceber());
    q.param(QStringLiteral("EMPRESA"), empresa);
    q.executar();
    std::vector<TLinhaPosicao> r;
    for (; !q.eof(); q.proximo()) {
        TLinhaPosicao l;
        l.cliente = q.campo(0).comoInteiro();
        l.nome = q.campo(1).comoTexto();
        l.qtd = int(q.campo(2).comoInteiro());
        l.aVencer = q.campo(3).comoMoeda();
        l.f1 = q.campo(4).comoMoeda();
        l.f2 = q.campo(5).comoMoeda();
        l.f3 = q.campo(6).comoMoeda();
        l.f4 = q.campo(7).comoMoeda();
        l.total = q.campo(8).comoMoeda();
        r.push_back(l);
    }
    return r;
}

} // namespace kalvo
