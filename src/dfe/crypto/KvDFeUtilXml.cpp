/*
 * Reads and builds pieces of XML by searching the text, with no parser and no state kept between
 * calls. One scan finds the limits of the declaration, and the functions that return it, remove it
 * or carry it over to a cut group all rely on that scan. The signature template is made here
 * empty; the signer parses it, puts it in the document and fills in digest, signature value and
 * certificate. Most missing pieces come back as an empty string, while an attribute without its
 * quotes or a failed digest raises EKvDFeException.
 */
#include "dfe/crypto/KvDFeUtilXml.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/xml/KvXmlBase.h"

#include <QByteArray>

#include <openssl/evp.h>

namespace kalvo {

namespace {

// Closes the tag as well, so the caller writes just the opening bracket and the element name
// before it.
QString Algoritmo(const char* uri)
{
    return QStringLiteral(" Algorithm=\"") + QLatin1String(uri) + QStringLiteral("\" />");
}

// The start of the first element `nome` (a whole tag name, any case) from `de`; -1 if none.
qsizetype InicioDoElemento(const QString& xml, const QString& nome, qsizetype de = 0)
{
    const QString abre = QLatin1Char('<') + nome;
    for (qsizetype p = xml.indexOf(abre, de, Qt::CaseInsensitive); p >= 0;
         p = xml.indexOf(abre, p + 1, Qt::CaseInsensitive)) {
        // The character after the name decides. Looking for "ide", an element "identificacao" is
        // passed over because "n" follows, and the search resumes one character further on.
        const qsizetype depois = p + abre.size();
        if (depois < xml.size() && (xml[depois] == QLatin1Char('>') || xml[depois] == QLatin1Char('/')
                                    || xml[depois].isSpace()))
            return p;
    }
    return -1;
}

// Where the declaration that opens the text starts and ends (just after "?>"); false without one.
bool LimitesDaDeclaracao(const QString& xml, qsizetype& inicio, qsizetype& fim)
{
    inicio = 0;
    while (inicio < xml.size() && xml[inicio].isSpace())
        ++inicio;
    // "<?xml-stylesheet" and the like are other instructions.
    const QStringView resto = QStringView(xml).mid(inicio);
    // Index 5 is the character right after the five of the opening mark; the size test keeps that
    // read inside the text.
    if (!resto.startsWith(QLatin1String("<?xml")) || resto.size() < 6 || !resto[5].isSpace())
        return false;
    fim = xml.indexOf(QLatin1String("?>"), inicio);
    if (fim < 0)
        return false;
    // Steps past the closing mark. With two blanks and then a 21-character declaration, `inicio`
    // is 2, the mark is found at 21 and `fim` becomes 23, so DeclaracaoXml takes 21 characters
    // from position 2.
    fim += 2;
    return true;
}

} // namespace

QString DeclaracaoXml(const QString& AXml)
{
    qsizetype inicio = 0, fim = 0;
    return LimitesDaDeclaracao(AXml, inicio, fim) ? AXml.mid(inicio, fim - inicio) : QString();
}

QString SemDeclaracaoXml(const QString& AXml)
{
    qsizetype inicio = 0, fim = 0;
    // Blanks before the declaration go away with it; in a text without a declaration they stay.
    return LimitesDaDeclaracao(AXml, inicio, fim) ? AXml.mid(fim) : AXml;
}

bool DeclaraUTF8(const QString& AXml)
{
    // The usual UTF-8 declaration of version 1.0 has 38 characters, so it fits in this stretch,
    // and only the stretch is lowered in case, not the whole document.
    const QString inicio = AXml.left(50).toLower();
    const qsizetype p = inicio.indexOf(QLatin1String("encoding"));
    return p >= 0 && inicio.indexOf(QLatin1String("utf-8"), p) >= 0;
}

QString GerarModeloAssinatura(const QString& AURI, bool AComCertificado, const QString& AAtributoSignature,
                              TSSLDgst ADigest, const QString& AAtributoSignatureValue, bool AC14NExclusiva)
{
    // Signature and digest identifiers change together: the signer uses one digest setting for
    // both hashes, and the template has to announce what it computes.
    const char* assinatura = xmldsig::RsaSha1;
    const char* resumo = xmldsig::Sha1;
    if (ADigest == TSSLDgst::dgstSHA256) {
        assinatura = xmldsig::RsaSha256;
        resumo = xmldsig::Sha256;
    } else if (ADigest == TSSLDgst::dgstSHA512) {
        assinatura = xmldsig::RsaSha512;
        resumo = xmldsig::Sha512;
    }
    // Written twice below, as the method for SignedInfo and as the reference's last transform.
    const char* c14n = AC14NExclusiva ? xmldsig::C14NExclusiva : xmldsig::C14N;
    // In XML-DSig an empty URI refers to the whole document, so no lone "#" is written.
    const QString uri = AURI.isEmpty() ? QString() : QLatin1Char('#') + AURI;

    // Everything is on one line because blanks inside SignedInfo would become part of its
    // canonical form, which is what gets signed. The enveloped transform precedes
    // canonicalisation: the signature has to be taken out of the node set before that turns into
    // bytes.
    return QStringLiteral("<Signature xmlns=\"") + QLatin1String(xmldsig::Namespace) + QLatin1Char('"')
        + AAtributoSignature + QStringLiteral(">") + QStringLiteral("<SignedInfo>")
        + QStringLiteral("<CanonicalizationMethod") + Algoritmo(c14n)
        + QStringLiteral("<SignatureMethod") + Algoritmo(assinatura)
        + QStringLiteral("<Reference URI=\"") + uri + QStringLiteral("\">") + QStringLiteral("<Transforms>")
        + QStringLiteral("<Transform") + Algoritmo(xmldsig::Envelopada) + QStringLiteral("<Transform") + Algoritmo(c14n)
        + QStringLiteral("</Transforms>") + QStringLiteral("<DigestMethod") + Algoritmo(resumo)
        + QStringLiteral("<DigestValue></DigestValue></Reference></SignedInfo>")
        + QStringLiteral("<SignatureValue") + AAtributoSignatureValue + QStringLiteral("></SignatureValue>")
        + QStringLiteral("<KeyInfo>")
        + (AComCertificado ? QStringLiteral("<X509Data><X509Certificate></X509Certificate></X509Data>") : QString())
        + QStringLiteral("</KeyInfo></Signature>");
}

QString ExtrairURIAssinatura(const QString& AXml, const QString& AElemento, const QString& AIdAttr)
{
    const QString atributo = (AIdAttr.isEmpty() ? QStringLiteral("Id") : AIdAttr) + QLatin1Char('=');
    qsizetype p = 0;
    if (!AElemento.isEmpty()) {
        p = AXml.indexOf(QLatin1Char('<') + AElemento);
        if (p < 0)
            return {};
    }
    // The whole attribute name: "cId=" or "IdLote=" are other attributes.
    for (p = AXml.indexOf(atributo, p); p > 0 && !AXml[p - 1].isSpace(); p = AXml.indexOf(atributo, p + 1)) {
    }
    // An element without the attribute gives an empty URI rather than an error; only a value with
    // a quote missing throws.
    if (p < 0)
        return {};
    const qsizetype abre = AXml.indexOf(QLatin1Char('"'), p + atributo.size());
    if (abre < 0)
        throw EKvDFeException(QStringLiteral("Não encontrei inicio do URI: aspas inicial"));
    const qsizetype fecha = AXml.indexOf(QLatin1Char('"'), abre + 1);
    if (fecha < 0)
        throw EKvDFeException(QStringLiteral("Não encontrei inicio do URI: aspas final"));
    // For an attribute Id with value "A1", counted from the attribute's start, the quotes are at 3
    // and 6, so two characters are taken from position 4.
    return AXml.mid(abre + 1, fecha - abre - 1);
}

bool XmlContemAssinatura(const QString& AXml)
{
    return AXml.contains(QLatin1String("<signature"), Qt::CaseInsensitive);
}

QString CalcularHashCSRT(const QString& ACSRT, const QString& AChave)
{
    const QByteArray dados = (ACSRT + AChave).toUtf8();
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_Digest(dados.constData(), std::size_t(dados.size()), resumo, &tamanho, EVP_sha1(), nullptr) != 1)
        throw EKvDFeException(QStringLiteral("Falha ao calcular o hash do CSRT"));
    // The 20 raw bytes of the digest are encoded, not their hexadecimal text, which gives 28
    // characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(resumo), int(tamanho)).toBase64());
}

