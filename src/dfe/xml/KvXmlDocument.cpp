#include "dfe/xml/KvXmlDocument.h"

#include "base/Arquivos.h"
#include "base/Cp1252.h"
#include "base/TextoBR.h"
#include "dfe/xml/KvDFeDataHora.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <mutex>

namespace kalvo {

namespace {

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
    const QString m = erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : QString();
    return m.isEmpty() ? QStringLiteral("XML inválido.") : m;
}

const QString DoctypeRecusado = QStringLiteral(
    "Documento XML com declaração DOCTYPE não é aceito: documentos fiscais não usam DTD.");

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

// Appends without merging text nodes, so every view keeps its own node.
void Ligar(xmlNodePtr pai, xmlNodePtr no)
{
    if (no->type != XML_TEXT_NODE) {
        if (!xmlAddChild(pai, no))
            throw EKvXmlException(QStringLiteral("Não foi possível acrescentar o nó."));
        return;
    }
    no->parent = pai;
    no->next = nullptr;
    no->prev = pai->last;
    if (pai->last)
        pai->last->next = no;
    else
        pai->children = no;
    pai->last = no;
}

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
        if (no->type != XML_ENTITY_REF_NODE)
            EsquecerNamespace(no->children, ns);
    }
}

QString Serializar(xmlDocPtr doc, xmlNodePtr no)
{
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buf(xmlBufferCreate(), xmlBufferFree);
    if (!buf || xmlNodeDump(buf.get(), doc, no, 0, 0) < 0)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    return Decodificar(xmlBufferContent(buf.get()));
}

// A copy of a libxml2 text; a failed copy is an error, not an empty value.
xmlChar* Copiar(const QString& texto)
{
    xmlChar* r = xmlStrdup(X(texto.toUtf8()));
    if (!r)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    return r;
}

template <typename T>
auto Procurar(std::vector<T>& itens, const void* item)
{
    return std::find_if(itens.begin(), itens.end(), [item](const auto& i) { return &*i == item; });
}

} // namespace

QString DecodificarUtf8OuCp1252(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString r = utf8(bytes);
    return utf8.hasError() ? DeCp1252(bytes) : r;
}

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

// ---- TKvXmlDocument

TKvXmlDocument::TKvXmlDocument(const QString& AName, const QString& ANamespace, const QString& APrefix)
    : d(std::make_unique<Impl>())
{
    IniciarLibXml();
    d->doc = xmlNewDoc(BAD_CAST "1.0");
    if (!d->doc)
        throw EKvXmlException(QStringLiteral("Não foi possível carregar a biblioteca LibXml2."));
    if (!AName.isEmpty())
        SetRoot(CreateElement(AName, ANamespace, APrefix));
}

TKvXmlDocument::~TKvXmlDocument()
{
    d->LiberarTudo();
}

TKvXmlNode* TKvXmlDocument::Envolver(xmlNodePtr no)
{
    if (!no)
        return nullptr;
    if (no->_private)
        return static_cast<TKvXmlNode*>(no->_private);
    auto* vista = new TKvXmlNode(this, no);
    d->vistas.emplace_back(vista);
    no->_private = vista;
    if (no->type == XML_ELEMENT_NODE) {
        for (xmlNsPtr ns = no->nsDef; ns; ns = ns->next)
            vista->EnvolverNamespace(ns);
        for (xmlAttrPtr a = no->properties; a; a = a->next)
            vista->EnvolverAtributo(a);
    }
    if (no->type != XML_ENTITY_REF_NODE)
        for (xmlNodePtr f = no->children; f; f = f->next)
            vista->FNodeList.FItems.push_back(Envolver(f));
    return vista;
}

