/*
 * Cleans text on its way into XML fields and converts text read from XML nodes into typed values.
 * ObterConteudoTag is the centre of the reading side: it trims the node's text, then picks a
 * decimal reader, a date reader from the LeiturasData table or a plain conversion by field kind. A
 * null node is treated there as empty text, so optional fields need no check by the caller. The
 * signature routines work apart from this, one building the Signature element as text and the
 * other filling the same structure from a tree.
 */
#include "dfe/xml/KvXmlBase.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "dfe/xml/KvDFeDataHora.h"
#include "dfe/xml/KvValorCampo.h"
#include "dfe/xml/KvXmlDocument.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace kalvo {

namespace {

// Blanks and control characters off both ends.
QString Aparar(const QString& t)
{
    int ini = 0, fim = int(t.size());
    while (ini < fim && t[ini].unicode() <= ' ')
        ++ini;
    while (fim > ini && t[fim - 1].unicode() <= ' ')
        --fim;
    return t.mid(ini, fim - ini);
}

// Takes the first character of the canonical decomposition when it is ASCII: "ç" splits into "c"
// and a cedilla and gives "c", while "º" has no such split and comes back unchanged.
QChar SemAcento(QChar c)
{
    if (c.unicode() < 128)
        return c;
    const QString decomposto = QString(c).normalized(QString::NormalizationForm_D);
    const QChar base = decomposto.isEmpty() ? c : decomposto[0];
    return base.unicode() < 128 ? base : c;
}

bool Imprimivel(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 32 && u <= 126) || u == '\n' || u == '\r' || u == 8;
}

// The kinds read as dates, with the order of their parts.
struct LeituraData {
    TKvTipoCampo tipo;
    const char* formato; // for LerDataHoraDFe
    const char* padrao;  // for LerDataHoraPorPosicao
    bool ehHora;
};

// Each row fills either `formato` or `padrao`; ObterConteudoTag uses whichever reader's pattern is
// set, and a kind not listed here goes on to its switch.
const LeituraData LeiturasData[] = {
    {TKvTipoCampo::tcDat, "YYYY/MM/DD", nullptr, false},
    {TKvTipoCampo::tcDatHor, "YYYY/MM/DD", nullptr, false},
    {TKvTipoCampo::tcDatCFe, "YYYY/MM/DD", nullptr, false},
    {TKvTipoCampo::tcDatHorCFe, "YYYY/MM/DD", nullptr, false},
    {TKvTipoCampo::tcDatVcto, "DD/MM/YYYY", nullptr, false},
    {TKvTipoCampo::tcDatUSA, "MM/DD/YYYY", nullptr, false},
    {TKvTipoCampo::tcDatBol, nullptr, "DDMMYYYY", false},
    {TKvTipoCampo::tcHor, nullptr, "hh:nn:ss", true},
    {TKvTipoCampo::tcHorCFe, nullptr, "hhnnss", true},
};

} // namespace

QString TSignature::GerarXML() const
{
    // Empty fields still leave their elements in place, so a model without values yields the
    // complete skeleton. Nothing is escaped here, so the values must already be valid inside XML.
    const QString ns = QString::fromLatin1(xmldsig::Namespace);
    const QString c14n = QString::fromLatin1(xmldsig::C14N);
    return QStringLiteral("<Signature xmlns=\"") + ns + QLatin1Char('"') + IdSignature + QStringLiteral(">")
        + QStringLiteral("<SignedInfo>")
        + QStringLiteral("<CanonicalizationMethod Algorithm=\"") + c14n + QStringLiteral("\" />")
        + QStringLiteral("<SignatureMethod Algorithm=\"") + QString::fromLatin1(xmldsig::RsaSha1) + QStringLiteral("\" />")
        + QStringLiteral("<Reference URI=\"") + URI + QStringLiteral("\">")
        + QStringLiteral("<Transforms>")
        + QStringLiteral("<Transform Algorithm=\"") + QString::fromLatin1(xmldsig::Envelopada) + QStringLiteral("\" />")
        + QStringLiteral("<Transform Algorithm=\"") + c14n + QStringLiteral("\" />")
        + QStringLiteral("</Transforms>")
        + QStringLiteral("<DigestMethod Algorithm=\"") + QString::fromLatin1(xmldsig::Sha1) + QStringLiteral("\"/>")
        + QStringLiteral("<DigestValue>") + DigestValue + QStringLiteral("</DigestValue>")
        + QStringLiteral("</Reference></SignedInfo>")
        + QStringLiteral("<SignatureValue") + IdSignatureValue + QStringLiteral(">") + SignatureValue
        + QStringLiteral("</SignatureValue>")
        + QStringLiteral("<KeyInfo><X509Data><X509Certificate>") + X509Certificate
        + QStringLiteral("</X509Certificate></X509Data></KeyInfo></Signature>");
}

