#pragma once

// Shipay (code 15): a payment gateway with an order API of its own. The client offers Shipay's
// operations on its records and translates the standard charge, PIX and refund calls into
// order calls and the answers back, so the endpoints drive it as a bank. A charge request must
// carry the additional information "order_ref"; on "/pix" the end-to-end id stands for the
// order id.

#include "payments/pix/api/KvPIXTipos.h"
#include "payments/pix/providers/KvShipaySchemas.h"
#include "payments/pix/psp/KvPSP.h"

namespace kalvo::pix {

using TShipayQuandoEnviarOrder = std::function<void(TShipayOrder& ShipayOrder)>;

TKvPIXStatusCobranca ShipayStatusParaStatusCobranca(TShipayOrderStatus status);
TKvPIXStatusDevolucao ShipayStatusParaStatusDevolucao(TShipayOrderStatus status);
// The EAN-13 check digit of twelve digits.
int DigitoEAN13(const QString& dozeDigitos);

class TKvPSPShipay : public TKvPSP {
public:
    TKvPSPShipay();
    ~TKvPSPShipay() override;
    QString NomeDaClasse() const override { return QStringLiteral("TKvPSPShipay"); }

    QString ClientID() const { return TKvPSP::ClientID(); }
    void SetClientID(const QString& valor) { TKvPSP::SetClientID(valor); }
    QString SecretKey() const { return ClientSecret(); }
    void SetSecretKey(const QString& valor) { SetClientSecret(valor); }
    QString AccessKey;
    const QString& RefreshToken() const { return fpRefreshToken; }

    TShipayQuandoEnviarOrder QuandoEnviarOrder;

    TShipayOrder& Order() const { return *order_; }
    TShipayOrderDueDate& OrderDueDate() const { return *orderDueDate_; }
    TShipayOrderCreated& OrderCreated() const { return *orderCreated_; }
    TShipayOrderInfo& OrderInfo() const { return *orderInfo_; }
    TShipayOrdersList& OrderList() const { return *orderList_; }
    TShipayOrderError& OrderError() const { return *orderError_; }
    TShipayWalletArray& Wallets() const { return *wallets_; }

    void Clear() override;
    void Autenticar() override;
    void RenovarToken() override;
    void VerificarValidadeToken() override;
    QStringList Segredos() const override;

    void PostOrder(bool IsEOrder = false);
    void PostOrderV(bool IsEOrder = false);
    void GetWallets();
    void GetOrderInfo(const QString& order_id);
    void GetOrderVInfo(const QString& order_id);
    void GetOrdersList(const QDateTime& start_date, const QDateTime& end_date = {}, int offset = 0, int limit = 0);
    bool DeleteOrder(const QString& order_id);
    bool RefundOrder(const QString& order_id, Currency ValorReembolso);
    void PostOrderDueDate();
    bool PatchOrderDueDate(const QString& order_id);
    bool DeleteOrderDueDate(const QString& order_id);

protected:
    QString ObterURLAmbientePadrao(TKvPixCDAmbiente Ambiente) override;
    void PrepararParametrosCaminho(const QString& Method, const QString& EndPoint) override;
    void PrepararParametrosConsulta(const QString& Method, const QString& EndPoint) override;
    void PrepararCorpo(const QString& Method, const QString& EndPoint, QString& Body) override;
    QString CaminhoDoEndPoint(const QString& Method, const QString& EndPoint) override;
    void TratarRetornoComErro(int ResultCode, const QByteArray& RespostaHttp, TKvPIXProblema& Problema) override;

private:
    void PedirToken(const QString& caminho, bool renovar);
    void Enviar(const QString& Method, const QString& EndPoint, int& ResultCode, QByteArray& Resposta);
    [[noreturn]] void ErroHttp(int ResultCode, const QString& Method, const QByteArray& Resposta, bool lerErro);
    void EnviarOrder(const QString& EndPoint, bool IsEOrder);
    void ConferirOrderId(const QString& order_id);
    // Clear, the order id (and what follows it) as the path, the call; the answer read as
    // OrderInfo and its order id checked.
    void AlterarOrder(const QString& Method, const QString& EndPoint, const QString& order_id,
                      const QString& corpo = {}, const QStringList& depois = {});
    QString OrderDaCobranca(const QString& Body);

    void TraduzirMetodo(const QString& EndPoint, QString& URL, QString& Method);
    void TraduzirResposta(const QString& EndPoint, const QString& URL, const QString& Method, int& ResultCode,
                          QByteArray& RespostaHttp);
    QString CobGerada();
    QString CobCompleta();
    QString CobsConsultadas();
    QString Devolucao();
    QString Pix();
    QString PixConsultados();

    std::unique_ptr<TShipayOrder> order_;
    std::unique_ptr<TShipayOrderDueDate> orderDueDate_;
    std::unique_ptr<TShipayOrderCreated> orderCreated_;
    std::unique_ptr<TShipayOrderInfo> orderInfo_;
    std::unique_ptr<TShipayOrdersList> orderList_;
    std::unique_ptr<TShipayOrderError> orderError_;
    std::unique_ptr<TShipayWalletArray> wallets_;
    QString ultimaURL_; // the address of the last call, for the error text
};

} // namespace kalvo::pix
