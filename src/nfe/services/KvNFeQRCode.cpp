/*
 * Builds the texts printed on an NFC-e: the QR-code contents of layouts 1 to 3 and the 36-digit
 * contingency key. Layouts 1 and 2 join the fields in a fixed order, hash them together with the
 * CSC and append the hash, so a change in order, case or padding changes the hash too. Layout 3
 * returns only the text, without address or hash. The functions keep no state between calls.
 */
#include "nfe/services/KvNFeQRCode.h"

#include "dfe/codes/KvDFeConversao.h"
#include "nfe/model/KvNFeClasses.h"

#include <QCryptographicHash>

namespace kalvo::nfe {

namespace {

// Pads with zeros on the left and never cuts: an 11-digit CPF widened to 14 gains three zeros,
// while a longer text comes back whole and would shift the fields after it.
QString Esquerda(const QString& texto, int tamanho)
{
    return texto.rightJustified(tamanho, QLatin1Char('0'));
}

// States whose checkers want the hex of dhEmi and digVal in lower case.
bool HexMinusculo(int cUF)
{
    return cUF == 35 || cUF == 41 || cUF == 50;
}

} // namespace

TVersaoQrCode AjustarVersaoQRCode(TVersaoQrCode AVersaoQRCode, TVersaoDF AVersaoXML)
{
    // Both comparisons rely on the enumerators being declared in ascending version order.
    if (AVersaoXML < TVersaoDF::ve400)
        return TVersaoQrCode::veqr000;
    return std::max(AVersaoQRCode, TVersaoQrCode::veqr100);
}

bool CSCConfigurado(const QString& IdCSC, const QString& CSC)
{
    // toInt gives 0 for a text that is not a number, so such an id counts as not configured, while
    // "000001" passes as 1.
    return !CSC.trimmed().isEmpty() && IdCSC.trimmed().toInt() != 0;
}

QString HexDoTexto(const QString& texto)
{
    return QString::fromLatin1(texto.toLatin1().toHex().toUpper());
}

QString Sha1Hex(const QString& texto)
{
    return QString::fromLatin1(QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Sha1).toHex().toUpper());
}

QString ValorQRCode(Currency valor)
{
    return valor.ToStringPonto(2);
}

