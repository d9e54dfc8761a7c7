/*
 * Defines the one-byte enumerations in which fiscal document data is held. The code texts are kept
 * apart, in KvDFeTabelas.h, whose rows follow the order of the members here, so moving or
 * inserting a member means changing its table too. Schemas and event types come from macro lists
 * that the tables expand a second time, which keeps names, codes and ordinals in step. Short
 * prefixes repeat between types ("te" for emission and events, "cst" for two tax tables), and the
 * scoped enumerations keep them apart.
 */
#pragma once

#include <cstdint>

// Enumerations shared by every electronic fiscal document. Members keep their declaration
// order: the ordinal is what models store and compare.
namespace kalvo {

// KvDFeTabelas.h has no table for this type, so its ordinals have no code text there.
enum class TModelosDFe : std::uint8_t {
    mdfBPe, mdfBPeTM, mdfBPeTA, mdfCTe, mdfCTeOS, mdfCTeSimp, mdfGTVe, mdfNF3e, mdfNFAg,
    mdfNFCom, mdfNFe, mdfNFeABI, mdfNFCe, mdfNFGas
};

// A four-way choice and not a flag: zero is taSempre, and two of the values depend on whether the
// document is already signed.
enum class TKvTagAssinatura : std::uint8_t {
    taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada
};

// Field types of the XML writers and readers.
enum class TKvTipoCampo : std::uint8_t {
    tcStr, tcInt, tcInt64, tcDat, tcDatHor, tcEsp, tcDe1, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6,
    // There is no tcDe9, so the number of decimals cannot be added to tcDe1: tcDe1 is 6 and tcDe10
    // is 14, while 6 + 9 gives 15, which is tcHor.
    tcDe7, tcDe8, tcDe10, tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBool, tcStrOrig,
    tcNumStr, tcDatUSA, tcBoolStr, tcDatBol
};

enum class TRegTrib : std::uint8_t { RTRegimeNormal, RTSimplesNacional };
// Yes is 0 and no is 1, so a cast to bool gives the opposite of the name.
enum class TindRatISSQN : std::uint8_t { irSim, irNao };
enum class TindRegra : std::uint8_t { irArredondamento, irTruncamento };

// Payment means of the CF-e.
enum class TCodigoMP : std::uint8_t {
    // The ordinals run from 0 (mpDinheiro) to 15 (mpOutros); they are positions in this list and
    // not payment codes.
    mpDinheiro, mpCheque, mpCartaodeCredito, mpCartaodeDebito, mpCreditoLoja,
    mpValeAlimentacao, mpValeRefeicao, mpValePresente, mpValeCombustivel, mpBoletoBancario,
    mpDepositoBancario, mpPagamentoInstantaneo, mpTransfBancario, mpProgramaFidelidade,
    mpSemPagamento, mpOutros
};

// A zero-initialised value is taProducao, the live environment, so code that wants homologation
// has to set it.
enum class TKvTipoAmbiente : std::uint8_t { taProducao, taHomologacao };

// teNormal is 0 although its code is "1". The "te" prefix is shared with TKvTipoEvento, so a name
// needs its type to be clear.
enum class TKvTipoEmissao : std::uint8_t {
    teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};

// tiSemGeracao is a value of its own at 0, so a zero-initialised field means no printing, not
// portrait.
enum class TKvTipoImpressao : std::uint8_t {
    tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica,
    tiSimplificadoTipo2
};

enum class TKvProcessoEmissao : std::uint8_t {
    peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte,
    peContribuinteAplicativoFisco, peProvedorAssinaturaAutorizacao
};

enum class TModal : std::uint8_t {
    mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal
};

// Zero is tiSim: a value-initialised indicator says yes. Where an unset state matters,
// TIndicadorEx has tieNenhum at 0.
enum class TIndicador : std::uint8_t { tiSim, tiNao };
enum class TIndicadorEx : std::uint8_t { tieNenhum, tieSim, tieNao };

// No member stands for an unknown state; zero already means snAutorizado.
enum class TSituacaoDFe : std::uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };

enum class TTipoNFe : std::uint8_t { tnEntrada, tnSaida };

