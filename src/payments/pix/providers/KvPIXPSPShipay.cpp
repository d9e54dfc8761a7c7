/*
 * Lets the standard charge and PIX endpoints drive Shipay, whose API works with orders, and also
 * offers the order calls directly. For "/cob" and "/pix", the Preparar methods rewrite path, query
 * and body, TraduzirMetodo changes the HTTP method, and TraduzirResposta loads the answer into an
 * order record and replaces it with standard JSON. The direct calls, such as PostOrder, use other
 * endpoint names, so their answers stay in Shipay's form. Both routes share the record members,
 * and Clear empties them all. The charge answer takes its buyer and total from order_, so that
 * record must still hold the order sent.
 */
#include "payments/pix/providers/KvPIXPSPShipay.h"

#include "payments/pix/api/KvPIXJson.h"
#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXSchemasDevolucao.h"
#include "payments/pix/api/KvPIXSchemasPaginacao.h"
#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/api/KvPIXUtil.h"
#include "payments/pix/brcode/KvPIXBRCode.h"
#include "payments/pix/providers/KvPIXPSPEnderecos.h"
#include "payments/pix/psp/KvPixEndPointsCobranca.h"
#include "payments/pix/psp/KvPixHttp.h"

#include "base/JsonDeFora.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

namespace {

// The token and error answers, read as an object (empty when not one).
ordered_json LerRespostaShipay(const QString& texto)
{
    return ObjetoJsonDeFora<ordered_json, EKvPixHttpException>(texto.toUtf8(), QStringLiteral("da Shipay"));
}

// One row ties an order status to its meaning as a charge and as a refund, so both translations
// read the same table.
struct StatusDoPedido {
    TShipayOrderStatus pedido;
    TKvPIXStatusCobranca cobranca;
    TKvPIXStatusDevolucao devolucao;
};
// The first row must stay first, because LinhaDoStatus falls back to it for a status that has no
// row. An approved order reads as a concluded charge whose refund was not carried out; a cancelled
// or expired one reads as removed by the PSP.
const StatusDoPedido StatusDosPedidos[] = {
    {spsNone, stcNENHUM, stdNENHUM},
    {spsPending, stcATIVA, stdNENHUM},
    {spsPendingV, stcATIVA, stdNENHUM},
    {spsApproved, stcCONCLUIDA, stdNAO_REALIZADO},
    {spsCancelled, stcREMOVIDA_PELO_PSP, stdNENHUM},
    {spsExpired, stcREMOVIDA_PELO_PSP, stdNENHUM},
    {spsRefunded, stcCONCLUIDA, stdDEVOLVIDO},
    {spsRefundPending, stcCONCLUIDA, stdDEVOLVIDO},
    {spsPartial_Refunded, stcNENHUM, stdEM_PROCESSAMENTO},
};

const StatusDoPedido& LinhaDoStatus(TShipayOrderStatus status)
{
    for (const auto& l : StatusDosPedidos)
        if (l.pedido == status)
            return l;
    return StatusDosPedidos[0];
}

const QString ListaDePedidos = QStringLiteral("/orders/list");
constexpr int SegundosPadrao = 3600; // an order without an expiry: one hour
// Four hours, or 14400 seconds, counted by PedirToken from the moment the answer arrives; the
// answer itself is not asked for a validity.
constexpr int ValidadeDoToken = 4 * 3600;

bool Eh(const QString& a, const char* b)
{
    return a == QLatin1String(b);
}

QString SemHifens(QString id)
{
    // Order ids carry dashes and the txids given to callers do not. PrepararParametrosCaminho puts
    // the dashes back when a charge's txid returns. The parameter is a copy, so the caller's id is
    // untouched.
    return id.remove(QLatin1Char('-'));
}

void Info(TKvPIXInfoAdicionalArray& infos, const QString& nome, const QString& valor)
{
    TKvPIXInfoAdicional* i = infos.New();
    i->Setnome(nome);
    i->Setvalor(valor);
}

// The clock as the records keep it: UTC time spec, no conversion.
QDateTime Relogio(const QDateTime& d)
{
    // Only the label changes: a time reading 10:00 in any zone becomes 10:00 UTC. Differences
    // between two such values therefore compare what the clocks show, with no zone shift in
    // between.
    return QDateTime(d.date(), d.time(), Qt::UTC);
}

TKvPIXDataHora SemFuso(const QDateTime& d)
{
    // An invalid date gives an empty record value, so an absent payment or creation date does not
    // turn into a made-up one.
    return d.isValid() ? TKvPIXDataHora(Relogio(d), BiasSemFuso) : TKvPIXDataHora();
}

// The complete charge of one order, from its creation and expiry.
void PreencherCompleta(TKvPIXCobCompleta& cob, const QDateTime& criacao, const QDateTime& expiracao, Currency total,
                       const QString& orderId, TShipayOrderStatus status)
{
    // Without an expiry, the end is one hour after creation, which gives an expiration of 3600.
    // With creation at 10:00:00 and expiry at 10:30:00 it is 1800 seconds. An invalid creation
    // date leaves no base to count from, so the expiration is then 0.
    const QDateTime fim = expiracao.isValid() ? expiracao : criacao.addSecs(SegundosPadrao);
    cob.calendario().Setcriacao(SemFuso(criacao));
    cob.calendario().Setexpiracao(criacao.isValid() ? int(Relogio(criacao).secsTo(Relogio(fim))) : 0);
    cob.valor().original = total;
    cob.SettxId(SemHifens(orderId));
    cob.status = LinhaDoStatus(status).cobranca;
    // The txid above has lost its dashes, so the id as Shipay writes it travels here for callers
    // that need it.
    Info(cob.infoAdicionais(), QStringLiteral("order_id"), orderId);
}

QMap<QString, QString> Linhas(const QString& texto)
{
    QMap<QString, QString> r;
    for (const QString& linha : texto.split(QLatin1Char('\n'))) {
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        // Splits at the first "=", so a value may contain others. A line without one, or starting
        // with it, is skipped. Names are lowered and trimmed: "Quantity = 2" is stored as
        // "quantity" with "2". A repeated name keeps its last value.
        if (igual > 0)
            r.insert(linha.left(igual).trimmed().toLower(), linha.mid(igual + 1).trimmed());
    }
    return r;
}

} // namespace

