/*
 * Gives the NF-e model, its converters and its reader one set of byte-wide scoped enumerations for
 * coded fields, services, schemas and print options. The XML codes are not stored here: conversion
 * functions translate between a code and a member, so an ordinal must not be taken for a code.
 * Inserting or moving a member shifts the ordinals after it, and with them whatever was stored or
 * is looked up by position. Absence is a first member in some enumerations, a last one in others
 * and 255 in three of them, so a zeroed field does not mean "not given" everywhere.
 */
#pragma once

#include <cstdint>

// Enumerations of the coded fields of an NF-e / NFC-e. Each is one byte; members keep their
// declaration order, since the model stores and compares the ordinals.
namespace kalvo::nfe {

// modBC, modBCST, motDesICMS/motDesICMSST
enum class TDeterminacaoBaseIcms : std::uint8_t {
    // dbiNenhum is an ordinary ordinal here, 4, unlike dbisNenhum of the ST enumeration below,
    // which is 255. The two cannot be converted into each other by a cast.
    dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum
};
enum class TDeterminacaoBaseIcmsST : std::uint8_t {
    // The listed members take 0 to 6. The fixed 255 keeps the absent value in place when a member
    // is added after dbisValordaOperacao.
    dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
    dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao,
    dbisNenhum = 255 // not given: the element is absent
};
enum class TMotivoDesoneracaoICMS : std::uint8_t {
    // mdiOutros is 8 and has members after it, up to mdiSolicitadoFisco at 13, so it does not mark
    // the end of the list. A loop up to mdiNenhum would run through values that name nothing.
    mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
    mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos,
    mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento,
    mdiOlimpiadaRio2016, mdiSolicitadoFisco,
    mdiNenhum = 255 // not given
};

enum class TCstIpi : std::uint8_t {
    // The ordinals do not follow the tax codes in the names: ipi49 is 1, ipi99 is 3 and ipi01 is
    // 4. Neither a cast nor a comparison by size says anything about the code.
    ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54,
    ipi55
};

enum class TIndicadorProcesso : std::uint8_t {
    ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipCONFAZ, ipOutros
};

enum class TCRT : std::uint8_t {
    // Ordinals start at 0, so crtSimplesNacional is 0 and crtMEI 3. The reader goes through
    // CodigoParaCRT instead of casting the number in the XML.
    crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI
};

// The summing member is 0, so a zeroed field means that the item counts towards the total.
enum class TIndicadorTotal : std::uint8_t { itSomaTotalNFe, itNaoSomaTotalNFe };

// The empty member comes first, so a zeroed reference has no ECF model rather than 2B.
enum class TECFModRef : std::uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };

enum class TISSQNcSitTrib : std::uint8_t {
    // As in TECFModRef, the empty value is 0 and the real situations start at 1.
    ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA
};

enum class TDestinoOperacao : std::uint8_t { doInterna, doInterestadual, doExterior };

enum class TConsumidorFinal : std::uint8_t { cfNao, cfConsumidorFinal };

enum class TPresencaComprador : std::uint8_t {
    // pcOutros is 6, directly after pcPresencialForaEstabelecimento at 5; the ordinals have no gap
    // where the codes may have one.
    pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
    pcPresencialForaEstabelecimento, pcOutros
};

enum class TTipoPagamento : std::uint8_t {
    // fpOutro is 17, with later members after it up to fpTEFBookTransfer at 23. A new member
    // belongs at the end, since placing it before fpOutro would renumber the stored values that
    // follow.
    fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
    fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
    fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade,
    fpSemPagamento, fpRegimeEspecial, fpOutro, fpPagamentoInstantaneoEstatico,
    fpCreditoEmLojaPorDevolucao, fpFalhaHardware, fpPagamentoPosterior,
    fpPagInstantaneoPIXAutomatico, fpTEFBookTransfer
};

