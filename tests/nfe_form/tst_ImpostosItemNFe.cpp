// The item taxes of an NF-e, run in the order of an item post after the spreading's own
// routines, as one table of the cases that tell right from wrong.

#include "nfe_form/uImpostosItemNFe.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Checks the taxes of a note item against worked amounts, with each row of a table as one
// situation. A row starts from the common item of Base, changes what it needs, and goes through
// CalcularTributosAproximados, CalcularDIFAL and RecalcularImpostosDoItem in that order before its
// own expectations read the result. The structures are created anew for each row, so rows share
// nothing and can be added or moved freely. Amounts enter as text and are compared as text with
// two decimals and a comma, which brings the rounding to cents into the check. A second test
// covers the CSOSN codes that keep their rate.
Currency M(const char* texto) { return Currency::FromString(QString::fromLatin1(texto)); }
// Expectations see the amount at two decimals, so a result such as 31,005 has to come out as
// 31,01.
std::string T(Currency c) { return c.ToString(2, false).toStdString(); }

using Montar = std::function<void(TItemImpostosNFe&, TContextoImpostosNFe&, TProdutoImpostosNFe&)>;
using Conferir = std::function<void(const TItemImpostosNFe&, const TAvisosImpostosNFe&)>;

// montar may change the item, the context and the product; conferir gets the item and the warnings
// as const, so a check cannot disturb what it reads. The std::function types let lambdas with auto
// parameters sit in one array.
struct Caso {
    const char* nome;
    Montar montar;
    Conferir conferir;
};

// An item of 1 x 100.00 on a normal note of a company of SP outside the Simples.
void Base(TItemImpostosNFe& i, TContextoImpostosNFe& c, TProdutoImpostosNFe&)
{
    i.Qtd = 1;
    i.Total = M("100");
    i.CST = QStringLiteral("000");
    c.CRT = 3;
    // The same state on both sides keeps the common item an internal sale; the DIFAL rows move the
    // client to RJ.
    c.UFEmpresa = c.UFCliente = QStringLiteral("SP");
    // The three rates are equal, so a row that needs a difference between states sets its own. The
    // ST rows rely on this 18.
    c.AliqInternaEmpresa = c.AliqInternaDestino = c.AliqInterestadual = 18;
}