TKvPIXStatusCobranca ShipayStatusParaStatusCobranca(TShipayOrderStatus status)
{
    return LinhaDoStatus(status).cobranca;
}

TKvPIXStatusDevolucao ShipayStatusParaStatusDevolucao(TShipayOrderStatus status)
{
    return LinhaDoStatus(status).devolucao;
}

int DigitoEAN13(const QString& dozeDigitos)
{
    int soma = 0;
    // Weights alternate 1 and 3 from the left. For 200001000000 the sum is 2 + 3 = 5 and the digit
    // is 5. The outer remainder turns 10 into 0 when the sum is already a multiple of ten. The
    // text must hold digits only, as digitValue gives -1 for anything else.
    for (int i = 0; i < dozeDigitos.size(); ++i)
        soma += dozeDigitos.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - soma % 10) % 10;
}

TKvPSPShipay::TKvPSPShipay()
    : order_(std::make_unique<TShipayOrder>()),
      orderDueDate_(std::make_unique<TShipayOrderDueDate>()),
      orderCreated_(std::make_unique<TShipayOrderCreated>()),
      orderInfo_(std::make_unique<TShipayOrderInfo>()),
      orderList_(std::make_unique<TShipayOrdersList>()),
      orderError_(std::make_unique<TShipayOrderError>()),
      wallets_(std::make_unique<TShipayWalletArray>())
{
    fpIsBacen = false;
    // TraduzirMetodo and TraduzirResposta act on "/cob" and "/pix" alone, so Shipay's own
    // endpoints can pass through the same hooks unchanged.
    fpQuandoAcessarEndPoint = [this](const QString& e, QString& u, QString& m) { TraduzirMetodo(e, u, m); };
    fpQuandoReceberRespostaEndPoint = [this](const QString& e, const QString& u, const QString& m, int& c,
                                             QByteArray& r) { TraduzirResposta(e, u, m, c, r); };
}

TKvPSPShipay::~TKvPSPShipay() = default;

void TKvPSPShipay::Clear()
{
    TKvPSP::Clear();
    order_->Clear();
    orderDueDate_->Clear();
    orderCreated_->Clear();
    orderInfo_->Clear();
    orderList_->Clear();
    orderError_->Clear();
    wallets_->Clear();
}

QStringList TKvPSPShipay::Segredos() const
{
    // AccessKey is sent in the login body beside the client secret, so it belongs in the same
    // list.
    return TKvPSP::Segredos() << AccessKey;
}

QString TKvPSPShipay::ObterURLAmbientePadrao(TKvPixCDAmbiente Ambiente)
{
    return ValorDaTabelaPSP(Ambiente == ambProducao ? QStringLiteral("Shipay/API.Producao")
                                                    : QStringLiteral("Shipay/API.Homologacao"));
}

void TKvPSPShipay::PedirToken(const QString& caminho, bool renovar)
{
    VerificarPixCDAtribuido();
    LimparHTTP();
    QString url = ObterURLAmbiente(KvPixCD()->Ambiente).trimmed();
    // The paths added here begin with a slash, so trailing ones are cut from the address to avoid
    // a double slash.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    url += caminho;
    if (renovar) {
        // A renewal identifies itself by the refresh token as bearer and sends no body; a full
        // login sends the three credentials as JSON and no bearer.
        Http().Headers.insert(0, QStringLiteral("Authorization:Bearer ") + fpRefreshToken);
    } else {
        ordered_json j = ordered_json::object();
        j["access_key"] = AccessKey.toStdString();
        j["secret_key"] = ClientSecret().toStdString();
        j["client_id"] = ClientID().toStdString();
        DefinirCorpoJSON(QString::fromStdString(j.dump()));
    }
    int codigo = 0;
    QByteArray resposta;
    TransmitirHttp(QStringLiteral("POST"), url, codigo, resposta);
    if (codigo != 200)
        LevantarExcecao(EKvPixHttpException(
            QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(codigo).arg(QStringLiteral("POST"), url)));
    QString token, refresh;
    const ordered_json j = LerRespostaShipay(TextoDaResposta(resposta));
    try {
        token = LerTextoPIX(j, "access_token");
        refresh = LerTextoPIX(j, "refresh_token");
    } catch (const EKvPixException&) {
        token.clear(); // an unreadable answer gives no token
    }
    if (token.trimmed().isEmpty())
        LevantarExcecao(EKvPixHttpException(QStringLiteral("Erro de Autenticação")));
    fpToken = token.trimmed();
    // Replaced on each success, even by a blank. With a blank one, the next expiry leads
    // VerificarValidadeToken to a full login instead of a renewal.
    fpRefreshToken = refresh.trimmed();
    fpValidadeToken = Agora().addSecs(ValidadeDoToken);
    fpAutenticado = true;
}

