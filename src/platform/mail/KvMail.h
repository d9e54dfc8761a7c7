#pragma once

// The mail component: one SMTP message with an HTML or plain body and attachments, sent over
// libcurl with implicit TLS, STARTTLS (never falling back to plain) or no encryption.

#include "base/Excecoes.h"
#include "dfe/transport/KvDFeMail.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvo {

// The stages of a send, in the order they are raised.
enum TMailStatus {
    pmsStartProcess,
    pmsConfigHeaders,
    pmsAddingMimeParts,
    pmsLoginSMTP,
    pmsStartSends,
    pmsSendTo,
    pmsSendCC,
    pmsSendBCC,
    pmsSendReplyTo,
    pmsSendData,
    pmsLogoutSMTP,
    pmsDone,
    pmsError
};

// A send that failed: libcurl's text, the server's last reply and the kind of failure named.
class EKvMailException : public Exception {
public:
    using Exception::Exception;
};

class TKvMail : public TKvMailDFe {
public:
    TKvMail();
    ~TKvMail() override;
    TKvMail(const TKvMail&) = delete;
    TKvMail& operator=(const TKvMail&) = delete;

    QString Host;
    QString Port; // empty: 465 with implicit TLS, else 25
    QString Username;
    QString Password; // in memory only: never logged, masked in the trace
    QString From;     // empty: Username
    QString FromName;
    bool SetSSL = false; // TLS from the first byte
    bool SetTLS = false; // STARTTLS, required
    int Attempts = 1;
    int TimeOut = 30000; // ms, the whole exchange of one attempt
    bool IsHTML = true;  // the body is HTML with a plain alternative; else plain text only
    bool ReadingConfirmation = false;
    // The roots the server's certificate is checked against; empty for the system's bundle.
    QString ArquivoCA;
    std::function<void(TMailStatus)> OnMailProcess;

    void Clear() override;
    void AddAddress(const QString& endereco) override;
    void AddAddress(const QString& endereco, const QString& nome);
    void AddCC(const QString& endereco) override;
    void AddBCC(const QString& endereco) override;
    void AddReplyTo(const QString& endereco) override;
    void SetSubject(const QString& assunto) override;
    void SetBody(const QString& corpo, const QString& alternativo) override;
    void ClearAttachments() override;
    void AddAttachment(const QByteArray& dados, const QString& nome) override;
    void AddAttachmentFile(const QString& arquivo) override;
    // Raises EKvMailException; "SMTP server not informed" before any connection without a host.
    void Send() override;

    QString Subject() const;
    QStringList Recipients() const; // To, Cc and Bcc, as the envelope takes them
    // The protocol exchange of the last send, client lines after "> ", server lines after
    // "< "; the credentials of AUTH appear as "***".
    QString Trace() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A header text as RFC 2047 encoded words when it is not plain ASCII.
QByteArray CabecalhoCodificado(const QString& texto);

} // namespace kalvo
