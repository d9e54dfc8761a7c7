/*
 * Checks single codes of a fiscal document against a list, a set of ranges or a check-digit rule.
 * Texts are tested for length and digits before they are cut into parts, because the arithmetic
 * takes each character as a digit. Company, person, state registration and GTIN numbers go to
 * TKvValidador, which answers with an error message; the functions here turn an empty message into
 * true.
 */
#include "dfe/codes/KvDFeValidacoes.h"

#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/KvValidador.h"
#include "dfe/codes/dfeConversao.h"

#include <QDate>
#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace kalvo {

namespace {

// The country codes of the NF-e layout (some break their own check digit: 0699, 1504, ...).
constexpr int kPaises[] = {
    132, 175, 230, 310, 370, 400, 418, 434, 477, 531, 590, 639, 647, 655, 698, 699,
    728, 736, 779, 809, 817, 833, 850, 876, 884, 906, 930, 973, 981, 990, 1015, 1058,
    1082, 1112, 1155, 1198, 1279, 1376, 1414, 1457, 1490, 1504, 1508, 1511, 1538, 1546, 1589, 1600,
    1619, 1635, 1651, 1694, 1732, 1775, 1830, 1872, 1902, 1937, 1953, 1961, 1988, 1996, 2003, 2291,
    2321, 2356, 2399, 2402, 2437, 2445, 2453, 2461, 2470, 2496, 2518, 2534, 2550, 2593, 2674, 2712,
    2755, 2810, 2852, 2895, 2917, 2933, 2976, 3018, 3050, 3093, 3131, 3174, 3255, 3298, 3310, 3344,
    3379, 3417, 3450, 3514, 3557, 3573, 3595, 3611, 3654, 3697, 3727, 3751, 3794, 3832, 3867, 3913,
    3964, 3999, 4030, 4111, 4200, 4235, 4260, 4278, 4316, 4340, 4383, 4405, 4421, 4456, 4472, 4499,
    4502, 4525, 4553, 4588, 4618, 4642, 4677, 4723, 4740, 4766, 4774, 4855, 4880, 4885, 4901, 4936,
    4944, 4952, 4979, 4985, 4995, 5010, 5053, 5070, 5088, 5118, 5177, 5215, 5258, 5282, 5312, 5355,
    5380, 5428, 5452, 5487, 5517, 5568, 5665, 5738, 5754, 5762, 5780, 5800, 5860, 5894, 5932, 5991,
    6033, 6076, 6114, 6238, 6254, 6289, 6408, 6475, 6602, 6653, 6700, 6750, 6769, 6777, 6781, 6858,
    6874, 6904, 6912, 6955, 6971, 6980, 6998, 7005, 7056, 7102, 7153, 7200, 7285, 7315, 7358, 7370,
    7412, 7447, 7480, 7501, 7544, 7560, 7595, 7600, 7641, 7676, 7706, 7722, 7765, 7803, 7820, 7838,
    7889, 7919, 7951, 8001, 8052, 8109, 8150, 8206, 8230, 8249, 8273, 8281, 8311, 8338, 8451, 8478,
    8486, 8508, 8583, 8630, 8664, 8702, 8737, 8885, 8907, 8958, 9903, 9946, 9950, 9970,
};
// The count reveals a lost or doubled entry when compiling, but not a misplaced one: the list must
// stay in ascending order for the binary search in ValidarCodigoPais.
static_assert(std::size(kPaises) == 254);

// Municipalities created with a code whose check digit breaks the rule.
constexpr int kMunicipiosEspeciais[] = {
    2201919, 2202251, 2201988, 2611533, 3117836, 3152131, 4305871, 5203939, 5203962,
};

// Both ends belong to the range, so a single value is written twice, as in {201, 201}.
struct Faixa {
    int de;
    int ate;
};

// The items of the service list, by code without its point.
constexpr Faixa kItensServico[] = {
    {101, 108}, {201, 201}, {302, 305}, {401, 423}, {501, 509}, {601, 605}, {701, 713},
    {716, 722}, {801, 802}, {901, 903}, {1001, 1010}, {1101, 1104}, {1201, 1217},
    {1302, 1305}, {1401, 1413}, {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724},
    {1801, 1801}, {1901, 1901}, {2001, 2003}, {2101, 2101}, {2201, 2201}, {2301, 2301},
    {2401, 2401}, {2501, 2504}, {2601, 2601}, {2701, 2701}, {2801, 2801}, {2901, 2901},
    {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301}, {3401, 3401}, {3501, 3501},
    {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001},
};

// GS1 prefixes (the first three digits of the GTIN-13 form) that mark no trade item:
// restricted circulation, coupons, refund receipts and the unassigned block.
constexpr Faixa kPrefixosGTINRecusados[] = {
    {20, 29}, {40, 59}, {140, 199}, {200, 299}, {980, 999},
};

// Looks at the ranges one after the other, so they need no particular order.
bool NaFaixa(const Faixa* inicio, const Faixa* fim, int v)
{
    return std::any_of(inicio, fim, [v](const Faixa& f) { return v >= f.de && v <= f.ate; });
}

// Modulo 11 with weights 1, 2, ... from the right: 11 minus the remainder, 0 for 0 or 1.
int Modulo11PesosDesdeUm(const QString& digitos)
{
    // The weight grows without wrapping, up to 19 for the longest RECOPI part. For "12" the sum is
    // 2 x 1 + 1 x 2 = 4, and the digit is 11 - 4 = 7.
    int soma = 0;
    int peso = 1;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i)
        soma += (digitos[i].unicode() - '0') * peso++;
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

int Digito(QChar c) { return c.unicode() - '0'; }

// Within `margem` years of this year, on the last two digits.
bool AnoProximo(const QString& doisDigitos, int margem)
{
    // With a margin of 1, in a year ending in 25, the texts "24", "25" and "26" pass.
    const int ano = doisDigitos.toInt();
    const int atual = QDate::currentDate().year() % 100;
    return std::abs(ano - atual) <= margem;
}

} // namespace

