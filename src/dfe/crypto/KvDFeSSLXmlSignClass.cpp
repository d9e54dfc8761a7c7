/*
 * Supplies the defaults for XML signing back ends: signing, validating and verifying all refuse
 * here with an error that carries NomeDaClasse(), so a back end must override the ones it
 * supports. DigestDaAssinatura does real work: it finds the algorithm name in the SignatureMethod
 * tag by plain text search and maps it to a TSSLDgst value, raising when the name is absent or not
 * one of the three it knows.
 */
#include "dfe/crypto/KvDFeSSLClasses.h"
#include "dfe/crypto/KvDFeSSLClassesInterno.h"

#include "dfe/codes/KvDFeException.h"

namespace kalvo {

TDFeSSLXmlSignClass::TDFeSSLXmlSignClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

TDFeSSLXmlSignClass::~TDFeSSLXmlSignClass() = default;

QString TDFeSSLXmlSignClass::Assinar(const QString&, const QString&, const QString&, const QString&,
                                     const QString&, const QString&, const QString&, const QString&)
{
    throw EKvDFeException(NomeDaClasse() + QStringLiteral(".Assinar, não implementado"));
}

bool TDFeSSLXmlSignClass::Validar(const QString&, const QString&, QString&)
{
    // No return follows this call, so the function relies on Recusar never coming back.
    Recusar("Validar", "não suportado", NomeDaClasse());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const QString&, QString&, const QString&, const QString&,
                                              const QString&, const QString&, const QString&)
{
    Recusar("ValidarAssinatura", "não suportado", NomeDaClasse());
}

TSSLDgst TDFeSSLXmlSignClass::DigestDaAssinatura(const QString& XmlAssinatura)
{
    const qsizetype metodo = XmlAssinatura.indexOf(QLatin1String("SignatureMethod"));
    // Only the SignatureMethod tag itself: the transforms after it name xmldsig URIs too.
    const qsizetype fimTag = metodo < 0 ? -1 : XmlAssinatura.indexOf(QLatin1Char('>'), metodo);
    // Without a closing '>' the length -1 takes the rest of the text; without the tag the piece is
    // empty, no prefix matches and the empty name raises below.
    const QString resto = metodo < 0 ? QString() : XmlAssinatura.mid(metodo, fimTag < 0 ? -1 : fimTag - metodo);
    QString nome;
    for (const char* ns : {"http://www.w3.org/2000/09/xmldsig#", "http://www.w3.org/2001/04/xmldsig-more#"}) {
        const qsizetype p = resto.indexOf(QLatin1String(ns));
        if (p < 0)
            continue;
        const qsizetype inicio = p + qsizetype(qstrlen(ns));
        qsizetype fim = inicio;
        while (fim < resto.size() && resto[fim] != QLatin1Char('"') && resto[fim] != QLatin1Char('\''))
            ++fim;
        // The name runs from after the '#' to the next quote of either kind, so
        // xmldsig-more#RSA-SHA256 yields rsa-sha256.
        nome = resto.mid(inicio, fim - inicio).toLower();
        break;
    }
    if (nome.isEmpty())
        throw EKvDFeException(QStringLiteral("Não foi possivel recuperar o \"Digest Algorithm\" do XML"));
    if (nome == QLatin1String("rsa-sha1"))
        return TSSLDgst::dgstSHA1;
    if (nome == QLatin1String("rsa-sha256"))
        return TSSLDgst::dgstSHA256;
    if (nome == QLatin1String("rsa-sha512"))
        return TSSLDgst::dgstSHA512;
    throw EKvDFeException(QStringLiteral("Digest Algorithm, \"%1\" não suportado").arg(nome));
}

} // namespace kalvo
