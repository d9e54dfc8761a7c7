#pragma once

// The in-memory XML document every fiscal XML is built and read on: a thin object layer over
// the libxml2 tree. The document owns its whole tree; node, attribute and namespace objects are
// views that live as long as their document (a removed node's view stays valid but refuses use).

#include "dfe/codes/EKvException.h"

#include <QFlags>
#include <QString>
#include <memory>
#include <vector>

class QByteArray;
class QDate;
class QDateTime;
class QIODevice;
class QTime;

struct _xmlAttr;
struct _xmlDoc;
struct _xmlNode;
struct _xmlNs;

namespace kalvo {

// Text of a fiscal XML: UTF-8, or the 8-bit code page when the bytes are not valid UTF-8.
QString DecodificarUtf8OuCp1252(const QByteArray& bytes);

class EKvXmlException : public EKvException {
public:
    using EKvException::EKvException;
};

// The ordinal of each value is the libxml2 node type number.
enum class TKvXmlNodeType : unsigned char {
    ntUnknown, ntElement, ntAttribute, ntText, ntCData, ntEntityRef, ntEntity, ntProcessingInstr,
    ntComment, ntDocument, ntDocType, ntDocFragment, ntNotation, ntHtmlDocument, ntDtd,
    ntElementDeclaration, ntAttributeDeclaration, ntEntityDeclaration, ntNamespaceDeclaration,
    ntXIncludeStart, ntXIncludeEnd, ntDocbDocument
};

// libxml2 save flags, each member being the flag's value.
enum TKvXmlSaveOption : int {
    xsoFormat = 1,   // indented output
    xsoNoDecl = 2,   // no XML declaration
    xsoNoEmpty = 4,  // empty elements as a start and an end tag
    xsoNoXhtml = 8,
    xsoXhtml = 16,
    xsoAsXml = 32,
    xsoAsHtml = 64,
    xsoWsNonSig = 128,
};
Q_DECLARE_FLAGS(TKvXmlSaveOptions, TKvXmlSaveOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TKvXmlSaveOptions)

class TKvXmlDocument;
class TKvXmlNode;
class TKvXmlAttribute;
class TKvXmlNamespace;

using TKvXmlNodeArray = std::vector<TKvXmlNode*>;

// Walks a list: MoveNext advances (false at the end, starting over at the next call).
template <typename TLista, typename TItem>
class TKvXMLListEnumerator {
public:
    explicit TKvXMLListEnumerator(const TLista* lista = nullptr) : FList(lista) {}
    bool MoveNext()
    {
        if (FList && FIndex < FList->Count() - 1) {
            ++FIndex;
            return true;
        }
        FIndex = -1;
        return false;
    }
    TItem* Current() const { return (FList && FIndex >= 0) ? FList->ItemAt(FIndex) : nullptr; }

private:
    const TLista* FList;
    int FIndex = -1;
};

// The children of a node, of every node kind, in document order.
class TKvXMLNodeList {
public:
    int Count() const { return int(Itens().size()); }
    TKvXmlNode* Items(int indice) const;
    TKvXmlNode* ItemAt(int indice) const { return Itens()[std::size_t(indice)]; }
    // Exact name (a prefixed name as stored); first match.
    TKvXmlNode* Find(const QString& nome) const;
    TKvXmlNodeArray FindAll(const QString& nome) const;
    // Local name, whatever the prefix.
    TKvXmlNode* FindAnyNs(const QString& nome) const;
    TKvXmlNodeArray FindAllAnyNs(const QString& nome) const;
    // Unlinks and frees the node with its tree.
    void Remove(TKvXmlNode* item);
    TKvXMLListEnumerator<TKvXMLNodeList, TKvXmlNode> GetEnumerator() const { return TKvXMLListEnumerator<TKvXMLNodeList, TKvXmlNode>(this); }
    auto begin() const { return Itens().begin(); }
    auto end() const { return Itens().end(); }

private:
    friend class TKvXmlNode;
    friend class TKvXmlDocument;
    explicit TKvXMLNodeList(TKvXmlNode* pai) : FParent(pai) {}
    // Most nodes a writer makes are never walked: their views are made when first asked for.
    const std::vector<TKvXmlNode*>& Itens() const
    {
        if (FAtrasada)
            Sincronizar();
        return FItems;
    }
    void Sincronizar() const;
    TKvXmlNode* FParent;
    mutable std::vector<TKvXmlNode*> FItems;
    mutable bool FAtrasada = false; // FItems no longer follows the tree
};

class TKvXMLAttributeList {
public:
    int Count() const { return int(FItems.size()); }
    // The first attribute of that name, or none.
    TKvXmlAttribute* Items(const QString& nome) const;
    TKvXmlAttribute* ItemAt(int indice) const { return FItems[std::size_t(indice)].get(); }
    void Remove(TKvXmlAttribute* item);
    TKvXMLListEnumerator<TKvXMLAttributeList, TKvXmlAttribute> GetEnumerator() const { return TKvXMLListEnumerator<TKvXMLAttributeList, TKvXmlAttribute>(this); }

private:
    friend class TKvXmlNode;
    explicit TKvXMLAttributeList(TKvXmlNode* pai) : FParent(pai) {}
    TKvXmlNode* FParent;
    std::vector<std::unique_ptr<TKvXmlAttribute>> FItems;
};

class TKvXMLNamespaceList {
public:
    int Count() const { return int(FItems.size()); }
    TKvXmlNamespace* Items(int indice) const;
    TKvXmlNamespace* ItemAt(int indice) const { return FItems[std::size_t(indice)].get(); }
    // Declares the namespace on the element and puts the element in it.
    TKvXmlNamespace* Add(const QString& ANamespace, const QString& APrefix = {});
    void Remove(TKvXmlNamespace* item);
    TKvXMLListEnumerator<TKvXMLNamespaceList, TKvXmlNamespace> GetEnumerator() const { return TKvXMLListEnumerator<TKvXMLNamespaceList, TKvXmlNamespace>(this); }

private:
    friend class TKvXmlNode;
    explicit TKvXMLNamespaceList(TKvXmlNode* pai) : FParent(pai) {}
    TKvXmlNode* FParent;
    std::vector<std::unique_ptr<TKvXmlNamespace>> FItems;
};

class TKvXmlNode {
public:
    ~TKvXmlNode();
    TKvXmlNode(const TKvXmlNode&) = delete;
    TKvXmlNode& operator=(const TKvXmlNode&) = delete;

