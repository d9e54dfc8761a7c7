#pragma once

#include <QLatin1String>
#include <QString>
#include <array>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

// Code tables of the fiscal documents: each enumeration has one constant table of rows (the
// code a document carries and the value it stands for, sometimes with more columns), and
// these routines read any of them.
namespace kalvo {

// Codes are ASCII; other texts of a row are UTF-8.
template <typename E>
struct LinhaCodigo {
    const char* codigo;
    E valor;
};

// A row with one more text: a description, a symbol, a name.
template <typename E>
struct LinhaCodigoTexto {
    const char* codigo;
    E valor;
    const char* texto;
};

// Declares the constant table `nome` of `Linha` rows, whose values are written without their
// enumeration's name: KALVO_TABELA(kT, LinhaCodigo<TModal>, TModal, {"01", mdRodoviario}, ...).
#define KALVO_TABELA(nome, Linha, Enum, ...)                                                   \
    constexpr auto nome = [] {                                                                 \
        using enum Enum;                                                                       \
        return std::to_array<Linha>({__VA_ARGS__});                                            \
    }()
#define KALVO_TABELA_CODIGOS(nome, Enum, ...)                                                  \
    KALVO_TABELA(nome, ::kalvo::LinhaCodigo<Enum>, Enum, __VA_ARGS__)

template <typename Tabela>
using LinhaDe = std::remove_cvref_t<decltype(*std::begin(std::declval<const Tabela&>()))>;
template <typename Tabela>
using ValorDe = decltype(LinhaDe<Tabela>::valor);

namespace detalhe {

inline bool MesmoCodigo(const QString& texto, const char* codigo, Qt::CaseSensitivity cs)
{
    return texto.compare(QLatin1String(codigo), cs) == 0;
}

// Raises EKvException "Valor string inválido para <tipo>: <codigo>".
[[noreturn]] void ValorStringInvalido(const char* tipo, const QString& codigo);

// Code to value without regard to case; no match gives the first row's value and false.
template <typename Tabela>
ValorDe<Tabela> BuscarValor(bool& ok, const QString& texto, const Tabela& tabela, bool ultimoVence)
{
    ok = false;
    ValorDe<Tabela> valor = std::begin(tabela)->valor;
    for (const auto& linha : tabela) {
        if (!MesmoCodigo(texto, linha.codigo, Qt::CaseInsensitive))
            continue;
        valor = linha.valor;
        ok = true;
        if (!ultimoVence)
            break;
    }
    return valor;
}

} // namespace detalhe

// Row i holds the value of ordinal i, so the table can be indexed by the value.
template <typename Tabela>
constexpr bool NaOrdemDosValores(const Tabela& tabela)
{
    std::size_t i = 0;
    for (const auto& linha : tabela)
        if (static_cast<std::size_t>(linha.valor) != i++)
            return false;
    return true;
}

// A column of the row at the value's position; empty for an ordinal outside the table.
template <typename Tabela, typename Campo>
QString TextoNaPosicao(const Tabela& tabela, ValorDe<Tabela> valor, Campo LinhaDe<Tabela>::*campo)
{
    const auto i = static_cast<std::size_t>(valor);
    return i < std::size(tabela) ? QString::fromUtf8(std::begin(tabela)[i].*campo) : QString();
}

// Strict family: the code at the value's position.
template <typename Tabela>
QString CodigoNaPosicao(const Tabela& tabela, ValorDe<Tabela> valor)
{
    return TextoNaPosicao(tabela, valor, &LinhaDe<Tabela>::codigo);
}

// Strict family: exact comparison (case and blanks count), first equal row; false leaves
// `valor` untouched.
template <typename Tabela>
bool TentarCodigoExato(const Tabela& tabela, const QString& codigo, ValorDe<Tabela>& valor)
{
    for (const auto& linha : tabela) {
        if (detalhe::MesmoCodigo(codigo, linha.codigo, Qt::CaseSensitive)) {
            valor = linha.valor;
            return true;
        }
    }
    return false;
}

template <typename Tabela>
ValorDe<Tabela> CodigoEstrito(const char* tipo, const Tabela& tabela, const QString& codigo)
{
    ValorDe<Tabela> valor{};
    if (!TentarCodigoExato(tabela, codigo, valor))
        detalhe::ValorStringInvalido(tipo, codigo);
    return valor;
}

// Flag family, code to value: compared without regard to case and without trimming, the
// first equal row wins; no equal row gives the first row's value with `ok` false.
template <typename Tabela>
ValorDe<Tabela> BuscarValorPorCodigo(bool& ok, const QString& texto, const Tabela& tabela)
{
    return detalhe::BuscarValor(ok, texto, tabela, false);
}

// Flag family, value to code: the last row holding the value wins; none gives "".
template <typename Tabela>
QString BuscarCodigoPorValor(ValorDe<Tabela> valor, const Tabela& tabela)
{
    const char* codigo = "";
    for (const auto& linha : tabela)
        if (linha.valor == valor)
            codigo = linha.codigo;
    return QString::fromUtf8(codigo);
}

} // namespace kalvo

// Definitions of the named conversions of one enumeration over its table.
#define KALVO_PARA_CODIGO(Nome, Tipo, tabela)                                                    \
    QString Nome##ParaCodigo(Tipo valor) { return ::kalvo::CodigoNaPosicao(tabela, valor); }
#define KALVO_TENTAR_CODIGO_PARA(Nome, Tipo, tabela)                                             \
    bool TentarCodigoPara##Nome(const QString& codigo, Tipo& valor)                              \
    {                                                                                            \
        return ::kalvo::TentarCodigoExato(tabela, codigo, valor);                                \
    }
#define KALVO_CODIGO_PARA(Nome, Tipo, tabela, nomeTipo)                                          \
    Tipo CodigoPara##Nome(const QString& codigo)                                                 \
    {                                                                                            \
        return ::kalvo::CodigoEstrito(nomeTipo, tabela, codigo);                                 \
    }
// Flag form: `ler` is the code-to-value lookup of the family (first or last match).
#define KALVO_CONVERSAO_FLAG(Nome, Tipo, tabela, ler)                                            \
    QString Nome##ParaCodigo(Tipo valor) { return ::kalvo::BuscarCodigoPorValor(valor, tabela); } \
    Tipo CodigoPara##Nome(bool& ok, const QString& codigo) { return ler(ok, codigo, tabela); }
