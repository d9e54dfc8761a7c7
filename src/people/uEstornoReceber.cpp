/*
 * Undoes one receipt of a receivable title and brings the title back in line with the receipts
 * that remain. ConferirEstornoReceber only reads and returns a refusal to show; the reversal does
 * not call it, so the caller runs it first. The reversal deletes the cash lines and the receipt,
 * then recomputes the totals by summing what is left instead of subtracting the amount undone, and
 * stores them in CRECEBER.
 */
#include "people/uEstornoReceber.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "register/credit/uDevolucaoController.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");

QString TextoDoRecebimentoSumido(qint64 recebimento)
{
    return QStringLiteral("O recebimento %1 não foi encontrado. Atualize a lista e tente de novo.").arg(recebimento);
}

} // namespace

// Nothing received reopens the title whatever its balance. Received 40 with 60 left gives 'P';
// received 100 with nothing left keeps the current status.
QChar SituacaoAposEstorno(QChar atual, Currency vrecebido, Currency vlRestante)
{
    if (vrecebido == Currency())
        return u'A';
    if (vlRestante > Currency() && vrecebido > Currency())
        return u'P';
    return atual;
}

// The cash lot is compared only when vLancamentoCaixa is on; otherwise it is enough that the
// receipt exists.
std::optional<TRecusa> ConferirEstornoReceber(TDados& dados, qint64 recebimento)
{
    db::Consulta q(dados.Transacao(), QStringLiteral("select ID_SUBCAIXA from CRRECEBIMENTO where CODIGO = :R"));
    q.param(QStringLiteral("R"), recebimento);
    q.executar();
    if (q.vazia())
        return TRecusa{QStringLiteral("Atenção"), TextoDoRecebimentoSumido(recebimento)};
    // A receipt taken outside the cash register (no lot) belongs to no cash drawer here either.
    if (dados.vLancamentoCaixa && q.campo(0).comoInteiro() != dados.vidLote)
        return TRecusa{QStringLiteral("Atenção"), QStringLiteral("Recebimento não foi feita por este caixa!")};
    return std::nullopt;
}

TTituloEstornado EstornarRecebimentoReceber(TDados& dados, qint64 titulo, qint64 recebimento)
{
    LogPasso(kArea, QStringLiteral("estorno de recebimento"),
             QStringLiteral("titulo %1 | recebimento %2").arg(titulo).arg(recebimento));
    TTituloEstornado r;
    // All the writes share this one block, because the deletes and the title's new totals belong
    // together. An exception leaves it at once, so the later steps and the closing log do not run.
    dados.GravarAtomico(QStringLiteral("estorno do recebimento %1").arg(recebimento), [&] {
        auto& tr = dados.Transacao();
        // The settlement hangs its cash lines on the receipt: without it they would keep
        // counting money nobody holds.
        db::Consulta c(tr, QStringLiteral("delete from CAIXA where FKRECEBER = :R"));
        c.param(QStringLiteral("R"), recebimento);
        c.executar();
        // Matching the title as well keeps a receipt of another title from being deleted. No row
        // affected means that the receipt is gone or belongs elsewhere, and the reversal stops.
        db::Consulta d(tr, QStringLiteral("delete from CRRECEBIMENTO where CODIGO = :R and FKRECEBER = :T"));
        d.param(QStringLiteral("R"), recebimento).param(QStringLiteral("T"), titulo);
        d.executar();
        if (d.linhasAfetadas() == 0)
            throw Exception(TextoDoRecebimentoSumido(recebimento));
        // Has to run after the delete so that the sums leave out the receipt undone: of receipts
        // of 40 and 60, deleting the 60 leaves 40. The left join still returns the title when no
        // receipt remains, with sums of 0 and a null date.
        db::Consulta s(
            tr, QStringLiteral("select t.VALOR, t.SITUACAO, coalesce(sum(r.JUROS), 0), coalesce(sum(r.DESCONTO), 0), "
                               "coalesce(sum(r.VALOR_RECEBIDO), 0), max(r.DATA) from CRECEBER t "
                               "left join CRRECEBIMENTO r on r.FKRECEBER = t.CODIGO where t.CODIGO = :T group by "
                               "t.VALOR, t.SITUACAO"));
        s.param(QStringLiteral("T"), titulo);
        s.executar();
        if (s.vazia())
            throw Exception(QStringLiteral("Título %1 não encontrado.").arg(titulo));
        const QString atual = s.campo(1).comoTexto().trimmed();
        // The reduction from sale returns is fetched again and passed in with the sums, so the new
        // balance is worked out from all its parts.
        r.totais = TotaisDoTitulo(s.campo(0).comoMoeda(), s.campo(2).comoMoeda(), s.campo(3).comoMoeda(),
                                  s.campo(4).comoMoeda(), TDevolucaoController::AbatimentoDeDevolucaoVenda(titulo));
        // A blank stored status is taken as 'A', which also avoids reading the first character of
        // an empty text.
        r.totais.situacao =
            SituacaoAposEstorno(atual.isEmpty() ? QChar(u'A') : atual.at(0), r.totais.vrecebido, r.totais.vlRestante);
        // Becomes the date of the latest receipt left, or an invalid date when there is none.
        r.dataRecebimento = s.campo(5).nulo() ? QDate() : s.campo(5).comoData();
        db::Consulta u(
            tr,
            QStringLiteral("update CRECEBER set DATA_RECEBIMENTO = :D, DESCONTO = :DESC, JUROS = :J, VRECEBIDO = :R, "
                           "VL_RESTANTE = :REST, SITUACAO = :S where CODIGO = :T"));
        // An invalid date is bound as a null of date type, so a title without receipts loses its
        // receipt date.
        u.param(QStringLiteral("D"),
                r.dataRecebimento.isValid() ? QVariant(r.dataRecebimento) : QVariant(QMetaType::fromType<QDate>()))
            .paramMoeda(QStringLiteral("DESC"), r.totais.desconto)
            .paramMoeda(QStringLiteral("J"), r.totais.juros)
            .paramMoeda(QStringLiteral("R"), r.totais.vrecebido)
            .paramMoeda(QStringLiteral("REST"), r.totais.vlRestante)
            .param(QStringLiteral("S"), QString(r.totais.situacao))
            .param(QStringLiteral("T"), titulo);
        u.executar();
    });
    // Reached only when the block above ended without an exception, so the log shows the status
    // and balance computed there.
    LogInfo(kArea, QStringLiteral("estorno de recebimento"),
            QStringLiteral("titulo %1 | recebimento %2 | situacao %3 | restante %4")
                .arg(titulo)
                .arg(recebimento)
                .arg(QString(r.totais.situacao), r.totais.vlRestante.ToStringPonto(2)));
    return r;
}

} // namespace kalvo
