/*
 * Turns an answer's text into a parsed document and gives the service readers small functions to
 * take values from it. CarregarRetorno replaces the HTML entity names, parses, and reports failure
 * as a null root instead of an exception. The functions in retorno accept a null node and build on
 * Filho, so readers can ask for a field without first testing that it is there.
 */
#include "nfe/services/KvNFeRetornoXml.h"

#include "dfe/xml/KvXmlBase.h"
#include "dfe/xml/KvXmlDocument.h"

#include <QRegularExpression>
#include <utility>

namespace kalvo::nfe {

namespace {

// What the authorities have been seen to write: HTML names of the letters of Portuguese.
const std::pair<const char*, const char*> kEntidadesHtml[] = {
    {"aacute", "á"}, {"Aacute", "Á"}, {"agrave", "à"}, {"Agrave", "À"},    {"acirc", "â"},  {"Acirc", "Â"},
    {"atilde", "ã"}, {"Atilde", "Ã"}, {"auml", "ä"},   {"Auml", "Ä"},      {"eacute", "é"}, {"Eacute", "É"},
    {"egrave", "è"}, {"Egrave", "È"}, {"ecirc", "ê"},  {"Ecirc", "Ê"},     {"euml", "ë"},   {"Euml", "Ë"},
    {"iacute", "í"}, {"Iacute", "Í"}, {"igrave", "ì"}, {"Igrave", "Ì"},    {"icirc", "î"},  {"Icirc", "Î"},
    {"iuml", "ï"},   {"Iuml", "Ï"},   {"oacute", "ó"}, {"Oacute", "Ó"},    {"ograve", "ò"}, {"Ograve", "Ò"},
    {"ocirc", "ô"},  {"Ocirc", "Ô"},  {"otilde", "õ"}, {"Otilde", "Õ"},    {"ouml", "ö"},   {"Ouml", "Ö"},
    {"uacute", "ú"}, {"Uacute", "Ú"}, {"ugrave", "ù"}, {"Ugrave", "Ù"},    {"ucirc", "û"},  {"Ucirc", "Û"},
    {"uuml", "ü"},   {"Uuml", "Ü"},   {"ccedil", "ç"}, {"Ccedil", "Ç"},    {"ntilde", "ñ"}, {"Ntilde", "Ñ"},
    {"ordm", "º"},   {"ordf", "ª"},   {"deg", "°"},    {"nbsp", "\u00A0"},
};

} // namespace

QString TrocarEntidadesHtml(const QString& AXml)
{
    if (!AXml.contains(QLatin1Char('&')))
        return AXml;
    // Letters only, so numeric references such as "&#225;" do not match and reach the parser
    // unchanged.
    static const QRegularExpression re(QStringLiteral("&([A-Za-z]+);"));
    QString r;
    r.reserve(AXml.size());
    qsizetype ultimo = 0;
    for (auto it = re.globalMatch(AXml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString nome = m.captured(1);
        for (const auto& [html, letra] : kEntidadesHtml)
            if (nome == QLatin1String(html)) {
                r += QStringView(AXml).mid(ultimo, m.capturedStart() - ultimo);
                r += QString::fromUtf8(letra);
                // Moves only when a name was replaced, so unknown names are copied later with the
                // text around them. In "a&ccedil;&amp;b" the first match writes "aç" and sets this
                // to 9; "amp" is not in the table, and the final copy adds "&amp;b".
                ultimo = m.capturedEnd();
                break;
            }
    }
    r += QStringView(AXml).mid(ultimo);
    return r;
}

TKvXmlNode* CarregarRetorno(TKvXmlDocument& ADoc, const QString& AXml)
{
    if (AXml.trimmed().isEmpty())
        return nullptr;
    try {
        // Replacement must come first: XML does not define these names, and the parser would not
        // know them.
        ADoc.LoadFromXml(TrocarEntidadesHtml(AXml));
    } catch (const std::exception&) {
        return nullptr;
    }
    // The root belongs to ADoc, so the caller must keep the document alive while it uses any node.
    return ADoc.Root();
}

namespace retorno {

const TKvXmlNode* Filho(const TKvXmlNode* no, const char* nome)
{
    return no ? no->Childrens().FindAnyNs(QString::fromLatin1(nome)) : nullptr;
}

QString Texto(const TKvXmlNode* no, const char* nome)
{
    const TKvXmlNode* f = Filho(no, nome);
    return f ? f->Content().trimmed() : QString();
}

int Inteiro(const TKvXmlNode* no, const char* nome)
{
    return int(LerInteiroDFe(Texto(no, nome), true));
}

QDateTime DataHora(const TKvXmlNode* no, const char* nome)
{
    try {
        // A date that cannot be converted costs only this field; the rest of the answer is still
        // read.
        return ObterConteudoTag(Filho(no, nome), TKvTipoCampo::tcDatHor).toDateTime();
    } catch (const std::exception&) {
        return {};
    }
}

TKvTipoAmbiente Ambiente(const TKvXmlNode* no, const char* nome)
{
    // An absent tag also reads as homologation, so production has to be stated.
    return Texto(no, nome) == QLatin1String("1") ? TKvTipoAmbiente::taProducao : TKvTipoAmbiente::taHomologacao;
}

QString Atributo(const TKvXmlNode* no, const char* nome)
{
    return no ? ObterConteudoAtributo(no->Attributes().Items(QString::fromLatin1(nome))) : QString();
}

} // namespace retorno

} // namespace kalvo::nfe
