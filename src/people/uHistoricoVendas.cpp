/*
 * Turns the filters of a history window into its labels, a one-line summary and a parameterised
 * select. The kind in vtipo picks the path: "3" reads purchases, and every other value reads a
 * union of sales and electronic invoices. Nothing is executed here and no state survives a call;
 * the caller receives the statement together with its values. Text and values grow side by side,
 * so a condition added to the statement must append its value at the matching place.
 */
#include "people/uHistoricoVendas.h"

namespace kalvo {

namespace {

const QString kSubVendas = QStringLiteral("Vendas do Kalvo e NF-e autorizadas, por %1 e período.");

// An invalid date gives an empty string, so the summary then shows a gap where the date would be.
QString Data(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

TTipoHistorico TipoDoHistorico(const QString& vtipo)
{
    const QStringList vendas{QStringLiteral("DATA"), QStringLiteral("VALOR")};
    if (vtipo == u"3")
        return {QStringLiteral("Histórico de Compras"), QStringLiteral("Notas de entrada finalizadas, por fornecedor e período."),
                {QStringLiteral("EMISSÃO"), QStringLiteral("ENTRADA"), QStringLiteral("VALOR")}, false, false, true};
    if (vtipo == u"2")
        return {QStringLiteral("Vendas por Vendedor"), kSubVendas.arg(QStringLiteral("vendedor")), vendas, false, true, false};
    if (vtipo == u"4")
        return {QStringLiteral("Histórico de Vendas"), kSubVendas.arg(QStringLiteral("cliente, vendedor")), vendas, true, true,
                false};
    // Reached for "1" and for any unknown kind. The titles are the same for both, but the customer
    // list is switched on only for "1".
    return {QStringLiteral("Vendas por Cliente"), kSubVendas.arg(QStringLiteral("cliente")), vendas, vtipo == u"1", false,
            false};
}

QString ResumoDosFiltros(const TFiltrosHistorico& f)
{
    QStringList partes;
    // Only the names that belong to the kind are reported. With vtipo "2", a customer code still
    // held in the filters is not mentioned in the summary.
    const bool clientes = f.vtipo == u"1" || f.vtipo == u"4";
    const bool vendedores = f.vtipo == u"2" || f.vtipo == u"4";
    if (clientes && f.cliente != 0)
        partes << QStringLiteral("Cliente: ") + f.nomeCliente;
    if (vendedores && f.vendedor != 0)
        partes << QStringLiteral("Vendedor: ") + f.nomeVendedor;
    if (f.vtipo == u"3" && f.fornecedor != 0)
        partes << QStringLiteral("Fornecedor: ") + f.nomeFornecedor;
    // This part is added in either case, so the summary is never empty.
    partes << (f.periodo ? QStringLiteral("Período: ") + Data(f.inicio) + QStringLiteral(" a ") + Data(f.fim)
                         : QStringLiteral("Sem filtro de período"));
    return partes.join(QStringLiteral("   |   "));
}

// Without a period the bounds are wide open instead of absent, which lets the select keep one
// fixed "between" with two values. A row whose date is null fails that test and stays out even
// then.
QDate InicioDoPeriodo(const TFiltrosHistorico& f) { return f.periodo ? f.inicio : QDate(1900, 1, 1); }
QDate FimDoPeriodo(const TFiltrosHistorico& f) { return f.periodo ? f.fim : QDate(9999, 12, 31); }

TConsultaHistorico ConsultaDoHistorico(const TFiltrosHistorico& f)
{
    TConsultaHistorico c;
    const QDate d1 = InicioDoPeriodo(f), d2 = FimDoPeriodo(f);
    if (f.vtipo == u"3") {
        // The chosen order also decides which date the period filters: "ENTRADA" tests the entry
        // date, while "EMISSÃO", "VALOR" and anything else test the issue date.
        const bool entrada = f.ordem == u"ENTRADA";
        const QString coluna = entrada ? QStringLiteral("c.DTENTRADA") : QStringLiteral("c.DTEMISSAO");
        // The detailed form returns one row per item and repeats the purchase's TOTAL_DOC on each,
        // so totals have to be taken once per CHAVE. Its inner join drops purchases without items,
        // which the summary form still lists.
        QString sql = f.detalhado
            ? QStringLiteral("select c.ID as CHAVE, c.DTEMISSAO, c.DTENTRADA, c.NR_NOTA, p.RAZAO as FORNECEDOR, "
                             "c.TOTAL as TOTAL_DOC, i.ITEM, i.FK_PRODUTO as PRODUTO, "
                             "case when trim(coalesce(i.DESCRICAO, '')) <> '' then i.DESCRICAO else pr.DESCRICAO end "
                             "as DESCRICAO, i.QTD, i.VL_UNITARIO, i.VL_ITEM from COMPRA c "
                             "join COMPRA_ITENS i on i.FK_COMPRA = c.ID left join PRODUTO pr on pr.CODIGO = i.FK_PRODUTO ")
            : QStringLiteral("select c.ID as CHAVE, c.DTEMISSAO, c.DTENTRADA, c.NR_NOTA, c.MODELO, c.SERIE, "
                             "p.RAZAO as FORNECEDOR, c.SUBTOTAL, c.DESCONTO, c.TOTAL as TOTAL_DOC from COMPRA c ");
        // Both forms end in "COMPRA c" plus their own joins, so this shared tail fits either one.
        // The left join keeps a purchase whose supplier has no PESSOA row.
        sql += QStringLiteral("left join PESSOA p on p.CODIGO = c.FORNECEDOR where c.STATUS = 'F' and ") + coluna
            + QStringLiteral(" between :DATA1 and :DATA2");
        c.parametros << d1 << d2;
        if (f.fornecedor != 0) {
            sql += QStringLiteral(" and c.FORNECEDOR = :FORN");
            c.parametros << f.fornecedor;
        }
        const QString ordem = entrada ? QStringLiteral("DTENTRADA")
                                      : f.ordem == u"VALOR" ? QStringLiteral("TOTAL_DOC desc") : QStringLiteral("DTEMISSAO");
        // CHAVE breaks ties, so two purchases of the same date or total do not mix their items;
        // ITEM then orders the rows inside each purchase.
        sql += QStringLiteral(" order by ") + ordem + (f.detalhado ? QStringLiteral(", CHAVE, ITEM") : QStringLiteral(", CHAVE"));
        c.sql = sql;
        return c;
    }
    // The sale branch and the NF-e branch, each with the same optional conditions.
    auto ramo = [&](bool venda) {
        // Besides returning its text, each call appends its own values to c.parametros. The
        // placeholders are positional, so the values must be repeated for each branch.
        QString s;
        const QString t = venda ? QStringLiteral("v") : QStringLiteral("n");
        // The two selects of a pair must keep the same number of columns, in the same order and
        // with compatible types, or the union fails. In the detailed pair the prefix in CHAVE
        // separates equal codes: sale 15 becomes "P15" and invoice 15 "N15".
        if (f.detalhado)
            s = venda ? QStringLiteral("select 'KALVO' as TIPO, v.DATA_EMISSAO as EMISSAO, v.CODIGO as NUMERO, p.RAZAO as CLIENTE, "
                                       "ve.NOME as VENDEDOR, v.TOTAL as TOTAL_DOC, 'P' || v.CODIGO as CHAVE, d.ITEM, "
                                       "d.ID_PRODUTO as PRODUTO, pr.DESCRICAO, d.QTD, d.PRECO, d.TOTAL as TOTAL_ITEM "
                                       "from VENDAS_MASTER v join VENDAS_DETALHE d on d.FKVENDA = v.CODIGO ")
                      : QStringLiteral("select 'NFE' as TIPO, n.DATA_EMISSAO as EMISSAO, n.NUMERO, p.RAZAO as CLIENTE, "
                                       "ve.NOME as VENDEDOR, n.TOTAL as TOTAL_DOC, 'N' || n.CODIGO as CHAVE, d.ITEM, "
                                       "d.ID_PRODUTO as PRODUTO, case when trim(coalesce(d.DESCRICAO, '')) <> '' then "
                                       "d.DESCRICAO else pr.DESCRICAO end as DESCRICAO, d.QTD, d.PRECO, d.TOTAL as TOTAL_ITEM "
                                       "from NFE_MASTER n join NFE_DETALHE d on d.FKNFE = n.CODIGO ");
        else
            s = venda ? QStringLiteral("select 'KALVO' as TIPO, v.DATA_EMISSAO as EMISSAO, v.CODIGO as NUMERO, p.RAZAO as CLIENTE, "
                                       "ve.NOME as VENDEDOR, v.SUBTOTAL, v.DESCONTO, v.ACRESCIMO, v.TOTAL as TOTAL_DOC "
                                       "from VENDAS_MASTER v ")
                      : QStringLiteral("select 'NFE' as TIPO, n.DATA_EMISSAO as EMISSAO, n.NUMERO, p.RAZAO as CLIENTE, "
                                       "ve.NOME as VENDEDOR, n.SUBTOTAL, n.DESCONTO, coalesce(n.DESPESAS, 0) + "
                                       "coalesce(n.FRETE, 0) + coalesce(n.OUTROS, 0) + coalesce(n.TOTAL_IPI, 0) + "
                                       "coalesce(n.SEGURO, 0) as ACRESCIMO, n.TOTAL as TOTAL_DOC from NFE_MASTER n ");
        // This join refers to the item alias d, which exists only in the detailed selects.
        if (f.detalhado)
            s += QStringLiteral("left join PRODUTO pr on pr.CODIGO = d.ID_PRODUTO ");
        s += QStringLiteral("left join PESSOA p on p.CODIGO = ") + t + QStringLiteral(".ID_CLIENTE left join VENDEDORES ve on "
                                                                                     "ve.CODIGO = ") + t
            + QStringLiteral(".FK_VENDEDOR where ");
        // An invoice linked to a sale through FKVENDA is left out, because the first branch
        // already reads the sales and the amount would count twice.
        s += venda ? QStringLiteral("v.SITUACAO not in ('C', 'A')")
                   : QStringLiteral("n.SITUACAO = '2' and n.FKVENDA is null and n.GERA_ES = 'S'");
        s += QStringLiteral(" and ") + t + QStringLiteral(".DATA_EMISSAO between ? and ?");
        c.parametros << d1 << d2;
        // The code alone decides: a nonzero customer filters whatever the kind is, and the same
        // holds for the seller below.
        if (f.cliente != 0) {
            s += QStringLiteral(" and ") + t + QStringLiteral(".ID_CLIENTE = ?");
            c.parametros << f.cliente;
        }
        if (f.vendedor != 0) {
            s += QStringLiteral(" and ") + t + QStringLiteral(".FK_VENDEDOR = ?");
            c.parametros << f.vendedor;
        }
        return s;
    };
    // C++ does not fix which of the two calls runs first. That is harmless only because both
    // append equal values in equal order: with customer 7 alone the list is d1, d2, 7, d1, d2, 7
    // either way. A condition given to just one branch would need the calls in separate
    // statements.
    c.sql = ramo(true) + QStringLiteral(" union all ") + ramo(false);
    // A union orders by position: TOTAL_DOC is 6 (detailed) or 9, EMISSAO 2, NUMERO 3, CHAVE 7, ITEM 8.
    const QString primeira = f.ordem == u"VALOR" ? (f.detalhado ? QStringLiteral("6 desc") : QStringLiteral("9 desc"))
                                                 : QStringLiteral("2");
    // Detailed by value gives "6 desc, 7, 8", which keeps a document's items together. CHAVE is
    // text, so among ties "P10" comes before "P9". Moving a column in the selects means changing
    // these positions too.
    c.sql += QStringLiteral(" order by ") + primeira + (f.detalhado ? QStringLiteral(", 7, 8") : QStringLiteral(", 3"));
    return c;
}

} // namespace kalvo
