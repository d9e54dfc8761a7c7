// Closing the sale record: finished, its totals again from the items, and the cash-account
// movement of the sale, in one write; the guards before a fiscal document.

#include "base/Excecoes.h"
#include "checkout/uFechaVenda.h"
#include "checkout/uFechaVendaEstado.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "sale/uVendaKalvo.h"

#include <QDate>
#include <QTime>

namespace kalvo {

using namespace fechamento;

namespace {

// The movement row of a closed sale, edited when it is there, inserted otherwise; in the
// caller's transaction.
void GravarMovimentoDaConta(qint64 venda)
{
    // Reads the row inside the caller's transaction, so after the update in FecharVenda it sees
    // the new situation and total before they are committed.
    db::Consulta s(Tr(), QStringLiteral(
        "select SITUACAO, coalesce(TOTAL, 0), coalesce(TOTAL_TROCA, 0) from VENDAS_MASTER where CODIGO = :V"));
    s.param(QStringLiteral("V"), venda);
    s.executar();
    // An open or missing sale leaves without writing and without an error, so the callers need no
    // test of their own.
    if (s.vazia() || s.campo(0).comoTexto().trimmed() != QLatin1String("F"))
        return;
    const Currency total = s.campo(1).comoMoeda();
    const Currency troca = s.campo(2).comoMoeda();
    // The lowest code wins when the sale has several movements, so a repeated call rewrites that
    // same row instead of adding another entry.
    const db::Valor existente =
        db::LerValor(Tr(), QStringLiteral("select first 1 CODIGO from CONTAS_MOVIMENTO where FKVENDA = :V order by CODIGO"),
                     [&](db::Consulta& q) { q.param(QStringLiteral("V"), venda); });
    // Date, hour, user, register and LOTE are rewritten along with the amounts: closing a sale
    // again on another day moves its movement to that day.
    const QString campos = QStringLiteral(
        "ID_CONTA_CAIXA = :CONTA, ID_USUARIO = :USUARIO, HISTORICO = :HISTORICO, DATA = :DATA, HORA = :HORA, "
        "ENTRADA = :ENTRADA, TROCA = :TROCA, SAIDA = 0, FKVENDA = :V, LOTE = :LOTE");
    // Both statements use the same parameter names, so the single chain of bindings below serves
    // the insert and the update. A name changed in one must change in the other.
    const bool novo = existente.nulo();
    db::Consulta g(Tr(), novo ? QStringLiteral(
                                    "insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, HISTORICO, DATA, HORA, "
                                    "ENTRADA, TROCA, SAIDA, FKVENDA, LOTE) values (:CODIGO, :CONTA, :USUARIO, :HISTORICO, "
                                    ":DATA, :HORA, :ENTRADA, :TROCA, 0, :V, :LOTE)")
                              : QStringLiteral("update CONTAS_MOVIMENTO set ") + campos + QStringLiteral(" where CODIGO = :CODIGO"));
    // A new code is drawn just for an insert; the update keeps the code it found.
    g.param(QStringLiteral("CODIGO"), novo ? Dados->CodigoContasMovimento() : existente.comoInteiro())
        .param(QStringLiteral("CONTA"), Dados->idCaixa)
        .param(QStringLiteral("USUARIO"), Dados->idUsuario)
        .param(QStringLiteral("HISTORICO"), QStringLiteral("REF.VENDA Nº%1").arg(venda))
        .param(QStringLiteral("DATA"), QDate::currentDate())
        .param(QStringLiteral("HORA"), QTime::currentTime())
        .paramMoeda(QStringLiteral("ENTRADA"), total)
        .paramMoeda(QStringLiteral("TROCA"), troca)
        .param(QStringLiteral("V"), venda)
        .param(QStringLiteral("LOTE"), Dados->Lote);
    g.executar();
}

} // namespace

// Sums the items, takes the surcharge from the sale record and lets TotaisDaVenda derive the
// totals, then writes record and movement in one block. The values in d->v play no part in the
// sums, so pending screen edits must be in the tables before this runs.
void TFechaVenda::FecharVenda(const QString& flag)
{
    const qint64 venda = d->venda;
    // An aggregate without group by returns one row even for a sale with no items, so the fields
    // can be read without testing for an empty result. The fiscal number comes from the
    // NFCE_MASTER row with the highest code.
    db::Consulta s(Tr(), QStringLiteral(
        "select coalesce(sum(d.VALOR_ITEM), 0), coalesce(sum(d.VDESCONTO), 0), "
        "(select coalesce(m.ACRESCIMO, 0) from VENDAS_MASTER m where m.CODIGO = :V1), "
        "(select first 1 n.NUMERO from NFCE_MASTER n where n.FK_VENDA = :V2 order by n.CODIGO desc) "
        "from VENDAS_DETALHE d where d.FKVENDA = :V3"));
    s.param(QStringLiteral("V1"), venda).param(QStringLiteral("V2"), venda).param(QStringLiteral("V3"), venda);
    s.executar();
    // The one total of the sale: the surcharge counts once, spread over the items or not.
    const TTotaisDaVenda t = TotaisDaVenda(s.campo(0).comoMoeda(), s.campo(1).comoMoeda(), s.campo(2).comoMoeda());
    // Kept as a database value rather than text, so a sale without a fiscal document passes its
    // null on to NECF.
    const db::Valor necf = s.campo(3);
    // The order matters: GravarMovimentoDaConta reads SITUACAO and TOTAL back from the table, so
    // before this update it would find an open sale and write nothing, or copy the old total.
    const auto gravar = [&] {
        db::Consulta u(Tr(), QStringLiteral(
            "update VENDAS_MASTER set SITUACAO = :SIT, FLAG_NFCE = :FLAG, TIPO = :TIPO, LOTE = :LOTE, NECF = :NECF, "
            "SUBTOTAL = :SUBTOTAL, DESCONTO = :DESCONTO, TOTAL = :TOTAL, PERCENTUAL = :PERCENTUAL where CODIGO = :V"));
        u.param(QStringLiteral("SIT"), QStringLiteral("F"))
            .param(QStringLiteral("FLAG"), flag)
            .param(QStringLiteral("TIPO"), QStringLiteral("V"))
            .param(QStringLiteral("LOTE"), Dados->Lote)
            .param(QStringLiteral("NECF"), necf)
            .paramMoeda(QStringLiteral("SUBTOTAL"), t.Subtotal)
            .paramMoeda(QStringLiteral("DESCONTO"), t.Desconto)
            .paramMoeda(QStringLiteral("TOTAL"), t.Total)
            .paramMoeda(QStringLiteral("PERCENTUAL"), t.Percentual)
            .param(QStringLiteral("V"), venda);
        u.executar();
        GravarMovimentoDaConta(venda);
    };
    // Closing again writes the same: an unanswered commit is redone rather than guessed.
    Dados->GravarAtomico(QStringLiteral("fechamento da venda %1").arg(venda), gravar, [] { return false; });
    // A closed sale keeps its finance: leaving the screen now reverses nothing.
    d->temFinanceiro = false;
    LogInfo(kArea, QStringLiteral("venda fechada"),
            QStringLiteral("venda %1 | situacao F | flag_nfce %2 | numero fiscal %3").arg(venda).arg(flag, necf.comoTexto()));
    RelerVenda();
}

// Writes the movement alone, for a sale that is already closed; FecharVenda does the same step
// inside its own block. Repeating it is harmless to the count of rows, since an existing movement
// is updated.
void TFechaVenda::LancarMovimentoConta()
{
    Dados->GravarAtomico(QStringLiteral("movimento da conta, venda %1").arg(d->venda),
                         [this] { GravarMovimentoDaConta(d->venda); }, [] { return false; });
}

// Compares with the total held in memory, not with the table, and changes no data. The message is
// set on both paths: cleared on a match, filled on a difference. MesmoValor decides what counts as
// equal.
bool TFechaVenda::TotalDaNotaDiverge(Currency totalDaNota, QString& mensagem) const
{
    const Currency total = d->v.Total;
    if (MesmoValor(totalDaNota, total)) {
        mensagem.clear();
        return false;
    }
    mensagem = TextoDoTotalDivergente(totalDaNota, total);
    // The logged difference is note minus screen: a note of 100.00 against a sale of 102.50 gives
    // -2.50.
    LogAviso(kFiscal, QStringLiteral("total da nota diferente do total da venda"),
             QStringLiteral("venda %1 | itens %2 | tela %3 | diferenca %4")
                 .arg(d->venda)
                 .arg(Log2(totalDaNota), Log2(total), Log2(totalDaNota - total)));
    return true;
}

} // namespace kalvo
