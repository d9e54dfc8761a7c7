/*
 * Holds the text rules of the TEF field prompt as functions without state. TipoDoPrompt picks the
 * field kind from the capture mask and entry type; FiltrarCaractere then judges single characters,
 * FormatarValor or AplicarMascara gives the text to show, and Resposta turns the shown text back
 * into the answer. Values are handled as whole cents, so no floating point is involved.
 */
#include "payments/tef/uCampoTEF.h"

#include "payments/tef/KvTEFAPITipos.h"

namespace kalvo::campotef {

namespace {

// Compares with 0 to 9 directly because QChar::isDigit would also accept the digits of other
// scripts.
QString Digitos(const QString& s)
{
    QString d;
    for (QChar c : s)
        if (c >= u'0' && c <= u'9')
            d += c;
    return d;
}

bool LetraAZ(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

QString NormalizarMascara(const QString& mascara)
{
    QString m = mascara;
    m.replace(u'@', u'*');
    return m;
}

int PosicoesDaMascara(const QString& mascara)
{
    return int(NormalizarMascara(mascara).count(u'*'));
}

QChar FiltrarCaractere(TTipoCampo tipo, QChar c)
{
    const bool digito = c >= u'0' && c <= u'9';
    switch (tipo) {
    case tcoNumeric:
    case tcoCurrency:
    case tcoDecimal:
        return digito ? c : QChar();
    case tcoAlfa:
        return LetraAZ(c) ? c.toUpper() : QChar();
    case tcoAlfaNum:
        return digito ? c : LetraAZ(c) ? c.toUpper() : QChar();
    case tcoString:
        break;
    }
    return c;
}

bool EhValor(TTipoCampo tipo)
{
    return tipo == tcoCurrency || tipo == tcoDecimal;
}

QString FormatarValor(TTipoCampo tipo, const QString& texto)
{
    // Starts from the digits alone, so already formatted text can be passed again: "R$ 1.234,56"
    // gives 123456, then 1234 and 56. Keeping the last 15 digits stays within qint64, and text
    // without digits gives zero, "0,00".
    const qint64 centavos = Digitos(texto).right(15).toLongLong();
    QString inteiro = QString::number(centavos / 100);
    const QString dec = QStringLiteral("%1").arg(centavos % 100, 2, 10, QChar(u'0'));
    if (tipo == tcoCurrency) {
        // Goes from right to left so that an inserted dot does not shift the places still to come:
        // "1234567" becomes "1234.567", then "1.234.567".
        for (int i = int(inteiro.size()) - 3; i > 0; i -= 3)
            inteiro.insert(i, u'.');
        return QStringLiteral("R$ ") + inteiro + u',' + dec;
    }
    return inteiro + u',' + dec;
}

QString AplicarMascara(const QString& mascara, const QString& texto)
{
    const QString m = NormalizarMascara(mascara);
    QString r;
    int t = 0;
    for (QChar c : m) {
        if (t >= texto.size())
            break;
        r += c == u'*' ? texto[t++] : c;
    }
    return r;
}

QString SemLiterais(const QString& mascara, const QString& texto)
{
    const QString m = NormalizarMascara(mascara);
    QString r;
    const int n = int(std::min(m.size(), texto.size()));
    for (int i = 0; i < n; ++i)
        if (m[i] == u'*' || m[i] != texto[i])
            r += texto[i];
    return r;
}

QString Resposta(TTipoCampo tipo, const QString& mascara, const QString& texto)
{
    // Values ignore the mask and answer with a point and no grouping: "R$ 1.234,56" gives
    // "1234.56".
    if (EhValor(tipo)) {
        const qint64 centavos = Digitos(texto).right(15).toLongLong();
        return QStringLiteral("%1.%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QChar(u'0'));
    }
    if (!mascara.isEmpty())
        return SemLiterais(mascara, texto);
    return texto;
}

TTipoDoPrompt TipoDoPrompt(const QString& mascara, int tipoDeEntrada)
{
    // Needs the mask with its "@" still in place, before NormalizarMascara. The money masks come
    // first because they win over the entry type, and because "@.@@@,@@" also contains the "@,@@"
    // that means decimal below.
    if (mascara.contains(QLatin1String("R$")) || mascara.contains(QLatin1String("@.@@@,@@"))
        || mascara.contains(QLatin1String("@@@@@@,@@")))
        return {tcoCurrency, false};
    switch (tipoDeEntrada) {
    case tedNumerico:
        return {mascara.contains(QLatin1String("@,@@")) ? tcoDecimal : tcoNumeric, false};
    case tedAlfabetico:
        return {tcoAlfa, false};
    case tedAlfaNum:
        return {tcoAlfaNum, false};
    case tedApenasLeitura:
        return {tcoString, true};
    default:
        return {tcoString, false};
    }
}

} // namespace kalvo::campotef