void TKvPSPShipay::Autenticar()
{
    RegistrarLog(QStringLiteral("Autenticar"), 3);
    PedirToken(QStringLiteral("/kalvoauth"), false);
}

void TKvPSPShipay::RenovarToken()
{
    RegistrarLog(QStringLiteral("RenovarToken"), 3);
    PedirToken(QStringLiteral("/v2/refresh-token"), true);
}

void TKvPSPShipay::VerificarValidadeToken()
{
    // No valid date means there is no expiry to judge, so nothing happens. A token obtained at
    // 08:00 is still used at exactly 12:00 and replaced after that.
    if (!fpValidadeToken.isValid() || Agora() <= fpValidadeToken)
        return;
    if (fpRefreshToken.isEmpty()) {
        Autenticar();
        // The event is raised after a full login and not after a renewal, so a listener that
        // stores the token will not hear of renewed ones from here.
        if (OnDepoisAutenticar)
            OnDepoisAutenticar(fpToken, fpValidadeToken);
    } else {
        RenovarToken();
    }
}

void TKvPSPShipay::Enviar(const QString& Method, const QString& EndPoint, int& ResultCode, QByteArray& Resposta)
{
    // TraduzirMetodo fills this in again during the call. Clearing it first keeps ErroHttp from
    // naming the URL of an earlier request if this one fails before that point.
    ultimaURL_.clear();
    AcessarEndPoint(Method, EndPoint, ResultCode, Resposta);
}

void TKvPSPShipay::ErroHttp(int ResultCode, const QString& Method, const QByteArray& Resposta, bool lerErro)
{
    if (lerErro) {
        try {
            orderError_->SetAsJSON(TextoDaResposta(Resposta));
        } catch (const EKvPixException&) {
            // The error record is an extra for the caller; failing to read it must not hide the
            // HTTP error raised below.
            orderError_->Clear(); // not Shipay's error record: the code tells
        }
    }
    LevantarExcecao(EKvPixHttpException(
        QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(ResultCode).arg(Method, ultimaURL_)));
}

void TKvPSPShipay::EnviarOrder(const QString& EndPoint, bool IsEOrder)
{
    // The caller fills order_ beforehand. An empty one is refused before any request is prepared,
    // and "/orderv" also needs a positive expiration.
    if (order_->IsEmpty())
        LevantarExcecao(EKvPixException(QStringLiteral("Objeto %1 não preenchido").arg(EndPoint)));
    if (EndPoint == QLatin1String("/orderv") && order_->expiration <= 0)
        LevantarExcecao(
            EKvPixException(QStringLiteral("Propriedade %1 não atribuida").arg(QStringLiteral("expiration"))));
    PrepararHTTP();
    DefinirCorpoJSON(order_->AsJSON());
    if (IsEOrder)
        Http().Headers << QStringLiteral("x-shipay-order-type: e-order");
    int codigo = 0;
    QByteArray resposta;
    Enviar(QStringLiteral("POST"), EndPoint, codigo, resposta);
    if (codigo != 200 && codigo != 201)
        ErroHttp(codigo, QStringLiteral("POST"), resposta, true);
    // Emptied before loading, so fields that this answer lacks cannot keep the values of the
    // previous order.
    orderCreated_->Clear();
    orderCreated_->SetAsJSON(TextoDaResposta(resposta));
}

void TKvPSPShipay::PostOrder(bool IsEOrder)
{
    RegistrarLog(QStringLiteral("PostOrder"));
    EnviarOrder(QStringLiteral("/order"), IsEOrder);
}

void TKvPSPShipay::PostOrderV(bool IsEOrder)
{
    RegistrarLog(QStringLiteral("PostOrderV"));
    EnviarOrder(QStringLiteral("/orderv"), IsEOrder);
}

void TKvPSPShipay::GetWallets()
{
    RegistrarLog(QStringLiteral("GetWallets"));
    PrepararHTTP();
    int codigo = 0;
    QByteArray resposta;
    Enviar(QStringLiteral("GET"), QStringLiteral("/v1/wallets"), codigo, resposta);
    if (codigo != 200)
        ErroHttp(codigo, QStringLiteral("GET"), resposta, false);
    wallets_->Clear();
    // The answer is a bare array while the record loads from an object, so it is wrapped: [..]
    // becomes {"wallets":[..]}.
    wallets_->SetAsJSON(QStringLiteral("{\"wallets\":") + TextoDaResposta(resposta) + QLatin1Char('}'));
    // OrderDaCobranca takes item 0 without checking, and relies on this refusal of an empty list.
    if (wallets_->Count() == 0)
        LevantarExcecao(EKvPixHttpException(QStringLiteral("Nenhuma Carteira associada a essa conta")));
}

void TKvPSPShipay::ConferirOrderId(const QString& order_id)
{
    // Guards against acting on another order's data. The answer is already in orderInfo_ when this
    // raises, so a caller that catches the exception must not trust that record.
    if (orderInfo_->order_id != order_id.trimmed())
        LevantarExcecao(EKvPixException(QStringLiteral("order_id diferente do informado")));
}