QString QRCodeLeiaute1(const QString& base, const TDadosQRCode& d)
{
    QString dhEmi = HexDoTexto(d.dhEmi);
    QString digVal = HexDoTexto(d.DigestValue);
    if (HexMinusculo(d.cUF)) {
        dhEmi = dhEmi.toLower();
        digVal = digVal.toLower();
    }
    // Six digits here, so id 1 is written "000001"; layout 2 writes the same id as plain "1".
    const QString token = QStringLiteral("%1").arg(d.IdCSC, 6, 10, QLatin1Char('0'));
    QString p = QStringLiteral("chNFe=") + d.Chave + QStringLiteral("&nVersao=100&tpAmb=") + d.tpAmb;
    if (!d.cDest.isEmpty())
        p += QStringLiteral("&cDest=") + d.cDest;
    p += QStringLiteral("&dhEmi=") + dhEmi + QStringLiteral("&vNF=") + ValorQRCode(d.vNF) + QStringLiteral("&vICMS=")
         + ValorQRCode(d.vICMS) + QStringLiteral("&digVal=") + digVal + QStringLiteral("&cIdToken=");
    // The CSC enters the hash but not the returned address. p already ends in "&cIdToken=", so the
    // hashed text and the visible one match up to the token.
    const QString hash = Sha1Hex(p + token + d.CSC);
    return base + (base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + p + token
           + QStringLiteral("&cHashQRCode=") + hash;
}

QString BaseComP(const QString& base)
{
    return base.contains(QStringLiteral("?p=")) ? base : base + QStringLiteral("?p=");
}

QString QRCodeLeiaute2(const QString& base, const TDadosQRCode& d, QChar versao)
{
    const QString token = QString::number(d.IdCSC);
    QString texto = d.Chave + QLatin1Char('|') + versao + QLatin1Char('|') + d.tpAmb + QLatin1Char('|');
    // An offline code carries day, total and digest as well: key|2|1|05|1234.50|digest|1|hash for
    // day 5 and token 1. Online, the token follows tpAmb directly.
    if (d.Offline()) {
        QString digVal = HexDoTexto(d.DigestValue);
        if (HexMinusculo(d.cUF))
            digVal = digVal.toLower();
        texto += QStringLiteral("%1").arg(d.Dia, 2, 10, QLatin1Char('0')) + QLatin1Char('|') + ValorQRCode(d.vNF)
                 + QLatin1Char('|') + digVal + QLatin1Char('|');
    }
    const QString hash = Sha1Hex(texto + token + d.CSC);
    return BaseComP(base) + texto + token + QLatin1Char('|') + hash;
}

QString TextoQRCodeLeiaute3(const TDadosQRCode& d, const QString& tpDest)
{
    QString texto = d.Chave + QStringLiteral("|3|") + d.tpAmb;
    // Offline, the separators are written even when tpDest and cDest are empty, so the text then
    // ends in "||" and the number of fields stays the same.
    if (d.Offline())
        texto += QLatin1Char('|') + QStringLiteral("%1").arg(d.Dia, 2, 10, QLatin1Char('0')) + QLatin1Char('|')
                 + ValorQRCode(d.vNF) + QLatin1Char('|') + tpDest + QLatin1Char('|') + d.cDest;
    return texto;
}

int DigitoChaveContingencia(const QString& digitos35)
{
    static const char pesos[] = "43298765432987654329876543298765432";
    int soma = 0;
    for (int i = 0; i < digitos35.size() && i < 35; ++i)
        soma += (pesos[i] - '0') * digitos35.at(i).digitValue();
    // A remainder of 5 gives the digit 6. Remainders 0 and 1 would give 11 and 10, which do not
    // fit in one digit, hence the 0.
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

QString GerarChaveContingencia(const TNFe& nfe)
{
    const bool exterior = nfe.Dest.EnderDest.UF == QLatin1String("EX");
    QString uf;
    if (exterior)
        uf = QStringLiteral("99");
    else {
        // An outgoing note takes the recipient's city and any other the issuer's; the first two
        // digits of the city code are the state, as 35 in 3550308.
        const int cMun = nfe.Ide.tpNF == TTipoNFe::tnSaida ? nfe.Dest.EnderDest.cMun : nfe.Emit.EnderEmit.cMun;
        uf = QString::number(cMun).left(2);
    }
    QString tpEmis = QStringLiteral("0");
    switch (nfe.Ide.tpEmis) {
    case TKvTipoEmissao::teContingencia:
    case TKvTipoEmissao::teFSDA:
    case TKvTipoEmissao::teSVCAN:
    case TKvTipoEmissao::teSVCRS:
        tpEmis = TipoEmissaoParaCodigo(nfe.Ide.tpEmis);
        break;
    default:
        break;
    }
    const QString doc = exterior ? QString(14, QLatin1Char('0')) : Esquerda(nfe.Dest.CNPJCPF.trimmed(), 14);
    // cents, ties to the even one
    const std::int64_t raw = nfe.Total.ICMSTot.vNF.Raw();
    std::int64_t centavos = raw / 100;
    const std::int64_t resto = raw % 100;
    if (resto > 50 || (resto == 50 && (centavos % 2) != 0))
        ++centavos;
    else if (resto < -50 || (resto == -50 && (centavos % 2) != 0))
        --centavos;
    // The widths 2+1+14+14+1+1+2 add up to the 35 digits the check digit is computed over.
    QString chave = uf + tpEmis + doc + Esquerda(QString::number(centavos), 14)
                    + (nfe.Total.ICMSTot.vICMS.Raw() != 0 ? QLatin1Char('1') : QLatin1Char('2'))
                    + (nfe.Total.ICMSTot.vST.Raw() != 0 ? QLatin1Char('1') : QLatin1Char('2'))
                    + QStringLiteral("%1").arg(nfe.Ide.dEmi.date().day(), 2, 10, QLatin1Char('0'));
    return chave + QString::number(DigitoChaveContingencia(chave));
}

} // namespace kalvo::nfe
