// The audit trail's writer: headers, the session values of the deletion trigger, the
// snapshot of a cancelled sale's items and the record of a finance reversal.

#include "register/audit/uAuditoriaKalvo.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/module/uExcecoesDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <QVariant>

#include <memory>

namespace kalvo {

namespace {

const QString kKalvo = QStringLiteral("Kalvo");

// Zero and negative codes mean "none" and become a null value, so a record without a sale,
// supervisor or lot stores NULL instead of a 0 that matches no row.
QVariant CodigoOuNulo(qint64 codigo)
{
    return codigo > 0 ? QVariant(codigo) : QVariant();
}

// A reconnection always goes on: the atomic write around it redoes the block. A lost server
// goes on only from inside the caller's unit, which is gone with it.
bool DeixarPassar(const std::exception& e, bool junto)
{
    // Tested before junto is looked at: the block has to be redone even when the step ran in a
    // transaction of its own.
    if (dynamic_cast<const EConexaoRefeita*>(&e))
        return true;
    // The cast gives null for anything that is not a database error. With junto false a lost
    // server stays inside this writer, since only the short audit transaction went with it.
    const auto* b = dynamic_cast<const db::ErroBanco*>(&e);
    return junto && b && b->ehQuedaDeConexao();
}

// Runs passo in the connection's open write transaction (joining the caller's unit, never
// committing it), or else in a short transaction of its own, committed at the end.
template <typename F>
void NaUnidade(TDados& d, bool& junto, F&& passo)
{
    // junto is set before passo runs, because the callers' catch blocks need it to choose between
    // rethrowing and swallowing.
    db::Transacao& tr = d.Transacao();
    junto = tr.ativa();
    if (junto) {
        passo(tr);
        return;
    }
    // Reached only when no unit is open. If passo throws, the commit below is skipped and the
    // exception goes on to the caller.
    db::Transacao propria(d.Conexao(), db::OpcoesTransacao::Gravacao());
    propria.iniciar();
    passo(propria);
    propria.commit();
}

qint64 ProximoCodigo(TDados& d, db::Transacao& tr)
{
    // The copy numbers its rows in its own key block.
    if (d.Ganchos().ModoLocal && d.Ganchos().ModoLocal->NaCopia())
        return d.Numerador(QStringLiteral("AUDITORIA_KALVO"), QStringLiteral("CODIGO"));
    // A generator works outside transaction control: a number taken here is not given back on a
    // rollback, so gaps in CODIGO are normal.
    db::Consulta g(tr, QStringLiteral("select gen_id(GEN_AUDITORIA_KALVO, 1) from RDB$DATABASE"));
    g.executar();
    return g.campo(0).comoInteiro();
}

} // namespace

// Writes one header row and returns its CODIGO, or 0 when nothing was recorded. An ordinary
// failure does not raise, so the sale or cash operation goes on without its audit row; only the
// errors DeixarPassar selects reach the caller. The other Registrar methods that write a header
// end up here.
qint64 TAuditoriaKalvo::NovoEvento(const QString& AEvento, qint64 AFkVenda, int AOperador, int ASupervisor, int AFkLote,
                                   int AQtdItens, Currency ASubtotal, Currency ADesconto, Currency ATotal,
                                   Currency AVlrCaixa, Currency AVlrGaveta, const QString& AMotivo,
                                   const QString& AFormaPagto, const QString& AObs)
{
    bool junto = false;
    qint64 codigo = 0;
    try {
        NaUnidade(FDados, junto, [&](db::Transacao& tr) {
            const qint64 novo = ProximoCodigo(FDados, tr);
            // Without a usable key nothing is inserted; codigo keeps its 0 and that is the answer.
            if (novo <= 0)
                return;
            db::Consulta q(
                tr,
                QStringLiteral("insert into AUDITORIA_KALVO (CODIGO, FKEMPRESA, FK_VENDA, EVENTO, ID_OPERADOR, "
                               "ID_SUPERVISOR, TERMINAL, "
                               "MOTIVO, QTD_ITENS, VLR_SUBTOTAL, VLR_DESCONTO, VLR_TOTAL, VLR_CAIXA, VLR_GAVETA, "
                               "FK_LOTE, FORMA_PAGTO, "
                               "ORIGEM, OBS) values (:CODIGO, :EMPRESA, :VENDA, :EVENTO, :OPERADOR, :SUPERVISOR, "
                               ":TERMINAL, :MOTIVO, "
                               ":ITENS, :SUBTOTAL, :DESCONTO, :TOTAL, :CAIXA, :GAVETA, :LOTE, :FORMA, 'APP', :OBS)"));
            // Texts are cut to the kTam limits before binding, so a long reason loses its tail
            // instead of making the insert fail.
            q.param(QStringLiteral("CODIGO"), novo)
                .param(QStringLiteral("EMPRESA"), CodigoOuNulo(FDados.idEmpresa))
                .param(QStringLiteral("VENDA"), CodigoOuNulo(AFkVenda))
                .param(QStringLiteral("EVENTO"), AEvento.left(kTamEventoAuditoria))
                .param(QStringLiteral("OPERADOR"), CodigoOuNulo(AOperador))
                .param(QStringLiteral("SUPERVISOR"), CodigoOuNulo(ASupervisor))
                .param(QStringLiteral("TERMINAL"), TDados::Getcomputer().left(kTamTerminalAuditoria))
                .param(QStringLiteral("MOTIVO"), AMotivo.left(kTamMotivoAuditoria))
                .param(QStringLiteral("ITENS"), AQtdItens)
                .param(QStringLiteral("LOTE"), CodigoOuNulo(AFkLote))
                .param(QStringLiteral("FORMA"), AFormaPagto.left(kTamFormaPagtoAuditoria))
                .param(QStringLiteral("OBS"), AObs.left(kTamMotivoAuditoria));
            q.paramMoeda(QStringLiteral("SUBTOTAL"), ASubtotal)
                .paramMoeda(QStringLiteral("DESCONTO"), ADesconto)
                .paramMoeda(QStringLiteral("TOTAL"), ATotal)
                .paramMoeda(QStringLiteral("CAIXA"), AVlrCaixa)
                .paramMoeda(QStringLiteral("GAVETA"), AVlrGaveta);
            q.executar();
            // Set only after the insert has run, so a failed statement cannot leave a key that
            // looks recorded.
            codigo = novo;
        });
    } catch (const std::exception& e) {
        if (DeixarPassar(e, junto))
            throw;
        return 0;
    } catch (...) {
        return 0;
    }
    return codigo;
}

// Leaves the header key, operator, supervisor, event and reason in the database session, for the
// trigger to pick up when item rows are deleted. Call it before the deletion and
// DesativarCapturaItens after it: USER_SESSION values belong to the connection and outlive a
// commit, so they would otherwise also mark later deletions.
void TAuditoriaKalvo::AtivarCapturaItens(qint64 AFkHeader, int AOperador, int ASupervisor, const QString& AEvento,
                                         const QString& AMotivo)
{
    bool junto = false;
    try {
        NaUnidade(FDados, junto, [&](db::Transacao& tr) {
            // The select is run for its side effect, setting five variables in one round trip; its
            // result is not read.
            db::Consulta q(
                tr,
                QStringLiteral(
                    "select rdb$set_context('USER_SESSION', 'AUD_FKHDR', cast(:HDR as varchar(20))), "
                    "rdb$set_context('USER_SESSION', 'AUD_OPER', cast(:OPER as varchar(20))), "
                    "rdb$set_context('USER_SESSION', 'AUD_SUP', cast(:SUP as varchar(20))), "
                    "rdb$set_context('USER_SESSION', 'AUD_EVENTO', cast(:EVENTO as varchar(20))), "
                    "rdb$set_context('USER_SESSION', 'AUD_MOTIVO', cast(:MOTIVO as varchar(255))) from RDB$DATABASE"));
            // Context variables hold text, so the numbers are bound as strings. An absent
            // supervisor arrives as "0" here, not as the NULL that CodigoOuNulo gives in the
            // tables.
            q.param(QStringLiteral("HDR"), QString::number(AFkHeader))
                .param(QStringLiteral("OPER"), QString::number(AOperador))
                .param(QStringLiteral("SUP"), QString::number(ASupervisor))
                .param(QStringLiteral("EVENTO"), AEvento.left(kTamEventoAuditoria))
                .param(QStringLiteral("MOTIVO"), AMotivo.left(kTamMotivoAuditoria));
            q.executar();
        });
    } catch (const std::exception& e) {
        if (DeixarPassar(e, junto))
            throw;
    } catch (...) {
    }
}

// Setting a context variable to null removes it, which ends the capture for this connection.
void TAuditoriaKalvo::DesativarCapturaItens()
{
    bool junto = false;
    try {
        NaUnidade(FDados, junto, [&](db::Transacao& tr) {
            db::Consulta q(tr, QStringLiteral("select rdb$set_context('USER_SESSION', 'AUD_FKHDR', null), "
                                              "rdb$set_context('USER_SESSION', 'AUD_OPER', null), "
                                              "rdb$set_context('USER_SESSION', 'AUD_SUP', null), "
                                              "rdb$set_context('USER_SESSION', 'AUD_EVENTO', null), "
                                              "rdb$set_context('USER_SESSION', 'AUD_MOTIVO', null) from RDB$DATABASE"));
            q.executar();
        });
    } catch (const std::exception& e) {
        if (DeixarPassar(e, junto))
            throw;
    } catch (...) {
    }
}

// Copies the sale's item rows into the audit with one insert-select and returns how many were
// copied: 0 for a sale without items, -1 on a failure. It reads VENDAS_DETALHE, so it must run
// before those rows are deleted. Unlike the other writers it does not use NaUnidade: it works
// straight in the module's transaction and leaves the commit to the caller.
int TAuditoriaKalvo::RegistrarItensDaVenda(qint64 AFkHeader, qint64 AFkVenda, int AOperador, int ASupervisor,
                                           const QString& AEvento, const QString& AMotivo)
{
    try {
        // The product description comes from a subselect, so an item whose product no longer
        // exists is still copied, with a null description.
        db::Consulta q(
            FDados.Transacao(),
            QStringLiteral(
                "insert into AUDITORIA_KALVO_ITEM (CODIGO, FK_AUDITORIA, FK_VENDA, DATAHORA, EVENTO, ORIGEM, "
                "ID_OPERADOR, "
                "ID_SUPERVISOR, ID_PRODUTO, COD_BARRA, DESCRICAO, UNIDADE, QTD, PRECO, VDESCONTO, TOTAL, MOTIVO) "
                "select gen_id(GEN_AUDITORIA_KALVO_ITEM, 1), :HDR, vd.FKVENDA, current_timestamp, :EVENTO, 'APP', "
                ":OPER, :SUP, "
                "vd.ID_PRODUTO, vd.COD_BARRA, (select first 1 left(p.DESCRICAO, 150) from PRODUTO p where p.CODIGO = "
                "vd.ID_PRODUTO), "
                "vd.UNIDADE, vd.QTD, vd.PRECO, vd.VDESCONTO, vd.TOTAL, :MOTIVO from VENDAS_DETALHE vd where vd.FKVENDA "
                "= :VENDA"));
        // A header key of 0, which NovoEvento returns when it could not record, is stored as NULL,
        // and the items are kept without a header.
        q.param(QStringLiteral("HDR"), CodigoOuNulo(AFkHeader))
            .param(QStringLiteral("EVENTO"), AEvento.left(kTamEventoAuditoria))
            .param(QStringLiteral("OPER"), CodigoOuNulo(AOperador))
            .param(QStringLiteral("SUP"), CodigoOuNulo(ASupervisor))
            .param(QStringLiteral("MOTIVO"), AMotivo.left(kTamMotivoAuditoria))
            .param(QStringLiteral("VENDA"), AFkVenda);
        q.executar();
        return int(q.linhasAfetadas());
    } catch (const std::exception& e) {
        // Passes true because the statement runs in the caller's transaction, so a lost server has
        // to reach the caller.
        if (DeixarPassar(e, true))
            throw;
        LogErro(kKalvo, QStringLiteral("retrato dos itens do cancelamento"),
                QStringLiteral("venda %1: %2").arg(AFkVenda).arg(DetalheDaExcecao(e)));
        return -1;
    }
}

// Records what a sale left in CAIXA and CONTAS_MOVIMENTO as an ESTORNO_FINANC event. The amounts
// are computed from the rows present at the time of the call, so it must come before they are
// removed. Returns the event's key, or 0 when there was nothing to reverse or it could not be
// recorded.
qint64 TAuditoriaKalvo::RegistrarEstornoFinanceiro(qint64 AFkVenda, int AOperador, const QString& AFormaPagto)
{
    bool junto = false;
    try {
        Currency caixa;
        Currency gaveta;
        qint64 lote = 0;
        NaUnidade(FDados, junto, [&](db::Transacao& tr) {
            // Net amount, money in minus money out: entries of 50.00 and an outflow of 20.00 give
            // 30.00. The outer coalesce turns the null sum of a sale without rows into 0.
            db::Consulta c(
                tr,
                QStringLiteral("select coalesce(sum(coalesce(ENTRADA, 0)), 0) - coalesce(sum(coalesce(SAIDA, 0)), 0) "
                               "from CAIXA where FKVENDA = :VENDA"));
            c.param(QStringLiteral("VENDA"), AFkVenda);
            c.executar();
            caixa = c.campo(0).comoMoeda();
            // The same net for the drawer. A sale may have movements in several lots, and
            // min(LOTE) keeps the lowest as the one the event names.
            db::Consulta g(
                tr,
                QStringLiteral("select coalesce(sum(coalesce(ENTRADA, 0)), 0) - coalesce(sum(coalesce(SAIDA, 0)), 0), "
                               "min(LOTE) from CONTAS_MOVIMENTO where FKVENDA = :VENDA"));
            g.param(QStringLiteral("VENDA"), AFkVenda);
            g.executar();
            gaveta = g.campo(0).comoMoeda();
            lote = g.campo(1).comoInteiro();
        });
        // Raw units are ten-thousandths, so 50 is 0.005. A net of 0.0049 counts as zero, while one
        // cent (raw 100) in either place is enough to record the event.
        const Currency meioCentavo = Currency::FromRaw(50);
        if (caixa.Abs() < meioCentavo && gaveta.Abs() < meioCentavo)
            return 0;
        // Runs after the reading step has ended: inside a caller's unit it joins the same
        // transaction, otherwise it opens a second short one.
        return NovoEvento(QStringLiteral("ESTORNO_FINANC"), AFkVenda, AOperador, 0, int(lote), 0, {}, {}, {}, caixa,
                          gaveta, QString(), AFormaPagto, QString());
    } catch (const std::exception& e) {
        if (DeixarPassar(e, junto))
            throw;
        return 0;
    } catch (...) {
        return 0;
    }
}

// The amount goes in twice, as the event's total and as the drawer value; the cash value stays
// zero and the sale code 0 becomes NULL.
qint64 TAuditoriaKalvo::RegistrarSangria(int AOperador, int ASupervisor, int AFkLote, Currency AValor,
                                         const QString& AMotivo)
{
    return NovoEvento(QStringLiteral("SANGRIA"), 0, AOperador, ASupervisor, AFkLote, 0, {}, {}, AValor, {}, AValor,
                      AMotivo, QString(), QString());
}

// The amount is stored as the total only, with cash and drawer values at zero. There is no
// supervisor, and the free text goes to OBS, not to MOTIVO.
qint64 TAuditoriaKalvo::RegistrarTroca(qint64 AFkVenda, int AOperador, int AFkLote, Currency AValor,
                                       const QString& AObs)
{
    return NovoEvento(QStringLiteral("TROCA"), AFkVenda, AOperador, 0, AFkLote, 0, {}, {}, AValor, {}, {}, QString(),
                      QStringLiteral("TROCA/VALE"), AObs);
}

// Gives the one shared writer, created on first use, and raises when there is no data module.
TAuditoriaKalvo& ObterAuditoria()
{
    static std::unique_ptr<TAuditoriaKalvo> escritor;
    if (!Dados)
        throw Exception(QStringLiteral("O sistema não está ligado ao banco de dados."));
    // The writer keeps a reference to its module, so it is rebuilt when Dados points to another
    // one. Do not hold the returned reference across such a change.
    if (!escritor || &escritor->Modulo() != Dados)
        escritor = std::make_unique<TAuditoriaKalvo>(*Dados);
    return *escritor;
}

void RegistrarEstornoFinanceiroNaAuditoria(qint64 venda, int operador, const QString& formaPagamento)
{
    // Without a data module this does nothing, where ObterAuditoria would raise.
    if (Dados)
        ObterAuditoria().RegistrarEstornoFinanceiro(venda, operador, formaPagamento);
}

} // namespace kalvo
