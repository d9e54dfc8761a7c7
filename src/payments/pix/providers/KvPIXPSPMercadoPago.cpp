/*
 * Makes a payments API answer as the PIX API does: /cob and /pix both become /v1/payments. On the
 * way out the overrides rewrite path, query and body by the PIX verb, and TraduzirMetodo swaps the
 * verb itself. On the way back TraduzirResposta, which sees the swapped verb, replaces the
 * provider's JSON with the PIX JSON the end points read. The member records hold the latest
 * request, answer and error until a later call clears or overwrites them.
 */
#include "payments/pix/providers/KvPIXPSPMercadoPago.h"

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

#include <QTimeZone>

namespace kalvo::pix {

namespace {

const QString Pagamentos = QStringLiteral("/v1/payments");
// The API wants a payer e-mail and the program has none.
const QString EmailDoPagador = QStringLiteral("pagador@kalvo.com.br");

struct PagamentoCobranca {
    TMercadoPagoPaymentStatus pagamento;
    TKvPIXStatusCobranca cobranca;
};
// Several payment states share one charge state, so this table is read only from payment to
// charge; a state it lacks gives stcNENHUM.
const PagamentoCobranca StatusDosPagamentos[] = {
    {mpsPending, stcATIVA},
    {mpsAuthorized, stcATIVA},
    {mpsInProcess, stcATIVA},
    {mpsInMediation, stcATIVA},
    {mpsApproved, stcCONCLUIDA},
    {mpsRejected, stcREMOVIDA_PELO_PSP},
    {mpsCancelled, stcREMOVIDA_PELO_USUARIO_RECEBEDOR},
    {mpsRefunded, stcREMOVIDA_PELO_USUARIO_RECEBEDOR},
};
// Not the reverse of the table above: stcREMOVIDA_PELO_PSP is sent as mpsCancelled, although it is
// mpsRejected that reads back as it.
const PagamentoCobranca StatusDasCobrancas[] = {
    {mpsPending, stcATIVA},
    {mpsApproved, stcCONCLUIDA},
    {mpsCancelled, stcREMOVIDA_PELO_USUARIO_RECEBEDOR},
    {mpsCancelled, stcREMOVIDA_PELO_PSP},
};
struct ReembolsoDevolucao {
    TMercadoPagoRefundStatus reembolso;
    TKvPIXStatusDevolucao devolucao;
};
const ReembolsoDevolucao StatusDosReembolsos[] = {
    {mrsApproved, stdDEVOLVIDO},
    {mrsInProcess, stdEM_PROCESSAMENTO},
    {mrsRejected, stdNAO_REALIZADO},
    {mrsCancelled, stdNAO_REALIZADO},
};

bool EhCobOuPix(const QString& EndPoint)
{
    return EndPoint == QLatin1String("/cob") || EndPoint == QLatin1String("/pix");
}

// The instant of a date-time that carries its zone; one without a zone is taken as UTC.
QDateTime InstanteUTC(const TKvPIXDataHora& d)
{
    // Bias is the minutes to add to the clock to reach UTC: 10:00 with 180 gives 13:00.
    return d.Bias() == BiasSemFuso ? d.Relogio() : d.Relogio().addSecs(qint64(d.Bias()) * 60);
}

// Compares instants, not clock readings: 10:00 with Bias 180 and 09:30 with Bias 240 are 13:00 and
// 13:30 UTC, so the result is 1800. A missing date gives 0, and an end before the start gives a
// negative number.
int SegundosEntre(const TKvPIXDataHora& inicio, const TKvPIXDataHora& fim)
{
    if (inicio.EhNulo() || fim.EhNulo())
        return 0;
    return int(InstanteUTC(inicio).secsTo(InstanteUTC(fim)));
}

// The fields a created and a complete charge share.
void PreencherCobranca(const TMercadoPagoPayment& p, TKvPIXCobGerada& cob)
{
    cob.calendario().Setcriacao(p.dateCreated);
    // The payment has an expiry date where the charge has a duration in seconds, so it is worked
    // out from the creation time.
    cob.calendario().Setexpiracao(SegundosEntre(p.dateCreated, p.dateExpiration));
    // The provider's payment id serves as txId; later queries must use it, since
    // PrepararParametrosCaminho drops the txid a PUT came with.
    cob.SettxId(p.id);
    cob.status = StatusPagamentoParaStatusCobranca(p.status);
    cob.pixCopiaECola = p.pointOfInteraction().transactionData().qrcode;
    cob.valor().original = p.transactionAmount;
}

bool FoiPago(const TMercadoPagoPayment& p)
{
    // A refunded payment was received first, so it still yields a PIX with its refunds, even
    // though its charge reads as removed by the receiver.
    return p.status == mpsApproved || p.status == mpsRefunded;
}

// The payment as the PIX received, with its refunds; no end-to-end id is given.
void PreencherPix(const TMercadoPagoPayment& p, TKvPIX& pix)
{
    pix.Settxid(p.id);
    pix.valor = p.transactionAmount;
    for (int i = 0; i < p.refunds().Count(); ++i) {
        const TMercadoPagoRefund& r = *p.refunds().Items(i);
        TKvPIXDevolucao* d = pix.devolucoes().New();
        d->Setid(QString::number(r.id));
        d->valor = r.amount;
        d->status = StatusReembolsoParaStatusDevolucao(r.status);
    }
}

void PreencherCobrancaCompleta(const TMercadoPagoPayment& p, TKvPIXCobCompleta& cob)
{
    PreencherCobranca(p, cob);
    // An unpaid charge keeps its pix list empty; an entry there would read as money received.
    if (FoiPago(p))
        PreencherPix(p, *cob.pix().New());
}

} // namespace

TKvPIXStatusCobranca StatusPagamentoParaStatusCobranca(TMercadoPagoPaymentStatus status)
{
    for (const auto& l : StatusDosPagamentos)
        if (l.pagamento == status)
            return l.cobranca;
    return stcNENHUM;
}

TMercadoPagoPaymentStatus StatusCobrancaParaStatusPagamento(TKvPIXStatusCobranca status)
{
    for (const auto& l : StatusDasCobrancas)
        if (l.cobranca == status)
            return l.pagamento;
    return mpsNone;
}

TKvPIXStatusDevolucao StatusReembolsoParaStatusDevolucao(TMercadoPagoRefundStatus status)
{
    for (const auto& l : StatusDosReembolsos)
        if (l.reembolso == status)
            return l.devolucao;
    return stdNENHUM;
}

QString DataHoraComFusoLocal(const QDateTime& local)
{
    const QDateTime t = local.toLocalTime();
    const int desvio = t.offsetFromUtc(); // the offset of that instant, summer time included
    // The sign is written apart from the digits, hence qAbs: an offset of -12600 seconds is 210
    // minutes, written as -03:30. Dividing the signed value would put minus signs among the
    // digits. Zero is written as +00:00.
    const int minutos = qAbs(desvio) / 60;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (desvio < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2")
                 .arg(minutos / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

TKvPSPMercadoPago::TKvPSPMercadoPago()
    : pagamentoSolicitado_(std::make_unique<TMercadoPagoPaymentRequest>()),
      pagamentoGerado_(std::make_unique<TMercadoPagoPayment>()),
      pagamentosConsultados_(std::make_unique<TMercadoPagoConsultedPayments>()),
      pagamentoAtualizado_(std::make_unique<TMercadoPagoPaymentUpdate>()),
      reembolsoSolicitado_(std::make_unique<TMercadoPagoRefundRequest>()),
      reembolsoGerado_(std::make_unique<TMercadoPagoRefund>()),
      responseError_(std::make_unique<TMercadoPagoError>())
{
    fpIsBacen = false;
    // The hooks capture this; the unique_ptr members already rule out copying, which would leave a
    // copy calling the first object.
    fpQuandoAcessarEndPoint = [this](const QString& e, QString& u, QString& m) { TraduzirMetodo(e, u, m); };
    fpQuandoReceberRespostaEndPoint = [this](const QString& e, const QString& u, const QString& m, int& c,
                                             QByteArray& r) { TraduzirResposta(e, u, m, c, r); };
}

TKvPSPMercadoPago::~TKvPSPMercadoPago() = default;

void TKvPSPMercadoPago::Clear()
{
    TKvPSP::Clear();
    pagamentoSolicitado_->Clear();
    pagamentoGerado_->Clear();
    pagamentosConsultados_->Clear();
    pagamentoAtualizado_->Clear();
    reembolsoSolicitado_->Clear();
    reembolsoGerado_->Clear();
    responseError_->Clear();
}

QString TKvPSPMercadoPago::ObterURLAmbientePadrao(TKvPixCDAmbiente)
{
    return {};
}

QString TKvPSPMercadoPagoFix::ObterURLAmbiente(TKvPixCDAmbiente)
{
    return ValorDaTabelaPSP(QStringLiteral("MercadoPago/API.Producao"));
}

void TKvPSPMercadoPago::ConfigurarHeaders(const QString& Method, const QString& URL)
{
    TKvPSP::ConfigurarHeaders(Method, URL);
    // A repeated create is a new payment or refund: every one carries a key of its own.
    if (Method == QLatin1String("POST") && URL.contains(Pagamentos))
        Http().Headers << QStringLiteral("X-Idempotency-Key: ") + InserirHifensGUID(NovoTxIdAleatorio());
}

QString TKvPSPMercadoPago::CaminhoDoEndPoint(const QString&, const QString& EndPoint)
{
    return EhCobOuPix(EndPoint) ? Pagamentos : QString();
}

void TKvPSPMercadoPago::PrepararParametrosCaminho(const QString& Method, const QString& EndPoint)
{
    QStringList& caminho = URLPathParams();
    if (Method == QLatin1String("PUT") && EndPoint == QLatin1String("/cob")) {
        // The provider assigns the id when it creates a payment, so the txid in the path has
        // nowhere to go.
        caminho.clear();
    } else if (Method == QLatin1String("PUT") && EndPoint == QLatin1String("/pix")) {
        // Only the payment id is kept: a path of 123, devolucao, 7 becomes 123, refunds, since the
        // provider assigns the refund's id.
        caminho = caminho.mid(0, 1);
        caminho << QStringLiteral("refunds");
    } else if (Method == QLatin1String("GET")) {
        for (QString& p : caminho)
            p.replace(QLatin1String("devolucao"), QLatin1String("refunds"));
        // More than one query parameter marks a listing rather than a single payment;
        // TraduzirResposta uses the same test to choose the answer's format.
        if (URLQueryParams().Count() > 1)
            caminho << QStringLiteral("search");
    }
}

void TKvPSPMercadoPago::PrepararParametrosConsulta(const QString& Method, const QString& EndPoint)
{
    if (Method != QLatin1String("GET") || EndPoint != QLatin1String("/cob") || URLQueryParams().Count() <= 1)
        return;
    // The search runs on the creation time, oldest first, and keeps only the period.
    auto pares = URLQueryParams().Pares().mid(0, 2);
    URLQueryParams().Clear();
    URLQueryParams().Add(QStringLiteral("sort"), QStringLiteral("date_created"));
    URLQueryParams().Add(QStringLiteral("criteria"), QStringLiteral("asc"));
    for (auto& [nome, valor] : pares) {
        nome.replace(QLatin1String("inicio"), QLatin1String("begin_date"));
        nome.replace(QLatin1String("fim"), QLatin1String("end_date"));
        URLQueryParams().Add(nome, valor);
    }
}

// Works on the PIX verb, as the PATCH case shows: after TraduzirMetodo an update would arrive as
// PUT and be built as a new payment. Combinations not listed keep their Body.
void TKvPSPMercadoPago::PrepararCorpo(const QString& Method, const QString& EndPoint, QString& Body)
{
    if (Method == QLatin1String("PUT") && EndPoint == QLatin1String("/pix"))
        Body = MontarReembolsoSolicitado();
    else if ((Method == QLatin1String("PUT") || Method == QLatin1String("POST")) && EndPoint == QLatin1String("/cob"))
        Body = MontarPagamentoSolicitado();
    else if (Method == QLatin1String("PATCH") && EndPoint == QLatin1String("/cob"))
        Body = MontarAtualizacaoPagamento();
}

void TKvPSPMercadoPago::TraduzirMetodo(const QString& EndPoint, QString&, QString& Method)
{
    if (!EhCobOuPix(EndPoint))
        return;
    // PUT creates in the PIX API where POST does so here; PATCH updates there where PUT does so
    // here. One call makes one step, for a PATCH turned into PUT and then into POST would create a
    // second payment.
    if (Method == QLatin1String("PUT"))
        Method = QStringLiteral("POST");
    else if (Method == QLatin1String("PATCH"))
        Method = QStringLiteral("PUT");
}

QString TKvPSPMercadoPago::MontarPagamentoSolicitado()
{
    // Emptied first so that neither an old request field nor an old answer outlives the start of a
    // new charge.
    pagamentoSolicitado_->Clear();
    pagamentoGerado_->Clear();
    pagamentosConsultados_->Clear();
    pagamentoAtualizado_->Clear();
    const TKvPIXCobSolicitada& cob = epCob().CobSolicitada();
    TMercadoPagoPaymentRequest& p = *pagamentoSolicitado_;
    p.transactionAmount = cob.valor().original;
    // The machine's own offset at the expiry: a fixed one kept the charge payable after the
    // sale had stopped waiting for it.
    p.dateExpiration = DataHoraComFusoLocal(Agora().addSecs(cob.calendario().expiracao()));
    p.payer().email = EmailDoPagador;
    p.payer().firstName = cob.devedor().nome();
    const QString cnpj = cob.devedor().cnpj();
    const QString cpf = cob.devedor().cpf();
    p.payer().identification().number = cnpj.trimmed().isEmpty() ? cpf : cnpj;
    p.payer().identification().type_ = !cpf.isEmpty() ? mitCPF : !cnpj.isEmpty() ? mitCNPJ : mitNone;
    return p.AsJSON();
}

QString TKvPSPMercadoPago::MontarAtualizacaoPagamento()
{
    pagamentoSolicitado_->Clear();
    pagamentoGerado_->Clear();
    pagamentosConsultados_->Clear();
    pagamentoAtualizado_->Clear();
    const TKvPIXCobRevisada& rev = epCob().CobRevisada();
    pagamentoAtualizado_->status = StatusCobrancaParaStatusPagamento(rev.status);
    pagamentoAtualizado_->transactionAmount = rev.valor().original;
    return pagamentoAtualizado_->AsJSON();
}

QString TKvPSPMercadoPago::MontarReembolsoSolicitado()
{
    reembolsoSolicitado_->Clear();
    reembolsoGerado_->Clear();
    // No value: a full refund.
    reembolsoSolicitado_->amount = epPix().DevolucaoSolicitada().valor;
    return reembolsoSolicitado_->AsJSON();
}

// Method is the verb already swapped: PUT here is a PIX PATCH, and POST is a creation or a refund.
// Bodies without a translation are left as received, and ResultCode changes only for a created
// charge.
void TKvPSPMercadoPago::TraduzirResposta(const QString& EndPoint, const QString& URL, const QString& Method,
                                         int& ResultCode, QByteArray& RespostaHttp)
{
    if (ResultCode != 200 && ResultCode != 201 && ResultCode != 202) {
        responseError_->Clear();
        // An error body may not be JSON, such as a proxy's HTML page, and must not raise a parsing
        // error in place of the HTTP one. RespostaHttp is not touched, so TratarRetornoComErro can
        // parse it.
        try {
            responseError_->SetAsJSON(TextoDaResposta(RespostaHttp));
        } catch (const EKvPixException&) {
            responseError_->Clear(); // the problem record tells what it can
        }
        return;
    }
    QString traduzida;
    bool traduzir = true;
    if (EndPoint == QLatin1String("/pix")) {
        // A refund's address answers a refund, whatever the method: read as a payment it would
        // give the endpoint a PIX where it reads a refund.
        if (URL.contains(QLatin1String("/refunds")))
            traduzida = ReembolsoParaDevolucao(RespostaHttp);
        else if (Method == QLatin1String("GET"))
            traduzida = PagamentoParaPix(RespostaHttp);
        else
            traduzir = false;
    } else if (EndPoint == QLatin1String("/cob")) {
        if (Method == QLatin1String("PUT")) {
            traduzida = PagamentoParaCobRevisada(RespostaHttp);
        } else if (Method == QLatin1String("POST")) {
            traduzida = PagamentoParaCobGerada(RespostaHttp);
            // A created charge has to report 201 even when the provider answered 200 or 202.
            ResultCode = 201;
        } else if (Method == QLatin1String("GET")) {
            traduzida = URLQueryParams().Count() < 2 ? PagamentoParaCobCompleta(RespostaHttp)
                                                     : PagamentosParaCobsConsultadas(RespostaHttp);
        } else {
            traduzir = false;
        }
    } else {
        traduzir = false;
    }
    // The flag decides, not an empty traduzida, so an untranslated answer is not replaced by
    // nothing.
    if (traduzir)
        RespostaHttp = traduzida.toUtf8();
}

QString TKvPSPMercadoPago::PagamentoParaCobGerada(const QByteArray& resposta)
{
    pagamentoGerado_->SetAsJSON(TextoDaResposta(resposta));
    TKvPIXCobGerada cob;
    PreencherCobranca(*pagamentoGerado_, cob);
    TKvPIXQRCodeDinamico qr;
    // The charge's location comes out of the QR code text, which carries the address of the
    // payload.
    qr.SetAsString(cob.pixCopiaECola);
    cob.location = qr.URL();
    cob.loc().Setlocation(qr.URL());
    cob.loc().tipoCob = tcoCob;
    return cob.AsJSON();
}

QString TKvPSPMercadoPago::PagamentoParaCobCompleta(const QByteArray& resposta)
{
    pagamentoGerado_->SetAsJSON(TextoDaResposta(resposta));
    TKvPIXCobCompleta cob;
    PreencherCobrancaCompleta(*pagamentoGerado_, cob);
    return cob.AsJSON();
}

QString TKvPSPMercadoPago::PagamentosParaCobsConsultadas(const QByteArray& resposta)
{
    pagamentosConsultados_->SetAsJSON(TextoDaResposta(resposta));
    TKvPIXCobsConsultadas cobs;
    const TMercadoPagoPaymentArray& resultados = pagamentosConsultados_->results();
    // Each result is filled as a single query would be, so a paid one brings its PIX and refunds.
    for (int i = 0; i < resultados.Count(); ++i)
        PreencherCobrancaCompleta(*resultados.Items(i), *cobs.cobs().New());
    return cobs.AsJSON();
}

QString TKvPSPMercadoPago::PagamentoParaCobRevisada(const QByteArray& resposta)
{
    pagamentoGerado_->SetAsJSON(TextoDaResposta(resposta));
    TKvPIXCobRevisada cob;
    cob.status = StatusPagamentoParaStatusCobranca(pagamentoGerado_->status);
    cob.valor().original = pagamentoGerado_->transactionAmount;
    return cob.AsJSON();
}

QString TKvPSPMercadoPago::PagamentoParaPix(const QByteArray& resposta)
{
    pagamentoGerado_->SetAsJSON(TextoDaResposta(resposta));
    TKvPIX pix;
    // An unpaid payment gives an empty PIX instead of one with a value that was never received.
    if (FoiPago(*pagamentoGerado_))
        PreencherPix(*pagamentoGerado_, pix);
    return pix.AsJSON();
}

QString TKvPSPMercadoPago::ReembolsoParaDevolucao(const QByteArray& resposta)
{
    reembolsoGerado_->SetAsJSON(TextoDaResposta(resposta));
    TKvPIXDevolucao d;
    d.Setid(QString::number(reembolsoGerado_->id));
    d.valor = reembolsoGerado_->amount;
    d.horario().solicitacao = reembolsoGerado_->dataCreated;
    d.status = StatusReembolsoParaStatusDevolucao(reembolsoGerado_->status);
    return d.AsJSON();
}

// Problema is filled from the provider's own error format. An empty body leaves the filling to
// PreencherProblemaComHttp, and a body that cannot be parsed leaves Problema empty.
void TKvPSPMercadoPago::TratarRetornoComErro(int ResultCode, const QByteArray& RespostaHttp, TKvPIXProblema& Problema)
{
    RegistrarLog(QStringLiteral("TratarRetornoComErro( ") + QString::number(ResultCode) + QStringLiteral(" )"), 3);
    // 401 means the token was refused, so the client must not go on counting itself as
    // authenticated.
    if (ResultCode == 401)
        fpAutenticado = false;
    Problema.Clear();
    const QString texto = TextoDaResposta(RespostaHttp);
    if (texto.trimmed().isEmpty()) {
        PreencherProblemaComHttp(Problema);
        return;
    }
    try {
        responseError_->SetAsJSON(texto);
        Problema.title = responseError_->error;
        Problema.status = int(responseError_->status);
        Problema.detail = responseError_->message;
    } catch (const EKvPixException&) {
        Problema.Clear();
    }
}

} // namespace kalvo::pix
