/*
 * Sends requests through the single Http back end, whose fields carry both request and answer.
 * HTTPGet and HTTPPost are thin and take no lock; Enviar serialises its callers, loads the
 * certificate when needed and turns failures into exceptions with a detailed text.
 */
#include "dfe/crypto/KvDFeSSLInterno.h"

#include "dfe/codes/KvDFeException.h"

namespace kalvo {

QString TDFeSSL::ArquivoCA() const { return d->ArquivoCA; }
void TDFeSSL::SetArquivoCA(const QString& valor) { d->ArquivoCA = valor; }

// Does not clear anything: body and headers already in the back end go with the request, so
// callers run Clear first.
void TDFeSSL::HTTPMethod(const QString& AMethod, const QString& AURL)
{
    d->Http->Method = AMethod;
    d->Http->URL = AURL;
    d->Http->Execute();
}

QByteArray TDFeSSL::HTTPGet(const QString& AURL)
{
    // Loading a certificate by URL calls this while Enviar holds the lock; locking here too would
    // deadlock.
    d->Http->Clear();
    HTTPMethod(QStringLiteral("GET"), AURL);
    return d->Http->DataResp;
}

QByteArray TDFeSSL::HTTPPost(const QByteArray& ADataToSend, const QString& AURL)
{
    d->Http->Clear();
    d->Http->DataReq = ADataToSend;
    HTTPMethod(QStringLiteral("POST"), AURL);
    return d->Http->DataResp;
}

QString TDFeSSL::Enviar(const QString& ConteudoXML, const QString& AURL, const QString& ASoapAction,
                        const QString& AMimeType, const QString& AAuthorizationHeader, bool AValidateReturnCode)
{
    const QString mime = AMimeType.isEmpty() ? QStringLiteral("application/soap+xml; charset=utf-8") : AMimeType;
    // The certificate is loaded under the lock too: two senders must not load it at once.
    std::lock_guard<std::mutex> trava(d->Envio);
    if (d->UseCertificateHTTP)
        CarregarCertificadoSeNecessario();
    TDFeSSLHttpClass& h = *d->Http;
    // Must come after the certificate load, which may have used this same object for its download.
    h.Clear();
    h.DataReq = ConteudoXML.toUtf8();
    if (!AAuthorizationHeader.isEmpty())
        h.HeaderReq << QStringLiteral("Authorization: ") + AAuthorizationHeader;
    h.SoapAction = ASoapAction;
    h.MimeType = mime;
    bool falhou = false;
    try {
        // Empty content is sent as a GET.
        HTTPMethod(h.DataReq.isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST"), AURL);
    } catch (const Exception&) {
        // The error is not raised yet, so that the text below can include the codes and any body
        // received.
        falhou = true;
    }
    const QByteArray resposta = h.DataResp;
    const int status = h.HTTPResultCode();
    // Without AValidateReturnCode, a 500 answer is returned like any other; with it, just 200 to
    // 202 pass.
    if (!falhou && AValidateReturnCode && (status < 200 || status > 202))
        falhou = true;
    if (falhou) {
        const QString texto = QStringLiteral("Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3")
                                  .arg(h.InternalErrorCode())
                                  .arg(status)
                                  .arg(AURL)
                            + QStringLiteral("\r\n") + h.LastErrorDesc() + QStringLiteral("\r\n")
                            + QString::fromUtf8(resposta);
        // Internal code 10060 selects the timeout exception, so callers can tell it from other
        // failures by type.
        if (h.InternalErrorCode() == 10060)
            throw EKvDFeExceptionTimeOut(texto);
        throw EKvDFeException(texto);
    }
    return QString::fromUtf8(resposta);
}

int TDFeSSL::HTTPResultCode() const { return d->Http->HTTPResultCode(); }
int TDFeSSL::InternalErrorCode() const { return d->Http->InternalErrorCode(); }

} // namespace kalvo
