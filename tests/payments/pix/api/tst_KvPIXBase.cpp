/*
 * Exercises TKvPIXSchema, the base of the PIX records, through small records defined here. Some
 * write and read their keys by hand, some only describe them in a table returned by Campos, and
 * two leave methods out to reach the base's errors. Fields are set and compared with AsJSON to
 * check writing, and SetAsJSON is followed by a look at the fields or by AsJSON to check reading.
 * Failures are expected as EKvPixException, whose message TextoDaFalha hands back, empty when
 * nothing was thrown.
 */
#include "payments/pix/api/KvPIXBase.h"

#include "base/IniFile.h"
#include "payments/pix/api/KvPIXJson.h"
#include "payments/pix/api/KvPIXTipos.h"
#include "TextoDaFalha.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace kalvo;
using namespace kalvo::pix;
using nlohmann::ordered_json;

namespace {

QString U(const char* t)
{
    return QString::fromUtf8(t);
}
// Takes a decimal comma, while the JSON texts in these tests mostly use a dot; "1234,5" here is
// "1234.50" there.
Currency V(const char* t)
{
    return Currency::FromString(QString::fromUtf8(t));
}

// A small record of each shape the PIX records take.
class TDevedorTeste : public TKvPIXSchema {
public:
    // The name decides where the fields go: with "devedor" they are wrapped under that key, with
    // an empty name they are written at the root. Clear runs this class's own version, since
    // virtual calls in a constructor do not go further down.
    explicit TDevedorTeste(const QString& nome) : TKvPIXSchema(nome) { Clear(); }
    QString nome;
    Currency valor;
    void Clear() override
    {
        nome.clear();
        valor = {};
    }
    // An empty record is not written at all, so this has to look at each field that DoWriteToJSon
    // writes; a field left out here would be lost whenever it is the only one set.
    bool IsEmpty() const override { return nome.isEmpty() && valor.EhZero(); }

protected:
    void DoWriteToJSon(ordered_json& j) const override
    {
        if (!nome.isEmpty())
            EscreverTextoPIX(j, "nome", nome);
        if (!valor.EhZero())
            EscreverValorPIX(j, "valor", valor);
    }
    // Each field is assigned even when its key is absent, so it ends up empty instead of keeping
    // an old value.
    void DoReadFromJSon(const ordered_json& j) override
    {
        nome = LerTextoPIX(j, "nome");
        valor = LerValorPIX(j, "valor");
    }
};

class TPixTeste : public TKvPIXSchema {
public:
    explicit TPixTeste(const QString& nome) : TKvPIXSchema(nome) { Clear(); }
    QString endToEndId;
    TKvPIXDataHora horario;
    void Clear() override
    {
        endToEndId.clear();
        horario = {};
    }
    bool IsEmpty() const override { return endToEndId.isEmpty() && horario.EhNulo(); }
    // A record of another class is ignored without an error; the base's own version raises "não
    // implementado".
    void AssignSchema(const TKvPIXSchema& origem) override
    {
        if (const auto* o = dynamic_cast<const TPixTeste*>(&origem)) {
            endToEndId = o->endToEndId;
            horario = o->horario;
        }
    }

protected:
    void DoWriteToJSon(ordered_json& j) const override
    {
        if (!endToEndId.isEmpty())
            EscreverTextoPIX(j, "endToEndId", endToEndId);
        if (!horario.EhNulo())
            EscreverDataHoraPIX(j, "horario", horario);
    }
    void DoReadFromJSon(const ordered_json& j) override
    {
        endToEndId = LerTextoPIX(j, "endToEndId");
        horario = LerDataHoraPIX(j, "horario");
    }
};

class TCobTeste : public TKvPIXSchema {
public:
    TCobTeste() : TKvPIXSchema(QString()) { Clear(); }
    QString txid;
    Currency original; // read tolerantly
    TKvPIXStatusCobranca status = stcNENHUM;
    // The sub-record and the list carry their own key names, so the parent hands them its own
    // object and they find their place in it.
    TDevedorTeste devedor{QStringLiteral("devedor")};
    TKvPIXSchemaLista<TPixTeste> pix{QStringLiteral("pix")};
    // Shows what DoLoadFromIni read. It is not a JSON field, so Clear and IsEmpty leave it out.
    QString lidoDoIni;

