/*
 * Owns a libxml2 document and hands out view objects for its nodes, creating, loading, replacing
 * and saving the tree. Each view is tied to its node through the node's `_private` pointer, so
 * Envolver returns one view per node and Liberar must end the views before the nodes are freed.
 * Loading parses into a new document first and Adotar then swaps it in, while new elements stay
 * detached until placed in the tree. Saving tries the one-pass writer and falls back to libxml2
 * when that writer meets something it does not handle.
 */
#include "dfe/xml/KvXmlDocument.h"

#include "base/Arquivos.h"
#include "base/Cp1252.h"
#include "dfe/xml/KvXmlInterno.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstring>

namespace kalvo {

namespace {

// A document of elements, text and CDATA saved on one line (the typed writers' options), written
// in one pass as libxml2's saving writes it. What this pass does not write (other options, other
// node kinds, a quote in a namespace, a non-ASCII attribute, "]]>" in a CDATA section) is left to
// libxml2.
class EscritaEmLinha {
public:
    // `saida` is assigned only on success; on a false return the partial text is dropped and the
    // caller can go to libxml2 with nothing to undo.
    static bool Escrever(xmlDocPtr doc, TKvXmlSaveOptions opcoes, qsizetype reserva, QByteArray& saida)
    {
        // Only xsoNoEmpty and xsoAsXml may accompany the required xsoNoDecl; any other option bit,
        // or a DTD, refuses the document before work starts.
        if ((opcoes & ~TKvXmlSaveOptions(xsoNoDecl | xsoNoEmpty | xsoAsXml)) || !(opcoes & xsoNoDecl) || doc->intSubset
            || doc->extSubset)
            return false;
        EscritaEmLinha e(opcoes & xsoNoEmpty, reserva);
        for (xmlNodePtr f = doc->children; f; f = f->next) {
            if (f->type != XML_ELEMENT_NODE || !e.Elemento(f))
                return false;
            // A line feed follows each top-level node, to match the bytes libxml2 would give.
            e.Por("\n", 1);
        }
        e.FSaida.resize(e.FTamanho);
        saida = std::move(e.FSaida);
        return true;
    }

private:
    EscritaEmLinha(bool semVazios, qsizetype reserva) : FSemVazios(semVazios) { FSaida.resize(qMax<qsizetype>(reserva, 4096)); }

    void Por(const char* p, qsizetype n)
    {
        // FSaida.size() is the room available and FTamanho the part written; doubling keeps copies
        // few, and a piece larger than that gets exactly what it needs.
        if (FTamanho + n > FSaida.size())
            FSaida.resize(qMax(FSaida.size() * 2, FTamanho + n));
        memcpy(FSaida.data() + FTamanho, p, size_t(n));
        FTamanho += n;
    }
    void Por(const xmlChar* p) { Por(reinterpret_cast<const char*>(p), qsizetype(strlen(reinterpret_cast<const char*>(p)))); }

    // Runs without markup in one copy, each marker by its reference.
    template <typename Troca>
    void Escapar(const xmlChar* p, Troca&& troca)
    {
        // For "a<b" this copies "a", then "&lt;", and the copy after the loop writes "b".
        const xmlChar* inicio = p;
        for (; *p; ++p) {
            const char* ref = troca(*p);
            if (!ref)
                continue;
            Por(reinterpret_cast<const char*>(inicio), p - inicio);
            Por(ref, qsizetype(strlen(ref)));
            inicio = p + 1;
        }
        Por(reinterpret_cast<const char*>(inicio), p - inicio);
    }

    static const char* NoTexto(xmlChar c)
    {
        switch (c) {
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '&': return "&amp;";
        // A parser turns a bare carriage return into a line feed, so only the reference survives
        // reading back.
        case '\r': return "&#13;";
        default: return nullptr;
        }
    }
    static const char* NoAtributo(xmlChar c)
    {
        switch (c) {
        // Line feeds and tabs left bare in an attribute would be read back as blanks.
        case '\n': return "&#10;";
        case '\r': return "&#13;";
        case '\t': return "&#9;";
        case '"': return "&quot;";
        default: return NoTexto(c);
        }
    }

    void Nome(xmlNodePtr no)
    {
        if (no->ns && no->ns->prefix) {
            Por(no->ns->prefix);
            Por(":", 1);
        }
        Por(no->name);
    }

