#pragma once

// An SMTP server on 127.0.0.1 for the e-mail tests: plain, TLS from the first byte or plain
// upgraded by STARTTLS (AUTH refused before the upgrade), AUTH PLAIN and LOGIN against the
// account it is given, and one that accepts connections and never answers. It records each
// message's envelope and DATA, and every line the client sent.

#include <QByteArray>
#include <QList>
#include <memory>

namespace kalvo::teste {

struct MensagemSmtp {
    QByteArray de;             // the MAIL FROM address, without the angle brackets
    QList<QByteArray> para;    // RCPT TO addresses, in order
    QByteArray dados;          // DATA, dot-unstuffed, without the final dot line
    QByteArray usuario, senha; // as AUTH decoded them; empty without AUTH
    QByteArray mecanismo;      // "PLAIN" or "LOGIN"
    bool emTls = false;        // the message went over TLS
};

class SmtpFalso {
public:
    enum Modo { Plano, Implicito, StartTls, Mudo };
    // The TLS modes take the server's certificate and key (PEM).
    explicit SmtpFalso(Modo modo, const QByteArray& certPem = {}, const QByteArray& chavePem = {});
    ~SmtpFalso();
    SmtpFalso(const SmtpFalso&) = delete;
    SmtpFalso& operator=(const SmtpFalso&) = delete;

    int porta() const;
    // Only this account gets in; others are answered with `recusa`. Unset: any account.
    void Conta(const QByteArray& usuario, const QByteArray& senha,
               const QByteArray& recusa = "535 5.7.8 Username and Password not accepted");
    // The mechanisms EHLO offers ("PLAIN LOGIN" unless set).
    void Mecanismos(const QByteArray& lista);

    QList<MensagemSmtp> Mensagens() const;
    // Every line clients sent, AUTH data included, in order.
    QList<QByteArray> Linhas() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The header's value of a message (unfolded), name in any case; empty when absent.
QByteArray CabecalhoDaMensagem(const QByteArray& dados, const QByteArray& nome);
// The decoded bodies of the message's MIME parts, by part: content type, file name and bytes.
struct ParteMime {
    QByteArray tipo, arquivo, corpo;
};
QList<ParteMime> PartesDaMensagem(const QByteArray& dados);
// A header value with RFC 2047 words decoded to UTF-8.
QByteArray DecodificarPalavras(const QByteArray& valor);

} // namespace kalvo::teste
