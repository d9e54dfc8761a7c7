/*
 * Plays an SMTP server for tests and takes apart the messages it receives. One thread accepts
 * connections, and each gets a thread that goes through the dialogue line by line: in plain text,
 * in TLS from the start, or in TLS after STARTTLS. The lines read and the finished messages go
 * into lists under a mutex, and the accessors return copies of them. The functions at the end need
 * no server: they split a raw message into headers and MIME parts and undo the transfer encodings
 * and encoded words.
 */
#include "SmtpFalso.h"

#include "EscutaLoopback.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kalvo::teste {

// `modo` and `ctx` are fixed before the accept thread starts, so the connection threads read them
// without a lock.
struct SmtpFalso::Impl {
    Modo modo = Plano;
    SSL_CTX* ctx = nullptr;
    int escuta = -1;
    int porta = 0;
    std::atomic<bool> parar{false};
    std::thread aceitador;
    std::vector<std::thread> conexoes;
    mutable std::mutex trava;
    // `recusa` is the whole reply line for a failed login, sent as it stands.
    QByteArray usuario, senha, recusa;
    // While false, any user and password are accepted, and mail is taken without a login.
    bool comConta = false;
    // Only what the EHLO answer announces; Autenticar takes PLAIN and LOGIN whatever is listed
    // here.
    QByteArray mecanismos = "PLAIN LOGIN";
    QList<MensagemSmtp> mensagens;
    QList<QByteArray> linhas;

    // One client's connection.
    struct Canal {
        Impl* i;
        int fd;
        SSL* ssl = nullptr;
        // Bytes read beyond the current line, kept for the next Ler, since one read may bring
        // several lines or part of one.
        QByteArray buffer;

