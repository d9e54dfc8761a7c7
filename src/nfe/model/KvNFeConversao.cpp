/*
 * Maps the enums of the NF-e model to the codes that stand for them as text, and back. Each enum
 * has a table of code and value pairs, and the macro lines at the end turn the tables into
 * conversions. Flag-form tables fall back to their first row on an unlisted code, so which row
 * comes first is part of the behaviour. Strict-form tables are found by position instead, so their
 * row order must match the enum values, which is checked when compiling. Changing a code therefore
 * means changing one row, while moving a row can change results.
 */
#include "nfe/model/KvNFeConversao.h"

#include "dfe/codes/TabelaCodigos.h"

namespace kalvo::nfe {

namespace {

// Flag-form tables, rows in table order. Unless a table says otherwise its rows follow the
// declaration order; a code outside the table reads as the first row's value.

KALVO_TABELA_CODIGOS(kDeterminacaoBaseIcms, TDeterminacaoBaseIcms,
    {"0", dbiMargemValorAgregado}, {"1", dbiPauta}, {"2", dbiPrecoTabelado},
    {"3", dbiValorOperacao}, {"", dbiNenhum});

// The codes differ from the table above although the names are alike: the added-value margin is
// "4" here and "0" there, and the fixed price list is "0" here and "2" there.
KALVO_TABELA_CODIGOS(kDeterminacaoBaseIcmsST, TDeterminacaoBaseIcmsST,
    {"0", dbisPrecoTabelado}, {"1", dbisListaNegativa}, {"2", dbisListaPositiva},
    {"3", dbisListaNeutra}, {"4", dbisMargemValorAgregado}, {"5", dbisPauta},
    {"6", dbisValordaOperacao}, {"", dbisNenhum});

// The codes jump from 12 to 16 and then to 90. A code in a gap, such as "13", reads as mdiTaxi,
// while the empty code has its own row and reads as mdiNenhum.
KALVO_TABELA_CODIGOS(kMotivoDesoneracaoICMS, TMotivoDesoneracaoICMS,
    {"1", mdiTaxi}, {"2", mdiDeficienteFisico}, {"3", mdiProdutorAgropecuario},
    {"4", mdiFrotistaLocadora}, {"5", mdiDiplomaticoConsular}, {"6", mdiAmazoniaLivreComercio},
    {"7", mdiSuframa}, {"8", mdiVendaOrgaosPublicos}, {"9", mdiOutros},
    {"10", mdiDeficienteCondutor}, {"11", mdiDeficienteNaoCondutor}, {"12", mdiOrgaoFomento},
    {"16", mdiOlimpiadaRio2016}, {"90", mdiSolicitadoFisco}, {"", mdiNenhum});

// Position says nothing about the code here: the fifth row is "01", after "99". There is no empty
// row, so an empty code reads as ipi00, just as an unknown one does.
KALVO_TABELA_CODIGOS(kCstIpi, TCstIpi,
    {"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99}, {"01", ipi01}, {"02", ipi02},
    {"03", ipi03}, {"04", ipi04}, {"05", ipi05}, {"51", ipi51}, {"52", ipi52}, {"53", ipi53},
    {"54", ipi54}, {"55", ipi55});

// "5" to "8" are not listed and read as ipSEFAZ; "9" is the row for other origins.
KALVO_TABELA_CODIGOS(kIndicadorProcesso, TIndicadorProcesso,
    {"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"2", ipJusticaEstadual}, {"3", ipSecexRFB},
    {"4", ipCONFAZ}, {"9", ipOutros});

// The empty code and "3" both read as the normal regime, which writes "3".
KALVO_TABELA_CODIGOS(kCRT, TCRT,
    {"", crtRegimeNormal}, {"1", crtSimplesNacional}, {"2", crtSimplesExcessoReceita},
    {"3", crtRegimeNormal}, {"4", crtMEI});

// Rows in code order, not declaration order.
KALVO_TABELA_CODIGOS(kIndicadorTotal, TIndicadorTotal,
    {"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe});

// The empty row comes first, so an unknown model reads as ECFModRefVazio, the value a new TRefECF
// starts with.
KALVO_TABELA_CODIGOS(kECFModRef, TECFModRef,
    {"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D});

// As the empty row leads, an unknown letter reads as ISSQNcSitTribVazio and not as normal
// taxation.
KALVO_TABELA_CODIGOS(kISSQNcSitTrib, TISSQNcSitTrib,
    {"", ISSQNcSitTribVazio}, {"N", ISSQNcSitTribNORMAL}, {"R", ISSQNcSitTribRETIDA},
    {"S", ISSQNcSitTribSUBSTITUTA}, {"I", ISSQNcSitTribISENTA});

// Codes start at 1, so both "0" and an empty code read as doInterna.
KALVO_TABELA_CODIGOS(kDestinoOperacao, TDestinoOperacao,
    {"1", doInterna}, {"2", doInterestadual}, {"3", doExterior});

KALVO_TABELA_CODIGOS(kConsumidorFinal, TConsumidorFinal, {"0", cfNao}, {"1", cfConsumidorFinal});

// "6" to "8" are not listed and read as pcNao, not as pcOutros.
KALVO_TABELA_CODIGOS(kPresencaComprador, TPresencaComprador,
    {"0", pcNao}, {"1", pcPresencial}, {"2", pcInternet}, {"3", pcTeleatendimento},
    {"4", pcEntregaDomicilio}, {"5", pcPresencialForaEstabelecimento}, {"9", pcOutros});

// The rows from "20" on come after "99", and "91" stands before "23", so look for a code through
// the whole table before adding one. An unlisted code such as "97" reads as cash, fpDinheiro, and
// not as fpOutro.
KALVO_TABELA_CODIGOS(kTipoPagamento, TTipoPagamento,
    {"01", fpDinheiro}, {"02", fpCheque}, {"03", fpCartaoCredito}, {"04", fpCartaoDebito},
    {"05", fpCreditoLoja}, {"10", fpValeAlimentacao}, {"11", fpValeRefeicao},
    {"12", fpValePresente}, {"13", fpValeCombustivel}, {"14", fpDuplicataMercantil},
    {"15", fpBoletoBancario}, {"16", fpDepositoBancario}, {"17", fpPagamentoInstantaneo},
    {"18", fpTransfBancario}, {"19", fpProgramaFidelidade}, {"90", fpSemPagamento},
    {"98", fpRegimeEspecial}, {"99", fpOutro}, {"20", fpPagamentoInstantaneoEstatico},
    {"21", fpCreditoEmLojaPorDevolucao}, {"22", fpFalhaHardware}, {"91", fpPagamentoPosterior},
    {"23", fpPagInstantaneoPIXAutomatico}, {"24", fpTEFBookTransfer});

// The empty row is last: an absent brand reads as bcNenhum, but an unlisted code such as "28"
// reads as bcVisa. Moving the empty row to the front would change that second result.
KALVO_TABELA_CODIGOS(kBandeiraCartao, TBandeiraCartao,
    {"01", bcVisa}, {"02", bcMasterCard}, {"03", bcAmericanExpress}, {"04", bcSorocred},
    {"05", bcDinersClub}, {"06", bcElo}, {"07", bcHipercard}, {"08", bcAura}, {"09", bcCabal},
    {"10", bcAlelo}, {"11", bcBanesCard}, {"12", bcCalCard}, {"13", bcCredz},
    {"14", bcDiscover}, {"15", bcGoodCard}, {"16", bcGreenCard}, {"17", bcHiper},
    {"18", bcJcB}, {"19", bcMais}, {"20", bcMaxVan}, {"21", bcPolicard},
    {"22", bcRedeCompras}, {"23", bcSodexo}, {"24", bcValeCard}, {"25", bcVerocheque},
    {"26", bcVR}, {"27", bcTicket}, {"99", bcOutros}, {"", bcNenhum});

// One-digit codes carry no leading zero here, unlike those of the payment and card tables.
KALVO_TABELA_CODIGOS(kTipoViaTransp, TTipoViaTransp,
    {"1", tvMaritima}, {"2", tvFluvial}, {"3", tvLacustre}, {"4", tvAerea}, {"5", tvPostal},
    {"6", tvFerroviaria}, {"7", tvRodoviaria}, {"8", tvConduto}, {"9", tvMeiosProprios},
    {"10", tvEntradaSaidaFicta}, {"11", tvCourier}, {"12", tvEmMaos}, {"13", tvPorReboque});

KALVO_TABELA_CODIGOS(kTipoIntermedio, TTipoIntermedio,
    {"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda});

KALVO_TABELA_CODIGOS(kIndISS, TindISS,
    {"1", iiExigivel}, {"2", iiNaoIncidencia}, {"3", iiIsencao}, {"4", iiExportacao},
    {"5", iiImunidade}, {"6", iiExigSuspDecisaoJudicial}, {"7", iiExigSuspProcessoAdm});

// "4" and "7" have no row and read as taEmpresaEmitente. "8" stands after "9".
KALVO_TABELA_CODIGOS(kTipoAutor, TTipoAutor,
    {"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria}, {"3", taEmpresa}, {"5", taFisco},
    {"6", taRFB}, {"9", taOutros}, {"8", taEmpresaSucessora});

KALVO_TABELA_CODIGOS(kIndOperacao, TIndOperacao,
    {"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC});

// Three states: the empty code means that nothing was stated, which is different from "0", an
// explicit no. Unknown codes join the empty one, and the COFINS table below works the same way.
KALVO_TABELA_CODIGOS(kIndSomaPISST, TIndSomaPISST,
    {"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe});

KALVO_TABELA_CODIGOS(kIndSomaCOFINSST, TIndSomaCOFINSST,
    {"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe});

KALVO_TABELA_CODIGOS(kFinalidadeNFe, TFinalidadeNFe,
    {"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao},
    {"5", fnCredito}, {"6", fnDebito});

// "0" is the last row, so an unknown or empty code reads as toVendaConcessionaria and not as
// toOutros.
KALVO_TABELA_CODIGOS(kTipoOperacao, TTipoOperacao,
    {"1", toVendaConcessionaria}, {"2", toFaturamentoDireto}, {"3", toVendaDireta},
    {"0", toOutros});

KALVO_TABELA_CODIGOS(kCondicaoVeiculo, TCondicaoVeiculo,
    {"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado});

// The prefix ta also serves the enums of kTipoAutor, kAutorizacao and kTpAto, so it does not tell
// which enum a value belongs to.
KALVO_TABELA_CODIGOS(kTipoArma, TTipoArma, {"0", taUsoPermitido}, {"1", taUsoRestrito});

// An empty code reads as ieNenhum, the default of TProd, but any other unlisted text reads as
// ieRelevante.
KALVO_TABELA_CODIGOS(kIndEscala, TIndEscala, {"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum});

// No freight is "9", not the next number after "4"; "5" to "8" read as mfContaEmitente.
KALVO_TABELA_CODIGOS(kModalidadeFrete, TModalidadeFrete,
    {"0", mfContaEmitente}, {"1", mfContaDestinatario}, {"2", mfContaTerceiros},
    {"3", mfProprioRemetente}, {"4", mfProprioDestinatario}, {"9", mfSemFrete});

// Unlisted text reads as taNaoPermite; only the empty code gives taNaoInformar.
KALVO_TABELA_CODIGOS(kAutorizacao, TAutorizacao, {"0", taNaoPermite}, {"1", taPermite}, {"", taNaoInformar});

// Empty and "0" are different answers: the first says the question does not apply, the second that
// the sale had no intermediary.
KALVO_TABELA_CODIGOS(kIndIntermed, TindIntermed,
    {"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador}, {"1", iiOperacaoComIntermediador});

// The codes have two digits and gaps: "09" or "11" has no row and reads as taNenhum.
KALVO_TABELA_CODIGOS(kTpAto, TtpAto,
    {"", taNenhum}, {"08", taTermoAcordo}, {"10", taRegimeEspecial},
    {"12", taAutorizacaoEspecifica}, {"14", taAjusteSNIEF}, {"15", taConvenioICMS});

KALVO_TABELA_CODIGOS(kIndImport, TindImport, {"0", iiNacional}, {"1", iiImportado});

// Only two codes exist, so "2" to "8" and the empty code read as motTranspColetivo.
KALVO_TABELA_CODIGOS(kMotRedAdRem, TmotRedAdRem, {"1", motTranspColetivo}, {"9", motOutros});

KALVO_TABELA_CODIGOS(kTpMotivo, TtpMotivo,
    {"1", tmNaoEncontrado}, {"2", tmRecusa}, {"3", tmInexistente}, {"4", tmOutro});

// Strict-form tables, indexed by the value.

KALVO_TABELA_CODIGOS(kIndicadorPagamento, TIndicadorPagamento,
    {"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum});

// The row number is the enum value: tpgGTA must have the value 1 to be found in the row of "1". A
// new value goes where its enum position puts it, not simply where its code would sort.
KALVO_TABELA_CODIGOS(kTpGuia, TtpGuia,
    {"", tpgNenhum}, {"1", tpgGTA}, {"2", tpgTTA}, {"3", tpgDTA}, {"4", tpgATV}, {"5", tpgPTV},
    {"6", tpgGTV}, {"7", tpgGuiaFlorestal});

KALVO_TABELA_CODIGOS(kTpNFCredito, TtpNFCredito,
    {"", tcNenhum}, {"01", tcMultaJuros}, {"02", tcApropriacaoCreditoPresumido},
    {"03", tcRetorno}, {"04", tcReducaoValores}, {"05", tcTransferenciaCreditoSucessao},
    {"06", tcRetornoRecusaParcial});

// Stops the build when a row of these three tables is out of place, since a lookup by position
// would then give another value's code. The flag-form tables are left out: kCRT, for one, lists
// crtRegimeNormal twice and could not pass.
static_assert(NaOrdemDosValores(kIndicadorPagamento) && NaOrdemDosValores(kTpGuia)
              && NaOrdemDosValores(kTpNFCredito));

} // namespace

// Fixes the lookup for the flag-form lines below, so that they all search their tables in the same
// way.
#define KALVO_FLAG(Nome, Tipo, tabela) KALVO_CONVERSAO_FLAG(Nome, Tipo, tabela, ::kalvo::BuscarValorPorCodigo)

// The name, the enum and the table on a line must belong together, and a new flag-form enum needs
// its table above and a line here. The strict-form enums at the end take two lines, one for each
// direction, and the one that reads a code is also given the enum's name as text.
KALVO_FLAG(DeterminacaoBaseIcms, TDeterminacaoBaseIcms, kDeterminacaoBaseIcms)
KALVO_FLAG(DeterminacaoBaseIcmsST, TDeterminacaoBaseIcmsST, kDeterminacaoBaseIcmsST)
KALVO_FLAG(MotivoDesoneracaoICMS, TMotivoDesoneracaoICMS, kMotivoDesoneracaoICMS)
KALVO_FLAG(CstIpi, TCstIpi, kCstIpi)
KALVO_FLAG(IndicadorProcesso, TIndicadorProcesso, kIndicadorProcesso)
KALVO_FLAG(CRT, TCRT, kCRT)
KALVO_FLAG(IndicadorTotal, TIndicadorTotal, kIndicadorTotal)
KALVO_FLAG(ECFModRef, TECFModRef, kECFModRef)
KALVO_FLAG(ISSQNcSitTrib, TISSQNcSitTrib, kISSQNcSitTrib)
KALVO_FLAG(DestinoOperacao, TDestinoOperacao, kDestinoOperacao)
KALVO_FLAG(ConsumidorFinal, TConsumidorFinal, kConsumidorFinal)
KALVO_FLAG(PresencaComprador, TPresencaComprador, kPresencaComprador)
KALVO_FLAG(TipoPagamento, TTipoPagamento, kTipoPagamento)
KALVO_FLAG(BandeiraCartao, TBandeiraCartao, kBandeiraCartao)
KALVO_FLAG(TipoViaTransp, TTipoViaTransp, kTipoViaTransp)
KALVO_FLAG(TipoIntermedio, TTipoIntermedio, kTipoIntermedio)
KALVO_FLAG(IndISS, TindISS, kIndISS)
KALVO_FLAG(TipoAutor, TTipoAutor, kTipoAutor)
KALVO_FLAG(IndOperacao, TIndOperacao, kIndOperacao)
KALVO_FLAG(IndSomaPISST, TIndSomaPISST, kIndSomaPISST)
KALVO_FLAG(IndSomaCOFINSST, TIndSomaCOFINSST, kIndSomaCOFINSST)
KALVO_FLAG(FinalidadeNFe, TFinalidadeNFe, kFinalidadeNFe)
KALVO_FLAG(TipoOperacao, TTipoOperacao, kTipoOperacao)
KALVO_FLAG(CondicaoVeiculo, TCondicaoVeiculo, kCondicaoVeiculo)
KALVO_FLAG(TipoArma, TTipoArma, kTipoArma)
KALVO_FLAG(IndEscala, TIndEscala, kIndEscala)
KALVO_FLAG(ModalidadeFrete, TModalidadeFrete, kModalidadeFrete)
KALVO_FLAG(Autorizacao, TAutorizacao, kAutorizacao)
KALVO_FLAG(IndIntermed, TindIntermed, kIndIntermed)
KALVO_FLAG(TpAto, TtpAto, kTpAto)
KALVO_FLAG(IndImport, TindImport, kIndImport)
KALVO_FLAG(MotRedAdRem, TmotRedAdRem, kMotRedAdRem)
KALVO_FLAG(TpMotivo, TtpMotivo, kTpMotivo)

KALVO_PARA_CODIGO(IndicadorPagamento, TIndicadorPagamento, kIndicadorPagamento)
KALVO_CODIGO_PARA(IndicadorPagamento, TIndicadorPagamento, kIndicadorPagamento, "TIndicadorPagamento")
KALVO_PARA_CODIGO(TpGuia, TtpGuia, kTpGuia)
KALVO_CODIGO_PARA(TpGuia, TtpGuia, kTpGuia, "TtpGuia")
KALVO_PARA_CODIGO(TpNFCredito, TtpNFCredito, kTpNFCredito)
KALVO_CODIGO_PARA(TpNFCredito, TtpNFCredito, kTpNFCredito, "TtpNFCredito")

} // namespace kalvo::nfe