const Caso casos[] = {
    {"CST 00 com frete: a base leva o frete",
     [](auto& i, auto&, auto&) {
         // 100 of goods + 10 of freight = 110, and 18% of that is 19,80.
         i.Frete = M("10");
         i.AliqIcms = 18;
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.BaseIcms), "110,00");
         EXPECT_EQ(T(i.ValorIcms), "19,80");
     }},
    {"consumidor final: o IPI entra na base do ICMS",
     [](auto& i, auto& c, auto&) {
         i.Frete = M("10");
         i.AliqIcms = 18;
         i.AliqIpi = 5;
         i.ValorIpi = M("5");
         // The final consumer is what brings the IPI in: 100 + 10 + 5 = 115, and 18% gives 20,70.
         // The IPI itself stays at 5,00, 5% of the goods without the freight; with it the value
         // would be 5,50.
         c.ConsumidorFinal = true;
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.BaseIcms), "115,00");
         EXPECT_EQ(T(i.ValorIcms), "20,70");
         EXPECT_EQ(T(i.ValorIpi), "5,00");
     }},
    {"CST 20 com reducao de 33,33%",
     [](auto& i, auto&, auto& p) {
         i.CST = QStringLiteral("020");
         i.AliqIcms = 12;
         // The reduction leaves 66,67 of the 100, and 12% of that is 8,0004, shown as 8,00.
         p.ReducaoBase = 33.33;
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.BaseIcms), "66,67");
         EXPECT_EQ(T(i.ValorIcms), "8,00");
     }},
    {"CST 51 com diferimento total",
     [](auto& i, auto&, auto&) {
         i.CST = QStringLiteral("051");
         i.AliqIcms = 18;
         // The whole 18,00 moves to the deferred value and nothing is left to pay.
         i.PIcmsDeferido = 100;
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.ValorIcms), "0,00");
         EXPECT_EQ(T(i.VIcmsDeferido), "18,00");
     }},
    {"diferimento acima de 100% fica em 100",
     [](auto& i, auto&, auto&) {
         i.CST = QStringLiteral("051");
         i.AliqIcms = 18;
         // Without the ceiling the deferred value would be 27,00 and the ICMS would fall to -9,00.
         // The percentage is corrected in the item too, not just in the sum.
         i.PIcmsDeferido = 150;
     },
     [](const auto& i, const auto&) {
         EXPECT_DOUBLE_EQ(i.PIcmsDeferido, 100);
         EXPECT_EQ(T(i.VIcmsDeferido), "18,00");
         EXPECT_EQ(T(i.ValorIcms), "0,00");
     }},
    {"base de PIS digitada sobrevive se o total nao mudou",
     [](auto& i, auto& c, auto&) {
         i.Total = M("80");
         i.AliqPis = 1.65;
         // The total is 80 before and after, so the typed 50 stays and gives 50 x 1,65% = 0,825,
         // rounded to 0,83. As 50 differs from the earlier base of 40, the row also expects the
         // warning.
         i.BasePis = M("50");
         c.Inserindo = false;
         c.TotalAnterior = M("80");
         c.BasePisAnterior = M("40");
     },
     [](const auto& i, const auto& a) {
         EXPECT_EQ(T(i.BasePis), "50,00");
         EXPECT_EQ(T(i.ValorPis), "0,83");
         EXPECT_TRUE(a.BasePisCofinsMudou);
     }},
    {"base que seguia o total acompanha o novo total",
     [](auto& i, auto& c, auto&) {
         i.Total = M("160");
         i.AliqPis = 1.65;
         // The base equals BasePisAnterior, which marks it as untouched in this edit, so it gives
         // way to the new total. It need not have matched the old total: here it was 50 against
         // 80.
         i.BasePis = M("50");
         c.Inserindo = false;
         c.TotalAnterior = M("80");
         c.BasePisAnterior = M("50");
     },
     [](const auto& i, const auto&) { EXPECT_EQ(T(i.BasePis), "160,00"); }},
    {"base digitada nesta edicao fica mesmo com o total mudando",
     [](auto& i, auto& c, auto&) {
         i.Total = M("160");
         i.AliqCofins = 7.6;
         // 60 against an earlier 50 means the base was changed in this edit, and that outweighs
         // the total going from 80 to 160. The tax is 60 x 7,6% = 4,56.
         i.BaseCofins = M("60");
         c.Inserindo = false;
         c.TotalAnterior = M("80");
         c.BaseCofinsAnterior = M("50");
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.BaseCofins), "60,00");
         EXPECT_EQ(T(i.ValorCofins), "4,56");
     }},
    {"Simples, CSOSN 102: sem base, aliquota nem valor",
     [](auto& i, auto& c, auto&) {
         c.CRT = 1;
         i.CST = QStringLiteral("0");
         i.CSOSN = QStringLiteral("102");
         i.AliqIcms = 18;
         // Base and value arrive filled, as from an earlier calculation, to prove that they are
         // cleared and not merely left uncalculated.
         i.BaseIcms = M("100");
         i.ValorIcms = M("18");
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.BaseIcms), "0,00");
         EXPECT_EQ(T(i.ValorIcms), "0,00");
         EXPECT_DOUBLE_EQ(i.AliqIcms, 0);
     }},
    {"Simples, CSOSN 101: guarda a aliquota",
     [](auto& i, auto& c, auto&) {
         c.CRT = 1;
         i.CST = QStringLiteral("0");
         i.CSOSN = QStringLiteral("101");
         // Base and value are zero as with 102, but the rate of 2,5 has to survive;
         // CSOSNComAliquota makes the same distinction in the last test.
         i.AliqIcms = 2.5;
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.BaseIcms), "0,00");
         EXPECT_EQ(T(i.ValorIcms), "0,00");
         EXPECT_DOUBLE_EQ(i.AliqIcms, 2.5);
     }},
    {"Simples, CSOSN 900: calcula como o CST",
     [](auto& i, auto& c, auto&) {
         c.CRT = 4;
         i.CST = QStringLiteral("090");
         // Unlike 101 and 102, this code does not zero the tax: 18% of 100 gives 18,00.
         i.CSOSN = QStringLiteral("900");
         i.AliqIcms = 18;
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.BaseIcms), "100,00");
         EXPECT_EQ(T(i.ValorIcms), "18,00");
     }},
    {"ST modalidade 4 com MVA 40",
     [](auto& i, auto&, auto& p) {
         i.CST = QStringLiteral("010");
         i.AliqIcms = 12;
         i.ModBCST = 4;
         // The MVA raises the base to 100 x 1,40 = 140. The ST is 18% of it, 25,20, less the
         // item's own ICMS of 12,00, which leaves 13,20. With the product's 99 the base would be
         // 199,00.
         i.Mva = 40;
         p.Mva = 99; // the item's own MVA wins
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.ValorIcms), "12,00");
         EXPECT_EQ(T(i.BaseIcmsST), "140,00");
         EXPECT_EQ(T(i.ValorIcmsST), "13,20");
     }},
    {"ST de empresa que nao recolhe FCP: sem FCP-ST e com aviso",
     [](auto& i, auto& c, auto& p) {
         i.CST = QStringLiteral("010");
         i.AliqIcms = 12;
         // The item brings no MVA of its own here, so the product's 40 is used.
         p.Mva = 40;
         p.FCPST = 2;
         // The product still carries 2% of FCP-ST, worth 2,80 on this base; the company's setting
         // drops it and the warning says so.
         c.RecolheFCP = false;
     },
     [](const auto& i, const auto& a) {
         EXPECT_EQ(T(i.BaseIcmsST), "140,00"); // modality 4 when neither item nor product has one
         EXPECT_EQ(T(i.ValorFCPST), "0,00");
         EXPECT_TRUE(a.FCPIgnorado);
     }},
    {"ST com FCP recolhido",
     [](auto& i, auto& c, auto& p) {
         i.CST = QStringLiteral("010");
         i.AliqIcms = 12;
         p.Mva = 40;
         p.FCPST = 2;
         // Only this flag differs from the row before. The FCP-ST then uses the ST base: 2% of 140
         // = 2,80.
         c.RecolheFCP = true;
     },
     [](const auto& i, const auto& a) {
         EXPECT_EQ(T(i.VBCFCPST), "140,00");
         EXPECT_EQ(T(i.ValorFCPST), "2,80");
         EXPECT_FALSE(a.FCPIgnorado);
     }},
    {"ST retida antes: valores por unidade vezes a quantidade",
     [](auto& i, auto&, auto& p) {
         i.CST = QStringLiteral("060");
         i.Qtd = 3;
         // The third decimal shows that the multiplication comes before the rounding: 3 x 10,335 =
         // 31,005 becomes 31,01 and 3 x 1,235 = 3,705 becomes 3,71. Rounding the unit values first
         // would give 31,02 and 3,72.
         p.VBCSTRet = M("10,335");
         p.VIcmsSTRet = M("1,235");
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.BaseIcmsST), "31,01");
         EXPECT_EQ(T(i.ValorIcmsST), "3,71");
     }},
    {"DIFAL a consumidor nao contribuinte de outro estado",
     [](auto& i, auto& c, auto&) {
         c.UFCliente = QStringLiteral("RJ");
         c.ConsumidorFinal = true;
         // Together with the other state and the final consumer, this value opens the DIFAL. The
         // difference of 18 - 12 = 6% on 100 gives 6,00, all of it to the destination by the 100/0
         // split.
         c.IsentoCliente = QStringLiteral("2");
         c.AliqInternaDestino = 18;
         c.AliqInterestadual = 12;
         c.DifalDestino = 100;
         c.DifalOrigem = 0;
         i.AliqIcms = 12;
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.VBCUFDest), "100,00");
         EXPECT_EQ(T(i.VIcmsUFDest), "6,00");
         EXPECT_EQ(T(i.VIcmsUFRemet), "0,00");
     }},
    {"DIFAL nao se aplica a contribuinte",
     [](auto& i, auto& c, auto&) {
         c.UFCliente = QStringLiteral("RJ");
         c.ConsumidorFinal = true;
         // State, final consumer and rates are those of the row above, so this value alone has to
         // stop the DIFAL.
         c.IsentoCliente = QStringLiteral("0");
         c.AliqInternaDestino = 18;
         c.AliqInterestadual = 12;
         c.DifalDestino = 100;
         i.AliqIcms = 12;
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.VBCUFDest), "0,00");
         EXPECT_EQ(T(i.VIcmsUFDest), "0,00");
     }},
    {"devolucao guarda IPI, PIS, COFINS e ST retida digitados",
     [](auto& i, auto& c, auto&) {
         // None of the typed taxes matches its rate: 10% of 100 would be 10,00 and not 7,77, PIS
         // would be 1,65 and COFINS 7,60. A recalculation would therefore show at once.
         c.Finalidade = QStringLiteral("3");
         i.CST = QStringLiteral("060");
         i.AliqIpi = 10;
         i.BaseIpi = M("100");
         i.ValorIpi = M("7,77");
         i.AliqPis = 1.65;
         i.BasePis = M("100");
         i.ValorPis = M("1,11");
         i.AliqCofins = 7.6;
         i.BaseCofins = M("100");
         i.ValorCofins = M("2,22");
         // The product is given no withheld amounts per unit, so these two can come only from the
         // item.
         i.BaseIcmsST = M("50");
         i.ValorIcmsST = M("3,33");
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.ValorIpi), "7,77");
         EXPECT_EQ(T(i.ValorPis), "1,11");
         EXPECT_EQ(T(i.ValorCofins), "2,22");
         EXPECT_EQ(T(i.BaseIcmsST), "50,00");
         EXPECT_EQ(T(i.ValorIcmsST), "3,33");
     }},
    {"monofasico CST 15 do GLP sem aliquota: 1,2571 por unidade",
     [](auto& i, auto&, auto& p) {
         i.CST = QStringLiteral("015");
         i.Qtd = 10;
         // With no rate given, the amount per unit applies: 10 x 1,2571 = 12,571, shown as 12,57.
         // The next row repeats this setup without the fuel flag and expects zero.
         p.Combustivel = true;
         p.CSTIcms = QStringLiteral("015");
         p.ANP = QStringLiteral("210203001");
     },
     [](const auto& i, const auto&) { EXPECT_EQ(T(i.ValorIcmsMonoReten), "12,57"); }},
    {"monofasico so para combustivel",
     [](auto& i, auto&, auto& p) {
         i.CST = QStringLiteral("015");
         i.Qtd = 10;
         p.CSTIcms = QStringLiteral("015");
         p.ANP = QStringLiteral("210203001");
     },
     [](const auto& i, const auto&) { EXPECT_EQ(T(i.ValorIcmsMonoReten), "0,00"); }},
    {"tributos aproximados de mercadoria importada, texto com virgula",
     [](auto& i, auto&, auto& p) {
         // The first digit of the CST gives the origin; 1 selects the imported rate, 12,5% of 100.
         // The national 8 is then left unused and TribFed stays at zero.
         i.CST = QStringLiteral("100");
         p.TemNCM = true;
         p.IbptImportado = QStringLiteral("12,5");
         p.IbptNacional = QStringLiteral("8");
         // A point is accepted as decimal separator as well as the comma above.
         p.IbptEstadual = QStringLiteral("18.0");
         p.IbptMunicipal = QString();
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.TribImp), "12,50");
         EXPECT_EQ(T(i.TribFed), "0,00");
         EXPECT_EQ(T(i.TribEst), "18,00");
         EXPECT_EQ(T(i.TribMun), "0,00");
     }},
    {"sem aliquota de ICMS a base e o valor zeram",
     [](auto& i, auto&, auto&) {
         i.CST = QStringLiteral("041");
         // Amounts left on the item must not outlive its rate; no rate is set in this row.
         i.BaseIcms = M("100");
         i.ValorIcms = M("18");
     },
     [](const auto& i, const auto&) {
         EXPECT_EQ(T(i.BaseIcms), "0,00");
         EXPECT_EQ(T(i.ValorIcms), "0,00");
     }},
};

} // namespace

