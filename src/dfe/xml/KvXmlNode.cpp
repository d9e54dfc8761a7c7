/*
 * Gives libxml2 nodes view objects that read and change them in place. A raw item points to its
 * view through _private and the view points back, so the same item keeps one view. AppendChild,
 * ImportXml and SetText link new children with Ligar; the list of child views is then extended, or
 * marked with FAtrasada to be completed later. Access passes through No(), which throws once
 * Morrer has cut the view from its node.
 */
#include "dfe/xml/KvXmlDocument.h"

#include "base/TextoBR.h"
#include "dfe/xml/KvDFeDataHora.h"
#include "dfe/xml/KvXmlInterno.h"

#include <QByteArray>

#include <algorithm>

namespace kalvo {

namespace {

// Appends without merging text nodes, so every view keeps its own node.
void Ligar(xmlNodePtr pai, xmlNodePtr no)
{
    // xmlAddChild merges a text node into a text sibling before it and frees the one passed in,
    // which would leave the caller a dangling pointer. Text is therefore linked by hand below.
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

QString Serializar(xmlDocPtr doc, xmlNodePtr no)
{
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buf(xmlBufferCreate(), xmlBufferFree);
    if (!buf || xmlNodeDump(buf.get(), doc, no, 0, 0) < 0)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    return Decodificar(xmlBufferContent(buf.get()));
}

} // namespace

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

// Cuts the view from its raw node in both directions, so it has to run while the raw node still
// exists. Attribute and namespace views stay owned by their lists with a null pointer, so a caller
// still holding a namespace view gets an exception from Ns() instead of freed memory.
void TKvXmlNode::Morrer()
{
    if (FXmlNode)
        FXmlNode->_private = nullptr;
    FXmlNode = nullptr;
    FNodeList.FItems.clear();
    FNodeList.FAtrasada = false;
    for (const auto& a : FAttributeList.FItems)
        a->xmlAttInternal = nullptr;
    for (const auto& n : FNamespaceList.FItems)
        n->xmlNsInternal = nullptr;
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

// For an element, libxml2 joins the text of all descendants: children b with 1 and c with 2 give
// "12". The caller owns the returned buffer, hence DecodificarLiberando.
QString TKvXmlNode::Content() const
{
    return DecodificarLiberando(xmlNodeGetContent(No()));
}

// Appends the text instead of replacing what is there: "1" and then "2" leaves "12". The text is
// taken literally, so the caller does not escape "&" or "<".
void TKvXmlNode::SetContent(const QString& valor)
{
    xmlNodePtr no = No();
    xmlNodePtr ultimo = no->last;
    const TextoUtf8 texto(valor);
    xmlNodeAddContentLen(no, texto.x(), int(texto.tamanho()));
    // The text went into the last text child, or is a new last child, whose view waits until
    // someone walks the children.
    if (no->type == XML_ELEMENT_NODE && no->last != ultimo)
        FNodeList.FAtrasada = true;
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

// Replaces only the first text child, and the new text goes to the end: with children "x", b, "y",
// setting "z" leaves b, "y", "z".
void TKvXmlNode::SetText(const QString& AContent)
{
    xmlNodePtr no = No();
    for (xmlNodePtr f = no->children; f; f = f->next)
        if (f->type == XML_TEXT_NODE) {
            // The loop must stop here, since f may not be read again after it is released.
            FXmlDoc->Liberar(f);
            break;
        }
    const QByteArray u = AContent.toUtf8();
    xmlNodePtr texto = xmlNewDocText(no->doc, X(u));
    if (!texto)
        throw EKvXmlException(MensagemDoErro(xmlGetLastError()));
    Ligar(no, texto);
    FNodeList.FAtrasada = true;
}

TKvXmlNode* TKvXmlNode::AddChild(const QString& AName, const QString& ANamespace, const QString& APrefix)
{
    TKvXmlNode* filho = FXmlDoc->CreateElement(AName, ANamespace, APrefix);
    AppendChild(filho);
    return filho;
}

// Moves a node of the same document, or adds a deep copy of a node from another one; in that case
// ANode stays where it was and is not the view of the new child. A null or already dead view is
// ignored.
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
        // Climbs from the new parent to the top: putting a under its grandchild c visits c, b and
        // a, and throws. Without this the unlinked branch would become a ring.
        for (xmlNodePtr acima = pai; acima; acima = acima->parent)
            if (acima == n)
                throw EKvXmlException(QStringLiteral("Um nó não pode ser filho de si mesmo."));
        // The old parent's view list is corrected first, because xmlUnlinkNode clears n->parent.
        if (n->parent && n->parent->type == XML_ELEMENT_NODE && n->parent->_private) {
            auto& irmaos = static_cast<TKvXmlNode*>(n->parent->_private)->FNodeList.FItems;
            irmaos.erase(std::remove(irmaos.begin(), irmaos.end(), ANode), irmaos.end());
        }
        if (FXmlDoc->d->raiz == ANode)
            FXmlDoc->d->raiz = nullptr;
        xmlUnlinkNode(n);
    }
    Ligar(pai, n);
    TKvXmlNode* vista = FXmlDoc->Envolver(n);
    // A delayed list still lacks an earlier child, so pushing now would leave a gap before this
    // one.
    if (!FNodeList.FAtrasada)
        FNodeList.FItems.push_back(vista);
}

// The wrapper element lets the string hold several elements side by side; only elements are
// copied, so text or comments between them are dropped. Copies are needed because the temporary
// document is freed on return.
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
        TKvXmlNode* vista = FXmlDoc->Envolver(copia);
        if (!FNodeList.FAtrasada)
            FNodeList.FItems.push_back(vista);
    }
}

// xmlSetProp overwrites an attribute of the same name, so a second call changes the value and
// EnvolverAtributo returns the view it already has. A blank name and a libxml2 failure throw the
// same error.
void TKvXmlNode::SetAttribute(const QString& AName, const QString& AContent)
{
    xmlAttrPtr a = AName.trimmed().isEmpty() ? nullptr : xmlSetProp(No(), X(AName.toUtf8()), X(AContent.toUtf8()));
    if (!a)
        throw EKvXmlException(QStringLiteral("Erro ao adicionar atributo"));
    EnvolverAtributo(a);
}

// Only declares the namespace on this node; it does not move the node into it. An empty prefix
// declares the default namespace, and libxml2 refuses a prefix this node already declares, which
// throws.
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

// The position lives in the node's own enumerator, so two loops over the same node's children
// would advance each other. At the end filho becomes null.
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

// Empty text, decimals and values beyond int, such as "3000000000", throw.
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

} // namespace kalvo
