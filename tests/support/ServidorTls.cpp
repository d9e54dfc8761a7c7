/*
 * Runs a scripted HTTP/1.1 server for tests, over TLS or in plain text. One thread accepts
 * connections and gives each its own thread, which settles the handshake and then serves requests
 * in a loop until an answer, the client or the stop flag ends it. Each request is recorded and
 * paired with a scripted answer under the mutex that also guards the counters and the thread list.
 * Polls and pauses are cut into slices of at most 50 ms that look at an atomic stop flag, so that
 * the destructor can join the threads.
 */
#include "ServidorTls.h"

#include "EscutaLoopback.h"

#include <QMap>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kalvo::teste {

// The first matching line wins when a header is repeated. The split is at the first colon, so
// "Host: localhost:8080" gives "localhost:8080".
QByteArray PedidoRecebido::Cabecalho(const QByteArray& nome) const
{
    for (const QByteArray& l : linhasCabecalho) {
        const int p = l.indexOf(':');
        if (p > 0 && l.left(p).trimmed().toLower() == nome.toLower())
            return l.mid(p + 1).trimmed();
    }
    return {};
}

// Shared by the accept thread, the connection threads and the test's own thread. The atomics are
// read without a lock; the lists and counters need `trava`. `ctx`, `escuta` and `porta` are set
// before the accept thread starts and released after the threads are joined.
struct ServidorTls::Impl {
    SSL_CTX* ctx = nullptr; // none: plain HTTP
    int escuta = -1;
    int porta = 0;
    std::atomic<bool> parar{false};
    std::atomic<bool> manter{false};
    std::thread aceitador;
    // Finished threads stay here too, until the destructor joins them.
    std::vector<std::thread> conexoes;
    mutable std::mutex trava;
    QList<RespostaRoteirizada> roteiro;
    QMap<QByteArray, QList<RespostaRoteirizada>> roteiroPorCaminho;
    QList<PedidoRecebido> pedidos;
    std::function<RespostaRoteirizada(const PedidoRecebido&)> responder;
    // Plain HTTP has no handshake to fail, so this stays 0 without a context.
    int recusados = 0;
    // Handshakes not settled yet: the client may see a refusal before the server counts it.
    int emHandshake = 0;
    std::condition_variable handshakeAcabou;
    // Counted per connection, from the end of its handshake until its thread leaves Atender, so a
    // connection kept open between requests counts as well.
    int ativos = 0;
    int maximoAtivos = 0;
    int conexoesAceitas = 0;
    std::atomic<bool> recusarRetomadas{false};

    // A ClientHello that offers a session: a TLS 1.3 pre-shared key, or a TLS 1.2 ticket.
    static int OlaDoCliente(SSL* ssl, int* alerta, void* dados)
    {
        auto* i = static_cast<Impl*>(dados);
        if (!i->recusarRetomadas)
            return SSL_CLIENT_HELLO_SUCCESS;
        const unsigned char* ext = nullptr;
        size_t n = 0;
        const bool psk = SSL_client_hello_get0_ext(ssl, 41, &ext, &n) == 1;
        // A client that merely supports tickets sends this extension empty; only one with content
        // offers a session.
        const bool ticket = SSL_client_hello_get0_ext(ssl, 35, &ext, &n) == 1 && n > 0;
        if (!psk && !ticket)
            return SSL_CLIENT_HELLO_SUCCESS;
        *alerta = SSL_AD_HANDSHAKE_FAILURE;
        // The error makes SSL_accept fail after sending the alert, so Atender counts the
        // connection among the refused.
        return SSL_CLIENT_HELLO_ERROR;
    }

    void Entrou()
    {
        std::lock_guard<std::mutex> g(trava);
        // The raise and the comparison share one lock: with a maximum of 2 and two active, a third
        // connection moves both to 3.
        maximoAtivos = std::max(maximoAtivos, ++ativos);
    }
    void Saiu()
    {
        std::lock_guard<std::mutex> g(trava);
        --ativos;
    }

