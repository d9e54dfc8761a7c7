#include "platform/report/CodigoDeBarrasEan13.h"

#include "platform/report/LayoutRelatorio.h"

namespace kalvo {

namespace {

// Widths of each digit in set A (odd parity), read space, bar, space, bar; set B is set A
// reversed, and the right half (set C) has the widths of set A starting with a bar.
constexpr const char* kConjuntoA[] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
// The parities of the left half for each first digit: A or B per position.
constexpr const char* kParidades[] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                      "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

bool SoDigitos(const QString& s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

void Acrescentar(std::vector<int>& larguras, const char* padrao, bool invertido)
{
    if (invertido) {
        for (int i = 3; i >= 0; --i)
            larguras.push_back(padrao[i] - '0');
        return;
    }
    for (int i = 0; i < 4; ++i)
        larguras.push_back(padrao[i] - '0');
}

} // namespace

int DigitoEan13(const QString& dozeDigitos)
{
    int soma = 0;
    for (int i = 0; i < 12 && i < dozeDigitos.size(); ++i)
        soma += (dozeDigitos[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    return (10 - soma % 10) % 10;
}

bool Ean13Valido(const QString& codigo)
{
    return codigo.size() == 13 && SoDigitos(codigo) && DigitoEan13(codigo) == codigo[12].unicode() - u'0';
}

std::vector<int> LargurasEan13(const QString& codigo)
{
    if (!Ean13Valido(codigo))
        throw ERelatorio(QStringLiteral("Código EAN-13 inválido: \"%1\".").arg(codigo));
    std::vector<int> larguras{1, 1, 1};
    const char* paridade = kParidades[codigo[0].unicode() - u'0'];
    for (int i = 1; i <= 6; ++i)
        Acrescentar(larguras, kConjuntoA[codigo[i].unicode() - u'0'], paridade[i - 1] == 'B');
    larguras.insert(larguras.end(), {1, 1, 1, 1, 1});
    for (int i = 7; i <= 12; ++i)
        Acrescentar(larguras, kConjuntoA[codigo[i].unicode() - u'0'], false);
    larguras.insert(larguras.end(), {1, 1, 1});
    return larguras;
}

} // namespace kalvo
