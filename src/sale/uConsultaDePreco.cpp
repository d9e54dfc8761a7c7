/*
 * Turns typed or scanned text into a LIKE pattern, runs one query limited to a company with it,
 * and formats the row found as two strings for display. A blank text yields an empty pattern,
 * which ends the lookup before the database is touched. Nothing is written and no state is kept
 * between calls.
 */
#include "sale/uConsultaDePreco.h"

#include "base/TextoBR.h"
#include "platform/db/Consulta.h"

namespace kalvo {

QString PadraoDaConsultaDePreco(const QString& texto, const QString& prefixoBalanca)
{
    if (texto.trimmed().isEmpty())
        return {};
    const QString prefixo = prefixoBalanca.trimmed();
    // Only the prefix's first character is compared, against the untrimmed text. With prefix "2",
    // "2001234005678" searches "200123%", so the digits after the sixth don't affect the match.
    if (!prefixo.isEmpty() && texto.startsWith(prefixo.at(0)))
        return texto.left(6) + QStringLiteral("%");
    return texto + QStringLiteral("%");
}

std::optional<TPrecoConsultado> ConsultarPreco(db::Transacao& tr, int empresa, const QString& texto,
                                               const QString& prefixoBalanca)
{
    const QString padrao = PadraoDaConsultaDePreco(texto, prefixoBalanca);
    if (padrao.isEmpty())
        return std::nullopt;
    // When several products match, the ordering makes the lowest CODIGO win. Fields are read by
    // position, so PR_VENDA must stay fourth in the select list.
    db::Consulta q(tr, QStringLiteral("select first 1 CODIGO, DESCRICAO, CODBARRA, PR_VENDA from PRODUTO "
                                      "where EMPRESA = :EMPRESA and (CODBARRA like :TEXTO or DESCRICAO like :TEXTO "
                                      "or REFERENCIA like :TEXTO) order by CODIGO"));
    q.param(QStringLiteral("EMPRESA"), empresa).param(QStringLiteral("TEXTO"), padrao);
    q.executar();
    if (q.vazia())
        return std::nullopt;
    return TPrecoConsultado{q.campo(0).comoInteiro(), q.campo(1).comoTexto(), q.campo(3).comoMoeda()};
}

QString TextoDoCodigo(const TPrecoConsultado& p)
{
    return QString::number(p.codigo) + QStringLiteral(" - ") + p.descricao;
}

QString TextoDoPreco(const TPrecoConsultado& p)
{
    return QStringLiteral("R$ ") + FormatarNumero(p.preco, 2);
}

} // namespace kalvo