// oeVazio is last, so a zero-initialised value is oeNacional and not "empty".
enum class TOrigemMercadoria : std::uint8_t {
    oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
    oeReservadoParaUsoFuturo, oeVazio
};

// Declaration order is not numeric order: cst90 is 14, cst02 is 21 and cst01 is 25. Comparing with
// < or > therefore says nothing about the CST numbers. The Part and Rep members are variants that
// share a written CST with a plain member, as cstPart10 does with cst10.
enum class TCSTIcms : std::uint8_t {
    cstVazio, cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70,
    cst80, cst81, cst90, cstICMSOutraUF, cstICMSSN, cstPart10, cstPart90, cstRep41, cstRep60,
    cst02, cst15, cst53, cst61, cst01, cst12, cst13, cst14, cst21, cst72, cst73, cst74,
    cstPart20, cstICMSPrevisto
};

// Zero is the empty value, so an unset field is told apart from a real code, the first of which is
// csosn101.
enum class TCSOSNIcms : std::uint8_t {
    csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300,
    csosn400, csosn500, csosn900
};

// Has no empty member: a zero-initialised value is pis01, a real code. The numbers in the names
// are codes; pis49 has ordinal 9.
enum class TCSTPis : std::uint8_t {
    pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51,
    pis52, pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66,
    pis67, pis70, pis71, pis72, pis73, pis74, pis75, pis98, pis99
};

// Mirrors TCSTPis member by member, so equal ordinals carry equal codes, but the compiler does not
// convert one type to the other.
enum class TCSTCofins : std::uint8_t {
    cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51,
    cof52, cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66,
    cof67, cof70, cof71, cof72, cof73, cof74, cof75, cof98, cof99
};

enum class TTipoRodado : std::uint8_t {
    trNaoAplicavel, trTruck, trToco, trCavaloMecanico, trVAN, trUtilitario, trOutros
};

// The "tc" prefix is also used by TKvTipoCampo, whose members are field types.
enum class TTipoCarroceria : std::uint8_t {
    tcNaoAplicavel, tcAberta, tcFechada, tcGraneleira, tcPortaContainer, tcSider
};

// Zero is tiNaoInformado, so a field left alone counts as not informed.
enum class TtpIntegra : std::uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };

enum class TUnidTransp : std::uint8_t {
    utRodoTracao, utRodoReboque, utNavio, utBalsa, utAeronave, utVagao, utOutros
};

enum class TUnidCarga : std::uint8_t { ucContainer, ucULD, ucPallet, ucOutros };

enum class TtpProp : std::uint8_t { tpTACAgregado, tpTACIndependente, tpOutros };

// The ordinal equals the number in the code: uM3 is 0 and "00", uMMBTU is 5 and "05".
enum class TUnidMed : std::uint8_t { uM3, uKG, uTON, uUNIDADE, uLITROS, uMMBTU };

enum class TTipoNavegacao : std::uint8_t { tnInterior, tnCabotagem };

// inNaoContribuinte is ordinal 2 but code "9", so convert through kIndIEDest.
enum class TindIEDest : std::uint8_t { inContribuinte, inIsento, inNaoContribuinte };

// The "none" member is last, at 6, though its code is "0"; a zero-initialised value is
// RTISSMicroempresaMunicipal.
enum class TRegTribISSQN : std::uint8_t {
    RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
    RTISSMEI, RTISSMEEPP, RTISSNenhum
};

// Like TIndicador, yes is 0 and is also what a zero-initialised field holds.
enum class TindIncentivo : std::uint8_t { iiSim, iiNao };

// tdNenhum at 0 has the empty code, so the members after it have ordinals equal to their code
// numbers.
enum class TtpNFDebito : std::uint8_t {
    tdNenhum, tdTransferenciaCreditoCooperativa, tdAnulacao, tdDebitosNaoProcessadas,
    tdMultaJuros, tdTransferenciaCreditoSucessao, tdPagamentoAntecipado, tdPerdaEmEstoque,
    tdDesenquadramentodoSN
};

enum class TtpEnteGov : std::uint8_t {
    tcgNenhum, tcgUniao, tcgEstados, tcgDistritoFederal, tcgMunicipios, tcgConsorcioPublico,
    tcgComiteGestorIBS
};