enum class TBandeiraCartao : std::uint8_t {
    // The brands take 0 to 27, and bcVisa is 0. The missing brand therefore needs a value of its
    // own, because a zeroed field would read as bcVisa.
    bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard,
    bcAura, bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard,
    bcGreenCard, bcHiper, bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo,
    bcValeCard, bcVerocheque, bcVR, bcTicket, bcOutros,
    bcNenhum = 255 // no brand given: the initial tBand of a payment
};

enum class TTipoViaTransp : std::uint8_t {
    tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria,
    tvConduto, tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque
};

enum class TTipoIntermedio : std::uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };

enum class TindISS : std::uint8_t {
    iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade,
    iiExigSuspDecisaoJudicial, iiExigSuspProcessoAdm
};

enum class TTipoAutor : std::uint8_t {
    // taEmpresaSucessora follows taOutros, so the catch-all is 5 and not the last ordinal.
    taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros,
    taEmpresaSucessora
};

enum class TIndOperacao : std::uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };

// Three states, not a flag: "not given" is 0 and differs from "does not count", which is 1.
// Testing for non-zero would treat both answers as yes. TIndSomaCOFINSST is built the same way.
enum class TIndSomaPISST : std::uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
enum class TIndSomaCOFINSST : std::uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };

enum class TFinalidadeNFe : std::uint8_t {
    fnNormal, fnComplementar, fnAjuste, fnDevolucao, fnCredito, fnDebito
};

enum class TTipoOperacao : std::uint8_t {
    toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros
};

enum class TCondicaoVeiculo : std::uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };

enum class TTipoArma : std::uint8_t { taUsoPermitido, taUsoRestrito };

// The empty member is last here, so a zeroed field means ieRelevante and not "none".
enum class TIndEscala : std::uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };

enum class TModalidadeFrete : std::uint8_t {
    mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
    mfProprioDestinatario, mfSemFrete
};

// taNaoInformar is 2 and taNaoPermite 0, so leaving the field zeroed is a refusal, not silence.
enum class TAutorizacao : std::uint8_t { taNaoPermite, taPermite, taNaoInformar };

enum class TindIntermed : std::uint8_t {
    iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador
};

enum class TtpAto : std::uint8_t {
    // Absence comes first here, so a zeroed field names no act.
    taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica, taAjusteSNIEF,
    taConvenioICMS
};

enum class TindImport : std::uint8_t { iiNacional, iiImportado };

enum class TmotRedAdRem : std::uint8_t { motTranspColetivo, motOutros };

enum class TtpMotivo : std::uint8_t { tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro };

// Strict conversions: an unknown code raises.
enum class TIndicadorPagamento : std::uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };

enum class TtpGuia : std::uint8_t {
    // tpgNenhum is 0, so a transit guide whose type was never set is distinct from tpgGTA at 1.
    tpgNenhum, tpgGTA, tpgTTA, tpgDTA, tpgATV, tpgPTV, tpgGTV, tpgGuiaFlorestal
};

enum class TtpNFCredito : std::uint8_t {
    // tcNenhum is 0, which keeps a note that is not a credit note apart from tcMultaJuros at 1.
    tcNenhum, tcMultaJuros, tcApropriacaoCreditoPresumido, tcRetorno, tcReducaoValores,
    tcTransferenciaCreditoSucessao, tcRetornoRecusaParcial
};

// Without codes.
enum class TindISSRet : std::uint8_t { iirSim, iirNao };

enum class TForcarGeracaoTag : std::uint8_t {
    fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre
};

// Which service the component is running.
enum class TStatusKvNFe : std::uint8_t {
    stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta,
    stNFeCancelamento, stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe,
    stNFeEvento, stConsNFeDest, stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService,
    stObterDFe
};