void TKvXmlDocument::Liberar(xmlNodePtr no)
{
    struct Matar {
        static void Arvore(xmlNodePtr n)
        {
            for (; n; n = n->next) {
                if (n->_private)
                    static_cast<TKvXmlNode*>(n->_private)->Morrer();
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

TKvXmlNode* TKvXmlDocument::CreateElement(const QString& AName, const QString& ANamespace, const QString& APrefix)
{
    if (AName.trimmed().isEmpty())
        throw EKvXmlException(QStringLiteral("O nome do nó não pode ser vazio."));
    xmlNodePtr no = xmlNewDocNode(d->doc, nullptr, X(AName.toUtf8()), nullptr);
    if (!no)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    TKvXmlNode* vista = Envolver(no);
    if (!ANamespace.trimmed().isEmpty())
        vista->SetNamespace(ANamespace, APrefix);
    return vista;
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
        LimparVistas(n);
    } else if (no == d->raiz) {
        return;
    } else if (n->parent && n->parent->_private && n->parent->type == XML_ELEMENT_NODE) {
        auto& irmaos = static_cast<TKvXmlNode*>(n->parent->_private)->FNodeList.FItems;
        irmaos.erase(std::remove(irmaos.begin(), irmaos.end(), no), irmaos.end());
    }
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
}

TKvXmlSaveOptions TKvXmlDocument::SaveOptions() const
{
    return d->opcoes;
}

void TKvXmlDocument::SetSaveOptions(TKvXmlSaveOptions opcoes)
{
    d->opcoes = opcoes;
}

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

QByteArray TKvXmlDocument::XmlUtf8() const
{
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buf(xmlBufferCreate(), xmlBufferFree);
    xmlSaveCtxtPtr salvar = buf ? xmlSaveToBuffer(buf.get(), "UTF-8", int(d->opcoes)) : nullptr;
    if (!salvar)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    const long r = xmlSaveDoc(salvar, d->doc);
    if (xmlSaveClose(salvar) < 0 || r < 0)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    return QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buf.get())), xmlBufferLength(buf.get()));
}

QString TKvXmlDocument::Xml() const
{
    return QString::fromUtf8(XmlUtf8());
}

void TKvXmlDocument::SaveToFile(const QString& AFilename) const
{
    SubstituirArquivo(AFilename, XmlUtf8());
}

void TKvXmlDocument::SaveToStream(QIODevice& AStream) const
{
    const QByteArray bytes = XmlUtf8();
    if (AStream.write(bytes) != bytes.size())
        throw EKvXmlException(QStringLiteral("Não foi possível gravar o XML: %1").arg(AStream.errorString()));
}

// ---- TKvXmlNode

TKvXmlNode::TKvXmlNode(TKvXmlDocument* doc, xmlNodePtr no)
    : FXmlNode(no), FXmlDoc(doc), FNamespaceList(this), FNodeList(this), FAttributeList(this),
      FNamespaceEnumerator(&FNamespaceList), FChildEnumerator(&FNodeList), FAttributeEnumerator(&FAttributeList)
{
    if (!doc)
        throw EKvXmlException(QStringLiteral("XmlDocument não pode ser nulo."));
    if (!no)
        throw EKvXmlException(QStringLiteral("XmlNode não pode ser nulo."));
}

TKvXmlNode::~TKvXmlNode() = default;

xmlNodePtr TKvXmlNode::No() const
{
    if (!FXmlNode)
        throw EKvXmlException(QStringLiteral("XmlNode não pode ser nulo."));
    return FXmlNode;
}

void TKvXmlNode::Morrer()
{
    if (FXmlNode)
        FXmlNode->_private = nullptr;
    FXmlNode = nullptr;
    FNodeList.FItems.clear();
    for (const auto& a : FAttributeList.FItems)
        a->xmlAttInternal = nullptr;
    for (const auto& n : FNamespaceList.FItems)
        n->xmlNsInternal = nullptr;
}

void TKvXmlNode::SincronizarFilhos()
{
    FNodeList.FItems.clear();
    for (xmlNodePtr f = No()->children; f; f = f->next)
        FNodeList.FItems.push_back(FXmlDoc->Envolver(f));
}

TKvXmlAttribute* TKvXmlNode::EnvolverAtributo(xmlAttrPtr atributo)
{
    if (atributo->_private)
        return static_cast<TKvXmlAttribute*>(atributo->_private);
    FAttributeList.FItems.emplace_back(new TKvXmlAttribute(this, atributo));
    atributo->_private = FAttributeList.FItems.back().get();
    return FAttributeList.FItems.back().get();
}

TKvXmlNamespace* TKvXmlNode::EnvolverNamespace(xmlNsPtr ns)
{
    if (ns->_private)
        return static_cast<TKvXmlNamespace*>(ns->_private);
    FNamespaceList.FItems.emplace_back(new TKvXmlNamespace(this, ns));
    ns->_private = FNamespaceList.FItems.back().get();
    return FNamespaceList.FItems.back().get();
}

QString TKvXmlNode::Name() const
{
    return Decodificar(No()->name);
}

void TKvXmlNode::SetName(const QString& nome)
{
    if (nome.trimmed().isEmpty())
        throw EKvXmlException(QStringLiteral("O nome do nó não pode ser vazio."));
    xmlNodeSetName(No(), X(nome.toUtf8()));
}

