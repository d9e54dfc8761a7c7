#pragma once

// The elements of the document's groups, each described once: the writer takes id, size,
// format and description from its row, the reader loops over the rows. Internal to the model.

#include "base/Currency.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>

namespace kalvo::nfe {

struct TICMS;
struct TICMSTot;
struct TretTrib;
struct TII;
struct TICMSUFDest;
struct TISSQN;

namespace campos {

// How a value is written; a rate takes the writer's decimals and size for its layout.
enum class TFormato : std::uint8_t { Taxa, Dec2, Dec4, Texto, Inteiro };

// An enumeration member and its code pair.
template <class T>
struct TCodigo {
    QString (*paraCodigo)(const T&) = nullptr;
    void (*deCodigo)(T&, const QString&) = nullptr;
    explicit operator bool() const { return paraCodigo != nullptr; }
};

// One element of a group; exactly one of valor, texto, inteiro and codigo is set.
template <class T>
struct TCampo {
    const char* tag;
    const char* id;
    TFormato formato;
    int min;
    int max;
    const char* descricao;
    Currency T::*valor = nullptr;
    QString T::*texto = nullptr;
    TCodigo<T> codigo = {};
    double desde = 0;    // first layout that has it; 0 for all
    int ocorrencias = 0; // 1: written even at zero
    int T::*inteiro = nullptr;
};

// The code pair of `membro` through the conversions of its type; those that report through a
// flag ignore it, as the reader always did.
template <auto membro, auto paraCodigo, auto deCodigo, class T, class E>
constexpr TCodigo<T> CodigoDe(E T::*)
{
    return {[](const T& t) { return paraCodigo(t.*membro); },
            [](T& t, const QString& codigo) {
                if constexpr (std::is_invocable_v<decltype(deCodigo), const QString&>) {
                    t.*membro = deCodigo(codigo);
                } else {
                    bool ok = false;
                    t.*membro = deCodigo(ok, codigo);
                }
            }};
}
template <auto membro, auto paraCodigo, auto deCodigo>
constexpr auto Codigo()
{
    return CodigoDe<membro, paraCodigo, deCodigo>(membro);
}

// The row of `tag`; every tag the writer asks for is in its table.
template <class T>
const TCampo<T>& Campo(std::span<const TCampo<T>> tabela, const char* tag)
{
    for (const TCampo<T>& c : tabela)
        if (std::strcmp(c.tag, tag) == 0)
            return c;
    std::abort();
}

// Reads every row of the table into `grupo`; `ler` has the reader's Valor, Inteiro and Texto of one
// element by tag.
template <class T, class Leitor>
void Ler(std::span<const TCampo<T>> tabela, T& grupo, const Leitor& ler)
{
    for (const TCampo<T>& c : tabela) {
        if (c.valor)
            grupo.*c.valor = ler.Valor(c.tag);
        else if (c.inteiro)
            grupo.*c.inteiro = ler.Inteiro(c.tag);
        else if (c.texto)
            grupo.*c.texto = ler.Texto(c.tag);
        else if (c.codigo)
            c.codigo.deCodigo(grupo, ler.Texto(c.tag));
    }
}

// Inner ICMS groups of an item, by name; one list for writer and reader.
std::span<const char* const> GruposICMS();

std::span<const TCampo<TICMS>> ICMS();
std::span<const TCampo<TICMSTot>> ICMSTot();
std::span<const TCampo<TretTrib>> retTrib();
std::span<const TCampo<TII>> II();
std::span<const TCampo<TICMSUFDest>> ICMSUFDest();
std::span<const TCampo<TISSQN>> ISSQN();

} // namespace campos
} // namespace kalvo::nfe