    void Clear() override
    {
        txid.clear();
        original = {};
        status = stcNENHUM;
        devedor.Clear();
        pix.Clear();
    }
    bool IsEmpty() const override
    {
        return txid.isEmpty() && original.EhZero() && status == stcNENHUM && devedor.IsEmpty() && pix.IsEmpty();
    }

protected:
    void DoWriteToJSon(ordered_json& j) const override
    {
        if (!txid.isEmpty())
            EscreverTextoPIX(j, "txid", txid);
        if (!original.EhZero())
            EscreverValorPIX(j, "original", original);
        if (status != stcNENHUM)
            EscreverTextoPIX(j, "status", StatusCobrancaParaTexto(status));
        // No check is needed here, since an empty sub-record or list adds no key. The order of
        // these calls is the order of the keys in the text, because ordered_json keeps insertion
        // order.
        devedor.WriteToJSon(j);
        pix.WriteToJSon(j);
    }
    void DoReadFromJSon(const ordered_json& j) override
    {
        txid = LerTextoPIX(j, "txid");
        original = LerValorTolerantePIX(j, "original");
        // An unknown status becomes stcNENHUM instead of raising an error, and so is not written
        // back.
        status = TextoParaStatusCobranca(LerTextoPIX(j, "status"));
        devedor.ReadFromJSon(j);
        pix.ReadFromJSon(j);
    }
    // "padrao" is the default, so finding it in lidoDoIni means the INI was read but had no such
    // section or key.
    void DoLoadFromIni(const TIniFile& ini) override { lidoDoIni = ini.ReadString(U("Cob"), U("txid"), U("padrao")); }
};

// A record of plain keys only, one of each kind and write rule, reading "obs" first and
// "criacao" last.
class TTabelaTeste : public TKvPIXSchema {
public:
    TTabelaTeste() : TKvPIXSchema(QString()) { Clear(); }
    QString nome;
    int quantidade = 0;
    qint64 id = 0;
    TKvPIXTipoCobranca tipo = tcoNenhuma;
    TKvPIXDataHora criacao;
    TKvPIXDataHora horario;
    QString obs;
    void Assign(const TTabelaTeste& origem) { CopiarCampos(origem); }

protected:
    // The table alone drives clearing, the empty check, reading, writing and copying; the class
    // overrides none of them. Its entries point at this object's own members, so they are valid
    // only while the object lives. escSempre writes the key even when the field is cleared, once
    // the record itself is not empty. The last number moves a key in the reading order only: -1
    // before the others, 1 after them.
    TKvPIXCampos Campos() override
    {
        return {{"nome", &nome, TKvPIXCampo::escSempre},
                {"quantidade", &quantidade, TKvPIXCampo::escSempre},
                {"id", &id},
                {"tipo", CampoEnumPIX<TipoCobrancaParaTexto, TextoParaTipoCobranca>(tipo)},
                {"criacao", &criacao, TKvPIXCampo::escSeDefinido, 1},
                {"horario", &horario, TKvPIXCampo::escSempre},
                {"obs", &obs, TKvPIXCampo::escSeDefinido, -1}};
    }
};

// The number and money rules of the key table.
class TValoresTeste : public TKvPIXSchema {
public:
    TValoresTeste() : TKvPIXSchema(QString()) { Clear(); }
    TKvPIXStatusCobranca modo = stcNENHUM; // as its ordinal
    Currency perc;
    int dias = 0;
    Currency recebido; // tolerant
    QDate vencimento;

protected:
    // Each entry has its own write rule: perc only above zero, dias from zero up. recebido reads
    // money tolerantly, while perc uses the strict reading and raises an error on bad text.
    TKvPIXCampos Campos() override
    {
        return {{"modo", CampoOrdinalPIX(modo)},
                {"perc", &perc, TKvPIXCampo::escSePositivo},
                {"dias", &dias, TKvPIXCampo::escSeNaoNegativo},
                {"recebido", TKvPIXCampo::TTolerante{&recebido}},
                {"vencimento", &vencimento}};
    }
};

// Overrides nothing: every default answers for itself.
class TRegistroCru : public TKvPIXSchema {};
// Only Clear and IsEmpty: reading and writing are still the base's.
class TRegistroSemLeitura : public TKvPIXSchema {
public:
    // Needed because SetAsJSON clears before it reads; without it the base's Clear would fail
    // first and the error would name the wrong method.
    void Clear() override {}
    bool IsEmpty() const override { return false; }
};

} // namespace