    TKvXmlDocument* Document() const { return FXmlDoc; }
    // The name as stored: a prefix typed into the name stays in it.
    QString Name() const;
    void SetName(const QString& nome);
    QString LocalName() const;
    // All text below the node.
    QString Content() const;
    // Appends the value as text (escaped on output, never parsed: CDATA only through
    // TKvXmlDocument::CreateCDATA).
    void SetContent(const QString& valor);
    QString InnerXml() const;
    QString OuterXml() const;
    TKvXmlNodeType NodeType() const;

    TKvXMLNamespaceList& Namespaces() { return FNamespaceList; }
    TKvXMLNodeList& Childrens() { return FNodeList; }
    TKvXMLAttributeList& Attributes() { return FAttributeList; }
    const TKvXMLNodeList& Childrens() const { return FNodeList; }
    const TKvXMLAttributeList& Attributes() const { return FAttributeList; }

    // Replaces the first text child by the new text.
    void SetText(const QString& AContent);
    TKvXmlNode* AddChild(const QString& AName, const QString& ANamespace = {}, const QString& APrefix = {});
    // Appends as last child; a node of another document is copied into this one.
    void AppendChild(TKvXmlNode* ANode);
    // Every element of the fragment, deep-copied, appended in order (other node kinds dropped).
    void ImportXml(const QString& AXmlString);
    void SetAttribute(const QString& AName, const QString& AContent);
    // Declares a namespace (an empty prefix is the default one); the element stays where it is.
    TKvXmlNamespace* SetNamespace(const QString& AHref, const QString& APrefix = {});

    bool GetNextChild(TKvXmlNode*& filho);
    bool GetNextAttribute(TKvXmlAttribute*& atributo);
    bool GetNextNamespace(TKvXmlNamespace*& ns);

    QString AsString() const { return Content(); }
    int AsInteger() const;
    double AsDouble() const;
    QDateTime AsDateTime(const QString& Format) const;
    QDate AsDate(const QString& Format) const;
    QTime AsTime(const QString& Format) const;

