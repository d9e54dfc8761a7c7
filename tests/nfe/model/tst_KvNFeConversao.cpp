/*
 * Checks the conversions between the enums of the NF-e model and their text codes, in both
 * directions. One form reports an unknown code through a bool and returns a fallback member; the
 * strict form throws, naming the type and the refused text. Le and Escreve test single rows, one
 * for each direction, while IdaEVolta walks an enum from 0 to a given last member and sends each
 * value through both functions. The final test reaches some of the same functions through
 * dfeConversaoNFe.
 */
#include "dfe/codes/ConferenciaDeCodigos.h"
#include "nfe/model/KvNFeConversao.h"
#include "nfe/model/dfeConversaoNFe.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using teste::MensagemDaRecusa;

// A short name for the rows of the table below.
template <typename E>
void Le(E (*codigoPara)(bool&, const QString&), const char* codigo, E valor, bool ok)
{
    // The enum type is deduced from both the function pointer and the expected member, so a row
    // that mixes two enums does not compile.
    teste::ConfereLeitura(codigoPara, codigo, valor, ok);
}

// Checks the writing direction for one member. The trace names the expected code, which tells the
// rows apart when one fails. An expected "" matches a null QString as well as an empty one, since
// Qt compares them as equal.
template <typename E>
void Escreve(QString (*paraCodigo)(E), E valor, const char* codigo)
{
    SCOPED_TRACE(codigo);
    EXPECT_EQ(paraCodigo(valor), QString::fromLatin1(codigo));
}