TEST(EsquemaPix, VazioNaoEscreveChave)
{
    TCobTeste cob;
    EXPECT_EQ(cob.AsJSON(), U("{}"));
    cob.txid = U("abc");
    EXPECT_EQ(cob.AsJSON(), U(R"({"txid":"abc"})"));
    // A list with one blank element is not an empty list, so the key appears and the element shows
    // as {}.
    cob.pix.New();
    EXPECT_EQ(cob.AsJSON(), U(R"({"txid":"abc","pix":[{}]})"));
    cob.devedor.nome = U("Fulano");
    cob.pix.Items(0)->endToEndId = U("E1");
    cob.pix.New()->endToEndId = U("E2");
    // keys keep the order they were written in, not the alphabet's
    EXPECT_EQ(cob.AsJSON(),
              U(R"({"txid":"abc","devedor":{"nome":"Fulano"},"pix":[{"endToEndId":"E1"},{"endToEndId":"E2"}]})"));
    // A sub-record with a name goes under its key; into an object already there.
    ordered_json pai = ordered_json::parse(R"({"devedor":{"cpf":"1"}})");
    // The existing "devedor" object is extended, not replaced: its "cpf" stays and "nome" is
    // added.
    cob.devedor.WriteToJSon(pai);
    EXPECT_EQ(pai.dump(), R"({"devedor":{"cpf":"1","nome":"Fulano"}})");
    // Written on its own, a named record still comes wrapped under its key.
    EXPECT_EQ(cob.devedor.AsJSON(), U(R"({"devedor":{"nome":"Fulano"}})"));
    EXPECT_EQ(cob.pix.AsJSON(), U(R"({"pix":[{"endToEndId":"E1"},{"endToEndId":"E2"}]})"));
    cob.pix.Clear();
    EXPECT_EQ(cob.pix.AsJSON(), U("{}"));
}

TEST(EsquemaPix, LeituraLimpa)
{
    TCobTeste cob;
    // Every field is filled first, so that anything a later reading fails to clear shows up in the
    // comparison.
    const QString cheio = U(R"({"txid":"abc","original":"1.00","devedor":{"nome":"X"},"pix":[{"endToEndId":"E1"}]})");
    struct Caso {
        const char* json;
        const char* depois;
    };
    const Caso casos[] = {
        {R"({"txid":"t2"})", R"({"txid":"t2"})"},             // absent keys read as empty
        {R"({"txid":null,"devedor":null,"pix":null})", "{}"}, // null as absent
        {R"({"devedor":{},"pix":[]})", "{}"},
        {"", "{}"},
        {"  ", "{}"},
        {R"({"status":"COBV","txid":7})", R"({"txid":"7"})"}, // an unknown status is none
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.json);
        cob.SetAsJSON(cheio);
        // If the full text did not survive the round trip, the check after it would prove nothing,
        // so the test stops here.
        ASSERT_EQ(cob.AsJSON(), cheio);
        cob.SetAsJSON(U(c.json));
        EXPECT_EQ(cob.AsJSON(), U(c.depois));
    }
    // Covers a root that is no object, broken JSON, and values of the wrong type for a list, a
    // list element, a sub-record and a text field.
    for (const char* ruim : {"[1,2]", "\"texto\"", "{\"txid\":", "nada", R"({"pix":[1]})", R"({"pix":{"a":1}})",
                             R"({"devedor":"x"})", R"({"devedor":{"nome":{}}})"}) {
        SCOPED_TRACE(ruim);
        cob.SetAsJSON(cheio);
        EXPECT_FALSE(teste::TextoDaFalha<EKvPixException>([&] { cob.SetAsJSON(U(ruim)); }).isEmpty());
        if (QByteArray(ruim).startsWith("{\"pix\":[1"))
            continue; // elements read before the bad one stay
        // A failed reading does not bring the old content back: the record was cleared before and
        // stays empty.
        EXPECT_TRUE(cob.txid.isEmpty() && cob.devedor.IsEmpty() && cob.pix.IsEmpty());
    }
}

TEST(EsquemaPix, StatusDaCobranca)
{
    TCobTeste cob;
    // Blanks and letter case are ignored when reading, while writing uses the official spelling.
    cob.SetAsJSON(U(R"({"status":" concluida "})"));
    EXPECT_EQ(cob.status, stcCONCLUIDA);
    EXPECT_EQ(cob.AsJSON(), U(R"({"status":"CONCLUIDA"})"));
    cob.SetAsJSON(U(R"({"status":"PAGA"})"));
    EXPECT_EQ(cob.status, stcNENHUM);
    EXPECT_EQ(cob.AsJSON(), U("{}"));
}