        // Adds the CR LF itself, so callers pass bare lines. A send that takes only part of the
        // line counts as failure.
        bool Escrever(const QByteArray& l)
        {
            const QByteArray b = l + "\r\n";
            if (ssl)
                return SSL_write(ssl, b.constData(), int(b.size())) == int(b.size());
            return ::send(fd, b.constData(), size_t(b.size()), MSG_NOSIGNAL) == ssize_t(b.size());
        }
        // A line without its CR LF; false when the client has gone or the server stops.
        bool Ler(QByteArray& linha)
        {
            while (!i->parar) {
                // With "NOOP\r\nQU" in the buffer the line is "NOOP"; 6 bytes are removed and "QU"
                // waits for its rest.
                const qsizetype fim = buffer.indexOf("\r\n");
                if (fim >= 0) {
                    linha = buffer.left(fim);
                    buffer.remove(0, fim + 2);
                    return true;
                }
                // Poll only when OpenSSL holds no decrypted bytes, because those no longer show on
                // the socket.
                if (!ssl || SSL_pending(ssl) == 0) {
                    pollfd p{fd, POLLIN, 0};
                    const int r = ::poll(&p, 1, 50);
                    // Nothing within 50 ms: go round again and look at the stop flag.
                    if (r == 0)
                        continue;
                    if (r < 0)
                        return false;
                }
                char b[8192];
                const int n = ssl ? SSL_read(ssl, b, sizeof b) : int(::recv(fd, b, sizeof b, 0));
                if (n <= 0)
                    return false;
                buffer.append(b, n);
            }
            return false;
        }
        // `ssl` is set before the handshake and stays set if it fails; Atender frees it in both
        // cases.
        bool Tls()
        {
            ssl = SSL_new(i->ctx);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1)
                return true;
            ERR_clear_error();
            return false;
        }
    };

    void Aceitar()
    {
        while (!parar) {
            pollfd p{escuta, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept(escuta, nullptr, nullptr);
            if (fd < 0)
                continue;
            // The thread list is touched only under the lock, here and in the destructor.
            std::lock_guard<std::mutex> g(trava);
            conexoes.emplace_back([this, fd] { Atender(fd); });
        }
    }

    // Takes the lock itself, so it must not be called with `trava` held: the mutex is not
    // recursive.
    void Anotar(const QByteArray& l)
    {
        std::lock_guard<std::mutex> g(trava);
        linhas << l;
    }

    // "<ana@x>" becomes "ana@x", and the empty sender "<>" becomes an empty address. Without both
    // signs the text is only trimmed.
    static QByteArray SemSinais(QByteArray e)
    {
        e = e.trimmed();
        if (e.startsWith('<') && e.endsWith('>'))
            e = e.mid(1, e.size() - 2);
        return e;
    }

    void Atender(int fd)
    {
        Canal c{this, fd, nullptr, {}};
        // The connection is accepted but no greeting comes, so the client is left to its own
        // timeout.
        if (modo == Mudo) {
            while (!parar)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::close(fd);
            return;
        }
        // Here TLS comes before the greeting. After a failed handshake there is no session to shut
        // down, so the object is only freed.
        if (modo == Implicito && !c.Tls()) {
            SSL_free(c.ssl);
            ::close(fd);
            return;
        }
        Conversar(c);
        if (c.ssl) {
            SSL_shutdown(c.ssl);
            SSL_free(c.ssl);
        }
        ::close(fd);
    }

    // Replies are written without looking at the result; a client that has gone shows up at the
    // next Ler. `m` lives as long as the connection, so one login covers each message sent on it.
    void Conversar(Canal& c)
    {
        c.Escrever("220 smtp.teste ESMTP pronto");
        MensagemSmtp m;
        QByteArray linha;
        while (c.Ler(linha)) {
            Anotar(linha);
            // Commands match in any case, but arguments are cut from `linha`, because upper case
            // would spoil addresses and base64.
            const QByteArray cmd = linha.toUpper();
            if (cmd.startsWith("EHLO") || cmd.startsWith("HELO")) {
                // A hyphen after the code says that more lines follow; the blank in "250 8BITMIME"
                // marks the last one, so that line must stay at the end.
                c.Escrever("250-smtp.teste");
                // Offered only while the connection is still in plain text.
                if (modo == StartTls && !c.ssl)
                    c.Escrever("250-STARTTLS");
                c.Escrever("250-AUTH " + mecanismos);
                c.Escrever("250 8BITMIME");
            } else if (cmd == "STARTTLS" && modo == StartTls && !c.ssl) {
                c.Escrever("220 2.0.0 Ready to start TLS");
                // Whatever was sent along with STARTTLS came in plain text and must not be read as
                // if it had come through TLS.
                c.buffer.clear();
                if (!c.Tls())
                    return;
            } else if (cmd.startsWith("AUTH")) {
                // In this mode a login waits for TLS; the connection stays open so that the client
                // can still issue STARTTLS.
                if (modo == StartTls && !c.ssl) {
                    c.Escrever("530 5.7.0 Must issue a STARTTLS command first");
                    continue;
                }
                if (!Autenticar(c, linha, m))
                    return;
            } else if (cmd.startsWith("MAIL FROM:")) {
                // The user name is filled in only by an accepted login, so an empty one means that
                // none took place.
                if (comConta && m.usuario.isEmpty()) {
                    c.Escrever("530 5.7.0 Authentication required");
                    continue;
                }
                // The 10 skips "MAIL FROM:", and the split drops parameters: "MAIL FROM:<a@b>
                // SIZE=10" leaves "a@b".
                m.de = SemSinais(linha.mid(10).split(' ').value(0));
                // A new sender starts a new list, or the second message on a connection would
                // inherit the recipients of the first.
                m.para.clear();
                c.Escrever("250 2.1.0 OK");
            } else if (cmd.startsWith("RCPT TO:")) {
                // Not split at blanks as the sender is, so an address with a blank inside reaches
                // the check below and is refused.
                const QByteArray bruto = linha.mid(8).trimmed();
                const QByteArray e =
                    bruto.startsWith('<') && bruto.endsWith('>') ? bruto.mid(1, bruto.size() - 2) : bruto;
                // "<ana@x>" passes; "<ana>" gets 553 and is left out, while the recipients
                // accepted before it stay.
                if (e.isEmpty() || e.contains(' ') || !e.contains('@')) {
                    c.Escrever("553 5.1.3 Invalid recipient address");
                    continue;
                }
                m.para << e;
                c.Escrever("250 2.1.5 OK");
            } else if (cmd == "DATA") {
                c.Escrever("354 Go ahead");
                QByteArray dados;
                // A line with a single dot ends the message. Clients double a dot that begins a
                // line, so "..fim" is stored as ".fim". These lines are not passed to Anotar, so
                // Linhas() leaves the message text out.
                while (c.Ler(linha) && linha != ".")
                    dados += (linha.startsWith("..") ? linha.mid(1) : linha) + "\r\n";
                m.dados = dados;
                m.emTls = c.ssl != nullptr;
                {
                    // Stored before the 250 goes out: a client that has seen the reply can count
                    // on Mensagens() holding the message.
                    std::lock_guard<std::mutex> g(trava);
                    mensagens << m;
                }
                c.Escrever("250 2.0.0 OK queued");
            } else if (cmd == "QUIT") {
                c.Escrever("221 2.0.0 Bye");
                return;
            } else if (cmd == "RSET" || cmd == "NOOP") {
                c.Escrever("250 2.0.0 OK");
            } else {
                c.Escrever("502 5.5.2 Command not recognized");
            }
        }
    }

    // False when the client has gone.
    bool Autenticar(Canal& c, const QByteArray& linha, MensagemSmtp& m)
    {
        // Splits "AUTH PLAIN abc" into the command, the mechanism and an optional first response;
        // a missing one comes out empty. A refusal also returns true, so the dialogue goes on and
        // the client may try again.
        const QList<QByteArray> p = linha.split(' ');
        const QByteArray mec = p.value(1).toUpper();
        QByteArray u, s, resposta;
        if (mec == "PLAIN") {
            QByteArray ir = p.value(2);
            // Without a first response the server sends an empty challenge and the client answers
            // on a line of its own.
            if (ir.isEmpty()) {
                c.Escrever("334 ");
                if (!c.Ler(ir))
                    return false;
                Anotar(ir);
            }
            // The decoded text has three fields separated by NUL: an identity, often empty, then
            // user and password. "\0ana\0abc" gives "", "ana" and "abc", hence the indexes 1 and
            // 2.
            const QList<QByteArray> partes = QByteArray::fromBase64(ir).split('\0');
            u = partes.value(1);
            s = partes.value(2);
        } else if (mec == "LOGIN") {
            // LOGIN asks in two rounds. If the user name already came on the AUTH line, only the
            // password is asked for.
            QByteArray ur = p.value(2);
            if (ur.isEmpty()) {
                c.Escrever("334 VXNlcm5hbWU6");
                if (!c.Ler(ur))
                    return false;
                Anotar(ur);
            }
            c.Escrever("334 UGFzc3dvcmQ6");
            QByteArray sr;
            if (!c.Ler(sr))
                return false;
            // Login responses are noted as they came, still in base64, so Linhas() shows them
            // between the commands.
            Anotar(sr);
            u = QByteArray::fromBase64(ur);
            s = QByteArray::fromBase64(sr);
        } else {
            c.Escrever("504 5.5.4 Unrecognized authentication type");
            return true;
        }
        bool aceita = true;
        {
            // Conta may change the account from the test's thread meanwhile. The refusal is copied
            // so that the reply is written without the lock.
            std::lock_guard<std::mutex> g(trava);
            aceita = !comConta || (u == usuario && s == senha);
            resposta = recusa;
        }
        if (!aceita) {
            c.Escrever(resposta);
            return true;
        }
        // Set only on success, since Conversar takes a user name in `m` as proof of login.
        m.usuario = u;
        m.senha = s;
        m.mecanismo = mec;
        c.Escrever("235 2.7.0 Accepted");
        return true;
    }
};

