/*
 * Registers, queries and removes the webhook addresses a PSP calls, for the resources /webhook,
 * /webhookrec and /webhookcobr. Setting one sends the request record by PUT and reports only
 * success or failure, a query parses its answer into a result record, and a removal counts as done
 * on 204. The classes differ in where the Pix key comes from: the /webhook methods that act on one
 * webhook take it as an argument, while the /webhookcobr ones read it from the owning PSP.
 */
#include "payments/pix/psp/KvPixEndPointsWebhook.h"

#include "payments/pix/api/KvPIXSchemaLivre.h"
#include "payments/pix/psp/KvPSP.h"

namespace kalvo::pix {

namespace {

// Empties records that exist and leaves null ones null, so Clear never creates a record.
template <class T>
void Limpar(const std::unique_ptr<T>& r)
{
    if (r)
        r->Clear();
}

} // namespace

TKvPixEndPointWebhook::TKvPixEndPointWebhook(TKvPSP* AOwner)
    : TKvPixEndPoint(AOwner, QStringLiteral("/webhook"), true)
{
}
TKvPixEndPointWebhook::~TKvPixEndPointWebhook() = default;

TKvPIXSchemaLivre& TKvPixEndPointWebhook::WebhookSolicitado() { return Feito(solicitado_); }
TKvPIXSchemaLivre& TKvPixEndPointWebhook::WebhookConsultado() { return Feito(consultado_); }
TKvPIXSchemaLivre& TKvPixEndPointWebhook::WebhooksConsultados() { return Feito(consultados_); }

// Resets the base state and then the records; the request must be filled in again before the next
// ConfigurarWebhook.
void TKvPixEndPointWebhook::Clear()
{
    TKvPixEndPoint::Clear();
    Limpar(solicitado_);
    Limpar(consultado_);
    Limpar(consultados_);
}

bool TKvPixEndPointWebhook::ConfigurarWebhook(const QString& aChave)
{
    RegistrarLog(QStringLiteral("ConfigurarWebhook(aChave: %1)").arg(aChave));
    // The key is tested and sent exactly as given, without trimming.
    ExigirParametro(aChave.isEmpty(), "Chave");
    const QString corpo = CorpoDe(solicitado_.get(), "WebhookSolicitado");
    QString resposta;
    // The answer text is dropped: the bool is the whole result, and WebhookConsultado changes only
    // through ConsultarWebhook.
    return Executar(QStringLiteral("PUT"), {aChave}, {}, &corpo, 200, resposta);
}

// Loads the webhook of one key. If the call fails, the record is not written and may still show a
// key queried earlier.
bool TKvPixEndPointWebhook::ConsultarWebhook(const QString& aChave)
{
    RegistrarLog(QStringLiteral("ConsultarWebhook(aChave: %1)").arg(aChave));
    ExigirParametro(aChave.isEmpty(), "Chave");
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {aChave}, {}, nullptr, 200, resposta))
        return false;
    WebhookConsultado().SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointWebhook::CancelarWebhook(const QString& aChave)
{
    RegistrarLog(QStringLiteral("CancelarWebhook(aChave: %1)").arg(aChave));
    ExigirParametro(aChave.isEmpty(), "Chave");
    QString resposta;
    return Executar(QStringLiteral("DELETE"), {aChave}, {}, nullptr, 204, resposta);
}

// Lists webhooks over a period. No key is involved, and the answer goes to WebhooksConsultados,
// apart from the single query.
bool TKvPixEndPointWebhook::ConsultarWebhooks(const QDateTime& aInicio, const QDateTime& aFim, int aPagAtual,
                                              int aItensPorPagina)
{
    // The first arg call fills %1 and %2 together; each later one fills the lowest marker left, so
    // the order of the two integers matters.
    RegistrarLog(QStringLiteral("ConsultarWebhooks(Inicio: %1, Fim: %2, PagAtual: %3, ItensPorPag: %4)")
                     .arg(DataHoraDeLog(aInicio), DataHoraDeLog(aFim))
                     .arg(aPagAtual)
                     .arg(aItensPorPagina));
    TKvListagemPIX l;
    l.Inicio = aInicio;
    l.Fim = aFim;
    l.PagAtual = aPagAtual;
    l.ItensPorPagina = aItensPorPagina;
    // Set for this listing only; the recurrence listings leave the field at its default.
    l.PaginacaoNaoZero = true;
    const TKvParesConsulta consulta = Listagem(l);
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {}, consulta, nullptr, 200, resposta))
        return false;
    WebhooksConsultados().SetAsJSON(resposta);
    return true;
}