enum class TtpOperGov : std::uint8_t {
    togNenhum, togFornecimento, togRecebimentoPag, togFornecimentoPagRealizado,
    togRecebimentoPagFornecPosterior
};

// Members have three digits and those of TCSTIcms two: cst010 belongs here and cst10 there.
// cstNenhum, not cst000, is the zero value.
enum class TCSTIBSCBS : std::uint8_t {
    cstNenhum, cst000, cst010, cst011, cst200, cst220, cst221, cst222, cst400, cst410, cst510,
    cst515, cst550, cst620, cst800, cst810, cst811, cst820, cst830
};

enum class TcCredPres : std::uint8_t {
    cpNenhum, cp01, cp02, cp03, cp04, cp05, cp06, cp07, cp08, cp09, cp10, cp11, cp12, cp13
};

enum class TIndAceitacao : std::uint8_t { iaNaoAceite, iaAceite };

// tcpNenhum (nothing given) and tcpSemCredito (code "0") are separate values; testing for zero
// finds only the first.
enum class TTpCredPresIBSZFM : std::uint8_t {
    tcpNenhum, tcpSemCredito, tcpBensConsumoFinal, tcpBensCapital, tcpBensIntermediarios,
    tcpBensInformaticaOutros
};

enum class TtpPagAnt : std::uint8_t {
    tpaNenhum, tpaPagServicoNaoContinuado, tpaPagServicoContinuado,
    tpaFornecimentoComPagRealizadoAnteriormente
};

// Has no "none" member, so zero is already tpALCZFMCBSnOpInd.
enum class TtpALCZFMCBS : std::uint8_t { tpALCZFMCBSnOpInd, tpALCZFMCBSOpInd };

// Documents handed out by the distribution service; the names are matched as texts.
#define KALVO_SCHEMAS_DFE(X)                                                                   \
    X(schresNFe) X(schresEvento) X(schprocNFe) X(schprocEventoNFe) X(schresCTe) X(schprocCTe)  \
    X(schprocCTeOS) X(schprocEventoCTe) X(schresMDFe) X(schprocMDFe) X(schprocEventoMDFe)      \
    X(schresBPe) X(schprocBPe) X(schprocEventoBPe) X(schprocGTVe) X(schprocCTeSimp)

// The trailing comma is legal in an enumeration. The macro is undefined after use so that the
// event list below can define the same name with two parameters.
#define KALVO_MEMBRO(nome) nome,
// The ordinal is the place in the list. An entry added in the middle shifts all later ones, so a
// new schema at the end leaves stored values alone.
enum class TSchemaDFe : std::uint8_t { KALVO_SCHEMAS_DFE(KALVO_MEMBRO) };
#undef KALVO_MEMBRO