void TKvPSPShipay::GetOrderInfo(const QString& order_id)
{
    RegistrarLog(QStringLiteral("GetOrderInfo( ") + order_id + QStringLiteral(" )"));
    AlterarOrder(QStringLiteral("GET"), QStringLiteral("/order"), order_id);
}

void TKvPSPShipay::GetOrderVInfo(const QString& order_id)
{
    RegistrarLog(QStringLiteral("GetOrderVInfo( ") + order_id + QStringLiteral(" )"));
    AlterarOrder(QStringLiteral("GET"), QStringLiteral("/orderv"), order_id);
}

void TKvPSPShipay::GetOrdersList(const QDateTime& start_date, const QDateTime& end_date, int offset, int limit)
{
    RegistrarLog(QStringLiteral("GetOrdersList"));
    PrepararHTTP();
    // To the second, without milliseconds and zone.
    auto texto = [](const QDateTime& d) { return DataHoraParaTextoPIX(d).chopped(5); };
    URLQueryParams().Add(QStringLiteral("start_date"), texto(start_date));
    if (end_date.isValid())
        URLQueryParams().Add(QStringLiteral("end_date"), texto(end_date));
    // Zero stands for "not given" in both limit and offset, and such a parameter is left out of
    // the query.
    if (limit != 0)
        URLQueryParams().Add(QStringLiteral("limit"), QString::number(limit));
    if (offset != 0)
        URLQueryParams().Add(QStringLiteral("offset"), QString::number(offset));
    int codigo = 0;
    QByteArray resposta;
    Enviar(QStringLiteral("GET"), ListaDePedidos, codigo, resposta);
    if (codigo != 200)
        ErroHttp(codigo, QStringLiteral("GET"), resposta, true);
    orderList_->SetAsJSON(TextoDaResposta(resposta));
}

// The shared body of the calls that name one order: it sends the request, loads orderInfo_ and
// checks that the answer is about the same order. The path is the order id followed by the parts
// in depois, and an empty corpo means no body is set.
void TKvPSPShipay::AlterarOrder(const QString& Method, const QString& EndPoint, const QString& order_id,
                                const QString& corpo, const QStringList& depois)
{
    if (order_id.trimmed().isEmpty())
        LevantarExcecao(
            EKvPixException(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("order_id"))));
    // This empties every record, including order_ and the cached wallets_. An order being filled
    // in by the caller is lost here, and the next charge without a wallet fetches the list again.
    Clear();
    PrepararHTTP();
    URLPathParams() << order_id.trimmed() << depois;
    if (!corpo.isEmpty())
        DefinirCorpoJSON(corpo);
    int codigo = 0;
    QByteArray resposta;
    Enviar(Method, EndPoint, codigo, resposta);
    if (codigo != 200)
        ErroHttp(codigo, Method, resposta, true);
    orderInfo_->SetAsJSON(TextoDaResposta(resposta));
    ConferirOrderId(order_id);
}

bool TKvPSPShipay::DeleteOrder(const QString& order_id)
{
    RegistrarLog(QStringLiteral("DeleteOrder( ") + order_id + QStringLiteral(" )"));
    AlterarOrder(QStringLiteral("DELETE"), QStringLiteral("/order"), order_id);
    // A 200 alone is not success: the order's own status must show that it was cancelled or
    // refunded.
    return orderInfo_->status == spsCancelled || orderInfo_->status == spsRefunded;
}

bool TKvPSPShipay::RefundOrder(const QString& order_id, Currency ValorReembolso)
{
    RegistrarLog(QStringLiteral("RefundOrder( ") + order_id + QStringLiteral(" )"));
    const QString invalido = QStringLiteral("Parâmetros %1 inválido ou não informado");
    // AlterarOrder checks the id as well; checking it here makes a missing id win over an invalid
    // amount.
    if (order_id.trimmed().isEmpty())
        LevantarExcecao(EKvPixException(invalido.arg(QStringLiteral("order_id"))));
    if (ValorReembolso <= Currency())
        LevantarExcecao(EKvPixException(invalido.arg(QStringLiteral("ValorReembolso"))));
    ordered_json j = ordered_json::object();
    j["amount"] = ValorReembolso.ToDouble();
    // The request is a DELETE on /order, the id and "refund". For a refund of 10.50 the body is
    // {"amount":10.5}.
    AlterarOrder(QStringLiteral("DELETE"), QStringLiteral("/order"), order_id, QString::fromStdString(j.dump()),
                 {QStringLiteral("refund")});
    // A refund still pending counts as accepted, unlike in DeleteOrder.
    return orderInfo_->status == spsCancelled || orderInfo_->status == spsRefunded
           || orderInfo_->status == spsRefundPending;
}

void TKvPSPShipay::PostOrderDueDate()
{
    RegistrarLog(QStringLiteral("PostOrderDueDate"));
    if (orderDueDate_->IsEmpty())
        LevantarExcecao(
            EKvPixException(QStringLiteral("Objeto %1 não preenchido").arg(QStringLiteral("OrderDueDate"))));
    PrepararHTTP();
    DefinirCorpoJSON(orderDueDate_->AsJSON());
    int codigo = 0;
    QByteArray resposta;
    Enviar(QStringLiteral("POST"), QStringLiteral("/v1/bacen/order-due-date"), codigo, resposta);
    // Unlike EnviarOrder, which also takes 200, this call accepts 201 alone as a creation.
    if (codigo != 201)
        ErroHttp(codigo, QStringLiteral("POST"), resposta, true);
    orderCreated_->Clear();
    orderCreated_->SetAsJSON(TextoDaResposta(resposta));
}

