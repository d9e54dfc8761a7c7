/*
 * Writes an XML signature block from a stored signature, calculating no digest or signature
 * itself. Only the reference URI, the digest, the signature value and the certificate come from
 * the caller's data; the algorithms are fixed. Two settings of the shared generator are changed
 * while the block is written and put back at the end, and the alert count tells whether the values
 * passed.
 */
#include "sat/cfe/dfeCFeAssinatura.h"

#include "dfe/xml/KvXmlBase.h"

#include <limits>

namespace kalvo::cfe {

bool GerarXMLAssinatura(const TSignature& assinatura, TGerador& g)
{
    // The generator may already hold alerts from the rest of the document, so only growth counts:
    // 2 before and 2 after is true, 2 before and 3 after is false.
    const int alertasAntes = int(g.ListaDeAlertas.size());
    const bool resumido = g.Opcoes.TagVaziaNoFormatoResumido;
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    // The empty elements close themselves: they never join the alerts' path.
    const QString ignorar = g.IgnorarTagNivel;
    // Appended, so the caller's own entries remain in force.
    g.IgnorarTagNivel += QStringLiteral("|CanonicalizationMethod|SignatureMethod|Transform |DigestMethod|");
    const QString c14n = QString::fromLatin1(xmldsig::C14N);
    // The slash goes at the end of the tag text, giving an element that closes itself, so no
    // closing wGrupo call follows.
    const auto vazio = [&](const QString& tag, const char* algoritmo, const char* id) {
        g.wGrupo(tag + QStringLiteral(" Algorithm=\"") + QString::fromLatin1(algoritmo) + QStringLiteral("\"/"),
                 QString::fromLatin1(id), false);
    };
    // The signature schema gives these Base64 values no maximum: a SAT's certificate alone runs
    // to some 2,000 characters, a 4096-bit signature to 684.
    const auto valor = [&](const char* id, const char* tag, const QString& texto, const char* descricao) {
        g.wCampo(TKvTipoCampo::tcStr, QString::fromLatin1(id), QString::fromLatin1(tag), 1,
                 std::numeric_limits<int>::max(), 1, texto, QString::fromUtf8(descricao), false);
    };
    g.wGrupo(QStringLiteral("Signature xmlns=\"") + QString::fromLatin1(xmldsig::Namespace) + QLatin1Char('"'),
             QStringLiteral("XS01"));
    // SignedInfo, SignatureValue, KeyInfo is the order the signature schema demands. SignedInfo is
    // also the part the signature value covers, so a changed algorithm, URI or transform here no
    // longer verifies.
    g.wGrupo(QStringLiteral("SignedInfo"), QStringLiteral("XS02"));
    vazio(QStringLiteral("CanonicalizationMethod"), xmldsig::C14N, "XS03");
    vazio(QStringLiteral("SignatureMethod"), xmldsig::RsaSha256, "XS05"); // the SAT signs with SHA-256
    g.wGrupo(QStringLiteral("Reference URI=\"") + assinatura.URI + QLatin1Char('"'), QStringLiteral("XS07"));
    g.wGrupo(QStringLiteral("Transforms"), QStringLiteral("XS10"));
    // Transforms apply in the order written: the enveloped one takes the Signature out of the
    // content, then canonicalization gives the bytes to digest.
    vazio(QStringLiteral("Transform"), xmldsig::Envelopada, "SX12");
    g.wGrupo(QStringLiteral("Transform Algorithm=\"") + c14n + QStringLiteral("\"/"), QStringLiteral("SX12"), false);
    g.wGrupo(QStringLiteral("/Transforms"));
    vazio(QStringLiteral("DigestMethod"), xmldsig::Sha256, "XS15");
    valor("XS17", "DigestValue", assinatura.DigestValue.trimmed(), "Resumo");
    g.wGrupo(QStringLiteral("/Reference"));
    g.wGrupo(QStringLiteral("/SignedInfo"));
    valor("XS18", "SignatureValue", assinatura.SignatureValue.trimmed(), "Assinatura");
    g.wGrupo(QStringLiteral("KeyInfo"), QStringLiteral("XS19"));
    g.wGrupo(QStringLiteral("X509Data"), QStringLiteral("XS20"));
    valor("XS21", "X509Certificate", assinatura.X509Certificate.trimmed(), "Certificado");
    g.wGrupo(QStringLiteral("/X509Data"));
    g.wGrupo(QStringLiteral("/KeyInfo"));
    g.wGrupo(QStringLiteral("/Signature"));
    g.Opcoes.TagVaziaNoFormatoResumido = resumido;
    g.IgnorarTagNivel = ignorar;
    return g.ListaDeAlertas.size() == alertasAntes;
}

} // namespace kalvo::cfe
