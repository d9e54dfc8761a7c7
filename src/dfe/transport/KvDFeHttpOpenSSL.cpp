#include "dfe/transport/KvDFeHttpOpenSSL.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeOpenSSL.h"
#include "dfe/crypto/KvDFeSSL.h"

#include <QUrl>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <chrono>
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
    std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The WinINet code of a libcurl failure.
int CodigoDaFalha(CURLcode r, long errnoDoSistema)
{
    switch (r) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return 12007;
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
    default: return int(r);
    }
}

struct Troca {
    QByteArray resposta;
    QStringList cabecalhos;
    Relogio::time_point ultimoAvanco = Relogio::now();
    curl_off_t baixado = 0, enviado = 0;
};

size_t GuardarCorpo(char* p, size_t tamanho, size_t n, void* dados)
{
    static_cast<Troca*>(dados)->resposta.append(p, qsizetype(tamanho * n));
    static_cast<Troca*>(dados)->ultimoAvanco = Relogio::now();
    return tamanho * n;
}

size_t GuardarCabecalho(char* p, size_t tamanho, size_t n, void* dados)
{
    auto* t = static_cast<Troca*>(dados);
    const QString linha = QString::fromLatin1(p, qsizetype(tamanho * n)).trimmed();
    if (linha.startsWith(QLatin1String("HTTP/")))
        t->cabecalhos.clear(); // a new response (after 100 Continue) starts its own list
    if (!linha.isEmpty())
        t->cabecalhos << linha;
    t->ultimoAvanco = Relogio::now();
    return tamanho * n;
}

int Progresso(void* dados, curl_off_t, curl_off_t baixado, curl_off_t, curl_off_t enviado)
{
    auto* t = static_cast<Troca*>(dados);
    if (baixado != t->baixado || enviado != t->enviado) {
        t->baixado = baixado;
        t->enviado = enviado;
        t->ultimoAvanco = Relogio::now();
    }
    return 0;
}

// Presents the key and certificate the OpenSSL crypto back end parsed.
CURLcode PrepararContextoTLS(CURL*, void* contexto, void* dados)
{
    auto* crypt = static_cast<TDFeOpenSSL*>(dados);
    auto* ctx = static_cast<SSL_CTX*>(contexto);
    if (SSL_CTX_use_certificate(ctx, crypt->Certificado()) != 1 || SSL_CTX_use_PrivateKey(ctx, crypt->ChavePrivada()) != 1)
        return CURLE_SSL_CERTPROBLEM;
    for (X509* c : crypt->Cadeia())
        if (SSL_CTX_add1_chain_cert(ctx, c) != 1)
            return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}