bool TKvPSPShipay::PatchOrderDueDate(const QString& order_id)
{
    RegistrarLog(QStringLiteral("PatchOrderDueDate( ") + order_id + QStringLiteral(" )"));
    AlterarOrder(QStringLiteral("PATCH"), QStringLiteral("/v1/bacen/order-due-date"), order_id);
    return orderInfo_->status == spsCancelled || orderInfo_->status == spsRefunded;
}

bool TKvPSPShipay::DeleteOrderDueDate(const QString& order_id)
{
    RegistrarLog(QStringLiteral("DeleteOrderDueDate( ") + order_id + QStringLiteral(" )"));
    AlterarOrder(QStringLiteral("DELETE"), QStringLiteral("/v1/bacen/order-due-date"), order_id);
    return orderInfo_->status == spsCancelled || orderInfo_->status == spsRefunded
           || orderInfo_->status == spsRefundPending;
}

QString TKvPSPShipay::CaminhoDoEndPoint(const QString& Method, const QString& EndPoint)
{
    // The number of query parameters tells a search from a single lookup: with two or more, such
    // as the start and end of a period, the list address is used; with none or one, the order
    // address. TraduzirResposta later recognises a search by that list address in the URL.
    const QString pedido = URLQueryParams().Count() < 2 ? QStringLiteral("/order") : ListaDePedidos;
    if (Eh(EndPoint, "/cob"))
        return pedido;
    if (Eh(EndPoint, "/pix"))
        return Eh(Method, "PUT") || Eh(Method, "GET") ? pedido : QStringLiteral("/reconciliation/v2/pix-any-bank");
    return TKvPSP::CaminhoDoEndPoint(Method, EndPoint);
}

void TKvPSPShipay::PrepararParametrosCaminho(const QString& Method, const QString& EndPoint)
{
    QStringList& caminho = URLPathParams();
    if (caminho.isEmpty() || !(Eh(EndPoint, "/cob") || Eh(EndPoint, "/pix")))
        return;
    const bool cob = Eh(EndPoint, "/cob");
    // A new order is created without an id in the path, so the txid that the caller chose is
    // dropped.
    if (Eh(Method, "POST") || (cob && Eh(Method, "PUT"))) {
        caminho.clear();
        return;
    }
    if (!cob && Eh(Method, "PUT")) {
        // The standard refund path has more parts after the payment id; what remains is that id
        // and "refund".
        caminho = caminho.mid(0, 1) << QStringLiteral("refund");
        return;
    }
    if (!cob && Eh(Method, "GET")) {
        caminho = caminho.mid(0, 1);
        return;
    }
    QStringList novo;
    for (const QString& p : std::as_const(caminho)) {
        const qsizetype igual = p.indexOf(QLatin1Char('='));
        // The revision parameter has no counterpart here, so "revisao=2" is dropped. The test asks
        // whether the name is contained in "revisao", in any case, so a shortened form such as
        // "rev=2" goes too.
        if (igual > 0 && QStringLiteral("revisao").contains(p.left(igual), Qt::CaseInsensitive))
            continue;
        // A charge's txid is the order id without its dashes.
        const QString v = cob && p.size() == 32 ? InserirHifensGUID(p) : p;
        if (v != p && NivelLogAtual() > 1)
            RegistrarLog(QStringLiteral("Parametro(Path) alterado: ") + p + QStringLiteral(" => ") + v, 2);
        novo << v;
    }
    caminho = novo;
}

void TKvPSPShipay::PrepararParametrosConsulta(const QString&, const QString&)
{
    if (URLQueryParams().IsEmpty())
        return;
    TKvQueryParams novos;
    // Builds a new list instead of editing the current one, since names change and unknown ones
    // disappear. For example, "inicio" becomes "start_date" with its time cut to whole seconds.
    for (const auto& [nome, valor] : URLQueryParams().Pares()) {
        const QString n = nome.toLower();
        QString novoNome, novoValor = valor;
        if (n == QLatin1String("inicio") || n == QLatin1String("fim")) {
            novoNome = n == QLatin1String("inicio") ? QStringLiteral("start_date") : QStringLiteral("end_date");
            novoValor = TextoPIXParaDataHora(valor).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        } else if (n == QLatin1String("paginacao.paginaatual")) {
            novoNome = QStringLiteral("offset");
        } else if (n == QLatin1String("paginacao.itensporpagina")) {
            novoNome = QStringLiteral("limit");
        } else {
            continue; // Shipay filters by none of the others
        }
        RegistrarLog(QStringLiteral("Parametro(Query) alterado: ") + nome + QLatin1Char('=') + valor
                         + QStringLiteral(" => ") + novoNome + QLatin1Char('=') + novoValor,
                     3);
        novos.Add(novoNome, novoValor);
    }
    // Replaced only when something was translated. GetOrdersList adds Shipay's own names, which
    // match no branch above, and its query survives because of this test.
    if (!novos.IsEmpty())
        URLQueryParams() = novos;
}