    // Tells the readers that a decimal kept here is written as digits with implied decimals.
    bool FloatIsIntString = false;

private:
    friend class TKvXmlDocument;
    friend class TKvXMLNodeList;
    friend class TKvXMLAttributeList;
    friend class TKvXMLNamespaceList;
    friend class TKvXmlAttribute;
    friend class TKvXmlNamespace;
    TKvXmlNode(TKvXmlDocument* doc, _xmlNode* no);
    _xmlNode* No() const; // throws on a removed node
    void Morrer();
    TKvXmlAttribute* EnvolverAtributo(_xmlAttr* atributo);
    TKvXmlNamespace* EnvolverNamespace(_xmlNs* ns);

    _xmlNode* FXmlNode;
    TKvXmlDocument* FXmlDoc;
    TKvXMLNamespaceList FNamespaceList;
    TKvXMLNodeList FNodeList;
    TKvXMLAttributeList FAttributeList;
    TKvXMLListEnumerator<TKvXMLNamespaceList, TKvXmlNamespace> FNamespaceEnumerator;
    TKvXMLListEnumerator<TKvXMLNodeList, TKvXmlNode> FChildEnumerator;
    TKvXMLListEnumerator<TKvXMLAttributeList, TKvXmlAttribute> FAttributeEnumerator;
};

class TKvXmlAttribute {
public:
    TKvXmlNode* ParentNode() const { return FParentNode; }
    QString Name() const;
    void SetName(const QString& nome);
    QString Content() const;
    void SetContent(const QString& valor);

private:
    friend class TKvXmlNode;
    friend class TKvXMLAttributeList;
    TKvXmlAttribute(TKvXmlNode* pai, _xmlAttr* atributo) : FParentNode(pai), xmlAttInternal(atributo) {}
    _xmlAttr* Atributo() const;
    TKvXmlNode* FParentNode;
    _xmlAttr* xmlAttInternal;
};

class TKvXmlNamespace {
public:
    TKvXmlNode* ParentNode() const { return FParentNode; }
    QString Prefixo() const;
    void SetPrefixo(const QString& prefixo);
    QString Content() const; // the namespace URI
    void SetContent(const QString& uri);

private:
    friend class TKvXmlNode;
    friend class TKvXMLNamespaceList;
    TKvXmlNamespace(TKvXmlNode* pai, _xmlNs* ns) : FParentNode(pai), xmlNsInternal(ns) {}
    _xmlNs* Ns() const;
    TKvXmlNode* FParentNode;
    _xmlNs* xmlNsInternal;
};

class TKvXmlDocument {
public:
    // A new XML 1.0 document, indented and with a declaration; with a name, it gets that root.
    explicit TKvXmlDocument(const QString& AName = {}, const QString& ANamespace = {}, const QString& APrefix = {});
    ~TKvXmlDocument();
    TKvXmlDocument(const TKvXmlDocument&) = delete;
    TKvXmlDocument& operator=(const TKvXmlDocument&) = delete;

    TKvXmlNode* CreateElement(const QString& AName, const QString& ANamespace = {}, const QString& APrefix = {});
    // The same without namespace, from the name's UTF-8 bytes.
    TKvXmlNode* CreateElementUtf8(const char* AName, qsizetype ATamanho);
    TKvXmlNode* CreateCDATA(const QString& AContent);

    QString Name() const;
    TKvXmlNode* Root() const;
    // The previous root and its tree are freed.
    void SetRoot(TKvXmlNode* no);
    void Clear();

    TKvXmlSaveOptions SaveOptions() const;
    void SetSaveOptions(TKvXmlSaveOptions opcoes);

    // Bytes are decoded by their XML declaration; a QString is taken as it stands. A document
    // with a DOCTYPE is refused; on any failure the current document stays as it was.
    void LoadFromXml(const QByteArray& AXmlDocument);
    void LoadFromXml(const QString& AXmlDocument);
    void LoadFromFile(const QString& AFilename);
    void LoadFromStream(QIODevice& AStream);

    QString Xml() const;
    QByteArray XmlUtf8() const;
    void SaveToFile(const QString& AFilename) const;
    void SaveToStream(QIODevice& AStream) const;

private:
    friend class TKvXmlNode;
    friend class TKvXMLNodeList;
    struct Impl;
    TKvXmlNode* Envolver(_xmlNode* no);
    TKvXmlNode* NovoElemento(const char* nome, qsizetype tamanho);
    void Liberar(_xmlNode* no);
    void Adotar(_xmlDoc* novo);
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
