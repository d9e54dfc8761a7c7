/*
 * Converts enumeration values to codes and back over constant tables, some defined here and others
 * from the tabelas namespace. Each KALVO_PAR line generates both directions for one table: writing
 * goes through BuscarCodigoPorValor and reading through Ler. In both the last matching row wins,
 * so row order decides the result when a code or value repeats. CSTIcmsParaCodigo and
 * TipoEventoParaNome first filter out the values listed here, then hand the rest to their
 * namesakes in kalvo.
 */
#include "dfe/codes/dfeConversao.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeTabelas.h"

#include <algorithm>

namespace kalvo::dfeConversao {

namespace {

using namespace tabelas;

template <typename E, std::size_t N>
constexpr bool Contem(const E (&lista)[N], E valor)
{
    return std::find(std::begin(lista), std::end(lista), valor) != std::end(lista);
}

// The plain ICMS CSTs that this family does not know.
constexpr TCSTIcms kCSTIcmsSemPar[] = {
    TCSTIcms::cst01, TCSTIcms::cst12, TCSTIcms::cst13, TCSTIcms::cst14,
    TCSTIcms::cst21, TCSTIcms::cst72, TCSTIcms::cst73, TCSTIcms::cst74,
};

constexpr auto kCSTIcmsInterno = [] {
    // The size assumes that each excluded value has exactly one row in kCSTIcms: 35 rows less 8
    // leave 27. A value without a row would push `n` past the array, which constant evaluation
    // rejects; a value with two would leave a blank row at the end.
    std::array<LinhaCodigo<TCSTIcms>, kCSTIcms.size() - std::size(kCSTIcmsSemPar)> tabela{};
    std::size_t n = 0;
    for (const LinhaCSTIcms& linha : kCSTIcms)
        if (!Contem(kCSTIcmsSemPar, linha.valor))
            tabela[n++] = {linha.codigo, linha.valor};
    return tabela;
}();
static_assert(kCSTIcmsInterno.size() == 27);

constexpr TKvTipoEvento kEventosSemNome[] = {
    TKvTipoEvento::teComprEntrega, TKvTipoEvento::teCancComprEntrega,
    TKvTipoEvento::teInclusaoDFe, TKvTipoEvento::teAutorizadoSubstituicao,
    TKvTipoEvento::teAutorizadoAjuste, TKvTipoEvento::teLiberacaoPrazoCancelado,
    TKvTipoEvento::tePagamentoOperacao, TKvTipoEvento::teConfirmaServMDFe,
    TKvTipoEvento::teAlteracaoPagtoServMDFe, TKvTipoEvento::teInsucessoEntregaNFe,
    TKvTipoEvento::teCancInsucessoEntregaNFe,
};

// Two rows hold RTRegimeNormal and their order matters: the search by value keeps the last, so "3"
// is written, while the first row makes RTRegimeNormal the value returned, with `ok` false, for an
// unknown code such as "2".
KALVO_TABELA_CODIGOS(kRegTrib, TRegTrib,
    {"0", RTRegimeNormal}, {"1", RTSimplesNacional}, {"3", RTRegimeNormal});

KALVO_TABELA_CODIGOS(kRegTribISSQNCFe, TRegTribISSQN,
    {"0", RTISSNenhum}, {"1", RTISSMicroempresaMunicipal}, {"2", RTISSEstimativa},
    {"3", RTISSSociedadeProfissionais}, {"4", RTISSCooperativa}, {"5", RTISSMEI},
    {"6", RTISSMEEPP});

KALVO_TABELA_CODIGOS(kIndRatISSQN, TindRatISSQN, {"S", irSim}, {"N", irNao});

KALVO_TABELA_CODIGOS(kIndRegra, TindRegra, {"A", irArredondamento}, {"T", irTruncamento});

KALVO_TABELA(kCodigosMP, LinhaCodigoTexto<TCodigoMP>, TCodigoMP,
    {"01", mpDinheiro, "Dinheiro"}, {"02", mpCheque, "Cheque"},
    {"03", mpCartaodeCredito, "Cartão de Crédito"}, {"04", mpCartaodeDebito, "Cartão de Débito"},
    {"05", mpCreditoLoja, "Crédito Loja"}, {"10", mpValeAlimentacao, "Vale Alimentação"},
    {"11", mpValeRefeicao, "Vale Refeição"}, {"12", mpValePresente, "Vale Presente"},
    {"13", mpValeCombustivel, "Vale Combustível"}, {"15", mpBoletoBancario, "Boleto Bancário"},
    {"16", mpDepositoBancario, "Depósito Bancário"},
    {"17", mpPagamentoInstantaneo, "Pagamento Instantâneo (PIX)"},
    {"18", mpTransfBancario, "Transferência Bancária"},
    {"19", mpProgramaFidelidade, "Programa de Fidelidade"},
    {"90", mpSemPagamento, "Sem Pagamento"}, {"99", mpOutros, "Outros"});
// CodigoMPParaDescricao indexes this table by ordinal, so a row out of enumeration order would
// give another value's description. "10" sits in the sixth row because mpValeAlimentacao has
// ordinal 5.
static_assert(NaOrdemDosValores(kCodigosMP));

// IBGE codes of the federative units; the abbreviation is the row's code.
constexpr LinhaCodigo<int> kUFs[] = {
    {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
    {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
    {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
    {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53},
};

// Qualified so that argument-dependent lookup does not also find the first-match routine.
template <typename Tabela>
ValorDe<Tabela> Ler(bool& ok, const QString& codigo, const Tabela& tabela)
{
    return dfeConversao::BuscarValorPorCodigo(ok, codigo, tabela);
}

} // namespace

#define KALVO_PAR(Nome, Tipo, tabela) KALVO_CONVERSAO_FLAG(Nome, Tipo, tabela, Ler)

KALVO_PAR(TipoAmbiente, TKvTipoAmbiente, kTipoAmbiente)
KALVO_PAR(OrigemMercadoria, TOrigemMercadoria, kOrigemMercadoria)
KALVO_PAR(CSOSNIcms, TCSOSNIcms, kCSOSNIcms)
KALVO_PAR(CSTPis, TCSTPis, kCSTPis)
KALVO_PAR(CSTCofins, TCSTCofins, kCSTCofins)
KALVO_PAR(RegTrib, TRegTrib, kRegTrib)
KALVO_PAR(RegTribISSQN, TRegTribISSQN, kRegTribISSQNCFe)
KALVO_PAR(IndRatISSQN, TindRatISSQN, kIndRatISSQN)
KALVO_PAR(IndRegra, TindRegra, kIndRegra)
KALVO_PAR(IndIncentivo, TindIncentivo, kIndIncentivo)

QString TipoEmissaoParaCodigo(TKvTipoEmissao valor)
{
    return BuscarCodigoPorValor(valor, kTipoEmissao);
}

QString CSTIcmsParaCodigo(TCSTIcms valor)
{
    // The kalvo:: prefix reaches the other family's function instead of this one. That function
    // decides the text written, while reading uses the codes of kCSTIcmsInterno, so a code written
    // here need not read back as the same value.
    return Contem(kCSTIcmsSemPar, valor) ? QString() : kalvo::CSTIcmsParaCodigo(valor);
}

TCSTIcms CodigoParaCSTIcms(bool& ok, const QString& codigo)
{
    return Ler(ok, codigo, kCSTIcmsInterno);
}

QString TipoEventoParaNome(TKvTipoEvento valor)
{
    // An empty name makes GetPathDownloadEvento add no folder for the event.
    return Contem(kEventosSemNome, valor) ? QString() : kalvo::TipoEventoParaNome(valor);
}

QString CodigoMPParaTexto(TCodigoMP valor)
{
    return BuscarCodigoPorValor(valor, kCodigosMP);
}

TCodigoMP TextoParaCodigoMP(bool& ok, const QString& codigo)
{
    // Test `ok` before using the result: "14" has no row and gives mpDinheiro, the first value.
    return Ler(ok, codigo, kCodigosMP);
}

QString CodigoMPParaDescricao(TCodigoMP valor)
{
    return TextoNaPosicao(kCodigosMP, valor, &LinhaCodigoTexto<TCodigoMP>::texto);
}

QString CodigoUFParaSigla(int codigo)
{
    return BuscarCodigoPorValor(codigo, kUFs);
}

} // namespace kalvo::dfeConversao
