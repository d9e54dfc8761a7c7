/*
 * Builds the 44-digit barcode from bank, due date, value and free field, then rearranges its
 * digits into the printable line. CodigoDeBarrasFebraban pads the parts to fixed widths, joins
 * them and inserts the general check digit; LinhaDigitavelDoCodigo depends on those fixed
 * positions and adds a Modulo10 digit to three fields. The functions share no state, and input
 * that would break a width throws, while a malformed barcode gives an empty line.
 */
#include "people/boleto/KvBoletoFebraban.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"

namespace kalvo {

namespace {

const QDate kBaseDoFator(1997, 10, 7);

} // namespace

int FatorVencimento(const QDate& vencimento)
{
    if (!vencimento.isValid())
        return 0;
    const qint64 dias = kBaseDoFator.daysTo(vencimento);
    if (dias < 0)
        throw Exception(QStringLiteral("Vencimento anterior a 07/10/1997 não cabe no código de barras: %1.")
                            .arg(vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
    if (dias <= 9999)
        return int(dias);
    // Day 10000 gives 1000 and day 18999 gives 9999; day 19000 wraps to 1000 again, so the factor
    // stays at four digits.
    return int((dias - 10000) % 9000 + 1000);
}

int Modulo10(const QString& digitos)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        int p = (digitos[i].unicode() - u'0') * peso;
        // A product of 14 adds 1 + 4 = 5.
        soma += p / 10 + p % 10;
        peso = peso == 2 ? 1 : 2;
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
    return (10 - soma % 10) % 10;
}

int RestoModulo11(const QString& digitos, int pesoMaximo)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += (digitos[i].unicode() - u'0') * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    return soma % 11;
}

int DigitoGeralDoCodigoDeBarras(const QString& semDigito)
{
    const int dv = 11 - RestoModulo11(semDigito);
    return (dv == 0 || dv >= 10) ? 1 : dv;
}

QString ValorEmDezDigitos(Currency valor)
{
    const qint64 centavos = valor.ToScaled(-2);
    if (centavos < 0)
        throw Exception(QStringLiteral("Valor negativo não vai em boleto: %1.").arg(valor.ToString()));
    // rightJustified does not cut, so an eleventh digit would shift the free field.
    if (centavos > 9999999999LL)
        throw Exception(
            QStringLiteral("Valor acima do que o código de barras comporta (dez dígitos): %1.").arg(valor.ToString()));
    return QString::number(centavos).rightJustified(10, u'0');
}

QString CodigoDeBarrasFebraban(int banco, const QDate& vencimento, Currency valor, const QString& campoLivre)
{
    if (campoLivre.size() != 25 || !TemSoDigitos(campoLivre))
        throw Exception(
            QStringLiteral("Campo livre do código de barras precisa de 25 dígitos: \"%1\".").arg(campoLivre));
    const QString fator = QString::number(FatorVencimento(vencimento)).rightJustified(4, u'0');
    const QString semDigito =
        QString::number(banco).rightJustified(3, u'0') + u'9' + fator + ValorEmDezDigitos(valor) + campoLivre;
    // The check digit becomes the fifth digit, after bank and currency, but is computed without
    // itself.
    return semDigito.left(4) + QString::number(DigitoGeralDoCodigoDeBarras(semDigito)) + semDigito.mid(4);
}

QString LinhaDigitavelDoCodigo(const QString& c)
{
    if (c.size() != 44 || !TemSoDigitos(c))
        return {};
    // The free field starts at index 19 and is split 5 + 10 + 10 over the three fields.
    const QString c1 = c.left(4) + c.mid(19, 5);
    const QString c2 = c.mid(24, 10);
    const QString c3 = c.mid(34, 10);
    auto campo = [](const QString& d) {
        const QString com = d + QString::number(Modulo10(d));
        return com.left(5) + u'.' + com.mid(5);
    };
    return campo(c1) + u' ' + campo(c2) + u' ' + campo(c3) + u' ' + c.mid(4, 1) + u' ' + c.mid(5, 14);
}

} // namespace kalvo