    // Returns false as soon as something in the subtree is not handled, possibly after writing
    // part of it; each caller must pass the false upwards.
    bool Elemento(xmlNodePtr no)
    {
        Por("<", 1);
        Nome(no);
        for (xmlNsPtr ns = no->nsDef; ns; ns = ns->next) {
            if (ns->type != XML_LOCAL_NAMESPACE || !ns->href || xmlStrEqual(ns->prefix, BAD_CAST "xml"))
                return false;
            if (xmlStrchr(ns->href, '"') || xmlStrchr(ns->href, '\''))
                return false;
            if (ns->prefix) {
                Por(" xmlns:", 7);
                Por(ns->prefix);
            } else {
                Por(" xmlns", 6);
            }
            Por("=\"", 2);
            Por(ns->href);
            Por("\"", 1);
        }
        for (xmlAttrPtr a = no->properties; a; a = a->next) {
            Por(" ", 1);
            if (a->ns && a->ns->prefix) {
                Por(a->ns->prefix);
                Por(":", 1);
            }
            Por(a->name);
            Por("=\"", 2);
            for (xmlNodePtr t = a->children; t; t = t->next) {
                if (t->type != XML_TEXT_NODE || !t->content)
                    return false;
                for (const xmlChar* c = t->content; *c; ++c)
                    if (*c >= 0x80)
                        return false;
                Escapar(t->content, NoAtributo);
            }
            Por("\"", 1);
        }
        if (!no->children) {
            // Without xsoNoEmpty a childless element takes the short form; with it the start and
            // end tags are both written.
            if (!FSemVazios) {
                Por("/>", 2);
                return true;
            }
            Por("></", 3);
        } else {
            Por(">", 1);
            for (xmlNodePtr f = no->children; f; f = f->next)
                if (!Filho(f))
                    return false;
            Por("</", 2);
        }
        Nome(no);
        Por(">", 1);
        return true;
    }

    bool Filho(xmlNodePtr no)
    {
        switch (no->type) {
        case XML_ELEMENT_NODE:
            return Elemento(no);
        case XML_TEXT_NODE:
            if (xmlStrEqual(no->name, BAD_CAST "textnoenc")) // text written without escapes
                return false;
            if (no->content)
                Escapar(no->content, NoTexto);
            return true;
        case XML_CDATA_SECTION_NODE:
            // This sequence would close the section early if written as it is.
            if (no->content && strstr(reinterpret_cast<const char*>(no->content), "]]>"))
                return false;
            Por("<![CDATA[", 9);
            if (no->content)
                Por(no->content);
            Por("]]>", 3);
            return true;
        default:
            return false;
        }
    }

