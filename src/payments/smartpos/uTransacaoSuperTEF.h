#pragma once

// One card payment on a smart POS, as its window runs it: the terminal, the payment created at
// the service, its status polled at the service's pace up to a ceiling, the cancellation when
// time runs out, and the outcome. The window is the view; this holds the steps.

#include "payments/smartpos/uDMSuperTEF.h"

#include <optional>

namespace kalvo::smartpos {

class IVistaSuperTEF {
public:
    virtual ~IVistaSuperTEF() = default;
    virtual void Mostrar() = 0;
    virtual void Esconder() = 0;
    virtual void Preparar(Currency valor, const QString& descricaoPagamento) = 0;
    // A negative progress leaves the bar as it is.
    virtual void AtualizarStatus(const QString& msgOperador, const QString& msgCliente, int progresso) = 0;
    virtual void Finalizar(bool sucesso, const QString& mensagemFinal) = 0;
    virtual int Progresso() const = 0;
    // The terminal picker; none when left without a choice.
    virtual std::optional<TPosDispositivo> EscolherPOS(const TClienteTEF& cliente, const QString& clienteVenda,
                                                       Currency valor, const QString& descricaoPagamento) = 0;
};

struct TPedidoSuperTEF {
    TClienteTEF Cliente;
    QString ClienteVenda;
    Currency Valor;
    int TipoTransacao = 0; // 1 debit, 2 credit, 3 PIX, 4 voucher
    int TipoParcelamento = 1;
    int Parcelas = 1;
    QString OrderId;
    QString Descricao;
    int TetoSegundos = 180;
};

// "Débito", "Crédito", "PIX", "Não Definido".
QString DescricaoTipoTransacao(int tipo);
// "Solicitado", "Pago", "Cancelado ou com Erro", "Status Desconhecido".
QString TextoStatusPagamento(int status);

// The outcome's animation: its progress t (0 to 1) after the elapsed milliseconds of 340, the
// emblem's scale (an ease-out with overshoot), its radius (0: nothing painted) and the fade in
// percent of lightening.
double ProgressoDaAnimacao(qint64 decorridoMs);
double EscalaDoDesfecho(double t);
int RaioDoEmblema(double escala);
int ClareamentoDoDesfecho(double t);

// 4 approved, 5 not approved, 999 not found; `idPagamento` -1 until created.
int ExecutarTransacao(TDMSuperTEF& modulo, IVistaSuperTEF& vista, const TPedidoSuperTEF& pedido, int& idPagamento);

} // namespace kalvo::smartpos
