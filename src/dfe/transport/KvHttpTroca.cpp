/*
 * Runs an HTTP or HTTPS request over libcurl and reports failures with the Windows codes the
 * callers read. TrocarHttp follows redirects itself when the request allows them, with one
 * TrocarUmaVez per hop. That function picks the kept TLS sessions and connections for the
 * certificate and server, and may try once more when a kept one fails before anything was
 * exchanged. Each try lives in an UmaTroca that is configured, driven by a polling loop, closed
 * and turned into the answer, in that order. The caches belong to the whole process and are
 * guarded by a mutex.
 */
#include "dfe/transport/KvHttpTroca.h"

#include <QUrl>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace kalvo {

namespace {

using Relogio = std::chrono::steady_clock;

// Codes without a system text here; the socket codes keep the Windows numbers the callers read.
struct TextoDeErro {
    int codigo;
    const char* texto;
};
constexpr TextoDeErro kTextos[] = {
    {12002, "TimeOut de Requisição"},
    {12007, "O nome do servidor não pode ser resolvido"},
    {12029, "Conexão com o Servidor falhou"},
    {12030, "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível foi encontrado"},
    {12031, "A conexão com o servidor foi redefinida"},
    {12045, "Certificado raiz não é confiável pelo provedor de confiança"},
    {12057, "Revogação do Certificado não pode ser verificada porque o servidor de revogação está offline"},
    {12152, "A resposta do servidor não é uma resposta HTTP válida"},
    {12157, "Erro relacionado ao Canal Seguro"},
    {12175, "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo servidor"},
    {12185, "O contexto para o certificado de cliente SSL não tem uma chave privada associada a ele. O certificado de "
            "cliente pode ter sido importado para o computador sem a chave privada"},
    {12186, "Falha ao obter a Chave Privada do Certificado para comunicação segura"},
    {10060, "Tempo limite da conexão esgotado (TIMEOUT): o servidor não respondeu"},
    {10061, "Conexão recusada pelo servidor"},
};

void IniciarCurl()
{
    static std::once_flag feito;
    // curl_global_init has to run before any other libcurl use, and call_once holds back other
    // threads until it is done.
    std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The WinINet code of a libcurl failure.
int CodigoDaFalha(CURLcode r, long errnoDoSistema)
{
    switch (r) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return 12007;
    // The system error tells a refused connection (10061) from other connection failures (12029).
    case CURLE_COULDNT_CONNECT: return errnoDoSistema == ECONNREFUSED ? 10061 : 12029;
    case CURLE_OPERATION_TIMEDOUT: return 10060;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return errnoDoSistema == ECONNRESET ? 12031 : 12030;
    case CURLE_GOT_NOTHING: return 12030;
    case CURLE_SSL_CONNECT_ERROR: return 12157;
    case CURLE_PEER_FAILED_VERIFICATION: return 12175;
    case CURLE_SSL_CACERT_BADFILE: return 12045;
    case CURLE_SSL_CERTPROBLEM: return 12185;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING: return 12152;
    // A result without a mapping keeps libcurl's own number, for which GetWinInetError has no
    // text.
    default: return int(r);
    }
}

// What the libcurl callbacks fill in during one exchange. They all receive its address, so it must
// stay in place until the transfer ends.
struct Troca {
    QByteArray resposta;
    QStringList cabecalhos;
    QString textoStatus;
    // Moved forward by body data, header lines and changed byte counts; Transferir measures a
    // silent server against it.
    Relogio::time_point ultimoAvanco = Relogio::now();
    curl_off_t baixado = 0, enviado = 0;
    // Largest body accepted, in bytes; 0 means no limit.
    qint64 maximo = 0;
};

size_t GuardarCorpo(char* p, size_t tamanho, size_t n, void* dados)
{
    auto* t = static_cast<Troca*>(dados);
    // With a maximum of 1000 and 900 bytes held, a block of 200 is refused whole and the 900 stay
    // in the answer.
    if (t->maximo > 0 && t->resposta.size() + qint64(tamanho * n) > t->maximo)
        return 0; // libcurl ends the transfer with a write error
    t->resposta.append(p, qsizetype(tamanho * n));
    t->ultimoAvanco = Relogio::now();
    return tamanho * n;
}

size_t GuardarCabecalho(char* p, size_t tamanho, size_t n, void* dados)
{
    auto* t = static_cast<Troca*>(dados);
    // libcurl hands over one complete header line per call, line end included; the blank line that
    // closes the list becomes empty here and is skipped.
    const QString linha = QString::fromLatin1(p, qsizetype(tamanho * n)).trimmed();
    if (linha.startsWith(QLatin1String("HTTP/"))) {
        // A new response (after 100 Continue, or a proxy's CONNECT answer) starts its own list.
        t->cabecalhos.clear();
        // Everything from the third word on: "HTTP/1.1 404 Not Found" gives "Not Found", and a
        // status line without a reason gives an empty text.
        t->textoStatus = linha.section(QLatin1Char(' '), 2);
    } else if (!linha.isEmpty()) {
        t->cabecalhos << linha;
    }
    t->ultimoAvanco = Relogio::now();
    return tamanho * n;
}

int Progresso(void* dados, curl_off_t, curl_off_t baixado, curl_off_t, curl_off_t enviado)
{
    auto* t = static_cast<Troca*>(dados);
    // libcurl calls this also while nothing moves, so only a changed total counts as progress;
    // otherwise the silence limit would never be reached.
    if (baixado != t->baixado || enviado != t->enviado) {
        t->baixado = baixado;
        t->enviado = enviado;
        t->ultimoAvanco = Relogio::now();
    }
    return 0;
}

// Presents the key and certificate the caller parsed.
CURLcode PrepararContextoTLS(CURL*, void* contexto, void* dados)
{
    const auto* p = static_cast<const TKvPedidoHttp*>(dados);
    auto* ctx = static_cast<SSL_CTX*>(contexto);
    // OpenSSL takes its own references here and for the chain below, so the caller still owns and
    // frees its objects.
    if (SSL_CTX_use_certificate(ctx, p->certificado) != 1 || SSL_CTX_use_PrivateKey(ctx, p->chave) != 1)
        return CURLE_SSL_CERTPROBLEM;
    for (X509* c : p->cadeia)
        if (SSL_CTX_add1_chain_cert(ctx, c) != 1)
            return CURLE_SSL_CERTPROBLEM;
    // Leaves the server only PKCS#1 v1.5 signatures to ask for, as such a token cannot make
    // RSA-PSS ones. It works together with the TLS 1.2 ceiling set in ConfigurarPrazosETls,
    // because TLS 1.3 handshakes do not accept these signatures.
    if (p->chaveNoToken && !p->tls13
        && SSL_CTX_set1_client_sigalgs_list(ctx, "RSA+SHA256:RSA+SHA384:RSA+SHA512") != 1)
        return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}

// Scheme, host and port, the port filled in from the scheme when the address leaves it out.
bool MesmoServidor(const QUrl& a, const QUrl& b)
{
    const auto porta = [](const QUrl& u) {
        return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    // An https address without a port equals the same host with 443, while http and https on one
    // host count as different servers.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && porta(a) == porta(b);
}

bool Redireciona(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The kept TLS sessions and connections of one client certificate with one server. libcurl
// keys its session cache by host and port alone, and the certificate we present through the
// context callback is invisible to it: a cache shared by every certificate would let a request
// made with one resume (and so speak as) another.
struct CacheTls {
    CURLSH* share = nullptr;
    // One lock for each kind of shared data, indexed by the kind libcurl names in the callback.
    std::mutex travas[CURL_LOCK_DATA_LAST];
    CacheTls()
    {
        share = curl_share_init();
        // Without a share the object still exists, and TrocarUmaVez then runs the exchange without
        // a cache.
        if (!share)
            return;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CacheTls::Travar);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CacheTls::Destravar);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
    ~CacheTls()
    {
        // No transfer may still be using the share at this point; a running TrocarUmaVez holds a
        // shared_ptr, which delays this until it is finished.
        if (share)
            curl_share_cleanup(share);
    }
    // libcurl keeps the address of this object for the lock callbacks, so it must not be copied.
    CacheTls(const CacheTls&) = delete;
    CacheTls& operator=(const CacheTls&) = delete;

    static void Travar(CURL*, curl_lock_data dado, curl_lock_access, void* p)
    {
        static_cast<CacheTls*>(p)->travas[dado].lock();
    }
    static void Destravar(CURL*, curl_lock_data dado, void* p) { static_cast<CacheTls*>(p)->travas[dado].unlock(); }
};

// A kept connection idle for longer than this is not reused: servers close theirs after a few
// seconds, and an exchange on one they already dropped only costs a retry.
constexpr long kOciosoMaximoS = 20;

struct CachesTls {
    // Guards the map only; what is inside each cache is locked by its own mutexes.
    std::mutex trava;
    // Certificate digest (hex, empty without one) + "|" + the exchange's TLS settings and server.
    std::map<QByteArray, std::shared_ptr<CacheTls>> porChave;
};

CachesTls& Caches()
{
    static CachesTls c;
    return c;
}

QByteArray DigestoDoCertificado(X509* certificado)
{
    if (!certificado)
        return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // A failed digest gets a mark of its own, so that it does not look like a request without
    // certificate.
    if (X509_digest(certificado, EVP_sha256(), md, &n) != 1)
        return QByteArrayLiteral("?");
    return QByteArray(reinterpret_cast<const char*>(md), int(n)).toHex();
}

QByteArray ChaveDoCache(const TKvPedidoHttp& pedido)
{
    // What shapes the handshake or the check of the server goes into the key, so a session made
    // under one CA file or proxy is not taken up under another. The path is left out: without
    // certificate, CA file or proxy, any https page on host "srv" gives "|srv:443|12||:".
    const QUrl u(pedido.url);
    const bool https = u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // The certificate counts only together with its key, the same condition under which
    // ConfigurarCertificadoDoCliente presents it.
    const QByteArray cert = pedido.chave && pedido.certificado ? DigestoDoCertificado(pedido.certificado) : QByteArray();
    return cert + '|' + u.host().toLower().toUtf8() + ':' + QByteArray::number(u.port(https ? 443 : 80)) + '|'
         + (pedido.tls13 ? "13" : pedido.chaveNoToken ? "12t" : "12") + '|' + pedido.arquivoCA.toUtf8()
         + (pedido.caSomaSistema ? "+" : "") + '|' + pedido.proxyHost.trimmed().toUtf8() + ':'
         + pedido.proxyPorta.trimmed().toUtf8();
}

// The cache of the request's pair; `novo` tells whether it was made now.
std::shared_ptr<CacheTls> CacheDo(const TKvPedidoHttp& pedido, bool& novo)
{
    const QByteArray chave = ChaveDoCache(pedido);
    CachesTls& c = Caches();
    std::lock_guard<std::mutex> g(c.trava);
    // The slot is created and filled under the lock, so two threads with the same key get one
    // cache and only the first sees it as new.
    auto& cache = c.porChave[chave];
    novo = !cache;
    if (novo)
        cache = std::make_shared<CacheTls>();
    return cache;
}

void Esquecer(const TKvPedidoHttp& pedido, const std::shared_ptr<CacheTls>& cache)
{
    CachesTls& c = Caches();
    std::lock_guard<std::mutex> g(c.trava);
    const auto i = c.porChave.find(ChaveDoCache(pedido));
    // Another thread may already have replaced the failed cache; its fresh one must stay.
    if (i != c.porChave.end() && i->second == cache)
        c.porChave.erase(i);
}

// How far an exchange got, for the decision to try once more with a new handshake.
struct Alcance {
    CURLcode resultado = CURLE_OK;
    bool enviouAlgo = false;   // some of the request went out
    bool recebeuAlgo = false;  // some of the answer came in
    // Either time limit ended the exchange; such an exchange is not tried again.
    bool estourou = false;
};

// Declared ahead because its body needs UmaTroca, which is defined further down.
TKvRespostaHttp TrocarUmaVez(const TKvPedidoHttp& pedido, CacheTls* cache, Alcance& alcance);

TKvRespostaHttp TrocarUmaVez(const TKvPedidoHttp& pedido)
{
    Alcance alcance;
    if (!pedido.manterSessaoTls)
        return TrocarUmaVez(pedido, nullptr, alcance);
    bool novo = false;
    std::shared_ptr<CacheTls> cache = CacheDo(pedido, novo);
    TKvRespostaHttp r = TrocarUmaVez(pedido, cache->share ? cache.get() : nullptr, alcance);
    // Failures that a stale session or a dropped connection can cause. A name that does not
    // resolve or a refused certificate would fail the same way again.
    const bool falhouNaConexao = alcance.resultado == CURLE_SSL_CONNECT_ERROR || alcance.resultado == CURLE_GOT_NOTHING
                              || alcance.resultado == CURLE_SEND_ERROR || alcance.resultado == CURLE_RECV_ERROR;
    // A server that refuses a resumed session (or dropped a kept connection) before the request
    // went out gets it again over a new handshake, and the pair starts a new cache.
    if (r.completou || novo || alcance.estourou || !falhouNaConexao || alcance.enviouAlgo || alcance.recebeuAlgo)
        return r;
    // Only a try that neither sent nor received anything gets here, so repeating it does not hand
    // the server the same document twice. The old cache must go first, or CacheDo would return it
    // again.
    Esquecer(pedido, cache);
    cache = CacheDo(pedido, novo);
    alcance = {};
    return TrocarUmaVez(pedido, cache->share ? cache.get() : nullptr, alcance);
}

} // namespace

void EsquecerSessoesTls(X509* certificado)
{
    CachesTls& c = Caches();
    std::lock_guard<std::mutex> g(c.trava);
    if (!certificado) {
        c.porChave.clear();
        return;
    }
    // The digest is computed from the certificate itself, so call this while it is still loaded,
    // as TDFeHttpOpenSSL does before DescarregarCertificado. The "|" ends the digest in the key,
    // and the entries for every server of that certificate match.
    const QByteArray prefixo = DigestoDoCertificado(certificado) + '|';
    // erase returns the next valid position, so the loop must not step on after it. An exchange
    // still running keeps its cache alive through its own shared_ptr.
    for (auto i = c.porChave.begin(); i != c.porChave.end();)
        i = i->first.startsWith(prefixo) ? c.porChave.erase(i) : std::next(i);
}

QString TKvRespostaHttp::Cabecalho(const QString& nome) const
{
    for (const QString& h : cabecalhos) {
        const int p = h.indexOf(QLatin1Char(':'));
        // The first header of that name wins, and lines without a name before the colon are
        // skipped. Only the first colon separates, so a value with colons of its own comes back
        // whole.
        if (p > 0 && h.left(p).trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return h.mid(p + 1).trimmed();
    }
    return {};
}

QString GetWinInetError(int ErrorCode)
{
    if (ErrorCode == 0)
        return {};
    QString texto;
    for (const TextoDeErro& t : kTextos)
        if (t.codigo == ErrorCode)
            texto = QString::fromUtf8(t.texto);
    // An unknown code still gives its number, with nothing after the dash.
    return QStringLiteral("Erro: ") + QString::number(ErrorCode) + QStringLiteral(" - ") + texto;
}

TKvRespostaHttp TrocarHttp(const TKvPedidoHttp& pedido)
{
    // Without permission to follow, a redirect answer goes back to the caller as it is.
    if (pedido.redirecionamentos <= 0)
        return TrocarUmaVez(pedido);
    const QUrl primeiro(pedido.url);
    // Tells whether a header line bears one of the names the caller reserved for the first server,
    // without regard to case.
    const auto soAoPrimeiro = [&](const QString& linha) {
        const QString nome = linha.section(QLatin1Char(':'), 0, 0).trimmed();
        for (const QString& n : pedido.soAoPrimeiroServidor)
            if (n.trimmed().compare(nome, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    TKvPedidoHttp p = pedido;
    const Relogio::time_point inicio = Relogio::now();
    // The count is of redirects followed: with a limit of 2, up to three requests go out, and a
    // third redirect is returned as the answer.
    for (int saltos = 0;; ++saltos) {
        TKvRespostaHttp r = TrocarUmaVez(p);
        if (!r.completou || !Redireciona(r.status) || saltos >= pedido.redirecionamentos)
            return r;
        if (pedido.prazoTotalMs > 0) {
            // The bound is the whole call's: each hop gets what is left of it.
            const auto gasto = std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - inicio).count();
            if (gasto >= pedido.prazoTotalMs)
                return r;
            // With 30000 ms in all and 12000 spent, the next hop gets 18000. The test above also
            // keeps 0 from being passed on, which Transferir would read as no limit.
            p.prazoTotalMs = int(pedido.prazoTotalMs - gasto);
        }
        const QString local = r.Cabecalho(QStringLiteral("Location"));
        const QUrl atual(p.url);
        // A relative Location is resolved against the address just asked, not against the first
        // one.
        const QUrl destino = atual.resolved(QUrl(local));
        const QString esquema = destino.scheme().toLower();
        // Going from https down to http is not followed, though http to https is. In this and the
        // other refused cases the caller receives the redirect answer itself, not an error.
        const bool desce = atual.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                        && esquema != QLatin1String("https");
        if (local.isEmpty() || !destino.isValid() || destino.host().isEmpty()
            || (esquema != QLatin1String("https") && esquema != QLatin1String("http")) || desce)
            return r;
        // 307 and 308 keep method and body. The change to GET stays for the following hops, since
        // p is not restored from the caller's request here.
        if (r.status == 303 || ((r.status == 301 || r.status == 302) && p.metodo == QLatin1String("POST"))) {
            p.metodo = QStringLiteral("GET");
            p.corpo.clear();
            p.enviarCorpo = false;
        }
        // Rebuilt from the caller's list each time: a hop back to the first host gets them again.
        const bool noPrimeiro = MesmoServidor(destino, primeiro);
        p.cabecalhos.clear();
        for (const QString& h : pedido.cabecalhos)
            if (noPrimeiro || !soAoPrimeiro(h))
                p.cabecalhos << h;
        // User, password and client key are taken from the caller's request at each hop and left
        // empty for any other server.
        p.usuario = noPrimeiro ? pedido.usuario : QString();
        p.senha = noPrimeiro ? pedido.senha : QString();
        p.chave = noPrimeiro ? pedido.chave : nullptr;
        p.certificado = noPrimeiro ? pedido.certificado : nullptr;
        p.chaveNoToken = noPrimeiro && pedido.chaveNoToken;
        p.cadeia = noPrimeiro ? pedido.cadeia : std::vector<X509*>{};
        p.url = destino.toString(QUrl::FullyEncoded);
    }
}

namespace {

// One exchange's state: the handles, the texts libcurl reads while it runs, and how it ended.
struct UmaTroca {
    explicit UmaTroca(const TKvPedidoHttp& p) : pedido(p) {}
    // A reference, not a copy: the request must outlive the exchange, and libcurl reads its body
    // and certificate through it.
    const TKvPedidoHttp& pedido;
    CURL* c = nullptr;
    CURLM* multi = nullptr;
    curl_slist* cabecalhos = nullptr;
    Troca troca;
    char erro[CURL_ERROR_SIZE] = {};
    QByteArray urlBytes, agente, ca, proxy, proxyUsuario, proxySenha, usuario, senha, metodo;
    // An exchange that never reports its end did not succeed, whatever the status reads.
    CURLcode resultado = CURLE_FAILED_INIT;
    // estourou is a time-out without a usable answer and ends as 10060; cortou is the total limit
    // reached after a status arrived, and what came so far is kept.
    bool estourou = false, cortou = false;
    long status = 0, statusProxy = 0, errnoSistema = 0;
};

TKvRespostaHttp SemTroca(const QString& detalhe)
{
    TKvRespostaHttp r;
    // No transfer took place, so there is no libcurl result to translate; it is reported as a
    // failed connection.
    r.codigoInterno = 12029;
    r.erro = GetWinInetError(r.codigoInterno) + detalhe;
    return r;
}

void ConfigurarTransferencia(UmaTroca& t, CacheTls* cache)
{
    CURL* c = t.c;
    t.troca.maximo = t.pedido.maximoDoCorpo;
    t.urlBytes = t.pedido.url.toUtf8();
    t.agente = t.pedido.agente.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, t.urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would be unsuitable in a program
    // with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.erro);
    // Redirects are decided by the callers, which drop credentials on the way to another server.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, t.agente.constData());
    if (cache) {
        curl_easy_setopt(c, CURLOPT_SHARE, cache->share);
        curl_easy_setopt(c, CURLOPT_MAXAGE_CONN, kOciosoMaximoS);
    } else {
        // Without a cache the connection is closed after the exchange, so nothing is left to be
        // reused.
        curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &GuardarCorpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t.troca);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &GuardarCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t.troca);
    // libcurl calls the progress function only when this is switched off.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progresso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t.troca);
    if (t.pedido.http11)
        curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
}

void ConfigurarPrazosETls(UmaTroca& t)
{
    CURL* c = t.c;
    const TKvPedidoHttp& pedido = t.pedido;
    const int limite = pedido.tempoLimiteMs;
    // A connection limit of its own is optional; if neither value is positive, libcurl's default
    // applies.
    const int conexao = pedido.tempoConexaoMs > 0 ? pedido.tempoConexaoMs : limite;
    if (conexao > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(conexao));
    // Never SSL 2/3 or TLS below 1.2, whatever an old configuration asks for.
    const bool soTls12 = pedido.chaveNoToken && pedido.chave && pedido.certificado && !pedido.tls13;
    // The plain TLS 1.2 value sets only a minimum, so newer versions may still be negotiated. The
    // token case adds 1.2 as maximum too, and tls13 makes 1.3 the minimum.
    curl_easy_setopt(c, CURLOPT_SSLVERSION,
                     pedido.tls13 ? CURL_SSLVERSION_TLSv1_3
                     : soTls12    ? long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2)
                                  : CURL_SSLVERSION_TLSv1_2);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    t.ca = pedido.arquivoCA.toLocal8Bit();
    // Without a CA file libcurl's default source stays in force; caSomaSistema adds OpenSSL's
    // default directory to the given file.
    if (!t.ca.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, t.ca.constData());
        if (pedido.caSomaSistema)
            curl_easy_setopt(c, CURLOPT_CAPATH, X509_get_default_cert_dir());
    }
}

void ConfigurarProxyEUsuario(UmaTroca& t)
{
    CURL* c = t.c;
    const TKvPedidoHttp& pedido = t.pedido;
    if (!pedido.proxyHost.trimmed().isEmpty()) {
        t.proxy = pedido.proxyHost.trimmed().toUtf8();
        // A port that is empty, not a number or zero is left off, and libcurl chooses its default
        // for the proxy.
        if (pedido.proxyPorta.toInt() > 0)
            t.proxy += ':' + pedido.proxyPorta.trimmed().toUtf8();
        curl_easy_setopt(c, CURLOPT_PROXY, t.proxy.constData());
        t.proxyUsuario = pedido.proxyUsuario.toUtf8();
        t.proxySenha = pedido.proxySenha.toUtf8();
        // A blank user means no proxy login, even if a password is set.
        if (!t.proxyUsuario.trimmed().isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, t.proxyUsuario.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, t.proxySenha.constData());
        }
    }
    t.usuario = pedido.usuario.toUtf8();
    t.senha = pedido.senha.toUtf8();
    if (!pedido.usuario.isEmpty() || !pedido.senha.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, t.usuario.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, t.senha.constData());
    }
}

