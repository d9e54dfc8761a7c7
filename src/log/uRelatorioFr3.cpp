/*
 * Keeps one report template as a libxml2 tree, so that its script and memo texts can be read and
 * changed in place. Loading from a file ends in loading from bytes, which keeps a tree only after
 * its root element has been checked. Lookups and edits go through the single document pointer in
 * Impl; with no document, reads give empty results and edits change nothing. Edits stay in memory
 * until SalvarNoArquivo is called.
 */
#include "log/uRelatorioFr3.h"

#include <QFile>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <mutex>

namespace kalvo {

namespace {

const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

QString lerAtributo(xmlNodePtr no, const char* nome)
{
    // xmlGetProp returns an allocated copy, which has to be freed here once QString holds its own.
    xmlChar* v = xmlGetProp(no, x(nome));
    if (!v)
        return {};
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

void gravarAtributo(xmlNodePtr no, const char* nome, const QString& valor)
{
    // The bytes must outlive the xmlSetProp call, which copies them and replaces the attribute or
    // adds it when absent.
    const QByteArray u = valor.toUtf8();
    xmlSetProp(no, x(nome), x(u.constData()));
}

bool temNome(xmlNodePtr no, const QString& nome)
{
    // A node without "Name" reads as empty and would match an empty name, so acharObjeto has to
    // refuse empty names.
    return lerAtributo(no, "Name").compare(nome, Qt::CaseInsensitive) == 0;
}

bool ehElemento(xmlNodePtr no, const char* nome)
{
    return no && no->type == XML_ELEMENT_NODE && xmlStrcmp(no->name, x(nome)) == 0;
}

void iniciarLibxml()
{
    static std::once_flag uma;
    std::call_once(uma, [] { xmlInitParser(); });
}

} // namespace

struct TRelatorioFr3::Impl {
    xmlDocPtr doc = nullptr;

    ~Impl() { liberar(); }
    void liberar()
    {
        if (doc)
            xmlFreeDoc(doc);
        // Resetting the pointer lets Limpar and the destructor both run without freeing the tree
        // twice.
        doc = nullptr;
    }
    xmlNodePtr raiz() const { return doc ? xmlDocGetRootElement(doc) : nullptr; }

    // Depth-first over the whole tree, the root included.
    static xmlNodePtr acharEm(xmlNodePtr no, const QString& nome)
    {
        // Walks the siblings of `no` as well as their subtrees; when names repeat, the first in
        // document order wins.
        for (; no; no = no->next) {
            if (no->type != XML_ELEMENT_NODE)
                continue;
            if (temNome(no, nome))
                return no;
            if (xmlNodePtr achado = acharEm(no->children, nome))
                return achado;
        }
        return nullptr;
    }

    xmlNodePtr acharObjeto(const QString& nome) const
    {
        xmlNodePtr r = raiz();
        if (!r || nome.isEmpty())
            return nullptr;
        // The root alone first, then its descendants: its siblings are outside the report.
        return temNome(r, nome) ? r : acharEm(r->children, nome);
    }
};

TRelatorioFr3::TRelatorioFr3() : d(std::make_unique<Impl>()) { iniciarLibxml(); }
// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
TRelatorioFr3::~TRelatorioFr3() = default;

bool TRelatorioFr3::CarregarDoArquivo(const QString& caminho)
{
    // Cleared here too, since a failed open returns before CarregarDoTexto could drop the previous
    // template.
    Limpar();
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return CarregarDoTexto(f.readAll());
}

bool TRelatorioFr3::CarregarDoTexto(const QByteArray& xml)
{
    Limpar();
    // xmlReadMemory takes the size as an int, so a longer text must be refused before the cast.
    if (xml.isEmpty() || xml.size() > INT_MAX)
        return false;
    // No network, no entity expansion, no messages on stderr.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return false;
    if (!ehElemento(xmlDocGetRootElement(doc), "TfrxReport")) {
        xmlFreeDoc(doc);
        return false;
    }
    d->doc = doc;
    return true;
}

bool TRelatorioFr3::SalvarNoArquivo(const QString& caminho) const
{
    if (!d->doc)
        return false;
    xmlChar* mem = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(d->doc, &mem, &tamanho, "UTF-8");
    if (!mem)
        return false;
    const QByteArray bytes(reinterpret_cast<const char*>(mem), tamanho);
    xmlFree(mem);
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile writes to a temporary file until commit, so a short write leaves the existing file
    // as it was.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool TRelatorioFr3::Carregado() const { return d->doc != nullptr; }

void TRelatorioFr3::Limpar() { d->liberar(); }

QString TRelatorioFr3::TextoDoScript() const
{
    xmlNodePtr r = d->raiz();
    return r ? lerAtributo(r, "ScriptText") : QString();
}

void TRelatorioFr3::DefinirTextoDoScript(const QString& texto)
{
    if (xmlNodePtr r = d->raiz())
        gravarAtributo(r, "ScriptText", texto);
}

bool TRelatorioFr3::TemObjeto(const QString& nome) const { return d->acharObjeto(nome) != nullptr; }

QString TRelatorioFr3::ClasseDoObjeto(const QString& nome) const
{
    xmlNodePtr no = d->acharObjeto(nome);
    return no ? QString::fromUtf8(reinterpret_cast<const char*>(no->name)) : QString();
}

QString TRelatorioFr3::TextoDoMemo(const QString& nome) const
{
    xmlNodePtr no = d->acharObjeto(nome);
    return ehElemento(no, "TfrxMemoView") ? lerAtributo(no, "Text") : QString();
}

bool TRelatorioFr3::DefinirTextoDoMemo(const QString& nome, const QString& texto)
{
    xmlNodePtr no = d->acharObjeto(nome);
    // ehElemento accepts null, so a missing object and one of another class both leave here.
    if (!ehElemento(no, "TfrxMemoView"))
        return false;
    gravarAtributo(no, "Text", texto);
    return true;
}

} // namespace kalvo
