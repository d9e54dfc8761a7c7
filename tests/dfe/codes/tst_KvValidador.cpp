/*
 * Table-driven GoogleTest cases for a validator that answers with a QString: an empty one accepts
 * the input, while a Portuguese message says why it was refused. The tables pair raw input with
 * the exact message expected, so both the verdict and its wording are pinned, and loops feed them
 * to static TKvValidador methods. State registrations get two tests: one uses fixed numbers, the
 * other builds numbers with local check-digit helpers and then spoils the last digit. Those
 * helpers are themselves compared with known registrations before the generated rows run.
 */
#include "dfe/codes/KvValidador.h"

#include <gtest/gtest.h>

#include <string>

using namespace kalvo;

namespace {

// Expected result for accepted input. A default-constructed QString is null, and QString's ==
// treats null and empty as equal, so either form satisfies the comparison.
const QString Valido;

// One row: the input as typed and the message it must produce. Plain char pointers keep the tables
// short; the loops convert them to QString.
struct CasoDoc {
    const char* numero;
    const char* mensagem; // "" when valid
};

} // namespace

TEST(Validador, CPFeCNPJ)
{
    // The first row shows the arithmetic: weights 10 to 2 over 123456789 give 210, remainder 1,
    // digit 0; weights 11 to 2 over 1234567890 give 255, remainder 2, digit 9. The row of repeated
    // ones has correct check digits too (54 and 65 both leave 10, giving 1), so it needs its own
    // refusal, which is why its message doesn't mention the check digit.
    const CasoDoc cpfs[] = {
        {"123.456.789-09", ""},
        {"00000000191", ""},
        {"123.456.789-00", "CPF inválido: dígito verificador não confere."},
        {"111.111.111-11", "CPF inválido."},
        {"1234567890", "CPF deve ter 11 dígitos."},
        {"123.456.789-0X", "CPF deve conter somente números."},
        {"", "CPF não informado."},
    };
    for (const CasoDoc& c : cpfs) {
        // Adds the input to any failure message, since the assertion line is the same for the
        // whole table.
        SCOPED_TRACE(c.numero);
        // Inputs are ASCII, so Latin-1 is enough. Messages hold accented letters and must be
        // decoded as UTF-8, or each accent would turn into two characters and the comparison would
        // fail.
        EXPECT_EQ(TKvValidador::ValidarCPF(QString::fromLatin1(c.numero)), QString::fromUtf8(c.mensagem));
    }
    // Letters may stand in the first twelve positions, in either case, but the last two must be
    // digits: a letter there has its own message, distinct from a wrong digit. The all-zero number
    // satisfies the sums, as 0 leaves 0, and still has to be refused.
    const CasoDoc cnpjs[] = {
        {"11.222.333/0001-81", ""},
        {"12.ABC.345/01DE-35", ""}, // alphanumeric
        {"12abc34501de35", ""},
        {"12ABC34501DE36", "CNPJ inválido: dígito verificador não confere."},
        {"11.222.333/0001-82", "CNPJ inválido: dígito verificador não confere."},
        {"00.000.000/0000-00", "CNPJ inválido."},
        {"12ABC34501DE3X", "CNPJ inválido: os dígitos verificadores devem ser números."},
        {"1122233300018", "CNPJ deve ter 14 caracteres."},
        {"11.222.333/0001-8*", "CNPJ deve conter somente letras e números."},
        {"", "CNPJ não informado."},
    };
    for (const CasoDoc& c : cnpjs) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(TKvValidador::ValidarCNPJ(QString::fromLatin1(c.numero)), QString::fromUtf8(c.mensagem));
    }
    // The caller doesn't say which document it is passing. Eleven digits are accepted as a CPF,
    // and the fourteen-digit number must come back with the CNPJ wording, so the message shows
    // which check ran.
    EXPECT_EQ(TKvValidador::ValidarCNPJouCPF(QStringLiteral("123.456.789-09")), Valido);
    EXPECT_EQ(TKvValidador::ValidarCNPJouCPF(QStringLiteral("11.222.333/0001-82")),
              QStringLiteral("CNPJ inválido: dígito verificador não confere."));
    // The access key's digit: 2 to 9 from the right.
    EXPECT_EQ(TKvValidador::Modulo11(QStringLiteral("12ABC34501DE")), 3);
}

TEST(Validador, GTIN)
{
    // The valid rows cover the lengths 8, 13 and 14, plus 12. Weights alternate 3 and 1 from the
    // digit beside the check digit: 9638507 gives 27+6+9+8+15+0+21 = 86, and 4 more reaches 90,
    // hence the final 4.
    const CasoDoc casos[] = {
        {"96385074", ""},
        {"036000291452", ""},
        {"7891234567895", ""},
        {"17891234567892", ""},
        {"7891234567890", "Código GTIN inválido."},
        {"1234567", "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
        {"789123456789A", "Código GTIN inválido, o código GTIN deve conter somente números."},
    };
    for (const CasoDoc& c : casos) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(TKvValidador::ValidarGTIN(QString::fromLatin1(c.numero)), QString::fromUtf8(c.mensagem));
    }
}

