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

namespace kalvo {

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
    vista->FNodeList.FAtrasada = no->children != nullptr;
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
    ATamanho = qsizetype(qstrnlen(AName, size_t(ATamanho))); // a C string ends at its first NUL
    bool vazio = true, ascii = true;
    for (qsizetype i = 0; i < ATamanho; ++i) {
        const auto c = static_cast<unsigned char>(AName[i]);
        ascii = ascii && c < 0x80;
        vazio = vazio && (c == ' ' || (c >= '\t' && c <= '\r')); // the blanks trimmed() drops
    }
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

} // namespace kalvo
