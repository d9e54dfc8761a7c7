#pragma once

// One HTTP exchange over libcurl: a request goes out as given and the answer comes back as it
// came. Bodies are not decoded, and redirects are not followed unless the caller asks for it:
// each caller has its own rules for both. The server's chain and host name are always checked (the system roots, the CA
// file given, or both); TLS 1.2 or newer. A server silent for longer than the time-out fails, in any
// phase. Failures carry the WinINet codes the callers read (10060 for a time-out).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace kalvo {

struct TKvPedidoHttp {
    QString url;
    QString metodo;          // "GET" when empty; any other name goes out as it is
    QStringList cabecalhos;  // whole lines, "Nome: valor", in order
    QByteArray corpo;
    bool enviarCorpo = false; // POST always sends its body (an empty one too)

    int tempoLimiteMs = 0;   // connect and silence; 0 leaves libcurl's own
    int tempoConexaoMs = 0;  // the connection's own bound; 0: tempoLimiteMs
    // Bounds the whole exchange; 0: no bound. Once the answer began, silence no longer fails it
    // and the bound ends the read: what arrived is the answer (`cortada`). An event stream that
    // keeps sending heartbeats never goes silent, so only this ends it.
    int prazoTotalMs = 0;
    // Bounds the body in bytes; 0: no bound. A longer one ends the exchange as a failure.
    qint64 maximoDoCorpo = 0;
    QString arquivoCA;       // empty: the system roots
    bool caSomaSistema = false; // the CA file adds to the system roots rather than replacing them
    bool tls13 = false;      // at least TLS 1.3 rather than 1.2
    bool http11 = false;     // HTTP/1.1 rather than libcurl's choice
    QString agente = QStringLiteral("Kalvo/1.0");

    // The client certificate, borrowed; none when either is null.
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;
    std::vector<X509*> cadeia;
    // The key signs on a token, which may only offer PKCS#1 v1.5 signatures: unless TLS 1.3
    // is asked for, TLS 1.2 with those signatures (no RSA-PSS).
    bool chaveNoToken = false;

    // Keeps the TLS session, and the idle connection for a short while, for the next exchange
    // with the same client certificate (or none) and the same scheme, host and port. Each such
    // pair has a cache of its own: a session made with one certificate never carries another's
    // request. A resumed or kept connection that fails before the request went out is tried
    // once more with a full handshake.
    bool manterSessaoTls = false;

    QString proxyHost;
    QString proxyPorta;
    QString proxyUsuario;
    QString proxySenha;

    // The transfer's own user and password (a Basic Authorization header).
    QString usuario;
    QString senha;

    // Redirects (301, 302, 303, 307, 308) followed here, at most this many, all within one
    // `prazoTotalMs`; 0: the redirect is the answer. Never from https down to http: such a redirect is the answer. 303, and 301/302 after
    // a POST, go on as a GET without body.
    int redirecionamentos = 0;
    // Header names that go only to the first request's scheme, host and port (a token a peer
    // gave us); a redirect elsewhere goes on without them, the user and password and the client
    // certificate.
    QStringList soAoPrimeiroServidor;
};

struct TKvRespostaHttp {
    bool completou = false;  // the answer came whole, whatever its status
    bool cortada = false;    // the whole-exchange bound ended the read after the answer began
    int status = 0;
    QString textoStatus;     // the reason phrase of the status line
    QStringList cabecalhos;  // of the last answer, without the status line
    QByteArray corpo;
    int codigoInterno = 0;   // WinINet code of a failure
    QString erro;            // "Erro: <code> - <text> (<detail>)"; empty when it completed

    // The first value of a header (name in any case), trimmed; empty without one.
    QString Cabecalho(const QString& nome) const;
};

TKvRespostaHttp TrocarHttp(const TKvPedidoHttp& pedido);

// Drops the kept sessions and connections of a client certificate (a token taken out, a
// certificate replaced); all of them when null.
void EsquecerSessoesTls(X509* certificado = nullptr);

// The operator's text of a WinINet or socket code: "Erro: <code> - <text>"; empty for 0.
QString GetWinInetError(int ErrorCode);

} // namespace kalvo
