#include "dfe/crypto/KvDFeXmlSignLibXml2.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeUtilXml.h"
#include "dfe/xml/KvXmlBase.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>

namespace kalvo {

namespace {

const char* const NsDSig = xmldsig::Namespace;

struct LiberarDoc { void operator()(xmlDoc* d) const { xmlFreeDoc(d); } };
using Doc = std::unique_ptr<xmlDoc, LiberarDoc>;

// The last libxml2 error of one call, kept apart from the process-wide record.
struct ErroXml {
    bool houve = false;
    int codigo = 0;
    QString texto;

    void Guardar(const xmlError* e)
    {
        if (!e)
            return;
        houve = true;
        codigo = e->code;
        texto = e->message ? QString::fromUtf8(e->message).trimmed() : QString();
    }
    // The message with " --> code - text" appended.
    QString Detalhe(const QString& mensagem) const
    {
        if (!houve)
            return mensagem;
        QString r = mensagem + QStringLiteral(" --> ") + QString::number(codigo);
        if (!texto.isEmpty())
            r += QStringLiteral(" - ") + texto;
        return r;
    }
};

void GuardarErro(void* dados, xmlErrorPtr erro)
{
    static_cast<ErroXml*>(dados)->Guardar(erro);
}

const QString MsgParse = QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
const QString MsgRaiz = QStringLiteral("Erro: Falha ao localizar o nó Raiz");
const QString MsgNoAssinatura = QStringLiteral("Erro: Falha ao localizar o nó de Assinatura");
const QString MsgSelecao = QStringLiteral("Erro ao selecionar os elementos do XML.");
const QString MsgC14N = QStringLiteral("Erro ao aplicar transformação C14N");
const QString MsgSerializar = QStringLiteral("Erro ao converter o XML em texto");

void IniciarLibXml2()
{
    static std::once_flag iniciada;
    std::call_once(iniciada, [] { xmlInitParser(); });
}

// Parses with this call's options only: no network, no entity substitution, no DTD loading;
// a DOCTYPE stops the parse before its subset is read (fiscal documents carry none). Short
// texts are kept inside their nodes: most fields of a fiscal document are a few characters.
Doc Analisar(const QString& texto, ErroXml& erro)
{
    IniciarLibXml2();
    const QByteArray bytes = SemDeclaracaoXml(texto).toUtf8();
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt)
        throw EKvDFeException(QStringLiteral("Erro ao inicializar a Biblioteca LibXML2"));
    ctxt->sax->serror = [](void*, xmlErrorPtr) {}; // quiet; errors are read from the context
    ctxt->sax->internalSubset = [](void* c, const xmlChar*, const xmlChar*, const xmlChar*) {
        xmlStopParser(static_cast<xmlParserCtxtPtr>(c));
    };
    xmlDoc* doc = xmlCtxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
    if (ctxt->errNo == XML_ERR_USER_STOP) {
        xmlFreeDoc(doc);
        erro.houve = true;
        erro.codigo = XML_ERR_USER_STOP;
        erro.texto = QStringLiteral("Documento XML com declaração DOCTYPE não é aceito");
        return nullptr;
    }
    if (!doc || !ctxt->wellFormed) {
        xmlFreeDoc(doc);
        erro.Guardar(xmlCtxtGetLastError(ctxt.get()));
        return nullptr;
    }
    return Doc(doc);
}

// A name given with a prefix is used by its part after the first ":".
QByteArray NomeLocal(const QString& nome)
{
    const qsizetype p = nome.indexOf(QLatin1Char(':'));
    return (p < 0 ? nome : nome.mid(p + 1)).toUtf8();
}

bool Corresponde(const xmlNode* no, const QByteArray& nome, const char* ns)
{
    if (no->type != XML_ELEMENT_NODE || qstrcmp(reinterpret_cast<const char*>(no->name), nome.constData()) != 0)
        return false;
    if (!ns)
        return true;
    return no->ns && no->ns->href && qstrcmp(reinterpret_cast<const char*>(no->ns->href), ns) == 0;
}

// Pre-order, depth first; an empty name answers the start.
xmlNode* Procurar(xmlNode* inicio, const QByteArray& nome, const char* ns = nullptr)
{
    if (!inicio)
        return nullptr;
    if (nome.isEmpty() || Corresponde(inicio, nome, ns))
        return inicio;
    for (xmlNode* f = inicio->children; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE)
            continue;
        if (xmlNode* r = Procurar(f, nome, ns))
            return r;
    }
    return nullptr;
}