bool ValidarCodigoUF(int ACodigo)
{
    return ACodigo == 90 || ACodigo == 91 || !dfeConversao::CodigoUFParaSigla(ACodigo).isEmpty();
}

bool ValidarSiglaUF(const QString& ASigla)
{
    return ASigla == QLatin1String("EX") || CodigoDaUF(ASigla) != 0;
}

bool ValidarAnoMes(const QString& AAnoMes)
{
    if (AAnoMes.size() != 4 || !TextoEhNumerico(AAnoMes))
        return false;
    const int mes = AAnoMes.mid(2, 2).toInt();
    return mes >= 1 && mes <= 12;
}

bool ValidarCodigoMunicipio(int ACodigo)
{
    // Must come before the state test below, since 99 is not among the accepted state codes.
    if (ACodigo == 9999999)
        return true;
    // The first six digits identify the municipality. For a listed one only the listed seventh
    // digit passes, so 2201919 is accepted and 220191 with any other last digit is refused, even
    // the one the general rule would give.
    for (int especial : kMunicipiosEspeciais)
        if (ACodigo / 10 == especial / 10)
            return ACodigo == especial;
    const QString texto = QString::number(ACodigo);
    if (texto.size() != 7 || !ValidarCodigoUF(texto.left(2).toInt()) || texto.mid(2, 4) == QLatin1String("0000"))
        return false;
    // Weights 1 and 2 alternate, and a product of two digits counts as the sum of its digits. For
    // 3550308 the terms are 3, 1 (from 10), 5, 0, 3 and 0; the sum 12 leaves 2, so the last digit
    // must be 8.
    int soma = 0;
    for (int i = 0; i < 6; ++i) {
        const int produto = Digito(texto[i]) * (i % 2 == 0 ? 1 : 2);
        soma += produto >= 10 ? produto / 10 + produto % 10 : produto;
    }
    const int resto = soma % 10;
    return Digito(texto[6]) == (resto == 0 ? 0 : 10 - resto);
}

int ValidarCodigoPais(int ACodigo)
{
    // The list is asked first because some of its codes would fail the check digit below.
    if (std::binary_search(std::begin(kPaises), std::end(kPaises), ACodigo))
        return 1;
    if (ACodigo < 0 || ACodigo > 9999)
        return -1;
    // Shorter codes need their leading zeros for the weights to fall on the right digits. For the
    // unlisted 1007 the sum is 1 x 4 = 4 and the digit 11 - 4 = 7, so the answer is 0; 1008 gives
    // -1.
    const QString t = QString::number(ACodigo).rightJustified(4, QLatin1Char('0'));
    const int resto = (Digito(t[0]) * 4 + Digito(t[1]) * 3 + Digito(t[2]) * 2) % 11;
    return Digito(t[3]) == (resto < 2 ? 0 : 11 - resto) ? 0 : -1;
}

bool ValidarRegistroExportacao(const QString& AnRE)
{
    // Twelve zeros mean no number was given; they have to pass here because the ending "000" is
    // refused below.
    if (AnRE.isEmpty() || AnRE == QLatin1String("000000000000"))
        return true;
    if (AnRE.size() != 12 || !TextoEhNumerico(AnRE))
        return false;
    return AnoProximo(AnRE.left(2), 1) && AnRE.right(3) != QLatin1String("000");
}