QString EntreAspasSoap(const QString& acao)
{
    QString r = acao;
    r.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// Headers that speak for the caller: they go only to the host the caller chose.
bool EhCredencial(const QString& cabecalho)
{
    const QString nome = cabecalho.section(QLatin1Char(':'), 0, 0).trimmed();
    return nome.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0
        || nome.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0;
}

// Host and port, the port filled in from the scheme when the address leaves it out.
bool MesmoServidor(const QUrl& a, const QUrl& b)
{
    auto porta = [](const QUrl& u) {
        return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && porta(a) == porta(b);
}

long VersaoTLS(TSSLType tipo)
{
    // Never SSL 2/3 or TLS below 1.2, whatever an old configuration asks for.
    return tipo == TSSLType::LT_TLSv1_3 ? CURL_SSLVERSION_TLSv1_3 : CURL_SSLVERSION_TLSv1_2;
}

} // namespace

QString GetWinInetError(int ErrorCode)
{
    if (ErrorCode == 0)
        return {};
    QString texto;
    for (const TextoDeErro& t : kTextos)
        if (t.codigo == ErrorCode)
            texto = QString::fromUtf8(t.texto);
    return QStringLiteral("Erro: ") + QString::number(ErrorCode) + QStringLiteral(" - ") + texto;
}

QString TDFeHttpOpenSSL::LastErrorDesc() const
{
    return FLastErrorMsg;
}

bool TDFeHttpOpenSSL::Trocar(const QString& url, const QString& metodo, const QByteArray& corpo, bool comSoapAction,
                             bool comCredenciais)
{
    IniciarCurl();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    FLastErrorMsg.clear();
    DataResp.clear();
    HeaderResp.clear();

    CURL* c = curl_easy_init();
    if (!c) {
        FpInternalErrorCode = 12029;
        FLastErrorMsg = GetWinInetError(FpInternalErrorCode);
        return false;
    }
    Troca troca;
    char erro[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Kalvo DFe/1.0");
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &GuardarCorpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &troca);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &GuardarCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &troca);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progresso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &troca);

    const int limite = FpDFeSSL.TimeOut();
    if (limite > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(limite));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, VersaoTLS(FpDFeSSL.SSLType()));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = FpDFeSSL.ArquivoCA().toLocal8Bit();
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());

    QByteArray proxy, proxyUsuario, proxySenha;
    if (!FpDFeSSL.ProxyHost().trimmed().isEmpty()) {
        proxy = FpDFeSSL.ProxyHost().trimmed().toUtf8();
        if (FpDFeSSL.ProxyPort().toInt() > 0)
            proxy += ':' + FpDFeSSL.ProxyPort().trimmed().toUtf8();
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        proxyUsuario = FpDFeSSL.ProxyUser().toUtf8();
        proxySenha = FpDFeSSL.ProxyPass().toUtf8();
        if (!proxyUsuario.trimmed().isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUsuario.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxySenha.constData());
        }
    }

    auto* crypt = dynamic_cast<TDFeOpenSSL*>(&FpDFeSSL.SSLCryptClass());
    if (comCredenciais && FpDFeSSL.UseCertificateHTTP() && crypt && crypt->Certificado() && crypt->ChavePrivada()) {
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &PrepararContextoTLS);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, crypt);
    }

    curl_slist* cabecalhos = nullptr;
    auto adicionar = [&](const QString& linha) { cabecalhos = curl_slist_append(cabecalhos, linha.toUtf8().constData()); };
    const bool comCorpo = metodo == QLatin1String("POST") || metodo == QLatin1String("PUT");
    if (comCorpo && !MimeType.isEmpty()) {
        // One charset only: the facade's default already names it.
        const bool temCharset = MimeType.contains(QLatin1String("charset="), Qt::CaseInsensitive);
        adicionar(QStringLiteral("Content-Type: ") + MimeType + (temCharset ? QString() : QStringLiteral("; charset=utf-8")));
    }
    adicionar(QStringLiteral("Accept-Charset: utf-8"));
    if (comSoapAction && !SoapAction.isEmpty())
        adicionar(QStringLiteral("SOAPAction: ") + EntreAspasSoap(SoapAction));
    for (const QString& h : std::as_const(HeaderReq))
        if (comCredenciais || !EhCredencial(h))
            adicionar(h);
    adicionar(QStringLiteral("Expect:"));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);

    if (metodo == QLatin1String("POST")) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo.size()));
    } else if (metodo == QLatin1String("GET") || metodo.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        const QByteArray m = metodo.toLatin1();
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, m.constData());
        if (comCorpo) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.constData());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo.size()));
        }
    }

    // Our own loop, so a silent server fails after TimeOut without progress in any phase.
    CURLM* multi = curl_multi_init();
    if (!multi || curl_multi_add_handle(multi, c) != CURLM_OK) {
        if (multi)
            curl_multi_cleanup(multi);
        curl_easy_cleanup(c);
        curl_slist_free_all(cabecalhos);
        FpInternalErrorCode = 12029;
        FLastErrorMsg = GetWinInetError(FpInternalErrorCode) + QStringLiteral(" (libcurl não iniciou a troca)");
        return false;
    }
    // An exchange that never reports its end did not succeed, whatever the status reads.
    CURLcode resultado = CURLE_FAILED_INIT;
    bool estourou = false;
    int rodando = 1;
    while (rodando) {
        if (curl_multi_perform(multi, &rodando) != CURLM_OK)
            break;
        if (!rodando)
            break;
        if (limite > 0 && Relogio::now() - troca.ultimoAvanco > std::chrono::milliseconds(limite)) {
            estourou = true;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 25, nullptr);
    }
    if (!estourou) {
        int restantes = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &restantes))
            if (m->msg == CURLMSG_DONE)
                resultado = m->data.result;
    }
    long status = 0, errnoSistema = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &errnoSistema);
    curl_multi_remove_handle(multi, c);
    curl_multi_cleanup(multi);
    curl_easy_cleanup(c);
    curl_slist_free_all(cabecalhos);

    FpHTTPResultCode = int(status);
    DataResp = troca.resposta;
    HeaderResp = troca.cabecalhos;
    if (estourou) {
        FpInternalErrorCode = 10060;
        FLastErrorMsg = GetWinInetError(10060);
        return false;
    }
    if (resultado != CURLE_OK) {
        FpInternalErrorCode = CodigoDaFalha(resultado, errnoSistema);
        FLastErrorMsg = GetWinInetError(FpInternalErrorCode);
        const QString detalhe = QString::fromUtf8(erro).trimmed();
        FLastErrorMsg += QStringLiteral(" (") + (detalhe.isEmpty() ? QString::fromUtf8(curl_easy_strerror(resultado)) : detalhe)
                       + QLatin1Char(')');
        return false;
    }
    return true;
}

