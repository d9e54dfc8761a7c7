/*
 * Moves PIX records and lists between C++ fields and JSON text. A record hands out a table of
 * keys, each bound to one of its fields; clearing, testing for emptiness, writing, reading and
 * copying walk that table and act by the field's kind. SetAsJSON parses text under size and
 * nesting limits and passes the object to ReadFromJSon, which picks the part under the object
 * name; AsJSON goes the other way through WriteToJSon. A list gets its elements from NewSchema and
 * lets each one read or write itself.
 */
#include "payments/pix/api/KvPIXBase.h"

#include "base/IniFile.h"
#include "base/JsonDeFora.h"
#include "payments/pix/api/KvPIXDataHora.h"
#include "payments/pix/api/KvPIXJson.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <nlohmann/json.hpp>
#include <typeinfo>

namespace kalvo::pix {

using nlohmann::ordered_json;

namespace {

// Keeps what follows the last "::", so "kalvo::pix::TKvPIXSchema" gives "TKvPIXSchema". When
// demangling fails, the raw type name is used instead.
QString NomeSemNamespace(const std::type_info& tipo)
{
    int estado = 0;
    // __cxa_demangle allocates its result with malloc, so it must be released with free and not
    // with delete.
    std::unique_ptr<char, void (*)(void*)> limpo(abi::__cxa_demangle(tipo.name(), nullptr, nullptr, &estado),
                                                 std::free);
    const QString nome = QString::fromLatin1(estado == 0 && limpo ? limpo.get() : tipo.name());
    const qsizetype fim = nome.lastIndexOf(QLatin1String("::"));
    return fim < 0 ? nome : nome.mid(fim + 2);
}

[[noreturn]] void MetodoNaoImplementado(const char* metodo, const QString& classe)
{
    throw EKvPixException(
        QStringLiteral("Método %1 não implementado para Classe %2").arg(QLatin1String(metodo), classe));
}

// Blank text gives an empty object; text over a limit, malformed JSON and JSON that is not an
// object leave as EKvPixException, so callers have one type to catch.
ordered_json ObjetoDoTexto(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return ordered_json::object();
    const std::string utf8 = texto.toStdString();
    // Measured in UTF-8 bytes and before parsing, so an oversized text never reaches the parser.
    // The shift by 20 turns bytes into MiB for the message.
    if (utf8.size() > kTamanhoJSON)
        throw EKvPixException(QStringLiteral("JSON inválido: maior que %1 MiB").arg(kTamanhoJSON >> 20));
    ordered_json j;
    try {
        j = ordered_json::parse(utf8, LimitarNiveisJSON<ordered_json>);
    } catch (const ordered_json::exception& e) {
        throw EKvPixException(QStringLiteral("JSON inválido: %1").arg(QString::fromUtf8(e.what())));
    } catch (const EJsonFundoDemais&) {
        throw EKvPixException(QStringLiteral("JSON inválido: mais de %1 níveis de aninhamento").arg(kNiveisJSON));
    }
    if (!j.is_object())
        throw EKvPixException(QStringLiteral("JSON inválido: o texto não é um objeto"));
    return j;
}

// Without an indent, dump writes a single line, and ordered_json keeps keys in insertion order, so
// the order of a key table is the order in the text.
QString TextoCompacto(const ordered_json& j)
{
    return QString::fromStdString(j.dump());
}

// A name the system could never open: empty, or with a control or a reserved character.
bool NomeDeArquivoValido(const QString& nome)
{
    if (nome.trimmed().isEmpty())
        return false;
    for (QChar c : nome)
        if (c.unicode() < 32 || QStringLiteral("\"<>|?*").contains(c))
            return false;
    return true;
}

// The content test comes before the file test, so a path holding all three characters, such as
// "a[1]=b.ini", is taken as INI text and not opened.
TIniFile AbrirIniPIX(const QString& aIniStr)
{
    if (aIniStr.contains(QLatin1Char('[')) && aIniStr.contains(QLatin1Char(']'))
        && aIniStr.contains(QLatin1Char('='))) {
        TIniFile ini;
        QStringList linhas = aIniStr.split(QLatin1Char('\n'));
        // Splitting at "\n" leaves the "\r" of Windows line ends, which would otherwise stay at
        // the end of the lines.
        for (QString& l : linhas)
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
        ini.SetStrings(linhas);
        return ini;
    }
    // Tested before the disk, so a string that is neither INI text nor a possible name gets its
    // own message rather than the one for a file not found.
    if (!NomeDeArquivoValido(aIniStr))
        throw EKvPixException(QStringLiteral("String INI informada não é válida."));
    if (!QFileInfo(aIniStr).isFile())
        throw EKvPixException(QStringLiteral("Arquivo: %1 não encontrado.").arg(aIniStr));
    return TIniFile(aIniStr);
}

// The key-table rules, one per value kind.
template <class... F>
struct Casos : F... {
    using F::operator()...;
};
// Compilers without aggregate deduction (clang before 17) need the guide.
template <class... F>
Casos(F...) -> Casos<F...>;

// The variant holds pointers, so this changes the record's own fields. A kind added to TValor
// needs a branch here, or the visit does not compile. Enumerations are cleared through their own
// conversion of the empty text.
void LimparCampo(TKvPIXCampo::TValor& v)
{
    std::visit(Casos{[](QString* t) { t->clear(); }, [](int* n) { *n = 0; }, [](qint64* n) { *n = 0; },
                     [](Currency* m) { *m = {}; }, [](TKvPIXCampo::TTolerante& m) { *m.campo = {}; },
                     [](QDate* d) { *d = {}; }, [](TKvPIXDataHora* d) { *d = {}; }, [](QDateTime* d) { *d = {}; },
                     [](TKvPIXCampo::TEnum& e) { e.DeTexto(e.campo, {}); },
                     [](TKvPIXCampo::TOrdinal& e) { e.Gravar(e.campo, 0); }},
               v);
}

// Holds what Clear leaves (a date-time with its bias 0 too).
bool CampoLimpo(const TKvPIXCampo::TValor& v)
{
    // A TEnum is judged by its text and a TOrdinal by its number, since the field itself is only a
    // void pointer here.
    return std::visit(Casos{[](QString* t) { return t->isEmpty(); }, [](int* n) { return *n == 0; },
                            [](qint64* n) { return *n == 0; }, [](Currency* m) { return m->EhZero(); },
                            [](const TKvPIXCampo::TTolerante& m) { return m.campo->EhZero(); },
                            [](QDate* d) { return !d->isValid(); },
                            [](TKvPIXDataHora* d) { return *d == TKvPIXDataHora(); },
                            [](QDateTime* d) { return !d->isValid(); },
                            [](const TKvPIXCampo::TEnum& e) { return e.ParaTexto(e.campo).isEmpty(); },
                            [](const TKvPIXCampo::TOrdinal& e) { return e.Ler(e.campo) == 0; }},
                      v);
}

// The number a sign rule looks at; money by its sign.
qint64 Sinal(const TKvPIXCampo::TValor& v)
{
    // Kinds without a sign, such as texts and dates, fall to the last branch and answer 1, so they
    // pass both sign rules.
    return std::visit(Casos{[](int* n) { return qint64(*n); }, [](qint64* n) { return *n; },
                            [](Currency* m) {
                                // An amount of 0.50 gives 1; cut to a whole number it would give
                                // 0, and escSePositivo would leave the key out.
                                return qint64(*m > Currency() ? 1 : *m < Currency() ? -1 : 0);
                            },
                            [](const TKvPIXCampo::TTolerante& m) {
                                return qint64(*m.campo > Currency() ? 1 : *m.campo < Currency() ? -1 : 0);
                            },
                            [](const TKvPIXCampo::TOrdinal& e) { return qint64(e.Ler(e.campo)); },
                            [](const auto&) { return qint64(1); }},
                      v);
}

bool DeveEscrever(const TKvPIXCampo& c)
{
    switch (c.escrita) {
    case TKvPIXCampo::escSempre:
        return true;
    case TKvPIXCampo::escSePositivo:
        return Sinal(c.valor) > 0;
    case TKvPIXCampo::escSeNaoNegativo:
        return Sinal(c.valor) >= 0;
    case TKvPIXCampo::escSeDefinido:
        break;
    }
    // A date-time is asked for EhNulo instead of CampoLimpo: one that is null but still holds a
    // bias differs from a cleared one, yet must not be written.
    if (const auto* d = std::get_if<TKvPIXDataHora*>(&c.valor))
        return !(*d)->EhNulo();
    return !CampoLimpo(c.valor);
}

// Integers and ordinals are stored as JSON numbers and replace a value already under the key; an
// enumeration goes out as the text its ParaTexto gives.
void EscreverCampo(ordered_json& AJSon, const TKvPIXCampo& c)
{
    if (!DeveEscrever(c))
        return;
    std::visit(Casos{[&](QString* t) { EscreverTextoPIX(AJSon, c.chave, *t); }, [&](int* n) { AJSon[c.chave] = *n; },
                     [&](qint64* n) { AJSon[c.chave] = *n; },
                     [&](Currency* m) { EscreverValorPIX(AJSon, c.chave, *m); },
                     [&](const TKvPIXCampo::TTolerante& m) { EscreverValorPIX(AJSon, c.chave, *m.campo); },
                     [&](QDate* d) { EscreverDataPIX(AJSon, c.chave, *d); },
                     [&](TKvPIXDataHora* d) { EscreverDataHoraPIX(AJSon, c.chave, *d); },
                     [&](QDateTime* d) { EscreverTextoPIX(AJSon, c.chave, DataHoraParaTextoPIX(*d)); },
                     [&](const TKvPIXCampo::TEnum& e) { EscreverTextoPIX(AJSon, c.chave, e.ParaTexto(e.campo)); },
                     [&](const TKvPIXCampo::TOrdinal& e) { AJSon[c.chave] = e.Ler(e.campo); }},
               c.valor);
}

// Each branch assigns whatever its reading function returns, so an old value does not outlive an
// absent key. When one of these functions throws, the field keeps what it had.
void LerCampo(const ordered_json& AJSon, TKvPIXCampo& c)
{
    std::visit(Casos{[&](QString* t) { *t = LerTextoPIX(AJSon, c.chave); },
                     [&](int* n) { *n = LerInteiro32PIX(AJSon, c.chave); },
                     [&](qint64* n) { *n = LerInteiroPIX(AJSon, c.chave); },
                     [&](Currency* m) { *m = LerValorPIX(AJSon, c.chave); },
                     [&](TKvPIXCampo::TTolerante& m) { *m.campo = LerValorTolerantePIX(AJSon, c.chave); },
                     [&](QDate* d) { *d = LerDataPIX(AJSon, c.chave); },
                     [&](TKvPIXDataHora* d) { *d = LerDataHoraPIX(AJSon, c.chave); },
                     [&](QDateTime* d) { *d = LerDataHoraPIX(AJSon, c.chave).Relogio(); },
                     [&](TKvPIXCampo::TEnum& e) { e.DeTexto(e.campo, LerTextoPIX(AJSon, c.chave)); },
                     [&](TKvPIXCampo::TOrdinal& e) { e.Gravar(e.campo, LerInteiroPIX(AJSon, c.chave)); }},
               c.valor);
}

// The destination's kind chooses the branch, and std::get throws std::bad_variant_access when the
// source row holds another kind. Both rows must therefore describe the same key.
void CopiarCampo(TKvPIXCampo::TValor& destino, const TKvPIXCampo::TValor& origem)
{
    std::visit(Casos{[&](QString* t) { *t = *std::get<QString*>(origem); },
                     [&](int* n) { *n = *std::get<int*>(origem); }, [&](qint64* n) { *n = *std::get<qint64*>(origem); },
                     [&](Currency* m) { *m = *std::get<Currency*>(origem); },
                     [&](TKvPIXCampo::TTolerante& m) { *m.campo = *std::get<TKvPIXCampo::TTolerante>(origem).campo; },
                     [&](QDate* d) { *d = *std::get<QDate*>(origem); },
                     [&](TKvPIXDataHora* d) { *d = *std::get<TKvPIXDataHora*>(origem); },
                     [&](QDateTime* d) { *d = *std::get<QDateTime*>(origem); },
                     [&](TKvPIXCampo::TEnum& e) {
                         const auto& o = std::get<TKvPIXCampo::TEnum>(origem);
                         // Only the stored conversions know the type behind the void pointer, so
                         // the value travels as text.
                         e.DeTexto(e.campo, o.ParaTexto(o.campo));
                     },
                     [&](TKvPIXCampo::TOrdinal& e) {
                         const auto& o = std::get<TKvPIXCampo::TOrdinal>(origem);
                         e.Gravar(e.campo, o.Ler(o.campo));
                     }},
               destino);
}

} // namespace

TKvPIXSchema::TKvPIXSchema(const QString& ObjectName) : objectName_(ObjectName) {}

TKvPIXSchema::~TKvPIXSchema() = default;

QString TKvPIXSchema::NomeDaClasse() const
{
    // On a polymorphic object typeid gives the dynamic class, so a derived record shows its own
    // name; while the base constructor runs, it is still the base.
    return NomeSemNamespace(typeid(*this));
}

void TKvPIXSchema::NaoImplementado(const char* metodo) const
{
    MetodoNaoImplementado(metodo, NomeDaClasse());
}

QString TKvPIXSchema::AsJSON() const
{
    // With the object name "abc" a filled record gives {"abc":{...}}; without a name its keys
    // stand at the top level.
    ordered_json j = ordered_json::object();
    WriteToJSon(j);
    return TextoCompacto(j);
}

void TKvPIXSchema::SetAsJSON(const QString& texto)
{
    // ReadFromJSon clears too, but it is not reached when ObjetoDoTexto throws.
    Clear();
    ReadFromJSon(ObjetoDoTexto(texto));
}

void TKvPIXSchema::AssignSchema(const TKvPIXSchema&)
{
    // Raised even for a record with a key table. A record kept in a list that is copied with
    // Assign must override this; CopiarCampos does the part of the table.
    NaoImplementado("AssignSchema");
}

void TKvPIXSchema::Clear()
{
    // The table has no kind for sub-records or lists, so a record that owns some has to clear them
    // in its override.
    TKvPIXCampos campos = Campos();
    if (campos.empty())
        NaoImplementado("Clear");
    for (TKvPIXCampo& c : campos)
        LimparCampo(c.valor);
}

bool TKvPIXSchema::IsEmpty() const
{
    const TKvPIXCampos campos = CamposLidos();
    // all_of is true for an empty range; without the first test a record lacking a table would
    // count as empty and WriteToJSon would skip it.
    return !campos.empty()
           && std::all_of(campos.begin(), campos.end(), [](const TKvPIXCampo& c) { return CampoLimpo(c.valor); });
}

void TKvPIXSchema::DoWriteToJSon(ordered_json& AJSon) const
{
    const TKvPIXCampos campos = CamposLidos();
    if (campos.empty())
        NaoImplementado("DoWriteToJSon");
    for (const TKvPIXCampo& c : campos)
        EscreverCampo(AJSon, c);
}

void TKvPIXSchema::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXCampos campos = Campos();
    if (campos.empty())
        NaoImplementado("DoReadFromJSon");
    // Keys read before a failing one keep their values, so the reading order is the record's.
    std::stable_sort(campos.begin(), campos.end(),
                     [](const TKvPIXCampo& a, const TKvPIXCampo& b) { return a.leitura < b.leitura; });
    // The sort is stable, so equal ranks keep their table order: rows ranked 1, 0, 0 are read
    // second, third, first.
    for (TKvPIXCampo& c : campos)
        LerCampo(AJSon, c);
}

