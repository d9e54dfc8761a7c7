/*
 * Takes a sale's payment request through to a final status and shows each stage on a view.
 * ExecutarTransacao settles the terminal, has the module create the payment and hands its id to
 * AcompanharPagamento, which polls until the payment leaves pending or time runs out. Its returns
 * all go through one closing step that shows the outcome and pauses. Waits use the module's clock,
 * which processes pending events, so the window keeps responding. The small functions turn codes
 * into operator text and compute the numbers of the outcome animation.
 */
#include "payments/smartpos/uTransacaoSuperTEF.h"

#include "base/Excecoes.h"
#include "log/uLogOperacao.h"

#include <algorithm>
#include <cmath>

namespace kalvo::smartpos {

namespace {

const QString kArea = QStringLiteral("Fechamento");

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

QString DescricaoTipoTransacao(int tipo)
{
    switch (tipo) {
    case 1:
        return T("Débito");
    case 2:
        return T("Crédito");
    case 3:
        return T("PIX");
    // Voucher, type 4 in TPedidoSuperTEF, also lands here.
    default:
        return T("Não Definido");
    }
}

QString TextoStatusPagamento(int status)
{
    switch (status) {
    case stsPendente:
        return T("Solicitado");
    case stsAprovado:
        return T("Pago");
    case stsCancelado:
        return T("Cancelado ou com Erro");
    default:
        return T("Status Desconhecido");
    }
}

double ProgressoDaAnimacao(qint64 decorridoMs)
{
    // Clamped at both ends: 170 ms gives 0.5, and anything from 340 ms on stays at 1.
    return std::clamp(double(decorridoMs) / 340.0, 0.0, 1.0);
}

double EscalaDoDesfecho(double t)
{
    // u runs from -1 to 0, so the scale starts at 1 - 2.2 + 1.2 = 0 and ends at exactly 1. In
    // between it passes 1, peaking near 1.05 at t of about 0.64.
    const double u = t - 1;
    return 1 + 2.2 * u * u * u + 1.2 * u * u;
}

int RaioDoEmblema(double escala)
{
    if (escala <= 0.02)
        return 0;
    // Full scale gives 52. A radius that rounds below 2 is dropped: 0.025 gives 1.3, rounded to 1,
    // so 0.
    const int r = int(std::lround(52 * escala));
    return r < 2 ? 0 : r;
}

int ClareamentoDoDesfecho(double t)
{
    // Falls quadratically: 88 at t = 0, 22 at t = 0.5, 0 at t = 1.
    return int(std::lround(88 * (1 - t) * (1 - t)));
}

namespace {

// How the wait for the POS ended.
struct TAcompanhamento {
    qint64 inicio = 0;
    QString desfecho;
    // Counts the queries of the loop; the last one after a refused cancellation is not included.
    int consultas = 0;
    int status = stsPendente;
    // Tells a timeout from a cancellation made elsewhere, since both end as stsCancelado.
    bool esgotado = false;
};

// Asks the payment's status until it leaves pending or the ceiling passes (then cancels it at
// the service); the outcome's text for the operator.
TAcompanhamento AcompanharPagamento(TDMSuperTEF& modulo, IVistaSuperTEF& vista, const TPedidoSuperTEF& pedido, int id)
{
    TRelogio& relogio = modulo.Relogio();
    TAcompanhamento a;
    a.inicio = relogio.AgoraMs();
    a.desfecho = T("PAGAMENTO NAO FINALIZADO");
    do {
        // Whole seconds, strictly greater: with a ceiling of 180 the time is up at 181000 ms, not
        // at 180000. The test runs only between queries, so a wait already begun is finished
        // first.
        if ((relogio.AgoraMs() - a.inicio) / 1000 > pedido.TetoSegundos) {
            a.esgotado = true;
            bool aceito = false;
            try {
                aceito = modulo.CancelarPagamentoSolicitado(id);
            } catch (const std::exception& e) {
                // An exception leaves aceito false, so a failed call is handled like a refusal and
                // leads to the last query below.
                LogErro(kArea, QStringLiteral("SuperTEF cancelamento falhou"),
                        QStringLiteral("pagamento %1 | %2").arg(id).arg(MensagemDaExcecao(e)));
            }
            LogAviso(kArea, QStringLiteral("SuperTEF tempo esgotado"),
                     QStringLiteral("pagamento %1 | %2 consultas | cancelamento no servidor: %3")
                         .arg(id)
                         .arg(a.consultas)
                         .arg(aceito ? QStringLiteral("aceito") : QStringLiteral("recusado")));
            a.desfecho = T("TEMPO ESGOTADO");
            a.status = stsCancelado;
            // Not cancelled at the service: the customer may have paid in the meantime, and a
            // paid payment must not be dropped. One last query decides.
            if (!aceito) {
                if (modulo.GetPaymentStatus(id) == stsAprovado) {
                    a.status = stsAprovado;
                } else {
                    a.desfecho = T("O cancelamento do pagamento %1 no SuperTEF não foi aceito. Confira no POS se o "
                                   "cliente pagou antes de cobrar de novo.")
                                     .arg(id);
                }
            }
            break;
        }
        a.status = modulo.GetPaymentStatus(id);
        vista.AtualizarStatus(T("Consultando..."), T("Status: ") + TextoStatusPagamento(a.status),
                              vista.Progresso() + 5);
        // Only a pending payment waits; a final status leaves the loop without delay.
        if (a.status == stsPendente)
            relogio.Esperar(4000);
        ++a.consultas;
    } while (a.status == stsPendente);

    // Approval replaces the text even after a timeout. A timeout that stays cancelled matches no
    // branch and keeps the message set in the loop.
    if (a.status == stsAprovado)
        a.desfecho = T("PAGAMENTO APROVADO");
    else if (a.status == stsCancelado && !a.esgotado)
        a.desfecho = T("PAGAMENTO CANCELADO OU RECUSADO");
    else if (a.status == stsNaoEncontrado)
        a.desfecho = T("PAGAMENTO NAO ENCONTRADO");
    else if (a.status != stsCancelado)
        a.desfecho = T("STATUS DESCONHECIDO");
    return a;
}

} // namespace

int ExecutarTransacao(TDMSuperTEF& modulo, IVistaSuperTEF& vista, const TPedidoSuperTEF& pedido, int& idPagamento)
{
    TRelogio& relogio = modulo.Relogio();
    // Set before any early return, so the caller can tell that no payment exists at the service.
    idPagamento = -1;
    vista.Mostrar();
    const QString tipo = DescricaoTipoTransacao(pedido.TipoTransacao);
    vista.Preparar(pedido.Valor, tipo);
    const auto fim = [&](bool sucesso, const QString& texto, int pausa, int status) {
        vista.Finalizar(sucesso, texto);
        relogio.Esperar(pausa);
        return status;
    };

    TPosDispositivo pos;
    if (pedido.Cliente.POS.isEmpty())
        return fim(false, T("NENHUM POS DISPONÍVEL"), 3000, stsCancelado);
    if (pedido.Cliente.POS.size() == 1) {
        pos = pedido.Cliente.POS.first();
    } else {
        // The window is shown again before the choice is tested, so that a cancelled pick still
        // has a window to show its outcome.
        vista.Esconder();
        const auto escolhido = vista.EscolherPOS(pedido.Cliente, pedido.ClienteVenda, pedido.Valor, tipo);
        vista.Mostrar();
        if (!escolhido)
            return fim(false, T("OPERAÇÃO CANCELADA"), 2000, stsCancelado);
        pos = *escolhido;
    }

    vista.AtualizarStatus(T("Enviando solicitação..."), T("AGUARDE UM MOMENTO"), 10);
    idPagamento = modulo.AddPagamento_RetornaID(pos.Id, pedido.TipoTransacao, true, pedido.Descricao, pedido.OrderId,
                                                pedido.Valor, pedido.Parcelas, pedido.TipoParcelamento);
    const QString valorLog = pedido.Valor.ToStringPonto(2);
    if (idPagamento == -1) {
        LogErro(kArea, QStringLiteral("SuperTEF nao criou o pagamento"),
                QStringLiteral("valor %1 | POS %2").arg(valorLog, pos.Nome));
        return fim(false, T("ERRO AO CRIAR PAGAMENTO"), 3000, stsCancelado);
    }
    // A copy, because idPagamento belongs to the caller and events are processed during the waits.
    const int id = idPagamento;
    vista.AtualizarStatus(QStringLiteral("Pagamento enviado (ID: %1)").arg(id), T("VERIFICANDO STATUS..."), 20);
    LogPasso(kArea, QStringLiteral("SuperTEF aguardando o POS"),
             QStringLiteral("pagamento %1 | POS %2 | valor %3 | teto %4s")
                 .arg(id)
                 .arg(pos.Nome, valorLog)
                 .arg(pedido.TetoSegundos));

    const TAcompanhamento a = AcompanharPagamento(modulo, vista, pedido, id);
    LogInfo(kArea, QStringLiteral("SuperTEF desfecho"),
            QStringLiteral("pagamento %1 | %2 | %3 consultas | %4 ms")
                .arg(id)
                .arg(a.desfecho)
                .arg(a.consultas)
                .arg(relogio.AgoraMs() - a.inicio));
    return fim(a.status == stsAprovado, a.desfecho, 3000, a.status);
}

} // namespace kalvo::smartpos
