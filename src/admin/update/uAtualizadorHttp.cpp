/*
 * Fetches an address with libcurl, follows redirects in a loop of its own and streams the body of
 * the final 200 answer to the caller's callbacks. TrocarAtualizacao makes a Rodada for each hop
 * and UmaRodada runs one transfer with it, giving that same Rodada to the three libcurl callbacks
 * as their user pointer. The header callback sets the status first; the body and progress
 * callbacks then use it to decide whether the destination hears anything. Callbacks report trouble
 * through return values and the Rodada, and UmaRodada throws once libcurl has returned.
 */
#include "admin/update/uAtualizadorHttp.h"

#include "admin/update/uAtualizadorManifesto.h"
#include "log/uLogOperacao.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Atualizacao");
// Five redirects are followed and a sixth is refused, so one exchange makes at most six requests.
constexpr int kMaximoRedirecionamentos = 5;

bool EhRedirecionamento(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// State of a single request. opcoes and destino are borrowed and must be set before the transfer
// starts, because the callbacks use them without a null check.
struct Rodada {
    const TOpcoesTroca* opcoes = nullptr;
    const TDestinoTroca* destino = nullptr;
    int status = 0;
    QString razao;
    QString location;
    // Set at the first block of a 200 body, so Comecar runs once per request; still false
    // afterwards, it means the body was empty.
    bool comecou = false;
    qint64 recebidos = 0;
    // Kept here because a callback can hand libcurl only a number, not a text.
    QString erroDoDestino;
};

// libcurl calls this for each header line with an element size of 1, so n is the length in bytes.
// The line has no terminating null. Returning anything but n would abort the transfer.
size_t AoCabecalho(char* dados, size_t, size_t n, void* p)
{
    auto* r = static_cast<Rodada*>(p);
    const QString linha = QString::fromLatin1(dados, qsizetype(n)).trimmed();
    if (linha.startsWith(QLatin1String("HTTP/"))) {
        // A new answer (after a 100 Continue, too): forget the last one's head.
        const QStringList partes = linha.split(u' ');
        // "HTTP/1.1 404 Not Found" gives 404 and "Not Found"; "HTTP/2 200" has no third part, so
        // razao is empty.
        r->status = partes.size() > 1 ? partes[1].toInt() : 0;
        r->razao = partes.size() > 2 ? partes.mid(2).join(u' ') : QString();
        r->location.clear();
    } else if (linha.startsWith(QLatin1String("location:"), Qt::CaseInsensitive)) {
        r->location = linha.mid(9).trimmed();
    }
    return n;
}

// Returning 0 for a block makes libcurl end the transfer with CURLE_WRITE_ERROR, which UmaRodada
// turns into an exception carrying erroDoDestino.
size_t AoCorpo(char* dados, size_t, size_t n, void* p)
{
    auto* r = static_cast<Rodada*>(p);
    if (r->status != 200)
        return n; // the body of a redirect or a refusal is not the package
    // Nothing may be thrown through libcurl's frames: a failure stops the transfer instead.
    try {
        if (!r->comecou) {
            r->comecou = true;
            if (r->destino->Comecar)
                r->destino->Comecar();
        }
        r->recebidos += qint64(n);
        if (r->destino->Receber && !r->destino->Receber(dados, n, r->erroDoDestino))
            return 0;
    } catch (const std::exception& e) {
        r->erroDoDestino = MensagemDaExcecao(e);
        return 0;
    }
    return n;
}

// libcurl also calls this while no data arrives, so a cancel takes effect on a silent server too.
// A nonzero return ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int AoProgresso(void* p, curl_off_t total, curl_off_t, curl_off_t, curl_off_t)
{
    auto* r = static_cast<Rodada*>(p);
    if (r->opcoes->cancelar && r->opcoes->cancelar->load())
        return 1;
    // Progress is only informative: an exception in it is dropped and the download goes on.
    try {
        if (r->status == 200 && r->comecou && r->destino->Progresso)
            r->destino->Progresso(r->recebidos, qint64(total));
    } catch (...) {
    }
    return 0;
}

void IniciarCurl()
{
    // call_once keeps the global set-up to a single run even when two threads send their first
    // request together.
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One request, no redirect followed; the answer's head stays in r.
void UmaRodada(const QString& url, Rodada& r)
{
    IniciarCurl();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
    if (!h)
        throw Exception(QStringLiteral("Não consegui preparar a conexão."));
    char erro[CURL_ERROR_SIZE] = {};
    const QByteArray u = url.toUtf8();
    const QByteArray agente = r.opcoes->agente.toUtf8();
    const QByteArray ca = r.opcoes->arquivoCA.toLocal8Bit();
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Each redirect has to come back to TrocarAtualizacao, which counts the hops and refuses a
    // step from https to http.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which does not suit a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(r.opcoes->conexaoMs));
    // A server silent for the answer time-out ends the request, while a slow one goes on.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl wants whole seconds, so the milliseconds are rounded up: 20000 gives 20 and 1500
    // gives 2. The floor of 1 is needed because 0 would switch the check off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (r.opcoes->respostaMs + 999) / 1000)));
    if (!agente.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, agente.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &AoCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AoCorpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &AoProgresso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &r);
    // libcurl leaves progress off by default; without this line AoProgresso would not run and a
    // cancel would go unnoticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return;
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        throw ETrocaCancelada();
    // A stop without a reason falls through to libcurl's own text below.
    if (rc == CURLE_WRITE_ERROR && !r.erroDoDestino.isEmpty())
        throw Exception(r.erroDoDestino);
    const QString detalhe = QString::fromUtf8(erro).trimmed();
    throw Exception(QString::fromUtf8(curl_easy_strerror(rc))
                    + (detalhe.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detalhe)));
}

} // namespace

