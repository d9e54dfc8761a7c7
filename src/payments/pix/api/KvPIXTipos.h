/*
 * Gives the fixed vocabularies of the API records a type each, so that the records can store and
 * compare values instead of words. The conversion pairs declared at the end are generated by a
 * macro from tables in KvPIXTipos.cpp. Key kinds and API versions have no such pair. The
 * enumerations are unscoped and share one namespace, which is why each name carries a prefix.
 */
#pragma once

// The enumerations of the PIX API records. Ordinal 0 is "none" and has no JSON text; each
// enumeration with texts has a pair of conversions: the value's text (empty for ordinal 0) and
// the value of a text, trimmed and compared without letter case (ordinal 0 when none matches).

#include <QString>

namespace kalvo::pix {

// The table in KvPIXTipos.cpp lists its rows in this order, so a new value belongs at the same
// position in both places.
enum TKvPIXStatusCobranca {
    stcNENHUM,
    stcATIVA,
    stcCONCLUIDA,
    stcREMOVIDA_PELO_USUARIO_RECEBEDOR,
    stcREMOVIDA_PELO_PSP
};
enum TKvPIXStatusDevolucao { stdNENHUM, stdEM_PROCESSAMENTO, stdDEVOLVIDO, stdNAO_REALIZADO };
enum TKvPIXNaturezaDevolucao { ndNENHUMA, ndORIGINAL, ndRETIRADA };
// TKvPIXSaqueTroco takes maNENHUM as its sign of being empty, so this zero value decides whether a
// withdrawal or change part counts at all.
enum TKvPIXModalidadeAgente { maNENHUM, maAGTEC, maAGTOT, maAGPSS };
enum TKvPIXTipoCobranca { tcoNenhuma, tcoCob, tcoCobV, tcoCobR };
enum TKvPIXPeriodicidade { perNENHUM, perSEMANAL, perMENSAL, perTRIMESTRAL, perSEMESTRAL, perANUAL };
enum TKvPIXStatusRecorrencia { strNENHUM, strCRIADA, strAPROVADA, strREJEITADA, strEXPIRADA, strCANCELADA };
enum TKvPIXStatusSolicitacaoRecorrencia {
    ssrNENHUM,
    ssrCRIADA,
    ssrENVIADA,
    ssrRECEBIDA,
    ssrREJEITADA,
    ssrACEITA,
    ssrEXPIRADA,
    ssrCANCELADA
};
// The prefixes str, ssr, src and ste are easily confused, and unscoped values convert to integers
// by themselves: strEXPIRADA and srcEXPIRADA are both 4.
enum TKvPIXStatusRegistroCobranca {
    srcNENHUM,
    srcCRIADA,
    srcATIVA,
    srcCONCLUIDA,
    srcEXPIRADA,
    srcREJEITADA,
    srcCANCELADA
};
enum TKvPIXStatusTentativaCobranca {
    steNENHUM,
    steSOLICITADA,
    steAGENDADA,
    stePAGA,
    steCANCELADA,
    steREJEITADA,
    steEXPIRADA
};
enum TKvPIXTipoTentativaCobranca { ttcNENHUM, ttcAGND, ttcNTAG, ttcRIFL };
enum TKvPIXRetentativa { rttNENHUM, rttNAO_PERMITE, rttPERMITE_3R_7D };
enum TKvPIXCodRejeicao { crjNENHUM, crjAP13, crjAP14 };
enum TKvPIXCodCancelamento { cclNENHUM, cclACCL, cclCPCL, cclDCSD, cclERSL, cclFRUD, cclPCFD, cclSLCR, cclSLDB };
enum TKvPIXSolicitante { sttNENHUM, sttPSP_PAGADOR, sttUSUARIO_PAGADOR, sttPSP_RECEBEDOR, sttUSUARIO_RECEBEDOR };
enum TKvPIXJornada { jorNENHUM, jorJORNADA_1, jorJORNADA_2, jorJORNADA_3, jorJORNADA_4, jorAGUARDANDO_DEFINICAO };
enum TKvPIXTipoConta { ptcNENHUM, ptcCORRENTE, ptcPOUPANCA, ptcPAGAMENTO };

// The kind of a PIX key, as the identifier rules recognise it.
enum TKvPIXTipoChave { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };
// The version of the PIX API a provider speaks.
enum TKvPIXAPIVersion {
    // From ver200 on the values rise with the version number, so two of them can be compared with
    // < or >=. A new version has to go in by its number to keep that. verNenhuma and verPropria
    // sort below all the numbered ones.
    verNenhuma,
    verPropria,
    ver200,
    ver210,
    ver211,
    ver212,
    ver220,
    ver221,
    ver222,
    ver230,
    ver250,
    ver260,
    ver261,
    ver262
};

// Going from value to text and back returns the same value. The other way round loses unknown
// words: a status without a row becomes stcNENHUM, and that turns into an empty text, not the word
// that was read.
QString StatusCobrancaParaTexto(TKvPIXStatusCobranca valor);
TKvPIXStatusCobranca TextoParaStatusCobranca(const QString& texto);
QString StatusDevolucaoParaTexto(TKvPIXStatusDevolucao valor);
TKvPIXStatusDevolucao TextoParaStatusDevolucao(const QString& texto);
QString NaturezaDevolucaoParaTexto(TKvPIXNaturezaDevolucao valor);
TKvPIXNaturezaDevolucao TextoParaNaturezaDevolucao(const QString& texto);
QString ModalidadeAgenteParaTexto(TKvPIXModalidadeAgente valor);
// When a withdrawal or change part is read, a word unknown here makes the whole part count as
// empty, even if its amount was read.
TKvPIXModalidadeAgente TextoParaModalidadeAgente(const QString& texto);
QString TipoCobrancaParaTexto(TKvPIXTipoCobranca valor);
TKvPIXTipoCobranca TextoParaTipoCobranca(const QString& texto);
QString PeriodicidadeParaTexto(TKvPIXPeriodicidade valor);
TKvPIXPeriodicidade TextoParaPeriodicidade(const QString& texto);
QString StatusRecorrenciaParaTexto(TKvPIXStatusRecorrencia valor);
TKvPIXStatusRecorrencia TextoParaStatusRecorrencia(const QString& texto);
QString StatusSolicitacaoRecorrenciaParaTexto(TKvPIXStatusSolicitacaoRecorrencia valor);
TKvPIXStatusSolicitacaoRecorrencia TextoParaStatusSolicitacaoRecorrencia(const QString& texto);
QString StatusRegistroCobrancaParaTexto(TKvPIXStatusRegistroCobranca valor);
TKvPIXStatusRegistroCobranca TextoParaStatusRegistroCobranca(const QString& texto);
QString StatusTentativaCobrancaParaTexto(TKvPIXStatusTentativaCobranca valor);
TKvPIXStatusTentativaCobranca TextoParaStatusTentativaCobranca(const QString& texto);
QString TipoTentativaCobrancaParaTexto(TKvPIXTipoTentativaCobranca valor);
TKvPIXTipoTentativaCobranca TextoParaTipoTentativaCobranca(const QString& texto);
QString RetentativaParaTexto(TKvPIXRetentativa valor);
TKvPIXRetentativa TextoParaRetentativa(const QString& texto);
QString CodRejeicaoParaTexto(TKvPIXCodRejeicao valor);
TKvPIXCodRejeicao TextoParaCodRejeicao(const QString& texto);
QString CodCancelamentoParaTexto(TKvPIXCodCancelamento valor);
TKvPIXCodCancelamento TextoParaCodCancelamento(const QString& texto);
QString SolicitanteParaTexto(TKvPIXSolicitante valor);
TKvPIXSolicitante TextoParaSolicitante(const QString& texto);
QString JornadaParaTexto(TKvPIXJornada valor);
TKvPIXJornada TextoParaJornada(const QString& texto);
QString TipoContaParaTexto(TKvPIXTipoConta valor);
TKvPIXTipoConta TextoParaTipoConta(const QString& texto);

} // namespace kalvo::pix
