#pragma once

// XML text routines of the fiscal documents: the XML declaration, the empty signature the
// signer fills, reading a signed element's URI, and cutting a group out with its namespace.

#include "dfe/crypto/KvDFeSSLTipos.h"

#include <QString>

namespace kalvo {

// The empty XML-DSig Signature element, one line: `AAtributoSignature` and
// `AAtributoSignatureValue` are written whole after the element names (" Id=\"x\"" or
// nothing); the Reference URI is "#" + `AURI` (empty when `AURI` is); SHA-256 and SHA-512
// choose their RSA and digest identifiers, any other digest SHA-1; `AC14NExclusiva` chooses
// exclusive canonicalisation. KeyInfo holds an empty X509Certificate when `AComCertificado`.
QString GerarModeloAssinatura(const QString& AURI, bool AComCertificado, const QString& AAtributoSignature,
                              TSSLDgst ADigest, const QString& AAtributoSignatureValue, bool AC14NExclusiva);

// The value of the attribute `AIdAttr` ("Id" when empty) found after the first "<" + element
// (or from the start); empty without one. A value without its opening or closing quote raises
// EKvDFeException "Não encontrei inicio do URI: aspas inicial" / "... aspas final".
QString ExtrairURIAssinatura(const QString& AXml, const QString& AElemento, const QString& AIdAttr = {});

// Whether the text holds a signature element.
bool XmlContemAssinatura(const QString& AXml);

// Base64 of the SHA-1 of the technical responsible's code followed by the access key.
QString CalcularHashCSRT(const QString& ACSRT, const QString& AChave);

// The XML declaration that opens the text (blanks before it allowed), or empty; the text
// without it (as it stands when it has none); whether the text declares UTF-8: within its
// first 50 characters, in any case, "encoding" and after it "utf-8".
QString DeclaracaoXml(const QString& AXml);
QString SemDeclaracaoXml(const QString& AXml);
bool DeclaraUTF8(const QString& AXml);
// The declaration put in front of a text written as UTF-8.
inline constexpr char DeclaracaoXmlUTF8[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The XML declaration of the text (when it has one) and the group carrying a namespace: the
// group as it stands when it already declares one, else its content wrapped in
// <group xmlns="namespace">; empty when the group is missing.
QString ObterGrupoXmlComNamespace(const QString& AXml, const QString& AGrupo, const QString& ANamespace);

} // namespace kalvo