TKvPIXCampos TKvPIXSchema::Campos()
{
    return {};
}

void TKvPIXSchema::CopiarCampos(const TKvPIXSchema& Source)
{
    if (&Source == this)
        return;
    TKvPIXCampos destino = Campos();
    const TKvPIXCampos origem = Source.CamposLidos();
    // Rows are paired by position up to the shorter table: from a derived source with 5 rows into
    // a destination with 3, the first 3 are copied.
    for (std::size_t i = 0; i < destino.size() && i < origem.size(); ++i) {
        // Checked in debug builds only. In a release build a row out of step is noticed only when
        // its kind differs, so matching tables must keep their keys in the same places.
        Q_ASSERT(qstrcmp(destino[i].chave, origem[i].chave) == 0);
        CopiarCampo(destino[i].valor, origem[i].valor);
    }
}

void TKvPIXSchema::DoLoadFromIni(const TIniFile&) {}

void TKvPIXSchema::WriteToJSon(ordered_json& AJSon) const
{
    if (IsEmpty())
        return;
    if (objectName_.isEmpty()) {
        DoWriteToJSon(AJSon);
        return;
    }
    // Creates a null value when the name is absent. An object already there is kept and added to,
    // while a value of another kind is replaced below. A record that is not empty but whose rules
    // leave out each key still leaves "{}" here.
    ordered_json& alvo = AJSon[objectName_.toStdString()];
    if (!alvo.is_object())
        alvo = ordered_json::object();
    DoWriteToJSon(alvo);
}

