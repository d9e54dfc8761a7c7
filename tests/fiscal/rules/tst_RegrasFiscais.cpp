/*
 * Fixes the results of the tax helpers: code normalization, number parsing, fuel tables, ST, ICMS
 * relief, the yearly IBS/CBS rules and the text for serial numbers. The helpers are called
 * directly with literal values, so each expected figure can be worked out by hand. Rounding is the
 * delicate part, because some helpers send a half to the even neighbour and ValorPorPercentual
 * does not. Out-of-range input mostly falls back to a default or zero; the text-to-float
 * conversion throws instead.
 */
#include "fiscal/rules/uRegrasFiscais.h"

#include "base/Excecoes.h"

#include <QLocale>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Amounts are written with a decimal comma, as in "11,20".
Currency R(const char* v) { return Currency::FromString(QString::fromLatin1(v)); }

// The machine locale for one scope: a pt-BR machine reads "0,1" as a number, a C one does not.
struct LocalDaMaquina {
    explicit LocalDaMaquina(const char* lang)
    {
        setenv("LANG", lang, 1);
        setenv("LC_ALL", lang, 1);
        std::setlocale(LC_ALL, lang);
        // Qt gets the name without its encoding: "pt_BR.UTF-8" becomes "pt_BR", and "C" stays as
        // it is.
        QLocale::setDefault(QLocale(QString::fromLatin1(lang).section(QLatin1Char('.'), 0, 0)));
    }
    ~LocalDaMaquina() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST(RegrasFiscais, NormalizacaoDeCodigos)
{
    // Punctuation goes first and the last digits are kept: "0.6.1" becomes 061, then 61. A shorter
    // code is not padded, as the next case shows.
    EXPECT_EQ(DigitosFinais("0.6.1", 2), "61");
    EXPECT_EQ(DigitosFinais(" 5 ", 2), "5");
    EXPECT_EQ(CSTDoisDigitos("0.40"), "40");
    // Two digits do not make a CFOP, so there is no first digit to give; "6.102" has its four once
    // the dot is gone.
    EXPECT_EQ(PrimeiroDigitoCFOP("5.1"), "");
    EXPECT_EQ(PrimeiroDigitoCFOP("6.102"), "6");
    // The flag decides whether 61 is recognized at all; without it the result is cstVazio, while
    // 20 needs no flag.
    EXPECT_EQ(CSTIcmsDoTexto("61", false), TCSTIcms::cstVazio);
    EXPECT_EQ(CSTIcmsDoTexto("61", true), TCSTIcms::cst61);
    EXPECT_EQ(CSTIcmsDoTexto("20", false), TCSTIcms::cst20);
    // An unknown CSOSN falls back to 102, so the conversion cannot serve as a validity check.
    EXPECT_EQ(CSOSNDoTexto("999"), TCSOSNIcms::csosn102);
    EXPECT_EQ(CSOSNDoTexto("500"), TCSOSNIcms::csosn500);
    EXPECT_EQ(OrigemDoCodigo(9), TOrigemMercadoria::oeNacional);
    EXPECT_EQ(OrigemDoCodigo(8), TOrigemMercadoria::oeNacionalConteudoImportacaoSuperior70);
    EXPECT_TRUE(CSTICMSValido("0.61"));
    EXPECT_FALSE(CSTICMSValido("45"));
    EXPECT_TRUE(CSOSNValido("1.102"));
    EXPECT_TRUE(CSTPisCofinsSemTributacao("06"));
    EXPECT_FALSE(CSTPisCofinsSemTributacao("01"));
}

TEST(RegrasFiscais, CFOPSemTotalTributos)
{
    struct Caso { const char* cfop; bool sem; };
    // The leading digit and the group are not enough: 5929 and 5933 sit among 59xx codes that give
    // true. Text that is not a full numeric code gives false.
    const Caso casos[] = {
        {"5102", false}, {"5152", true}, {"6202", true}, {"5910", true}, {"5929", false},
        {"5933", false}, {"5934", true}, {"5931", true}, {"", false}, {"5ABC", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cfop);
        EXPECT_EQ(CFOPSemTotalTributos(c.cfop), c.sem);
    }
}

TEST(RegrasFiscais, TextoParaFloatPontoIgnoraOLocal)
{
    // Comma and dot must both work as the decimal mark under either locale, but not together:
    // "1.234,5" throws rather than being read as thousands.
    for (const char* local : {"pt_BR.UTF-8", "C"}) {
        SCOPED_TRACE(local);
        LocalDaMaquina l(local);
        EXPECT_DOUBLE_EQ(TextoParaFloatPonto(" 0,1 "), 0.1);
        EXPECT_DOUBLE_EQ(TextoParaFloatPonto("0.9"), 0.9);
        EXPECT_THROW(TextoParaFloatPonto("1.234,5"), Exception);
        EXPECT_THROW(TextoParaFloatPonto("abc"), Exception);
    }
}

TEST(RegrasFiscais, Combustiveis)
{
    TCombustivelMonofasico l;
    EXPECT_TRUE(BuscarCombustivelMonofasico(820101025, l)); // the last row
    EXPECT_TRUE(l.PBio);
    // A miss also resets the record, which still held the row found above; ANP 0 proves it.
    EXPECT_FALSE(BuscarCombustivelMonofasico(123, l));
    EXPECT_EQ(l.ANP, 0);
    EXPECT_EQ(UnidadeTributavelANP(210203001), "KG");
    EXPECT_EQ(UnidadeTributavelANP(320102001), "L");
    EXPECT_EQ(UnidadeTributavelANP(1), "");
    EXPECT_TRUE(CombustivelExigeOrigComb(320102001));
    EXPECT_FALSE(CombustivelExigeOrigComb(320101001));
    // A rate of 0 asks for the table's own rate, and a fuel without one stays at 0. A given rate
    // wins, rounded to four places.
    EXPECT_DOUBLE_EQ(AliquotaAdRem(210203001, 0), 1.2571);
    EXPECT_DOUBLE_EQ(AliquotaAdRem(320102001, 0), 0);
    EXPECT_DOUBLE_EQ(AliquotaAdRem(210203001, 1.12345), 1.1234); // ties to even
    // A factor of zero or less counts as 1, so the quantity passes through whole; 0.5 of 3 gives
    // 1.5.
    EXPECT_DOUBLE_EQ(QtdBaseMonofasica(0, 10), 10);
    EXPECT_DOUBLE_EQ(QtdBaseMonofasica(-1, 3), 3);
    EXPECT_DOUBLE_EQ(QtdBaseMonofasica(0.5, 3), 1.5);
    EXPECT_EQ(ValorICMSMonofasico(1.12, 10), R("11,20"));
    EXPECT_EQ(ValorICMSMonofasico(1, 0.125), R("0,12")); // ties to even
    EXPECT_TRUE(CSTMonofasicoVedadoNFCe("0.53"));
    EXPECT_FALSE(CSTMonofasicoVedadoNFCe("61"));
    EXPECT_TRUE(CClassTribDeCombustivel(" 410013 "));
    EXPECT_TRUE(CClassTribDeCombustivel("620001"));
    EXPECT_FALSE(CClassTribDeCombustivel("000001"));
}

TEST(RegrasFiscais, SubstituicaoTributaria)
{
    EXPECT_TRUE(CSTComST("010", "", false));
    // CST 90 and CSOSN 900 do not settle by themselves whether there is ST; the last argument
    // does.
    EXPECT_FALSE(CSTComST("090", "", false));
    EXPECT_TRUE(CSTComST("090", "", true));
    EXPECT_TRUE(CSTComST("", "900", true));
    EXPECT_TRUE(CSTSTRetido("", "500"));
    EXPECT_TRUE(CSTEnvolveST("060", "", false));
    EXPECT_TRUE(CSTComICMSProprio("51"));
    EXPECT_FALSE(CSTComICMSProprio("60"));
    // Modalities outside the known range become 4, the one that uses the margin.
    EXPECT_EQ(ModalidadeBCSTValida(7), 4);
    EXPECT_EQ(ModalidadeBCSTValida(-1), 4);
    EXPECT_EQ(ModalidadeBCSTValida(6), 6);
    // The 10% reduction comes before the 40% margin: 100 becomes 90, then 126.
    EXPECT_EQ(BaseCalculoST(4, 1, {}, 10, 40, R("100")), R("126"));
    // Modality 6 takes the value of the operation as the base, so the margin of 40 is ignored.
    EXPECT_EQ(BaseCalculoST(6, 1, {}, 0, 40, R("100")), R("100"));
    // Modality 5 multiplies quantity by unit price, 3 x 2.50, and uses neither the margin nor the
    // 100.
    EXPECT_EQ(BaseCalculoST(5, 3, R("2,5"), 0, 40, R("100")), R("7,5"));
    // 18% of 126 is 22.68; less the 18 of own ICMS, 4.68 remains. With 30 of own ICMS the
    // difference would be negative and is held at zero.
    EXPECT_EQ(ValorICMSST(R("18"), 18, R("126")), R("4,68"));
    EXPECT_EQ(ValorICMSST(R("30"), 18, R("126")), Currency());
    // 2% of 100.25 is 2.005 and goes up to 2.01; rounding to even would give 2.00.
    EXPECT_EQ(ValorPorPercentual(2, R("100,25")), R("2,01"));
}

TEST(RegrasFiscais, Desoneracao)
{
    // The argument is a position in a list, not the code itself: 12 and 13 map to 16 and 90, and
    // positions outside the list give 0.
    EXPECT_EQ(CodigoMotivoDesoneracao(12), 16);
    EXPECT_EQ(CodigoMotivoDesoneracao(13), 90);
    EXPECT_EQ(CodigoMotivoDesoneracao(14), 0);
    EXPECT_EQ(CodigoMotivoDesoneracao(-1), 0);
    EXPECT_FALSE(DesoneracaoPermitidaCST("020", 90));
    EXPECT_TRUE(DesoneracaoPermitidaCST("040", 16));
    // The CST and reason are the pair just accepted, so the first argument alone turns the relief
    // off.
    EXPECT_FALSE(DesoneracaoPermitida(1, "040", 16));
    EXPECT_TRUE(DesoneracaoPermitida(3, "040", 16));

    struct Caso { const char* cst; bool deduzido; double reducao, aliq; const char* valor, *esperado; };
    // When the relief is not deducted, the price is first grossed up: 82 / 0.82 - 82 = 18, and
    // with a 20% reduction 100 x (1 - 0.18 x 0.8) / 0.82 - 100 = 4.39. When deducted, it is a
    // plain share: 100 x 18% = 18, or 20% of that, 3.60. A 100% rate would make the divisor zero.
    const Caso casos[] = {
        {"20", false, 20, 18, "100", "4,39"},
        {"040", false, 0, 18, "82", "18"},
        {"40", true, 0, 18, "100", "18"},
        {"20", true, 20, 18, "100", "3,6"},
        {"20", false, 0, 18, "100", "0"},   // no reduction: nothing relieved
        {"40", false, 0, 100, "100", "0"},  // rate outside (0, 1)
        {"40", false, 0, 18, "0", "0"},
        {"00", false, 0, 18, "100", "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cst);
        EXPECT_EQ(ValorICMSDesonerado(c.cst, c.deduzido, c.reducao, c.aliq, R(c.valor)), R(c.esperado));
    }
}

TEST(RegrasFiscais, RegrasDoAnoDaReforma)
{
    // Starts non-zero so that the call is seen to overwrite it.
    double v = 5;
    EXPECT_TRUE(AnoTesteReforma(2026, v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(AnoTesteReforma(2027, v));
    struct Caso { int ano; bool ibsAdValorem, cbsAdValorem, grupo; double uf; };
    // Each row is a year on one side of a change: CBS leaves ad valorem in 2027, when the group
    // begins, and IBS follows in 2029. The state and municipal rates are equal in these years, so
    // one column serves both.
    const Caso casos[] = {
        {2026, true, true, false, 0}, {2027, true, false, true, 0.05},
        {2028, true, false, true, 0.05}, {2029, false, false, true, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ano);
        EXPECT_EQ(FormaMonoReformaNoAno(c.ano).IBSAdValorem, c.ibsAdValorem);
        EXPECT_EQ(FormaMonoReformaNoAno(c.ano).CBSAdValorem, c.cbsAdValorem);
        EXPECT_EQ(GrupoMonoReformaNoAno(c.ano), c.grupo);
        EXPECT_DOUBLE_EQ(AliquotasMonoIBSNoAno(c.ano).UF, c.uf);
        EXPECT_DOUBLE_EQ(AliquotasMonoIBSNoAno(c.ano).Mun, c.uf);
        EXPECT_DOUBLE_EQ(AliquotasMonoIBSNoAno(c.ano).CBS, 0);
    }
    // The buyer's own level keeps its share and the other is zeroed: a state purchase zeroes the
    // municipal IBS, a municipal one the state IBS. This holds in 2028 and 2032, but not in 2026
    // or 2033.
    EXPECT_TRUE(RegraCompraGovNoAno(2028, TtpEnteGov::tcgEstados).ZeraIBSMun);
    EXPECT_FALSE(RegraCompraGovNoAno(2028, TtpEnteGov::tcgEstados).ZeraIBSUF);
    EXPECT_TRUE(RegraCompraGovNoAno(2032, TtpEnteGov::tcgMunicipios).ZeraIBSUF);
    EXPECT_FALSE(RegraCompraGovNoAno(2033, TtpEnteGov::tcgEstados).ZeraIBSMun);
    EXPECT_FALSE(RegraCompraGovNoAno(2026, TtpEnteGov::tcgMunicipios).ZeraIBSUF);
    // Each reducer works as a percentage off the rate: 0.9 less 60% is 0.36, and 0.1 less 50% is
    // 0.05.
    EXPECT_DOUBLE_EQ(AliquotaEfetivaCompraGov(0, 60, 0.9), 0.36);
    EXPECT_DOUBLE_EQ(AliquotaEfetivaCompraGov(50, 0, 0.1), 0.05);
    EXPECT_DOUBLE_EQ(ValorPorAliquota(0.1, 1025), 1.02); // half a cent goes to the even neighbour
    EXPECT_DOUBLE_EQ(ValorPorAliquota(0.9, 100), 0.9);
}

TEST(RegrasFiscais, BaseIBSCBS)
{
    TParcelasBaseIBSCBS p;
    p.vProd = R("100");
    p.vFrete = R("10");
    p.vDesc = R("5");
    p.vICMS = R("18");
    p.vPIS = R("0,65");
    p.vCOFINS = R("3");
    // 100 + 10 - 5 = 105, and taking off 18, 0.65 and 3 of the other taxes leaves 83.35.
    EXPECT_EQ(BaseIBSCBS(p), R("83,35"));
    p.vDesc = R("200");
    // A discount above the total would make the base negative; it stops at zero.
    EXPECT_EQ(BaseIBSCBS(p), Currency());
}

TEST(RegrasFiscais, NumeroDeSerie)
{
    // A blank serial adds no label, and the text comes back alone.
    EXPECT_EQ(TextoNumeroSerie("  ", "texto"), "texto");
    EXPECT_EQ(TextoNumeroSerie(" AB1 ", " obs "), "Numero de serie: AB1 obs");
    // The limit of 500 covers the label and serial too, not just the text that follows them.
    EXPECT_EQ(TextoNumeroSerie("X", QString(600, QLatin1Char('a'))).size(), 500);
}