    void Aceitar()
    {
        while (!parar) {
            pollfd p{escuta, POLLIN, 0};
            // A timeout and an error both lead back to the stop flag, which is therefore seen
            // within about 50 ms.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept(escuta, nullptr, nullptr);
            if (fd < 0)
                continue;
            // A reply written behind a small unacknowledged write (the TLS 1.3 session tickets)
            // would otherwise wait for the client's delayed acknowledgement, some 40 ms.
            const int um = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
            // The count goes up before the thread exists and under the same lock, so Atender
            // cannot lower it first and HandshakesRecusados cannot see zero while this handshake
            // is still to come.
            std::lock_guard<std::mutex> g(trava);
            ++emHandshake;
            conexoes.emplace_back([this, fd] { Atender(fd); });
        }
    }

    static int Ler(SSL* ssl, int fd, char* buf, int n)
    {
        // Zero or less means no bytes; with TLS the caller has to ask SSL_get_error for the
        // reason.
        return ssl ? SSL_read(ssl, buf, n) : int(::recv(fd, buf, size_t(n), 0));
    }
    // False when the client has gone.
    static bool Escrever(SSL* ssl, int fd, const QByteArray& dados)
    {
        // In its default mode SSL_write succeeds only when the whole buffer is written, so only
        // the plain socket needs a loop.
        if (ssl)
            return SSL_write(ssl, dados.constData(), int(dados.size())) == int(dados.size());
        qsizetype enviado = 0;
        while (enviado < dados.size()) {
            // send may take just a part, hence the offset. MSG_NOSIGNAL turns a vanished client
            // into an error return instead of SIGPIPE, which the plain HTTP constructor does not
            // ignore.
            const ssize_t n = ::send(fd, dados.constData() + enviado, size_t(dados.size() - enviado), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            enviado += n;
        }
        return true;
    }

    // Waits for readable bytes while the server runs; false when it stops.
    bool Esperar(int fd)
    {
        while (!parar) {
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, 50);
            // A hang-up also counts as an event here; the read that follows is what reports it.
            if (r > 0)
                return true;
            if (r < 0)
                return false;
        }
        return false;
    }