TEST(EsquemaPix, DataHoraComFuso)
{
    // This is the wall clock as written in the text; the offset never shifts it, so each row below
    // shows 10:20:30.123.
    const QDateTime relogio(QDate(2024, 5, 1), QTime(10, 20, 30, 123), Qt::UTC);
    struct CasoEscrita {
        // Minutes to add to the local time to reach UTC, so the sign is the opposite of the one in
        // the text: 180 writes -03:00 and -330 writes +05:30.
        int bias;
        const char* texto;
    };
    const CasoEscrita escritas[] = {
        {0, "2024-05-01T10:20:30.123Z"},          {180, "2024-05-01T10:20:30.123-03:00"},
        {-330, "2024-05-01T10:20:30.123+05:30"},  {-90, "2024-05-01T10:20:30.123+01:30"},
        {BiasSemFuso, "2024-05-01T10:20:30.123"}, // read without a designator, written without one
    };
    for (const CasoEscrita& c : escritas) {
        SCOPED_TRACE(c.bias);
        TKvPIXDataHora dh(relogio, c.bias);
        EXPECT_EQ(dh.Texto(), U(c.texto));
        // Equality has to hold for the offset as well, including the mark for "no designator".
        EXPECT_EQ(TKvPIXDataHora::DeTexto(U(c.texto)), dh); // and back
        EXPECT_EQ(dh.TextoData(), U("2024-05-01"));
    }
    struct CasoLeitura {
        const char* texto;
        QTime hora;
        int bias;
    };
    // Fractions are read as decimals of a second: ".5" is 500 ms and ".123456" is cut to 123. A
    // lower-case "z" counts as UTC, and a date alone is midnight without a designator.
    const CasoLeitura leituras[] = {
        {"2024-05-01T10:20:30.123-03:00", QTime(10, 20, 30, 123), 180},
        {"2024-05-01T10:20:30Z", QTime(10, 20, 30), 0},
        {"2024-05-01T10:20:30-03:00", QTime(10, 20, 30), 180},
        {"2024-05-01T10:20:30", QTime(10, 20, 30), BiasSemFuso},
        {"2024-05-01T10:20:30.5+02:00", QTime(10, 20, 30, 500), -120},
        {"2024-05-01T10:20:30.123456z", QTime(10, 20, 30, 123), 0},
        {" 2024-05-01 ", QTime(0, 0), BiasSemFuso},
        {"2024-05-01Txx:20", QTime(0, 20), BiasSemFuso},
    };
    for (const CasoLeitura& c : leituras) {
        SCOPED_TRACE(c.texto);
        const TKvPIXDataHora dh = TKvPIXDataHora::DeTexto(U(c.texto));
        EXPECT_EQ(dh.Relogio().date(), QDate(2024, 5, 1));
        EXPECT_EQ(dh.Relogio().time(), c.hora);
        EXPECT_EQ(dh.Bias(), c.bias);
    }
    // Month 13, a two-digit year, a day with a letter, plain text and hour 25 are all refused.
    for (const char* ruim : {"2024-13-01T10:20:30Z", "24-05-01", "2024/05/0x", "abc", "2024-05-01T25:00:00Z"})
        EXPECT_FALSE(teste::TextoDaFalha<EKvPixException>([&] { TextoPIXParaDataHora(U(ruim)); }).isEmpty()) << ruim;
    // Blank text is not an error but a null value. Texto writes it as nothing, and TextoComZero as
    // the zero date, for keys that must always be present.
    EXPECT_TRUE(TKvPIXDataHora::DeTexto(U(" ")).EhNulo());
    EXPECT_EQ(TKvPIXDataHora().Texto(), QString());
    EXPECT_EQ(TKvPIXDataHora().TextoComZero(), U("1899-12-30T00:00:00.000Z"));
    EXPECT_EQ(DataHoraParaTextoPIX(relogio), U("2024-05-01T10:20:30.123Z"));

    // Through a record: an absent or empty key leaves the field null and unwritten.
    TPixTeste pix{QString()};
    pix.SetAsJSON(U(R"({"endToEndId":"E","horario":"2024-05-01T10:20:30"})"));
    // The missing designator survives the trip, but the milliseconds are always written, so ".000"
    // is added.
    EXPECT_EQ(pix.AsJSON(), U(R"({"endToEndId":"E","horario":"2024-05-01T10:20:30.000"})"));
    pix.SetAsJSON(U(R"({"endToEndId":"E","horario":""})"));
    EXPECT_TRUE(pix.horario.EhNulo());
    EXPECT_EQ(pix.AsJSON(), U(R"({"endToEndId":"E"})"));
}