    const bool FSemVazios;
    QByteArray FSaida;
    qsizetype FTamanho = 0;
};

} // namespace

// One invalid UTF-8 sequence makes the whole input read as CP1252, so the two are never mixed in
// one text. The assignment to `r` runs the decoder, which is why hasError() is asked only
// afterwards.
QString DecodificarUtf8OuCp1252(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString r = utf8(bytes);
    return utf8.hasError() ? DeCp1252(bytes) : r;
}

TKvXmlDocument::TKvXmlDocument(const QString& AName, const QString& ANamespace, const QString& APrefix)
    : d(std::make_unique<Impl>())
{
    IniciarLibXml();
    d->doc = xmlNewDoc(BAD_CAST "1.0");
    if (!d->doc)
        throw EKvXmlException(QStringLiteral("Não foi possível carregar a biblioteca LibXml2."));
    // Names kept once per document, as a parsed document keeps them, not copied per node.
    d->doc->dict = xmlDictCreate();
    if (!AName.isEmpty())
        SetRoot(CreateElement(AName, ANamespace, APrefix));
}

TKvXmlDocument::~TKvXmlDocument()
{
    d->LiberarTudo();
}

// A second call for the same node returns the first view, so pointers held by callers stay equal
// and no state is split between two views.
TKvXmlNode* TKvXmlDocument::Envolver(xmlNodePtr no)
{
    if (!no)
        return nullptr;
    if (no->_private)
        return static_cast<TKvXmlNode*>(no->_private);
    auto* vista = new (d->NovaVista()) TKvXmlNode(this, no);
    no->_private = vista;
    if (no->type == XML_ELEMENT_NODE) {
        for (xmlNsPtr ns = no->nsDef; ns; ns = ns->next)
            vista->EnvolverNamespace(ns);
        for (xmlAttrPtr a = no->properties; a; a = a->next)
            vista->EnvolverAtributo(a);
    }
    // The list of children is made when first read; until then appending needs no list.
    vista->FNodeList.FAtrasada = true;
    return vista;
}

// `no` must not be null. Views end before xmlFreeNode releases the memory they point to; the
// parent's FNodeList is not touched here, so the caller has to drop the entry if there is one.
void TKvXmlDocument::Liberar(xmlNodePtr no)
{
    struct Matar {
        static void Arvore(xmlNodePtr n)
        {
            // Walks a sibling list, so it is started on the children; starting it on `no` would
            // also end the views of its siblings.
            for (; n; n = n->next) {
                if (n->_private)
                    static_cast<TKvXmlNode*>(n->_private)->Morrer();
                // The children of an entity reference belong to the entity's declaration, not to
                // this subtree.
                if (n->type != XML_ENTITY_REF_NODE)
                    Arvore(n->children);
            }
        }
    };
    if (d->raiz && d->raiz->FXmlNode == no)
        d->raiz = nullptr;
    if (no->_private)
        static_cast<TKvXmlNode*>(no->_private)->Morrer();
    if (no->type != XML_ENTITY_REF_NODE)
        Matar::Arvore(no->children);
    xmlUnlinkNode(no);
    xmlFreeNode(no);
}

TKvXmlNode* TKvXmlDocument::NovoElemento(const char* nome, qsizetype tamanho)
{
    const xmlChar* guardado = xmlDictLookup(d->doc->dict, X(nome), int(tamanho));
    xmlNodePtr no = guardado ? xmlNewDocNode(d->doc, nullptr, guardado, nullptr) : nullptr;
    if (!no)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    return Envolver(no);
}

TKvXmlNode* TKvXmlDocument::CreateElement(const QString& AName, const QString& ANamespace, const QString& APrefix)
{
    if (AName.trimmed().isEmpty())
        throw EKvXmlException(QStringLiteral("O nome do nó não pode ser vazio."));
    TextoUtf8 nome(AName);
    TKvXmlNode* vista = NovoElemento(nome.dados(), nome.tamanho());
    if (!ANamespace.trimmed().isEmpty())
        vista->SetNamespace(ANamespace, APrefix);
    return vista;
}

TKvXmlNode* TKvXmlDocument::CreateElementUtf8(const char* AName, qsizetype ATamanho)
{
    ATamanho = qsizetype(qstrnlen(AName, size_t(ATamanho))); // a name ends at its first NUL, as a C string
    bool vazio = true, ascii = true;
    for (qsizetype i = 0; i < ATamanho; ++i) {
        const auto c = static_cast<unsigned char>(AName[i]);
        ascii = ascii && c < 0x80;
        vazio = vazio && (c == ' ' || (c >= '\t' && c <= '\r')); // the blanks trimmed() drops
    }
    // Blanks beyond ASCII, such as U+00A0, can only be recognised after decoding.
    if (!ascii)
        vazio = QString::fromUtf8(AName, ATamanho).trimmed().isEmpty();
    if (vazio)
        throw EKvXmlException(QStringLiteral("O nome do nó não pode ser vazio."));
    return NovoElemento(AName, ATamanho);
}

TKvXmlNode* TKvXmlDocument::CreateCDATA(const QString& AContent)
{
    const QByteArray u = AContent.toUtf8();
    xmlNodePtr no = xmlNewCDataBlock(d->doc, X(u), int(u.size()));
    if (!no)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    return Envolver(no);
}

QString TKvXmlDocument::Name() const
{
    return QString::fromUtf8(d->doc->name);
}

TKvXmlNode* TKvXmlDocument::Root() const
{
    return d->raiz;
}

// A node of another document is copied in depth, so Root() then gives a new view and `no` stays
// with its own document; a node of this document is moved. Null, or a view without a node, clears
// the document.
void TKvXmlDocument::SetRoot(TKvXmlNode* no)
{
    if (!no || !no->FXmlNode) {
        Clear();
        return;
    }
    xmlNodePtr n = no->FXmlNode;
    if (no->FXmlDoc != this) {
        n = xmlDocCopyNode(n, d->doc, 1);
        if (!n)
            throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
        // Must precede Envolver(n), which takes any non-null `_private` for an existing view.
        LimparVistas(n);
    } else if (no == d->raiz) {
        return;
    } else if (n->parent && n->parent->_private && n->parent->type == XML_ELEMENT_NODE) {
        // The old parent's list holds pointers to views and would otherwise keep listing the moved
        // node.
        auto& irmaos = static_cast<TKvXmlNode*>(n->parent->_private)->FNodeList.FItems;
        irmaos.erase(std::remove(irmaos.begin(), irmaos.end(), no), irmaos.end());
    }
    // Detached before the old root is freed, so a node taken from inside that root survives.
    xmlUnlinkNode(n);
    xmlNodePtr antiga = xmlDocSetRootElement(d->doc, n);
    if (antiga && antiga != n) {
        d->raiz = nullptr;
        Liberar(antiga);
    }
    d->raiz = Envolver(n);
}

void TKvXmlDocument::Clear()
{
    if (d->raiz && d->raiz->FXmlNode)
        Liberar(d->raiz->FXmlNode);
    d->raiz = nullptr;
    d->DevolverVistasMortas();
}

TKvXmlSaveOptions TKvXmlDocument::SaveOptions() const
{
    return d->opcoes;
}

void TKvXmlDocument::SetSaveOptions(TKvXmlSaveOptions opcoes)
{
    d->opcoes = opcoes;
}

// Takes ownership of `novo`, freeing it when it has no root element. That check comes before
// LiberarTudo(), so such a failure leaves the current document as it was.
void TKvXmlDocument::Adotar(xmlDocPtr novo)
{
    xmlNodePtr raiz = xmlDocGetRootElement(novo);
    if (!raiz) {
        xmlFreeDoc(novo);
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    }
    d->LiberarTudo();
    d->doc = novo;
    d->raiz = Envolver(raiz);
    // A loaded tree is read, not written: every view is made now, so reading changes nothing.
    struct Todos {
        static void Envolver(const TKvXmlNode* v)
        {
            for (const TKvXmlNode* f : v->Childrens())
                Envolver(f);
        }
    };
    // Calling Childrens() at each level makes the lists that Envolver left for later.
    Todos::Envolver(d->raiz);
}

void TKvXmlDocument::LoadFromXml(const QByteArray& AXmlDocument)
{
    Adotar(Analisar(AXmlDocument, nullptr));
}

void TKvXmlDocument::LoadFromXml(const QString& AXmlDocument)
{
    // The text is already decoded: its declaration no longer says how its bytes are written.
    Adotar(Analisar(AXmlDocument.toUtf8(), "UTF-8"));
}

void TKvXmlDocument::LoadFromFile(const QString& AFilename)
{
    QFile arquivo(AFilename);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKvXmlException(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(AFilename));
    LoadFromXml(arquivo.readAll());
}

void TKvXmlDocument::LoadFromStream(QIODevice& AStream)
{
    LoadFromXml(AStream.readAll());
}

bool EscreverEmUmaPassada(xmlDocPtr doc, TKvXmlSaveOptions opcoes, qsizetype reserva, QByteArray& saida)
{
    return EscritaEmLinha::Escrever(doc, opcoes, reserva, saida);
}

QByteArray SalvarPelaLibXml2(xmlDocPtr doc, TKvXmlSaveOptions opcoes)
{
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buf(xmlBufferCreate(), xmlBufferFree);
    xmlSaveCtxtPtr salvar = buf ? xmlSaveToBuffer(buf.get(), "UTF-8", int(opcoes)) : nullptr;
    if (!salvar)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    const long r = xmlSaveDoc(salvar, doc);
    // xmlSaveClose is evaluated first, so the context is released even when saving failed; it also
    // flushes the output, so the buffer may be read only after it.
    if (xmlSaveClose(salvar) < 0 || r < 0)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    return QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buf.get())), xmlBufferLength(buf.get()));
}

QByteArray TKvXmlDocument::XmlUtf8() const
{
    QByteArray direto;
    // Reserves an eighth more than the last result, so 80000 bytes last time ask for 90000 now and
    // similar documents are written without regrowing the buffer.
    if (EscreverEmUmaPassada(d->doc, d->opcoes, d->ultimoTamanho + d->ultimoTamanho / 8, direto)) {
        d->ultimoTamanho = direto.size();
        return direto;
    }
    return SalvarPelaLibXml2(d->doc, d->opcoes);
}

QString TKvXmlDocument::Xml() const
{
    return QString::fromUtf8(XmlUtf8());
}

void TKvXmlDocument::SaveToFile(const QString& AFilename) const
{
    // The whole text is made before the file is touched, so a failure while saving the tree leaves
    // the file alone.
    SubstituirArquivo(AFilename, XmlUtf8());
}

void TKvXmlDocument::SaveToStream(QIODevice& AStream) const
{
    const QByteArray bytes = XmlUtf8();
    // A short write counts as a failure, not just an error return.
    if (AStream.write(bytes) != bytes.size())
        throw EKvXmlException(QStringLiteral("Não foi possível gravar o XML: %1").arg(AStream.errorString()));
}

} // namespace kalvo
