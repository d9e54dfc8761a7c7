/*
 * Parses an HTML page held in memory and answers XPath questions about it for the tests. The
 * constructor builds the document tree and a query context over it. Every query goes through
 * textos, so a page that failed to parse reads as one with no matches; valida tells the two apart.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <memory>

namespace kalvo::teste {

// A report page read back by libxml2's HTML parser, queried with XPath.
class PaginaHtml {
public:
    explicit PaginaHtml(const QByteArray& bytes)
    {
        // Drops the three bytes of a UTF-8 byte order mark, so that parsing starts at the markup.
        QByteArray b = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        doc_.reset(htmlReadMemory(b.constData(), int(b.size()), "pagina.html", "UTF-8",
                                  HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
        if (doc_)
            ctx_.reset(xmlXPathNewContext(doc_.get()));
    }
    bool valida() const { return doc_ && ctx_; }

    int contar(const char* xpath) const { return int(textos(xpath).size()); }

    // The text content of every node the expression finds.
    QStringList textos(const char* xpath) const
    {
        QStringList r;
        if (!valida())
            return r;
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> o(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), ctx_.get()), xmlXPathFreeObject);
        // A malformed expression gives no object, and one that yields a number, such as
        // count(//tr), has no node set: both return an empty list.
        if (!o || !o->nodesetval)
            return r;
        for (int i = 0; i < o->nodesetval->nodeNr; ++i) {
            xmlChar* t = xmlNodeGetContent(o->nodesetval->nodeTab[i]);
            r.append(QString::fromUtf8(reinterpret_cast<const char*>(t)));
            xmlFree(t);
        }
        return r;
    }
    QString texto(const char* xpath) const
    {
        const QStringList t = textos(xpath);
        return t.isEmpty() ? QStringLiteral("<nada>") : t.first();
    }

private:
    struct LiberaDoc {
        void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
    };
    struct LiberaCtx {
        void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
    };
    // Declared before ctx_, so it is destroyed after the context that points into it.
    std::unique_ptr<xmlDoc, LiberaDoc> doc_;
    std::unique_ptr<xmlXPathContext, LiberaCtx> ctx_;
};

} // namespace kalvo::teste
