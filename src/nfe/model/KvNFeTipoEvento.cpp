/*
 * Maps NF-e event codes to the event types of the shared DF-e code and makes that map reachable by
 * family name. One table holds the pairs, and the lookup function searches it by code text. An
 * initializer that runs at program start hands the same function to the shared registry, so a
 * direct call and a call through the registry read the same rows.
 */
#include "nfe/model/KvNFeTipoEvento.h"

#include "dfe/codes/KvDFeRegistroEventos.h"
#include "dfe/codes/TabelaCodigos.h"

namespace kalvo::nfe {

namespace {

// The rows are not sorted by code: "110180" comes after "990910". A search that relies on order,
// such as a binary one, would miss rows. Each code appears once, so no row hides another.
KALVO_TABELA_CODIGOS(kEventosNFe, TKvTipoEvento,
    {"-99999", teNaoMapeado}, {"110110", teCCe}, {"110111", teCancelamento},
    {"110112", teCancSubst}, {"110140", teEPECNFe}, {"111500", tePedProrrog1},
    {"111501", tePedProrrog2}, {"111502", teCanPedProrrog1}, {"111503", teCanPedProrrog2},
    {"210200", teManifDestConfirmacao}, {"210210", teManifDestCiencia},
    {"210220", teManifDestDesconhecimento}, {"210240", teManifDestOperNaoRealizada},
    {"610600", teRegistroCTe}, {"610614", teMDFeAutorizadoComCTe},
    {"790700", teAverbacaoExportacao}, {"990900", teVistoriaSuframa},
    {"990910", teConfInternalizacao}, {"110180", teComprEntrega},
    {"610554", teRegPasAutMDFeComCte}, {"610510", teRegPasNfeProMDFe},
    {"610615", teCancelamentoMDFeAutComCTe}, {"610610", teMDFeAutorizado},
    {"110130", teComprEntregaNFe}, {"110131", teCancComprEntregaNFe},
    {"110150", teAtorInteressadoNFe}, {"610130", teComprEntregaCTe},
    {"610131", teCancComprEntregaCTe}, {"610601", teCTeCancelado},
    {"110192", teInsucessoEntregaNFe}, {"110193", teCancInsucessoEntregaNFe},
    {"610514", teRegPasNfeProMDFeCte}, {"610500", teRegistroPassagemNFe},
    {"110750", teConcFinanceira}, {"110751", teCancConcFinanceira},
    {"510630", teRegistroPassagemMDFe}, {"110001", teCancGenerico},
    {"112110", tePagIntegLibCredPresAdq}, {"112120", teImporALCZFM},
    {"112130", tePerecPerdaRouboFurtoTranspContratFornec}, {"112140", teFornecNaoRealizPagAntec},
    {"211110", teSolicApropCredPres}, {"211120", teDestItemConsPessoal},
    {"211124", tePerecPerdaRouboFurtoTranspContratAqu},
    {"211128", teAceiteDebitoApuracaoNotaCredito}, {"211130", teImobilizacaoItem},
    {"211140", teSolicApropCredCombustivel}, {"211150", teSolicApropCredBensServicos},
    {"212110", teManifPedTransfCredIBSSucessao}, {"212120", teManifPedTransfCredCBSSucessao},
    {"112150", teAtualizacaoDataPrevisaoEntrega}, {"110300", teVinculoPgto},
    {"110301", teCancVinculoPgto});
// Adding or removing a row stops the build until this count changes too, which exposes a line lost
// or doubled by accident.
static_assert(kEventosNFe.size() == 53);

// Start-up registration of the family; a later registration under the same name is ignored.
const bool registrado = [] {
    // Only the side effect of the call matters. The lambda returns true because a namespace-scope
    // constant needs an initializer to make the call run.
    RegistrarCodigoParaTipoEventoDFe(&CodigoParaTipoEventoNFe, QStringLiteral("NFe"));
    return true;
}();

} // namespace

TKvTipoEvento CodigoParaTipoEventoNFe(bool& ok, const QString& codigo)
{
    return BuscarValorPorCodigo(ok, codigo, kEventosNFe);
}

} // namespace kalvo::nfe
