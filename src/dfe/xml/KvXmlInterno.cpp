#include "dfe/xml/KvXmlInterno.h"

#include <QByteArray>

#include <libxml/parser.h>

#include <mutex>

namespace kalvo {

namespace {

const QString DoctypeRecusado = QStringLiteral(
    "Documento XML com declaração DOCTYPE não é aceito: documentos fiscais não usam DTD.");

} // namespace

const xmlChar* X(const QByteArray& b) { return reinterpret_cast<const xmlChar*>(b.constData()); }

QString Decodificar(const xmlChar* s)
{
    return s ? DecodificarUtf8OuCp1252(QByteArray(reinterpret_cast<const char*>(s))) : QString();
}

QString DecodificarLiberando(xmlChar* s)
{
    QString r = Decodificar(s);
    xmlFree(s);
    return r;
}

void IniciarLibXml()
{
    static std::once_flag iniciada;
    std::call_once(iniciada, [] { xmlInitParser(); });
}

QString MensagemDoErro(const xmlError* erro)
{
    // The parser's own words stay (in English) after ours, for whoever fixes the file.
    const QString m = erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : QString();
    if (m.isEmpty())
        return QStringLiteral("XML inválido.");
    return erro->line > 0 ? QStringLiteral("XML inválido na linha %1: %2").arg(erro->line).arg(m)
                          : QStringLiteral("XML inválido: %1").arg(m);
}

// Parses with options of this call alone: no network, no entity substitution, no DTD loading,
// errors kept quiet in the parser context. Any DOCTYPE stops the parse before its subset is
// read, so neither external nor internal entities can get in.
xmlDocPtr Analisar(const QByteArray& bytes, const char* codificacao)
{
    IniciarLibXml();
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt)
        throw EKvXmlException(QStringLiteral("Não foi possível carregar a biblioteca LibXml2."));
    ctxt->sax->serror = [](void*, xmlErrorPtr) {};
    ctxt->sax->internalSubset = [](void* contexto, const xmlChar*, const xmlChar*, const xmlChar*) {
        xmlStopParser(static_cast<xmlParserCtxtPtr>(contexto));
    };
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), nullptr, codificacao,
                                      XML_PARSE_NONET);
    if (ctxt->errNo == XML_ERR_USER_STOP) {
        if (doc)
            xmlFreeDoc(doc);
        throw EKvXmlException(DoctypeRecusado);
    }
    if (!doc)
        throw EKvXmlException(MensagemDoErro(xmlCtxtGetLastError(ctxt.get())));
    return doc;
}

// Copies carry no views of the original.
void LimparVistas(xmlNodePtr no)
{
    for (; no; no = no->next) {
        no->_private = nullptr;
        if (no->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr a = no->properties; a; a = a->next)
                a->_private = nullptr;
            for (xmlNsPtr ns = no->nsDef; ns; ns = ns->next)
                ns->_private = nullptr;
        }
        if (no->type != XML_ENTITY_REF_NODE)
            LimparVistas(no->children);
    }
}

} // namespace kalvo
