/*
 * Reads and changes one attribute of a libxml2 tree through its view object. The getters and
 * setters first pass the null check in Atributo(), and changes go through the node that owns the
 * attribute.
 */
#include "dfe/xml/KvXmlDocument.h"

#include "dfe/xml/KvXmlInterno.h"

#include <QByteArray>

namespace kalvo {

xmlAttrPtr TKvXmlAttribute::Atributo() const
{
    if (!xmlAttInternal)
        throw EKvXmlException(QStringLiteral("XmlNode não pode ser nulo."));
    return xmlAttInternal;
}

QString TKvXmlAttribute::Name() const
{
    return Decodificar(Atributo()->name);
}

void TKvXmlAttribute::SetName(const QString& nome)
{
    if (nome.trimmed().isEmpty())
        throw EKvXmlException(QStringLiteral("O nome do atributo não pode ser vazio."));
    // Copied before xmlRemoveProp below frees the old attribute, and throws early when the view
    // has none.
    const QString conteudo = Content();
    xmlNodePtr dono = FParentNode->No();
    xmlAttrPtr novo = xmlSetProp(dono, X(nome.toUtf8()), X(conteudo.toUtf8()));
    if (!novo)
        throw EKvXmlException(QStringLiteral("Erro ao adicionar atributo"));
    // Under an unchanged name xmlSetProp returns the same attribute, which must not be removed.
    if (novo != xmlAttInternal) {
        xmlRemoveProp(xmlAttInternal);
        xmlAttInternal = novo;
        novo->_private = this;
    }
}

QString TKvXmlAttribute::Content() const
{
    return DecodificarLiberando(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(Atributo())));
}

void TKvXmlAttribute::SetContent(const QString& valor)
{
    xmlAttrPtr a = Atributo();
    if (!xmlSetNsProp(FParentNode->No(), a->ns, a->name, X(valor.toUtf8())))
        throw EKvXmlException(QStringLiteral("Erro ao adicionar atributo"));
}

} // namespace kalvo