SmtpFalso::SmtpFalso(Modo modo, const QByteArray& certPem, const QByteArray& chavePem) : d(std::make_unique<Impl>())
{
    std::signal(SIGPIPE, SIG_IGN);
    d->modo = modo;
    // The other two modes never start TLS, so they ignore the certificate and key.
    if (modo == Implicito || modo == StartTls) {
        d->ctx = SSL_CTX_new(TLS_server_method());
        BIO* b = BIO_new_mem_buf(certPem.constData(), int(certPem.size()));
        X509* cert = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        b = BIO_new_mem_buf(chavePem.constData(), int(chavePem.size()));
        EVP_PKEY* chave = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        // The outcome is kept before the frees, so both objects are released whether it worked or
        // not; the context holds its own references.
        const bool ok =
            cert && chave && SSL_CTX_use_certificate(d->ctx, cert) == 1 && SSL_CTX_use_PrivateKey(d->ctx, chave) == 1;
        X509_free(cert);
        EVP_PKEY_free(chave);
        if (!ok)
            throw std::runtime_error("servidor SMTP de teste: certificado");
    }
    d->escuta = EscutarNoLoopback(0, 16, true);
    if (d->escuta < 0)
        throw std::runtime_error("servidor SMTP de teste: porta");
    d->porta = PortaDaEscuta(d->escuta);
    // Last step: from here on another thread reads these fields.
    d->aceitador = std::thread([this] { d->Aceitar(); });
}

