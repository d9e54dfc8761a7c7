#pragma once

// What the document's units share: libxml2 text and error glue, the guarded parse, and the
// document's private state (a node's unit clears the root it moves).

#include "dfe/xml/KvXmlDocument.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <vector>

class QByteArray;

namespace kalvo {

const xmlChar* X(const QByteArray& b);
QString Decodificar(const xmlChar* s);
QString DecodificarLiberando(xmlChar* s);
void IniciarLibXml();
QString MensagemDoErro(const xmlError* erro);
xmlDocPtr Analisar(const QByteArray& bytes, const char* codificacao);
void LimparVistas(xmlNodePtr no);

struct TKvXmlDocument::Impl {
    xmlDocPtr doc = nullptr;
    TKvXmlNode* raiz = nullptr;
    std::vector<std::unique_ptr<TKvXmlNode>> vistas; // every view made for this document
    TKvXmlSaveOptions opcoes = xsoFormat | xsoAsXml;

    // Frees what the document owns: the tree and the nodes made but never attached.
    void LiberarTudo()
    {
        std::vector<xmlNodePtr> soltos;
        for (const auto& v : vistas)
            if (v->FXmlNode && !v->FXmlNode->parent)
                soltos.push_back(v->FXmlNode);
        for (const auto& v : vistas)
            v->Morrer();
        for (xmlNodePtr n : soltos)
            xmlFreeNode(n);
        if (doc)
            xmlFreeDoc(doc);
        doc = nullptr;
        raiz = nullptr;
    }
};

} // namespace kalvo