QString MontarAlerta(const QString& formato, std::initializer_list<std::pair<const char*, QString>> trocas)
{
    QString r;
    for (int i = 0; i < formato.size();) {
        bool trocou = false;
        // Keys are tried in the order given and the first match wins, so a key that begins with
        // another must come before it.
        for (const auto& [chave, valor] : trocas) {
            const QLatin1String c(chave);
            if (QStringView(formato).mid(i).startsWith(c)) {
                r += valor;
                i += int(c.size());
                trocou = true;
                break;
            }
        }
        if (!trocou)
            r += formato[i++];
    }
    return r;
}

QString ProcessarConteudoXml(bool retirarEspacos, const QString& texto, bool retirarAcentos,
                             bool trocarQuebraLinha, const QString& quebraLinha)
{
    // Most fields are plain printable ASCII, single-spaced and without blanks at the ends: every
    // step below leaves such a text as it is.
    bool comoEsta = texto.isEmpty() || (texto.front() != u' ' && texto.back() != u' ');
    // A tab, line break or non-ASCII letter ends the scan and sends the text on to the steps
    // below.
    for (qsizetype i = 0; comoEsta && i < texto.size(); ++i) {
        const char16_t u = texto[i].unicode();
        comoEsta = u >= 32 && u <= 126 && !(u == u' ' && i > 0 && texto[i - 1] == u' ');
    }
    if (comoEsta)
        return texto;
    QString r = texto;
    if (retirarAcentos) {
        // Through the 8-bit code page first, as the documents hold no other letters.
        r = DeCp1252(ParaCp1252(r));
        for (QChar& c : r) {
            c = SemAcento(c);
            if (!Imprimivel(c))
                c = QLatin1Char(' ');
        }
    }
    // Repeated because one pass only about halves a run: four blanks become two, then one. It
    // follows the accent step, whose replaced characters can form new runs.
    if (retirarEspacos)
        while (r.contains(QLatin1String("  ")))
            r.replace(QLatin1String("  "), QLatin1String(" "));
    if (trocarQuebraLinha) {
        // The pair goes first; otherwise "\r\n" would end up as two breaks.
        r.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (quebraLinha != QLatin1String("\n"))
            r.replace(QLatin1Char('\n'), quebraLinha);
    }
    // Line breaks at the ends go too, unless `quebraLinha` has already turned them into visible
    // text: "a\n" with ";" gives "a;".
    return r.trimmed();
}

// Separators are dropped as well, so "12.50" reads as 1250; this suits only whole-number fields.
qint64 LerInteiroDFe(const QString& texto, bool de32Bits)
{
    QString digitos;
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digitos += c;
    bool ok = false;
    const qint64 v = digitos.toLongLong(&ok);
    // A value past the 32-bit limit, such as 2147483648, gives 0 here instead of being cut by the
    // caller's cast to int.
    if (!ok || (de32Bits && v > INT32_MAX))
        return 0;
    return v;
}

