#include "base/Cp1252.h"

namespace kalvo {

namespace {
// 0x80..0x9F; 0 marks the five undefined bytes (kept as the C1 control of the same value).
constexpr char16_t faixa80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
} // namespace

QByteArray ParaCp1252(const QString& texto)
{
    QByteArray saida;
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            saida.append(char(c));
            continue;
        }
        char b = '?';
        for (int k = 0; k < 32; ++k) {
            if (faixa80[k] == c || (faixa80[k] == 0 && c == 0x80 + k)) {
                b = char(0x80 + k);
                break;
            }
        }
        if (QChar::isHighSurrogate(c) && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate())
            ++i; // one "?" for the whole pair; a lone half must not swallow the next character
        saida.append(b);
    }
    return saida;
}

QString DeCp1252(const QByteArray& bytes)
{
    QString saida;
    saida.reserve(bytes.size());
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F && faixa80[b - 0x80] != 0)
            saida.append(QChar(faixa80[b - 0x80]));
        else
            saida.append(QChar(char16_t(b)));
    }
    return saida;
}

} // namespace kalvo
