/*
 * Maps the boleto enumerations to their names and back, and a collection type to its bank number.
 * A constexpr table holds the pairs of one enumeration, TabelaDe links the type to its table, and
 * three function templates search or list that table. The templates are defined here and
 * instantiated explicitly for the listed types. A new enumeration therefore needs a table, a
 * KV_TABELA line and a KV_INSTANCIAR line.
 */
#include "people/boleto/KvBoletoTipos.h"

#include <array>
#include <utility>

namespace kalvo {

namespace {

// N must match the number of pairs. Too many do not compile, but too few leave value-initialised
// pairs at the end, which NomesDaEnumeracao would list as empty names.
template <typename E, size_t N>
using Tabela = std::array<std::pair<E, const char*>, N>;

// The texts are what ValorDoNome accepts, so changing one means names saved or typed in the old
// form are no longer recognised.
constexpr Tabela<TKvTipoCobranca, 14> kCobrancas{{
    {cobNenhum, "cobNenhum"},
    {cobBancoC6, "cobBancoC6"},
    {cobBancoInter, "cobBancoInter"},
    {cobBTGPactual, "cobBTGPactual"},
    {cobBancoCora, "cobBancoCora"},
    {cobBancoAsaas, "cobBancoAsaas"},
    {cobBancoDoBrasil, "cobBancoDoBrasil"},
    {cobBancoDoBrasilAPI, "cobBancoDoBrasilAPI"},
    {cobBancoDoBrasilWS, "cobBancoDoBrasilWS"},
    {cobBancoob, "cobBancoob"},
    {cobBancoSicoob, "cobBancoSicoob"},
    {cobItau, "cobItau"},
    {cobSantander, "cobSantander"},
    {cobSicred, "cobSicred"},
}};
// Indexed by the enumerator's numeric value, not searched, so its order must follow the
// enumeration. Several types can share a bank: 1 appears three times and 756 twice.
constexpr std::array<int, 14> kNumeros{0, 336, 77, 208, 403, 461, 1, 1, 1, 756, 756, 341, 33, 748};

constexpr Tabela<TKvBolLayOut, 11> kLayouts{{
    {lPadrao, "lPadrao"},
    {lCarne, "lCarne"},
    {lFatura, "lFatura"},
    {lPadraoEntrega, "lPadraoEntrega"},
    {lReciboTopo, "lReciboTopo"},
    {lPadraoEntrega2, "lPadraoEntrega2"},
    {lFaturaDetal, "lFaturaDetal"},
    {lTermica80mm, "lTermica80mm"},
    {lPadraoPIX, "lPadraoPIX"},
    {lPrestaServicos, "lPrestaServicos"},
    {lCarneA5, "lCarneA5"},
}};
constexpr Tabela<TKvLayoutRemessa, 2> kRemessas{{{c240, "c240"}, {c400, "c400"}}};
constexpr Tabela<TKvTipoAmbienteWS, 3> kAmbientes{
    {{tawsProducao, "tawsProducao"}, {tawsHomologacao, "tawsHomologacao"}, {tawsSandBox, "tawsSandBox"}}};
constexpr Tabela<TKvOperacao, 2> kOperacoes{{{tpInclui, "tpInclui"}, {tpBaixa, "tpBaixa"}}};
constexpr Tabela<TKvNivelLog, 2> kNiveis{{{logNenhum, "logNenhum"}, {logSimples, "logSimples"}}};
constexpr Tabela<TKvPessoa, 2> kPessoas{{{pFisica, "pFisica"}, {pJuridica, "pJuridica"}}};
constexpr Tabela<TKvAceite, 2> kAceites{{{atSim, "atSim"}, {atNao, "atNao"}}};
constexpr Tabela<TKvResponEmissao, 2> kEmissoes{{{tbCliEmite, "tbCliEmite"}, {tbBancoEmite, "tbBancoEmite"}}};
constexpr Tabela<TKvCodigoMulta, 2> kMultas{{{cmValorFixo, "cmValorFixo"}, {cmPercentual, "cmPercentual"}}};
constexpr Tabela<TKvCodigoJuros, 2> kJuros{{{cjIsento, "cjIsento"}, {cjTaxaMensal, "cjTaxaMensal"}}};
constexpr Tabela<TKvTipoDiasIntrucao, 2> kDias{{{diCorridos, "diCorridos"}, {diUteis, "diUteis"}}};
constexpr Tabela<TKvOcorrencia, 2> kOcorrencias{
    {{toRemessaRegistrar, "toRemessaRegistrar"}, {toRemessaBaixar, "toRemessaBaixar"}}};
constexpr Tabela<TKvTipoPagamento, 2> kPagamentos{{{tpAceita_Qualquer_Valor, "tpAceita_Qualquer_Valor"},
                                                   {tpNao_Aceita_Valor_Divergente, "tpNao_Aceita_Valor_Divergente"}}};

// Left without a definition, so using a type that has no table fails at compile time instead of
// returning an empty result.
template <typename E>
struct TabelaDe;
// The specialisation holds a reference to the table, so nothing is copied.
#define KV_TABELA(E, t)                                                                                                \
    template <>                                                                                                        \
    struct TabelaDe<E> {                                                                                               \
        static constexpr const auto& valores = t;                                                                      \
    };
KV_TABELA(TKvTipoCobranca, kCobrancas)
KV_TABELA(TKvBolLayOut, kLayouts)
KV_TABELA(TKvLayoutRemessa, kRemessas)
KV_TABELA(TKvTipoAmbienteWS, kAmbientes)
KV_TABELA(TKvOperacao, kOperacoes)
KV_TABELA(TKvNivelLog, kNiveis)
KV_TABELA(TKvPessoa, kPessoas)
KV_TABELA(TKvAceite, kAceites)
KV_TABELA(TKvResponEmissao, kEmissoes)
KV_TABELA(TKvCodigoMulta, kMultas)
KV_TABELA(TKvCodigoJuros, kJuros)
KV_TABELA(TKvTipoDiasIntrucao, kDias)
KV_TABELA(TKvOcorrencia, kOcorrencias)
KV_TABELA(TKvTipoPagamento, kPagamentos)
#undef KV_TABELA

} // namespace

template <typename E>
QString NomeDoValor(E valor)
{
    // A linear search, enough for tables of at most 14 entries. A value outside the table, such as
    // a number cast to the enumeration, gives a null string.
    for (const auto& [v, nome] : TabelaDe<E>::valores)
        if (v == valor)
            return QString::fromLatin1(nome);
    return {};
}

// Surrounding spaces are ignored but case counts: " lCarne " is found and "lcarne" gives nullopt.
// The caller has to handle nullopt, since no default is chosen here.
template <typename E>
std::optional<E> ValorDoNome(const QString& nome)
{
    const QString n = nome.trimmed();
    for (const auto& [v, texto] : TabelaDe<E>::valores)
        if (n == QLatin1String(texto))
            return v;
    return std::nullopt;
}

template <typename E>
QStringList NomesDaEnumeracao()
{
    QStringList nomes;
    // Names come out in table order, so reordering a table reorders the list.
    for (const auto& par : TabelaDe<E>::valores)
        nomes << QString::fromLatin1(par.second);
    return nomes;
}

// The template bodies are visible in this source alone, so other sources can link just to the
// types instantiated here; one left out shows up as an unresolved symbol at link time.
#define KV_INSTANCIAR(E)                                                                                               \
    template QString NomeDoValor<E>(E);                                                                                \
    template std::optional<E> ValorDoNome<E>(const QString&);                                                          \
    template QStringList NomesDaEnumeracao<E>();
KV_INSTANCIAR(TKvTipoCobranca)
KV_INSTANCIAR(TKvBolLayOut)
KV_INSTANCIAR(TKvLayoutRemessa)
KV_INSTANCIAR(TKvTipoAmbienteWS)
KV_INSTANCIAR(TKvOperacao)
KV_INSTANCIAR(TKvNivelLog)
KV_INSTANCIAR(TKvPessoa)
KV_INSTANCIAR(TKvAceite)
KV_INSTANCIAR(TKvResponEmissao)
KV_INSTANCIAR(TKvCodigoMulta)
KV_INSTANCIAR(TKvCodigoJuros)
KV_INSTANCIAR(TKvTipoDiasIntrucao)
KV_INSTANCIAR(TKvOcorrencia)
KV_INSTANCIAR(TKvTipoPagamento)
#undef KV_INSTANCIAR

int NumeroDoBanco(TKvTipoCobranca tipo)
{
    // The cast turns a negative value into a very large one, so a single comparison rejects both
    // ends. An unknown type gives 0, the same number the table's first entry has.
    const size_t i = size_t(tipo);
    return i < kNumeros.size() ? kNumeros[i] : 0;
}

} // namespace kalvo