bool EhAssinatura(const xmlNode* no)
{
    static const QByteArray nome("Signature");
    return no && Corresponde(no, nome, NsDSig);
}

// The signature of `infElement`: a sibling after it (the last one wins), else the root's last
// child or one of the root's following siblings.
xmlNode* ProcurarAssinatura(xmlDoc* doc, const QString& infElement)
{
    xmlNode* raiz = xmlDocGetRootElement(doc);
    xmlNode* inf = infElement.isEmpty() ? nullptr : Procurar(raiz, NomeLocal(infElement));
    if (inf && inf->parent) {
        for (xmlNode* n = inf->parent->last; n && n != inf; n = n->prev)
            if (EhAssinatura(n))
                return n;
        for (xmlNode* n = inf->next; n; n = n->next)
            if (EhAssinatura(n))
                return n;
    }
    if (!raiz)
        return nullptr;
    if (EhAssinatura(raiz->last))
        return raiz->last;
    for (xmlNode* n = raiz->next; n; n = n->next)
        if (EhAssinatura(n))
            return n;
    return nullptr;
}

QString Atributo(const xmlNode* no, const QString& nome)
{
    xmlChar* v = xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome.toUtf8().constData()));
    const QString r = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return r;
}

QString Conteudo(const xmlNode* no)
{
    xmlChar* v = xmlNodeGetContent(no);
    const QString r = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return r;
}

// The nodes a canonical form takes: the subtree of `apice` (every node when null), without
// the subtree of `excluir` (the enveloped signature).
struct Subconjunto {
    const xmlNode* apice;
    const xmlNode* excluir;
};

int Visivel(void* dados, xmlNodePtr no, xmlNodePtr pai)
{
    const auto* s = static_cast<const Subconjunto*>(dados);
    const xmlNode* n = (no && no->type == XML_NAMESPACE_DECL) ? pai : no;
    bool dentro = s->apice == nullptr;
    for (const xmlNode* p = n; p; p = p->parent) {
        if (p == s->excluir)
            return 0;
        if (p == s->apice)
            dentro = true;
        if (p->type == XML_DOCUMENT_NODE)
            break;
    }
    return dentro ? 1 : 0;
}

// Canonical text of the element (the namespaces in scope on it included), or of the whole
// document when the element is null or the root; comments left out.
QByteArray Canonico(xmlDoc* doc, const xmlNode* elemento, const xmlNode* excluir, TSSLC14NMode modo)
{
    const bool todo = !elemento || elemento == xmlDocGetRootElement(doc);
    Subconjunto s{todo ? nullptr : elemento, excluir};
    const int c14n = (!todo && modo == TSSLC14NMode::cmC14N_EXCLUSIVE) ? XML_C14N_EXCLUSIVE_1_0 : XML_C14N_1_0;
    xmlOutputBuffer* saida = xmlAllocOutputBuffer(nullptr);
    if (!saida)
        throw EKvDFeException(MsgSelecao);
    const int r = xmlC14NExecute(doc, &Visivel, &s, c14n, nullptr, 0, saida);
    QByteArray texto;
    if (r >= 0)
        texto = QByteArray(reinterpret_cast<const char*>(xmlOutputBufferGetContent(saida)),
                           qsizetype(xmlOutputBufferGetSize(saida)));
    xmlOutputBufferClose(saida);
    if (r < 0 || texto.isEmpty())
        throw EKvDFeException(MsgC14N);
    return texto;
}

// The document as text, without declaration or formatting, empty elements as start and end
// tags; nothing is added that a later step would have to take out again.
QString Serializar(xmlDoc* doc)
{
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
    xmlSaveCtxt* ctxt = buffer ? xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY) : nullptr;
    if (!ctxt)
        throw EKvDFeException(MsgSerializar);
    const long gravado = xmlSaveDoc(ctxt, doc);
    if (xmlSaveClose(ctxt) < 0 || gravado < 0)
        throw EKvDFeException(MsgSerializar);
    QByteArray bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())), xmlBufferLength(buffer.get()));
    if (bytes.endsWith('\n'))
        bytes.chop(1); // the line the writer puts after the root, outside any signed content
    return QString::fromUtf8(bytes);
}