QString ObterGrupoXmlComNamespace(const QString& AXml, const QString& AGrupo, const QString& ANamespace)
{
    const QString fecha = QStringLiteral("</") + AGrupo + QLatin1Char('>');
    // Tried first and with exact case: a group whose name is directly followed by a namespace
    // declaration is copied untouched, attributes included.
    const qsizetype comNs = AXml.indexOf(QLatin1Char('<') + AGrupo + QStringLiteral(" xmlns"));
    if (comNs >= 0) {
        const qsizetype fim = AXml.indexOf(fecha, comNs);
        return fim < 0 ? QString() : DeclaracaoXml(AXml) + AXml.mid(comNs, fim + fecha.size() - comNs);
    }
    const qsizetype inicio = InicioDoElemento(AXml, AGrupo);
    if (inicio < 0)
        return {};
    const qsizetype fimAbertura = AXml.indexOf(QLatin1Char('>'), inicio);
    if (fimAbertura < 0)
        return {};
    QString conteudo;
    // A self-closed group has no closing tag to look for; its content stays empty and it comes out
    // as a start and end pair.
    if (AXml[fimAbertura - 1] != QLatin1Char('/')) {
        const qsizetype fim = AXml.indexOf(fecha, fimAbertura, Qt::CaseInsensitive);
        if (fim < 0)
            return {};
        conteudo = AXml.mid(fimAbertura + 1, fim - fimAbertura - 1);
    }
    // The opening tag is written anew, so attributes of the original one are not carried over and
    // the name takes the case given in `AGrupo`.
    return DeclaracaoXml(AXml) + QLatin1Char('<') + AGrupo + QStringLiteral(" xmlns=\"") + ANamespace
        + QStringLiteral("\">") + conteudo + fecha;
}

} // namespace kalvo