// Picks the rows where the tables differ: accepted empty codes, gaps in the numbering, letter
// case, leading zeros, and the fallback returned with a false flag.
TEST(ConversaoNFe, FormaComAvisoNosDoisSentidos)
{
    Escreve(CRTParaCodigo, TCRT::crtRegimeNormal, "3"); // the later row wins
    Escreve(CRTParaCodigo, TCRT::crtMEI, "4");
    // This member has two codes: both "" and "3" read as crtRegimeNormal, but writing gives "3".
    // Reading an empty code and writing it back therefore does not return the empty text.
    Le(CodigoParaCRT, "", TCRT::crtRegimeNormal, true);
    Le(CodigoParaCRT, "3", TCRT::crtRegimeNormal, true);
    Le(CodigoParaCRT, "1", TCRT::crtSimplesNacional, true);
    // An unknown code also returns crtRegimeNormal, so only the flag separates "5" from a genuine
    // "3". Callers must look at ok before they use the member.
    Le(CodigoParaCRT, "5", TCRT::crtRegimeNormal, false);

    Escreve(IndicadorTotalParaCodigo, TIndicadorTotal::itSomaTotalNFe, "1");
    Escreve(IndicadorTotalParaCodigo, TIndicadorTotal::itNaoSomaTotalNFe, "0");
    // The fallback follows the order of the table and not that of the enum: the round-trip test
    // passes this same member as the last of its enum.
    Le(CodigoParaIndicadorTotal, "x", TIndicadorTotal::itNaoSomaTotalNFe, false); // first row

    Le(CodigoParaECFModRef, "2b", TECFModRef::ECFModRef2B, true); // case ignored
    Le(CodigoParaISSQNcSitTrib, "n", TISSQNcSitTrib::ISSQNcSitTribNORMAL, true);
    Le(CodigoParaISSQNcSitTrib, "", TISSQNcSitTrib::ISSQNcSitTribVazio, true);

    Le(CodigoParaTipoPagamento, "7", TTipoPagamento::fpDinheiro, false); // "7" is not "07"
    Le(CodigoParaTipoPagamento, "17", TTipoPagamento::fpPagamentoInstantaneo, true);
    Le(CodigoParaTipoPagamento, " 17", TTipoPagamento::fpDinheiro, false); // not trimmed
    Escreve(TipoPagamentoParaCodigo, TTipoPagamento::fpPagamentoInstantaneoEstatico, "20");
    Escreve(TipoPagamentoParaCodigo, TTipoPagamento::fpPagamentoPosterior, "91");
    Escreve(TipoPagamentoParaCodigo, TTipoPagamento::fpTEFBookTransfer, "24");

    Escreve(BandeiraCartaoParaCodigo, TBandeiraCartao::bcNenhum, "");
    Escreve(BandeiraCartaoParaCodigo, TBandeiraCartao::bcOutros, "99");
    Escreve(BandeiraCartaoParaCodigo, TBandeiraCartao::bcTicket, "27");
    // An empty code is a valid value in this table and sets the flag to true, unlike in
    // CodigoParaCstIpi below, where "" is refused.
    Le(CodigoParaBandeiraCartao, "", TBandeiraCartao::bcNenhum, true);
    Le(CodigoParaBandeiraCartao, "06", TBandeiraCartao::bcElo, true);
    Le(CodigoParaBandeiraCartao, "28", TBandeiraCartao::bcVisa, false);

    // Codes are not positions in the enum: the member that the round trip uses as its last writes
    // "90".
    Escreve(MotivoDesoneracaoICMSParaCodigo, TMotivoDesoneracaoICMS::mdiSolicitadoFisco, "90");
    Escreve(MotivoDesoneracaoICMSParaCodigo, TMotivoDesoneracaoICMS::mdiOlimpiadaRio2016, "16");
    Escreve(MotivoDesoneracaoICMSParaCodigo, TMotivoDesoneracaoICMS::mdiNenhum, "");
    // "13" falls in a gap: "16" and "90" exist, yet this code is refused and mdiTaxi comes back
    // with a false flag.
    Le(CodigoParaMotivoDesoneracaoICMS, "13", TMotivoDesoneracaoICMS::mdiTaxi, false);
    Le(CodigoParaMotivoDesoneracaoICMS, "", TMotivoDesoneracaoICMS::mdiNenhum, true);

    Escreve(DeterminacaoBaseIcmsSTParaCodigo, TDeterminacaoBaseIcmsST::dbisNenhum, "");
    Le(CodigoParaDeterminacaoBaseIcmsST, "", TDeterminacaoBaseIcmsST::dbisNenhum, true);
    Le(CodigoParaDeterminacaoBaseIcmsST, "6", TDeterminacaoBaseIcmsST::dbisValordaOperacao, true);
    Le(CodigoParaDeterminacaoBaseIcms, "", TDeterminacaoBaseIcms::dbiNenhum, true);
    // The table without ST stops earlier than the ST one: "4" is refused here, while the ST table
    // still reads "6".
    Le(CodigoParaDeterminacaoBaseIcms, "4", TDeterminacaoBaseIcms::dbiMargemValorAgregado, false);

    Escreve(TipoAutorParaCodigo, TTipoAutor::taOutros, "9");
    Escreve(TipoAutorParaCodigo, TTipoAutor::taEmpresaSucessora, "8");
    Le(CodigoParaTipoAutor, "4", TTipoAutor::taEmpresaEmitente, false);

    Le(CodigoParaCstIpi, "49", TCstIpi::ipi49, true);
    // There is no empty row for this enum, so a missing code reads as ipi00 with a false flag and
    // must not be taken for a real "00".
    Le(CodigoParaCstIpi, "", TCstIpi::ipi00, false);
    Le(CodigoParaIndicadorProcesso, "9", TIndicadorProcesso::ipOutros, true);
    Le(CodigoParaDestinoOperacao, "3", TDestinoOperacao::doExterior, true);
    Le(CodigoParaConsumidorFinal, "1", TConsumidorFinal::cfConsumidorFinal, true);
    Le(CodigoParaPresencaComprador, "9", TPresencaComprador::pcOutros, true);
    // "9" is accepted just above but "6" is not, so a check on the range from 0 to 9 could not
    // replace the table.
    Le(CodigoParaPresencaComprador, "6", TPresencaComprador::pcNao, false);
    Le(CodigoParaTipoViaTransp, "13", TTipoViaTransp::tvPorReboque, true);
    Le(CodigoParaTipoIntermedio, "3", TTipoIntermedio::tiEncomenda, true);
    Le(CodigoParaIndISS, "7", TindISS::iiExigSuspProcessoAdm, true);
    Le(CodigoParaIndOperacao, "3", TIndOperacao::ioRevogaCSC, true);
    Le(CodigoParaIndSomaPISST, "", TIndSomaPISST::ispNenhum, true);
    Le(CodigoParaIndSomaCOFINSST, "1", TIndSomaCOFINSST::iscCOFINSSTCompoe, true);
    Le(CodigoParaFinalidadeNFe, "6", TFinalidadeNFe::fnDebito, true);
    Le(CodigoParaFinalidadeNFe, "9", TFinalidadeNFe::fnNormal, false);
    Escreve(TipoOperacaoParaCodigo, TTipoOperacao::toOutros, "0");
    Le(CodigoParaCondicaoVeiculo, "3", TCondicaoVeiculo::cvSemiAcabado, true);
    Le(CodigoParaTipoArma, "1", TTipoArma::taUsoRestrito, true);
    // Letter codes are read without regard to case, so "s" finds the same row as "S".
    Le(CodigoParaIndEscala, "s", TIndEscala::ieRelevante, true);
    Le(CodigoParaIndEscala, "", TIndEscala::ieNenhum, true);
    Le(CodigoParaModalidadeFrete, "9", TModalidadeFrete::mfSemFrete, true);
    Escreve(AutorizacaoParaCodigo, TAutorizacao::taNaoInformar, "");
    Le(CodigoParaIndIntermed, "0", TindIntermed::iiOperacaoSemIntermediador, true);
    Le(CodigoParaTpAto, "08", TtpAto::taTermoAcordo, true);
    // The leading zero is part of the code: "08" above is accepted, "8" is not, because codes are
    // compared as text and not as numbers.
    Le(CodigoParaTpAto, "8", TtpAto::taNenhum, false);
    Le(CodigoParaIndImport, "1", TindImport::iiImportado, true);
    Le(CodigoParaMotRedAdRem, "9", TmotRedAdRem::motOutros, true);
    Le(CodigoParaTpMotivo, "4", TtpMotivo::tmOutro, true);

    // A value no row holds writes as the empty code.
    Escreve(CRTParaCodigo, static_cast<TCRT>(200), "");
    // The result is also the code of bcNenhum, so the written text cannot tell an invalid value
    // from one that was not set.
    Escreve(BandeiraCartaoParaCodigo, static_cast<TBandeiraCartao>(100), "");
}

