#pragma once

// The elements of the document's groups, each described once: the writer takes id, size,
// format and description from its row, the reader loops over the rows. Internal to the model.

#include "base/Currency.h"

#include <QDate>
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
struct TIPI;
struct TPIS;
struct TPISST;
struct TCOFINS;
struct TCOFINSST;
struct TISSQNtot;
struct TTransp;
struct TTransporta;
struct TretTransp;
struct TPlaca;
struct TVolCollectionItem;
struct TLacresCollectionItem;
struct TMedCollectionItem;
struct TArmaCollectionItem;
struct TComb;
struct TCIDE;
struct Tencerrante;
struct TorigCombCollectionItem;
struct TICMSComb;
struct TICMSInter;
struct TICMSCons;
struct TveicProd;
struct TDICollectionItem;
struct TAdiCollectionItem;
struct TdetExportCollectionItem;
struct TRastroCollectionItem;

namespace campos {

// How a value is written; a rate takes the writer's decimals and size for its layout.
// Digitos is a text written as it stands that must hold only digits.
enum class TFormato : std::uint8_t { Taxa, Dec2, Dec4, Texto, Inteiro, Dec3, Data, Digitos };

// An enumeration member and its code pair.
template <class T>
struct TCodigo {
    QString (*paraCodigo)(const T&) = nullptr;
    void (*deCodigo)(T&, const QString&) = nullptr;
    explicit operator bool() const { return paraCodigo != nullptr; }
};

// One element of a group; exactly one of valor, texto, inteiro, data and codigo is set.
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
    QDate T::*data = nullptr;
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

// A row by the kind of its member, for the tables of the row units.
template <class T>
constexpr TCampo<T> Linha(const char* tag, const char* id, TFormato f, int min, int max, int ocorrencias,
                          Currency T::*m, const char* descricao, double desde = 0)
{
    TCampo<T> c{tag, id, f, min, max, descricao};
    c.valor = m;
    c.ocorrencias = ocorrencias;
    c.desde = desde;
    return c;
}
template <class T>
constexpr TCampo<T> Linha(const char* tag, const char* id, TFormato f, int min, int max, int ocorrencias, QString T::*m,
                          const char* descricao, double desde = 0)
{
    TCampo<T> c{tag, id, f, min, max, descricao};
    c.texto = m;
    c.ocorrencias = ocorrencias;
    c.desde = desde;
    return c;
}
template <class T>
constexpr TCampo<T> Linha(const char* tag, const char* id, TFormato f, int min, int max, int ocorrencias, int T::*m,
                          const char* descricao, double desde = 0)
{
    TCampo<T> c{tag, id, f, min, max, descricao};
    c.inteiro = m;
    c.ocorrencias = ocorrencias;
    c.desde = desde;
    return c;
}
template <class T>
constexpr TCampo<T> Linha(const char* tag, const char* id, TFormato f, int min, int max, int ocorrencias, QDate T::*m,
                          const char* descricao, double desde = 0)
{
    TCampo<T> c{tag, id, f, min, max, descricao};
    c.data = m;
    c.ocorrencias = ocorrencias;
    c.desde = desde;
    return c;
}
template <class T>
constexpr TCampo<T> Linha(const char* tag, const char* id, TFormato f, int min, int max, int ocorrencias,
                          TCodigo<T> codigo, const char* descricao, double desde = 0)
{
    TCampo<T> c{tag, id, f, min, max, descricao};
    c.codigo = codigo;
    c.ocorrencias = ocorrencias;
    c.desde = desde;
    return c;
}

// Reads one row into `grupo`; `ler` has the reader's Valor, Inteiro and Texto of one element by
// tag, and Data where a table has dates.
template <class T, class Leitor>
void LerLinha(const TCampo<T>& c, T& grupo, const Leitor& ler)
{
    if (c.valor)
        grupo.*c.valor = ler.Valor(c.tag);
    else if (c.inteiro)
        grupo.*c.inteiro = ler.Inteiro(c.tag);
    else if (c.texto)
        grupo.*c.texto = ler.Texto(c.tag);
    else if (c.codigo)
        c.codigo.deCodigo(grupo, ler.Texto(c.tag));
    else if constexpr (requires { ler.Data(c.tag); }) {
        if (c.data)
            grupo.*c.data = ler.Data(c.tag);
    }
}

// Reads every row of the table into `grupo`.
template <class T, class Leitor>
void Ler(std::span<const TCampo<T>> tabela, T& grupo, const Leitor& ler)
{
    for (const TCampo<T>& c : tabela)
        LerLinha(c, grupo, ler);
}

// Inner ICMS groups of an item, by name; one list for writer and reader.
std::span<const char* const> GruposICMS();

std::span<const TCampo<TICMS>> ICMS();
std::span<const TCampo<TICMSTot>> ICMSTot();
std::span<const TCampo<TretTrib>> retTrib();
std::span<const TCampo<TII>> II();
std::span<const TCampo<TICMSUFDest>> ICMSUFDest();
std::span<const TCampo<TISSQN>> ISSQN();

// The PIS and COFINS groups and their substitution groups share one order of rows: vBC, rate,
// qBCProd, vAliqProd, value, and the indicator of the substitution groups; PIS and COFINS put
// their CST before them. Each sub-group holds the rows of its form.
enum TLinhaContribuicao : std::uint8_t { lcBC, lcTaxa, lcQBCProd, lcAliqProd, lcValor, lcIndicador };
std::span<const TCampo<TPIS>> PIS();
std::span<const TCampo<TCOFINS>> COFINS();
std::span<const TCampo<TPISST>> PISST();
std::span<const TCampo<TCOFINSST>> COFINSST();
// IPI: the rows of the group itself and those of its taxed sub-group (the CST first, which is
// also the only row of the untaxed one).
std::span<const TCampo<TIPI>> IPI();
std::span<const TCampo<TIPI>> IPITrib();
std::span<const TCampo<TISSQNtot>> ISSQNtot();

// Transport.
std::span<const TCampo<TTransp>> transp();
std::span<const TCampo<TTransporta>> transporta(); // without CNPJ or CPF
std::span<const TCampo<TretTransp>> retTransp();
std::span<const TCampo<TPlaca>> veicTransp();
std::span<const TCampo<TPlaca>> reboque();
std::span<const TCampo<TVolCollectionItem>> vol();
std::span<const TCampo<TLacresCollectionItem>> lacres();

// The product's own groups.
std::span<const TCampo<TDICollectionItem>> DI(); // without CNPJ or CPF
std::span<const TCampo<TAdiCollectionItem>> adi();
std::span<const TCampo<TdetExportCollectionItem>> detExport();
std::span<const TCampo<TdetExportCollectionItem>> exportInd();
std::span<const TCampo<TRastroCollectionItem>> rastro();
std::span<const TCampo<TveicProd>> veicProd();
std::span<const TCampo<TMedCollectionItem>> med();
std::span<const TCampo<TArmaCollectionItem>> arma();
std::span<const TCampo<TComb>> comb();
std::span<const TCampo<TCIDE>> CIDE();
std::span<const TCampo<Tencerrante>> encerrante();
std::span<const TCampo<TorigCombCollectionItem>> origComb();
std::span<const TCampo<TICMSComb>> ICMSComb();
std::span<const TCampo<TICMSInter>> ICMSInter();
std::span<const TCampo<TICMSCons>> ICMSCons();

} // namespace campos
} // namespace kalvo::nfe
