#include "dfe/xml/KvXmlDocument.h"

#include "dfe/xml/KvXmlInterno.h"

#include <QByteArray>

namespace kalvo {

namespace {

// A copy of a libxml2 text; a failed copy is an error, not an empty value.
xmlChar* Copiar(const QString& texto)
{
    xmlChar* r = xmlStrdup(X(texto.toUtf8()));
    if (!r)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    return r;
}

} // namespace

xmlNsPtr TKvXmlNamespace::Ns() const
{
    if (!xmlNsInternal)
        throw EKvXmlException(QStringLiteral("XmlNode não pode ser nulo."));
    return xmlNsInternal;
}

QString TKvXmlNamespace::Prefixo() const
{
    return Decodificar(Ns()->prefix);
}

// The declaration keeps its place in the chain and every reference to it.
void TKvXmlNamespace::SetPrefixo(const QString& prefixo)
{
    xmlNsPtr ns = Ns();
    const QString p = prefixo.trimmed();
    xmlChar* novo = p.isEmpty() ? nullptr : Copiar(p);
    xmlFree(const_cast<xmlChar*>(ns->prefix));
    ns->prefix = novo;
}

QString TKvXmlNamespace::Content() const
{
    return Decodificar(Ns()->href);
}

void TKvXmlNamespace::SetContent(const QString& uri)
{
    xmlNsPtr ns = Ns();
    if (uri.trimmed().isEmpty())
        throw EKvXmlException(QStringLiteral("Erro Namespace não pode ser vazio ou nulo"));
    xmlChar* novo = Copiar(uri.trimmed());
    xmlFree(const_cast<xmlChar*>(ns->href));
    ns->href = novo;
}

} // namespace kalvo
