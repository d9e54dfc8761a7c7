/*
 * Checks the functions that turn payment, card brand, process, freight, vehicle and weapon codes
 * into printable text. Each test builds a list of pairs, the text a function returned and the text
 * expected, and hands it to Confere, which compares them one by one. The cases cover known codes
 * and also values outside the known set, because the functions differ in what they give back for
 * those: an empty string, a fixed text, or the value followed by a text.
 */
#include "nfe/model/KvNFeDescricao.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

// texto already holds the function's result, so the calls run while the list is built, before
// Confere compares anything.
struct Caso {
    QString texto;
    const char* esperado;
};

void Confere(std::initializer_list<Caso> casos)
{
    for (const Caso& c : casos) {
        // The calls are made in the test body while the comparison sits here, so a failure would
        // point at this line for each pair; the trace tells which expected text was being checked.
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(c.texto, QString::fromUtf8(c.esperado));
    }
}

TEST(DescricaoNFe, PagamentoBandeiraEProcesso)
{
    // The second argument counts for fpOutro alone: "Cashback loja" comes back as given, an empty
    // one falls back to "Outro", and "Troco" is ignored for fpDinheiro. The value 60, outside the
    // known ones, gives an empty text, and so does bcNenhum.
    Confere({
        {TipoPagamentoParaDescricao(TTipoPagamento::fpOutro, QStringLiteral("Cashback loja")), "Cashback loja"},
        {TipoPagamentoParaDescricao(TTipoPagamento::fpOutro, QString()), "Outro"},
        {TipoPagamentoParaDescricao(TTipoPagamento::fpDinheiro, QStringLiteral("Troco")), "Dinheiro"},
        {TipoPagamentoParaDescricao(TTipoPagamento::fpCreditoLoja, QString()), "Cartão da Loja (Private Label)"},
        {TipoPagamentoParaDescricao(TTipoPagamento::fpDepositoBancario, QString()), "Deposito Bancário"},
        {TipoPagamentoParaDescricao(TTipoPagamento::fpPagamentoInstantaneo, QString()), "PIX - Dinâmico"},
        {TipoPagamentoParaDescricao(TTipoPagamento::fpPagamentoInstantaneoEstatico, QString()), "PIX - Estático"},
        {TipoPagamentoParaDescricao(TTipoPagamento::fpTEFBookTransfer, QString()), "TEF - Book Transfer"},
        {TipoPagamentoParaDescricao(static_cast<TTipoPagamento>(60), QString()), ""},
        {BandeiraCartaoParaDescricao(TBandeiraCartao::bcDinersClub), "Diners Club"},
        {BandeiraCartaoParaDescricao(TBandeiraCartao::bcOutros), "Outros"},
        {BandeiraCartaoParaDescricao(TBandeiraCartao::bcNenhum), ""},
        {IndicadorProcessoParaDescricao(TIndicadorProcesso::ipJusticaFederal), "JUSTIÇA FEDERAL"},
        {IndicadorProcessoParaDescricao(TIndicadorProcesso::ipSecexRFB), "SECEX / RFB"},
    });
}

TEST(DescricaoNFe, FretePelaVersaoDoLeiaute)
{
    // The layout version changes the wording of codes 0 and 1: mfContaEmitente reads "0 -
    // EMITENTE" under ve310 and "0 - REMETENTE" under ve400. Code 9 reads the same in both
    // versions tried, and the unknown 7 gives an empty text.
    Confere({
        {ModalidadeFreteParaDescricao(TModalidadeFrete::mfContaEmitente, TVersaoDF::ve310), "0 - EMITENTE"},
        {ModalidadeFreteParaDescricao(TModalidadeFrete::mfContaEmitente, TVersaoDF::ve400), "0 - REMETENTE"},
        {ModalidadeFreteParaDescricao(TModalidadeFrete::mfContaDestinatario, TVersaoDF::ve200), "1 - DEST/REM"},
        {ModalidadeFreteParaDescricao(TModalidadeFrete::mfContaDestinatario, TVersaoDF::ve400), "1 - DESTINATARIO"},
        {ModalidadeFreteParaDescricao(TModalidadeFrete::mfSemFrete, TVersaoDF::ve300), "9 - SEM FRETE"},
        {ModalidadeFreteParaDescricao(TModalidadeFrete::mfSemFrete, TVersaoDF::ve400), "9 - SEM FRETE"},
        {ModalidadeFreteParaDescricao(static_cast<TModalidadeFrete>(7), TVersaoDF::ve400), ""},
    });
}

