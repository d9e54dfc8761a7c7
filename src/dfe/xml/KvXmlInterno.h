#pragma once

// What the document's units share: libxml2 text and error glue, the guarded parse, and the
// document's private state (a node's unit clears the root it moves).

#include "dfe/xml/KvXmlDocument.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QByteArray>
#include <QStringView>
#include <QVarLengthArray>

#include <memory>
#include <new>
#include <vector>

namespace kalvo {

// A text's UTF-8 bytes up to its first NUL, as libxml2 reads a C string: the short ASCII texts
// most fields are need no heap copy.
class TextoUtf8 {
public:
    explicit TextoUtf8(QStringView texto)
    {
        const qsizetype n = texto.size();
        FCurto.resize(n + 1);
        char* p = FCurto.data();
        qsizetype i = 0;
        for (; i < n; ++i) {
            const char16_t u = texto[i].unicode();
            if (u == 0)
                break;
            if (u >= 0x80) {
                FLongo = texto.toUtf8();
                FDados = FLongo.constData();
                FTamanho = qsizetype(qstrnlen(FDados, size_t(FLongo.size())));
                return;
            }
            p[i] = char(u);
        }
        p[i] = '\0';
        FDados = p;
        FTamanho = i;
    }
    TextoUtf8(const TextoUtf8&) = delete;
    TextoUtf8& operator=(const TextoUtf8&) = delete;
    const char* dados() const { return FDados; }
    const xmlChar* x() const { return reinterpret_cast<const xmlChar*>(FDados); }
    qsizetype tamanho() const { return FTamanho; }

private:
    QVarLengthArray<char, 256> FCurto;
    QByteArray FLongo;
    const char* FDados = nullptr;
    qsizetype FTamanho = 0;
};

const xmlChar* X(const QByteArray& b);
QString Decodificar(const xmlChar* s);
QString DecodificarLiberando(xmlChar* s);
void IniciarLibXml();
QString MensagemDoErro(const xmlError* erro);
xmlDocPtr Analisar(const QByteArray& bytes, const char* codificacao);
void LimparVistas(xmlNodePtr no);

// The two ways a document is written out. A one-line document of the typed writers (elements,
// text and CDATA; no declaration, no indentation) is written in one pass, byte for byte what
// libxml2's saving writes of it; false when the pass leaves the document to libxml2 (other
// options or node kinds, a quote in a namespace, an attribute outside ASCII, "]]>" in CDATA).
bool EscreverEmUmaPassada(xmlDocPtr doc, TKvXmlSaveOptions opcoes, qsizetype reserva, QByteArray& saida);
QByteArray SalvarPelaLibXml2(xmlDocPtr doc, TKvXmlSaveOptions opcoes);

struct TKvXmlDocument::Impl {
    xmlDocPtr doc = nullptr;
    TKvXmlNode* raiz = nullptr;
    TKvXmlSaveOptions opcoes = xsoFormat | xsoAsXml;
    qsizetype ultimoTamanho = 0; // of the last text written, to size the next one

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        ParaCadaVista([](TKvXmlNode* v) { v->~TKvXmlNode(); });
    }

    // Room for one more view: views live as long as the document, so they are kept in blocks,
    // one allocation for many.
    void* NovaVista()
    {
        if (blocos.empty() || usadasNoUltimo == VistasPorBloco) {
            blocos.emplace_back(new Bloco);
            usadasNoUltimo = 0;
        }
        return blocos.back()->vistas + (usadasNoUltimo++) * sizeof(TKvXmlNode);
    }

    template <typename F>
    void ParaCadaVista(F&& f)
    {
        for (std::size_t b = 0; b < blocos.size(); ++b) {
            const int n = b + 1 == blocos.size() ? usadasNoUltimo : VistasPorBloco;
            for (int i = 0; i < n; ++i)
                f(std::launder(reinterpret_cast<TKvXmlNode*>(blocos[b]->vistas + i * sizeof(TKvXmlNode))));
        }
    }

    // Frees what the document owns: the tree and the nodes made but never attached.
    void LiberarTudo()
    {
        std::vector<xmlNodePtr> soltos;
        ParaCadaVista([&soltos](TKvXmlNode* v) {
            if (v->FXmlNode && !v->FXmlNode->parent)
                soltos.push_back(v->FXmlNode);
        });
        ParaCadaVista([](TKvXmlNode* v) { v->Morrer(); });
        for (xmlNodePtr n : soltos)
            xmlFreeNode(n);
        if (doc)
            xmlFreeDoc(doc);
        doc = nullptr;
        raiz = nullptr;
    }

    // After the tree was freed: when no view holds a node any more (nothing made and left
    // unattached), every view is given back, so a document written again and again (one note
    // after another) stays the size of one tree. One block is kept for the next.
    void DevolverVistasMortas()
    {
        bool todasMortas = true;
        ParaCadaVista([&todasMortas](TKvXmlNode* v) { todasMortas = todasMortas && !v->FXmlNode; });
        if (!todasMortas)
            return;
        ParaCadaVista([](TKvXmlNode* v) { v->~TKvXmlNode(); });
        if (blocos.size() > 1)
            blocos.resize(1);
        usadasNoUltimo = 0;
    }

private:
    static constexpr int VistasPorBloco = 128;
    struct Bloco {
        alignas(TKvXmlNode) unsigned char vistas[VistasPorBloco * sizeof(TKvXmlNode)];
    };
    std::vector<std::unique_ptr<Bloco>> blocos; // every view made for this document
    int usadasNoUltimo = 0;
};

} // namespace kalvo
