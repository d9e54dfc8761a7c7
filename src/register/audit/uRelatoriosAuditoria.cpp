/*
 * Turns a report choice and a period into what a report screen needs: titles, column layout, SQL
 * over the audit tables and the values to bind. DefinicaoDoRelatorio picks the definition, and
 * ParametrosDoRelatorio supplies the values in the order in which the queries name them. The two
 * must agree on the shift: comLote adds the :LOTE condition, and a lote above 0 adds its value. No
 * query runs here and no state is kept, so the results depend only on the arguments.
 */
#include "register/audit/uRelatoriosAuditoria.h"

namespace kalvo {

namespace {

// Titles are decoded as UTF-8 and may carry accents, while the field, alignment and format are
// read as Latin-1 codes. The field has to match a column name or alias in the query of the same
// report.
TColunaAuditoria Col(const char* titulo, const char* campo, char alin, const char* formato = "", bool totalizar = false)
{
    return {QString::fromUtf8(titulo), QString::fromLatin1(campo), QChar::fromLatin1(alin),
            QString::fromLatin1(formato), totalizar};
}

// Header rows of some events in the period, with the logins of the operator and supervisor
// (empty for a code that is null or no longer a user).
QString Cabecalhos(const QString& eventos, bool comLote)
{
    // The event list is pasted into the SQL as text, so callers pass fixed, already quoted
    // literals. The left joins keep an event whose user is gone; an inner join would drop it from
    // the report. CODIGO settles the order of events with the same time. One select serves three
    // reports, each showing only some of its columns.
    return QStringLiteral("select a.DATAHORA, a.FK_VENDA, coalesce(uo.LOGIN, '') as OPERADOR, coalesce(us.LOGIN, '') "
                          "as SUPERVISOR, "
                          "a.TERMINAL, a.QTD_ITENS, a.VLR_TOTAL, a.VLR_CAIXA, a.VLR_GAVETA, a.FK_LOTE, a.MOTIVO, "
                          "case a.EVENTO when 'CANCELA_CUPOM' then 'CANCELAMENTO DE CUPOM' when 'EXCLUI_ITEM' then "
                          "'EXCLUSAO DE ITEM' "
                          "else a.EVENTO end as OPERACAO "
                          "from AUDITORIA_KALVO a left join USUARIOS uo on uo.CODIGO = a.ID_OPERADOR "
                          "left join USUARIOS us on us.CODIGO = a.ID_SUPERVISOR "
                          "where a.EVENTO in (%1) and a.DATAHORA between :INI and :FIM%2 order by a.DATAHORA, a.CODIGO")
        .arg(eventos, comLote ? QStringLiteral(" and a.FK_LOTE = :LOTE") : QString());
}

} // namespace

TDefRelatorioAuditoria DefinicaoDoRelatorio(TRelatorioAuditoria tipo, bool comLote)
{
    TDefRelatorioAuditoria r;
    // A value outside the enumeration matches no case and returns an empty definition, without
    // query text.
    switch (tipo) {
    case trCancelamentos:
        r.Titulo = QStringLiteral("Cancelamentos e Exclusoes no KALVO");
        r.Vazio = QStringLiteral("Nenhum cancelamento/exclusao no periodo informado.");
        r.Colunas = {Col("Data/Hora", "DATAHORA", 'C'),
                     Col("Operacao", "OPERACAO", 'E'),
                     Col("Venda", "FK_VENDA", 'C', "inteiro"),
                     Col("Operador", "OPERADOR", 'C'),
                     Col("Supervisor", "SUPERVISOR", 'C'),
                     Col("Terminal", "TERMINAL", 'C'),
                     Col("Itens", "QTD_ITENS", 'C', "inteiro"),
                     Col("Valor R$", "VLR_TOTAL", 'D', "moeda", true),
                     Col("Motivo", "MOTIVO", 'E')};
        // Both events share one list, and the OPERACAO column tells them apart row by row.
        r.Sql = Cabecalhos(QStringLiteral("'CANCELA_CUPOM', 'EXCLUI_ITEM'"), comLote);
        break;
    case trRanking:
        r.Titulo = QStringLiteral("Ranking de Cancelamentos por Operador");
        r.Sufixo = QStringLiteral(" (cancelamentos de cupom)");
        r.Vazio = QStringLiteral("Nenhum cancelamento no periodo informado.");
        r.Colunas = {Col("Operador", "OPERADOR", 'E'), Col("Qtd. Cancelamentos", "QTD", 'D', "inteiro", true),
                     Col("Valor Cancelado R$", "VALOR", 'D', "moeda", true),
                     Col("Dinheiro Estornado R$", "GAVETA", 'D', "moeda", true)};
        // Only whole-coupon cancellations count here; deleted items do not. Grouping is by login,
        // not by code, so events with no known user fall together on one line with an empty
        // operator. A null amount adds 0 to its sum. The order by uses positions, most
        // cancellations first and then login, so reordering the select list would change the
        // ranking.
        r.Sql = QStringLiteral("select coalesce(u.LOGIN, '') as OPERADOR, count(*) as QTD, "
                               "cast(coalesce(sum(coalesce(a.VLR_TOTAL, 0)), 0) as numeric(15,2)) as VALOR, "
                               "cast(coalesce(sum(coalesce(a.VLR_GAVETA, 0)), 0) as numeric(15,2)) as GAVETA "
                               "from AUDITORIA_KALVO a left join USUARIOS u on u.CODIGO = a.ID_OPERADOR "
                               "where a.EVENTO = 'CANCELA_CUPOM' and a.DATAHORA between :INI and :FIM%1 "
                               "group by coalesce(u.LOGIN, '') order by 2 desc, 1")
                    .arg(comLote ? QStringLiteral(" and a.FK_LOTE = :LOTE") : QString());
        break;
    case trItens:
        r.Titulo = QStringLiteral("Itens dos Cupons Cancelados / Excluidos");
        r.Vazio = QStringLiteral("Nenhum item cancelado/excluido no periodo informado.");
        // PRODUTO is the description saved with the item; when that is null or blank, the query
        // takes the current one from the product table. Of the figures, only the line value is
        // totalled.
        r.Colunas = {Col("Data/Hora", "DATAHORA", 'C'),
                     Col("Venda", "FK_VENDA", 'C', "inteiro"),
                     Col("Operador", "OPERADOR", 'C'),
                     Col("Cod.", "ID_PRODUTO", 'C', "inteiro"),
                     Col("Produto", "PRODUTO", 'E'),
                     Col("Qtd", "QTD", 'D', "qtd"),
                     Col("Preco R$", "PRECO", 'D', "moeda"),
                     Col("Total R$", "TOTAL", 'D', "moeda", true),
                     Col("Motivo", "MOTIVO", 'E')};
        // With a shift, an item counts only through its header: trigger rows without session
        // values have none and are left out.
        r.Sql = QStringLiteral("select i.DATAHORA, i.FK_VENDA, coalesce(u.LOGIN, '') as OPERADOR, i.ID_PRODUTO, "
                               "coalesce(nullif(trim(i.DESCRICAO), ''), (select first 1 p.DESCRICAO from PRODUTO p "
                               "where p.CODIGO = i.ID_PRODUTO)) as PRODUTO, i.QTD, i.PRECO, i.TOTAL, i.MOTIVO "
                               "from AUDITORIA_KALVO_ITEM i left join USUARIOS u on u.CODIGO = i.ID_OPERADOR "
                               "where i.DATAHORA between :INI and :FIM%1 order by i.DATAHORA, i.FK_VENDA, i.CODIGO")
                    .arg(comLote ? QStringLiteral(" and exists (select 1 from AUDITORIA_KALVO a where a.CODIGO = "
                                                  "i.FK_AUDITORIA and a.FK_LOTE = :LOTE)")
                                 : QString());
        break;
    case trEstornos:
        r.Titulo = QStringLiteral("Estornos Financeiros (Trilha do Dinheiro)");
        r.Sufixo = QStringLiteral(" (dinheiro apagado do caixa ao cancelar a venda)");
        r.Vazio = QStringLiteral("Nenhum estorno financeiro no periodo informado.");
        r.Colunas = {Col("Data/Hora", "DATAHORA", 'C'),
                     Col("Venda", "FK_VENDA", 'C', "inteiro"),
                     Col("Operador", "OPERADOR", 'C'),
                     Col("Lote", "FK_LOTE", 'C', "inteiro"),
                     Col("Caixa (razao) R$", "VLR_CAIXA", 'D', "moeda", true),
                     Col("Gaveta R$", "VLR_GAVETA", 'D', "moeda", true)};
        r.Sql = Cabecalhos(QStringLiteral("'ESTORNO_FINANC'"), comLote);
        break;
    case trSangrias:
        r.Titulo = QStringLiteral("Sangrias de Caixa");
        r.Vazio = QStringLiteral("Nenhuma sangria no periodo informado.");
        r.Colunas = {Col("Data/Hora", "DATAHORA", 'C'),
                     Col("Operador", "OPERADOR", 'C'),
                     Col("Supervisor", "SUPERVISOR", 'C'),
                     Col("Lote", "FK_LOTE", 'C', "inteiro"),
                     Col("Valor R$", "VLR_TOTAL", 'D', "moeda", true),
                     Col("Motivo/Historico", "MOTIVO", 'E')};
        r.Sql = Cabecalhos(QStringLiteral("'SANGRIA'"), comLote);
        break;
    }
    return r;
}

QDateTime InicioDoPeriodo(const QDate& inicio)
{
    return QDateTime(inicio, QTime(0, 0));
}

QDateTime FimDoPeriodo(const QDate& fim)
{
    // SQL's between includes both ends, so the last day has to reach its final millisecond:
    // midnight of that date would drop everything that happened later in the day. The same date at
    // both ends gives one full day, 00:00:00.000 to 23:59:59.999.
    return QDateTime(fim, QTime(23, 59, 59, 999));
}

bool PeriodoValido(const QDate& inicio, const QDate& fim)
{
    // Equal dates are valid and mean a single day; an end before the start is refused.
    return !(fim < inicio);
}

QString SubtituloDoRelatorio(const QDate& inicio, const QDate& fim, int lote, const QString& sufixo)
{
    QString s = QStringLiteral("Periodo: %1 a %2")
                    .arg(inicio.toString(QStringLiteral("dd/MM/yyyy")), fim.toString(QStringLiteral("dd/MM/yyyy")));
    // With lote 7 and the ranking's suffix the text ends in "|  Caixa/Lote 7 (cancelamentos de
    // cupom)"; with 0 the shift part is absent.
    if (lote > 0)
        s += QStringLiteral("  |  Caixa/Lote %1").arg(lote);
    return s + sufixo;
}

QVariantList ParametrosDoRelatorio(const QDate& inicio, const QDate& fim, int lote)
{
    // A lote of 7 gives three values, start, end and 7, for a query built with comLote; 0 gives
    // two. A mismatch would leave :LOTE without a value or supply one that the text has no place
    // for.
    QVariantList p{InicioDoPeriodo(inicio), FimDoPeriodo(fim)};
    if (lote > 0)
        p << lote;
    return p;
}

} // namespace kalvo