void ConfigurarCertificadoDoCliente(UmaTroca& t)
{
    if (t.pedido.chave && t.pedido.certificado) {
        // libcurl calls this with the TLS context before the handshake, which lets a key that
        // exists only in memory or on a token be used without a file.
        curl_easy_setopt(t.c, CURLOPT_SSL_CTX_FUNCTION, &PrepararContextoTLS);
        curl_easy_setopt(t.c, CURLOPT_SSL_CTX_DATA, &t.pedido);
    }
}

void ConfigurarCabecalhosEMetodo(UmaTroca& t)
{
    CURL* c = t.c;
    const TKvPedidoHttp& pedido = t.pedido;
    // curl_slist_append copies the text, so the temporary bytes may go, but the list itself must
    // last until Encerrar frees it. A line with nothing after the colon, such as "Expect:", makes
    // libcurl leave that header out.
    for (const QString& h : pedido.cabecalhos)
        t.cabecalhos = curl_slist_append(t.cabecalhos, h.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, t.cabecalhos);

    const QString metodo = pedido.metodo.isEmpty() ? QStringLiteral("GET") : pedido.metodo;
    const QByteArray& corpo = pedido.corpo;
    if (metodo == QLatin1String("POST")) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl does not copy the body, which therefore has to stay unchanged until the transfer
        // ends. The explicit size lets it contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo.size()));
    } else if (metodo == QLatin1String("GET") && !pedido.enviarCorpo) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        t.metodo = metodo.toLatin1();
        // This changes only the method word; whether a body is sent or awaited is set separately
        // below.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, t.metodo.constData());
        if (pedido.enviarCorpo) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.constData());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo.size()));
        } else if (metodo == QLatin1String("HEAD")) {
            // Without this libcurl would wait for a body that an answer to HEAD does not have.
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        }
    }
}

