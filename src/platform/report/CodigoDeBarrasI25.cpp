/*
 * Turns a string of digits into the element widths of an Interleaved 2 of 5 barcode, alternating
 * bar and space from the first bar. The whole string is checked before any width is produced, so
 * the pattern table is only indexed with 0 to 9.
 */
#include "platform/report/CodigoDeBarrasI25.h"

#include "platform/report/LayoutRelatorio.h"

namespace kalvo {

namespace {

// Narrow (n) and wide (w) of the five elements of each digit.
constexpr const char* kDigitos[] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                    "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
constexpr int kEstreita = 1;
constexpr int kLarga = 3;

int Largura(char c)
{
    return c == 'w' ? kLarga : kEstreita;
}

} // namespace

std::vector<int> LargurasInterleaved2de5(const QString& digitos)
{
    if (digitos.isEmpty() || digitos.size() % 2 != 0)
        throw ERelatorio(
            QStringLiteral("Código de barras 2 de 5 intercalado com número ímpar de dígitos: \"%1\".").arg(digitos));
    for (const QChar c : digitos)
        if (c < u'0' || c > u'9')
            throw ERelatorio(
                QStringLiteral("Código de barras 2 de 5 intercalado só leva dígitos: \"%1\".").arg(digitos));
    std::vector<int> larguras{kEstreita, kEstreita, kEstreita, kEstreita};
    for (int i = 0; i < digitos.size(); i += 2) {
        const char* barras = kDigitos[digitos[i].unicode() - u'0'];
        const char* espacos = kDigitos[digitos[i + 1].unicode() - u'0'];
        for (int e = 0; e < 5; ++e) {
            // "12" interleaves wnnnw in the bars with nwnnw in the spaces, giving 3,1, 1,3, 1,1,
            // 1,1, 3,3.
            larguras.push_back(Largura(barras[e]));
            larguras.push_back(Largura(espacos[e]));
        }
    }
    // Three elements make the total odd, so the symbol ends on a bar.
    larguras.insert(larguras.end(), {kLarga, kEstreita, kEstreita});
    return larguras;
}

} // namespace kalvo