void TDFeHttpOpenSSL::Execute()
{
    TDFeSSLHttpClass::Execute();
    const QUrl original(URL);
    QString url = URL;
    QString metodo = Method.toUpper();
    QByteArray corpo = DataReq;
    bool comSoapAction = true;
    bool comCredenciais = true;
    for (int redirecionamentos = 0;; ++redirecionamentos) {
        if (!Trocar(url, metodo, corpo, comSoapAction, comCredenciais))
            throw EKvDFeException(FLastErrorMsg);
        const int status = FpHTTPResultCode;
        const bool redireciona = status == 301 || status == 302 || status == 303 || status == 307;
        if (!redireciona || redirecionamentos >= MaximoRedirecionamentos)
            break;
        QString local;
        for (const QString& h : std::as_const(HeaderResp))
            if (h.startsWith(QLatin1String("Location:"), Qt::CaseInsensitive)) {
                local = h.mid(9).section(QLatin1Char(';'), 0, 0).trimmed();
                break;
            }
        if (local.isEmpty())
            break;
        const QUrl novo = QUrl(url).resolved(QUrl(local));
        const QString destino = novo.toString();
        // Only https: over plain http the answer could be swapped on the way.
        if (novo.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            FLastErrorMsg =
                QStringLiteral("Redirecionamento recusado de %1 para %2: só é seguido para https").arg(url, destino);
            throw EKvDFeException(FLastErrorMsg);
        }
        if (status == 303 || ((status == 301 || status == 302) && metodo == QLatin1String("POST"))) {
            metodo = QStringLiteral("GET");
            corpo.clear();
            comSoapAction = false;
        }
        // The certificate, the authorisation and the document go only to the host the caller
        // chose; another host gets a bare request, and a body that would go on is refused.
        comCredenciais = MesmoServidor(novo, original);
        if (!comCredenciais && !corpo.isEmpty()) {
            FLastErrorMsg = QStringLiteral("Redirecionamento recusado de %1 para %2: o conteúdo da requisição não é "
                                           "reenviado a outro servidor")
                                .arg(url, destino);
            throw EKvDFeException(FLastErrorMsg);
        }
        url = novo.toString(QUrl::FullyEncoded);
    }
}

} // namespace kalvo