double LerDecimalDFe(const QString& texto, int casas, bool floatIsIntString)
{
    QString t = Aparar(texto);
    if (t.isEmpty())
        return 0;
    if (floatIsIntString) {
        const bool negativo = t.startsWith(QLatin1Char('-'));
        QString digitos = negativo ? t.mid(1) : t;
        for (QChar c : digitos)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return 0;
        // Zeros are added until one digit stands before the point: "5" with 2 places becomes "005"
        // and then "0.05".
        if (digitos.size() <= casas)
            digitos = QString(casas + 1 - digitos.size(), QLatin1Char('0')) + digitos;
        t = (negativo ? QStringLiteral("-") : QString()) + digitos.left(digitos.size() - casas) + QLatin1Char('.')
            + digitos.right(casas);
    } else {
        // A lone separator is taken as the decimal one, so "1.234" is 1.234 and not 1234; without
        // any, `ultimo` is -1 and nothing matches.
        const int ultimo = qMax(t.lastIndexOf(QLatin1Char('.')), t.lastIndexOf(QLatin1Char(',')));
        QString limpo;
        for (int i = 0; i < t.size(); ++i) {
            if (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(','))
                limpo += i == ultimo ? QStringLiteral(".") : QString();
            else
                limpo += t[i];
        }
        t = limpo;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

QVariant ObterConteudoTag(const TKvXmlNode* no, TKvTipoCampo tipo)
{
    const QString texto = no ? Aparar(no->Content()) : QString();
    const bool inteiroImplicito = no && no->FloatIsIntString;
    const int casas = CasasDoTipo(tipo);
    // CasasDoTipo gives -1 for kinds that are not decimals, which then go on to the table and the
    // switch.
    if (casas > 0)
        return LerDecimalDFe(texto, casas, inteiroImplicito);
    for (const LeituraData& l : LeiturasData) {
        if (l.tipo != tipo)
            continue;
        if (l.padrao) {
            const TKvDataHoraTexto lido = LerDataHoraPorPosicao(texto, QString::fromLatin1(l.padrao));
            return l.ehHora ? QVariant(lido.Hora) : QVariant(lido.Data);
        }
        const QDateTime dt = LerDataHoraDFe(texto, QString::fromLatin1(l.formato));
        // These two kinds return a QDate; the other rows with a `formato` keep the QDateTime, so
        // callers must convert accordingly.
        if (tipo == TKvTipoCampo::tcDatVcto || tipo == TKvTipoCampo::tcDatUSA)
            return dt.date();
        return dt;
    }
    switch (tipo) {
    case TKvTipoCampo::tcStr:
    case TKvTipoCampo::tcEsp:
    case TKvTipoCampo::tcStrOrig:
    case TKvTipoCampo::tcNumStr:
        return texto;
    case TKvTipoCampo::tcInt:
        return int(LerInteiroDFe(texto, true));
    case TKvTipoCampo::tcInt64:
        return LerInteiroDFe(texto);
    case TKvTipoCampo::tcBool:
    case TKvTipoCampo::tcBoolStr:
        // Anything else, "1" included, is false.
        return texto.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    default:
        throw Exception(QStringLiteral("Node <%1> com conteúdo inválido. %2").arg(no ? no->Name() : QString(), texto));
    }
}

QString ObterConteudoAtributo(const TKvXmlAttribute* atributo)
{
    return atributo ? atributo->Content().trimmed() : QString();
}

QString ObterCNPJCPFNo(const TKvXmlNode* no)
{
    if (!no)
        return {};
    const TKvXMLNodeList& filhos = no->Childrens();
    const TKvXmlNode* cnpj = filhos.FindAnyNs(QStringLiteral("CNPJ"));
    QString r = cnpj ? cnpj->Content().trimmed() : QString();
    // An empty CNPJ element counts as absent, so a CPF beside it is still found.
    if (r.isEmpty())
        if (const TKvXmlNode* cpf = filhos.FindAnyNs(QStringLiteral("CPF")))
            r = cpf->Content().trimmed();
    return r;
}

// IdSignature and IdSignatureValue keep what they had; the four other fields are overwritten, with
// empty text when their element is missing.
void LerAssinaturaXml(const TKvXmlNode* no, TSignature& assinatura)
{
    if (!no)
        return;
    // Passes null along, so a chain of lookups needs no check between its steps.
    const auto filho = [](const TKvXmlNode* pai, const char* nome) -> const TKvXmlNode* {
        return pai ? pai->Childrens().FindAnyNs(QString::fromLatin1(nome)) : nullptr;
    };
    const auto texto = [](const TKvXmlNode* n) { return n ? n->Content().trimmed() : QString(); };
    const TKvXmlNode* referencia = filho(filho(no, "SignedInfo"), "Reference");
    const TKvXmlNode* dadosX509 = filho(filho(no, "KeyInfo"), "X509Data");
    assinatura.URI = referencia ? ObterConteudoAtributo(referencia->Attributes().Items(QStringLiteral("URI"))) : QString();
    assinatura.DigestValue = texto(filho(referencia, "DigestValue"));
    assinatura.SignatureValue = texto(filho(no, "SignatureValue"));
    assinatura.X509Certificate = texto(filho(dadosX509, "X509Certificate"));
}

} // namespace kalvo