    // Runs one connection from handshake to close on its own thread, and owns both the descriptor
    // and the SSL object: each way out releases them.
    void Atender(int fd)
    {
        SSL* ssl = ctx ? SSL_new(ctx) : nullptr;
        if (ssl)
            SSL_set_fd(ssl, fd);
        bool ok = !ssl;
        while (ssl && !parar) {
            const int r = SSL_accept(ssl);
            if (r == 1) {
                ok = true;
                break;
            }
            const int e = SSL_get_error(ssl, r);
            // The two WANT codes mean the handshake is unfinished and SSL_accept must be called
            // again. Any other error, or a stop while waiting, leaves `ok` false.
            if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !Esperar(fd))
                break;
        }
        {
            // Success and failure both pass here once, which balances the increment in Aceitar. A
            // handshake broken off by the server's stop counts as refused too.
            std::lock_guard<std::mutex> g(trava);
            --emHandshake;
            if (!ok)
                ++recusados;
        }
        handshakeAcabou.notify_all();
        if (!ok) {
            ERR_clear_error();
            SSL_free(ssl);
            ::close(fd);
            return;
        }
        int conexao = 0;
        {
            std::lock_guard<std::mutex> g(trava);
            // Numbered only after the handshake, so refused connections leave no gap: if the first
            // is refused, the second one accepted is connection 1.
            conexao = ++conexoesAceitas;
        }
        const bool retomada = ssl && SSL_session_reused(ssl) == 1;
        Entrou();
        // Lowers the active count when the function returns, which is after the socket has been
        // closed.
        struct Saida {
            Impl* i;
            ~Saida() { i->Saiu(); }
        } saida{this};
        QString sujeito;
        // get1 hands over a reference of its own, which is why the certificate is freed below.
        if (X509* c = ssl ? SSL_get1_peer_certificate(ssl) : nullptr) {
            char nome[512] = {};
            X509_NAME_oneline(X509_get_subject_name(c), nome, sizeof nome);
            sujeito = QString::fromUtf8(nome);
            X509_free(c);
        }
        bool resetar = false;
        while (!parar && Pedido(ssl, fd, sujeito, conexao, retomada, resetar)) {
        }
        // SSL_shutdown would announce an orderly end, which a reset connection must not do.
        if (ssl && !resetar)
            SSL_shutdown(ssl);
        if (ssl)
            SSL_free(ssl);
        ::close(fd);
    }

    // Serves one request; true when the connection stays open for another.
    bool Pedido(SSL* ssl, int fd, const QString& sujeito, int conexao, bool retomada, bool& resetar)
    {
        PedidoRecebido pedido;
        pedido.sujeitoCertificadoCliente = sujeito;
        pedido.conexao = conexao;
        pedido.sessaoRetomada = retomada;
        QByteArray bruto;
        // Stays -1 until the blank line after the headers arrives; until then the body length is
        // unknown.
        qsizetype fimCabecalho = -1;
        qsizetype tamanho = -1;
        char buf[16384];
        while (!parar) {
            // Decrypted bytes may already wait inside OpenSSL, where poll cannot see them. Waiting
            // on the socket then could stall although data is at hand.
            if ((!ssl || SSL_pending(ssl) == 0) && !Esperar(fd))
                break;
            const int n = Ler(ssl, fd, buf, sizeof buf);
            if (n <= 0) {
                if (!ssl)
                    break;
                const int e = SSL_get_error(ssl, n);
                // Bytes came in but gave no application data yet, for instance part of a record,
                // so wait for more.
                if (e == SSL_ERROR_WANT_READ)
                    continue;
                break;
            }
            bruto.append(buf, n);
            // The search covers everything gathered so far, so a blank line split between two
            // reads is still found. Once it is found, the head is not parsed again.
            if (fimCabecalho < 0 && (fimCabecalho = bruto.indexOf("\r\n\r\n")) >= 0) {
                tamanho = 0;
                // Without a Content-Length the body counts as empty; if the header is repeated,
                // the last one holds. The 15 is the length of "content-length:".
                for (const QByteArray& l : bruto.left(fimCabecalho).split('\n'))
                    if (l.trimmed().toLower().startsWith("content-length:"))
                        tamanho = l.mid(15).trimmed().toLongLong();
            }
            // With a head of 34 bytes and Content-Length 5, the request is complete at 34 + 4 + 5
            // = 43 bytes, the 4 being the blank line's CR LF CR LF.
            if (fimCabecalho >= 0 && bruto.size() >= fimCabecalho + 4 + tamanho)
                break;
        }
        // The client left or the server stopped before a whole head came: nothing is recorded or
        // answered.
        if (fimCabecalho < 0)
            return false;
        {
            pedido.bruto = bruto;
            const QList<QByteArray> linhas = bruto.left(fimCabecalho).split('\n');
            // "GET /x HTTP/1.1" gives "GET" and "/x". value() yields an empty array for a missing
            // field, so a malformed start line does not index out of range.
            const QList<QByteArray> inicio = linhas.value(0).trimmed().split(' ');
            pedido.metodo = inicio.value(0);
            pedido.caminho = inicio.value(1);
            for (int i = 1; i < linhas.size(); ++i)
                pedido.linhasCabecalho << linhas[i].trimmed();
            pedido.corpo = bruto.mid(fimCabecalho + 4);
        }
        RespostaRoteirizada resposta;
        std::function<RespostaRoteirizada(const PedidoRecebido&)> responderAgora;
        {
            // Recording and choosing share one lock: two connections cannot take the same answer,
            // and a client that has its reply can count on the request being in Pedidos().
            std::lock_guard<std::mutex> g(trava);
            pedidos << pedido;
            // The order is the path's own queue, the common queue, then the responder. The path is
            // compared with its query, so "/a?x=1" does not match an answer for "/a".
            auto proprio = roteiroPorCaminho.find(pedido.caminho);
            if (proprio != roteiroPorCaminho.end() && !proprio->isEmpty())
                resposta = proprio->takeFirst();
            else if (!roteiro.isEmpty())
                resposta = roteiro.takeFirst();
            else
                responderAgora = responder;
        }
        // Called after the lock is released, so the function may itself use Roteirizar or Pedidos
        // without deadlock, and a slow one does not hold up other connections. With none set, the
        // default answer stands.
        if (responderAgora)
            resposta = responderAgora(pedido);
        // Whole steps of 10 ms, so a delay of 25 takes three steps, about 30 ms.
        for (int esperado = 0; esperado < resposta.atrasoMs && !parar; esperado += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        switch (resposta.modo) {
        case RespostaRoteirizada::Silenciar:
            // Keeps the connection open without a byte of answer, so that the client has to run
            // into its own timeout.
            while (!parar)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        case RespostaRoteirizada::Resetar: {
            // Linger switched on with zero seconds makes close drop the connection at once; the
            // flag tells Atender to skip the TLS shutdown as well.
            linger l{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            resetar = true; // the close sends RST instead of an answer
            return false;
        }
        case RespostaRoteirizada::Invalida: {
            Escrever(ssl, fd, "ISTO NAO E HTTP\r\n\r\n");
            return false;
        }
        case RespostaRoteirizada::Responder:
        case RespostaRoteirizada::Truncar:
        case RespostaRoteirizada::EmPedacos:
            break;
        }
        const bool emPedacos = resposta.modo == RespostaRoteirizada::EmPedacos;
        const bool semTamanho = emPedacos && resposta.semTamanho;
        // Without a length only the close marks the end of the body, so such a connection cannot
        // go on. A request with no Connection header counts as willing to stay.
        const bool continuar = !semTamanho && manter && pedido.Cabecalho("Connection").toLower() != "close";
        // The head goes out before the pieces, so their sizes are summed first: a body of 3 bytes
        // with pieces of 4 and 5 announces 12.
        qsizetype total = resposta.corpo.size();
        if (emPedacos)
            for (const QByteArray& p : resposta.pedacos)
                total += p.size();
        QByteArray r = "HTTP/1.1 " + QByteArray::number(resposta.status) + " Resposta\r\n";
        if (!semTamanho)
            r += "Content-Length: " + QByteArray::number(total) + "\r\n";
        r += continuar ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        for (const QByteArray& h : resposta.cabecalhos)
            r += h + "\r\n";
        if (resposta.modo == RespostaRoteirizada::Truncar) {
            // For "<ok/>" the head announces 5 bytes and only "<o" follows, since 5 / 2 is 2.
            r += "\r\n" + resposta.corpo.left(resposta.corpo.size() / 2);
            Escrever(ssl, fd, r);
            return false;
        }
        r += "\r\n" + resposta.corpo;
        if (!Escrever(ssl, fd, r))
            return false;
        if (emPedacos)
            for (const QByteArray& p : resposta.pedacos) {
                // The pause comes before each piece, the first included. The last slice is
                // shortened, so 25 ms is slept as 10 + 10 + 5.
                for (int esperado = 0; esperado < resposta.intervaloMs && !parar; esperado += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, resposta.intervaloMs - esperado)));
                if (parar || !Escrever(ssl, fd, p))
                    return false;
            }
        return continuar;
    }
};

