#pragma once

// The bases of the PIX API records and lists. A record writes itself into a JSON object under
// its object name (or into the object itself when the name is empty) and leaves itself out
// entirely while empty; reading clears first, and an absent or null key reads as empty.

#include "payments/pix/api/EKvPixException.h"

#include <QString>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <variant>
#include <vector>

class QDate;
class QDateTime;

namespace kalvo {
class Currency;
class TIniFile;
} // namespace kalvo

namespace kalvo::pix {

class TKvPIXDataHora;

// One plain key of a record: its JSON name, the field behind it and when it is written. A record
// that lists its keys (TKvPIXSchema::Campos) gets Clear, IsEmpty, writing, reading and copying of
// them from the base, so a key is one row rather than a line in each of those.
struct TKvPIXCampo {
    // "If set" leaves a cleared field out (a date-time: a null one); "always" writes it cleared
    // too (a null date-time as the zero date); the other two are for numbers and money.
    enum TEscrita { escSeDefinido, escSempre, escSePositivo, escSeNaoNegativo };
    // Money read by the tolerant rule rather than the standard one.
    struct TTolerante {
        Currency* campo;
    };
    // An enumeration kept as its JSON text; ordinal 0 is the empty text. Built by CampoEnumPIX.
    struct TEnum {
        void* campo;
        QString (*ParaTexto)(const void* campo);
        void (*DeTexto)(void* campo, const QString& texto);
    };
    // An enumeration written as its ordinal number. Built by CampoOrdinalPIX.
    struct TOrdinal {
        void* campo;
        int (*Ler)(const void* campo);
        void (*Gravar)(void* campo, qint64 ordinal);
    };
    // Texts are read as they are, integers as numbers, money by the standard rule, dates as
    // "yyyy-mm-dd"; date-times keep their bias, a QDateTime has none (written with "Z", read
    // with its designator ignored).
    using TValor = std::variant<QString*, int*, qint64*, Currency*, TTolerante, QDate*, TKvPIXDataHora*, QDateTime*,
                                TEnum, TOrdinal>;

    const char* chave;
    TValor valor;
    TEscrita escrita = escSeDefinido;
    // Rank when reading, for the records that read in another order than they write.
    int leitura = 0;
};
using TKvPIXCampos = std::vector<TKvPIXCampo>;

// An enumeration field seen through its pair of text conversions.
template <auto ParaTexto, auto DeTexto, class E>
TKvPIXCampo::TEnum CampoEnumPIX(E& campo)
{
    return {&campo, [](const void* c) { return ParaTexto(*static_cast<const E*>(c)); },
            [](void* c, const QString& t) { *static_cast<E*>(c) = DeTexto(t); }};
}

template <class E>
TKvPIXCampo::TOrdinal CampoOrdinalPIX(E& campo)
{
    return {&campo, [](const void* c) { return int(*static_cast<const E*>(c)); },
            [](void* c, qint64 n) { *static_cast<E*>(c) = E(n); }};
}

class TKvPIXSchema {
public:
    // A concrete record creates its sub-records and lists here and calls Clear; the base cannot
    // (its Clear is the not-implemented one).
    explicit TKvPIXSchema(const QString& ObjectName = {});
    virtual ~TKvPIXSchema();
    TKvPIXSchema(const TKvPIXSchema&) = delete;
    TKvPIXSchema& operator=(const TKvPIXSchema&) = delete;

    const QString& ObjectName() const { return objectName_; }
    // Identifier setters enforce the central bank's rules only when set.
    bool IsBacen() const { return isBacen_; }
    void SetIsBacen(bool valor) { isBacen_ = valor; }

    // Compact JSON; an empty record gives "{}".
    virtual QString AsJSON() const;
    // Clears, then reads the text (empty counts as "{}"); a text that is no JSON object raises
    // EKvPixException and leaves the record cleared.
    virtual void SetAsJSON(const QString& texto);

    // Without a key table the base raises "Método %s não implementado para Classe %s" for
    // these four (AssignSchema always); with one, Clear, writing and reading go by the table.
    virtual void AssignSchema(const TKvPIXSchema& Source);
    virtual void Clear();
    // Without a key table the base is never empty, so a record that does not say is always
    // written; with one, empty while every field of the table is cleared.
    virtual bool IsEmpty() const;