void TKvPIXSchema::ReadFromJSon(const ordered_json& AJSon)
{
    Clear();
    if (objectName_.isEmpty()) {
        DoReadFromJSon(AJSon);
        return;
    }
    const auto it = AJSon.find(objectName_.toStdString());
    if (it == AJSon.end() || it->is_null()) {
        // An absent or null object is read as one without keys instead of being skipped, so an
        // override of DoReadFromJSon still runs.
        DoReadFromJSon(ordered_json::object());
        return;
    }
    if (!it->is_object())
        throw EKvPixException(QStringLiteral("JSON inválido: \"%1\" não é um objeto").arg(objectName_));
    DoReadFromJSon(*it);
}

bool TKvPIXSchema::LoadFromIni(const QString& aIniStr)
{
    DoLoadFromIni(AbrirIniPIX(aIniStr));
    // This is also the answer after a successful read; a bad name or a missing file shows only as
    // the exception from AbrirIniPIX.
    return false;
}

TKvPIXSchemaArray::TKvPIXSchemaArray(const QString& ArrayName) : arrayName_(ArrayName) {}

TKvPIXSchemaArray::~TKvPIXSchemaArray() = default;

void TKvPIXSchemaArray::NaoImplementado(const char* metodo) const
{
    MetodoNaoImplementado(metodo, NomeSemNamespace(typeid(*this)));
}

