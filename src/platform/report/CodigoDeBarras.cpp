/*
 * Turns barcode data into a list of alternating bar and space widths. One entry function picks the
 * encoder for the symbology; the numeric Code 128 encoder is here, the others come from their own
 * headers. The Code 128 symbol table is reached through AcrescentarSimbolo128, which appends one
 * symbol to a growing list, so symbols must be added in the order they are to be drawn.
 */
#include "platform/report/CodigoDeBarras.h"

#include "platform/report/CodigoDeBarrasI25.h"

#include "platform/report/CodigoDeBarras128.h"
#include "platform/report/CodigoDeBarras39.h"
#include "platform/report/CodigoDeBarrasEan13.h"
#include "platform/report/LayoutRelatorio.h"

namespace kalvo {

namespace {

// The 107 symbols of Code 128 as bar and space widths; 105 is the start of set C, 106 the stop.
// clang-format off
constexpr const char* kSimbolos128[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};
// clang-format on
constexpr int kInicioC = 105;
constexpr int kParada = 106;

} // namespace

// simbolo indexes the table unchecked, so the caller must keep it within 0 to 106. The stop adds
// seven widths and the others six, which makes the finished list end with a bar.
void AcrescentarSimbolo128(std::vector<int>& larguras, int simbolo)
{
    for (const char* c = kSimbolos128[simbolo]; *c; ++c)
        larguras.push_back(*c - '0');
}

std::vector<int> LargurasCode128C(const QString& digitos)
{
    if (digitos.isEmpty() || digitos.size() % 2 != 0)
        throw ERelatorio(QStringLiteral("Código de barras 128C com número ímpar de dígitos: \"%1\".").arg(digitos));
    // Compares with ASCII digits because the arithmetic below subtracts '0'; digits of other
    // scripts would give values outside the table.
    for (const QChar c : digitos)
        if (c < u'0' || c > u'9')
            throw ERelatorio(QStringLiteral("Código de barras 128C só leva dígitos: \"%1\".").arg(digitos));
    std::vector<int> larguras;
    AcrescentarSimbolo128(larguras, kInicioC);
    int soma = kInicioC;
    // Safe to read i + 1, since the length was found even.
    for (int i = 0; i < digitos.size(); i += 2) {
        const int valor = (digitos[i].unicode() - u'0') * 10 + (digitos[i + 1].unicode() - u'0');
        // Pairs weigh 1, 2, 3 and so on, and the start counts once. For "1234" the sum is 105 + 12
        // * 1 + 34 * 2 = 185, and 185 % 103 gives check symbol 82.
        soma += valor * (i / 2 + 1);
        AcrescentarSimbolo128(larguras, valor);
    }
    AcrescentarSimbolo128(larguras, soma % 103);
    AcrescentarSimbolo128(larguras, kParada);
    return larguras;
}

std::vector<int> LargurasDasBarras(TSimbologia simbologia, const QString& dados)
{
    switch (simbologia) {
    case TSimbologia::Code128C:
        return LargurasCode128C(dados);
    case TSimbologia::Interleaved2de5:
        return LargurasInterleaved2de5(dados);
    case TSimbologia::Ean13:
        return LargurasEan13(dados);
    case TSimbologia::Code39:
        return LargurasCode39(dados);
    case TSimbologia::Code128:
        return LargurasCode128(dados);
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace kalvo
