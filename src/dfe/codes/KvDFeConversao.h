#pragma once

#include "dfe/codes/KvDFeTipos.h"

#include <QString>

// Conversions between the shared fiscal enumerations and the codes the documents carry.
// Value to code never fails (an ordinal outside the table gives ""). Code to value compares
// exactly, case and blanks counting, and takes the first equal code: TentarCodigoParaX answers
// false and leaves the value untouched, CodigoParaX raises EKvException
// "Valor string inválido para <type>: <code>".
namespace kalvo {

QString TipoAmbienteParaCodigo(TKvTipoAmbiente valor);
bool TentarCodigoParaTipoAmbiente(const QString& codigo, TKvTipoAmbiente& valor);
TKvTipoAmbiente CodigoParaTipoAmbiente(const QString& codigo);

QString TipoEmissaoParaCodigo(TKvTipoEmissao valor);
bool TentarCodigoParaTipoEmissao(const QString& codigo, TKvTipoEmissao& valor);
TKvTipoEmissao CodigoParaTipoEmissao(const QString& codigo);

QString TipoImpressaoParaCodigo(TKvTipoImpressao valor);
bool TentarCodigoParaTipoImpressao(const QString& codigo, TKvTipoImpressao& valor);
TKvTipoImpressao CodigoParaTipoImpressao(const QString& codigo);

QString ProcessoEmissaoParaCodigo(TKvProcessoEmissao valor);
bool TentarCodigoParaProcessoEmissao(const QString& codigo, TKvProcessoEmissao& valor);
TKvProcessoEmissao CodigoParaProcessoEmissao(const QString& codigo);

QString ModalParaCodigo(TModal valor);
bool TentarCodigoParaModal(const QString& codigo, TModal& valor);
TModal CodigoParaModal(const QString& codigo);
QString ModalParaDescricao(TModal valor); // "RODOVIÁRIO", ...

QString IndicadorParaCodigo(TIndicador valor);
bool TentarCodigoParaIndicador(const QString& codigo, TIndicador& valor);
TIndicador CodigoParaIndicador(const QString& codigo);

QString IndicadorExParaCodigo(TIndicadorEx valor);
bool TentarCodigoParaIndicadorEx(const QString& codigo, TIndicadorEx& valor);
TIndicadorEx CodigoParaIndicadorEx(const QString& codigo);

// Code to value only.
bool TentarCodigoParaSituacaoDFe(const QString& codigo, TSituacaoDFe& valor);
TSituacaoDFe CodigoParaSituacaoDFe(const QString& codigo);

QString TipoNFeParaCodigo(TTipoNFe valor);
bool TentarCodigoParaTipoNFe(const QString& codigo, TTipoNFe& valor);
TTipoNFe CodigoParaTipoNFe(const QString& codigo);

QString OrigemMercadoriaParaCodigo(TOrigemMercadoria valor);
bool TentarCodigoParaOrigemMercadoria(const QString& codigo, TOrigemMercadoria& valor);
TOrigemMercadoria CodigoParaOrigemMercadoria(const QString& codigo);

// The CST written in the document ("90" for cstICMSOutraUF, "10" for cstPart10, ...); the
// code-to-value pair reads the internal codes ("91", "10part", "41rep", ...).
QString CSTIcmsParaCodigo(TCSTIcms valor);
bool TentarCodigoParaCSTIcms(const QString& codigo, TCSTIcms& valor);
TCSTIcms CodigoParaCSTIcms(const QString& codigo);
QString CSTIcmsParaDescricao(TCSTIcms valor);

QString CSOSNIcmsParaCodigo(TCSOSNIcms valor);
bool TentarCodigoParaCSOSNIcms(const QString& codigo, TCSOSNIcms& valor);
TCSOSNIcms CodigoParaCSOSNIcms(const QString& codigo);
// The CSOSN whose XML group carries the value (102 for 103, 300 and 400; 202 for 203);
// csosnVazio leaves `grupo` as it was.
void CSOSNIcmsParaGrupo(TCSOSNIcms valor, QString& grupo);

QString CSTPisParaCodigo(TCSTPis valor);
bool TentarCodigoParaCSTPis(const QString& codigo, TCSTPis& valor);
TCSTPis CodigoParaCSTPis(const QString& codigo); // the message names "TCSTPIS"

QString CSTCofinsParaCodigo(TCSTCofins valor);
bool TentarCodigoParaCSTCofins(const QString& codigo, TCSTCofins& valor);
TCSTCofins CodigoParaCSTCofins(const QString& codigo);

QString TipoRodadoParaCodigo(TTipoRodado valor);
bool TentarCodigoParaTipoRodado(const QString& codigo, TTipoRodado& valor);
TTipoRodado CodigoParaTipoRodado(const QString& codigo);

QString TipoCarroceriaParaCodigo(TTipoCarroceria valor);
bool TentarCodigoParaTipoCarroceria(const QString& codigo, TTipoCarroceria& valor);
TTipoCarroceria CodigoParaTipoCarroceria(const QString& codigo);

QString TpIntegraParaCodigo(TtpIntegra valor);
bool TentarCodigoParaTpIntegra(const QString& codigo, TtpIntegra& valor);
TtpIntegra CodigoParaTpIntegra(const QString& codigo);

QString UnidTranspParaCodigo(TUnidTransp valor);
bool TentarCodigoParaUnidTransp(const QString& codigo, TUnidTransp& valor);
TUnidTransp CodigoParaUnidTransp(const QString& codigo);

QString UnidCargaParaCodigo(TUnidCarga valor);
bool TentarCodigoParaUnidCarga(const QString& codigo, TUnidCarga& valor);
TUnidCarga CodigoParaUnidCarga(const QString& codigo);

QString TpPropParaCodigo(TtpProp valor);
bool TentarCodigoParaTpProp(const QString& codigo, TtpProp& valor);
TtpProp CodigoParaTpProp(const QString& codigo);

QString UnidMedParaCodigo(TUnidMed valor);
bool TentarCodigoParaUnidMed(const QString& codigo, TUnidMed& valor);
TUnidMed CodigoParaUnidMed(const QString& codigo);
QString UnidMedParaDescricao(TUnidMed valor); // the symbol: "M3", "KG", "UND", ...

QString TipoNavegacaoParaCodigo(TTipoNavegacao valor);
bool TentarCodigoParaTipoNavegacao(const QString& codigo, TTipoNavegacao& valor);
TTipoNavegacao CodigoParaTipoNavegacao(const QString& codigo);

QString IndIEDestParaCodigo(TindIEDest valor);
bool TentarCodigoParaIndIEDest(const QString& codigo, TindIEDest& valor);
TindIEDest CodigoParaIndIEDest(const QString& codigo);

QString RegTribISSQNParaCodigo(TRegTribISSQN valor);
bool TentarCodigoParaRegTribISSQN(const QString& codigo, TRegTribISSQN& valor);
TRegTribISSQN CodigoParaRegTribISSQN(const QString& codigo);

QString IndIncentivoParaCodigo(TindIncentivo valor);
bool TentarCodigoParaIndIncentivo(const QString& codigo, TindIncentivo& valor);
TindIncentivo CodigoParaIndIncentivo(const QString& codigo);

QString TpNFDebitoParaCodigo(TtpNFDebito valor);
TtpNFDebito CodigoParaTpNFDebito(const QString& codigo);

QString TpEnteGovParaCodigo(TtpEnteGov valor);
bool TentarCodigoParaTpEnteGov(const QString& codigo, TtpEnteGov& valor);
TtpEnteGov CodigoParaTpEnteGov(const QString& codigo);

QString TpOperGovParaCodigo(TtpOperGov valor);
bool TentarCodigoParaTpOperGov(const QString& codigo, TtpOperGov& valor);
TtpOperGov CodigoParaTpOperGov(const QString& codigo);

QString CSTIBSCBSParaCodigo(TCSTIBSCBS valor);
bool TentarCodigoParaCSTIBSCBS(const QString& codigo, TCSTIBSCBS& valor);
TCSTIBSCBS CodigoParaCSTIBSCBS(const QString& codigo);

QString CCredPresParaCodigo(TcCredPres valor);
bool TentarCodigoParaCCredPres(const QString& codigo, TcCredPres& valor);
TcCredPres CodigoParaCCredPres(const QString& codigo);

QString IndAceitacaoParaCodigo(TIndAceitacao valor);
bool TentarCodigoParaIndAceitacao(const QString& codigo, TIndAceitacao& valor);
TIndAceitacao CodigoParaIndAceitacao(const QString& codigo);

QString TpCredPresIBSZFMParaCodigo(TTpCredPresIBSZFM valor);
TTpCredPresIBSZFM CodigoParaTpCredPresIBSZFM(const QString& codigo);

QString TpPagAntParaCodigo(TtpPagAnt valor);
TtpPagAnt CodigoParaTpPagAnt(const QString& codigo);

QString TpALCZFMCBSParaCodigo(TtpALCZFMCBS valor);
bool TentarCodigoParaTpALCZFMCBS(const QString& codigo, TtpALCZFMCBS& valor);
TtpALCZFMCBS CodigoParaTpALCZFMCBS(const QString& codigo);

// The six-digit code ("-99999" for teNaoMapeado) and the short name, which also names the
// folder of saved events. Codes repeat across document families, so there is no way back
// here: each family's own conversion reads them (see KvDFeRegistroEventos.h).
QString TipoEventoParaCodigo(TKvTipoEvento valor);
QString TipoEventoParaNome(TKvTipoEvento valor);

// "procNFe_v4.00" and "schprocNFe" both give schprocNFe: the text before the first "_",
// "sch" put in front when missing, matched with the member names without regard to case.
// An unknown name raises EKvException "\"<name>\" não é um valor TSchemaDFe válido.".
TSchemaDFe TextoParaSchemaDFe(const QString& texto);

} // namespace kalvo