QString TKvXmlNode::LocalName() const
{
    const QString nome = Name();
    const int dois = nome.indexOf(QLatin1Char(':'));
    return dois < 0 ? nome : nome.mid(dois + 1);
}

QString TKvXmlNode::Content() const
{
    return DecodificarLiberando(xmlNodeGetContent(No()));
}

void TKvXmlNode::SetContent(const QString& valor)
{
    xmlNodeAddContent(No(), X(valor.toUtf8()));
    if (FXmlNode->type == XML_ELEMENT_NODE)
        SincronizarFilhos();
}

QString TKvXmlNode::InnerXml() const
{
    QString r;
    for (xmlNodePtr f = No()->children; f; f = f->next)
        r += Serializar(FXmlNode->doc, f);
    return r;
}

QString TKvXmlNode::OuterXml() const
{
    return Serializar(No()->doc, FXmlNode);
}

TKvXmlNodeType TKvXmlNode::NodeType() const
{
    const int tipo = int(No()->type);
    return (tipo >= 1 && tipo <= int(TKvXmlNodeType::ntDocbDocument)) ? TKvXmlNodeType(tipo) : TKvXmlNodeType::ntUnknown;
}

void TKvXmlNode::SetText(const QString& AContent)
{
    xmlNodePtr no = No();
    for (xmlNodePtr f = no->children; f; f = f->next)
        if (f->type == XML_TEXT_NODE) {
            FXmlDoc->Liberar(f);
            break;
        }
    const QByteArray u = AContent.toUtf8();
    xmlNodePtr texto = xmlNewDocText(no->doc, X(u));
    if (!texto)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    Ligar(no, texto);
    SincronizarFilhos();
}

TKvXmlNode* TKvXmlNode::AddChild(const QString& AName, const QString& ANamespace, const QString& APrefix)
{
    TKvXmlNode* filho = FXmlDoc->CreateElement(AName, ANamespace, APrefix);
    AppendChild(filho);
    return filho;
}

void TKvXmlNode::AppendChild(TKvXmlNode* ANode)
{
    if (!ANode || !ANode->FXmlNode)
        return;
    xmlNodePtr pai = No();
    if (pai->type != XML_ELEMENT_NODE)
        throw EKvXmlException(QStringLiteral("Só um elemento recebe nós filhos."));
    xmlNodePtr n = ANode->FXmlNode;
    if (ANode->FXmlDoc != FXmlDoc) {
        n = xmlDocCopyNode(n, pai->doc, 1);
        if (!n)
            throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
        LimparVistas(n);
    } else {
        for (xmlNodePtr acima = pai; acima; acima = acima->parent)
            if (acima == n)
                throw EKvXmlException(QStringLiteral("Um nó não pode ser filho de si mesmo."));
        if (n->parent && n->parent->type == XML_ELEMENT_NODE && n->parent->_private) {
            auto& irmaos = static_cast<TKvXmlNode*>(n->parent->_private)->FNodeList.FItems;
            irmaos.erase(std::remove(irmaos.begin(), irmaos.end(), ANode), irmaos.end());
        }
        if (FXmlDoc->d->raiz == ANode)
            FXmlDoc->d->raiz = nullptr;
        xmlUnlinkNode(n);
    }
    Ligar(pai, n);
    FNodeList.FItems.push_back(FXmlDoc->Envolver(n));
}

void TKvXmlNode::ImportXml(const QString& AXmlString)
{
    if (AXmlString.isEmpty())
        return;
    xmlNodePtr pai = No();
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> temporario(Analisar("<a>" + AXmlString.toUtf8() + "</a>", "UTF-8"),
                                                            xmlFreeDoc);
    for (xmlNodePtr f = xmlDocGetRootElement(temporario.get())->children; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE)
            continue;
        xmlNodePtr copia = xmlDocCopyNode(f, pai->doc, 1);
        if (!copia)
            throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
        LimparVistas(copia);
        Ligar(pai, copia);
        FNodeList.FItems.push_back(FXmlDoc->Envolver(copia));
    }
}

void TKvXmlNode::SetAttribute(const QString& AName, const QString& AContent)
{
    xmlAttrPtr a = AName.trimmed().isEmpty() ? nullptr : xmlSetProp(No(), X(AName.toUtf8()), X(AContent.toUtf8()));
    if (!a)
        throw EKvXmlException(QStringLiteral("Erro ao adicionar atributo"));
    EnvolverAtributo(a);
}

