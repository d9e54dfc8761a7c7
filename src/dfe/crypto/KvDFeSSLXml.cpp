/*
 * Signs, validates and verifies XML by forwarding to the back end held in d->XmlSign. Signing
 * first offers a copy of the text to an optional hook, whose changed copy is returned in place of
 * the back end's result; otherwise the back end signs and the caller's XML declaration is put back
 * if it changed. Validation requires a schema file that exists, and both checks clear the caller's
 * message before passing it on.
 */
#include "dfe/crypto/KvDFeSSLInterno.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeUtilXml.h"

#include <QFileInfo>

namespace kalvo {

QString TDFeSSL::Assinar(const QString& ConteudoXML, const QString& docElement, const QString& infElement,
                         const QString& SignatureNode, const QString& SelectionNamespaces, const QString& IdSignature,
                         const QString& IdAttr, const QString& IdSignatureValue)
{
    const QString declaracao = DeclaracaoXml(ConteudoXML);
    if (AntesDeAssinar) {
        QString copia = ConteudoXML;
        // Any change the hook makes to the copy counts as the finished result: it is returned at
        // once, with neither the back end nor the declaration repair below applied to it.
        AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
        if (copia != ConteudoXML)
            return copia;
    }
    QString r = d->XmlSign->Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces,
                                    IdSignature, IdAttr, IdSignatureValue);
    // The signed text keeps the caller's own declaration.
    if (!declaracao.isEmpty() && DeclaracaoXml(r) != declaracao)
        r = declaracao + SemDeclaracaoXml(r);
    return r;
}

bool TDFeSSL::Validar(const QString& ConteudoXML, const QString& ArqSchema, QString& MsgErro)
{
    if (ArqSchema.isEmpty())
        throw EKvDFeException(QStringLiteral("Arquivo de Schema não especificado"));
    if (!QFileInfo::exists(ArqSchema))
        throw EKvDFeException(QStringLiteral("Arquivo \r\n") + ArqSchema + QStringLiteral("\r\nNão encontrado"));
    MsgErro.clear();
    return d->XmlSign->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const QString& ConteudoXML, QString& MsgErro, const QString& infElement,
                                  const QString& SignatureNode, const QString& SelectionNamespaces,
                                  const QString& IdSignature, const QString& IdAttr)
{
    MsgErro.clear();
    return d->XmlSign->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode, SelectionNamespaces,
                                           IdSignature, IdAttr);
}

} // namespace kalvo
