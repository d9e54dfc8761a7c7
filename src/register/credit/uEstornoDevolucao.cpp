// Reversing a sale return: an open one is cancelled at once; a finalised one, after its checks
// and the bank's write-off of its abated boletos, has its stock, abatements, cash, credit and
// refund undone in one atomic write, its open NF-e closed afterwards.

#include "register/credit/uDevolucaoInterno.h"

#include "base/Excecoes.h"
#include "data/module/uExcecoesDados.h"
#include "platform/db/Conexao.h"

#include <QDate>
#include <QTime>
#include <QVariant>

namespace kalvo {

namespace {

// Takes a sale return back to cancelled, choosing its path by the situation read from the header.
// CancelarDevolucaoVenda copies the header's values, runs the checks that can refuse, deals with
// the boletos outside the database unit, then undoes the effects inside one GravarAtomico and
// builds the text for the operator. The note and header helpers take the table or the note as a
// parameter and keep no state. Money is compared with a tolerance of half a centavo, so rounding
// dust neither blocks a reversal nor counts as a credit.
const Currency kMeioCentavo = Currency::FromRaw(50);

} // namespace

// Codigo is set before the read, so a code whose row is missing comes back with an empty Situacao,
// and NotaQueFica still keeps that link. The read uses FQryAux, so callers must have copied what
// they need from it.
TNotaDaDevolucao LerNotaDaDevolucao(TDevolucaoController::Impl& d, qint64 aNFe)
{
    TNotaDaDevolucao n;
    n.Codigo = aNFe;
    if (aNFe < 1)
        return n;
    db::Consulta& q = d.Aux(QStringLiteral("select trim(coalesce(SITUACAO, '')), coalesce(NUMERO, 0), "
                                           "trim(coalesce(SERIE, '')), coalesce(FKEMPRESA, 0), DATA_EMISSAO from "
                                           "NFE_MASTER where CODIGO = :N"));
    q.param(QStringLiteral("N"), aNFe);
    q.executar();
    if (q.eof())
        return n;
    n.Situacao = q.campo(0).comoTexto().trimmed();
    n.Numero = int(q.campo(1).comoInteiro());
    n.Serie = q.campo(2).comoTexto().trimmed();
    n.Empresa = int(q.campo(3).comoInteiro());
    n.Emissao = q.campo(4).comoData();
    return n;
}

void RecusarNotaAutorizada(const TNotaDaDevolucao& aNota)
{
    if (aNota.Codigo >= 1 && aNota.Situacao == QLatin1String("2"))
        throw Exception(QStringLiteral("A NF-e de devolucao No.%1 esta AUTORIZADA. Cancele a NF-e primeiro (tela de "
                                       "Consulta NFe) e estorne a devolucao em seguida.")
                            .arg(aNota.Numero));
}

// A note in situation '1' gives null, which clears FK_NFE, because TextoDaNotaNoEstorno then
// closes that note. In another situation the same code goes back into the header.
QVariant NotaQueFica(const TNotaDaDevolucao& aNota)
{
    return aNota.Codigo >= 1 && aNota.Situacao != QLatin1String("1") ? QVariant(aNota.Codigo) : QVariant();
}

// Called once the reversal is committed and the header may no longer point at the note, so it
// works from the values read beforehand. Without a note it adds nothing to the summary.
QString TextoDaNotaNoEstorno(TDevolucaoController& c, const TNotaDaDevolucao& aNota)
{
    if (aNota.Codigo < 1)
        return {};
    if (aNota.Situacao == QLatin1String("1"))
        return c.EncerrarRascunhoNFe(aNota.Codigo, aNota.Empresa, aNota.Emissao, aNota.Serie, aNota.Numero);
    return QStringLiteral("\r\nNF-e cancelada mantida para auditoria (No.%1).").arg(aNota.Numero);
}

void CancelarDevolucaoAberta(TDevolucaoController& c, TDevolucaoController::Impl& d, const QString& aTabela,
                             qint64 aDevolucao, bool aVenda)
{
    TDados& dm = ModuloDaDevolucao();
    RecusarEmTransacao(QStringLiteral("Ja existe transacao ativa na conexao."));
    // The header is marked before the recount because the recount sums returns in 'A' and 'F': in
    // the other order this return's own quantities would still be included. The last block answers
    // whether the commit arrived, by looking for 'C'.
    dm.GravarAtomico(
        QStringLiteral("cancelamento da devolucao aberta %1").arg(aDevolucao),
        [&] {
            MarcarCancelada(d, aTabela, aDevolucao, QString(), QVariant());
            if (aVenda)
                c.RecalcularDevolvidoVenda(aDevolucao);
            else
                c.RecalcularDevolvidoCompra(aDevolucao);
        },
        [&] { return SituacaoGravada(aTabela, aDevolucao) == QLatin1String("C"); });
}

void MarcarCancelada(TDevolucaoController::Impl& d, const QString& aTabela, qint64 aDevolucao, const QString& aLimpar,
                     const QVariant& aNFe)
{
    // The table and the columns are the callers' constants, never input.
    const bool comNota = !aLimpar.isEmpty();
    // With an empty aLimpar the second placeholder vanishes and FK_NFE keeps its value. With
    // "FK_CREDITO = null" it becomes ", FK_CREDITO = null, FK_NFE = :N", so :N exists, and is
    // bound below, in that case alone.
    d.Executar(QStringLiteral("update %1 set SITUACAO = 'C', DATA_CANCELAMENTO = :D, HORA_CANCELAMENTO = :H, "
                              "FK_USUARIO_CANCELAMENTO = :U%2 where CODIGO = :C")
                   .arg(aTabela, comNota ? QStringLiteral(", %1, FK_NFE = :N").arg(aLimpar) : QString()),
               [&](db::Consulta& q) {
                   q.param(QStringLiteral("D"), QDate::currentDate()).param(QStringLiteral("H"), QTime::currentTime());
                   q.param(QStringLiteral("U"), ModuloDaDevolucao().idUsuario).param(QStringLiteral("C"), aDevolucao);
                   if (comNota)
                       q.param(QStringLiteral("N"), aNFe);
               });
}

// Reads through the central connection rather than through Impl's queries, which belong to the
// write transaction whose outcome is in question.
QString SituacaoGravada(const QString& aTabela, qint64 aDevolucao)
{
    return db::LerValor(ModuloDaDevolucao().Conexao(),
                        QStringLiteral("select SITUACAO from %1 where CODIGO = :D").arg(aTabela),
                        [&](db::Consulta& c) { c.param(QStringLiteral("D"), aDevolucao); })
        .comoTexto()
        .trimmed();
}

QString TDevolucaoController::CancelarDevolucaoVenda(qint64 aDevolucao)
{
    TDados& dm = ModuloDaDevolucao();
    const QString tabela = QStringLiteral("DEVOLUCAO_MASTER");
    const QString jaEmTransacao = QStringLiteral("Ja existe transacao ativa na conexao.");
    db::Consulta& q = d->Aux(QStringLiteral("select trim(coalesce(SITUACAO, '')), coalesce(FK_VENDA, 0), "
                                            "coalesce(FK_CLIENTE, 0), trim(coalesce(TIPO_DEVOLUCAO, '')), "
                                            "coalesce(FK_NFE, 0), coalesce(FK_CPAGAR, 0) from DEVOLUCAO_MASTER where "
                                            "CODIGO = :D"));
    q.param(QStringLiteral("D"), aDevolucao);
    q.executar();
    if (q.eof())
        throw Exception(QStringLiteral("Devolucao %1 nao encontrada.").arg(aDevolucao));
    const QString situacao = q.campo(0).comoTexto().trimmed();
    // Stops a second reversal, which would take the stock out twice.
    if (situacao == QLatin1String("C"))
        throw Exception(QStringLiteral("Devolucao ja esta CANCELADA."));
    const qint64 V = q.campo(1).comoInteiro(), C = q.campo(2).comoInteiro();
    const QString tipo = q.campo(3).comoTexto().trimmed();
    const qint64 NFE = q.campo(4).comoInteiro(), CPG = q.campo(5).comoInteiro();

    // An open return has moved neither stock nor money; it weighs on the origin items' returned
    // quantities alone, so the checks below do not concern it.
    if (situacao == QLatin1String("A")) {
        CancelarDevolucaoAberta(*this, *d, tabela, aDevolucao, V > 0);
        return QStringLiteral("\r\nDevolucao ABERTA cancelada (nenhum efeito havia sido aplicado).");
    }

    // 3. Checks, then the bank.
    const TNotaDaDevolucao nota = LerNotaDaDevolucao(*d, NFE);
    RecusarNotaAutorizada(nota);
    db::Consulta& g = d->Aux(QStringLiteral("select coalesce(sum(VALOR), 0) from CLIENTE_CREDITO where FK_DEVOLUCAO = "
                                            ":D and TIPO = 'G'"));
    g.param(QStringLiteral("D"), aDevolucao);
    g.executar();
    const Currency G = g.campo(0).comoMoeda();
    if (G > kMeioCentavo) {
        // The customer must still hold what this return gave. With a credit of 50.00, a balance of
        // 30.00 refuses the reversal and a balance of 50.00 lets it through.
        const Currency saldo = SaldoCreditoCliente(C);
        if (G > saldo + kMeioCentavo)
            throw Exception(QStringLiteral("O credito gerado por esta devolucao (R$%1) ja foi utilizado pelo cliente "
                                           "(saldo atual R$%2). Estorno bloqueado.")
                                .arg(TextoMoedaDevolucao(G), TextoMoedaDevolucao(saldo)));
    }
    if (CPG >= 1) {
        db::Consulta& p = d->Aux(QStringLiteral("select coalesce(VPAGO, 0) from CPAGAR where CODIGO = :C"));
        p.param(QStringLiteral("C"), CPG);
        p.executar();
        if (!p.eof() && p.campo(0).comoMoeda() > kMeioCentavo)
            throw Exception(QStringLiteral("O titulo de reembolso desta devolucao ja foi PAGO ao cliente. Estorno "
                                           "bloqueado."));
    }
    const bool parcela = tipo == TextoTipoDevolucao(dfEstornaParcela);
    const bool dinheiro = tipo == TextoTipoDevolucao(dfDevolveDinheiro);
    QList<qint64> titulos;
    QString AV;
    if (parcela) {
        // The reversal of the abatements works from these trace rows. With none there is nothing
        // to revert from, so it stops before the bank is involved.
        db::Consulta& a = d->Aux(QStringLiteral("select count(*) from DEVOLUCAO_ABATIMENTO where ORIGEM = 'V' and "
                                                "FK_DEVOLUCAO = :D"));
        a.param(QStringLiteral("D"), aDevolucao);
        a.executar();
        if (a.campo(0).comoInteiro() == 0)
            throw Exception(QStringLiteral("Devolucao finalizada antes do controle de rastro de abatimento: reverta "
                                           "manualmente o desconto nas parcelas marcadas com *DEV.%1 no Contas a "
                                           "Receber e tente novamente.")
                                .arg(aDevolucao));
        // Tested before the bank step, because a database rollback cannot take back what was done
        // at the bank.
        RecusarEmTransacao(jaEmTransacao);
        titulos = BaixarBoletosAntesDoEstorno(aDevolucao, AV);
    }
    RecusarEmTransacao(jaEmTransacao);

    // 4. One write.
    Currency S;
    try {
        dm.GravarAtomico(
            QStringLiteral("estorno da devolucao %1").arg(aDevolucao),
            [&] {
                // The block can run again after a lost commit, so the total must not survive from
                // an earlier attempt.
                S = Currency();
                const auto porDevolucao = [&](db::Consulta& x) { x.param(QStringLiteral("D"), aDevolucao); };
                DesfazerEstoqueVenda(aDevolucao);
                if (parcela)
                    S = EstornarAbatimentos(QLatin1Char('V'), aDevolucao);
                if (dinheiro) {
                    d->Executar(QStringLiteral("delete from CAIXA where FK_DEVOLUCAO = :D"), porDevolucao);
                    d->Executar(QStringLiteral("delete from CONTAS_MOVIMENTO where FK_DEVOLUCAO = :D"), porDevolucao);
                }
                // Tested on the amount and not on the return's type, since an abatement larger
                // than the open installments also leaves a credit for its excess.
                if (G > kMeioCentavo)
                    d->Executar(QStringLiteral("delete from CLIENTE_CREDITO where FK_DEVOLUCAO = :D and TIPO = 'G'"),
                                porDevolucao);
                // The condition on VPAGO is repeated in the statement, so a title paid after the
                // check above is not deleted.
                if (CPG >= 1)
                    d->Executar(QStringLiteral("delete from CPAGAR where CODIGO = :C and coalesce(VPAGO, 0) = 0"),
                                [&](db::Consulta& x) { x.param(QStringLiteral("C"), CPG); });
                MarcarCancelada(*d, tabela, aDevolucao, QStringLiteral("FK_CREDITO = null, FK_CPAGAR = null"),
                                NotaQueFica(nota));
                // Has to follow MarcarCancelada, or the recount would still include this return.
                if (V > 0)
                    RecalcularDevolvidoVenda(aDevolucao);
                if (AntesDoCommit)
                    AntesDoCommit();
            },
            [&] { return SituacaoGravada(tabela, aDevolucao) == QLatin1String("C"); });
    } catch (const EGravacaoIncerta&) {
        // The outcome is unknown here, so the error passes unchanged instead of getting the text
        // below, which says that nothing was written.
        throw;
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Estorno NAO aplicado (nenhum dado foi gravado): ") + MensagemDaExcecao(e));
    }

    // 5. The summary.
    QString r = QStringLiteral("\r\nEstoque revertido.");
    if (S > Currency())
        r += QStringLiteral("\r\nAbatimento revertido nas parcelas: R$") + TextoMoedaDevolucao(S);
    r += AvisosParcelasReabertas(titulos);
    if (!AV.isEmpty())
        r += QString::fromUtf8("\r\nATENÇÃO:") + AV;
    if (dinheiro)
        r += QStringLiteral("\r\nSaida de caixa/gaveta da devolucao removida.");
    if (G > kMeioCentavo)
        r += QStringLiteral("\r\nCredito do cliente removido: R$") + TextoMoedaDevolucao(G);
    if (CPG >= 1)
        r += QStringLiteral("\r\nTitulo de reembolso excluido.");
    r += TextoDaNotaNoEstorno(*this, nota);
    return r;
}

} // namespace kalvo
