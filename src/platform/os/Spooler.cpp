/*
 * Talks to CUPS to list queues, find a queue's device and send raw jobs. Each public function
 * opens its own short-lived connection, which its smart pointer closes on return or throw. The two
 * queries answer a failed connection with an empty result, while printing throws. A job must go
 * through create, start, write and finish in that order.
 */
#include "platform/os/Spooler.h"

#include <cups/cups.h>

#include <memory>

namespace kalvo::os {

namespace {
// Without a server the list must come back at once: the printer choice of a port text reads it.
constexpr int kTempoDeConexaoMs = 1500;

struct FecharHttp {
    void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, FecharHttp>;

Http Conectar()
{
    // The 1 asks for a blocking connection; the time-out after it limits only the connecting.
    return Http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kTempoDeConexaoMs, nullptr));
}

QString UltimoErro()
{
    return QString::fromUtf8(cupsLastErrorString());
}
} // namespace

TFilasDeImpressao ListarFilasDeImpressao()
{
    TFilasDeImpressao r;
    Http http = Conectar();
    if (!http)
        return r;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(http.get(), &dests);
    for (int i = 0; i < n; ++i) {
        const cups_dest_t& d = dests[i];
        if (d.instance) // instances are option sets of a queue, not queues
            continue;
        const QString nome = QString::fromUtf8(d.name);
        r.filas << nome;
        if (d.is_default)
            r.padrao = nome;
    }
    cupsFreeDests(n, dests);
    return r;
}

QString DispositivoDaFila(const QString& AFila)
{
    Http http = Conectar();
    if (!http)
        return {};
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(http.get(), &dests);
    QString uri;
    // The null instance selects the queue itself. A missing device-uri gives a null pointer, which
    // fromUtf8 turns into an empty string.
    if (cups_dest_t* d = cupsGetDest(AFila.toUtf8().constData(), nullptr, n, dests))
        uri = QString::fromUtf8(cupsGetOption("device-uri", d->num_options, d->options));
    // The list owns the option text, so it is freed only after uri has its copy.
    cupsFreeDests(n, dests);
    return uri;
}

void ImprimirBruto(const QString& AFila, const QString& ATitulo, const QByteArray& ADados)
{
    Http http = Conectar();
    if (!http)
        throw ErroDoSpooler(UltimoErro());
    const QByteArray fila = AFila.toUtf8();
    const int job = cupsCreateJob(http.get(), fila.constData(), ATitulo.toUtf8().constData(), 0, nullptr);
    if (job <= 0)
        throw ErroDoSpooler(UltimoErro());
    // The message is read before the cancel, because that request sets CUPS's last error anew.
    const auto falhar = [&] {
        const QString motivo = UltimoErro();
        cupsCancelJob2(http.get(), fila.constData(), job, 0);
        throw ErroDoSpooler(motivo);
    };
    if (cupsStartDocument(http.get(), fila.constData(), job, ATitulo.toUtf8().constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE)
        falhar();
    // Empty data skips the write, but the document is still started and finished.
    if (!ADados.isEmpty()
        && cupsWriteRequestData(http.get(), ADados.constData(), size_t(ADados.size())) != HTTP_STATUS_CONTINUE) {
        // Ends the open document request first, so that the cancel can use the same connection.
        cupsFinishDocument(http.get(), fila.constData());
        falhar();
    }
    if (cupsFinishDocument(http.get(), fila.constData()) != IPP_STATUS_OK)
        falhar();
}

} // namespace kalvo::os