TEST(EsquemaPix, Dinheiro)
{
    TDevedorTeste d{QString()};
    struct CasoEscrita {
        const char* valor;
        const char* json;
    };
    // Written money has a dot and two decimals, whatever the number: 0,1 becomes "0.10".
    for (const CasoEscrita& c :
         {CasoEscrita{"1234,5", R"({"valor":"1234.50"})"}, CasoEscrita{"-2,5", R"({"valor":"-2.50"})"},
          CasoEscrita{"0,1", R"({"valor":"0.10"})"}}) {
        d.valor = V(c.valor);
        EXPECT_EQ(d.AsJSON(), U(c.json));
    }
    struct CasoLeitura {
        const char* json;
        const char* valor;
    };
    // The strict reading takes a JSON number or a text with a dot, ignoring blanks around it. Four
    // decimals are kept and the rest rounded: 0.12345 becomes 0,1235.
    const CasoLeitura leituras[] = {
        {R"({"valor":10.5})", "10,5"},
        {R"({"valor":"10.50"})", "10,5"},
        {R"({"valor":10})", "10"},
        {R"({"valor":" -2.5 "})", "-2,5"},
        {R"({"valor":0.12345})", "0,1235"},
        {R"({"valor":null})", "0"},
        {"{}", "0"},
    };
    for (const CasoLeitura& c : leituras) {
        SCOPED_TRACE(c.json);
        d.SetAsJSON(U(c.json));
        EXPECT_EQ(d.valor, V(c.valor));
    }
    // A decimal comma, a boolean and a second dot are errors here. Only the first 15 characters of
    // the message are compared, which is exactly "Valor inválido " with its blank.
    for (const char* ruim : {R"({"valor":"10,50"})", R"({"valor":"abc"})", R"({"valor":true})", R"({"valor":"1.2.3"})"})
        EXPECT_EQ(teste::TextoDaFalha<EKvPixException>([&] { d.SetAsJSON(U(ruim)); }).left(15), U("Valor inválido "))
            << ruim;

    TCobTeste cob;
    // The tolerant reading accepts both separators and takes the last one as the decimal sign, so
    // "1.234,56" and "1,234.56" are the same amount. Text it can't read gives zero instead of an
    // error, and that holds for the whole text: "1,5x" is 0, not 1,5.
    const CasoLeitura tolerantes[] = {
        {R"({"original":"1,50"})", "1,5"},
        {R"({"original":"1.50"})", "1,5"},
        {R"({"original":"1.234,56"})", "1234,56"},
        {R"({"original":"1,234.56"})", "1234,56"},
        {R"({"original":" 7 "})", "7"},
        {R"({"original":2.25})", "2,25"},
        {R"({"original":"abc"})", "0"},
        {R"({"original":"1,5x"})", "0"},
        {R"({"original":""})", "0"},
    };
    for (const CasoLeitura& c : tolerantes) {
        SCOPED_TRACE(c.json);
        cob.SetAsJSON(U(c.json));
        EXPECT_EQ(cob.original, V(c.valor));
    }
}

TEST(EsquemaPix, OperacoesNaoImplementadas)
{
    // The message names the method and the real class of the object, so a record that lacks an
    // override can be found from the error alone.
    const QString msg = U("Método %1 não implementado para Classe %2");
    TRegistroCru cru;
    EXPECT_EQ(teste::TextoDaFalha<EKvPixException>([&] { cru.Clear(); }), msg.arg(U("Clear"), U("TRegistroCru")));
    EXPECT_EQ(teste::TextoDaFalha<EKvPixException>([&] { cru.AssignSchema(cru); }),
              msg.arg(U("AssignSchema"), U("TRegistroCru")));
    // never empty, so it is written, and its writer is the base's
    EXPECT_EQ(teste::TextoDaFalha<EKvPixException>([&] { (void)cru.AsJSON(); }),
              msg.arg(U("DoWriteToJSon"), U("TRegistroCru")));
    TRegistroSemLeitura semLeitura;
    EXPECT_EQ(teste::TextoDaFalha<EKvPixException>([&] { semLeitura.SetAsJSON(U("{}")); }),
              msg.arg(U("DoReadFromJSon"), U("TRegistroSemLeitura")));
    // The plain array does not know which class its elements have, so creating one fails until a
    // derived class supplies NewSchema.
    TKvPIXSchemaArray lista(U("itens"));
    EXPECT_EQ(teste::TextoDaFalha<EKvPixException>([&] { lista.SetAsJSON(U(R"({"itens":[{}]})")); }),
              msg.arg(U("NewSchema"), U("TKvPIXSchemaArray")));
    lista.SetAsJSON(U(R"({"outros":[{}]})")); // no element, nothing to create
    EXPECT_TRUE(lista.IsEmpty());
}

