#include "platform/report/CodigoDeBarras128.h"

#include "platform/report/CodigoDeBarras.h"
#include "platform/report/LayoutRelatorio.h"

namespace kalvo {

namespace {

constexpr int kCodigoC = 99, kCodigoB = 100, kInicioB = 104, kInicioC = 105, kParada = 106;

int DigitosDesde(const QString& s, int i)
{
    int n = 0;
    while (i + n < s.size() && s[i + n] >= u'0' && s[i + n] <= u'9')
        ++n;
    return n;
}

// Set C pays when the run saves more symbols than the switches cost: four digits at either end
// of the text, six in the middle.
bool ValeC(const QString& s, int i, bool noInicio)
{
    const int n = DigitosDesde(s, i);
    const bool ateOFim = i + n == s.size();
    return n >= ((noInicio || ateOFim) ? 4 : 6) || (noInicio && ateOFim && n >= 2 && n % 2 == 0);
}

} // namespace

std::vector<int> LargurasCode128(const QString& texto)
{
    if (texto.isEmpty())
        throw ERelatorio(QStringLiteral("Código 128 sem dados."));
    for (const QChar c : texto)
        if (c.unicode() < 32 || c.unicode() > 126)
            throw ERelatorio(QStringLiteral("Código 128 não leva \"%1\".").arg(texto));

    std::vector<int> simbolos;
    bool emC = ValeC(texto, 0, true);
    simbolos.push_back(emC ? kInicioC : kInicioB);
    int i = 0;
    while (i < texto.size()) {
        if (emC) {
            if (DigitosDesde(texto, i) >= 2) {
                simbolos.push_back((texto[i].unicode() - u'0') * 10 + (texto[i + 1].unicode() - u'0'));
                i += 2;
                continue;
            }
            simbolos.push_back(kCodigoB);
            emC = false;
        }
        if (ValeC(texto, i, false)) {
            // An odd run keeps its first digit in B, so the pairs end where the run ends.
            if (DigitosDesde(texto, i) % 2 != 0)
                simbolos.push_back(texto[i++].unicode() - 32);
            simbolos.push_back(kCodigoC);
            emC = true;
            continue;
        }
        simbolos.push_back(texto[i++].unicode() - 32);
    }
    int soma = simbolos.front();
    for (size_t k = 1; k < simbolos.size(); ++k)
        soma += simbolos[k] * int(k);
    simbolos.push_back(soma % 103);
    simbolos.push_back(kParada);

    std::vector<int> larguras;
    for (int s : simbolos)
        AcrescentarSimbolo128(larguras, s);
    return larguras;
}

} // namespace kalvo
