// Purchase returns: finalising one (stock out, the purchase's payables abated with the excess as
// a receivable from the supplier, the NF-e of return to the supplier) and reversing it, each in
// one atomic write whose check reads the header's situation.

#include "register/credit/uDevolucaoInterno.h"

#include "base/Excecoes.h"
#include "data/module/uExcecoesDados.h"
#include "platform/db/Conexao.h"

#include <QDate>
#include <QTime>
#include <QVariant>

namespace kalvo {

namespace {

// Tolerance for comparing money: a difference counts only when it is above this, so a rounding
// residue neither creates a receivable in the finalising nor blocks a reversal.
const Currency kMeioCentavo = Currency::FromRaw(50);
const QString kTabela = QStringLiteral("DEVOLUCA_COMPRA_M");

// A code below 1 stands for "none" and becomes an empty QVariant, so the header's links to the
// note and the receivable do not point at a row 0. CancelarDevolucaoCompra reads both links back
// with coalesce to 0.
QVariant NuloSeZero(qint64 v)
{
    return v < 1 ? QVariant() : QVariant(v);
}

} // namespace

// Writes the receivable for the part of the return that the payables could not absorb. The
// supplier is not checked here: the caller refuses a code below 1 before calling. It belongs
// inside the caller's atomic write, so that a failure later in the unit takes the title away too.
qint64 TDevolucaoController::GerarRessarcimentoFornecedor(qint64 aFornecedor, int aEmpresa, qint64 aDevolucao,
                                                          Currency aValor)
{
    TDados& dm = ModuloDaDevolucao();
    // The lambda can run more than once, each time with another code, when the drawn key turns out
    // to be taken. It must therefore do nothing but this insert.
    return d->InserirComChaveNova(QStringLiteral("CRECEBER"), [&](qint64 codigo) {
        d->Executar(
            QStringLiteral("insert into CRECEBER (CODIGO, DATA, FKCLIENTE, DOC, VALOR, DTVENCIMENTO, HISTORICO, "
                           "VRECEBIDO, VL_RESTANTE, SITUACAO, FKEMPRESA, FK_USUARIO) values (:C, :D, :F, :DOC, "
                           ":V, :D, :HIST, 0, :V, 'A', :E, :U)"),
            [&](db::Consulta& q) {
                // :D fills both DATA and DTVENCIMENTO, so the title falls due on the day it is
                // created.
                q.param(QStringLiteral("C"), codigo).param(QStringLiteral("D"), QDate::currentDate());
                q.param(QStringLiteral("F"), aFornecedor);
                q.param(QStringLiteral("DOC"), QStringLiteral("DEV.C.") + QString::number(aDevolucao));
                // :V fills VALOR and VL_RESTANTE alike while VRECEBIDO starts at 0: the whole
                // amount is outstanding.
                q.paramMoeda(QStringLiteral("V"), aValor.Arredondado(2));
                // The fixed text takes 34 characters, so the cut at 50 still leaves room for a
                // return code of 16 digits.
                q.param(QStringLiteral("HIST"),
                        (QStringLiteral("RESSARCIMENTO DEVOLUCAO COMPRA No.") + QString::number(aDevolucao)).left(50));
                q.param(QStringLiteral("E"), aEmpresa).param(QStringLiteral("U"), dm.idUsuario);
            });
    });
}

// Everything that can be refused from reads alone is checked first; then stock, payables,
// receivable, note and header are written as one unit. The result's money fields and the summary
// are completed only after that unit has succeeded.
TResultadoDevolucao TDevolucaoController::FinalizarDevolucaoCompra(qint64 aDevolucao, bool aAbaterCPagar,
                                                                   bool aEmitirNFe)
{
    TResultadoDevolucao r;
    r.Clear();
    TDados& dm = ModuloDaDevolucao();
    db::Consulta& q =
        d->Aux(QStringLiteral("select trim(coalesce(SITUACAO, '')), coalesce(NUMERO_COMPRA, 0), "
                              "coalesce(FK_FORNECEDOR, 0), coalesce(FK_EMPRESA, 0) from DEVOLUCA_COMPRA_M "
                              "where CODIGO = :D"));
    q.param(QStringLiteral("D"), aDevolucao);
    q.executar();
    if (q.eof())
        throw Exception(QStringLiteral("Devolucao de compra %1 nao encontrada.").arg(aDevolucao));
    if (q.campo(0).comoTexto().trimmed() != QLatin1String("A"))
        throw Exception(QStringLiteral("Somente devolucao ABERTA pode ser finalizada."));
    // Copied to locals at once, because the later checks prepare other queries through the same
    // Aux.
    const qint64 CP = q.campo(1).comoInteiro(), F = q.campo(2).comoInteiro();
    const int E = int(q.campo(3).comoInteiro());
    // The purchase code drives the quantity check, the abatement and the note, so a return without
    // one cannot go on.
    if (CP <= 0)
        throw Exception(QStringLiteral("Devolucao sem compra de origem vinculada. Use o botao Importar Compra."));

    // Soma must give total, line count and unlinked count in this order, as
    // ConferirItensDaDevolucao reads them by position. Excesso adds up open and finalised returns,
    // this one included: with 10 bought and 4 already returned, 6 more give 10 and pass, while 7
    // give 11, above 10.0005, and the product is reported.
    static const TItensDaDevolucao itens{
        QStringLiteral("select coalesce(sum(TOTAL), 0), count(*), coalesce(sum(case when FK_COMPRA_ITEM is null then 1 "
                       "else 0 end), 0) from DEVOLUCAO_COMPRA_D where FK_DEVOLUCAO_COMPRA_M = :D and QTD_DEVOLVIDA > 0"),
        QStringLiteral("select first 1 ci.FK_PRODUTO from COMPRA_ITENS ci where ci.FK_COMPRA = :O and (select "
                       "coalesce(sum(dd.QTD_DEVOLVIDA), 0) from DEVOLUCAO_COMPRA_D dd join DEVOLUCA_COMPRA_M m on "
                       "m.CODIGO = dd.FK_DEVOLUCAO_COMPRA_M where dd.FK_COMPRA_ITEM = ci.ID and m.SITUACAO in ('A', "
                       "'F')) > coalesce(ci.QTD, 0) + 0.0005 order by ci.ID"),
        QStringLiteral("compra"), QStringLiteral("Importar Compra")};
    // The total comes from the item lines, not from the header; this one value feeds the
    // abatement, the header's TOTAL and the summary.
    const Currency TOT = ConferirItensDaDevolucao(*d, itens, aDevolucao, CP);
    // Known before the write, so it is refused here. The supplier needed for an excess can only be
    // checked inside the write, once the abatement has shown whether there is one.
    if (aEmitirNFe && F <= 0)
        throw Exception(QStringLiteral("NFe de devolucao exige fornecedor identificado."));
    RecusarEmTransacao(QStringLiteral(
        "Ja existe transacao ativa na conexao; feche a operacao pendente antes de finalizar a devolucao."));

    TNumeroNFeDevolucao numero;
    qint64 nota = 0;
    try {
        dm.GravarAtomico(
            QStringLiteral("finalizacao da devolucao de compra %1").arg(aDevolucao),
            [&] {
                // The block may be run again, so what an earlier run left in r and nota is
                // cleared. numero is left alone on purpose: it still holds the number already
                // drawn.
                r.Clear();
                nota = 0;
                qint64 cr = 0;
                DevolverEstoqueCompra(aDevolucao);
                if (aAbaterCPagar) {
                    // Returns what the open instalments could take, which may be less than asked.
                    // With 500.00 returned and 320.00 abated, excesso is 180.00 and becomes the
                    // supplier's receivable; with all 500.00 abated no title is created.
                    r.ValorAbatidoParcelas = AbaterParcelasCompra(CP, aDevolucao, TOT);
                    const Currency excesso = TOT - r.ValorAbatidoParcelas;
                    if (excesso > kMeioCentavo) {
                        // Without a supplier the excess would have no holder: refused, nothing lost.
                        if (F <= 0)
                            throw Exception(QStringLiteral("Parcelas em aberto do Contas a Pagar (R$%1) nao cobrem o "
                                                           "valor devolvido; identifique o fornecedor na devolucao "
                                                           "para gerar o titulo a receber do excedente.")
                                                .arg(TextoMoedaDevolucao(r.ValorAbatidoParcelas)));
                        cr = GerarRessarcimentoFornecedor(F, E, aDevolucao, excesso);
                        r.ValorReembolso = excesso;
                    }
                }
                if (aEmitirNFe)
                    nota = CriarNFeDevolucaoCompra(aDevolucao, CP, E, F, numero);
                // 'F' is what the check after the write looks for and what makes the abatements
                // count in AbatimentoDeDevolucaoCompra. FK_NFE and FK_CRECEBER are the links by
                // which a later reversal finds the note and the title.
                d->Executar(QStringLiteral("update DEVOLUCA_COMPRA_M set SITUACAO = 'F', TOTAL = :T, FK_NFE = :N, "
                                           "FK_CRECEBER = :CR, DATA_FINALIZACAO = :D, HORA_FINALIZACAO = :H, "
                                           "FK_USUARIO_FINALIZACAO = :U where CODIGO = :C"),
                            [&](db::Consulta& u) {
                                u.paramMoeda(QStringLiteral("T"), TOT).param(QStringLiteral("N"), NuloSeZero(nota));
                                u.param(QStringLiteral("CR"), NuloSeZero(cr));
                                u.param(QStringLiteral("D"), QDate::currentDate());
                                u.param(QStringLiteral("H"), QTime::currentTime());
                                u.param(QStringLiteral("U"), dm.idUsuario).param(QStringLiteral("C"), aDevolucao);
                            });
                // Lines left at zero or null quantity carry nothing back. Removing them does not
                // alter TOT, whose query counts only quantities above 0.
                d->Executar(QStringLiteral("delete from DEVOLUCAO_COMPRA_D where FK_DEVOLUCAO_COMPRA_M = :D and "
                                           "coalesce(QTD_DEVOLVIDA, 0) = 0"),
                            [&](db::Consulta& x) { x.param(QStringLiteral("D"), aDevolucao); });
                if (AntesDoCommit)
                    AntesDoCommit();
            },
            [&] { return SituacaoGravada(kTabela, aDevolucao) == QLatin1String("F"); });
    } catch (const EGravacaoIncerta&) {
        // Has to stay ahead of the general handler: with the outcome uncertain, neither the text
        // "nenhum dado foi gravado" nor giving the number back would be justified.
        throw;
    } catch (const std::exception& e) {
        // The unit is undone by now, but the number was drawn in a transaction of its own and has
        // to be given back separately. Any warning from that joins the error text.
        const QString aviso = DevolverNumeroNFe(numero, E);
        throw Exception(QStringLiteral("Devolucao NAO finalizada (nenhum dado foi gravado): ") + MensagemDaExcecao(e)
                        + aviso);
    }

    r.ValorDevolucao = TOT;
    r.CodigoNFe = nota;
    if (nota > 0) {
        r.NumeroNFe = numero.Numero;
        r.SerieNFe = numero.Serie;
    }
    r.Resumo = QStringLiteral("\r\nValor devolvido: R$") + TextoMoedaDevolucao(TOT);
    if (r.ValorAbatidoParcelas > Currency())
        r.Resumo += QStringLiteral("\r\nAbatido nas parcelas em aberto do Contas a Pagar: R$")
                    + TextoMoedaDevolucao(r.ValorAbatidoParcelas);
    if (r.ValorReembolso > Currency())
        r.Resumo += QStringLiteral("\r\nTitulo a receber do fornecedor: R$") + TextoMoedaDevolucao(r.ValorReembolso);
    if (r.CodigoNFe > 0)
        r.Resumo +=
            QStringLiteral("\r\nNF-e de devolucao gerada: No.%1 serie %2 (ABERTA - transmita pela tela de NFe).")
                .arg(r.NumeroNFe)
                .arg(r.SerieNFe);
    return r;
}

// An open return takes the short way out, as nothing has been applied yet. Otherwise the effects
// are undone in one unit, after checking that neither the note nor the receivable stands in the
// way.
QString TDevolucaoController::CancelarDevolucaoCompra(qint64 aDevolucao)
{
    TDados& dm = ModuloDaDevolucao();
    db::Consulta& q = d->Aux(QStringLiteral("select trim(coalesce(SITUACAO, '')), coalesce(FK_NFE, 0), "
                                            "coalesce(FK_CRECEBER, 0) from DEVOLUCA_COMPRA_M where CODIGO = :D"));
    q.param(QStringLiteral("D"), aDevolucao);
    q.executar();
    if (q.eof())
        throw Exception(QStringLiteral("Devolucao de compra %1 nao encontrada.").arg(aDevolucao));
    const QString situacao = q.campo(0).comoTexto().trimmed();
    if (situacao == QLatin1String("C"))
        throw Exception(QStringLiteral("Devolucao ja esta CANCELADA."));
    const qint64 NFE = q.campo(1).comoInteiro(), CR = q.campo(2).comoInteiro();
    if (situacao == QLatin1String("A")) {
        CancelarDevolucaoAberta(*this, *d, kTabela, aDevolucao, false);
        return QStringLiteral("\r\nDevolucao ABERTA cancelada (nenhum efeito havia sido aplicado).");
    }

    // This one reading of the note serves the refusal, what the header keeps of it in
    // MarcarCancelada and the closing text.
    const TNotaDaDevolucao nota = LerNotaDaDevolucao(*d, NFE);
    RecusarNotaAutorizada(nota);
    if (CR >= 1) {
        db::Consulta& c = d->Aux(QStringLiteral("select coalesce(VRECEBIDO, 0) from CRECEBER where CODIGO = :C"));
        c.param(QStringLiteral("C"), CR);
        c.executar();
        // A title that no longer exists has nothing received on it and does not block the
        // reversal.
        if (!c.eof() && c.campo(0).comoMoeda() > kMeioCentavo)
            throw Exception(QStringLiteral("O titulo a receber do fornecedor desta devolucao ja foi RECEBIDO. Estorno "
                                           "bloqueado."));
    }
    RecusarEmTransacao(QStringLiteral("Ja existe transacao ativa na conexao."));

    // Lives outside the write for the summary. It is assigned, not added to, so a repeated run
    // does not double it.
    Currency S;
    try {
        dm.GravarAtomico(
            QStringLiteral("estorno da devolucao de compra %1").arg(aDevolucao),
            [&] {
                DesfazerEstoqueCompra(aDevolucao);
                S = EstornarAbatimentos(QLatin1Char('C'), aDevolucao);
                if (CR >= 1)
                    d->Executar(QStringLiteral("delete from CRECEBER where CODIGO = :C and coalesce(VRECEBIDO, 0) = 0"),
                                [&](db::Consulta& x) { x.param(QStringLiteral("C"), CR); });
                MarcarCancelada(*d, kTabela, aDevolucao, QStringLiteral("FK_CRECEBER = null"), NotaQueFica(nota));
                // Must follow MarcarCancelada: the returned quantity counts open and finalised
                // returns, so before the header is marked this return would still be included.
                RecalcularDevolvidoCompra(aDevolucao);
                if (AntesDoCommit)
                    AntesDoCommit();
            },
            [&] { return SituacaoGravada(kTabela, aDevolucao) == QLatin1String("C"); });
    } catch (const EGravacaoIncerta&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Estorno NAO aplicado (nenhum dado foi gravado): ") + MensagemDaExcecao(e));
    }

    QString r = QStringLiteral("\r\nEstoque revertido (mercadoria voltou ao vendavel).");
    if (S > Currency())
        r += QStringLiteral("\r\nAbatimento revertido no Contas a Pagar: R$") + TextoMoedaDevolucao(S);
    if (CR >= 1)
        r += QStringLiteral("\r\nTitulo a receber do fornecedor excluido.");
    // Reached only after the write has succeeded, so a failed reversal does not get to the note's
    // closing step.
    r += TextoDaNotaNoEstorno(*this, nota);
    return r;
}

} // namespace kalvo