QString SerializarNo(xmlDoc* doc, xmlNode* no)
{
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
    if (!buffer || xmlNodeDump(buffer.get(), doc, no, 0, 0) < 0)
        throw EKvDFeException(MsgSerializar);
    return QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                             xmlBufferLength(buffer.get()));
}

void DefinirConteudo(xmlNode* no, const QByteArray& valor)
{
    xmlNodeSetContent(no, reinterpret_cast<const xmlChar*>(valor.constData()));
}

// Compiled schemas, one per file, shared by every signer; read-only once compiled, so many
// threads validate against one while each call keeps its own validation context. A file whose
// size or modification time changed is compiled again (a copy made within one timestamp tick
// keeps the time but seldom the size).
struct CacheDeSchemas {
    struct Item {
        QDateTime modificado;
        qint64 tamanho = -1;
        std::shared_ptr<xmlSchema> schema;
    };
    std::mutex trava;
    QHash<QString, Item> itens;
};

CacheDeSchemas& Cache()
{
    static CacheDeSchemas* cache = new CacheDeSchemas; // lives to the process end
    return *cache;
}

// The compiled schema of the file; null with `mensagem` set when it cannot be compiled.
std::shared_ptr<xmlSchema> SchemaCompilado(const QString& arquivo, QString& mensagem)
{
    const QFileInfo info(arquivo);
    const QString chave = info.absoluteFilePath();
    CacheDeSchemas& cache = Cache();
    std::lock_guard<std::mutex> trava(cache.trava);
    const auto it = cache.itens.constFind(chave);
    if (it != cache.itens.constEnd() && it->modificado == info.lastModified() && it->tamanho == info.size())
        return it->schema;

    ErroXml erro;
    xmlSchemaParserCtxt* pctxt = xmlSchemaNewParserCtxt(QFile::encodeName(chave).constData());
    if (!pctxt) {
        erro.Guardar(xmlGetLastError());
        mensagem = erro.Detalhe(QStringLiteral("Error: não foi possivel criar um contexto de validação para o Schema"));
        return nullptr;
    }
    xmlSchemaSetParserStructuredErrors(pctxt, &GuardarErro, &erro);
    xmlSchema* schema = xmlSchemaParse(pctxt);
    xmlSchemaFreeParserCtxt(pctxt);
    if (!schema) {
        mensagem = erro.Detalhe(QStringLiteral("Erro: Schema inválido"));
        return nullptr;
    }
    std::shared_ptr<xmlSchema> r(schema, xmlSchemaFree);
    cache.itens.insert(chave, {info.lastModified(), info.size(), r});
    return r;
}

// Whether an element put under `pai` inherits nothing a canonical form would show: no
// prefixed namespace and no xml: attribute on `pai` or above it.
bool SemNamespacesHerdados(const xmlNode* pai)
{
    for (const xmlNode* n = pai; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
        for (const xmlNs* ns = n->nsDef; ns; ns = ns->next)
            if (ns->prefix)
                return false;
        for (const xmlAttr* a = n->properties; a; a = a->next)
            if (a->ns && a->ns->prefix && qstrcmp(reinterpret_cast<const char*>(a->ns->prefix), "xml") == 0)
                return false;
    }
    return true;
}

// Unloads the facade's certificate when the check ends, whatever the outcome.
struct DescarregarAoSair {
    TDFeSSL& ssl;
    ~DescarregarAoSair() { ssl.DescarregarCertificado(); }
};

} // namespace

void TDFeSSLXmlSignLibXml2::LimparCacheDeSchemas()
{
    CacheDeSchemas& cache = Cache();
    std::lock_guard<std::mutex> trava(cache.trava);
    cache.itens.clear();
}