TEST(EsquemaPix, TabelaDeChaves)
{
    TTabelaTeste t;
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.AsJSON(), U("{}"));
    // one field set: the "always" keys come cleared, the "if set" ones stay out
    t.id = 5;
    // The keys "tipo", "criacao" and "obs" are missing because their fields are not set.
    EXPECT_EQ(t.AsJSON(), U(R"({"nome":"","quantidade":0,"id":5,"horario":"1899-12-30T00:00:00.000Z"})"));

    const QString cheio =
        U(R"({"nome":"N","quantidade":3,"id":9000000000,"tipo":"cobr",)"
          R"("criacao":"2024-05-01T10:20:30.123-03:00","horario":"2024-05-02T08:00:00.000Z","obs":"o"})");
    t.SetAsJSON(cheio);
    // The value does not fit 32 bits, so it proves the field is read as a 64-bit integer.
    EXPECT_EQ(t.id, 9000000000);
    EXPECT_EQ(t.tipo, tcoCobR);
    EXPECT_EQ(t.criacao.Bias(), 180);
    // "obs" is read first but still written last: the reading order does not touch the order of
    // the text.
    EXPECT_EQ(t.AsJSON(), cheio);

    TTabelaTeste copia;
    copia.Assign(t);
    EXPECT_EQ(copia.AsJSON(), cheio);
    t.Clear();
    EXPECT_TRUE(t.IsEmpty()) << t.AsJSON().toStdString();
    EXPECT_EQ(t.tipo, tcoNenhuma);
    EXPECT_EQ(copia.AsJSON(), cheio); // the copy holds its own values
    // Copying a cleared record clears the target too, so nothing of the old values remains.
    copia.Assign(t);
    EXPECT_TRUE(copia.IsEmpty());
}

