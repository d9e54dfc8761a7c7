/*
 * Fills the attached mail component with one message and sends it; the order is Clear, then the
 * fields, then Send, so nothing left from an earlier message goes out with this one.
 */
#include "dfe/transport/KvDFe.h"
#include "dfe/transport/KvDFeInterno.h"

#include "dfe/transport/KvDFeMail.h"

#include <QRegularExpression>

namespace kalvo {

namespace {

// A mail text as lines stripped of tags, for the plain alternative of an HTML body.
QString SemTags(const QString& texto)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString r = texto;
    return r.remove(tag);
}

} // namespace

void TKvDFe::EnviarEmail(const QString& sPara, const QString& sAssunto, const QStringList& sMensagem,
                         const QStringList& sCC, const QStringList& Anexos, const QByteArray* StreamNFe,
                         const QString& NomeArq, const QStringList& sReplyTo, const QStringList& sBCC)
{
    if (!MAIL)
        GerarException(QStringLiteral("Componente KvMail não associado"));
    // Reached only when GerarException returns instead of throwing; the message is then dropped
    // without touching a null pointer.
    if (!MAIL)
        return;
    TKvMailDFe& m = *MAIL;
    m.Clear();
    m.AddAddress(sPara);
    m.SetSubject(sAssunto);
    if (!sMensagem.isEmpty()) {
        // The same text serves as HTML body and, without its tags, as plain alternative;
        // "<b>Oi</b>" gives "Oi".
        const QString corpo = sMensagem.join(CRLF);
        m.SetBody(corpo, SemTags(corpo));
    }
    m.ClearAttachments();
    if (StreamNFe && !NomeArq.isEmpty())
        m.AddAttachment(*StreamNFe, NomeArq);
    for (const QString& a : Anexos)
        m.AddAttachmentFile(a);
    for (const QString& c : sCC)
        m.AddCC(c);
    for (const QString& c : sBCC)
        m.AddBCC(c);
    for (const QString& r : sReplyTo)
        m.AddReplyTo(r);
    m.Send();
}

} // namespace kalvo