QString TKvPSPShipay::OrderDaCobranca(const QString& Body)
{
    order_->Clear();
    TKvPIXCobSolicitada cob;
    cob.SetAsJSON(Body);
    TShipayOrder& o = *order_;
    o.buyer().name = cob.devedor().nome();
    // The CNPJ wins when it is filled in; otherwise the CPF is used, even if empty.
    o.buyer().Setcpf_cnpj(cob.devedor().cnpj().trimmed().isEmpty() ? cob.devedor().cpf() : cob.devedor().cnpj());
    o.total = cob.valor().original;
    o.pix_dict_key = cob.chave();
    if (const TKvPIXInfoAdicional* ref = cob.infoAdicionais().Find(QStringLiteral("order_ref")))
        o.order_ref = ref->valor();
    if (const TKvPIXInfoAdicional* w = cob.infoAdicionais().Find(QStringLiteral("wallet")))
        o.Setwallet(w->valor());
    // Items come as additional entries named item_1, item_2 and so on, with one "name=value" pair
    // per line. The first missing number ends the loop, so item_3 is ignored when there is no
    // item_2.
    for (int n = 1;; ++n) {
        const TKvPIXInfoAdicional* info = cob.infoAdicionais().Find(QStringLiteral("item_%1").arg(n));
        if (!info)
            break;
        const QMap<QString, QString> l = Linhas(info->valor());
        TShipayItem* item = o.items().New();
        item->ean = l.value(QStringLiteral("ean"));
        item->item_title = l.value(QStringLiteral("item_title"));
        bool ok = false;
        const int quantidade = l.value(QStringLiteral("quantity")).toInt(&ok);
        // A missing or unreadable quantity counts as one.
        item->quantity = ok ? quantidade : 1;
        item->sku = l.value(QStringLiteral("sku"));
        item->unit_price = TextoParaValorPIX(l.value(QStringLiteral("unit_price")));
    }
    // The hook runs after the charge is translated and before the checks and defaults, so it can
    // still supply the reference, wallet or items that are handled below.
    if (QuandoEnviarOrder)
        QuandoEnviarOrder(o);
    if (o.order_ref.trimmed().isEmpty())
        LevantarExcecao(EKvPixException(QStringLiteral("\"order_ref\" ou \"txid\" não informado")));
    // The suffix is added once: "Venda12" becomes "Venda12-kv", while a reference that already
    // contains "-KV" in any case stays as it is.
    if (!o.order_ref.toLower().contains(QLatin1String("-kv")))
        o.order_ref += QStringLiteral("-kv");
    if (o.wallet().isEmpty()) {
        // The list is fetched once and reused until Clear empties it.
        if (wallets_->IsEmpty()) {
            GetWallets();
            // GetWallets ran a whole request of its own on the HTTP object, and the charge is
            // still being prepared, so what that request left behind is cleared.
            LimparHTTP();
        }
        // The first wallet is the default, and "pix" takes its place when it is among several. A
        // single wallet is used whatever its name.
        QString escolhida = wallets_->Items(0)->wallet;
        if (wallets_->Count() > 1)
            for (int i = 0; i < wallets_->Count(); ++i)
                if (wallets_->Items(i)->wallet == QLatin1String("pix"))
                    escolhida = QStringLiteral("pix");
        o.Setwallet(escolhida);
    }
    // An order needs at least one item, so a generic one is made with quantity 1 and the total as
    // its price, which keeps the items equal to the total.
    if (o.items().IsEmpty()) {
        TShipayItem* item = o.items().New();
        item->sku = QStringLiteral("00001");
        // One digit, the five of the sku and six zeros make the twelve that DigitoEAN13 needs:
        // 200001000000 gets the digit 5 and becomes 2000010000005.
        const QString ean = QStringLiteral("2") + item->sku + QStringLiteral("000000");
        item->ean = ean + QString::number(DigitoEAN13(ean));
        item->item_title = QStringLiteral("Item Vendido");
        item->quantity = 1;
        item->unit_price = o.total;
    }
    return o.AsJSON();
}

void TKvPSPShipay::PrepararCorpo(const QString& Method, const QString& EndPoint, QString& Body)
{
    if (Eh(EndPoint, "/cob")) {
        if (Eh(Method, "PUT") || Eh(Method, "POST"))
            Body = OrderDaCobranca(Body);
        else if ((Eh(Method, "DELETE") || Eh(Method, "PATCH"))
                 && Body.contains(QLatin1String("REMOVIDA_PELO_USUARIO_RECEBEDOR")))
            Body.clear(); // a removal is the order's cancellation, which takes no body
    } else if (Eh(EndPoint, "/pix") && (Eh(Method, "PUT") || Eh(Method, "DELETE"))) {
        // Only the amount of the standard refund request is carried over: a valor of 7.89 becomes
        // {"amount":7.89}.
        TKvPIXDevolucaoSolicitada d;
        d.SetAsJSON(Body);
        ordered_json j = ordered_json::object();
        j["amount"] = d.valor.ToDouble();
        Body = QString::fromStdString(j.dump());
    }
}

void TKvPSPShipay::TraduzirMetodo(const QString& EndPoint, QString& URL, QString& Method)
{
    // Kept for ErroHttp, which has no URL of its own to report.
    ultimaURL_ = URL;
    if (Eh(EndPoint, "/cob")) {
        if (Eh(Method, "PUT"))
            Method = QStringLiteral("POST");
        else if (Eh(Method, "PATCH"))
            Method = QStringLiteral("DELETE");
    } else if (Eh(EndPoint, "/pix") && Eh(Method, "PUT")) {
        // A standard refund is a PUT, while Shipay takes it as a DELETE. The body and path steps
        // test the method before this change; TraduzirResposta tests it after.
        Method = QStringLiteral("DELETE");
    }
}

