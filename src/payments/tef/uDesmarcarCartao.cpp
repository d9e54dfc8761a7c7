/*
 * Clears the card data of a payment row whose transaction was undone, so that the row can be
 * charged again. The answer's Identificador and NSU find the row, and the state of its sale
 * decides between clearing it and returning a warning. Reading and update share one write
 * transaction, which ends in a commit only when the row is cleared. The overload without a
 * connection uses the one of Dados.
 */
#include "payments/tef/uDesmarcarCartao.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "payments/tef/KvTEFResposta.h"
#include "platform/db/Consulta.h"
#include "platform/db/Conexao.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("TEF");
const QString kMensagem = QStringLiteral("cartao desfeito");

} // namespace

QString DesmarcarCartaoDesfeito(db::Conexao& conexao, const TKvTEFResp& r)
{
    bool ok = false;
    // Identificador must hold the row's CODIGO as a number. Without it or an NSU no row can be
    // matched, so it returns before opening a transaction.
    const int codigo = r.Identificador.toInt(&ok);
    if (!ok || r.NSU.isEmpty())
        return {};
    db::Transacao tr(conexao, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    try {
        // The NSU is part of the search so that a row charged again by another transaction is not
        // found. The LEFT JOIN returns the payment row even when no sale matches it.
        db::Consulta q(tr, QStringLiteral("SELECT F.VENDAS_MASTER, M.SITUACAO FROM VENDAS_FPG F "
                                          "LEFT JOIN VENDAS_MASTER M ON M.CODIGO = F.VENDAS_MASTER "
                                          "WHERE F.CODIGO = :CODIGO AND F.NSU = :NSU"));
        q.param(QStringLiteral("CODIGO"), codigo).param(QStringLiteral("NSU"), r.NSU);
        q.executar();
        if (q.eof()) {
            tr.rollback();
            return {};
        }
        const int venda = int(q.campo(QStringLiteral("VENDAS_MASTER")).comoInteiro());
        const QString situacao = q.campo(QStringLiteral("SITUACAO")).comoTexto().trimmed();
        // Any state other than "X" or "G" leaves the row as it is; the rollback only closes the
        // transaction, as nothing was written.
        if (situacao != QLatin1String("X") && situacao != QLatin1String("G")) {
            tr.rollback();
            LogErro(kArea, kMensagem,
                    QStringLiteral("NSU %1 rede %2 desfeito com a venda %3 já finalizada (%4)")
                        .arg(r.NSU, r.Rede)
                        .arg(venda)
                        .arg(situacao));
            return QStringLiteral("A transação TEF NSU %1 da venda %2 foi desfeita depois de a venda ser finalizada. "
                                  "Confira o pagamento dessa venda.")
                .arg(r.NSU)
                .arg(venda);
        }
        // Repeats the NSU condition, so only the undone charge is cleared. As NSU becomes NULL, a
        // second call for the same answer finds no row and returns empty.
        db::Consulta u(
            tr, QStringLiteral("UPDATE VENDAS_FPG SET FEZ_TEF = 'N', NSU = NULL, INDICE = NULL, REDE = NULL, "
                               "REDECNPJ = NULL, TIPO_TEF = NULL, TEF_MODALIDADE = NULL, CODIGOAUTORIZACAO = NULL, "
                               "CODIGOPAGAMENTOPIX = NULL, PARCELAS = NULL, PGWEB_RECNUM = NULL, BANDEIRA = NULL, "
                               "REDECOD = NULL, DONOCARTAO = NULL, TEF_STATUS = NULL, BIN = NULL, "
                               "VALORPAGAMENTO = NULL, DT_TEF = NULL, DT_TEF_AUTORIZADO = NULL "
                               "WHERE CODIGO = :CODIGO AND NSU = :NSU"));
        u.param(QStringLiteral("CODIGO"), codigo).param(QStringLiteral("NSU"), r.NSU);
        u.executar();
        tr.commit();
        LogInfo(kArea, kMensagem,
                QStringLiteral("pagamento %1 da venda %2 volta a cobrar: NSU %3 rede %4 desfeito")
                    .arg(codigo)
                    .arg(venda)
                    .arg(r.NSU, r.Rede));
        return {};
    } catch (...) {
        // The error goes on to the caller after the rollback; DesfazerTefSemTerceiraPerna logs it
        // and carries on.
        tr.rollback();
        throw;
    }
}

QString DesmarcarCartaoDesfeito(const TKvTEFResp& resposta)
{
    // An empty result here means only that there is no warning: without Dados the row was not
    // touched.
    if (!Dados)
        return {};
    return DesmarcarCartaoDesfeito(Dados->Conexao(), resposta);
}

} // namespace kalvo