namespace {

void Exigir(bool ok, const char* passo)
{
    if (!ok)
        throw std::runtime_error(std::string("servidor TLS de teste: ") + passo);
}

} // namespace

ServidorTls::ServidorTls(const QByteArray& certPem, const QByteArray& chavePem, const QByteArray& caClientesPem)
    : d(std::make_unique<Impl>())
{
    // A client that hangs up while an answer is written must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    d->ctx = SSL_CTX_new(TLS_server_method());
    Exigir(d->ctx, "contexto");
    SSL_CTX_set_min_proto_version(d->ctx, TLS1_2_VERSION);
    // Sessions of a server that checks client certificates resume only within their context.
    static const unsigned char contexto[] = "kalvo-teste";
    SSL_CTX_set_session_id_context(d->ctx, contexto, sizeof contexto - 1);
    // The callback receives a raw pointer to Impl. It stays valid because Impl lives on the heap
    // and the destructor frees the context before `d` goes.
    SSL_CTX_set_client_hello_cb(d->ctx, &Impl::OlaDoCliente, d.get());
    BIO* b = BIO_new_mem_buf(certPem.constData(), int(certPem.size()));
    X509* cert = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    b = BIO_new_mem_buf(chavePem.constData(), int(chavePem.size()));
    EVP_PKEY* chave = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    Exigir(cert && chave && SSL_CTX_use_certificate(d->ctx, cert) == 1 && SSL_CTX_use_PrivateKey(d->ctx, chave) == 1,
           "certificado");
    // The context holds its own references by now, so these can go.
    X509_free(cert);
    EVP_PKEY_free(chave);
    if (!caClientesPem.isEmpty()) {
        b = BIO_new_mem_buf(caClientesPem.constData(), int(caClientesPem.size()));
        X509* ca = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        Exigir(ca && X509_STORE_add_cert(SSL_CTX_get_cert_store(d->ctx), ca) == 1, "CA dos clientes");
        X509_free(ca);
        // The second flag is what turns away a client that sends no certificate;
        // AceitarSemCertificadoCliente later drops just that one.
        SSL_CTX_set_verify(d->ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }

    d->escuta = EscutarNoLoopback(0, 16, true);
    Exigir(d->escuta >= 0, "porta");
    d->porta = PortaDaEscuta(d->escuta);
    // Started last, because the thread reads the socket and the context without a lock.
    d->aceitador = std::thread([this] { d->Aceitar(); });
}

// The accept thread is joined first so that the list can no longer grow. The connection threads
// are joined with the lock released, since they need it to finish. The socket and the context go
// last, when no thread uses them.
ServidorTls::~ServidorTls()
{
    d->parar = true;
    d->aceitador.join();
    std::vector<std::thread> conexoes;
    {
        std::lock_guard<std::mutex> g(d->trava);
        conexoes.swap(d->conexoes);
    }
    for (std::thread& t : conexoes)
        t.join();
    ::close(d->escuta);
    if (d->ctx)
        SSL_CTX_free(d->ctx);
}

// Leaves `ctx` null, which is what makes Atender, Ler and Escrever work on the bare socket.
ServidorTls::ServidorTls(SemTls)
    : d(std::make_unique<Impl>())
{
    d->escuta = EscutarNoLoopback(0, 16, true);
    Exigir(d->escuta >= 0, "porta");
    d->porta = PortaDaEscuta(d->escuta);
    d->aceitador = std::thread([this] { d->Aceitar(); });
}

int ServidorTls::porta() const { return d->porta; }

QString ServidorTls::url(const QString& caminho) const
{
    return QStringLiteral("%1://localhost:%2%3").arg(d->ctx ? "https" : "http").arg(d->porta).arg(caminho);
}

// Read once per answer, so a change also reaches connections already open, from their next answer
// on.
void ServidorTls::ManterConexoes(bool manter)
{
    d->manter = manter;
}

void ServidorTls::EsquecerSessoes()
{
    if (!d->ctx)
        return;
    // New ticket keys make every ticket given so far unreadable; the cache goes too.
    unsigned char chaves[80];
    RAND_bytes(chaves, sizeof chaves);
    SSL_CTX_set_tlsext_ticket_keys(d->ctx, chaves, sizeof chaves);
    // A time beyond every expiry makes each cached session count as expired, so the whole cache is
    // emptied.
    SSL_CTX_flush_sessions(d->ctx, std::numeric_limits<long>::max());
}

// Looked up at each ClientHello, so a test may switch it between connections.
void ServidorTls::RecusarRetomadas(bool recusar)
{
    d->recusarRetomadas = recusar;
}

void ServidorTls::AceitarSemCertificadoCliente()
{
    // A certificate that is sent must still verify. SSL_new copies this setting, so connections
    // already set up keep the old one.
    if (d->ctx)
        SSL_CTX_set_verify(d->ctx, SSL_VERIFY_PEER, nullptr);
}

void ServidorTls::Roteirizar(const RespostaRoteirizada& resposta)
{
    std::lock_guard<std::mutex> g(d->trava);
    d->roteiro << resposta;
}

void ServidorTls::Roteirizar(const QByteArray& caminho, const RespostaRoteirizada& resposta)
{
    std::lock_guard<std::mutex> g(d->trava);
    // The first answer for a path creates its queue.
    d->roteiroPorCaminho[caminho] << resposta;
}

// Replaces an earlier function; an empty one brings back the default answer.
void ServidorTls::Responder(std::function<RespostaRoteirizada(const PedidoRecebido&)> responder)
{
    std::lock_guard<std::mutex> g(d->trava);
    d->responder = std::move(responder);
}

QList<PedidoRecebido> ServidorTls::Pedidos() const
{
    // Returns a copy made under the lock, so the caller can go through it while requests keep
    // coming.
    std::lock_guard<std::mutex> g(d->trava);
    return d->pedidos;
}

int ServidorTls::MaximoSimultaneos() const
{
    std::lock_guard<std::mutex> g(d->trava);
    return d->maximoAtivos;
}

int ServidorTls::HandshakesRecusados() const
{
    // The wait releases the lock so that connection threads can settle. After 5 seconds it gives
    // up and returns the count as it stands.
    std::unique_lock<std::mutex> g(d->trava);
    d->handshakeAcabou.wait_for(g, std::chrono::seconds(5), [this] { return d->emHandshake == 0; });
    return d->recusados;
}

} // namespace kalvo::teste