// Every member comes back from its own code: no two rows of a table share a code.
template <typename E>
void IdaEVolta(QString (*paraCodigo)(E), E (*codigoPara)(bool&, const QString&), E ultimo)
{
    // Needs members numbered from 0 to ultimo without gaps, since each number is cast to the enum.
    // A member added after ultimo is not visited until the call passes the new last one.
    for (int i = 0; i <= static_cast<int>(ultimo); ++i) {
        const auto valor = static_cast<E>(i);
        SCOPED_TRACE(i);
        // Starts as false so that a conversion which never sets the flag fails the check below.
        bool ok = false;
        // Goes from member to code and back. If two members shared a code, reading would find one
        // row for both, and one of the two would not return as itself.
        EXPECT_EQ(codigoPara(ok, paraCodigo(valor)), valor);
        EXPECT_TRUE(ok);
    }
}

// The third argument of each call is the member with the highest number, which need not have the
// highest code. Adding a member at the end of an enum means changing it here too.
TEST(ConversaoNFe, CadaMembroVoltaDoSeuCodigo)
{
    IdaEVolta(DeterminacaoBaseIcmsParaCodigo, CodigoParaDeterminacaoBaseIcms, TDeterminacaoBaseIcms::dbiNenhum);
    IdaEVolta(DeterminacaoBaseIcmsSTParaCodigo, CodigoParaDeterminacaoBaseIcmsST,
              TDeterminacaoBaseIcmsST::dbisValordaOperacao);
    IdaEVolta(MotivoDesoneracaoICMSParaCodigo, CodigoParaMotivoDesoneracaoICMS,
              TMotivoDesoneracaoICMS::mdiSolicitadoFisco);
    IdaEVolta(CstIpiParaCodigo, CodigoParaCstIpi, TCstIpi::ipi55);
    IdaEVolta(IndicadorProcessoParaCodigo, CodigoParaIndicadorProcesso, TIndicadorProcesso::ipOutros);
    // Works although crtRegimeNormal has two codes, because the trip starts from the member: it
    // writes "3", and "3" reads back as the same member.
    IdaEVolta(CRTParaCodigo, CodigoParaCRT, TCRT::crtMEI);
    IdaEVolta(IndicadorTotalParaCodigo, CodigoParaIndicadorTotal, TIndicadorTotal::itNaoSomaTotalNFe);
    IdaEVolta(ECFModRefParaCodigo, CodigoParaECFModRef, TECFModRef::ECFModRef2D);
    IdaEVolta(ISSQNcSitTribParaCodigo, CodigoParaISSQNcSitTrib, TISSQNcSitTrib::ISSQNcSitTribISENTA);
    IdaEVolta(DestinoOperacaoParaCodigo, CodigoParaDestinoOperacao, TDestinoOperacao::doExterior);
    IdaEVolta(ConsumidorFinalParaCodigo, CodigoParaConsumidorFinal, TConsumidorFinal::cfConsumidorFinal);
    IdaEVolta(PresencaCompradorParaCodigo, CodigoParaPresencaComprador, TPresencaComprador::pcOutros);
    IdaEVolta(TipoPagamentoParaCodigo, CodigoParaTipoPagamento, TTipoPagamento::fpTEFBookTransfer);
    // Stops at bcOutros. bcNenhum has the number 255 and lies outside this run, so its empty code
    // is checked row by row in the test above.
    IdaEVolta(BandeiraCartaoParaCodigo, CodigoParaBandeiraCartao, TBandeiraCartao::bcOutros);
    IdaEVolta(TipoViaTranspParaCodigo, CodigoParaTipoViaTransp, TTipoViaTransp::tvPorReboque);
    IdaEVolta(TipoIntermedioParaCodigo, CodigoParaTipoIntermedio, TTipoIntermedio::tiEncomenda);
    IdaEVolta(IndISSParaCodigo, CodigoParaIndISS, TindISS::iiExigSuspProcessoAdm);
    // taEmpresaSucessora closes the enum with code "8", although taOutros has the higher code "9".
    IdaEVolta(TipoAutorParaCodigo, CodigoParaTipoAutor, TTipoAutor::taEmpresaSucessora);
    IdaEVolta(IndOperacaoParaCodigo, CodigoParaIndOperacao, TIndOperacao::ioRevogaCSC);
    IdaEVolta(IndSomaPISSTParaCodigo, CodigoParaIndSomaPISST, TIndSomaPISST::ispPISSTCompoe);
    IdaEVolta(IndSomaCOFINSSTParaCodigo, CodigoParaIndSomaCOFINSST, TIndSomaCOFINSST::iscCOFINSSTCompoe);
    IdaEVolta(FinalidadeNFeParaCodigo, CodigoParaFinalidadeNFe, TFinalidadeNFe::fnDebito);
    IdaEVolta(TipoOperacaoParaCodigo, CodigoParaTipoOperacao, TTipoOperacao::toOutros);
    IdaEVolta(CondicaoVeiculoParaCodigo, CodigoParaCondicaoVeiculo, TCondicaoVeiculo::cvSemiAcabado);
    IdaEVolta(TipoArmaParaCodigo, CodigoParaTipoArma, TTipoArma::taUsoRestrito);
    IdaEVolta(IndEscalaParaCodigo, CodigoParaIndEscala, TIndEscala::ieNenhum);
    IdaEVolta(ModalidadeFreteParaCodigo, CodigoParaModalidadeFrete, TModalidadeFrete::mfSemFrete);
    IdaEVolta(AutorizacaoParaCodigo, CodigoParaAutorizacao, TAutorizacao::taNaoInformar);
    IdaEVolta(IndIntermedParaCodigo, CodigoParaIndIntermed, TindIntermed::iiOperacaoComIntermediador);
    IdaEVolta(TpAtoParaCodigo, CodigoParaTpAto, TtpAto::taConvenioICMS);
    IdaEVolta(IndImportParaCodigo, CodigoParaIndImport, TindImport::iiImportado);
    IdaEVolta(MotRedAdRemParaCodigo, CodigoParaMotRedAdRem, TmotRedAdRem::motOutros);
    IdaEVolta(TpMotivoParaCodigo, CodigoParaTpMotivo, TtpMotivo::tmOutro);
}