// Our own loop, so a silent server fails after the time-out without progress in any phase.
bool IniciarLaco(UmaTroca& t)
{
    t.multi = curl_multi_init();
    if (!t.multi || curl_multi_add_handle(t.multi, t.c) != CURLM_OK) {
        // On failure everything is released here, so the caller must not go on to Encerrar.
        if (t.multi)
            curl_multi_cleanup(t.multi);
        curl_easy_cleanup(t.c);
        curl_slist_free_all(t.cabecalhos);
        return false;
    }
    return true;
}

void Transferir(UmaTroca& t)
{
    CURL* c = t.c;
    CURLM* multi = t.multi;
    const TKvPedidoHttp& pedido = t.pedido;
    const int limite = pedido.tempoLimiteMs;
    const auto inicio = Relogio::now();
    int rodando = 1;
    while (rodando) {
        if (curl_multi_perform(multi, &rodando) != CURLM_OK)
            break;
        if (!rodando)
            break;
        // Stays 0 when there is no total limit, so the silence limit then covers the body as well.
        // With a total limit, once a status has arrived only that limit counts.
        long respondeu = 0;
        if (pedido.prazoTotalMs > 0) {
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &respondeu);
            if (Relogio::now() - inicio > std::chrono::milliseconds(pedido.prazoTotalMs)) {
                (respondeu != 0 ? t.cortou : t.estourou) = true;
                break;
            }
        }
        if (limite > 0 && respondeu == 0
            && Relogio::now() - t.troca.ultimoAvanco > std::chrono::milliseconds(limite)) {
            t.estourou = true;
            break;
        }
        // Waits for socket activity for at most 25 ms, so both limits are checked regularly even
        // when the server is silent.
        curl_multi_poll(multi, nullptr, 0, 25, nullptr);
    }
    // A transfer stopped by a limit has no result to read. If the loop broke on a libcurl error,
    // resultado keeps its initial failure value.
    if (!t.estourou && !t.cortou) {
        int restantes = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &restantes))
            if (m->msg == CURLMSG_DONE)
                t.resultado = m->data.result;
    }
}