// Registrations whose check digits were worked out by hand from each state's rule.
TEST(Validador, InscricaoEstadual)
{
    // The mensagem field holds a full message, an empty string for acceptance, or the marker "dv",
    // which the loop expands.
    struct CasoIE {
        const char* uf;
        const char* ie;
        const char* mensagem;
    };
    // The UF is filled in per row, so the long check-digit message is written once.
    const QString dv = QStringLiteral("Inscrição Estadual inválida para a UF %1: dígito verificador não confere.");
    // Where a state has two check digits, the order of calculation matters. For BA 123456-63 the
    // last digit comes first: weights 7 to 2 give 77, so 10 - 7 = 3; then 1234563 under weights 8
    // to 2 gives 104, so 10 - 4 = 6. The two refused MG rows spoil the last digit and the one
    // before it in turn. The closing rows cover exemption, a missing or unknown UF, and input made
    // of separators alone, which counts as not informed.
    const CasoIE casos[] = {
        {"AC", "01.004.823/001-12", ""},
        {"AC", "01.004.823/001-13", "dv"},
        {"AC", "02.004.823/001-12", "Inscrição Estadual de AC deve começar com 01."},
        {"AL", "240000048", ""},
        {"AL", "240000049", "dv"},
        {"AP", "030123459", ""},
        {"AP", "030170011", ""},
        {"AM", "04.123.456-1", ""},
        {"BA", "123456-63", ""},     // 8 digits, modulo 10
        {"BA", "123456-64", "dv"},
        {"BA", "612345-57", ""},     // 8 digits, modulo 11
        {"BA", "1000003-06", ""},    // 9 digits
        {"BA", "12345678901", "Inscrição Estadual de BA deve ter 8 ou 9 dígitos."},
        {"CE", "06000001-5", ""},
        {"DF", "07300001001-09", ""},
        {"DF", "07300001001-08", "dv"},
        {"ES", "082.311.23-4", ""},
        {"GO", "10.987.654-7", ""},
        {"GO", "10.103.105-1", ""},  // a remainder of 1 within the range
        {"GO", "10.103.105-0", "dv"},
        {"GO", "11.094.402-0", ""},  // the number that takes either digit
        {"GO", "11.094.402-1", ""},
        {"MA", "12.000.038-5", ""},
        {"MT", "0013000001-9", ""},
        {"MT", "13000001-9", ""},    // padded to 11
        {"MS", "28.312.345-1", ""},
        {"MG", "062.307.904/0081", ""},
        {"MG", "062.307.904/0082", "dv"},
        {"MG", "062.307.904/0071", "dv"},
        {"PA", "15-999999-5", ""},
        {"PR", "123.45678-50", ""},
        {"PE", "0321418-40", ""},
        {"PE", "18.1.001.0000004-9", ""},
        {"RJ", "99.999.99-3", ""},
        {"RN", "20.040.040-1", ""},
        {"RN", "20.0.040.040-0", ""},
        {"RS", "224/3658792", ""},
        {"RS", "224/3658793", "dv"},
        {"RO", "0000000062521-3", ""},
        {"RO", "101.62521-3", ""},
        {"RR", "24006628-1", ""},
        {"SC", "251.040.852", ""},
        {"SC", "251.040.850", "dv"},
        {"SP", "110.042.490.114", ""},
        {"SP", "110.042.490.115", "dv"},
        {"SP", "P-01100424.3/002", ""},
        {"SP", "P-01100424.4/002", "dv"},
        {"SP", "11004249011", "Inscrição Estadual de SP deve ter 12 ou 13 caracteres."},
        {"SE", "27123456-3", ""},
        {"TO", "29.01.022783-6", ""},
        {"TO", "29.04.022783-6", "Inscrição Estadual de TO inválida."},
        {"sp", "ISENTO", ""},
        {"MG", "isento", ""},
        {"BA", "12A45663", "Inscrição Estadual deve conter somente números."},
        {"XX", "123", "UF \"XX\" inválida para a Inscrição Estadual."},
        {"", "123", "UF não informada para a Inscrição Estadual."},
        {"SP", " . ", "Inscrição Estadual não informada."},
    };
    for (const CasoIE& c : casos) {
        // The std::string comes first because two char pointers can't be joined with +.
        SCOPED_TRACE(std::string(c.uf) + " " + c.ie);
        // The marker becomes the check-digit message with the row's UF inserted exactly as the row
        // spells it; other text is taken literally.
        const QString esperado = QLatin1String(c.mensagem) == QLatin1String("dv")
            ? dv.arg(QString::fromLatin1(c.uf))
            : QString::fromUtf8(c.mensagem);
        EXPECT_EQ(TKvValidador::ValidarIE(QString::fromLatin1(c.ie), QString::fromLatin1(c.uf)), esperado);
    }
}