void TKvPSPShipay::TraduzirResposta(const QString& EndPoint, const QString& URL, const QString& Method, int& ResultCode,
                                    QByteArray& RespostaHttp)
{
    const bool lista = URL.contains(ListaDePedidos);
    // The three helpers load the answer into its record first and then overwrite the answer with
    // the standard JSON built from that record. The translators take no argument, so the record
    // must be loaded before they run.
    auto criada = [&] {
        orderCreated_->SetAsJSON(TextoDaResposta(RespostaHttp));
        RespostaHttp = CobGerada().toUtf8();
    };
    auto info = [&](QString (TKvPSPShipay::*traduzir)()) {
        orderInfo_->SetAsJSON(TextoDaResposta(RespostaHttp));
        RespostaHttp = (this->*traduzir)().toUtf8();
    };
    auto listagem = [&](QString (TKvPSPShipay::*traduzir)()) {
        orderList_->SetAsJSON(TextoDaResposta(RespostaHttp));
        RespostaHttp = (this->*traduzir)().toUtf8();
    };
    if (Eh(EndPoint, "/cob")) {
        if (Eh(Method, "POST") && (ResultCode == 200 || ResultCode == 201)) {
            criada();
            // A creation is reported as 201 even when Shipay answers 200.
            ResultCode = 201;
        } else if (Eh(Method, "DELETE") && ResultCode == 200) {
            criada();
        } else if (Eh(Method, "GET") && !lista) {
            if (ResultCode == 400) {
                // An order made by "/orderv" is only found there.
                RegistrarLog(QStringLiteral("  Consultando em /orderv"), 3);
                epCob().Clear();
                // This second request skips AcessarEndPoint, so the headers, the authentication
                // and ultimaURL_ are set by hand. Its code and answer replace the first ones; if
                // it fails too, the caller gets that error untranslated.
                PrepararHTTP();
                ConfigurarAutenticacao(Method, EndPoint);
                QString outra = URL;
                outra.replace(QLatin1String("/order"), QLatin1String("/orderv"));
                ultimaURL_ = outra;
                TransmitirHttp(Method, outra, ResultCode, RespostaHttp);
            }
            if (ResultCode == 200)
                info(&TKvPSPShipay::CobCompleta);
        } else if (Eh(Method, "GET") && ResultCode == 200) {
            listagem(&TKvPSPShipay::CobsConsultadas);
        }
    } else if (Eh(EndPoint, "/pix") && ResultCode == 200) {
        if (Eh(Method, "DELETE")) {
            info(&TKvPSPShipay::Devolucao);
            // The standard refund is a creation, so its success is reported as 201 although
            // Shipay's DELETE answered 200.
            ResultCode = 201;
        } else if (Eh(Method, "GET")) {
            if (lista)
                listagem(&TKvPSPShipay::PixConsultados);
            else
                info(&TKvPSPShipay::Pix);
        }
    }
}

QString TKvPSPShipay::CobGerada()
{
    const TShipayOrderCreated& c = *orderCreated_;
    const QDateTime agora = Agora();
    // Both ends are clock readings under the same UTC label. At 10:00:00 with an expiry reading
    // 11:00:00, the expiration below is 3600, the same as the default when no expiry came.
    const QDateTime fim = c.expiration_date.isValid() ? c.expiration_date : Relogio(agora).addSecs(SegundosPadrao);
    TKvPIXCobGerada cob;
    // The bias is in minutes and has the opposite sign of the offset: -10800 seconds gives 180.
    cob.calendario().Setcriacao(TKvPIXDataHora(Relogio(agora), -agora.offsetFromUtc() / 60));
    cob.calendario().Setexpiracao(int(Relogio(agora).secsTo(Relogio(fim))));
    cob.SettxId(SemHifens(c.order_id));
    cob.status = LinhaDoStatus(c.status).cobranca;
    cob.pixCopiaECola = c.qr_code_text;
    // The key is set only when its type is recognised; otherwise the charge goes without one.
    if (TipoDaChavePix(c.pix_dict_key) != tchNenhuma)
        cob.Setchave(c.pix_dict_key);
    Info(cob.infoAdicionais(), QStringLiteral("order_id"), c.order_id);
    Info(cob.infoAdicionais(), QStringLiteral("wallet"), c.wallet);
    if (c.wallet == QLatin1String("pix")) {
        Info(cob.infoAdicionais(), QStringLiteral("pix_psp"), c.pix_psp);
        // The location does not come as a field of its own, so it is read out of the
        // copy-and-paste text of the QR code.
        TKvPIXQRCodeDinamico qr;
        qr.SetAsString(c.qr_code_text);
        cob.location = qr.URL();
        cob.loc().Setlocation(qr.URL());
        cob.loc().tipoCob = tcoCob;
    }
    cob.devedor().Setnome(order_->buyer().name);
    const QString documento = order_->buyer().cpf_cnpj();
    if (!documento.isEmpty()) {
        // The length tells the documents apart: a CPF has 11 digits and a CNPJ 14.
        if (documento.size() < 12)
            cob.devedor().Setcpf(documento);
        else
            cob.devedor().Setcnpj(documento);
    }
    cob.valor().original = order_->total;
    Info(cob.infoAdicionais(), QStringLiteral("order_ref"), order_->order_ref);
    return cob.AsJSON();
}

