// The stock of a return: the balances it moves (a kit through its components, a service never),
// the movement history, the serial of the origin item and the returned quantities of the
// origin items. Inside the caller's unit.

#include "register/credit/uDevolucaoInterno.h"

#include "catalogue/uSerieProduto.h"

#include <QDate>
#include <QVariant>

namespace kalvo {

namespace {

// Puts returned goods into stock or takes them out by sending each line of a return to the
// statement blocks of TBlocosEstoque. Both directions of a sale return read their lines through
// LinhasDaVenda, so the undo meets the same lines, statuses and lots; the purchase side shares
// MoverEstoqueCompra with a sign. Balances change by differences, so a movement run twice counts
// twice, and the caller must check the return's situation first. The returned quantities are
// summed afresh from the return lines instead, so they can be recomputed at will.
const QString kRevenda = QStringLiteral("REVENDA");

// A blank status counts as resale, so an unmarked line goes back to the saleable stock. The
// comparisons made later are exact: a text other than REVENDA takes the damaged path.
QString StatusDoRetorno(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? kRevenda : t;
}

} // namespace

// The blocks of one balance, each one statement; a service never moves.
class TBlocosEstoque {
public:
    explicit TBlocosEstoque(TDevolucaoController::Impl& d) : d_(d) {}

    // Saldo runs once for an ordinary product and once per component for a kit. With 3 kits
    // returned and a component at 2 per kit, it gets 2 * 3 = 6.
    void Entrar(qint64 produto, double q) { PorKit(produto, q, [&](qint64 p, double x) { Saldo(p, x); }); }
    void Sair(qint64 produto, double q) { PorKit(produto, q, [&](qint64 p, double x) { Saldo(p, -x); }); }
    void Avariado(qint64 produto, double q)
    {
        PorKit(produto, q, [&](qint64 p, double x) {
            d_.Executar(QStringLiteral("update PRODUTO set ESTOQUE_AVARIADO = coalesce(ESTOQUE_AVARIADO, 0) + :Q "
                                       "where CODIGO = :P and (SERVICO is null or SERVICO = 'N')"),
                        [&](db::Consulta& c) { c.param(QStringLiteral("Q"), QVariant(x)).param(QStringLiteral("P"), p); });
        });
    }
    void Grade(qint64 grade, double q)
    {
        // A line without a grade arrives as 0 from LinhasDaVenda; the product's own balance has
        // already moved by then.
        if (grade < 1)
            return;
        d_.Executar(QStringLiteral("update PRODUTO_GRADE set QTD = coalesce(QTD, 0) + :Q where CODIGO = :G"),
                    [&](db::Consulta& c) { c.param(QStringLiteral("Q"), QVariant(q)).param(QStringLiteral("G"), grade); });
    }
    void Lote(qint64 lote, double q)
    {
        if (lote < 1)
            return;
        d_.Executar(QStringLiteral("update ESTOQUE_LOTE set QTD = coalesce(QTD, 0) + :Q where CODIGO = :L"),
                    [&](db::Consulta& c) { c.param(QStringLiteral("Q"), QVariant(q)).param(QStringLiteral("L"), lote); });
    }
    // The quantity is passed positive and E_S holds the direction. The row names the product on
    // the return's line, so a kit is recorded as the kit itself although the balances that moved
    // are its components'.
    void Historico(qint64 produto, const char* direcao, double q, const QString& transacao, const QString& motivo)
    {
        d_.InserirComChaveNova(QStringLiteral("ACERTA_ESTOQUE"), [&](qint64 codigo) {
            d_.Executar(QStringLiteral("insert into ACERTA_ESTOQUE (CODIGO, FKPRODUTO, DATA, E_S, QTD_F, QTD_A, "
                                       "TRANSACAO, MOTIVO) values (:C, :P, :D, :ES, 0, :Q, :T, :M)"),
                        [&](db::Consulta& c) {
                            c.param(QStringLiteral("C"), codigo).param(QStringLiteral("P"), produto);
                            c.param(QStringLiteral("D"), QDate::currentDate());
                            c.param(QStringLiteral("ES"), QString::fromLatin1(direcao));
                            c.param(QStringLiteral("Q"), QVariant(q));
                            c.param(QStringLiteral("T"), transacao.left(40)).param(QStringLiteral("M"), motivo.left(255));
                        });
        });
    }

