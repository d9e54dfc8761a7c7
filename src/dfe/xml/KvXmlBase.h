#pragma once

// What the typed XML writers and readers share: the signature group of the document models and
// the routines that clean written text and convert read text.

#include "dfe/codes/KvDFeTipos.h"

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

namespace kalvo {

class TKvXmlAttribute;
class TKvXmlNode;

// The signature group every fiscal document model carries.
struct TSignature {
    QString URI;              // "#" followed by the signed element's Id
    QString DigestValue;
    QString SignatureValue;
    QString X509Certificate;  // Base64 of the certificate
    QString IdSignature;      // empty, or a whole Id attribute (leading blank included)
    QString IdSignatureValue; // the same for SignatureValue

    void Clear() { *this = TSignature(); }
    void Assign(const TSignature& outra) { *this = outra; }
    // The signature template as one line of text, the values placed as they are.
    QString GerarXML() const;
};

// The XML-DSig identifiers the fiscal layouts fix.
namespace xmldsig {
inline constexpr char Namespace[] = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr char C14N[] = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr char RsaSha1[] = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr char Envelopada[] = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr char Sha1[] = "http://www.w3.org/2000/09/xmldsig#sha1";
// Chosen by the signer's digest and canonicalisation settings.
inline constexpr char C14NExclusiva[] = "http://www.w3.org/2001/10/xml-exc-c14n#";
inline constexpr char RsaSha256[] = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline constexpr char RsaSha512[] = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
inline constexpr char Sha256[] = "http://www.w3.org/2001/04/xmlenc#sha256";
inline constexpr char Sha512[] = "http://www.w3.org/2001/04/xmlenc#sha512";
} // namespace xmldsig

// An alert line: every "%KEY%" of the pattern that has a replacement is filled in one pass
// (texts put in are not read again); other markers stay as they are.
QString MontarAlerta(const QString& formato, std::initializer_list<std::pair<const char*, QString>> trocas);

// Cleans a text for a field, in this order: accents removed (then anything outside printable
// ASCII, line feed, carriage return and code 8 becomes a blank), runs of blanks collapsed, line
// breaks made `quebraLinha`, trimmed.
QString ProcessarConteudoXml(bool retirarEspacos, const QString& texto, bool retirarAcentos,
                             bool trocarQuebraLinha, const QString& quebraLinha);

// Numbers as the documents write them. Integers: the digits of the text alone ("-5" is 5), 0
// when there are none or too many. Decimals: "." and "," both count as the decimal separator
// and only the last one is kept ("1.234,56" is 1234.56); with `floatIsIntString` the text is
// digits whose last `casas` are the decimals ("12345" with 2 is 123.45). 0 when unreadable.
qint64 LerInteiroDFe(const QString& texto, bool de32Bits = false);
double LerDecimalDFe(const QString& texto, int casas, bool floatIsIntString);

// The node's text converted by the field kind: QString, int, qint64, double, bool, QDate,
// QDateTime or QTime (dates and times null when the text is empty). A date that is no date
// throws kalvo::Exception; a kind it does not read throws "Node <name> com conteúdo inválido. ".
QVariant ObterConteudoTag(const TKvXmlNode* no, TKvTipoCampo tipo);
// The trimmed value; empty without attribute.
QString ObterConteudoAtributo(const TKvXmlAttribute* atributo);
// The text of the node's CNPJ child, or of its CPF child when that is empty.
QString ObterCNPJCPFNo(const TKvXmlNode* no);
// Fills URI, DigestValue, SignatureValue and X509Certificate from a Signature element (children
// found by local name); nothing without a node.
void LerAssinaturaXml(const TKvXmlNode* no, TSignature& assinatura);

} // namespace kalvo
