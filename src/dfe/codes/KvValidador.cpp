/*
 * Validates taxpayer numbers, state registrations, GTINs, e-mail addresses and state
 * abbreviations, answering with an empty text when the value is accepted and a message in
 * Portuguese otherwise. Most checks go from cheap to costly: presence, characters, length, then
 * check digits, and the first failure decides the message. State registrations are driven by a
 * table: ValidarIE gathers the rows of the state, length and prefix choose one of them, and
 * DigitosEsperados applies its weights and rule. A change to a state's rule therefore usually
 * means changing a row, not the code.
 */
#include "dfe/codes/KvValidador.h"

#include "dfe/codes/KvDFeUtil.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace kalvo {

namespace {

// Only these seven characters are dropped. Anything else stays in the text, so that the later
// character tests can report it.
QString SemPontuacao(const QString& texto)
{
    QString r;
    for (QChar c : texto)
        if (!QStringLiteral(" .-/,()").contains(c))
            r += c;
    return r;
}

// An empty text gives true, so callers must test for emptiness or length themselves.
bool SoDigitos(const QString& t)
{
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool TodosIguais(const QString& t)
{
    return !t.isEmpty() && t.count(t[0]) == t.size();
}

int Digito(QChar c) { return c.unicode() - '0'; }

// State registrations: a table of formats per state and the rules of their check digits.

// How a weighted sum becomes the check digit.
enum Regra {
    rPadrao,   // 11 - sum mod 11; 10 or 11 give 0
    rMenos10,  // 11 - sum mod 11; 10 or 11 lose 10
    rVezes10,  // sum x 10 mod 11; 10 gives 0
    rResto,    // the last digit of sum mod 11
    rModulo9,  // sum mod 9
    rModulo10, // 10 - sum mod 10; 10 gives 0
    rAmapa,    // a constant joins the sum by the number's range; 11 gives a second constant
    rGoias,    // as rPadrao, but a remainder of 1 gives 1 within a range of numbers
    rMinas,    // the first digit of Minas Gerais: a sum of the digits of products 1 and 2
};

// One check digit: its place and the weight of each place before it (0: not counted).
struct DigitoIE {
    // Counted from 0, in the registration after any zero padding.
    int posicao;
    // Aligned with the registration from the left: the first weight belongs to the first digit.
    // Places not written in the table are 0 and add nothing.
    std::array<int, 13> pesos;
    Regra regra;
};

// A state may have several rows, for different lengths or for prefixes with different rules.
// ValidarIE tries them in table order.
struct FormatoIE {
    const char* uf;
    int tamanho;
    const char* prefixos; // alternatives joined by ","; "?" is any digit; empty: any start
    bool completarZeros;  // shorter registrations are padded with zeros on the left
    std::array<DigitoIE, 2> digitos;
    // Says how many entries of `digitos` are filled; the remaining one holds only zeros and must
    // not be evaluated.
    int quantos;
};

constexpr std::array<int, 13> P9a2 = {9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::array<int, 13> PAcre1 = {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::array<int, 13> PAcre2 = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::array<int, 13> PBahia8a = {7, 6, 5, 4, 3, 2};
// The 0 stands at the place of the digit being computed, and the 2 after it weighs the last digit,
// which takes part in this sum.
constexpr std::array<int, 13> PBahia8b = {8, 7, 6, 5, 4, 3, 0, 2};
constexpr std::array<int, 13> PBahia9a = {8, 7, 6, 5, 4, 3, 2};
constexpr std::array<int, 13> PBahia9b = {9, 8, 7, 6, 5, 4, 3, 0, 2};

// The public check-digit rules of the 27 states. The third digit in Alagoas is the company type
// (normal, rural producer, substitute, street and other micro-enterprise); Goias still keeps
// registrations from its old 15 series.
const FormatoIE FormatosIE[] = {
    {"AC", 13, "01", false, {{{11, PAcre1, rPadrao}, {12, PAcre2, rPadrao}}}, 2},
    {"AL", 9, "240,243,245,247,248", false, {{{8, P9a2, rVezes10}}}, 1},
    {"AP", 9, "03", false, {{{8, P9a2, rAmapa}}}, 1},
    {"AM", 9, "", false, {{{8, P9a2, rPadrao}}}, 1},
    {"BA", 8, "0,1,2,3,4,5,8", false, {{{7, PBahia8a, rModulo10}, {6, PBahia8b, rModulo10}}}, 2},
    {"BA", 8, "6,7,9", false, {{{7, PBahia8a, rPadrao}, {6, PBahia8b, rPadrao}}}, 2},
    {"BA", 9, "?0,?1,?2,?3,?4,?5,?8", false, {{{8, PBahia9a, rModulo10}, {7, PBahia9b, rModulo10}}}, 2},
    {"BA", 9, "?6,?7,?9", false, {{{8, PBahia9a, rPadrao}, {7, PBahia9b, rPadrao}}}, 2},
    {"CE", 9, "", false, {{{8, P9a2, rPadrao}}}, 1},
    {"DF", 13, "07,08", false, {{{11, PAcre1, rPadrao}, {12, PAcre2, rPadrao}}}, 2},
    {"ES", 9, "", false, {{{8, P9a2, rPadrao}}}, 1},
    {"GO", 9, "10,11,15,20,21,22,23,24,25,26,27,28,29", false, {{{8, P9a2, rGoias}}}, 1},
    {"MA", 9, "12", false, {{{8, P9a2, rPadrao}}}, 1},
    {"MT", 11, "", true, {{{10, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, rPadrao}}}, 1},
    {"MS", 9, "28,50", false, {{{8, P9a2, rPadrao}}}, 1},
    {"MG", 13, "", false, {{{11, {}, rMinas}, {12, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, rPadrao}}}, 2},
    {"PA", 9, "15,75,76,77,78,79", false, {{{8, P9a2, rPadrao}}}, 1},
    {"PB", 9, "", false, {{{8, P9a2, rPadrao}}}, 1},
    {"PR", 10, "", false, {{{8, {3, 2, 7, 6, 5, 4, 3, 2}, rPadrao}, {9, {4, 3, 2, 7, 6, 5, 4, 3, 2}, rPadrao}}}, 2},
    {"PE", 9, "", false, {{{7, {8, 7, 6, 5, 4, 3, 2}, rPadrao}, {8, P9a2, rPadrao}}}, 2},
    {"PE", 14, "", false, {{{13, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}, rMenos10}}}, 1},
    {"PI", 9, "", false, {{{8, P9a2, rPadrao}}}, 1},
    {"RJ", 8, "", false, {{{7, {2, 7, 6, 5, 4, 3, 2}, rPadrao}}}, 1},
    {"RN", 9, "20", false, {{{8, P9a2, rVezes10}}}, 1},
    {"RN", 10, "20", false, {{{9, {10, 9, 8, 7, 6, 5, 4, 3, 2}, rVezes10}}}, 1},
    {"RS", 10, "", false, {{{9, {2, 9, 8, 7, 6, 5, 4, 3, 2}, rPadrao}}}, 1},
    {"RO", 14, "", false, {{{13, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, rMenos10}}}, 1},
    {"RO", 9, "", false, {{{8, {0, 0, 0, 6, 5, 4, 3, 2}, rMenos10}}}, 1},
    {"RR", 9, "24", false, {{{8, {1, 2, 3, 4, 5, 6, 7, 8}, rModulo9}}}, 1},
    {"SC", 9, "", false, {{{8, P9a2, rPadrao}}}, 1},
    {"SP", 12, "", false, {{{8, {1, 3, 4, 5, 6, 7, 8, 10}, rResto}, {11, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}, rResto}}}, 2},
    {"SP", 13, "P", false, {{{9, {0, 1, 3, 4, 5, 6, 7, 8, 10}, rResto}}}, 1}, // rural producer
    {"SE", 9, "", false, {{{8, P9a2, rPadrao}}}, 1},
    {"TO", 9, "", false, {{{8, P9a2, rPadrao}}}, 1},
    {"TO", 11, "??01,??02,??03,??99", false, {{{10, {9, 8, 0, 0, 7, 6, 5, 4, 3, 2}, rPadrao}}}, 1},
};

// Compares place by place from the left, so "?6" accepts any registration whose second digit is 6.
// The caller has already matched the length.
bool CasaPrefixo(const QString& ie, const QString& prefixo)
{
    if (ie.size() < prefixo.size())
        return false;
    for (int i = 0; i < prefixo.size(); ++i) {
        if (prefixo[i] == QLatin1Char('?') ? !ie[i].isDigit() : ie[i] != prefixo[i])
            return false;
    }
    return true;
}

bool CasaAlgumPrefixo(const QString& ie, const char* prefixos)
{
    const QString lista = QString::fromLatin1(prefixos);
    if (lista.isEmpty())
        return true;
    for (const QString& p : lista.split(QLatin1Char(',')))
        if (CasaPrefixo(ie, p))
            return true;
    return false;
}

int DigitoMinas(const QString& ie)
{
    // The municipality code, a zero, then the eight digits of the registration.
    const QString base = ie.left(3) + QLatin1Char('0') + ie.mid(3, 8);
    // A product of two digits counts as the sum of its digits. If the base is 05 followed by ten
    // zeros, 5 x 2 = 10 counts as 1, and the digit is 10 - 1 = 9.
    int soma = 0;
    for (int i = 0; i < base.size(); ++i) {
        const int produto = Digito(base[i]) * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    return (10 - soma % 10) % 10;
}

// The check digits this registration may carry at that place (Goias has one number with two).
struct Esperados {
    // Only the first `quantos` values count; with a single answer the second repeats it.
    int valores[2];
    int quantos;
};

Esperados DigitosEsperados(const QString& ie, const DigitoIE& d)
{
    // The letter of the rural producer format of SP takes part in this loop too, but its weight is
    // 0, so it does not change the sum.
    int soma = 0;
    // A digit may also weigh the one after it (Bahia computes its last digit first).
    for (int i = 0; i < int(ie.size()) && i < int(d.pesos.size()); ++i)
        if (i != d.posicao)
            soma += Digito(ie[i]) * d.pesos[std::size_t(i)];
    // Used only by the Amapa and Goias rules, whose results depend on the range the number lies
    // in.
    const long numero = ie.left(8).toLong();
    int dv = 0;
    switch (d.regra) {
    case rPadrao: dv = soma % 11 < 2 ? 0 : 11 - soma % 11; break;
    // Remainder 0 gives 11 and so 1, and remainder 1 gives 10 and so 0, where rPadrao gives 0 for
    // both.
    case rMenos10: dv = (11 - soma % 11) % 10; break;
    // For a sum of 20, 200 mod 11 gives 2. A result of 10 becomes 0 through the last mod 10.
    case rVezes10: dv = (soma * 10 % 11) % 10; break;
    case rResto: dv = soma % 11 % 10; break;
    case rModulo9: dv = soma % 9; break;
    case rModulo10: dv = (10 - soma % 10) % 10; break;
    // The constant is 5 up to 3017000, 9 from there to 3019022 and 0 above. For 03018000 the
    // weighted sum is 24 + 6 + 40 = 70; with 9 it is 79, which leaves 2, so the digit is 9. In the
    // middle range a result of 11 gives 1 instead of 0.
    case rAmapa: {
        const bool faixaMedia = numero > 3017000 && numero <= 3019022;
        const int p = numero <= 3017000 ? 5 : (faixaMedia ? 9 : 0);
        const int r = 11 - (soma + p) % 11;
        dv = r == 10 ? 0 : (r == 11 ? (faixaMedia ? 1 : 0) : r);
        break;
    }
    case rGoias: {
        // This number is accepted with either 0 or 1 as its digit, which is why the function
        // returns a set of values.
        if (numero == 11094402)
            return {{0, 1}, 2};
        const int r = soma % 11;
        // Only remainder 1 depends on the number: it gives 1 from 10103105 to 10119997, both
        // included, and 0 elsewhere.
        dv = r == 0 ? 0 : (r == 1 ? ((numero >= 10103105 && numero <= 10119997) ? 1 : 0) : 11 - r);
        break;
    }
    case rMinas: dv = DigitoMinas(ie); break;
    }
    return {{dv, dv}, 1};
}

// Joins the texts for a message: "8" and "9" give "8 ou 9". The list must not be empty, because
// takeLast needs an element.
QString ListaDe(QStringList t)
{
    t.removeDuplicates();
    const QString ultimo = t.takeLast();
    return t.isEmpty() ? ultimo : t.join(QStringLiteral(", ")) + QStringLiteral(" ou ") + ultimo;
}

QString ListaDeTamanhos(const QList<int>& tamanhos)
{
    QStringList t;
    for (int n : tamanhos)
        t << QString::number(n);
    return ListaDe(t);
}

} // namespace

// Weights start at 2 on the right and return to 2 after `pesoMaximo`. "12" gives 2 x 2 + 1 x 3 = 7
// and the digit 4. Letters of a CNPJ are valid input: each counts as its character code minus 48,
// so A is 17. The caller must have removed punctuation and lower case.
int TKvValidador::Modulo11(const QString& texto, int pesoMaximo)
{
    int soma = 0, peso = 2;
    for (int i = int(texto.size()) - 1; i >= 0; --i) {
        soma += Digito(texto[i]) * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

QString TKvValidador::ValidarCPF(const QString& documento)
{
    const QString cpf = SemPontuacao(documento);
    if (cpf.isEmpty())
        return QStringLiteral("CPF não informado.");
    if (!SoDigitos(cpf))
        return QStringLiteral("CPF deve conter somente números.");
    if (cpf.size() != 11)
        return QStringLiteral("CPF deve ter 11 dígitos.");
    // Needed because repeated digits can satisfy the arithmetic: for 11111111111 the sums are 54
    // and 65, both leave 10, and both check digits come out as 1.
    if (TodosIguais(cpf))
        return QStringLiteral("CPF inválido.");
    // A maximum of 11 keeps the weights from wrapping: they reach 10 for the first digit and 11
    // for the second.
    const int dv1 = Modulo11(cpf.left(9), 11);
    const int dv2 = Modulo11(cpf.left(9) + QString::number(dv1), 11);
    if (Digito(cpf[9]) != dv1 || Digito(cpf[10]) != dv2)
        return QStringLiteral("CPF inválido: dígito verificador não confere.");
    return {};
}

QString TKvValidador::ValidarCNPJ(const QString& documento)
{
    const QString cnpj = SemPontuacao(documento).toUpper();
    if (cnpj.isEmpty())
        return QStringLiteral("CNPJ não informado.");
    for (QChar c : cnpj)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return QStringLiteral("CNPJ deve conter somente letras e números.");
    if (cnpj.size() != 14)
        return QStringLiteral("CNPJ deve ter 14 caracteres.");
    // Letters are allowed in the first twelve places only, since the computed check digits are
    // always from 0 to 9.
    if (!SoDigitos(cnpj.right(2)))
        return QStringLiteral("CNPJ inválido: os dígitos verificadores devem ser números.");
    if (TodosIguais(cnpj))
        return QStringLiteral("CNPJ inválido.");
    const int dv1 = Modulo11(cnpj.left(12));
    // Uses the computed first digit rather than the typed one. If they differ, the comparison
    // below fails anyway.
    const int dv2 = Modulo11(cnpj.left(12) + QString::number(dv1));
    if (Digito(cnpj[12]) != dv1 || Digito(cnpj[13]) != dv2)
        return QStringLiteral("CNPJ inválido: dígito verificador não confere.");
    return {};
}

QString TKvValidador::ValidarCNPJouCPF(const QString& documento)
{
    // The length without punctuation decides, so a text of 12 or 13 characters gets the CNPJ
    // length message, and an empty one the CPF message.
    return SemPontuacao(documento).size() > 11 ? ValidarCNPJ(documento) : ValidarCPF(documento);
}

QString TKvValidador::ValidarIE(const QString& ie, const QString& uf)
{
    QString numero = SemPontuacao(ie).toUpper();
    const QString estado = uf.trimmed().toUpper();
    if (numero.isEmpty())
        return QStringLiteral("Inscrição Estadual não informada.");
    // Comes before the tests of the state, so an exempt taxpayer passes even with an empty or
    // unknown state.
    if (numero == QLatin1String("ISENTO"))
        return {};
    if (estado.isEmpty())
        return QStringLiteral("UF não informada para a Inscrição Estadual.");

    // Holds pointers into the constant table, so nothing here has to be freed.
    QList<const FormatoIE*> doEstado;
    for (const FormatoIE& f : FormatosIE)
        if (estado == QLatin1String(f.uf))
            doEstado << &f;
    if (doEstado.isEmpty())
        return QStringLiteral("UF \"%1\" inválida para a Inscrição Estadual.").arg(uf.trimmed());

    // A letter only where a format of the state starts with one (the rural producer of SP).
    bool letraInicial = false;
    // For a row with an empty prefix list this reads the terminating zero, which is not a letter.
    for (const FormatoIE* f : doEstado)
        letraInicial = letraInicial || (QChar::fromLatin1(f->prefixos[0]).isLetter() && numero[0] == QLatin1Char(f->prefixos[0]));
    if (!SoDigitos(letraInicial ? numero.mid(1) : numero))
        return QStringLiteral("Inscrição Estadual deve conter somente números.");

    // These three gather what the rows of the state require, so that a failed search can name the
    // lengths or prefixes in its message.
    QList<int> tamanhos;
    QStringList prefixosExigidos;
    bool tamanhoCerto = false;
    for (const FormatoIE* f : doEstado) {
        if (!tamanhos.contains(f->tamanho))
            tamanhos << f->tamanho;
        QString n = numero;
        // Pads a copy for this row only; the other rows still see the length as typed. With a size
        // of 11, a registration of 9 digits gets two zeros in front.
        if (f->completarZeros && n.size() < f->tamanho)
            n = QString(f->tamanho - n.size(), QLatin1Char('0')) + n;
        if (n.size() != f->tamanho)
            continue;
        tamanhoCerto = true;
        // A wrong prefix does not end the search, since a later row of the same length may fit: an
        // 8-digit Bahia number starting with 6 fails the first row and matches the second.
        if (!CasaAlgumPrefixo(n, f->prefixos)) {
            // Patterns with "?" would mean nothing to the user, so they are left out and the
            // general message at the end serves instead.
            if (!QString::fromLatin1(f->prefixos).contains(QLatin1Char('?')))
                prefixosExigidos << QString::fromLatin1(f->prefixos).split(QLatin1Char(','));
            continue;
        }
        for (int i = 0; i < f->quantos; ++i) {
            const DigitoIE& d = f->digitos[std::size_t(i)];
            const Esperados e = DigitosEsperados(n, d);
            bool confere = false;
            for (int k = 0; k < e.quantos; ++k)
                confere = confere || Digito(n[d.posicao]) == e.valores[k];
            // The first row that fits in length and prefix decides alone; a wrong digit is not
            // tried against later rows.
            if (!confere)
                return QStringLiteral("Inscrição Estadual inválida para a UF %1: dígito verificador não confere.").arg(estado);
        }
        return {};
    }
    // A wrong length is reported before a wrong prefix, because prefixes were compared only in
    // rows of the right length.
    if (!tamanhoCerto) {
        const bool comLetra = std::any_of(doEstado.begin(), doEstado.end(),
                                          [](const FormatoIE* f) { return QChar::fromLatin1(f->prefixos[0]).isLetter(); });
        return QStringLiteral("Inscrição Estadual de %1 deve ter %2 %3.")
            .arg(estado, ListaDeTamanhos(tamanhos), comLetra ? QStringLiteral("caracteres") : QStringLiteral("dígitos"));
    }
    if (!prefixosExigidos.isEmpty())
        return QStringLiteral("Inscrição Estadual de %1 deve começar com %2.")
            .arg(estado, ListaDe(prefixosExigidos));
    return QStringLiteral("Inscrição Estadual de %1 inválida.").arg(estado);
}

QString TKvValidador::ValidarGTIN(const QString& codigo)
{
    // Spaces and punctuation are not removed here, so they count as an error. An empty code passes
    // this test and is refused by the length test.
    if (!SoDigitos(codigo))
        return QStringLiteral("Código GTIN inválido, o código GTIN deve conter somente números.");
    const int n = int(codigo.size());
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return QStringLiteral("Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.");
    // GS1: weights 3 and 1 alternating from the digit next to the check digit.
    int soma = 0;
    for (int i = n - 2, peso = 3; i >= 0; --i, peso = 4 - peso)
        soma += Digito(codigo[i]) * peso;
    if (Digito(codigo[n - 1]) != (10 - soma % 10) % 10)
        return QStringLiteral("Código GTIN inválido.");
    return {};
}

namespace {

bool LetraOuDigito(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool ParteLocalValida(const QString& local)
{
    // The dot is among the characters accepted below, so its forbidden places, at either end or
    // doubled, have to be tested here.
    if (local.isEmpty() || local.size() > 64 || local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.'))
        || local.contains(QLatin1String("..")))
        return false;
    for (QChar c : local)
        if (!LetraOuDigito(c) && !QStringLiteral(".!#$%&'*+/=?^_`{|}~-").contains(c))
            return false;
    return true;
}

bool DominioValido(const QString& dominio)
{
    // split keeps empty pieces, so a doubled, leading or trailing dot shows up as an empty label
    // and is refused in the loop.
    const QStringList rotulos = dominio.split(QLatin1Char('.'));
    if (dominio.size() > 253 || rotulos.size() < 2)
        return false;
    for (const QString& r : rotulos) {
        if (r.isEmpty() || r.size() > 63 || r.startsWith(QLatin1Char('-')) || r.endsWith(QLatin1Char('-')))
            return false;
        for (QChar c : r)
            if (!LetraOuDigito(c) && c != QLatin1Char('-'))
                return false;
    }
    const QString& ultimo = rotulos.last();
    if (ultimo.size() < 2)
        return false;
    for (QChar c : ultimo)
        if (!c.isLetter())
            return false;
    return true;
}

} // namespace

QString TKvValidador::ValidarEmail(const QString& email)
{
    if (email.isEmpty())
        return QStringLiteral("E-mail não informado.");
    // Splits at the last "@". An earlier one stays in the local part, where it is not an accepted
    // character, so two of them make the address invalid.
    const qsizetype arroba = email.lastIndexOf(QLatin1Char('@'));
    if (arroba < 0 || email.size() > 254 || !ParteLocalValida(email.left(arroba))
        || !DominioValido(email.mid(arroba + 1)))
        return QStringLiteral("E-mail inválido: %1").arg(email);
    return {};
}

QString TKvValidador::ValidarUF(const QString& uf)
{
    if (uf.isEmpty())
        return QStringLiteral("UF não informada.");
    // The text is compared as given, without the trimming and upper-casing that ValidarIE does,
    // and "EX" has no special case as it has in ValidarSiglaUF.
    if (CodigoDaUF(uf) == 0)
        return QStringLiteral("UF inválida: %1").arg(uf);
    return {};
}

} // namespace kalvo
