/*
 * Looks up, indexes and removes the child, attribute and namespace views of a node, keeping each
 * list in step with the libxml2 tree. Child lists are filled lazily: one marked as late is rebuilt
 * from the tree the next time it is read. Removal acts on both sides, the list entry and the
 * libxml2 object behind it. Attribute and namespace lists own their views, so a removed one is
 * destroyed, while child views belong to the document and outlive their entry.
 */
#include "dfe/xml/KvXmlDocument.h"

#include "dfe/xml/KvXmlInterno.h"

#include <algorithm>

namespace kalvo {

namespace {

// A namespace declaration leaves the tree: nothing below may still point at it.
void EsquecerNamespace(xmlNodePtr no, xmlNsPtr ns)
{
    for (; no; no = no->next) {
        if (no->ns == ns)
            no->ns = nullptr;
        if (no->type == XML_ELEMENT_NODE)
            for (xmlAttrPtr a = no->properties; a; a = a->next)
                if (a->ns == ns)
                    a->ns = nullptr;
        // The children pointer of an entity reference leads to the entity's declaration, outside
        // this subtree.
        if (no->type != XML_ENTITY_REF_NODE)
            EsquecerNamespace(no->children, ns);
    }
}

template <typename T>
auto Procurar(std::vector<T>& itens, const void* item)
{
    // Compares addresses only, so a pointer that is not in the list is never dereferenced.
    return std::find_if(itens.begin(), itens.end(), [item](const auto& i) { return &*i == item; });
}

} // namespace

void TKvXMLNodeList::Sincronizar() const
{
    FAtrasada = false;
    FItems.clear();
    // Read directly because No() throws on a removed node; here such a node just gets an empty
    // list.
    const xmlNodePtr no = FParent->FXmlNode;
    if (!no || no->type == XML_ENTITY_REF_NODE)
        return;
    for (xmlNodePtr f = no->children; f; f = f->next)
        FItems.push_back(FParent->FXmlDoc->Envolver(f));
}

TKvXmlNode* TKvXMLNodeList::Items(int indice) const
{
    if (indice < 0 || indice >= Count())
        throw EKvXmlException(QStringLiteral("Índice fora da lista: %1").arg(indice));
    return ItemAt(indice);
}

TKvXmlNode* TKvXMLNodeList::Find(const QString& nome) const
{
    for (TKvXmlNode* n : Itens())
        if (n->Name() == nome)
            return n;
    return nullptr;
}

TKvXmlNodeArray TKvXMLNodeList::FindAll(const QString& nome) const
{
    TKvXmlNodeArray r;
    for (TKvXmlNode* n : Itens())
        if (n->Name() == nome)
            r.push_back(n);
    return r;
}

TKvXmlNode* TKvXMLNodeList::FindAnyNs(const QString& nome) const
{
    for (TKvXmlNode* n : Itens())
        if (n->LocalName() == nome)
            return n;
    return nullptr;
}

TKvXmlNodeArray TKvXMLNodeList::FindAllAnyNs(const QString& nome) const
{
    TKvXmlNodeArray r;
    for (TKvXmlNode* n : Itens())
        if (n->LocalName() == nome)
            r.push_back(n);
    return r;
}

void TKvXMLNodeList::Remove(TKvXmlNode* item)
{
    // Called for its side effect: a late list must be rebuilt before FItems is searched directly.
    Itens();
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end())
        throw EKvXmlException(QStringLiteral("Item não se encontra na lista."));
    FItems.erase(it);
    FParent->FXmlDoc->Liberar(item->No());
}

TKvXmlAttribute* TKvXMLAttributeList::Items(const QString& nome) const
{
    for (const auto& a : FItems)
        if (a->xmlAttInternal && a->Name() == nome)
            return a.get();
    return nullptr;
}

void TKvXMLAttributeList::Remove(TKvXmlAttribute* item)
{
    const auto it = Procurar(FItems, item);
    if (it == FItems.end())
        throw EKvXmlException(QStringLiteral("Item não se encontra na lista."));
    // Must precede the erase, which destroys item and with it the pointer to the attribute.
    if (item->xmlAttInternal)
        xmlRemoveProp(item->xmlAttInternal);
    FItems.erase(it);
}

TKvXmlNamespace* TKvXMLNamespaceList::Items(int indice) const
{
    if (indice < 0 || indice >= Count())
        throw EKvXmlException(QStringLiteral("Índice fora da lista: %1").arg(indice));
    return ItemAt(indice);
}

TKvXmlNamespace* TKvXMLNamespaceList::Add(const QString& ANamespace, const QString& APrefix)
{
    TKvXmlNamespace* ns = FParent->SetNamespace(ANamespace, APrefix);
    xmlSetNs(FParent->No(), ns->Ns());
    return ns;
}

void TKvXMLNamespaceList::Remove(TKvXmlNamespace* item)
{
    const auto it = Procurar(FItems, item);
    if (it == FItems.end())
        throw EKvXmlException(QStringLiteral("Item não se encontra na lista."));
    if (xmlNsPtr ns = item->xmlNsInternal) {
        xmlNodePtr no = FParent->No();
        // Follows the links themselves, so the first declaration needs no special case: removing B
        // from A, B, C stops at A's next and sets it to C.
        xmlNsPtr* elo = &no->nsDef;
        while (*elo && *elo != ns)
            elo = &(*elo)->next;
        if (*elo)
            *elo = ns->next;
        ns->next = nullptr;
        // The element and its attributes are handled here because EsquecerNamespace also walks the
        // siblings of the node it is given.
        if (no->ns == ns)
            no->ns = nullptr;
        for (xmlAttrPtr a = no->properties; a; a = a->next)
            if (a->ns == ns)
                a->ns = nullptr;
        EsquecerNamespace(no->children, ns);
        xmlFreeNs(ns);
    }
    FItems.erase(it);
}

} // namespace kalvo
