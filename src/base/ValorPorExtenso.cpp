#include "base/ValorPorExtenso.h"

#include <QStringList>
#include <cstdint>

namespace kalvo {

namespace {
const char* const unidades[] = {"",         "um",     "dois",      "três",      "quatro",  "cinco",   "seis",
                                "sete",     "oito",   "nove",      "dez",       "onze",    "doze",    "treze",
                                "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
const char* const dezenas[] = {"",          "",         "vinte",   "trinta",  "quarenta",
                               "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char* const centenas[] = {"",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
                                "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// The names of each group of three digits above the units: singular, plural.
struct Escala {
    const char* singular;
    const char* plural;
};
const Escala escalas[] = {
    {"", ""}, {"mil", "mil"}, {"milhão", "milhões"}, {"bilhão", "bilhões"}, {"trilhão", "trilhões"}};

// 1 to 999.
QString Centena(int n)
{
    if (n == 100)
        return QStringLiteral("cem");
    QStringList partes;
    if (n >= 100)
        partes << QString::fromUtf8(centenas[n / 100]);
    const int resto = n % 100;
    if (resto >= 20) {
        partes << QString::fromUtf8(dezenas[resto / 10]);
        if (resto % 10)
            partes << QString::fromUtf8(unidades[resto % 10]);
    } else if (resto > 0) {
        partes << QString::fromUtf8(unidades[resto]);
    }
    return partes.join(QStringLiteral(" e "));
}

// A whole number of up to five groups of three digits; 0 gives an empty text.
QString Inteiro(std::int64_t n)
{
    int grupos[5] = {};
    for (int i = 0; i < 5 && n > 0; ++i, n /= 1000)
        grupos[i] = int(n % 1000);
    int ultimo = -1; // the lowest group that is not zero
    for (int i = 0; i < 5; ++i)
        if (grupos[i]) {
            ultimo = i;
            break;
        }
    QString r;
    for (int i = 4; i >= 0; --i) {
        const int g = grupos[i];
        if (!g)
            continue;
        QString parte = i == 1 && g == 1 ? QString() : Centena(g); // "mil", not "um mil"
        if (i > 0) {
            const QString nome = QString::fromUtf8(g == 1 ? escalas[i].singular : escalas[i].plural);
            parte = parte.isEmpty() ? nome : parte + u' ' + nome;
        }
        if (!r.isEmpty())
            // "mil e cem", "dois milhões e um", but "mil cento e um"
            r += i == ultimo && (g < 100 || g % 100 == 0) ? QStringLiteral(" e ") : QStringLiteral(" ");
        r += parte;
    }
    return r;
}
} // namespace

QString ValorPorExtenso(Currency AValor)
{
    const std::int64_t centavosTotais = AValor.Arredondado(2).Abs().ToScaled(-2);
    const std::int64_t reais = centavosTotais / 100;
    const int centavos = int(centavosTotais % 100);
    QString r;
    if (reais > 0) {
        r = Inteiro(reais);
        // whole millions and above take "de": "um milhão de reais"
        if (reais >= 1000000 && reais % 1000000 == 0)
            r += QStringLiteral(" de");
        r += reais == 1 ? QStringLiteral(" real") : QStringLiteral(" reais");
    }
    if (centavos > 0) {
        if (!r.isEmpty())
            r += QStringLiteral(" e ");
        r += Centena(centavos) + (centavos == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos"));
    }
    if (r.isEmpty())
        return QStringLiteral("zero reais");
    return AValor < Currency() && centavosTotais > 0 ? QStringLiteral("menos ") + r : r;
}

} // namespace kalvo