bool ValidarAtoDrawback(const QString& ANumero)
{
    if (!TextoEhNumerico(ANumero))
        return false;
    // Once the first two of 11 digits are gone, both forms start with the two digits of the year
    // and end with the check digit.
    const QString numero = ANumero.size() == 11 ? ANumero.mid(2) : ANumero;
    if (numero.size() != 9 || !AnoProximo(numero.left(2), 2))
        return false;
    return Digito(numero[8]) == TKvValidador::Modulo11(numero.left(8));
}

bool ValidarNumeroRECOPI(const QString& ANumero)
{
    if (ANumero.size() != 20 || !TextoEhNumerico(ANumero))
        return false;
    // The second check digit also covers the first, so it is computed over 19 digits.
    return Digito(ANumero[18]) == Modulo11PesosDesdeUm(ANumero.left(18))
        && Digito(ANumero[19]) == Modulo11PesosDesdeUm(ANumero.left(19));
}

bool ValidarCodigoNVE(const QString& ACodigo)
{
    if (ACodigo.size() != 6)
        return false;
    const QString letras = ACodigo.left(2);
    // Two characters surviving the first filter are ASCII letters or digits, and the second filter
    // rules out digits. Both upper and lower case pass.
    return ApenasLetrasEDigitos(letras).size() == 2 && ApenasDigitos(letras).isEmpty()
        && TextoEhNumerico(ACodigo.mid(2));
}

bool ValidarInscricaoSUFRAMA(const QString& ANumero)
{
    // Punctuation is ignored, and digits after the ninth play no part in the result.
    const QString digitos = ApenasDigitos(ANumero);
    if (digitos.size() <= 8)
        return false;
    int soma = 0;
    for (int i = 0; i < 8; ++i)
        soma += Digito(digitos[i]) * (9 - i);
    // dv lies between 1 and 11, and both 10 and 11 become 0. For "20000000" the sum is 18, the
    // remainder 7 and the digit 4.
    const int dv = 11 - soma % 11;
    return Digito(digitos[8]) == (dv >= 10 ? 0 : dv);
}

bool ValidarItemListaServico(int ACodigo)
{
    // Gaps between the ranges are refused: 713 and 716 pass, 714 does not.
    return NaFaixa(std::begin(kItensServico), std::end(kItensServico), ACodigo);
}

bool ValidarModeloNFReferenciada(int AModelo, double AVersaoLayout)
{
    return AModelo == 1 || (AModelo == 2 && AVersaoLayout >= 4.0);
}

bool CNPJValido(const QString& ACNPJ) { return TKvValidador::ValidarCNPJ(ACNPJ).isEmpty(); }
bool CPFValido(const QString& ACPF) { return TKvValidador::ValidarCPF(ACPF).isEmpty(); }
bool CNPJouCPFValido(const QString& ADocumento) { return TKvValidador::ValidarCNPJouCPF(ADocumento).isEmpty(); }

bool InscricaoEstadualValida(const QString& AIE, const QString& AUF)
{
    // "ISENTO" also counts as valid, whatever the state, because ValidarIE reports no error for
    // it.
    return TKvValidador::ValidarIE(AIE, AUF).isEmpty();
}

bool GTINValido(const QString& AGTIN) { return TKvValidador::ValidarGTIN(AGTIN).isEmpty(); }

// Judges only length and prefix. The check digit is left to GTINValido, so a caller that wants
// both must call both.
bool PrefixoGTINValido(const QString& AGTIN)
{
    const QString gtin = AGTIN.trimmed();
    if (!TextoEhNumerico(gtin))
        return false;
    if (gtin.size() == 8) // GS1-8 prefixes starting with 0 or 2 are for restricted circulation
        return gtin[0] != QLatin1Char('0') && gtin[0] != QLatin1Char('2');
    // The GTIN-13 form: a GTIN-12 with a leading zero, a GTIN-14 without its packaging digit.
    QString gtin13;
    if (gtin.size() == 12)
        gtin13 = QLatin1Char('0') + gtin;
    else if (gtin.size() == 13 || gtin.size() == 14)
        gtin13 = gtin.right(13);
    else
        return false;
    // toInt drops leading zeros, so the range 20 to 29 stands for the prefixes 020 to 029. A
    // GTIN-12 starting with 2 lands there after it gets its zero.
    return !NaFaixa(std::begin(kPrefixosGTINRecusados), std::end(kPrefixosGTINRecusados), gtin13.left(3).toInt());
}

} // namespace kalvo