TEST(ImpostosDoItem, CasosDaNota)
{
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TItemImpostosNFe i;
        TContextoImpostosNFe c;
        TProdutoImpostosNFe p;
        // Base goes first, so that what the row sets afterwards wins.
        Base(i, c, p);
        caso.montar(i, c, p);
        // A new object for each row keeps a warning raised by one from reaching the EXPECT_FALSE
        // of another. Only the last routine receives it.
        TAvisosImpostosNFe avisos;
        // the spreading's routines, then the post's
        CalcularTributosAproximados(i, c, p);
        // At this point the item has not been through RecalcularImpostosDoItem, so the DIFAL
        // cannot count on the ICMS base which that routine sets.
        CalcularDIFAL(i, c, p);
        RecalcularImpostosDoItem(i, c, p, avisos);
        caso.conferir(i, avisos);
    }
}

TEST(ImpostosDoItem, CSOSNQueGuardaAAliquota)
{
    const struct {
        const char* csosn;
        // The code is recognised with a point in it as well: 9.00 counts as 900.
        bool guarda;
    } casos[] = {{"101", true}, {"201", true}, {"900", true}, {"9.00", true}, {"102", false}, {"500", false}, {"", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.csosn);
        EXPECT_EQ(CSOSNComAliquota(QString::fromLatin1(c.csosn)), c.guarda);
    }
}