TKvXmlNamespace* TKvXmlNode::SetNamespace(const QString& AHref, const QString& APrefix)
{
    const QString href = AHref.trimmed();
    const QString prefixo = APrefix.trimmed();
    if (href.isEmpty())
        throw EKvXmlException(QStringLiteral("Erro Namespace não pode ser vazio ou nulo"));
    const QByteArray p = prefixo.toUtf8();
    xmlNsPtr ns = xmlNewNs(No(), X(href.toUtf8()), prefixo.isEmpty() ? nullptr : X(p));
    if (!ns)
        throw EKvXmlException(QStringLiteral("Erro ao adicionar namespace"));
    return EnvolverNamespace(ns);
}

bool TKvXmlNode::GetNextChild(TKvXmlNode*& filho)
{
    const bool ok = FChildEnumerator.MoveNext();
    filho = ok ? FChildEnumerator.Current() : nullptr;
    return ok;
}

bool TKvXmlNode::GetNextAttribute(TKvXmlAttribute*& atributo)
{
    const bool ok = FAttributeEnumerator.MoveNext();
    atributo = ok ? FAttributeEnumerator.Current() : nullptr;
    return ok;
}

bool TKvXmlNode::GetNextNamespace(TKvXmlNamespace*& ns)
{
    const bool ok = FNamespaceEnumerator.MoveNext();
    ns = ok ? FNamespaceEnumerator.Current() : nullptr;
    return ok;
}

int TKvXmlNode::AsInteger() const
{
    const QString t = Content().trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" não é um número inteiro válido.").arg(t));
    return v;
}

double TKvXmlNode::AsDouble() const
{
    const QString t = Content().trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok); // machine text first ("12.50"), then pt-BR ("12,50")
    if (ok)
        return v;
    if (const auto br = TentarLerNumeroBR(t))
        return *br;
    throw Exception(QStringLiteral("\"%1\" não é um número válido.").arg(t));
}

QDateTime TKvXmlNode::AsDateTime(const QString& Format) const
{
    return LerDataHoraDFe(Content(), Format);
}

QDate TKvXmlNode::AsDate(const QString& Format) const
{
    return AsDateTime(Format).date();
}

QTime TKvXmlNode::AsTime(const QString& Format) const
{
    return LerDataHoraPorPosicao(Content(), Format.isEmpty() ? QStringLiteral("hh:nn:ss") : Format).Hora;
}

// ---- lists

TKvXmlNode* TKvXMLNodeList::Items(int indice) const
{
    if (indice < 0 || indice >= Count())
        throw EKvXmlException(QStringLiteral("Índice fora da lista: %1").arg(indice));
    return ItemAt(indice);
}

TKvXmlNode* TKvXMLNodeList::Find(const QString& nome) const
{
    for (TKvXmlNode* n : FItems)
        if (n->Name() == nome)
            return n;
    return nullptr;
}

TKvXmlNodeArray TKvXMLNodeList::FindAll(const QString& nome) const
{
    TKvXmlNodeArray r;
    for (TKvXmlNode* n : FItems)
        if (n->Name() == nome)
            r.push_back(n);
    return r;
}

TKvXmlNode* TKvXMLNodeList::FindAnyNs(const QString& nome) const
{
    for (TKvXmlNode* n : FItems)
        if (n->LocalName() == nome)
            return n;
    return nullptr;
}

TKvXmlNodeArray TKvXMLNodeList::FindAllAnyNs(const QString& nome) const
{
    TKvXmlNodeArray r;
    for (TKvXmlNode* n : FItems)
        if (n->LocalName() == nome)
            r.push_back(n);
    return r;
}

void TKvXMLNodeList::Remove(TKvXmlNode* item)
{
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
        xmlNsPtr* elo = &no->nsDef;
        while (*elo && *elo != ns)
            elo = &(*elo)->next;
        if (*elo)
            *elo = ns->next;
        ns->next = nullptr;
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

// ---- TKvXmlAttribute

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
    const QString conteudo = Content();
    xmlNodePtr dono = FParentNode->No();
    xmlAttrPtr novo = xmlSetProp(dono, X(nome.toUtf8()), X(conteudo.toUtf8()));
    if (!novo)
        throw EKvXmlException(QStringLiteral("Erro ao adicionar atributo"));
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

// ---- TKvXmlNamespace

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
