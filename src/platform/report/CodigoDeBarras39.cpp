/*
 * Encodes text as Code 39 by looking each character up in one string and taking the pattern at the
 * same index in a parallel table. The text is checked as a whole before any bar is produced, so
 * the lookups that follow cannot give -1.
 */
#include "platform/report/CodigoDeBarras39.h"

#include "platform/report/LayoutRelatorio.h"

namespace kalvo {

namespace {

constexpr char kCaracteres[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
// Nine elements each (bar, space, ... bar), 1 for wide; the same order as kCaracteres.
// clang-format off
constexpr const char* kPadroes[] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100",
};
// clang-format on
constexpr int kEstreito = 2, kLargo = 5; // half modules: 2.5 to 1

int Indice(QChar c)
{
    // Without this test the cast to char could turn a wider character into a valid one: U+0141
    // would become 'A'.
    if (c.unicode() > 127)
        return -1;
    for (int i = 0; kCaracteres[i]; ++i)
        if (kCaracteres[i] == char(c.unicode()))
            return i;
    return -1;
}

void Acrescentar(std::vector<int>& larguras, int indice)
{
    // Three wide and six narrow elements make 3 * 5 + 6 * 2 = 27 half modules per character.
    for (const char* p = kPadroes[indice]; *p; ++p)
        larguras.push_back(*p == '1' ? kLargo : kEstreito);
}

} // namespace

bool CabeEmCode39(const QString& texto)
{
    if (texto.isEmpty())
        return false;
    for (const QChar c : texto)
        if (Indice(c) < 0 || c == u'*')
            return false;
    return true;
}

std::vector<int> LargurasCode39(const QString& texto)
{
    if (!CabeEmCode39(texto))
        throw ERelatorio(QStringLiteral("Código 39 não leva \"%1\".").arg(texto));
    const int asterisco = Indice(u'*');
    std::vector<int> larguras;
    Acrescentar(larguras, asterisco);
    for (const QChar c : texto) {
        larguras.push_back(kEstreito); // the gap between characters
        Acrescentar(larguras, Indice(c));
    }
    // Separates the last character from the stop. "A" gives 9 + 1 + 9 + 1 + 9 = 29 widths.
    larguras.push_back(kEstreito);
    Acrescentar(larguras, asterisco);
    return larguras;
}

} // namespace kalvo
