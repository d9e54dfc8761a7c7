/*
 * Collects one customer's marked, still open titles in one company, oldest due date first, with
 * the name and e-mail for sending their boletos.
 */
#include "people/uBoletosDosMarcados.h"

#include "platform/db/Consulta.h"

namespace kalvo {

TMarcadosParaBoleto MarcadosParaBoleto(db::Transacao& tr, int empresa, qint64 cliente)
{
    // A mark may outlive the title's settlement: a received title gets no boleto.
    db::Consulta q(tr, QStringLiteral("select CR.CODIGO, P.RAZAO, P.EMAIL1 from CRECEBER CR "
                                      "join PESSOA P on P.CODIGO = CR.FKCLIENTE "
                                      "where CR.FKCLIENTE = :CLIENTE and CR.FKEMPRESA = :EMPRESA and CR.FLAG = 'S' "
                                      "and coalesce(CR.SITUACAO, 'A') <> 'T' and CR.VL_RESTANTE > 0 "
                                      "order by CR.DTVENCIMENTO, CR.CODIGO"));
    q.param(QStringLiteral("CLIENTE"), cliente);
    q.param(QStringLiteral("EMPRESA"), empresa);
    q.executar();
    TMarcadosParaBoleto m;
    // Name and e-mail repeat on each row, and stay empty when no title qualifies.
    for (; !q.eof(); q.proximo()) {
        m.titulos << q.campo(0).comoInteiro();
        m.razao = q.campo(1).comoTexto().trimmed();
        m.email = q.campo(2).comoTexto().trimmed();
    }
    return m;
}

} // namespace kalvo