    // QTD_ATUAL of the product itself (a purchase item is what entered: no kit expansion).
    void Saldo(qint64 produto, double q)
    {
        d_.Executar(QStringLiteral("update PRODUTO set QTD_ATUAL = coalesce(QTD_ATUAL, 0) + :Q "
                                   "where CODIGO = :P and (SERVICO is null or SERVICO = 'N')"),
                    [&](db::Consulta& c) { c.param(QStringLiteral("Q"), QVariant(q)).param(QStringLiteral("P"), produto); });
    }

private:
    // A kit moves its components one level deep, each by its quantity per kit.
    template <typename F>
    void PorKit(qint64 produto, double q, F&& mover)
    {
        // Both reads here share FQryAux, so the flag in k has to be used before the second Aux
        // call sets a new text.
        db::Consulta& k = d_.Aux(QStringLiteral("select COMPOSICAO from PRODUTO where CODIGO = :P"));
        k.param(QStringLiteral("P"), produto);
        k.executar();
        if (k.eof() || k.campo(0).comoTexto().trimmed() != QLatin1String("S")) {
            mover(produto, q);
            return;
        }
        // A kit without component rows moves nothing, and a null QUANTIDADE counts as 0.
        db::Consulta& c = d_.Aux(QStringLiteral("select ID_PRODUTO, coalesce(QUANTIDADE, 0) from PRODUTO_COMPOSICAO "
                                                "where FK_PRODUTO = :P order by CODIGO"));
        c.param(QStringLiteral("P"), produto);
        c.executar();
        for (const auto& linha : c.tomarLinhas())
            mover(linha[0].comoInteiro(), linha[1].comoReal() * q);
    }