// Options of the printed document.
enum class TPercentualTributos : std::uint8_t { ptValorProdutos, ptValorNF, ptPersonalizado };
enum class TImprimeDescAcrescItem : std::uint8_t { idaiSempre, idaiNunca, idaiComValor };
enum class TImprimirUnidQtdeValor : std::uint8_t {
    iuComercial, iuTributavel, iuComercialETributavel
};
enum class TInformacoesDePagamento : std::uint8_t { eipNunca, eipAdicionais, eipQuadro };
// Where the delivery stub goes and how it is drawn; read by the graphic layouts only.
enum class TPosRecibo : std::uint8_t { prCabecalho, prRodape, prEsquerda };
enum class TPosReciboLayout : std::uint8_t { prlPadrao, prlBarra };

// Web-service layouts.
enum class TLayOut : std::uint8_t {
    // LayNfeRecepcao is 0 and also what a failed ServicoParaLayOut returns, so only that
    // function's `ok` tells a real match from a miss.
    LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
    LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN,
    LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao,
    LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC, LayNFeURLQRCode, LayURLConsultaNFe,
    LayURLConsultaNFCe, LayNFCeListagemChaves, LayNFCeDownloadXML
};

// XML schemas: a schema file's stem is the member name without "sch".
#define KALVO_SCHEMAS_NFE(X)                                                                   \
    X(schErro) X(schNfe) X(schcancNFe) X(schInutNFe) X(schEnvCCe) X(schEnvEventoCancNFe)       \
    X(schEnvConfRecebto) X(schEnvEPEC) X(schconsReciNFe) X(schconsSitNFe) X(schconsStatServ)   \
    X(schconsCad) X(schenvEvento) X(schconsNFeDest) X(schdownloadNFe) X(schretEnviNFe)         \
    X(schadmCscNFCe) X(schdistDFeInt) X(scheventoEPEC) X(schCancSubst) X(schPedProrrog1)       \
    X(schPedProrrog2) X(schCanPedProrrog1) X(schCanPedProrrog2) X(schManifDestConfirmacao)     \
    X(schManifDestCiencia) X(schManifDestDesconhecimento) X(schManifDestOperNaoRealizada)      \
    X(schCompEntrega) X(schCancCompEntrega) X(schAtorInteressadoNFe)                           \
    X(schInsucessoEntregaNFe) X(schCancInsucessoEntregaNFe) X(schConcFinanceira)               \
    X(schCancConcFinanceira) X(schCancGenerico) X(schPagIntegLibCredPresAdq)                   \
    X(schImporALCZFM) X(schPerecPerdaRouboFurtoTranspContratFornec)                            \
    X(schFornecNaoRealizPagAntec) X(schSolicApropCredPres) X(schDestItemConsPessoal)           \
    X(schPerecPerdaRouboFurtoTranspContratAqu) X(schAceiteDebitoApuracaoNotaCredito)           \
    X(schImobilizacaoItem) X(schSolicApropCredCombustivel) X(schSolicApropCredBensServicos)    \
    X(schManifPedTransfCredIBSSucessao) X(schManifPedTransfCredCBSSucessao)                    \
    X(schAtualizacaoDataPrevisaoEntrega) X(schevVincPgto) X(schnfceListagemChaves)             \
    X(schnfceDownloadXML)

// Turns each entry of the list into an enumerator: X(schErro) X(schNfe) becomes "schErro,
// schNfe,", giving 0 and 1. The trailing comma is legal in an enum. Other code can expand the same
// list with another macro and stay in step with the members.
#define KALVO_MEMBRO(nome) nome,
enum class TSchemaNFe : std::uint8_t { KALVO_SCHEMAS_NFE(KALVO_MEMBRO) };
#undef KALVO_MEMBRO

// Kept in ascending order without gaps, because KvNFeVersao.cpp uses the ordinal as a row index:
// ve310 is 2 and must match the third row there.
enum class TVersaoDF : std::uint8_t { ve200, ve300, ve310, ve400 };
// Bound to row positions in the same way as TVersaoDF.
enum class TVersaoQrCode : std::uint8_t { veqr000, veqr100, veqr200, veqr300 };
enum class TModeloDF : std::uint8_t { moNFe, moNFCe };

} // namespace kalvo::nfe