TEST(EsquemaPix, TabelaRegrasDeNumeroEValor)
{
    struct Caso {
        const char* perc;
        int dias;
        const char* json;
    };
    // With modo set the record is written, and the two rules show at zero: perc 0 is left out and
    // dias 0 is written. At -1 both are left out.
    const Caso casos[] = {
        {"0", 0, R"({"modo":2,"dias":0})"},
        {"-1", -1, R"({"modo":2})"},
        {"0,01", 5, R"({"modo":2,"perc":"0.01","dias":5})"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.json);
        TValoresTeste t;
        t.modo = stcCONCLUIDA;
        t.perc = V(c.perc);
        t.dias = c.dias;
        EXPECT_EQ(t.AsJSON(), U(c.json));
    }
    // a negative day count is not cleared, so it keeps the record from being empty
    TValoresTeste t;
    t.dias = -1;
    EXPECT_FALSE(t.IsEmpty());
    // The record is not empty, yet its only set field has a rule that refuses negatives, so the
    // text is an empty object.
    EXPECT_EQ(t.AsJSON(), U("{}"));

    t.SetAsJSON(U(R"({"modo":3,"perc":"2.5","recebido":"1.234,56","vencimento":"2025-03-10"})"));
    EXPECT_EQ(t.modo, stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    EXPECT_EQ(t.recebido, V("1234,56"));
    // "dias" was absent from the text, was read as 0 and is therefore written as 0. Both amounts
    // come out with a dot and two decimals.
    EXPECT_EQ(t.AsJSON(), U(R"({"modo":3,"perc":"2.50","dias":0,"recebido":"1234.56","vencimento":"2025-03-10"})"));
    EXPECT_THROW(t.SetAsJSON(U(R"({"perc":"abc"})")), EKvPixException); // standard money is strict
    // The same bad text that raises an error in "perc" only gives zero in "recebido", and the
    // record counts as empty.
    t.SetAsJSON(U(R"({"recebido":"abc"})"));
    EXPECT_TRUE(t.IsEmpty());
}

TEST(EsquemaPix, TabelaLidaNaOrdemDoRegistro)
{
    // a bad "horario" stops the reading: what the record reads before it stays, "criacao"
    // (read last although written before) is not reached
    TTabelaTeste t;
    EXPECT_THROW(t.SetAsJSON(U(R"({"nome":"N","tipo":"cob","criacao":"2024-05-01T10:00:00Z",)"
                               R"("horario":"20x4-05-02T08:00:00Z","obs":"o"})")),
                 EKvPixException);
    // "obs" comes after the bad key in the text but was read anyway: the order comes from the
    // record's table, not from the JSON.
    EXPECT_EQ(t.obs, U("o"));
    EXPECT_EQ(t.nome, U("N"));
    EXPECT_EQ(t.tipo, tcoCob);
    EXPECT_TRUE(t.criacao.EhNulo());
}

TEST(EsquemaPix, ListaTipada)
{
    TKvPIXSchemaLista<TPixTeste> lista(U("pix"));
    // The list goes from B to A, B by the insertion at 0, then to A, B, C by Add, which returns
    // the new index 2; SetItems then replaces B with B2. The elements are moved in, so the list
    // owns them afterwards.
    lista.New()->endToEndId = U("B");
    auto a = std::make_unique<TPixTeste>(QString());
    a->endToEndId = U("A");
    lista.Insert(0, std::move(a));
    auto c = std::make_unique<TPixTeste>(QString());
    c->endToEndId = U("C");
    EXPECT_EQ(lista.Add(std::move(c)), 2);
    auto b2 = std::make_unique<TPixTeste>(QString());
    b2->endToEndId = U("B2");
    lista.SetItems(1, std::move(b2));
    EXPECT_EQ(lista.AsJSON(), U(R"({"pix":[{"endToEndId":"A"},{"endToEndId":"B2"},{"endToEndId":"C"}]})"));
    TKvPIXSchemaLista<TPixTeste> copia(U("pix"));
    // The target starts with an element of its own, to prove that Assign replaces the content
    // instead of adding to it.
    copia.New();
    copia.Assign(lista);
    EXPECT_EQ(copia.AsJSON(), lista.AsJSON());
    lista.Clear();
    EXPECT_EQ(copia.Items(2)->endToEndId, U("C")); // a copy, not shared
}

TEST(EsquemaPix, LoadFromIni)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // The folder and the file in it are removed when pasta goes out of scope.
    const QString arquivo = pasta.filePath(U("cob.ini"));
    {
        // The inner block closes the file before it is read, so its content is on disk by then.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Cob]\r\ntxid=do-arquivo\r\n");
    }
    struct Caso {
        QString argumento;
        QString lido;
        QString falha;
    };
    // The argument can be the INI text itself or a file's path. A well-formed path without a file
    // gives "não encontrado", while an empty argument or a name with "|" and "?" is refused as no
    // valid INI.
    const Caso casos[] = {
        {U("[Cob]\ntxid=do-texto\n"), U("do-texto"), QString()},
        {U("[Cob]\r\ntxid = com-cr \r\n"), U("com-cr"), QString()},
        {U("[Outra]\nx=1"), U("padrao"), QString()},
        {arquivo, U("do-arquivo"), QString()},
        {pasta.filePath(U("falta.ini")), QString(),
         U("Arquivo: %1 não encontrado.").arg(pasta.filePath(U("falta.ini")))},
        {U("sem|nome?.ini"), QString(), U("String INI informada não é válida.")},
        {QString(), QString(), U("String INI informada não é válida.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.argumento.toStdString());
        TCobTeste cob;
        cob.txid = U("fica");
        // Starts as true so that the false expected below can only come from the call.
        bool resultado = true;
        EXPECT_EQ(teste::TextoDaFalha<EKvPixException>([&] { resultado = cob.LoadFromIni(c.argumento); }), c.falha);
        // After a failure this stays empty instead of "padrao", which shows that DoLoadFromIni was
        // not reached.
        EXPECT_EQ(cob.lidoDoIni, c.lido);
        if (c.falha.isEmpty()) {
            EXPECT_FALSE(resultado);
        }
        EXPECT_EQ(cob.txid, U("fica")); // not cleared first
    }
}