void TKvPIXSchemaArray::Clear()
{
    // Destroys the elements, so pointers obtained from Schema or NewSchema no longer hold. The
    // limit set by LimitarA stays.
    itens_.clear();
}

TKvPIXSchema* TKvPIXSchemaArray::NewSchema()
{
    // NaoImplementado does not return, which is why no value follows.
    NaoImplementado("NewSchema");
}

bool TKvPIXSchemaArray::IsEmpty() const
{
    return itens_.empty();
}

void TKvPIXSchemaArray::Assign(const TKvPIXSchemaArray& Source)
{
    // Without this, assigning a list to itself would clear the source before the copy.
    if (&Source == this)
        return;
    Clear();
    // Each copy is a new element of this list's class filled by AssignSchema, so nothing is shared
    // with the source. An exception partway leaves the list partly filled.
    for (const auto& origem : Source.itens_)
        NewSchema()->AssignSchema(*origem);
}

void TKvPIXSchemaArray::WriteToJSon(ordered_json& AJSon) const
{
    if (itens_.empty())
        return;
    ordered_json lista = ordered_json::array();
    for (const auto& elemento : itens_) {
        // Starts as an object because an empty element writes nothing of itself; it would
        // otherwise appear in the array as null.
        ordered_json objeto = ordered_json::object();
        elemento->WriteToJSon(objeto);
        lista.push_back(std::move(objeto));
    }
    // The array replaces whatever stood under the name, unlike a record, which adds to an existing
    // object.
    AJSon[arrayName_.toStdString()] = std::move(lista);
}