QString TDFeSSLXmlSignLibXml2::Assinar(const QString& ConteudoXML, const QString& docElement,
                                       const QString& infElement, const QString&, const QString&,
                                       const QString& IdSignature, const QString& IdAttr,
                                       const QString& IdSignatureValue)
{
    const QString corpo = SemDeclaracaoXml(ConteudoXML);
    // Another declaration is dropped: the text is UTF-8 from here on.
    const QString declaracao = DeclaraUTF8(ConteudoXML) ? DeclaracaoXml(ConteudoXML) : QString();

    ErroXml erro;
    Doc doc = Analisar(corpo, erro);
    if (!doc)
        throw EKvDFeException(erro.Detalhe(MsgParse));
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    if (!raiz)
        throw EKvDFeException(MsgRaiz);

    // The URI comes from the signed element itself, not from a text search that could meet
    // another attribute or a comment first.
    xmlNode* inf = nullptr;
    QString uri;
    if (!infElement.isEmpty()) {
        inf = Procurar(raiz, NomeLocal(infElement));
        if (!inf)
            throw EKvDFeException(MsgNoAssinatura);
        uri = Atributo(inf, IdAttr.isEmpty() ? QStringLiteral("Id") : IdAttr);
    }

    if (xmlNode* velha = ProcurarAssinatura(doc.get(), infElement)) {
        xmlUnlinkNode(velha);
        xmlFreeNode(velha);
    }

    const TSSLC14NMode modo = FpDFeSSL.SSLC14NMode();
    const QByteArray canonico = Canonico(doc.get(), uri.isEmpty() ? nullptr : inf, nullptr, modo);

    xmlNode* destino = docElement.isEmpty() ? raiz : Procurar(raiz, NomeLocal(docElement));
    if (!destino)
        throw EKvDFeException(QStringLiteral("Nenhum elemento encontrado"));
    const QString modelo = GerarModeloAssinatura(uri, true, IdSignature, FpDFeSSL.SSLDgst(), IdSignatureValue,
                                                 modo == TSSLC14NMode::cmC14N_EXCLUSIVE);
    ErroXml erroModelo;
    Doc docModelo = Analisar(modelo, erroModelo);
    if (!docModelo)
        throw EKvDFeException(erroModelo.Detalhe(MsgParse));
    // Filled in the small template while its canonical SignedInfo is the one it will have in
    // place, which spares a canonicalisation that walks the whole document.
    const bool noModelo = SemNamespacesHerdados(destino);
    xmlNode* assinatura = xmlDocGetRootElement(docModelo.get());
    if (!noModelo) {
        assinatura = xmlDocCopyNode(assinatura, doc.get(), 1);
        if (!assinatura || !xmlAddChild(destino, assinatura))
            throw EKvDFeException(MsgSelecao);
    }

    xmlNode* digestValue = Procurar(assinatura, "DigestValue", NsDSig);
    if (!digestValue)
        throw EKvDFeException(QStringLiteral("Node DigestValue não encontrado"));
    DefinirConteudo(digestValue, FpDFeSSL.CalcHash(canonico, FpDFeSSL.SSLDgst(), TSSLHashOutput::outBase64, false));

    xmlNode* signedInfo = Procurar(assinatura, "SignedInfo", NsDSig);
    if (!signedInfo)
        throw EKvDFeException(QStringLiteral("Node SignedInfo não encontrado"));
    xmlNode* signatureValue = Procurar(assinatura, "SignatureValue", NsDSig);
    if (!signatureValue)
        throw EKvDFeException(QStringLiteral("Node SignatureValue não encontrado"));
    const QByteArray canonicoSI = noModelo ? Canonico(docModelo.get(), signedInfo, nullptr, modo)
                                           : Canonico(doc.get(), signedInfo, nullptr, modo);
    DefinirConteudo(signatureValue, FpDFeSSL.CalcHash(canonicoSI, FpDFeSSL.SSLDgst(), TSSLHashOutput::outBase64, true));

    xmlNode* x509 = Procurar(assinatura, "X509Certificate", NsDSig);
    if (!x509)
        throw EKvDFeException(QStringLiteral("Node X509Certificate não encontrado"));
    DefinirConteudo(x509, FpDFeSSL.DadosCertificado().DERBase64.toLatin1());
    if (noModelo) {
        xmlNode* copia = xmlDocCopyNode(assinatura, doc.get(), 1);
        if (!copia || !xmlAddChild(destino, copia))
            throw EKvDFeException(MsgSelecao);
    }

    return declaracao + Serializar(doc.get());
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const QString& ConteudoXML, QString& MsgErro,
                                                const QString& infElement, const QString&, const QString&,
                                                const QString&, const QString& IdAttr)
{
    DescarregarAoSair descarregar{FpDFeSSL};
    ErroXml erro;
    Doc doc = Analisar(ConteudoXML, erro);
    if (!doc) {
        MsgErro = erro.Detalhe(MsgParse);
        return false;
    }
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    if (!raiz) {
        MsgErro = MsgRaiz;
        return false;
    }
    xmlNode* assinatura = ProcurarAssinatura(doc.get(), infElement);
    if (!assinatura) {
        MsgErro = MsgNoAssinatura;
        return false;
    }

    const TSSLDgst digest = DigestDaAssinatura(SerializarNo(doc.get(), assinatura));
    xmlNode* referencia = Procurar(assinatura, "Reference", NsDSig);
    xmlNode* digestValue = Procurar(assinatura, "DigestValue", NsDSig);
    xmlNode* signedInfo = Procurar(assinatura, "SignedInfo", NsDSig);
    xmlNode* signatureValue = Procurar(assinatura, "SignatureValue", NsDSig);
    xmlNode* x509 = Procurar(assinatura, "X509Certificate", NsDSig);
    if (!referencia || !digestValue || !signedInfo || !signatureValue || !x509) {
        MsgErro = MsgSelecao;
        return false;
    }
    const QString uri = Atributo(referencia, QStringLiteral("URI"));
    const TSSLC14NMode modo = FpDFeSSL.SSLC14NMode();

    QByteArray canonico;
    if (uri.isEmpty()) {
        canonico = Canonico(doc.get(), nullptr, assinatura, modo);
    } else {
        // The reference must name the element that is digested, or a signature over another
        // element would pass for this one.
        xmlNode* inf = infElement.isEmpty() ? nullptr : Procurar(raiz, NomeLocal(infElement));
        if (!infElement.isEmpty() && !inf) {
            MsgErro = MsgSelecao;
            return false;
        }
        const QString id = inf ? Atributo(inf, IdAttr.isEmpty() ? QStringLiteral("Id") : IdAttr) : QString();
        if (!inf || uri != QLatin1Char('#') + id) {
            MsgErro = QStringLiteral("URI da assinatura \"%1\" não corresponde ao Id do elemento \"%2\"").arg(uri, infElement);
            return false;
        }
        canonico = Canonico(doc.get(), inf, assinatura, modo);
    }

    const QByteArray esperado = QByteArray::fromBase64(Conteudo(digestValue).trimmed().toLatin1());
    if (esperado.isEmpty() || !FpDFeSSL.ValidarHash(canonico, digest, esperado, false)) {
        MsgErro = QStringLiteral("DigestValue não confere. Conteúdo de \"%1\" foi alterado").arg(infElement);
        return false;
    }

    if (!FpDFeSSL.CarregarCertificadoPublico(Conteudo(x509))) {
        MsgErro = QStringLiteral("Certificado da assinatura inválido");
        return false;
    }
    const QByteArray valor = QByteArray::fromBase64(Conteudo(signatureValue).trimmed().toLatin1());
    const bool ok = !valor.isEmpty()
                 && FpDFeSSL.ValidarHash(Canonico(doc.get(), signedInfo, nullptr, modo), digest, valor, true);
    if (!ok)
        MsgErro = QStringLiteral("SignatureValue não confere com o certificado da assinatura");
    return ok;
}