    TDevolucaoController::Impl& d_;
};

namespace {

// One sale return line, ready to move. LinhasDaVenda fills it by position, and the field order
// differs from the select's: QTD is the second column but the fifth field. A change to either
// needs the indexes checked.
struct TLinhaDevolvida {
    qint64 produto, grade, lote, item;
    double qtd;
    QString status;
};

// A lot on the return line wins; when it is null or 0 the sale item's lot is used, so 0 on the
// return and 17 on the sale gives 17. The left join keeps a line that has no origin item, with
// item 0.
std::vector<TLinhaDevolvida> LinhasDaVenda(TDevolucaoController::Impl& d, qint64 devolucao)
{
    db::Consulta& q = d.Qry(QStringLiteral(
        "select dd.FK_PRODUTO, dd.QTD, coalesce(dd.FK_GRADE, 0), coalesce(nullif(dd.FK_LOTE, 0), vd.FK_LOTE, 0), "
        "coalesce(dd.FK_DEVOLUCAO_ITEM, 0), dd.STATUS_RETORNO from DEVOLUCAO_DETALHE dd "
        "left join VENDAS_DETALHE vd on vd.CODIGO = dd.FK_DEVOLUCAO_ITEM "
        "where dd.FK_DEVOLUCAO = :D and dd.QTD > 0 order by dd.CODIGO"));
    q.param(QStringLiteral("D"), devolucao);
    q.executar();
    std::vector<TLinhaDevolvida> r;
    for (const auto& l : q.tomarLinhas())
        r.push_back({l[0].comoInteiro(), l[2].comoInteiro(), l[3].comoInteiro(), l[4].comoInteiro(), l[1].comoReal(),
                     StatusDoRetorno(l[5].comoTexto())});
    return r;
}

} // namespace

void TDevolucaoController::DevolverEstoqueVenda(qint64 aDevolucao)
{
    TBlocosEstoque e(*d);
    const QString n = QString::number(aDevolucao);
    for (const TLinhaDevolvida& l : LinhasDaVenda(*d, aDevolucao)) {
        const bool revenda = l.status == kRevenda;
        const QString motivo = QStringLiteral("DEVOLUCAO DE VENDA - RETORNO: ") + l.status;
        if (revenda) {
            e.Entrar(l.produto, l.qtd);
            e.Grade(l.grade, l.qtd);
            e.Lote(l.lote, l.qtd);
            e.Historico(l.produto, "E", l.qtd, QStringLiteral("DEV.VENDA ") + n, motivo);
        } else {
            // Damaged goods leave QTD_ATUAL, the grade and the lot alone. For 2 pieces the damaged
            // balance rises by 2, and the history gets an entry of 2 and a loss of 2, which cancel
            // out for the saleable stock.
            e.Avariado(l.produto, l.qtd);
            e.Historico(l.produto, "E", l.qtd, QStringLiteral("DEV.VENDA ") + n, motivo);
            e.Historico(l.produto, "S", l.qtd, QStringLiteral("PERDAS DEV.VENDA ") + n,
                        QStringLiteral("DEVOLUCAO DE VENDA - ") + l.status + QStringLiteral(" P/ ESTOQUE AVARIADO"));
        }
        if (l.item > 0)
            TSerieProduto::LiberarDoItem(l.item, !revenda);
    }
    // The recount includes returns in 'A' as well as 'F', so it is right here although the header
    // becomes 'F' later in the same unit.
    RecalcularDevolvidoVenda(aDevolucao);
}

// Leaves QTD_DEVOLVIDA alone: the header is not yet cancelled when this runs, so a recount would
// give the old figure. CancelarDevolucaoVenda recounts after marking the header.
void TDevolucaoController::DesfazerEstoqueVenda(qint64 aDevolucao)
{
    TBlocosEstoque e(*d);
    const QString n = QString::number(aDevolucao);
    for (const TLinhaDevolvida& l : LinhasDaVenda(*d, aDevolucao)) {
        if (l.status == kRevenda) {
            e.Sair(l.produto, l.qtd);
            e.Grade(l.grade, -l.qtd);
            e.Lote(l.lote, -l.qtd);
            e.Historico(l.produto, "S", l.qtd, QStringLiteral("CANC.DEV.VENDA ") + n,
                        QStringLiteral("ESTORNO DA DEVOLUCAO - RETORNO REVENDA REVERTIDO"));
        } else {
            // The negative quantity lowers the damaged balance; the two history rows stay positive
            // and swap directions, again netting to zero.
            e.Avariado(l.produto, -l.qtd);
            e.Historico(l.produto, "S", l.qtd, QStringLiteral("CANC.DEV.VENDA ") + n,
                        QStringLiteral("ESTORNO DA DEVOLUCAO - AVARIADO REVERTIDO"));
            e.Historico(l.produto, "E", l.qtd, QStringLiteral("PERDAS CANC.DEV.VENDA ") + n,
                        QStringLiteral("ESTORNO DA PERDA (avariado devolvido)"));
        }
        if (l.item > 0)
            TSerieProduto::DesfazerDevolucao(l.item);
    }
}

namespace {

// The purchase return's items and grade rows moved by `sinal` (-1 out, +1 back), each item with
// its history row.
void MoverEstoqueCompra(TDevolucaoController::Impl& d, qint64 devolucao, int sinal, const QString& transacao,
                        const QString& motivo)
{
    TBlocosEstoque e(d);
    const auto porDevolucao = [&](db::Consulta& q) { q.param(QStringLiteral("D"), devolucao); };
    db::Consulta& itens = d.Qry(QStringLiteral("select ID_PRODUTO, QTD_DEVOLVIDA from DEVOLUCAO_COMPRA_D "
                                               "where FK_DEVOLUCAO_COMPRA_M = :D and QTD_DEVOLVIDA > 0 order by CODIGO"));
    porDevolucao(itens);
    itens.executar();
    for (const auto& l : itens.tomarLinhas()) {
        const qint64 produto = l[0].comoInteiro();
        const double q = l[1].comoReal();
        // With sinal -1 and 5 units the balance gets -5, while the history gets 'S' with 5.
        e.Saldo(produto, sinal * q);
        e.Historico(produto, sinal < 0 ? "S" : "E", q, transacao + QString::number(devolucao), motivo);
    }
    db::Consulta& grades = d.Qry(QStringLiteral("select FK_GRADE, QTD_DEVOLVIDA from DEVOLUCAO_COMPRA_GRADE "
                                                "where FK_DEVOLUCAO = :D and QTD_DEVOLVIDA > 0 order by CODIGO"));
    porDevolucao(grades);
    grades.executar();
    for (const auto& l : grades.tomarLinhas())
        e.Grade(l[0].comoInteiro(), sinal * l[1].comoReal());
}

} // namespace

void TDevolucaoController::DevolverEstoqueCompra(qint64 aDevolucao)
{
    MoverEstoqueCompra(*d, aDevolucao, -1, QStringLiteral("DEV.COMPRA "), QStringLiteral("DEVOLUCAO DE COMPRA"));
    // Grade rows at null or 0 moved nothing above, and the undo skips them too, so deleting them
    // changes no balance.
    d->Executar(QStringLiteral("delete from DEVOLUCAO_COMPRA_GRADE where FK_DEVOLUCAO = :D and "
                               "coalesce(QTD_DEVOLVIDA, 0) = 0"),
                [&](db::Consulta& q) { q.param(QStringLiteral("D"), aDevolucao); });
    RecalcularDevolvidoCompra(aDevolucao);
}

// Makes no recount, since the sum in RecalcularDevolvidoCompra drops this return only once its
// header has left 'A' and 'F'.
void TDevolucaoController::DesfazerEstoqueCompra(qint64 aDevolucao)
{
    MoverEstoqueCompra(*d, aDevolucao, +1, QStringLiteral("CANC.DEV.COMPRA "),
                       QStringLiteral("ESTORNO DA DEVOLUCAO DE COMPRA"));
}

// Rebuilds the figure instead of adding to it. A sale item with 2 in a finished return, 1 in an
// open one and 4 in a cancelled one gets 3; with no counting return left it gets 0. The items are
// found through this return's lines, so those must still exist.
void TDevolucaoController::RecalcularDevolvidoVenda(qint64 aDevolucao)
{
    d->Executar(QStringLiteral(
                    "update VENDAS_DETALHE vd set QTD_DEVOLVIDA = (select coalesce(sum(dd.QTD), 0) from "
                    "DEVOLUCAO_DETALHE dd join DEVOLUCAO_MASTER m on m.CODIGO = dd.FK_DEVOLUCAO where "
                    "dd.FK_DEVOLUCAO_ITEM = vd.CODIGO and m.SITUACAO in ('A', 'F')) where vd.CODIGO in (select "
                    "FK_DEVOLUCAO_ITEM from DEVOLUCAO_DETALHE where FK_DEVOLUCAO = :D)"),
                [&](db::Consulta& q) { q.param(QStringLiteral("D"), aDevolucao); });
}

void TDevolucaoController::RecalcularDevolvidoCompra(qint64 aDevolucao)
{
    d->Executar(QStringLiteral(
                    "update COMPRA_ITENS ci set QTD_DEVOLVIDA = (select coalesce(sum(dd.QTD_DEVOLVIDA), 0) from "
                    "DEVOLUCAO_COMPRA_D dd join DEVOLUCA_COMPRA_M m on m.CODIGO = dd.FK_DEVOLUCAO_COMPRA_M where "
                    "dd.FK_COMPRA_ITEM = ci.ID and m.SITUACAO in ('A', 'F')) where ci.ID in (select FK_COMPRA_ITEM "
                    "from DEVOLUCAO_COMPRA_D where FK_DEVOLUCAO_COMPRA_M = :D)"),
                [&](db::Consulta& q) { q.param(QStringLiteral("D"), aDevolucao); });
}

} // namespace kalvo
