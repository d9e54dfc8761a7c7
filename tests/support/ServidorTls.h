#pragma once

// A TLS server on 127.0.0.1 for the fakes of outside HTTPS peers (SEFAZ, PIX, card services):
// it records each request byte for byte and plays scripted answers, stalls, resets and
// invalid replies. Certificates come from the test (PEM); with a client CA it requires a
// client certificate signed by it. `ServidorTls(SemTls{})` speaks plain HTTP instead (a peer
// reached over http, or a downgrade the client must refuse).

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace kalvo::teste {

struct RespostaRoteirizada {
    // Truncar: the head announces the whole body, half of it goes out and the connection closes.
    // EmPedacos: the head (and `corpo`, when not empty) goes out at once, then each of `pedacos`
    // `intervaloMs` apart: a slow download or an event stream. Content-Length counts them all,
    // unless `semTamanho`: then the connection's close ends the body.
    enum Modo { Responder, Silenciar, Resetar, Invalida, Truncar, EmPedacos };
    int status = 200;
    QByteArray corpo = "<ok/>";
    QList<QByteArray> cabecalhos; // whole lines, e.g. "Location: /outro"
    Modo modo = Responder;
    int atrasoMs = 0;             // before the answer goes out
    QList<QByteArray> pedacos;
    int intervaloMs = 0;
    bool semTamanho = false;
};

struct PedidoRecebido {
    QByteArray bruto; // the request as it came: start line, headers and body
    QByteArray metodo;
    QByteArray caminho;
    QList<QByteArray> linhasCabecalho;
    QByteArray corpo;
    QString sujeitoCertificadoCliente; // empty without one
    int conexao = 0;              // the connection it came on, counted from 1
    bool sessaoRetomada = false;  // that connection resumed an earlier TLS session
    // The value of a header (name in any case), or empty.
    QByteArray Cabecalho(const QByteArray& nome) const;
};

class ServidorTls {
public:
    struct SemTls {};
    ServidorTls(const QByteArray& certPem, const QByteArray& chavePem, const QByteArray& caClientesPem = {});
    explicit ServidorTls(SemTls);
    ~ServidorTls();
    ServidorTls(const ServidorTls&) = delete;
    ServidorTls& operator=(const ServidorTls&) = delete;

    int porta() const;
    // "https://localhost:<port>" + caminho ("http://" without TLS).
    QString url(const QString& caminho = QStringLiteral("/")) const;

    // Keeps a connection open for the next request unless the client asks to close it
    // (off by default: every answer closes its connection).
    void ManterConexoes(bool manter);

    // With a client CA: still asks for a client certificate but lets a client without one in,
    // so a test can see which request came without it. Call before the first request.
    void AceitarSemCertificadoCliente();

    // Forgets every TLS session given so far (a restarted server): a client's resumption is
    // refused and becomes a full handshake.
    void EsquecerSessoes();
    // Aborts every handshake that offers a session to resume (a server whose resumption is
    // broken); new ones go through.
    void RecusarRetomadas(bool recusar);

    // Answers are taken in order, one per request; with none queued "200 <ok/>".
    void Roteirizar(const RespostaRoteirizada& resposta);
    // An answer only for requests to this path (the start line's path, exact); a path whose
    // own queue is empty takes from the common one.
    void Roteirizar(const QByteArray& caminho, const RespostaRoteirizada& resposta);
    // Answers what no scripted answer covers, from the request (a fake with routes of its own);
    // called on the connection's thread.
    void Responder(std::function<RespostaRoteirizada(const PedidoRecebido&)> responder);
    QList<PedidoRecebido> Pedidos() const;
    // Connections whose TLS handshake failed (no or wrong client certificate, unknown CA...),
    // once the handshakes under way have settled.
    int HandshakesRecusados() const;
    // The most requests that were being served at the same time.
    int MaximoSimultaneos() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo::teste
