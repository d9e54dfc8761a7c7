#pragma once

// Mercado Pago (code 6): PIX through its payments API. The client rewrites each standard
// request into a payments request and each answer back into the standard record, so the
// endpoints drive it as a bank. Its fixed token is the bearer of every call.

#include "payments/pix/api/KvPIXTipos.h"
#include "payments/pix/providers/KvPIXSchemasMercadoPago.h"
#include "payments/pix/psp/KvPSP.h"

namespace kalvo::pix {

// The three status maps; a status of no row maps to none.
TKvPIXStatusCobranca StatusPagamentoParaStatusCobranca(TMercadoPagoPaymentStatus status);
TMercadoPagoPaymentStatus StatusCobrancaParaStatusPagamento(TKvPIXStatusCobranca status);
TKvPIXStatusDevolucao StatusReembolsoParaStatusDevolucao(TMercadoPagoRefundStatus status);

// "yyyy-MM-ddThh:mm:ss.zzz" of a local time and the zone offset the machine has at that moment.
QString DataHoraComFusoLocal(const QDateTime& local);

class TKvPSPMercadoPago : public TKvPSP {
public:
    TKvPSPMercadoPago();
    ~TKvPSPMercadoPago() override;
    QString NomeDaClasse() const override { return QStringLiteral("TKvPSPMercadoPago"); }

    const QString& AccessToken() const { return fpToken; }
    void SetAccessToken(const QString& valor) { fpToken = valor; }

    TMercadoPagoPaymentRequest& PagamentoSolicitado() const { return *pagamentoSolicitado_; }
    TMercadoPagoPayment& PagamentoGerado() const { return *pagamentoGerado_; }
    TMercadoPagoConsultedPayments& PagamentosConsultados() const { return *pagamentosConsultados_; }
    TMercadoPagoPaymentUpdate& PagamentoAtualizado() const { return *pagamentoAtualizado_; }
    TMercadoPagoRefundRequest& ReembolsoSolicitado() const { return *reembolsoSolicitado_; }
    TMercadoPagoRefund& ReembolsoGerado() const { return *reembolsoGerado_; }
    TMercadoPagoError& ResponseError() const { return *responseError_; }

    void Clear() override;

protected:
    QString ObterURLAmbientePadrao(TKvPixCDAmbiente Ambiente) override;
    void ConfigurarHeaders(const QString& Method, const QString& URL) override;
    void PrepararParametrosCaminho(const QString& Method, const QString& EndPoint) override;
    void PrepararParametrosConsulta(const QString& Method, const QString& EndPoint) override;
    void PrepararCorpo(const QString& Method, const QString& EndPoint, QString& Body) override;
    QString CaminhoDoEndPoint(const QString& Method, const QString& EndPoint) override;
    void TratarRetornoComErro(int ResultCode, const QByteArray& RespostaHttp, TKvPIXProblema& Problema) override;

private:
    void TraduzirMetodo(const QString& EndPoint, QString& URL, QString& Method);
    void TraduzirResposta(const QString& EndPoint, const QString& URL, const QString& Method, int& ResultCode,
                          QByteArray& RespostaHttp);

    QString MontarPagamentoSolicitado();
    QString MontarAtualizacaoPagamento();
    QString MontarReembolsoSolicitado();
    QString PagamentoParaCobGerada(const QByteArray& resposta);
    QString PagamentoParaCobCompleta(const QByteArray& resposta);
    QString PagamentosParaCobsConsultadas(const QByteArray& resposta);
    QString PagamentoParaCobRevisada(const QByteArray& resposta);
    QString PagamentoParaPix(const QByteArray& resposta);
    QString ReembolsoParaDevolucao(const QByteArray& resposta);

    std::unique_ptr<TMercadoPagoPaymentRequest> pagamentoSolicitado_;
    std::unique_ptr<TMercadoPagoPayment> pagamentoGerado_;
    std::unique_ptr<TMercadoPagoConsultedPayments> pagamentosConsultados_;
    std::unique_ptr<TMercadoPagoPaymentUpdate> pagamentoAtualizado_;
    std::unique_ptr<TMercadoPagoRefundRequest> reembolsoSolicitado_;
    std::unique_ptr<TMercadoPagoRefund> reembolsoGerado_;
    std::unique_ptr<TMercadoPagoError> responseError_;
};

// The one the charge service uses: always the provider's production address, whatever the
// environment or the custom addresses say.
class TKvPSPMercadoPagoFix : public TKvPSPMercadoPago {
public:
    QString NomeDaClasse() const override { return QStringLiteral("TKvPSPMercadoPagoFix"); }

protected:
    QString ObterURLAmbiente(TKvPixCDAmbiente Ambiente) override;
};

} // namespace kalvo::pix