TEST(DescricaoNFe, VeiculoEArmaComSeusTextosDeFalta)
{
    // Unknown numbers and strings keep the value glued to the text with no dash or padding: kind 7
    // gives "07-COLEÇÃO" but 8 gives "8NÃO DEFINIDA". Colour "1" is accepted as "01". The VIN
    // letter must match exactly, so "r" and "RN" fail, and their text carries no value. Unknown
    // enum values give an empty text; the 3 printed for cvSemiAcabado is not its enum value, since
    // a cast 3 finds nothing.
    Confere({
        {DescricaoRestricaoVeiculo(9), "9-OUTRAS"},
        {DescricaoRestricaoVeiculo(0), "0-NÃO HÁ"},
        {DescricaoRestricaoVeiculo(5), "5NÃO DEFINIDO"},
        {DescricaoCorVeiculo(QStringLiteral("01")), "01-AMARELO"},
        {DescricaoCorVeiculo(QStringLiteral("1")), "01-AMARELO"},
        {DescricaoCorVeiculo(QStringLiteral("16")), "16-FANTASIA"},
        {DescricaoCorVeiculo(QStringLiteral("17")), "17NÃO DEFINIDA"},
        {DescricaoCorVeiculo(QStringLiteral("X")), "XNÃO DEFINIDA"},
        {DescricaoCondicaoVeiculo(TCondicaoVeiculo::cvSemiAcabado), "3-SEMI-ACABADO"},
        {DescricaoCondicaoVeiculo(static_cast<TCondicaoVeiculo>(3)), ""},
        {DescricaoVINVeiculo(QStringLiteral("R")), "R-REMARCADO"},
        {DescricaoVINVeiculo(QStringLiteral("N")), "N-NORMAL"},
        {DescricaoVINVeiculo(QStringLiteral("r")), "NÃO DEFINIDA"},
        {DescricaoVINVeiculo(QStringLiteral("RN")), "NÃO DEFINIDA"},
        {DescricaoEspecieVeiculo(7), "07-COLEÇÃO"},
        {DescricaoEspecieVeiculo(8), "8NÃO DEFINIDA"},
        {DescricaoTipoVeiculo(24), "24-SIDE-CAR"},
        {DescricaoTipoVeiculo(0), "0NÃO DEFINIDO"},
        {DescricaoTipoVeiculo(27), "27NÃO DEFINIDO"},
        {DescricaoCombustivelVeiculo(QStringLiteral("27")), "27-ETANOL/ELÉTRICO"},
        {DescricaoCombustivelVeiculo(QStringLiteral("02")), "02-GASOLINA"},
        {DescricaoCombustivelVeiculo(QStringLiteral("0")), "0NÃO DEFINIDO"},
        {DescricaoCombustivelVeiculo(QStringLiteral("GNV")), "GNVNÃO DEFINIDO"},
        {DescricaoTipoOperacaoVeiculo(TTipoOperacao::toFaturamentoDireto), "2-FAT. DIRETO CONS. FINAL"},
        {DescricaoTipoOperacaoVeiculo(TTipoOperacao::toOutros), "0-OUTROS"},
        {DescricaoTipoArma(TTipoArma::taUsoRestrito), "1-USO RESTRITO"},
        {DescricaoTipoArma(static_cast<TTipoArma>(2)), ""},
    });
}

} // namespace
} // namespace kalvo::nfe