// This form has no flag: a code outside the table throws. Only reading is strict, since writing a
// value without a row still gives an empty text.
TEST(ConversaoNFe, FormaEstrita)
{
    // Empty is a row of this table and reads as tpgNenhum; it is not treated as an error.
    EXPECT_EQ(CodigoParaTpGuia(QString()), TtpGuia::tpgNenhum);
    EXPECT_EQ(CodigoParaTpGuia(QStringLiteral("7")), TtpGuia::tpgGuiaFlorestal);
    EXPECT_EQ(TpGuiaParaCodigo(TtpGuia::tpgGTV), QStringLiteral("6"));
    EXPECT_EQ(CodigoParaIndicadorPagamento(QString()), TIndicadorPagamento::ipNenhum);
    EXPECT_EQ(CodigoParaIndicadorPagamento(QStringLiteral("1")), TIndicadorPagamento::ipPrazo);
    EXPECT_EQ(IndicadorPagamentoParaCodigo(TIndicadorPagamento::ipOutras), QStringLiteral("2"));
    // No row holds 9, yet nothing is thrown: the result is empty, the same as in the form with a
    // flag.
    EXPECT_EQ(IndicadorPagamentoParaCodigo(static_cast<TIndicadorPagamento>(9)), QString());
    // Two digits are required: "06" is read, while the table below expects "1" to be refused.
    EXPECT_EQ(CodigoParaTpNFCredito(QStringLiteral("06")), TtpNFCredito::tcRetornoRecusaParcial);
    EXPECT_EQ(TpNFCreditoParaCodigo(TtpNFCredito::tcMultaJuros), QStringLiteral("01"));

    // Pairs the message caught from a refused code with the full text expected, so the type name
    // and the echoed value are both checked.
    struct Caso {
        QString mensagem;
        const char* esperada;
    };
    // Each conversion sits in a lambda so that its exception is raised inside MensagemDaRecusa,
    // which turns it into text. Called directly, it would throw while the array was being built
    // and end the test.
    const Caso casos[] = {
        {MensagemDaRecusa([] { CodigoParaTpGuia(QStringLiteral("8")); }), "Valor string inválido para TtpGuia: 8"},
        {MensagemDaRecusa([] { CodigoParaTpNFCredito(QStringLiteral("1")); }), "Valor string inválido para TtpNFCredito: 1"},
        {MensagemDaRecusa([] { CodigoParaIndicadorPagamento(QStringLiteral("A")); }),
         "Valor string inválido para TIndicadorPagamento: A"},
        {MensagemDaRecusa([] { CodigoParaIndicadorPagamento(QStringLiteral(" 0")); }),
         "Valor string inválido para TIndicadorPagamento:  0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperada);
        // The expected texts contain an accented letter, so they are decoded as UTF-8. In the last
        // row two spaces follow the colon: one belongs to the message and one to the refused " 0",
        // which shows that the value is echoed untrimmed.
        EXPECT_EQ(c.mensagem, QString::fromUtf8(c.esperada));
    }
}

// Code that calls through dfeConversaoNFe must get the same members, codes and flag as with the
// functions used above, for example "3" for crtRegimeNormal.
TEST(ConversaoNFe, NomesAntigosSaoAsMesmasConversoes)
{
    // Starts as false, so the true checked below can only come from the conversion of "02".
    bool ok = false;
    EXPECT_EQ(dfeConversaoNFe::CodigoParaBandeiraCartao(ok, QStringLiteral("02")), TBandeiraCartao::bcMasterCard);
    EXPECT_TRUE(ok);
    EXPECT_EQ(dfeConversaoNFe::BandeiraCartaoParaCodigo(TBandeiraCartao::bcElo), QStringLiteral("06"));
    EXPECT_EQ(dfeConversaoNFe::CRTParaCodigo(TCRT::crtRegimeNormal), QStringLiteral("3"));
    EXPECT_EQ(dfeConversaoNFe::DestinoOperacaoParaCodigo(TDestinoOperacao::doInterestadual), QStringLiteral("2"));
    EXPECT_EQ(dfeConversaoNFe::ConsumidorFinalParaCodigo(TConsumidorFinal::cfConsumidorFinal), QStringLiteral("1"));
}

} // namespace
} // namespace kalvo::nfe
