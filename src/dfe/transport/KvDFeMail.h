#pragma once

// What a fiscal component asks of the mail component attached to it; the e-mail settings of
// the administration side provide the real one.

#include <QByteArray>
#include <QString>

namespace kalvo {

class TKvMailDFe {
public:
    virtual ~TKvMailDFe() = default;

    // Recipients, subject, bodies and attachments emptied.
    virtual void Clear() = 0;
    virtual void AddAddress(const QString& endereco) = 0;
    virtual void AddCC(const QString& endereco) = 0;
    virtual void AddBCC(const QString& endereco) = 0;
    virtual void AddReplyTo(const QString& endereco) = 0;
    virtual void SetSubject(const QString& assunto) = 0;
    // The HTML body and its plain-text alternative.
    virtual void SetBody(const QString& corpo, const QString& alternativo) = 0;
    virtual void ClearAttachments() = 0;
    virtual void AddAttachment(const QByteArray& dados, const QString& nome) = 0;
    virtual void AddAttachmentFile(const QString& arquivo) = 0;
    // Raises the mail component's failure.
    virtual void Send() = 0;
};

} // namespace kalvo