QString TKvPSPShipay::CobCompleta()
{
    const TShipayOrderInfo& i = *orderInfo_;
    TKvPIXCobCompleta cob;
    PreencherCompleta(cob, i.created_at, i.expiration_date, i.total_order, i.order_id, i.status);
    Info(cob.infoAdicionais(), QStringLiteral("wallet"), i.wallet);
    if (!i.wallet_payment_id.isEmpty())
        Info(cob.infoAdicionais(), QStringLiteral("wallet_payment_id"), i.wallet_payment_id);
    if (i.wallet == QLatin1String("pix"))
        Info(cob.infoAdicionais(), QStringLiteral("pix_psp"), i.pix_psp);
    // A wallet payment id is the sign that a payment exists; without it the charge carries no PIX.
    // The original value is the order's total and valor is what was paid, so the two can differ.
    if (!i.wallet_payment_id.isEmpty()) {
        TKvPIX* pix = cob.pix().New();
        pix->SetendToEndId(i.wallet_payment_id);
        pix->Settxid(i.order_id);
        pix->componentesValor().original().valor = i.total_order;
        pix->valor = i.paid_amount;
        pix->horario = SemFuso(i.payment_date);
    }
    return cob.AsJSON();
}

QString TKvPSPShipay::CobsConsultadas()
{
    const TShipayOrdersList& l = *orderList_;
    TKvPIXCobsConsultadas cobs;
    // Takes the smaller of the announced count and the rows present, so a count of 50 with 10 rows
    // reads 10 and never runs past the list.
    const int n = int(qMin<qint64>(l.count, l.data().Count()));
    for (int k = 0; k < n; ++k) {
        const TShipayOrderData& d = *l.data().Items(k);
        TKvPIXCobCompleta* cob = cobs.cobs().New();
        PreencherCompleta(*cob, d.order_created_at, d.order_expiration_date, d.total_order, d.order_id, d.status);
        if (!d.wallet_payment_id.isEmpty())
            Info(cob->infoAdicionais(), QStringLiteral("wallet_payment_id"), d.wallet_payment_id);
    }
    return cobs.AsJSON();
}

QString TKvPSPShipay::Devolucao()
{
    const TShipayOrderInfo& i = *orderInfo_;
    // The path still holds what the request asked for. It is compared with the id as Shipay writes
    // it, dashes included, so a refund has to be requested with the order id in that form.
    if (!URLPathParams().isEmpty() && URLPathParams().first().trimmed() != i.order_id)
        LevantarExcecao(EKvPixException(QStringLiteral("order_id diferente do informado")));
    TKvPIXDevolucao d;
    d.Setid(SemHifens(i.order_id));
    d.status = LinhaDoStatus(i.status).devolucao;
    d.Setmotivo(i.message);
    return d.AsJSON();
}

QString TKvPSPShipay::Pix()
{
    const TShipayOrderInfo& i = *orderInfo_;
    TKvPIX pix;
    pix.SetendToEndId(i.wallet_payment_id);
    pix.Settxid(SemHifens(i.order_id));
    pix.valor = i.paid_amount;
    // A refund entry is added only for these two statuses; it repeats the order's id and message,
    // as Devolucao does.
    if (i.status == spsRefunded || i.status == spsPartial_Refunded) {
        TKvPIXDevolucao* d = pix.devolucoes().New();
        d->Setid(SemHifens(i.order_id));
        d->status = LinhaDoStatus(i.status).devolucao;
        d->Setmotivo(i.message);
    }
    return pix.AsJSON();
}

QString TKvPSPShipay::PixConsultados()
{
    const TShipayOrdersList& l = *orderList_;
    TKvPIXConsultados lista;
    const int n = int(qMin<qint64>(l.count, l.data().Count()));
    for (int k = 0; k < n; ++k) {
        const TShipayOrderData& d = *l.data().Items(k);
        TKvPIX* pix = lista.pix().New();
        pix->SetendToEndId(d.wallet_payment_id);
        pix->Settxid(SemHifens(d.order_id));
        // The list rows are read for the order's total here, while the single lookup in Pix
        // reports the paid amount.
        pix->valor = d.total_order;
        pix->horario = SemFuso(d.order_payment_date);
        pix->SetinfoPagador(d.customer_name);
    }
    return lista.AsJSON();
}

void TKvPSPShipay::TratarRetornoComErro(int ResultCode, const QByteArray& RespostaHttp, TKvPIXProblema& Problema)
{
    const QString texto = TextoDaResposta(RespostaHttp);
    // Shipay's own errors are recognised by a "message" field; other bodies, such as a standard
    // problem record, go to the base.
    if (!texto.contains(QLatin1String("\"message\""))) {
        TKvPSP::TratarRetornoComErro(ResultCode, RespostaHttp, Problema);
        return;
    }
    RegistrarLog(QStringLiteral("TratarRetornoComErro( ") + QString::number(ResultCode) + QStringLiteral(" )"), 3);
    // A refused token ends the login state, so it is no longer taken as authenticated.
    if (ResultCode == 401)
        fpAutenticado = false;
    Problema.Clear();
    const ordered_json j = LerRespostaShipay(texto);
    try {
        Problema.status = LerInteiro32PIX(j, "code");
        Problema.detail = LerTextoPIX(j, "message");
    } catch (const EKvPixException&) {
        // If either field cannot be read, the half-filled problem is emptied instead of being
        // passed on.
        Problema.Clear();
    }
}

} // namespace kalvo::pix