// How far it got, then the handles go.
void Encerrar(UmaTroca& t, Alcance& alcance)
{
    CURL* c = t.c;
    long cabecalhoEnviado = 0;
    curl_off_t corpoEnviado = 0;
    // These values belong to the easy handle and must be read before it is cleaned up.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.status);
    curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &t.statusProxy);
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &t.errnoSistema);
    curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &cabecalhoEnviado);
    curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &corpoEnviado);
    alcance.resultado = t.resultado;
    alcance.estourou = t.estourou || t.cortou;
    alcance.enviouAlgo = cabecalhoEnviado > 0 || corpoEnviado > 0;
    alcance.recebeuAlgo = t.status != 0 || !t.troca.textoStatus.isEmpty() || !t.troca.resposta.isEmpty();
    // The easy handle leaves the multi handle before either is cleaned up, and the header list
    // goes last because the transfer refers to it.
    curl_multi_remove_handle(t.multi, c);
    curl_multi_cleanup(t.multi);
    curl_easy_cleanup(c);
    curl_slist_free_all(t.cabecalhos);
}

TKvRespostaHttp Resposta(const UmaTroca& t)
{
    TKvRespostaHttp r;
    // A proxy that refused the tunnel is the only answer there was.
    r.status = int(t.status != 0 ? t.status : t.statusProxy);
    r.textoStatus = t.troca.textoStatus;
    r.corpo = t.troca.resposta;
    r.cabecalhos = t.troca.cabecalhos;
    // A cut answer counts as completed, with cortada set, so the caller has to check that flag
    // before taking the body as whole.
    if (t.cortou) {
        r.completou = r.cortada = true;
        return r;
    }
    if (t.estourou) {
        r.codigoInterno = 10060;
        r.erro = GetWinInetError(10060);
        return r;
    }
    if (t.resultado != CURLE_OK) {
        // Status, headers and any partial body stay in the answer next to the error, but completou
        // keeps its default.
        r.codigoInterno = CodigoDaFalha(t.resultado, t.errnoSistema);
        // The error buffer usually says more than the general text of the code, which serves when
        // the buffer is empty.
        const QString detalhe = QString::fromUtf8(t.erro).trimmed();
        r.erro = GetWinInetError(r.codigoInterno) + QStringLiteral(" (")
               + (detalhe.isEmpty() ? QString::fromUtf8(curl_easy_strerror(t.resultado)) : detalhe) + QLatin1Char(')');
        return r;
    }
    r.completou = true;
    return r;
}

TKvRespostaHttp TrocarUmaVez(const TKvPedidoHttp& pedido, CacheTls* cache, Alcance& alcance)
{
    IniciarCurl();
    UmaTroca t(pedido);
    t.c = curl_easy_init();
    if (!t.c)
        return SemTroca({});
    ConfigurarTransferencia(t, cache);
    ConfigurarPrazosETls(t);
    ConfigurarProxyEUsuario(t);
    ConfigurarCertificadoDoCliente(t);
    ConfigurarCabecalhosEMetodo(t);
    if (!IniciarLaco(t))
        return SemTroca(QStringLiteral(" (libcurl não iniciou a troca)"));
    Transferir(t);
    // Encerrar fills in the status and system error that Resposta reads, so it has to come between
    // the two.
    Encerrar(t, alcance);
    return Resposta(t);
}

} // namespace

} // namespace kalvo