    void WriteToJSon(nlohmann::ordered_json& AJSon) const;
    void ReadFromJSon(const nlohmann::ordered_json& AJSon);

    // The charge records' INI reading: INI text when it holds "[", "]" and "=", else the name
    // of an INI file. Does not clear first and always answers false.
    bool LoadFromIni(const QString& aIniStr);

    // The record's class name without namespaces, for the not-implemented message.
    QString NomeDaClasse() const;

protected:
    virtual void DoWriteToJSon(nlohmann::ordered_json& AJSon) const;
    virtual void DoReadFromJSon(const nlohmann::ordered_json& AJSon);
    // The record's plain keys in writing order, bound to this object's fields; none by default.
    virtual TKvPIXCampos Campos();
    // Copies the fields of the key table from a record of the same class (or one derived from
    // it, whose table starts with the same keys).
    void CopiarCampos(const TKvPIXSchema& Source);
    // Reads the record's keys from the INI; the base reads nothing.
    virtual void DoLoadFromIni(const TIniFile& ini);
    [[noreturn]] void NaoImplementado(const char* metodo) const;

private:
    // The table of a const record, only ever read through.
    TKvPIXCampos CamposLidos() const { return const_cast<TKvPIXSchema*>(this)->Campos(); }

    QString objectName_;
    bool isBacen_ = false;
};

// A list of records, owning its elements, written as a JSON array under its array name.
class TKvPIXSchemaArray {
public:
    explicit TKvPIXSchemaArray(const QString& ArrayName);
    virtual ~TKvPIXSchemaArray();
    TKvPIXSchemaArray(const TKvPIXSchemaArray&) = delete;
    TKvPIXSchemaArray& operator=(const TKvPIXSchemaArray&) = delete;

    const QString& ArrayName() const { return arrayName_; }
    int Count() const { return int(itens_.size()); }

    virtual void Clear();
    // Creates an element of the list's class and appends it; the base raises not-implemented.
    virtual TKvPIXSchema* NewSchema();
    virtual bool IsEmpty() const;
    virtual void Assign(const TKvPIXSchemaArray& Source);
    // Nothing is written for an empty list; an empty element is "{}".
    virtual void WriteToJSon(nlohmann::ordered_json& AJSon) const;
    virtual void ReadFromJSon(const nlohmann::ordered_json& AJSon);

    // An object holding the array under the array name; "{}" when the list is empty.
    QString AsJSON() const;
    void SetAsJSON(const QString& texto);

    TKvPIXSchema* Schema(int Index) const { return itens_.at(std::size_t(Index)).get(); }

protected:
    // Refuses, with the message given, every append past the maximum (Add, New and reading all
    // append); Insert places an element without it.
    void LimitarA(int maximo, const QString& mensagem);
    int AdicionarSchema(std::unique_ptr<TKvPIXSchema> elemento);
    void InserirSchema(int Index, std::unique_ptr<TKvPIXSchema> elemento);
    void TrocarSchema(int Index, std::unique_ptr<TKvPIXSchema> elemento);
    [[noreturn]] void NaoImplementado(const char* metodo) const;

private:
    QString arrayName_;
    std::vector<std::unique_ptr<TKvPIXSchema>> itens_;
    int limite_ = 0; // 0: none
    QString mensagemDoLimite_;
};

// A typed list of T (a record class whose constructor takes the object name).
template <class T>
class TKvPIXSchemaLista : public TKvPIXSchemaArray {
public:
    using TKvPIXSchemaArray::TKvPIXSchemaArray;

    T* Items(int Index) const { return static_cast<T*>(Schema(Index)); }
    // Replaces the element at Index; the one replaced is freed.
    void SetItems(int Index, std::unique_ptr<T> elemento) { TrocarSchema(Index, std::move(elemento)); }
    int Add(std::unique_ptr<T> elemento) { return AdicionarSchema(std::move(elemento)); }
    void Insert(int Index, std::unique_ptr<T> elemento) { InserirSchema(Index, std::move(elemento)); }
    T* New()
    {
        auto elemento = std::make_unique<T>(QString());
        T* p = elemento.get();
        Add(std::move(elemento));
        return p;
    }
    TKvPIXSchema* NewSchema() override { return New(); }
};

} // namespace kalvo::pix
