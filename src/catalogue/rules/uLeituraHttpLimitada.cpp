/*
 * Runs one blocking HTTP GET through libcurl under a total time limit and turns the outcome into a
 * TLeituraLimitada. While curl_easy_perform runs, the two callbacks gather body, headers and
 * status text into a Recebido on the stack, which is copied to the answer once the transfer ends.
 * The outcome is then one of three: finished, cut by the limit after a status arrived, or failed
 * with a code and a text.
 */
#include "catalogue/rules/uLeituraHttpLimitada.h"

#include <curl/curl.h>
#include <openssl/x509.h>

namespace kalvo {

namespace {

struct Recebido {
    QByteArray corpo;
    QStringList cabecalhos;
    QString textoStatus;
};

// curl calls this for each piece as it arrives, so a read that is cut short still leaves the
// earlier pieces in corpo. Returning a count other than tamanho * n would make curl abort the
// transfer.
size_t GuardarCorpo(char* dados, size_t tamanho, size_t n, void* destino)
{
    static_cast<Recebido*>(destino)->corpo.append(dados, qsizetype(tamanho * n));
    return tamanho * n;
}

size_t GuardarCabecalho(char* dados, size_t tamanho, size_t n, void* destino)
{
    auto* r = static_cast<Recebido*>(destino);
    const QString linha = QString::fromLatin1(dados, qsizetype(tamanho * n)).trimmed();
    if (linha.startsWith(QLatin1String("HTTP/"))) {
        r->cabecalhos.clear(); // a new answer (after 100 Continue)
        // "HTTP/1.1 404 Not Found" gives "Not Found"; an HTTP/2 line has no reason text and gives
        // an empty string.
        r->textoStatus = linha.section(QLatin1Char(' '), 2);
    } else if (!linha.isEmpty()) {
        r->cabecalhos << linha;
    }
    return tamanho * n;
}

} // namespace

TLeituraLimitada LerHttpComPrazo(const TKvPedidoHttp& pedido, int limiteConexaoMs, int limiteRespostaMs)
{
    static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)iniciado;
    TLeituraLimitada l;
    TKvRespostaHttp& r = l.resposta;
    CURL* c = curl_easy_init();
    if (!c) {
        r.codigoInterno = 12029;
        r.erro = GetWinInetError(12029);
        return l;
    }
    Recebido recebido;
    char erro[CURL_ERROR_SIZE] = {};
    const QByteArray url = pedido.url.toUtf8();
    const QByteArray agente = pedido.agente.toUtf8();
    const QByteArray ca = pedido.arquivoCA.toLocal8Bit();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agente.constData());
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &GuardarCorpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &recebido);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &GuardarCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &recebido);
    if (limiteConexaoMs > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(limiteConexaoMs));
    if (limiteRespostaMs > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(limiteRespostaMs));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, pedido.tls13 ? CURL_SSLVERSION_TLSv1_3 : CURL_SSLVERSION_TLSv1_2);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // CURLOPT_CAINFO takes the place of curl's default bundle, and the system directory joins it
    // only on request. Without a file, curl's own defaults apply.
    if (!ca.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
        if (pedido.caSomaSistema)
            curl_easy_setopt(c, CURLOPT_CAPATH, X509_get_default_cert_dir());
    }
    // curl_slist_append copies each string, so the temporaries may go, but the list itself must
    // outlive curl_easy_perform and is freed by hand.
    curl_slist* cabecalhos = nullptr;
    for (const QString& h : pedido.cabecalhos)
        cabecalhos = curl_slist_append(cabecalhos, h.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);

    const CURLcode resultado = curl_easy_perform(c);
    long status = 0;
    // Read before curl_easy_cleanup frees the handle; it stays 0 when no status line came.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    curl_slist_free_all(cabecalhos);

    r.status = int(status);
    r.textoStatus = recebido.textoStatus;
    r.cabecalhos = recebido.cabecalhos;
    r.corpo = recebido.corpo;
    // With a limit of 30000 ms, a stream that sent status 200 and is still open then counts as
    // complete and cortada; with no status by then it falls through to the failure below.
    if (resultado == CURLE_OK || (resultado == CURLE_OPERATION_TIMEDOUT && status != 0)) {
        l.cortada = resultado != CURLE_OK;
        r.completou = true;
        return l;
    }
    r.codigoInterno = resultado == CURLE_OPERATION_TIMEDOUT ? 10060 : 12029;
    const QString detalhe = QString::fromUtf8(erro).trimmed();
    r.erro = GetWinInetError(r.codigoInterno) + QStringLiteral(" (")
             + (detalhe.isEmpty() ? QString::fromUtf8(curl_easy_strerror(resultado)) : detalhe) + QLatin1Char(')');
    return l;
}

} // namespace kalvo