namespace {

// The test's own check digits, so the table below does not lean on the code it checks.
int SomaPonderada(const std::string& base, std::initializer_list<int> pesos)
{
    int soma = 0;
    auto p = pesos.begin();
    for (std::size_t i = 0; i < base.size() && p != pesos.end(); ++i, ++p)
        soma += (base[i] - '0') * *p;
    return soma;
}

// Remainders 0 and 1 give 0, because 11 minus them would be 11 or 10, not a single digit.
// Remainders 2 to 10 give 9 down to 1, so adding '0' stays within the digits.
int Mod11(int soma) { return soma % 11 < 2 ? 0 : 11 - soma % 11; }

// Goias outside the 10103105-10119997 range, where a remainder of 1 gives 0.
std::string GO(const std::string& base) { return base + char('0' + Mod11(SomaPonderada(base, {9, 8, 7, 6, 5, 4, 3, 2}))); }

// Multiplies before taking the remainder: 24000004 sums to 58, 580 % 11 is 8, so the digit is 8.
// The final % 10 turns a result of 10 into 0.
std::string AL(const std::string& base)
{
    return base + char('0' + SomaPonderada(base, {9, 8, 7, 6, 5, 4, 3, 2}) * 10 % 11 % 10);
}

std::string PA(const std::string& base) { return base + char('0' + Mod11(SomaPonderada(base, {9, 8, 7, 6, 5, 4, 3, 2}))); }

// The second digit covers the first, so the order is fixed. For 07300001001 the first sum is 34,
// remainder 1, digit 0; the second, over twelve digits, is 46, remainder 2, digit 9.
std::string DF(const std::string& base)
{
    const std::string um = base + char('0' + Mod11(SomaPonderada(base, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
    return um + char('0' + Mod11(SomaPonderada(um, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// The same registration with its last digit changed.
std::string Trocado(std::string ie)
{
    ie.back() = char('0' + (ie.back() - '0' + 5) % 10);
    return ie;
}

} // namespace

// The first digits each state issues: a start outside them is refused even when the check
// digit fits, and within them the check digit still decides.
TEST(Validador, InscricaoEstadualInicio)
{
    // The number is a std::string because the helpers build it at run time. The flag chooses which
    // pair of messages the loop expects.
    struct Caso {
        const char* uf;
        std::string ie;
        bool aceitaInicio;
    };
    const Caso casos[] = {
        {"GO", GO("10345678"), true},
        {"GO", GO("11000001"), true},
        {"GO", GO("15123456"), true}, // old series, still in use
        {"GO", GO("20100004"), true}, // remainder 0
        {"GO", GO("20100013"), true}, // remainder 1 outside the range: 0
        {"GO", GO("21987654"), true},
        {"GO", GO("22000017"), true},
        {"GO", GO("23456789"), true},
        {"GO", GO("24135790"), true},
        {"GO", GO("25000000"), true},
        {"GO", GO("26802468"), true},
        {"GO", GO("27111111"), true},
        {"GO", GO("28999999"), true},
        {"GO", GO("29050607"), true},
        {"GO", GO("14345678"), false},
        {"GO", GO("17345678"), false},
        {"GO", GO("18345678"), false},
        {"GO", GO("30345678"), false},
        {"GO", GO("60345678"), false},
        {"GO", GO("70345678"), false},
        {"GO", GO("71345678"), false},
        {"GO", GO("19345678"), false},
        {"GO", GO("01034567"), false},
        {"AL", AL("24300012"), true}, // rural producer
        {"AL", AL("24512345"), true},
        {"AL", AL("24798765"), true},
        {"AL", AL("24800101"), true},
        {"AL", AL("24100012"), false},
        {"AL", AL("24200012"), false},
        {"AL", AL("24400012"), false},
        {"AL", AL("24600012"), false},
        {"AL", AL("24900012"), false},
        {"AL", AL("25000012"), false},
        {"DF", DF("07300001001"), true},
        {"DF", DF("08123456001"), true},
        {"DF", DF("09123456001"), false},
        {"DF", DF("06123456001"), false},
        {"PA", PA("15123456"), true},
        {"PA", PA("75123456"), true},
        {"PA", PA("77000001"), true},
        {"PA", PA("79999998"), true},
        {"PA", PA("74123456"), false},
        {"PA", PA("80123456"), false},
        {"PA", PA("16123456"), false},
    };
    // The helpers agree with registrations worked out by hand.
    EXPECT_EQ(GO("10987654"), "109876547");
    EXPECT_EQ(AL("24000004"), "240000048");
    EXPECT_EQ(DF("07300001001"), "0730000100109");
    EXPECT_EQ(PA("15999999"), "159999995");
    const QString comeco = QStringLiteral("Inscrição Estadual de %1 deve começar com %2.");
    const QString dv = QStringLiteral("Inscrição Estadual inválida para a UF %1: dígito verificador não confere.");
    // Lists the starts as the message words them. The last return serves PA and also any UF
    // without a branch, so a new state in the table needs its own branch here.
    const auto inicios = [](const QString& uf) {
        if (uf == QLatin1String("GO"))
            return QStringLiteral("10, 11, 15, 20, 21, 22, 23, 24, 25, 26, 27, 28 ou 29");
        if (uf == QLatin1String("AL"))
            return QStringLiteral("240, 243, 245, 247 ou 248");
        if (uf == QLatin1String("DF"))
            return QStringLiteral("07 ou 08");
        return QStringLiteral("15, 75, 76, 77, 78 ou 79");
    };
    for (const Caso& c : casos) {
        const QString uf = QString::fromLatin1(c.uf);
        const QString certo = QString::fromStdString(c.ie);
        const QString errado = QString::fromStdString(Trocado(c.ie));
        SCOPED_TRACE((uf + QLatin1Char(' ') + certo).toStdString());
        // With an accepted start, the right digit passes and the altered one gets the check-digit
        // message, so a pass can't come from the start alone.
        if (c.aceitaInicio) {
            EXPECT_EQ(TKvValidador::ValidarIE(certo, uf), Valido);
            EXPECT_EQ(TKvValidador::ValidarIE(errado, uf), dv.arg(uf));
        } else {
            // The start is refused before the check digit is looked at.
            EXPECT_EQ(TKvValidador::ValidarIE(certo, uf), comeco.arg(uf, inicios(uf)));
            EXPECT_EQ(TKvValidador::ValidarIE(errado, uf), comeco.arg(uf, inicios(uf)));
        }
    }
    // Written as the operator types it.
    EXPECT_EQ(TKvValidador::ValidarIE(QStringLiteral("20.100.013-0"), QStringLiteral("go")), Valido);
}

TEST(Validador, EmailEUF)
{
    // The refusal echoes the input unchanged, which is why the row with a leading space expects
    // two spaces after the colon.
    const CasoDoc emails[] = {
        {"fulano@exemplo.com.br", ""},
        {"fulano.de.tal+pix@loja-1.com", ""},
        {"o'brien_x@sub.dominio.org", ""},
        {"", "E-mail não informado."},
        {"fulano", "E-mail inválido: fulano"},
        {"fulano@", "E-mail inválido: fulano@"},
        {"@exemplo.com", "E-mail inválido: @exemplo.com"},
        {"fulano@exemplo", "E-mail inválido: fulano@exemplo"},
        {"fulano@exemplo.c", "E-mail inválido: fulano@exemplo.c"},
        {"fulano@exemplo.c0m", "E-mail inválido: fulano@exemplo.c0m"},
        {"fulano@-exemplo.com", "E-mail inválido: fulano@-exemplo.com"},
        {"fulano@exemplo..com", "E-mail inválido: fulano@exemplo..com"},
        {".fulano@exemplo.com", "E-mail inválido: .fulano@exemplo.com"},
        {"ful..ano@exemplo.com", "E-mail inválido: ful..ano@exemplo.com"},
        {"ful ano@exemplo.com", "E-mail inválido: ful ano@exemplo.com"},
        {" fulano@exemplo.com", "E-mail inválido:  fulano@exemplo.com"}, // not trimmed
        {"a@b@exemplo.com", "E-mail inválido: a@b@exemplo.com"},
        {"fulano@exem_plo.com", "E-mail inválido: fulano@exem_plo.com"},
    };
    for (const CasoDoc& c : emails) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(TKvValidador::ValidarEmail(QString::fromLatin1(c.numero)), QString::fromUtf8(c.mensagem));
    }
    // There is no trace here; the code streamed after the assertion names the one that failed.
    for (const char* uf : {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                           "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"})
        EXPECT_EQ(TKvValidador::ValidarUF(QString::fromLatin1(uf)), Valido) << uf;
    // Lower case is refused here, although ValidarIE accepts "sp" and "go" as the UF.
    const CasoDoc ufs[] = {
        {"EX", "UF inválida: EX"},
        {"sp", "UF inválida: sp"},
        {"XX", "UF inválida: XX"},
        {"SPA", "UF inválida: SPA"},
        {"", "UF não informada."},
    };
    for (const CasoDoc& c : ufs) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(TKvValidador::ValidarUF(QString::fromLatin1(c.numero)), QString::fromUtf8(c.mensagem));
    }
}