QString ResolverRedirecionamento(const QString& aAtual, const QString& aLocation)
{
    const QString loc = aLocation.trimmed();
    if (loc.isEmpty())
        throw Exception(QStringLiteral("O servidor mandou redirecionar, mas não disse para onde."));
    const qsizetype fimEsquema = aAtual.indexOf(QLatin1String("://"));
    if (fimEsquema < 0)
        throw Exception(QStringLiteral("Endereço de atualização inválido: ") + aAtual);
    if (EnderecoHttp(loc) || EnderecoHttps(loc))
        return loc;
    if (loc.contains(QLatin1String("://")))
        throw Exception(QStringLiteral("O servidor redirecionou para um endereço que não é http/https: ") + loc);
    const QString esquema = aAtual.left(fimEsquema);
    // Has to come before the single-slash test, which would also match "//" and put the new host
    // behind the old one.
    if (loc.startsWith(QLatin1String("//")))
        return esquema + u':' + loc;
    const qsizetype inicioHost = fimEsquema + 3;
    const qsizetype fimHost = aAtual.indexOf(u'/', inicioHost);
    // Keeps scheme and host and replaces the whole path: /a/b with a location of /c becomes /c.
    // Without a path fimHost is -1, and mid then takes the rest of the address as the host.
    if (loc.startsWith(u'/'))
        return esquema + QLatin1String("://") + aAtual.mid(inicioHost, fimHost < 0 ? -1 : fimHost - inicioHost) + loc;
    if (fimHost < 0)
        return aAtual + u'/' + loc;
    // Replaces the last segment: …/a/b.json with "c.json" gives …/a/c.json.
    return aAtual.left(aAtual.lastIndexOf(u'/') + 1) + loc;
}

QString TrocarAtualizacao(const QString& aUrl, const TOpcoesTroca& aOpcoes, const TDestinoTroca& aDestino)
{
    QString atual = aUrl;
    for (int redirecionados = 0;; ++redirecionados) {
        // New for each hop, so the status, location and byte count of a redirect do not leak into
        // the next request.
        Rodada r;
        r.opcoes = &aOpcoes;
        r.destino = &aDestino;
        UmaRodada(atual, r);
        if (EhRedirecionamento(r.status)) {
            if (redirecionados >= kMaximoRedirecionamentos)
                throw Exception(QStringLiteral("O servidor de atualizações redirecionou demais."));
            const QString novo = ResolverRedirecionamento(atual, r.location);
            // Checked at each hop, so a chain that has reached https cannot drop back to http;
            // going from http to https is accepted.
            if (EnderecoHttps(atual) && !EnderecoHttps(novo))
                throw Exception(QStringLiteral("O servidor de atualizações redirecionou de https para http (") + novo
                                + QStringLiteral("). Recusado: por http o pacote pode ser trocado no caminho."));
            LogInfo(kArea, QStringLiteral("redirecionado"), atual + QStringLiteral(" -> ") + novo);
            atual = novo;
            continue;
        }
        if (r.status != 200)
            throw Exception(QString::asprintf("O servidor respondeu %d (%s).", r.status, qPrintable(r.razao)));
        if (!r.comecou && aDestino.Comecar)
            aDestino.Comecar(); // an empty body is still a body
        return atual;
    }
}

} // namespace kalvo
