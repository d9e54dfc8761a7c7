#pragma once

#include "dfe/crypto/KvDFeSSLClasses.h"

namespace kalvo {

// The XML signer and schema validator over libxml2: enveloped XML-DSig signatures with our own
// canonicalisation of the signed element, digests and RSA through the facade's crypto back
// end. Every libxml2 option is given per call, so no process-wide libxml2 setting changes.
// Each schema file is compiled once and kept for the process.
class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
    using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;
    QString NomeDaClasse() const override { return QStringLiteral("TDFeSSLXmlSignLibXml2"); }

    // `docElement` receives the Signature as its last child (the root when empty);
    // `infElement` is the signed element, referenced by its `IdAttr` ("Id") attribute, or the
    // whole document when it has none. An existing signature is replaced.
    QString Assinar(const QString& ConteudoXML, const QString& docElement, const QString& infElement,
                    const QString& SignatureNode, const QString& SelectionNamespaces,
                    const QString& IdSignature, const QString& IdAttr, const QString& IdSignatureValue) override;
    bool Validar(const QString& ConteudoXML, const QString& ArqSchema, QString& MsgErro) override;
    // The digest is compared whole and the Reference URI must name the signed element's Id.
    // The document's certificate, loaded to check the signature, is unloaded afterwards.
    bool VerificarAssinatura(const QString& ConteudoXML, QString& MsgErro, const QString& infElement,
                             const QString& SignatureNode, const QString& SelectionNamespaces,
                             const QString& IdSignature, const QString& IdAttr) override;

    // Forgets the compiled schemas (tests, or a schema folder replaced while running).
    static void LimparCacheDeSchemas();
};

} // namespace kalvo
