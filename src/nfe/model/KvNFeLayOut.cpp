/*
 * Fixed tables that link web service layouts, schemas and event types, with the lookups that read
 * them. Two tables are in enum order and can be indexed by the enumerator's value; the event
 * prefixes are searched instead. The order is checked at compile time, so a misplaced row stops
 * the build rather than giving a wrong schema at run time.
 */
#include "nfe/model/KvNFeLayOut.h"

#include "dfe/codes/TabelaCodigos.h"

namespace kalvo::nfe {

namespace {

struct LinhaLayOut {
    const char* codigo; // service name
    // Has to match the row's position, since LayOutParaSchemaNFe uses the value as an index.
    TLayOut valor;
    TSchemaNFe schema;
};

// A new layout goes at the place its enumerator has in TLayOut, not simply at the end. Three rows
// share the name RecepcaoEvento, and the URL layouts have schErro as their schema.
KALVO_TABELA(kLayOuts, LinhaLayOut, TLayOut,
    {"NfeRecepcao", LayNfeRecepcao, TSchemaNFe::schNfe},
    {"NfeRetRecepcao", LayNfeRetRecepcao, TSchemaNFe::schconsReciNFe},
    {"NfeCancelamento", LayNfeCancelamento, TSchemaNFe::schcancNFe},
    {"NfeInutilizacao", LayNfeInutilizacao, TSchemaNFe::schInutNFe},
    {"NfeConsultaProtocolo", LayNfeConsulta, TSchemaNFe::schconsSitNFe},
    {"NfeStatusServico", LayNfeStatusServico, TSchemaNFe::schconsStatServ},
    {"NfeConsultaCadastro", LayNfeCadastro, TSchemaNFe::schconsCad},
    {"RecepcaoEvento", LayNFeCCe, TSchemaNFe::schenvEvento},
    {"RecepcaoEvento", LayNFeEvento, TSchemaNFe::schenvEvento},
    {"RecepcaoEvento", LayNFeEventoAN, TSchemaNFe::schenvEvento},
    {"NfeConsultaDest", LayNFeConsNFeDest, TSchemaNFe::schconsNFeDest},
    {"NfeDownloadNF", LayNFeDownloadNFe, TSchemaNFe::schdownloadNFe},
    {"NfeAutorizacao", LayNfeAutorizacao, TSchemaNFe::schNfe},
    {"NfeRetAutorizacao", LayNfeRetAutorizacao, TSchemaNFe::schretEnviNFe},
    {"AdministrarCSCNFCe", LayAdministrarCSCNFCe, TSchemaNFe::schadmCscNFCe},
    {"NFeDistribuicaoDFe", LayDistDFeInt, TSchemaNFe::schdistDFeInt},
    {"EventoEPEC", LayNFCeEPEC, TSchemaNFe::scheventoEPEC},
    {"", LayNFeURLQRCode, TSchemaNFe::schErro},
    {"", LayURLConsultaNFe, TSchemaNFe::schErro},
    {"", LayURLConsultaNFCe, TSchemaNFe::schErro},
    {"NFCeListagemChaves", LayNFCeListagemChaves, TSchemaNFe::schnfceListagemChaves},
    {"NFCeDownloadXML", LayNFCeDownloadXML, TSchemaNFe::schnfceDownloadXML});
static_assert(NaOrdemDosValores(kLayOuts));

// The macro turns each listed enumerator into its own spelling plus its value, so schNfe becomes
// the pair "schNfe" and schNfe, and text and enum cannot drift apart.
constexpr auto kNomesSchema = [] {
    using enum TSchemaNFe;
#define KALVO_LINHA(nome) LinhaCodigo<TSchemaNFe>{#nome, nome},
    return std::to_array({KALVO_SCHEMAS_NFE(KALVO_LINHA)});
#undef KALVO_LINHA
}();
// The fixed size makes a change to the schema list fail here until the number is updated too.
static_assert(NaOrdemDosValores(kNomesSchema) && kNomesSchema.size() == 53);

// Covers event schemas only; schNfe, for instance, has no row. Since rows are found by searching,
// their order is free.
KALVO_TABELA_CODIGOS(kPrefixosEvento, TSchemaNFe,
    {"e110001", schCancGenerico}, {"e110110", schEnvCCe}, {"e110111", schcancNFe},
    {"e110112", schCancSubst}, {"e110140", schEnvEPEC}, {"e111500", schPedProrrog1},
    {"e111501", schPedProrrog2}, {"e111502", schCanPedProrrog1}, {"e111503", schCanPedProrrog2},
    {"e210200", schManifDestConfirmacao}, {"e210210", schManifDestCiencia},
    {"e210220", schManifDestDesconhecimento}, {"e210240", schManifDestOperNaoRealizada},
    {"e110130", schCompEntrega}, {"e110131", schCancCompEntrega},
    {"e110150", schAtorInteressadoNFe}, {"e110192", schInsucessoEntregaNFe},
    {"e110193", schCancInsucessoEntregaNFe}, {"e110750", schConcFinanceira},
    {"e110751", schCancConcFinanceira}, {"e112110", schPagIntegLibCredPresAdq},
    {"e112120", schImporALCZFM}, {"e112130", schPerecPerdaRouboFurtoTranspContratFornec},
    {"e112140", schFornecNaoRealizPagAntec}, {"e211110", schSolicApropCredPres},
    {"e211120", schDestItemConsPessoal}, {"e211124", schPerecPerdaRouboFurtoTranspContratAqu},
    {"e211128", schAceiteDebitoApuracaoNotaCredito}, {"e211130", schImobilizacaoItem},
    {"e211140", schSolicApropCredCombustivel}, {"e211150", schSolicApropCredBensServicos},
    {"e212110", schManifPedTransfCredIBSSucessao}, {"e212120", schManifPedTransfCredCBSSucessao},
    {"e112150", schAtualizacaoDataPrevisaoEntrega}, {"e110300", schevVincPgto});

} // namespace

QString LayOutParaServico(TLayOut layout)
{
    return BuscarCodigoPorValor(layout, kLayOuts);
}

// Not a full inverse of LayOutParaServico: one name yields one layout, so RecepcaoEvento cannot
// lead back to each of the three layouts that share it.
TLayOut ServicoParaLayOut(bool& ok, const QString& servico)
{
    return BuscarValorPorCodigo(ok, servico, kLayOuts);
}

TSchemaNFe LayOutParaSchemaNFe(TLayOut layout)
{
    // The unsigned cast turns a negative value into a huge one, so the single comparison below
    // covers both ends. LayNfeInutilizacao is 3 and reads the fourth row, schInutNFe; a value past
    // the table gives schErro.
    const auto i = static_cast<std::size_t>(layout);
    return i < kLayOuts.size() ? kLayOuts[i].schema : TSchemaNFe::schErro;
}

QString SchemaNFeParaTexto(TSchemaNFe schema)
{
    // Drops the three letters "sch", so schconsReciNFe gives "consReciNFe". This relies on
    // enumerator names keeping that prefix.
    return CodigoNaPosicao(kNomesSchema, schema).mid(3);
}

QString SchemaEventoParaTexto(TSchemaNFe schema)
{
    // Gives the event code with its leading e, for example "e110110" for schEnvCCe.
    return BuscarCodigoPorValor(schema, kPrefixosEvento);
}

} // namespace kalvo::nfe
