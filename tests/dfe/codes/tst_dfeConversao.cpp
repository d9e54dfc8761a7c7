/*
 * Pins both directions of the fiscal code tables, text to enum value and enum value back to text.
 * A reading case gives a function, the text, the expected value and whether the read should
 * succeed, because a failed read still yields a value. The writing cases sit in one table and go
 * through a single comparison loop. The last test feeds one small table to the two search families
 * to show how they treat a repeated code.
 */
#include "dfe/codes/ConferenciaDeCodigos.h"
#include "dfe/codes/dfeConversao.h"

#include <gtest/gtest.h>

namespace kalvo {
namespace {

using teste::ConfereLeitura;

TEST(dfeConversao, CodigoParaValorSemCaixaEComAvisoNaFalha)
{
    using namespace dfeConversao;
    ConfereLeitura(CodigoParaTipoAmbiente, "2", TKvTipoAmbiente::taHomologacao, true);
    // This read fails and still returns taProducao, so callers have to test the flag: the value
    // alone looks valid.
    ConfereLeitura(CodigoParaTipoAmbiente, "3", TKvTipoAmbiente::taProducao, false);
    ConfereLeitura(CodigoParaCSTIcms, "10PART", TCSTIcms::cstPart10, true);
    // 91 reads as cstICMSOutraUF, yet ValorParaCodigo expects that value to be written as 90, so a
    // code need not survive a round trip.
    ConfereLeitura(CodigoParaCSTIcms, "91", TCSTIcms::cstICMSOutraUF, true);
    ConfereLeitura(CodigoParaCSTIcms, "99", TCSTIcms::cstVazio, false);
    ConfereLeitura(CodigoParaCSTIcms, "01", TCSTIcms::cstVazio, false); // no pair for cst01
    // Empty text is a successful read here, while 99 above gives the same cstVazio with a failure;
    // only the flag tells them apart.
    ConfereLeitura(CodigoParaCSTIcms, "", TCSTIcms::cstVazio, true);
    ConfereLeitura(CodigoParaCSOSNIcms, "500", TCSOSNIcms::csosn500, true);
    ConfereLeitura(CodigoParaOrigemMercadoria, "", TOrigemMercadoria::oeVazio, true);
    ConfereLeitura(CodigoParaCSTPis, "98", TCSTPis::pis98, true);
    ConfereLeitura(CodigoParaCSTCofins, " 01", TCSTCofins::cof01, false); // not trimmed
    ConfereLeitura(CodigoParaRegTrib, "0", TRegTrib::RTRegimeNormal, true);
    ConfereLeitura(CodigoParaRegTrib, "3", TRegTrib::RTRegimeNormal, true);
    ConfereLeitura(CodigoParaRegTrib, "1", TRegTrib::RTSimplesNacional, true);
    ConfereLeitura(CodigoParaRegTribISSQN, "6", TRegTribISSQN::RTISSMEEPP, true);
    ConfereLeitura(CodigoParaRegTribISSQN, "x", TRegTribISSQN::RTISSNenhum, false); // its first row
    // Lower-case n is accepted: letter case does not count in the search.
    ConfereLeitura(CodigoParaIndRatISSQN, "n", TindRatISSQN::irNao, true);
    ConfereLeitura(CodigoParaIndRegra, "T", TindRegra::irTruncamento, true);
    ConfereLeitura(CodigoParaIndIncentivo, "1", TindIncentivo::iiSim, true);
    ConfereLeitura(TextoParaCodigoMP, "17", TCodigoMP::mpPagamentoInstantaneo, true);
    ConfereLeitura(TextoParaCodigoMP, "14", TCodigoMP::mpDinheiro, false);
}

TEST(dfeConversao, ValorParaCodigo)
{
    using namespace dfeConversao;
    struct Caso {
        QString codigo;
        const char* esperado;
    };
    const Caso casos[] = {
        {TipoEmissaoParaCodigo(TKvTipoEmissao::teOffLine), "9"},
        {TipoAmbienteParaCodigo(TKvTipoAmbiente::taProducao), "1"},
        {CSTIcmsParaCodigo(TCSTIcms::cstRep60), "60"},
        {CSTIcmsParaCodigo(TCSTIcms::cstICMSOutraUF), "90"},
        {CSTIcmsParaCodigo(TCSTIcms::cst01), ""},
        {CSTIcmsParaCodigo(TCSTIcms::cst74), ""},
        {CSTIcmsParaCodigo(TCSTIcms::cstICMSPrevisto), "IP"},
        {CSOSNIcmsParaCodigo(TCSOSNIcms::csosn101), "101"},
        {CSTPisParaCodigo(TCSTPis::pis01), "01"},
        {CSTCofinsParaCodigo(TCSTCofins::cof99), "99"},
        {OrigemMercadoriaParaCodigo(TOrigemMercadoria::oeReservadoParaUsoFuturo), "9"},
        {RegTribParaCodigo(TRegTrib::RTRegimeNormal), "3"}, // its last row wins
        {RegTribParaCodigo(TRegTrib::RTSimplesNacional), "1"},
        {RegTribISSQNParaCodigo(TRegTribISSQN::RTISSNenhum), "0"},
        {IndRatISSQNParaCodigo(TindRatISSQN::irSim), "S"},
        {IndRegraParaCodigo(TindRegra::irArredondamento), "A"},
        {IndIncentivoParaCodigo(TindIncentivo::iiNao), "2"},
        {CodigoMPParaTexto(TCodigoMP::mpOutros), "99"},
        {CodigoMPParaTexto(TCodigoMP::mpValeAlimentacao), "10"},
        {TipoEventoParaNome(TKvTipoEvento::teCCe), "CCe"},
        {TipoEventoParaNome(TKvTipoEvento::teCancSubst), "CancelamentoPorSubstituicao"},
        {TipoEventoParaNome(TKvTipoEvento::teComprEntrega), ""},
        {TipoEventoParaNome(TKvTipoEvento::teCancInsucessoEntregaNFe), ""},
        {CodigoUFParaSigla(35), "SP"},
        {CodigoUFParaSigla(11), "RO"},
        {CodigoUFParaSigla(53), "DF"},
        {CodigoUFParaSigla(99), ""},
        {CodigoUFParaSigla(34), ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado);
        // Qt compares a null QString and an empty one as equal, so the rows with an empty expected
        // text accept either.
        EXPECT_EQ(c.codigo, QString::fromLatin1(c.esperado));
    }
}

TEST(dfeConversao, DescricaoDoMeioDePagamento)
{
    using namespace dfeConversao;
    // The accented letters take two bytes in UTF-8; fromLatin1 would turn each into two characters
    // and the comparison would fail.
    EXPECT_EQ(CodigoMPParaDescricao(TCodigoMP::mpCartaodeCredito), QString::fromUtf8("Cartão de Crédito"));
    EXPECT_EQ(CodigoMPParaDescricao(TCodigoMP::mpPagamentoInstantaneo),
              QString::fromUtf8("Pagamento Instantâneo (PIX)"));
    EXPECT_EQ(CodigoMPParaDescricao(TCodigoMP::mpOutros), QStringLiteral("Outros"));
}

// The two families differ only where a table repeats a code.
TEST(dfeConversao, UltimoCodigoIgualVenceNestaFamiliaEOPrimeiroNaOutra)
{
    // Rows 2 and 3 hold the same code once case is ignored. A search for b or B can match both:
    // the dfeConversao one answers 3, the kalvo one answers 2.
    const LinhaCodigo<int> tabela[] = {{"A", 1}, {"b", 2}, {"B", 3}, {"C", 4}};
    bool ok = false;
    EXPECT_EQ(dfeConversao::BuscarValorPorCodigo(ok, QStringLiteral("b"), tabela), 3);
    EXPECT_TRUE(ok);
    EXPECT_EQ(kalvo::BuscarValorPorCodigo(ok, QStringLiteral("B"), tabela), 2);
    EXPECT_TRUE(ok);
    // ok is still true from the calls above, so this also shows that a miss clears it. The value
    // of the first row, 1, comes back.
    EXPECT_EQ(dfeConversao::BuscarValorPorCodigo(ok, QStringLiteral("z"), tabela), 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(kalvo::BuscarValorPorCodigo(ok, QStringLiteral("z"), tabela), 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(BuscarCodigoPorValor(5, tabela), QString());
}

} // namespace
} // namespace kalvo