// Event types of every document family, with their six-digit codes; a code can repeat across
// families. The short name (folder of saved events) is the member name without "te".
#define KALVO_TIPOS_EVENTO(X)                                                                  \
    X(teNaoMapeado, "-99999") X(teCCe, "110110") X(teCancelamento, "110111")                   \
    X(teManifDestConfirmacao, "210200") X(teManifDestCiencia, "210210")                        \
    X(teManifDestDesconhecimento, "210220") X(teManifDestOperNaoRealizada, "210240")           \
    X(teEncerramento, "110112") X(teEPEC, "110113") X(teInclusaoCondutor, "110114")            \
    X(teMultiModal, "110160") X(teRegistroPassagem, "310620")                                  \
    X(teRegistroPassagemBRId, "510620") X(teEPECNFe, "110140") X(teRegistroCTe, "610600")      \
    X(teRegistroPassagemNFeCancelado, "610501") X(teRegistroPassagemNFeRFID, "610550")         \
    X(teCTeCancelado, "610601") X(teMDFeCancelado, "610611") X(teVistoriaSuframa, "990900")    \
    X(tePedProrrog1, "111500") X(tePedProrrog2, "111501") X(teCanPedProrrog1, "111502")        \
    X(teCanPedProrrog2, "111503") X(teEventoFiscoPP1, "411500") X(teEventoFiscoPP2, "411501")  \
    X(teEventoFiscoCPP1, "411502") X(teEventoFiscoCPP2, "411503")                              \
    X(teRegistroPassagemNFe, "610500") X(teConfInternalizacao, "990910")                       \
    X(teCTeAutorizado, "000000") X(teMDFeAutorizado, "610610") X(tePrestDesacordo, "610110")   \
    X(teGTV, "110170") X(teMDFeAutorizado2, "310610") X(teNaoEmbarque, "110115")               \
    X(teMDFeCancelado2, "310611") X(teMDFeAutorizadoComCTe, "610614")                          \
    X(teRegPasNfeProMDFe, "610510") X(teRegPasNfeProMDFeCte, "610514")                         \
    X(teRegPasAutMDFeComCte, "610554") X(teCancelamentoMDFeAutComCTe, "610615")                \
    X(teAverbacaoExportacao, "790700") X(teAutCteComplementar, "240130")                       \
    X(teCancCteComplementar, "240131") X(teCTeSubstituicao, "240140")                          \
    X(teCTeAnulacao, "240150") X(teLiberacaoEPEC, "240160") X(teLiberacaoPrazoCanc, "240170")  \
    X(teAutorizadoRedespacho, "440130") X(teautorizadoRedespIntermed, "440140")                \
    X(teAutorizadoSubcontratacao, "440150") X(teautorizadoServMultimodal, "440160")            \
    X(teCancSubst, "110112") X(teAlteracaoPoltrona, "110116") X(teComprEntrega, "110180")      \
    X(teCancComprEntrega, "110181") X(teInclusaoDFe, "110115")                                 \
    X(teAutorizadoSubstituicao, "240140") X(teAutorizadoAjuste, "240150")                      \
    X(teLiberacaoPrazoCancelado, "240170") X(tePagamentoOperacao, "110116")                    \
    X(teExcessoBagagem, "110117") X(teEncerramentoFisco, "310112")                             \
    X(teComprEntregaNFe, "110130") X(teCancComprEntregaNFe, "110131")                          \
    X(teAtorInteressadoNFe, "110150") X(teComprEntregaCTe, "610130")                           \
    X(teCancComprEntregaCTe, "610131") X(teConfirmaServMDFe, "110117")                         \
    X(teAlteracaoPagtoServMDFe, "110118") X(teCancPrestDesacordo, "610111")                    \
    X(teInsucessoEntregaCTe, "110190") X(teCancInsucessoEntregaCTe, "110191")                  \
    X(teInsucessoEntregaNFe, "110192") X(teCancInsucessoEntregaNFe, "110193")                  \
    X(teConcFinanceira, "110750") X(teCancConcFinanceira, "110751")                            \
    X(teRegistroPassagemMDFe, "510630") X(teCancGenerico, "110001")                            \
    X(tePagIntegLibCredPresAdq, "112110") X(teImporALCZFM, "112120")                           \
    X(tePerecPerdaRouboFurtoTranspContratFornec, "112130")                                     \
    X(teFornecNaoRealizPagAntec, "112140") X(teSolicApropCredPres, "211110")                   \
    X(teDestItemConsPessoal, "211120") X(tePerecPerdaRouboFurtoTranspContratAqu, "211124")     \
    X(teAceiteDebitoApuracaoNotaCredito, "211128") X(teImobilizacaoItem, "211130")             \
    X(teSolicApropCredCombustivel, "211140") X(teSolicApropCredBensServicos, "211150")         \
    X(teManifPedTransfCredIBSSucessao, "212110") X(teManifPedTransfCredCBSSucessao, "212120")  \
    X(teAtualizacaoDataPrevisaoEntrega, "112150") X(teVinculoPgto, "110300")                   \
    X(teCancVinculoPgto, "110301")

// Keeps the name and drops the code; kTiposEvento expands the same list again to get the codes.
#define KALVO_MEMBRO(nome, codigo) nome,
// teNaoMapeado comes first, so a zero-initialised event type is "not mapped". Ordinals are the
// only unique key: "110112" belongs to both teEncerramento and teCancSubst, and a scan by code
// alone would stop at the first. With std::uint8_t beneath, the list can hold 256 entries.
enum class TKvTipoEvento : std::uint8_t { KALVO_TIPOS_EVENTO(KALVO_MEMBRO) };
#undef KALVO_MEMBRO

} // namespace kalvo