TKvPixEndPointWebhookRec::TKvPixEndPointWebhookRec(TKvPSP* AOwner)
    : TKvPixEndPoint(AOwner, QStringLiteral("/webhookrec"), true)
{
}
TKvPixEndPointWebhookRec::~TKvPixEndPointWebhookRec() = default;

TKvPIXSchemaLivre& TKvPixEndPointWebhookRec::WebhookRecSolicitado() { return Feito(solicitado_); }
TKvPIXSchemaLivre& TKvPixEndPointWebhookRec::WebhookRecConsultado() { return Feito(consultado_); }

// Keeps the two record objects alive and only empties them, after the base has reset its own
// state.
void TKvPixEndPointWebhookRec::Clear()
{
    TKvPixEndPoint::Clear();
    Limpar(solicitado_);
    Limpar(consultado_);
}

bool TKvPixEndPointWebhookRec::ConfigurarWebhookRec()
{
    RegistrarLog(QStringLiteral("ConfigurarWebhookRec"));
    // The pointer is null if WebhookRecSolicitado() was never read, so the caller must fill that
    // record first.
    const QString corpo = CorpoDe(solicitado_.get(), "WebhookRecSolicitado");
    QString resposta;
    return Executar(QStringLiteral("PUT"), {Dono().ChavePIX()}, {}, &corpo, 200, resposta);
}

bool TKvPixEndPointWebhookRec::ConsultarWebhookRec()
{
    RegistrarLog(QStringLiteral("ConsultarWebhookRec"));
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {}, {}, nullptr, 200, resposta))
        return false;
    WebhookRecConsultado().SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointWebhookRec::CancelarWebhookRec()
{
    RegistrarLog(QStringLiteral("CancelarWebhookRec"));
    QString resposta;
    // A removal has no content to parse, so resposta is there only because Executar needs a place
    // for it.
    return Executar(QStringLiteral("DELETE"), {}, {}, nullptr, 204, resposta);
}


TKvPixEndPointWebhookCobR::TKvPixEndPointWebhookCobR(TKvPSP* AOwner)
    : TKvPixEndPoint(AOwner, QStringLiteral("/webhookcobr"))
{
}
TKvPixEndPointWebhookCobR::~TKvPixEndPointWebhookCobR() = default;

TKvPIXSchemaLivre& TKvPixEndPointWebhookCobR::WebhookCobRSolicitado() { return Feito(solicitado_); }
TKvPIXSchemaLivre& TKvPixEndPointWebhookCobR::WebhookCobRConsultado() { return Feito(consultado_); }

void TKvPixEndPointWebhookCobR::Clear()
{
    TKvPixEndPoint::Clear();
    Limpar(solicitado_);
    Limpar(consultado_);
}

// Reads the key afresh from the PSP on each call, so a change of ChavePIX takes effect at once.
// Falhar raises on an empty key, so the callers below can use the result without a check of their
// own.
QString TKvPixEndPointWebhookCobR::Chave() const
{
    const QString chave = Dono().ChavePIX();
    if (chave.isEmpty())
        Falhar(QStringLiteral("Chave Pix não informada"));
    return chave;
}

bool TKvPixEndPointWebhookCobR::ConfigurarWebhookCobR()
{
    RegistrarLog(QStringLiteral("ConfigurarWebhookCobR"));
    // Fetched before the body is built, so a missing key ends the call before anything is sent.
    // The log line above is written even then.
    const QString chave = Chave();
    const QString corpo = CorpoDe(solicitado_.get(), "WebhookCobRSolicitado");
    QString resposta;
    return Executar(QStringLiteral("PUT"), {chave}, {}, &corpo, 200, resposta);
}

// Queries the webhook of the PSP's own key; there is no way to pass another one.
bool TKvPixEndPointWebhookCobR::ConsultarWebhookCobR()
{
    RegistrarLog(QStringLiteral("ConsultarWebhookCobR"));
    const QString chave = Chave();
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {chave}, {}, nullptr, 200, resposta))
        return false;
    WebhookCobRConsultado().SetAsJSON(resposta);
    return true;
}

// Uses the same key as the configuration, so changing ChavePIX in between aims the removal at a
// different webhook.
bool TKvPixEndPointWebhookCobR::CancelarWebhookCobR()
{
    RegistrarLog(QStringLiteral("CancelarWebhookCobR"));
    const QString chave = Chave();
    QString resposta;
    return Executar(QStringLiteral("DELETE"), {chave}, {}, nullptr, 204, resposta);
}

} // namespace kalvo::pix