void TKvPIXSchemaArray::ReadFromJSon(const ordered_json& AJSon)
{
    Clear();
    const auto it = AJSon.find(arrayName_.toStdString());
    if (it == AJSon.end() || it->is_null())
        return;
    if (!it->is_array())
        throw EKvPixException(QStringLiteral("JSON inválido: \"%1\" não é uma lista").arg(arrayName_));
    for (const ordered_json& objeto : *it) {
        if (!objeto.is_object())
            throw EKvPixException(
                QStringLiteral("JSON inválido: um elemento de \"%1\" não é um objeto").arg(arrayName_));
        // The element is appended before it is read, so when one raises, it and those before it
        // remain in the list. TKvPIXSchemaLista::New passes an empty object name, so the keys are
        // expected directly in the array's object.
        NewSchema()->ReadFromJSon(objeto);
    }
}

QString TKvPIXSchemaArray::AsJSON() const
{
    ordered_json j = ordered_json::object();
    WriteToJSon(j);
    return TextoCompacto(j);
}

void TKvPIXSchemaArray::SetAsJSON(const QString& texto)
{
    Clear();
    ReadFromJSon(ObjetoDoTexto(texto));
}

void TKvPIXSchemaArray::LimitarA(int maximo, const QString& mensagem)
{
    // A maximum of 0 or less means no limit. Elements already present are not removed; the limit
    // is looked at on the next append.
    limite_ = maximo;
    mensagemDoLimite_ = mensagem;
}

int TKvPIXSchemaArray::AdicionarSchema(std::unique_ptr<TKvPIXSchema> elemento)
{
    // Compared before appending: with a maximum of 50, the 51st append finds Count() at 50 and
    // raises. The refused element is freed, since this method owns it by then.
    if (limite_ > 0 && Count() >= limite_)
        throw EKvPixException(mensagemDoLimite_);
    itens_.push_back(std::move(elemento));
    return int(itens_.size()) - 1;
}

void TKvPIXSchemaArray::InserirSchema(int Index, std::unique_ptr<TKvPIXSchema> elemento)
{
    // The position is held between 0 and Count(): in a list of 3, index -1 inserts at the front
    // and 9 at the end.
    itens_.insert(itens_.begin() + qBound(0, Index, Count()), std::move(elemento));
}

void TKvPIXSchemaArray::TrocarSchema(int Index, std::unique_ptr<TKvPIXSchema> elemento)
{
    // at() throws std::out_of_range for an index past the end, and for a negative one too, which
    // becomes a huge unsigned number.
    itens_.at(std::size_t(Index)) = std::move(elemento);
}

} // namespace kalvo::pix