bool TDFeSSLXmlSignLibXml2::Validar(const QString& ConteudoXML, const QString& ArqSchema, QString& MsgErro)
{
    ErroXml erro;
    Doc doc = Analisar(ConteudoXML, erro);
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        MsgErro = erro.Detalhe(MsgParse);
        return false;
    }
    std::shared_ptr<xmlSchema> schema = SchemaCompilado(ArqSchema, MsgErro);
    if (!schema)
        return false;
    xmlSchemaValidCtxt* vctxt = xmlSchemaNewValidCtxt(schema.get());
    if (!vctxt) {
        ErroXml e;
        e.Guardar(xmlGetLastError());
        MsgErro = e.Detalhe(QStringLiteral("Erro: Não foi possivel criar um contexto para o Schema"));
        return false;
    }
    ErroXml erroValidacao;
    xmlSchemaSetValidStructuredErrors(vctxt, &GuardarErro, &erroValidacao);
    const int r = xmlSchemaValidateDoc(vctxt, doc.get());
    xmlSchemaFreeValidCtxt(vctxt);
    if (r == 0)
        return true;
    MsgErro = erroValidacao.houve ? erroValidacao.Detalhe(QString())
                                  : QStringLiteral("Erro indefinido, ao validar o Documento com o Schema");
    return false;
}

} // namespace kalvo
