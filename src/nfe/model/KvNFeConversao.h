#pragma once

#include "nfe/model/KvNFeTipos.h"

#include <QString>

// Conversions between the NF-e enumerations and the codes of the layout.
//
// Flag form: value to code takes the last row holding the value ("" when none: crtRegimeNormal
// writes "3", the marker 255 writes ""); code to value compares without regard to case and
// without trimming, the first equal row wins, and a code outside the table gives the table's
// first value with `ok` false ("7" is not the tPag code "07").
//
// Strict form: the code at the value's position; an unknown code raises EKvException
// "Valor string inválido para <type>: <code>".
namespace kalvo::nfe {

// Flag form.

// modBC
QString DeterminacaoBaseIcmsParaCodigo(TDeterminacaoBaseIcms valor);
TDeterminacaoBaseIcms CodigoParaDeterminacaoBaseIcms(bool& ok, const QString& codigo);

// modBCST
QString DeterminacaoBaseIcmsSTParaCodigo(TDeterminacaoBaseIcmsST valor);
TDeterminacaoBaseIcmsST CodigoParaDeterminacaoBaseIcmsST(bool& ok, const QString& codigo);

// motDesICMS, motDesICMSST
QString MotivoDesoneracaoICMSParaCodigo(TMotivoDesoneracaoICMS valor);
TMotivoDesoneracaoICMS CodigoParaMotivoDesoneracaoICMS(bool& ok, const QString& codigo);

// CST of the IPI group
QString CstIpiParaCodigo(TCstIpi valor);
TCstIpi CodigoParaCstIpi(bool& ok, const QString& codigo);

// indProc
QString IndicadorProcessoParaCodigo(TIndicadorProcesso valor);
TIndicadorProcesso CodigoParaIndicadorProcesso(bool& ok, const QString& codigo);

// CRT
QString CRTParaCodigo(TCRT valor);
TCRT CodigoParaCRT(bool& ok, const QString& codigo);

// indTot
QString IndicadorTotalParaCodigo(TIndicadorTotal valor);
TIndicadorTotal CodigoParaIndicadorTotal(bool& ok, const QString& codigo);

// mod of refECF
QString ECFModRefParaCodigo(TECFModRef valor);
TECFModRef CodigoParaECFModRef(bool& ok, const QString& codigo);

// cSitTrib
QString ISSQNcSitTribParaCodigo(TISSQNcSitTrib valor);
TISSQNcSitTrib CodigoParaISSQNcSitTrib(bool& ok, const QString& codigo);

// idDest
QString DestinoOperacaoParaCodigo(TDestinoOperacao valor);
TDestinoOperacao CodigoParaDestinoOperacao(bool& ok, const QString& codigo);

// indFinal
QString ConsumidorFinalParaCodigo(TConsumidorFinal valor);
TConsumidorFinal CodigoParaConsumidorFinal(bool& ok, const QString& codigo);

// indPres
QString PresencaCompradorParaCodigo(TPresencaComprador valor);
TPresencaComprador CodigoParaPresencaComprador(bool& ok, const QString& codigo);

// tPag
QString TipoPagamentoParaCodigo(TTipoPagamento valor);
TTipoPagamento CodigoParaTipoPagamento(bool& ok, const QString& codigo);

// tBand
QString BandeiraCartaoParaCodigo(TBandeiraCartao valor);
TBandeiraCartao CodigoParaBandeiraCartao(bool& ok, const QString& codigo);

// tpViaTransp
QString TipoViaTranspParaCodigo(TTipoViaTransp valor);
TTipoViaTransp CodigoParaTipoViaTransp(bool& ok, const QString& codigo);

// tpIntermedio
QString TipoIntermedioParaCodigo(TTipoIntermedio valor);
TTipoIntermedio CodigoParaTipoIntermedio(bool& ok, const QString& codigo);

// indISS
QString IndISSParaCodigo(TindISS valor);
TindISS CodigoParaIndISS(bool& ok, const QString& codigo);

// tpAutor
QString TipoAutorParaCodigo(TTipoAutor valor);
TTipoAutor CodigoParaTipoAutor(bool& ok, const QString& codigo);

// indOp
QString IndOperacaoParaCodigo(TIndOperacao valor);
TIndOperacao CodigoParaIndOperacao(bool& ok, const QString& codigo);

// indSomaPISST
QString IndSomaPISSTParaCodigo(TIndSomaPISST valor);
TIndSomaPISST CodigoParaIndSomaPISST(bool& ok, const QString& codigo);

// indSomaCOFINSST
QString IndSomaCOFINSSTParaCodigo(TIndSomaCOFINSST valor);
TIndSomaCOFINSST CodigoParaIndSomaCOFINSST(bool& ok, const QString& codigo);

// finNFe
QString FinalidadeNFeParaCodigo(TFinalidadeNFe valor);
TFinalidadeNFe CodigoParaFinalidadeNFe(bool& ok, const QString& codigo);

// tpOp
QString TipoOperacaoParaCodigo(TTipoOperacao valor);
TTipoOperacao CodigoParaTipoOperacao(bool& ok, const QString& codigo);

// condVeic
QString CondicaoVeiculoParaCodigo(TCondicaoVeiculo valor);
TCondicaoVeiculo CodigoParaCondicaoVeiculo(bool& ok, const QString& codigo);

// tpArma
QString TipoArmaParaCodigo(TTipoArma valor);
TTipoArma CodigoParaTipoArma(bool& ok, const QString& codigo);

// indEscala
QString IndEscalaParaCodigo(TIndEscala valor);
TIndEscala CodigoParaIndEscala(bool& ok, const QString& codigo);

// modFrete
QString ModalidadeFreteParaCodigo(TModalidadeFrete valor);
TModalidadeFrete CodigoParaModalidadeFrete(bool& ok, const QString& codigo);

// tpAutorizacao
QString AutorizacaoParaCodigo(TAutorizacao valor);
TAutorizacao CodigoParaAutorizacao(bool& ok, const QString& codigo);

// indIntermed
QString IndIntermedParaCodigo(TindIntermed valor);
TindIntermed CodigoParaIndIntermed(bool& ok, const QString& codigo);

// tpAto
QString TpAtoParaCodigo(TtpAto valor);
TtpAto CodigoParaTpAto(bool& ok, const QString& codigo);

// indImport
QString IndImportParaCodigo(TindImport valor);
TindImport CodigoParaIndImport(bool& ok, const QString& codigo);

// motRedAdRem
QString MotRedAdRemParaCodigo(TmotRedAdRem valor);
TmotRedAdRem CodigoParaMotRedAdRem(bool& ok, const QString& codigo);

// tpMotivo
QString TpMotivoParaCodigo(TtpMotivo valor);
TtpMotivo CodigoParaTpMotivo(bool& ok, const QString& codigo);

// Strict form.

// indPag
QString IndicadorPagamentoParaCodigo(TIndicadorPagamento valor);
TIndicadorPagamento CodigoParaIndicadorPagamento(const QString& codigo);

// tpGuia
QString TpGuiaParaCodigo(TtpGuia valor);
TtpGuia CodigoParaTpGuia(const QString& codigo);

// tpNFCredito
QString TpNFCreditoParaCodigo(TtpNFCredito valor);
TtpNFCredito CodigoParaTpNFCredito(const QString& codigo);

} // namespace kalvo::nfe