// Joins the accept thread first, so that no connection is added afterwards, then joins the
// connection threads without holding the lock that they may need to finish. Only then are the
// socket and the context released.
SmtpFalso::~SmtpFalso()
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

int SmtpFalso::porta() const
{
    return d->porta;
}

// From this call on, mail needs a login with exactly these values.
void SmtpFalso::Conta(const QByteArray& usuario, const QByteArray& senha, const QByteArray& recusa)
{
    std::lock_guard<std::mutex> g(d->trava);
    d->comConta = true;
    d->usuario = usuario;
    d->senha = senha;
    d->recusa = recusa;
}

// Shows in the next EHLO or HELO answer; a client that was already greeted has the old list.
void SmtpFalso::Mecanismos(const QByteArray& lista)
{
    std::lock_guard<std::mutex> g(d->trava);
    d->mecanismos = lista;
}

QList<MensagemSmtp> SmtpFalso::Mensagens() const
{
    std::lock_guard<std::mutex> g(d->trava);
    return d->mensagens;
}

QList<QByteArray> SmtpFalso::Linhas() const
{
    std::lock_guard<std::mutex> g(d->trava);
    return d->linhas;
}

namespace {

// The head (unfolded lines) and the body of a message or part.
void Separar(const QByteArray& dados, QList<QByteArray>& cabecalho, QByteArray& corpo)
{
    // Without a blank line everything is head and the body stays empty.
    const qsizetype fim = dados.indexOf("\r\n\r\n");
    const QByteArray cab = fim < 0 ? dados : dados.left(fim);
    corpo = fim < 0 ? QByteArray() : dados.mid(fim + 4);
    for (const QByteArray& l : cab.split('\n')) {
        const QByteArray x = l.endsWith('\r') ? l.chopped(1) : l;
        // A line that starts with a blank continues the one before: "Subject: a" followed by " b"
        // becomes "Subject: a b". With no line before it, it stands as its own.
        if ((x.startsWith(' ') || x.startsWith('\t')) && !cabecalho.isEmpty())
            cabecalho.last() += " " + x.trimmed();
        else if (!x.isEmpty())
            cabecalho << x;
    }
}

// Matches the name in any case and returns the first one found, or an empty array.
QByteArray Valor(const QList<QByteArray>& cabecalho, const QByteArray& nome)
{
    for (const QByteArray& l : cabecalho) {
        const qsizetype p = l.indexOf(':');
        if (p > 0 && l.left(p).trimmed().toLower() == nome.toLower())
            return l.mid(p + 1).trimmed();
    }
    return {};
}

// For `multipart/mixed; boundary="abc"` and "boundary" it returns abc, without the quotes. The
// name matches in any case, and the value keeps its own.
QByteArray Parametro(const QByteArray& valor, const QByteArray& nome)
{
    for (const QByteArray& p : valor.split(';')) {
        const QByteArray t = p.trimmed();
        if (t.toLower().startsWith(nome.toLower() + "=")) {
            QByteArray v = t.mid(nome.size() + 1);
            if (v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

QByteArray QuotedPrintable(const QByteArray& s)
{
    QByteArray r;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // An equals sign at the end of a line is a soft break: the sign and its CR LF vanish and
        // the two lines join.
        if (s[i] == '=' && i + 2 < s.size() && s[i + 1] == '\r' && s[i + 2] == '\n') {
            i += 2;
        } else if (s[i] == '=' && i + 2 < s.size()) {
            // Two hex digits make one byte: "a=3Db" gives "a=b". An equals sign with fewer than
            // two characters after it is copied as it is.
            r += char(s.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Calls itself for each part of a multipart, so nested ones come out flat and in message order.
// Only the innermost parts are added, not the containers.
void Partes(const QByteArray& dados, QList<ParteMime>& r)
{
    QList<QByteArray> cab;
    QByteArray corpo;
    Separar(dados, cab, corpo);
    const QByteArray tipo = Valor(cab, "Content-Type");
    if (tipo.toLower().startsWith("multipart/")) {
        const QByteArray fronteira = "--" + Parametro(tipo, "boundary");
        const QList<QByteArray> pedacos = corpo.split('\n');
        QByteArray atual;
        bool dentro = false;
        for (const QByteArray& l : pedacos) {
            const QByteArray x = l.endsWith('\r') ? l.chopped(1) : l;
            // Text before the first boundary and after the closing one is dropped, because
            // `dentro` is false there.
            if (x.startsWith(fronteira)) {
                // The CR LF before a boundary belongs to the boundary, not to the part, so 2 bytes
                // are cut; qMin covers a part without any lines.
                if (dentro)
                    Partes(atual.chopped(qMin<qsizetype>(2, atual.size())), r);
                atual.clear();
                // The boundary with two more hyphens closes the multipart, so no part begins after
                // it.
                dentro = !x.startsWith(fronteira + "--");
                continue;
            }
            if (dentro)
                atual += x + "\r\n";
        }
        return;
    }
    const QByteArray cte = Valor(cab, "Content-Transfer-Encoding").toLower();
    ParteMime p;
    p.tipo = tipo;
    // Empty for a part without a file name. The name may be written as encoded words, so it is
    // decoded here.
    p.arquivo = DecodificarPalavras(Parametro(Valor(cab, "Content-Disposition"), "filename"));
    // Any other encoding, or none, leaves the body as it came.
    p.corpo = cte == "base64"             ? QByteArray::fromBase64(corpo)
              : cte == "quoted-printable" ? QuotedPrintable(corpo)
                                          : corpo;
    r << p;
}

} // namespace

// The value is returned with its encoded words untouched; DecodificarPalavras turns them into
// text.
QByteArray CabecalhoDaMensagem(const QByteArray& dados, const QByteArray& nome)
{
    QList<QByteArray> cab;
    QByteArray corpo;
    Separar(dados, cab, corpo);
    return Valor(cab, nome);
}

// A message that is not multipart comes back as a single part.
QList<ParteMime> PartesDaMensagem(const QByteArray& dados)
{
    QList<ParteMime> r;
    Partes(dados, r);
    return r;
}

// Each word reads "=?charset?encoding?text?=", so "=?UTF-8?Q?Jo=C3=A3o?=" gives the UTF-8 bytes of
// "João". The charset is passed over: the bytes come back in whatever charset the word used.
QByteArray DecodificarPalavras(const QByteArray& valor)
{
    QByteArray r;
    qsizetype i = 0;
    bool depoisDePalavra = false;
    while (i < valor.size()) {
        const qsizetype ini = valor.indexOf("=?", i);
        if (ini < 0) {
            r += valor.mid(i);
            break;
        }
        const qsizetype q1 = valor.indexOf('?', ini + 2);
        const qsizetype q2 = q1 < 0 ? -1 : valor.indexOf('?', q1 + 1);
        const qsizetype fim = q2 < 0 ? -1 : valor.indexOf("?=", q2 + 1);
        // One of the marks is missing, so this is no encoded word, and the rest is copied
        // unchanged.
        if (fim < 0) {
            r += valor.mid(i);
            break;
        }
        // Blanks between two encoded words do not count.
        const QByteArray entre = valor.mid(i, ini - i);
        // Blanks after a word are dropped only when another word follows; between a word and plain
        // text they stay.
        if (!(depoisDePalavra && entre.trimmed().isEmpty()))
            r += entre;
        depoisDePalavra = true;
        const QByteArray cod = valor.mid(q1 + 1, q2 - q1 - 1).toUpper();
        const QByteArray texto = valor.mid(q2 + 1, fim - q2 - 1);
        // In Q text an underscore stands for a blank. It is replaced before decoding, so that a
        // real underscore, written "=5F", survives.
        r += cod == "B" ? QByteArray::fromBase64(texto) : QuotedPrintable(QByteArray(texto).replace('_', ' '));
        i = fim + 2;
    }
    return r;
}

} // namespace kalvo::teste
