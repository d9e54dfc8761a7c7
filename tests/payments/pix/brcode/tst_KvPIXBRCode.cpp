/*
 * Pins how static and dynamic PIX codes are built, read back and checked by their CRC. Tables pair
 * a change to a minimal valid code with a run of text the payload must hold or with the exact
 * failure message, and payloads that build go on to ConferirPayload, which reads them into a fresh
 * object. Texts assembled by hand with E and closed by ComCRC or ComCRCUtf8 exercise the reader
 * without leaning on the writer. ValidateCRC judges the text last read, or the built one when
 * nothing was read. The tests over stored codes need the folder named by KALVO_DADOS_BRCODE and
 * fail if it yields none.
 */
#include "payments/pix/brcode/KvPIXBRCode.h"

#include "base/Cp1252.h"
#include "payments/pix/api/EKvPixException.h"
#include "../CrcDeTeste.h"
#include "Mutacoes.h"
#include "TextoDaFalha.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <vector>

using namespace kalvo;
using namespace kalvo::pix;

namespace {

QString U(const char* t)
{
    return QString::fromUtf8(t);
}
QString X(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

// One element written out by hand: tag, two-digit length, value.
QString E(const char* tag, const QString& valor)
{
    // The length counts characters of the QString, not UTF-8 bytes, so an accented letter counts
    // as one. It is padded to two digits: tag 59 with "Fulano" gives 5906Fulano. A value of 100 or
    // more would get a three-digit length and break the element, so callers stay below that. The
    // value is joined after arg(), which keeps a percent sign in it from being read as a
    // placeholder.
    return QString::fromLatin1(tag) + QStringLiteral("%1").arg(valor.size(), 2, 10, QLatin1Char('0')) + valor;
}

QString ComCRC(const QString& corpo)
{
    // The CRC covers its own tag and length, 6304, and leaves out just its four digits. The bodies
    // passed here are plain ASCII; those with accents go through ComCRCUtf8, which fixes the
    // bytes.
    return corpo + U("6304") + teste::CrcCcittFalse(corpo + U("6304"));
}

QString ComCRCUtf8(const QString& corpo)
{
    return corpo + U("6304") + teste::CrcCcittFalse((corpo + U("6304")).toUtf8());
}

template <class F>
QString Falha(F&& f)
{
    // Gives the text of the exception the callable throws, or an empty text when it throws
    // nothing. A case that must succeed can therefore be compared with "" in the same expression
    // as one that must fail.
    return teste::TextoDaFalha<EKvPixException>(std::forward<F>(f));
}

const char* kChave = "123e4567-e12b-12d1-a456-426655440000";

// Sets just the fields that have no usable default. Format, category, currency, country and the
// *** txid come from the class, as the manual's example below shows, so a changed default breaks
// that test.
void Estatico(TKvPIXQRCodeEstatico& q)
{
    q.SetPixKey(U(kChave));
    q.SetMerchantName(U("Fulano de Tal"));
    q.SetMerchantCity(U("BRASILIA"));
}

// The dynamic counterpart carries a URL where the static code carries a key. The scheme is given
// on purpose, because the cases check that it is stripped.
void Dinamico(TKvPIXQRCodeDinamico& q)
{
    q.SetURL(U("https://pix.exemplo.com/qr/v2/abc"));
    q.SetMerchantName(U("Fulano de Tal"));
    q.SetMerchantCity(U("BRASILIA"));
}

// What every built payload must be: closed by its CRC, the same when built again, and read
// back into the same fields.
template <class Q>
void ConferirPayload(Q& q, const QString& payload)
{
    // The shortest text with a CRC element is 6304 plus four digits, eight characters. ASSERT
    // leaves this helper alone, not the test that called it, so the caller's loop goes on to its
    // next case.
    ASSERT_GE(payload.size(), 8);
    const QString antes = payload.left(payload.size() - 4);
    EXPECT_TRUE(antes.endsWith(U("6304")));
    EXPECT_EQ(payload.right(4), teste::CrcCcittFalse(antes));
    // A second build must give the same text, which shows that writing the CRC into the object
    // does not feed into the next payload.
    EXPECT_EQ(q.AsString(), payload);
    Q lido;
    // The flag has to be copied before reading and rebuilding. A payload made with errors ignored,
    // such as one without a name, would otherwise fail when the fresh object builds it again.
    lido.IgnoreErrors = q.IgnoreErrors;
    lido.SetAsString(payload);
    EXPECT_TRUE(lido.ValidateCRC());
    EXPECT_EQ(lido.AsString(), payload);
    // written trimmed, so read back trimmed
    EXPECT_EQ(lido.MerchantName(), q.MerchantName().trimmed());
    EXPECT_EQ(lido.MerchantCity(), q.MerchantCity().trimmed());
    EXPECT_EQ(lido.TransactionAmount(), q.TransactionAmount());
    EXPECT_EQ(lido.TxId(), q.TxId());
    EXPECT_EQ(lido.MerchantCategoryCode(), q.MerchantCategoryCode());
    EXPECT_EQ(lido.PointOfInformationMethod(), q.PointOfInformationMethod());
}

} // namespace

TEST(BRCode, ExemploDoManual)
{
    // The nested lengths can be followed by hand. In template 26, 0014 plus 14 characters is 18
    // and 0136 plus the 36 of the key is 40, which gives 2658. In template 62, 0503*** has 7
    // characters, hence 6207.
    const QString esperado =
        U("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
          "5913Fulano de Tal6008BRASILIA62070503***63041D3D");
    TKvPIXQRCodeEstatico q;
    Estatico(q);
    EXPECT_EQ(q.AsString(), esperado);
    ConferirPayload(q, esperado);
    TKvPIXQRCodeEstatico lido;
    lido.SetAsString(esperado);
    EXPECT_EQ(lido.PixKey(), U(kChave));
    EXPECT_EQ(lido.PixKeyType(), tchAleatoria);
    EXPECT_EQ(lido.CRC16(), U("1D3D"));
    EXPECT_EQ(lido.CountryCode(), U("BR"));
    EXPECT_EQ(lido.TransactionCurrency(), 986);
}

TEST(BRCode, CasosDaBordaEstatico)
{
    using Preparo = std::function<void(TKvPIXQRCodeEstatico&)>;
    struct Caso {
        const char* nome;
        Preparo preparar;
        // The run often takes in the start of the next element, which shows where a value ends or
        // that an element is absent. For amount 0, 5303986 followed directly by 5802BR proves that
        // no element 54 was written; an amount of 10,5 gives 540510.50 between them.
        const char* contem; // a run of elements the payload holds
        const char* falha;  // the failure, "" when it builds
    };
    // Fills the PIX template to its limit: 18 characters of identifier, 40 of key and 4 of tag and
    // length for the free text leave 37 of the 99. One more makes 100, which two length digits
    // cannot express.
    const QString info37 = X('i', 37);
    // Text fields are fitted rather than refused: accents go, names are cut at 25 and cities at
    // 15, and a blank left at the cut is trimmed. "Mercearia Otima Preco Bo X" is cut right after
    // the blank at position 25 and so comes out with 24 characters. The country is cut to two
    // capitals, and the postal code keeps its digits. The category, txid, key and template sizes
    // are refused instead, each with its message.
    const Caso casos[] = {
        {"name cut and unaccented", [](auto& q) { q.SetMerchantName(U("Mercearia Ótima Preço Bom Sabor")); },
         "5925Mercearia Otima Preco Bom6008", ""},
        {"city cut and unaccented", [](auto& q) { q.SetMerchantCity(U("São José dos Campos")); },
         "6015Sao Jose dos Ca62", ""},
        {"25th character a blank", [](auto& q) { q.SetMerchantName(U("Mercearia Otima Preco Bo X")); },
         "5924Mercearia Otima Preco Bo6008", ""},
        {"no element 01", [](auto&) {}, "00020126", ""},
        {"amount 0", [](auto& q) { q.SetTransactionAmount(Currency()); }, "53039865802BR", ""},
        {"amount 10.5", [](auto& q) { q.SetTransactionAmount(Currency::FromString(U("10,5"))); },
         "5303986540510.505802BR", ""},
        {"amount rounded", [](auto& q) { q.SetTransactionAmount(Currency::FromString(U("1234,567"))); }, "54071234.57",
         ""},
        {"negative amount", [](auto& q) { q.SetTransactionAmount(Currency::FromString(U("-1"))); }, "53039865802BR",
         ""},
        {"MCC 0", [](auto& q) { q.SetMerchantCategoryCode(0); }, "52040000", ""},
        {"MCC 99", [](auto& q) { q.SetMerchantCategoryCode(99); }, "", "MCC fora da Faixa, 0100-9999"},
        {"MCC 100", [](auto& q) { q.SetMerchantCategoryCode(100); }, "52040100", ""},
        {"MCC 9999", [](auto& q) { q.SetMerchantCategoryCode(9999); }, "52049999", ""},
        {"MCC 10000", [](auto& q) { q.SetMerchantCategoryCode(10000); }, "", "MCC fora da Faixa, 0100-9999"},
        {"MCC ignores nothing",
         [](auto& q) {
             // The flag goes on first, so the refusal that follows shows that the category's range
             // is enforced even when errors are ignored.
             q.IgnoreErrors = true;
             q.SetMerchantCategoryCode(-5);
         },
         "", "MCC fora da Faixa, 0100-9999"},
        {"txid of 25", [](auto& q) { q.SetTxId(X('A', 25)); }, "62290525AAAAAAAAAAAAAAAAAAAAAAAAA6304", ""},
        {"txid of 26", [](auto& q) { q.SetTxId(X('A', 26)); }, "", "Chave TxId excede 25 Caracteres"},
        {"txid with a hyphen", [](auto& q) { q.SetTxId(U("PV-12")); }, "", "Caracteres inválidos no TxId"},
        {"txid ignored errors",
         [](auto& q) {
             // The flag must be on before the txid is set and still on when the payload is built.
             // The hyphen then goes through: 0505PV-12 has 9 characters, hence 6209.
             q.IgnoreErrors = true;
             q.SetTxId(U("PV-12"));
         },
         "62090505PV-12", ""},
        {"txid ***", [](auto& q) { q.SetTxId(U(" *** ")); }, "62070503***6304", ""},
        {"txid empty", [](auto& q) { q.SetTxId(U("  ")); }, "62070503***6304", ""},
        {"free text", [](auto& q) { q.SetAdditionalInfo(U(" PV123 ")); }, "0205PV1235204", ""},
        {"PIX template of 99", [&](auto& q) { q.SetAdditionalInfo(info37); }, "2699", ""},
        {"PIX template of 100", [&](auto& q) { q.SetAdditionalInfo(info37 + U("i")); }, "",
         "O tamanho máximo para conteúdo EMV é 99"},
        {"PIX template of 100, errors ignored",
         [&](auto& q) {
             // Ignoring errors does not lift the size limit, since a length of 100 would leave the
             // payload unreadable.
             q.IgnoreErrors = true;
             q.SetAdditionalInfo(info37 + U("i"));
         },
         "", "O tamanho máximo para conteúdo EMV é 99"},
        {"value of 100", [](auto& q) { q.SetArbitraryInformation(X('v', 100)); }, "",
         "O tamanho máximo para conteúdo EMV é 99"},
        {"value of 99", [](auto& q) { q.SetMerchantAccountInformationCards(X('c', 99)); }, "1414cccccccccccccc26", ""},
        {"unreserved template", [](auto& q) { q.SetArbitraryInformation(U("info")); },
         "62070503***80240012br.com.kalvo0104info6304", ""},
        {"pss", [](auto& q) { q.Setpss(1234567); }, "030801234567", ""},
        {"pss 0", [](auto& q) { q.Setpss(0); }, "426655440000520400", ""},
        {"pss out of range", [](auto& q) { q.Setpss(100000000); }, "", "Código ISPB fora da Faixa, 0-99999999"},
        {"bad key", [](auto& q) { q.SetPixKey(U(" abc ")); }, "", "Chave Inválida:  abc "},
        {"bad key ignored",
         [](auto& q) {
             // With errors ignored the bad key is written, but trimmed: " abc " becomes 0103abc.
             // The refusal in the row above quotes it with its blanks.
             q.IgnoreErrors = true;
             q.SetPixKey(U(" abc "));
         },
         "0103abc5204", ""},
        {"no key",
         [](auto& q) {
             // The flag is on just while the empty key is set, so that the setter cannot be what
             // refuses it. Switching it off again before the build lets AsString report the
             // missing field, which is the message this row expects.
             q.IgnoreErrors = true;
             q.SetPixKey({});
             q.IgnoreErrors = false;
         },
         "", "Campo obrigatório, não informado: PixKey"},
        {"no name", [](auto& q) { q.SetMerchantName(U("   ")); }, "", "Campo obrigatório, não informado: MerchantName"},
        {"no city", [](auto& q) { q.SetMerchantCity({}); }, "", "Campo obrigatório, não informado: MerchantCity"},
        {"no currency", [](auto& q) { q.SetTransactionCurrency(0); }, "",
         "Campo obrigatório, não informado: TransactionCurrency"},
        {"no format", [](auto& q) { q.SetPayloadFormatIndicator(0); }, "",
         "Campo obrigatório, não informado: PayloadFormatIndicator"},
        {"no country", [](auto& q) { q.SetCountryCode(U("  ")); }, "", "Campo obrigatório, não informado: CountryCode"},
        {"missing fields ignored",
         [](auto& q) {
             // An ignored missing name leaves its element out altogether: 5802BR is followed at
             // once by 6008, with no 59 of length zero, which the reader would refuse.
             q.IgnoreErrors = true;
             q.SetMerchantName({});
         },
         "5802BR6008", ""},
        {"country code", [](auto& q) { q.SetCountryCode(U("bra")); }, "5802BR59", ""},
        {"postal code", [](auto& q) { q.SetPostalCode(U("70.000-000")); }, "6008BRASILIA610870000000", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new object for each row keeps flags and fields set by one case from reaching the next.
        TKvPIXQRCodeEstatico q;
        Estatico(q);
        QString payload;
        // Setting and building run inside the same guard, because some values are refused by the
        // setter and others not before AsString. The table does not say which, so moving a check
        // from one to the other leaves these rows passing.
        EXPECT_EQ(Falha([&] {
                      c.preparar(q);
                      payload = q.AsString();
                  }),
                  U(c.falha));
        if (*c.falha)
            continue;
        EXPECT_TRUE(payload.contains(U(c.contem))) << payload.toStdString();
        ConferirPayload(q, payload);
    }
}

TEST(BRCode, CasosDaBordaDinamico)
{
    using Preparo = std::function<void(TKvPIXQRCodeDinamico&)>;
    struct Caso {
        const char* nome;
        Preparo preparar;
        const char* contem;
        const char* falha;
    };
    const Caso casos[] = {
        {"no txid", [](auto&) {}, "000201010212", ""},
        {"*** before the CRC", [](auto&) {}, "6008BRASILIA62070503***6304", ""},
        {"https:// stripped", [](auto&) {}, "26470014br.gov.bcb.pix2525pix.exemplo.com/qr/v2/abc5204", ""},
        {"http:// kept", [](auto& q) { q.SetURL(U(" http://pix.exemplo.com/x ")); }, "2524http://pix.exemplo.com/x",
         ""},
        {"HTTPS:// kept", [](auto& q) { q.SetURL(U("HTTPS://pix.exemplo.com")); }, "2523HTTPS://pix.exemplo.com", ""},
        {"txid of 25", [](auto& q) { q.SetTxId(X('t', 25)); }, "", "Chave TxId inferior a 26 Caracteres"},
        {"txid of 26", [](auto& q) { q.SetTxId(X('t', 26)); }, "62300526tttttttttttttttttttttttttt6304", ""},
        {"txid of 35", [](auto& q) { q.SetTxId(X('T', 35)); }, "62390535", ""},
        {"txid of 36", [](auto& q) { q.SetTxId(X('T', 36)); }, "", "Chave TxId excede 35 Caracteres"},
        {"txid with a hyphen", [](auto& q) { q.SetTxId(X('a', 29) + U("-")); }, "", "Caracteres inválidos no TxId"},
        {"no URL", [](auto& q) { q.SetURL(U("https://")); }, "", "Campo obrigatório, não informado: URL"},
        {"amount", [](auto& q) { q.SetTransactionAmount(Currency::FromString(U("0,01"))); }, "54040.01", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TKvPIXQRCodeDinamico q;
        Dinamico(q);
        QString payload;
        EXPECT_EQ(Falha([&] {
                      c.preparar(q);
                      payload = q.AsString();
                  }),
                  U(c.falha));
        if (*c.falha)
            continue;
        EXPECT_TRUE(payload.contains(U(c.contem))) << payload.toStdString();
        ConferirPayload(q, payload);
        TKvPIXQRCodeDinamico lido;
        lido.SetAsString(payload);
        EXPECT_EQ(lido.URL(), q.URL());
    }
}

TEST(BRCode, LeituraDeTextosEscritosAMao)
{
    const QString estatico =
        ComCRC(E("00", U("01"))
               + E("26", E("00", U("br.gov.bcb.pix")) + E("01", U("fulano@exemplo.com.br")) + E("02", U("PV77"))
                             + E("03", U("00360305")))
               + E("52", U("5411")) + E("53", U("986")) + E("54", U("25.90")) + E("58", U("BR"))
               + E("59", U("MERCADINHO BOA VISTA")) + E("60", U("GOIANIA")) + E("61", U("74000000"))
               + E("62", E("05", U("PV77"))) + E("80", E("00", U("x.y")) + E("01", U("obs"))));
    TKvPIXQRCodeEstatico s;
    s.SetAsString(estatico);
    EXPECT_TRUE(s.ValidateCRC());
    EXPECT_EQ(s.PayloadFormatIndicator(), 1);
    // A static text without element 01 reads as 0, not as the 12 a dynamic object starts with.
    EXPECT_EQ(s.PointOfInformationMethod(), 0);
    EXPECT_EQ(s.PixKey(), U("fulano@exemplo.com.br"));
    EXPECT_EQ(s.PixKeyType(), tchEmail);
    EXPECT_EQ(s.AdditionalInfo(), U("PV77"));
    // The text holds 00360305; the padding to eight digits exists just in the payload and is gone
    // from the number.
    EXPECT_EQ(s.pss(), 360305);
    EXPECT_EQ(s.MerchantCategoryCode(), 5411);
    EXPECT_EQ(s.TransactionCurrency(), 986);
    EXPECT_EQ(s.TransactionAmount(), Currency::FromString(U("25,9")));
    EXPECT_EQ(s.CountryCode(), U("BR"));
    EXPECT_EQ(s.MerchantName(), U("MERCADINHO BOA VISTA"));
    EXPECT_EQ(s.MerchantCity(), U("GOIANIA"));
    EXPECT_EQ(s.PostalCode(), U("74000000"));
    EXPECT_EQ(s.TxId(), U("PV77"));
    EXPECT_EQ(s.ArbitraryInformation(), U("obs"));
    // The identifier of template 80 is kept as its issuer wrote it. Replacing it with our own on
    // reading would change the text, and with it the CRC, when the code is written again.
    EXPECT_EQ(s.UnreservedTemplates.GetValueID(0), U("x.y"));
    EXPECT_EQ(s.CRC16(), estatico.right(4));

    const QString url = U("qr.psp.com.br/v2/cobv/9d36b84fc70b478fb95c12729b90ca25");
    // no element 62: no txid
    const QString dinamico =
        ComCRC(E("00", U("01")) + E("01", U("12")) + E("26", E("00", U("BR.GOV.BCB.PIX")) + E("25", url))
               + E("52", U("0000")) + E("53", U("986")) + E("58", U("BR")) + E("59", U("LOJA")) + E("60", U("RECIFE")));
    TKvPIXQRCodeDinamico d;
    d.SetAsString(dinamico);
    EXPECT_TRUE(d.ValidateCRC());
    EXPECT_EQ(d.URL(), url);
    EXPECT_EQ(d.PointOfInformationMethod(), 12);
    // An absent txid reads as empty and is not replaced by the *** that a built code carries.
    EXPECT_EQ(d.TxId(), QString());
    // The identifier was written in capitals and stays so, yet the URL beside it is found.
    EXPECT_EQ(d.MerchantAccountInformation.GetValueID(0), U("BR.GOV.BCB.PIX"));
    EXPECT_EQ(d.MerchantName(), U("LOJA"));
    EXPECT_EQ(d.MerchantCity(), U("RECIFE"));

    // Without element 01 the kind's default stays in the list; the CRC is the text's, and checks.
    TKvPIXQRCodeDinamico sem01;
    sem01.SetAsString(ComCRC(E("00", U("01")) + E("26", E("25", url)) + E("52", U("0000")) + E("53", U("986"))
                             + E("58", U("BR")) + E("59", U("LOJA")) + E("60", U("RECIFE"))));
    EXPECT_EQ(sem01.PointOfInformationMethod(), 12);
    EXPECT_TRUE(sem01.ValidateCRC());
}

TEST(BRCode, ValidarCRC)
{
    const QString manual = U("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
                             "5913Fulano de Tal6008BRASILIA62070503***6304");
    // One wrong digit at either end, and the right CRC in lower case: the comparison is
    // case-sensitive.
    for (const char* crc : {"1D3E", "1d3d", "0D3D"}) {
        SCOPED_TRACE(crc);
        TKvPIXQRCodeEstatico q;
        q.SetAsString(manual + U(crc));
        EXPECT_EQ(q.CRC16(), U(crc)); // parsing does not check
        EXPECT_EQ(Falha([&] { q.ValidateCRC(); }), U("CRC inválido"));
        EXPECT_EQ(q.CRC16(), U("1D3D")); // the computed value stays
        // The failed check has replaced the CRC that was read with the computed one, so the text
        // is read again before the same check is tried with errors ignored. It then returns false
        // instead of throwing.
        q.SetAsString(manual + U(crc));
        q.IgnoreErrors = true;
        EXPECT_FALSE(q.ValidateCRC());
    }
    TKvBRCode b;
    // The setter fits its input to four characters, with zeros on the left or a cut on the right,
    // and leaves the case alone. It does not check the value.
    b.SetCRC16(U("1f"));
    EXPECT_EQ(b.CRC16(), U("001f"));
    b.SetCRC16(U("ABCDE"));
    EXPECT_EQ(b.CRC16(), U("ABCD"));
}

TEST(BRCode, TextoEMV)
{
    struct Caso {
        const char* texto;
        const char* falha;
    };
    // Each text starts with a good 000201, so the failure comes from the element after it. In the
    // last row 000201 is followed by 59011, whose value is the single character 1, and then by
    // 000203, which brings tag 00 a second time.
    const Caso casos[] = {
        {"0002010100", "String EMV inválida"},         // length 00
        {"0002010A02xx", "String EMV inválida"},       // tag not a number
        {"00020101x112", "String EMV inválida"},       // length not a number
        {"00020159", "String EMV inválida"},           // tag without a length
        {"0002015910Fulano", "String EMV inválida: o elemento 59 declara 10 caracteres e traz 6"}, // cut short
        {"  0002015906Fulano  ", ""},                  // trimmed first
        {"0002015", "String EMV inválida"},            // a lone character after the last element
        {"0002015902A", "String EMV inválida: o elemento 59 declara 2 caracteres e traz 1"},
        {"00020159011000203", "String EMV inválida: o ID 00 aparece mais de uma vez"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        TKvEMVList l;
        // An old value under a tag that none of the texts contains. If it survives the read, the
        // list was not cleared, and elements of two codes would be mixed.
        l.SetValueID(40, U("antigo"));
        EXPECT_EQ(Falha([&] { l.SetAsString(U(c.texto)); }), U(c.falha));
        EXPECT_EQ(l.GetValueID(40), QString()); // cleared first
        EXPECT_EQ(l.GetValueID(0), U("01"));    // what came before the failure stays
        // Applies to the row that reads without failure, where the outer blanks are gone and the
        // declared 6 characters are exactly the name.
        if (!*c.falha && QByteArray(c.texto).contains("59")) {
            EXPECT_EQ(l.GetValueID(59), U("Fulano"));
        }
    }
    TKvEMVList l;
    EXPECT_EQ(Falha([&] { l.GetValueID(100); }), U("O ID máximo para EMV é 99"));
    EXPECT_EQ(Falha([&] { l.SetValueID(100, U("x")); }), U("O ID máximo para EMV é 99"));
    EXPECT_EQ(Falha([&] { l.SetValueID(5, X('v', 100)); }), U("O tamanho máximo para conteúdo EMV é 99"));
    // Setting is looser than reading: a repeated tag replaces the earlier value here, while in a
    // text it is an error. The order of the calls does not matter, as 05 is written before 62, and
    // a blank value writes no element.
    l.SetValueID(62, U(" x "));
    l.SetValueID(5, U("b"));
    l.SetValueID(5, U("a")); // replaces
    l.SetValueID(99, U("  "));
    EXPECT_EQ(l.AsString(), U("0501a6201x")); // ascending tags, trimmed, blank values left out
    // An empty value removes the element, so there is no separate call for deleting one.
    l.SetValueID(62, {});
    EXPECT_EQ(l.AsString(), U("0501a"));
    // a tag repeated in the text is no code its issuer wrote
    EXPECT_EQ(Falha([&] { l.SetAsString(U("0501a0501b")); }), U("String EMV inválida: o ID 05 aparece mais de uma vez"));
    EXPECT_EQ(l.GetValueID(5), U("a")); // what came before the failure stays

    TKvTLV tlv;
    tlv.SetAsString(U("2605abcde"));
    EXPECT_EQ(tlv.Tag(), 26);
    EXPECT_EQ(tlv.Value(), U("abcde"));
    EXPECT_EQ(tlv.AsString(), U("2605abcde"));
    // A single element must fill its text exactly. For the five characters abcde, a length of 06
    // is too long and 04 leaves one over; both are refused.
    for (const char* ruim : {"2606abcde", "2604abcde", "x605abcde", "26", ""}) {
        // Loads a good element first, so the zero tag and empty value below prove that a failed
        // read resets the object. The list behaves differently and keeps what it read before the
        // failure.
        tlv.SetAsString(U("0101a"));
        EXPECT_EQ(Falha([&] { tlv.SetAsString(U(ruim)); }), U("String TLV inválida")) << ruim;
        EXPECT_EQ(tlv.Tag(), 0);
        EXPECT_EQ(tlv.Value(), QString());
    }
    tlv.SetTag(7);
    // No exception here, unlike the list, which refuses 100 characters: the element's length stops
    // at 99.
    tlv.SetValue(X('z', 120));
    EXPECT_EQ(tlv.Length(), 99);
    EXPECT_EQ(tlv.AsString().left(4), U("0799"));
}

TEST(BRCode, TabelaDeAcentos)
{
    struct Caso {
        const char* entrada;
        const char* saida;
    };
    // Every row maps one character to one character, so replacing accents cannot push a name past
    // its limit. The tab and 7F become blanks, while line feed, carriage return and backspace pass
    // through. The literal with \x7F is split in two because a hex escape would take the following
    // c as another digit.
    const Caso casos[] = {
        {"ÀÁÂÃÄÅÆ", "AAAAAAA"},
        {"Ç", "C"},
        {"ÈÉÊË", "EEEE"},
        {"ÌÍÎÏ", "IIII"},
        {"Ð", "D"},
        {"Ñ", "N"},
        {"ÒÓÔÕÖ", "OOOOO"},
        {"×", "x"},
        {"Ø", "0"},
        {"ÙÚÛÜ", "UUUU"},
        {"Ý", "Y"},
        {"Þ", "b"},
        {"ß", "B"},
        {"àáâãäåæ", "aaaaaaa"},
        {"ç", "c"},
        {"èéêë", "eeee"},
        {"ìíîï", "iiii"},
        {"ð", "o"},
        {"ñ", "n"},
        {"òóôõö", "ooooo"},
        {"÷", "/"},
        {"ø", "0"},
        {"ùúûü", "uuuu"},
        {"ý", "y"},
        {"þ", "b"},
        {"ÿ", "y"},
        {"€", " "},
        {"º", " "},
        {"ª§", "  "}, // CP1252 holds them, the table does not
        {"ł", "?"},   // CP1252 lacks it
        {"a\tb\x7F"
         "c",
         "a b c"},
        {"a\nb\rc\bd ~", "a\nb\rc\bd ~"},
        {"Sao Paulo - SP", "Sao Paulo - SP"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(SemAcentosBRCode(U(c.entrada)), U(c.saida)) << c.entrada;
}

TEST(BRCode, CopiaELimpeza)
{
    TKvPIXQRCodeEstatico q;
    Estatico(q);
    q.SetTxId(U("PV42"));
    q.SetTransactionAmount(Currency::FromString(U("3,5")));
    // Set so that the copy can be seen to take the flag along with the fields.
    q.IgnoreErrors = true;
    TKvPIXQRCodeEstatico copia;
    copia.Assign(q);
    EXPECT_TRUE(copia.IgnoreErrors);
    EXPECT_EQ(copia.AsString(), q.AsString());
    copia.Clear();
    copia.SetPixKey(U(kChave));
    copia.SetMerchantName(U("Fulano de Tal"));
    copia.SetMerchantCity(U("BRASILIA"));
    // back to the defaults: the manual's example again
    EXPECT_TRUE(copia.AsString().endsWith(U("62070503***63041D3D")));
    EXPECT_TRUE(q.AsString().contains(U("540"))); // the original untouched
}

namespace {

// One line of the data file, split at its bars into kind, name and code.
struct CodigoGuardado {
    QString tipo; // "E" static, "D" dynamic
    QString nome;
    QString codigo;
};

// The codes of the tests' data folder, as their issuers write them.
std::vector<CodigoGuardado> CodigosGuardados()
{
    QFile f(QDir(qEnvironmentVariable("KALVO_DADOS_BRCODE")).filePath(QStringLiteral("brcodes.txt")));
    std::vector<CodigoGuardado> r;
    // Returns an empty list when the file cannot be opened. Callers must assert that it is not
    // empty, or a missing folder would let their loops pass without checking anything.
    if (!f.open(QIODevice::ReadOnly))
        return r;
    // The file is opened without text translation and split at the line feed alone, so it needs LF
    // line ends: a carriage return would stay at the end of the code and break the comparison.
    for (const QString& linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QStringList partes = linha.split(QLatin1Char('|'));
        // Comments and lines without exactly three parts are skipped silently. A code that
        // contained a bar would be among them.
        if (partes.size() == 3 && !linha.startsWith(QLatin1Char('#')))
            r.push_back({partes[0], partes[1], partes[2]});
    }
    return r;
}

// Read and written back; the payload as text.
QString IdaEVolta(const CodigoGuardado& c)
{
    // Anything other than "E" is taken as dynamic. EXPECT is used in both branches because ASSERT
    // returns without a value and cannot stand in a function that returns a QString.
    if (c.tipo == U("E")) {
        TKvPIXQRCodeEstatico q;
        q.SetAsString(c.codigo);
        EXPECT_TRUE(q.ValidateCRC());
        return q.AsString();
    }
    TKvPIXQRCodeDinamico q;
    q.SetAsString(c.codigo);
    EXPECT_TRUE(q.ValidateCRC());
    return q.AsString();
}

} // namespace

// Static, dynamic, with and without amount, with the PSP's accents, composite (a charge and a
// recurrence), other arrangements beside PIX: each comes back byte for byte, the identifiers of
// templates 27 and 80 its issuer's, the CRC over its UTF-8.
TEST(BRCode, CodigosDeOutrosVoltamIguais)
{
    const auto codigos = CodigosGuardados();
    ASSERT_FALSE(codigos.empty()) << "KALVO_DADOS_BRCODE";
    for (const CodigoGuardado& c : codigos) {
        SCOPED_TRACE(c.nome.toStdString());
        EXPECT_EQ(IdaEVolta(c), c.codigo);
        // Checks the stored text itself with the helper, so a damaged data file shows up as such
        // and not as a fault of the reader.
        EXPECT_EQ(c.codigo.right(4), teste::CrcCcittFalse(c.codigo.chopped(4).toUtf8()));
    }
    // An identifier the code lacks is still ours.
    TKvPIXQRCodeEstatico q;
    Estatico(q);
    q.SetArbitraryInformation(U("info"));
    EXPECT_TRUE(q.AsString().contains(U("80240012br.com.kalvo0104info6304")));
}

// The CRC is checked over the text as given: what a re-serialisation would change (order, a
// blank inside a value) counts, and a text not closed by its CRC element is refused.
TEST(BRCode, CRCDoTextoDado)
{
    // Element 59 is left out so that each case can put the name where it needs it, in front of
    // everything or with a blank at its end.
    const QString corpo = E("00", U("01")) + E("26", E("00", U("br.gov.bcb.pix")) + E("01", U(kChave)))
        + E("52", U("0000")) + E("53", U("986")) + E("58", U("BR"));
    const QString fim = E("60", U("SÃO PAULO")) + E("62", E("05", U("***")));
    struct Caso {
        const char* nome;
        QString codigo;
        bool valido;
    };
    const QString comAcentos = ComCRCUtf8(corpo + E("59", U("JOSÉ DA CONCEIÇÃO")) + fim);
    const QString foraDeOrdem = ComCRCUtf8(E("59", U("Fulano")) + corpo + fim);
    const QString brancoNoValor = ComCRCUtf8(corpo + E("59", U("Fulano ")) + fim);
    QString adulterado = comAcentos;
    // One letter for one letter keeps the declared length true, so the text still parses and just
    // the CRC can give the change away.
    adulterado.replace(U("JOSÉ"), U("JOSE"));
    // Latin-1 stands in for CP1252 because the accented capitals used here have the same byte in
    // both.
    const QString crcDeCp1252 = comAcentos.chopped(4) + teste::CrcCcittFalse(comAcentos.chopped(4).toLatin1());
    // The country moved behind the CRC: the same elements, another text.
    QString depoisDoCRC = comAcentos;
    // The elements stay complete and readable, but the text now ends in 5802BR. What counts is
    // that the CRC element closes the text, not that it occurs in it.
    depoisDoCRC.remove(U("5802BR"));
    depoisDoCRC += U("5802BR");
    const Caso casos[] = {
        {"acentos em UTF-8", comAcentos, true},
        {"elementos fora de ordem", foraDeOrdem, true},
        {"branco no fim de um valor", brancoNoValor, true},
        {"nome adulterado", adulterado, false},
        {"CRC sobre CP1252", crcDeCp1252, true},
        {"elemento depois do CRC", depoisDoCRC, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TKvBRCode b;
        b.SetAsString(c.codigo);
        EXPECT_EQ(Falha([&] { b.ValidateCRC(); }), c.valido ? QString() : U("CRC inválido"));
        b.IgnoreErrors = true;
        // The text is not read again after the exception. The second verdict must match the first,
        // so it has to come from the text as given and not from the stored CRC, which a failed
        // check overwrites.
        EXPECT_EQ(b.ValidateCRC(), c.valido);
    }
}

// A declared length is the length: a value that ends in a blank (a name padded by the bank, a
// template's last sub-element) is read whole, and its CRC checks over the text as given.
TEST(BRCode, ValorTerminadoEmBranco)
{
    const QString pix = E("00", U("br.gov.bcb.pix"));
    const QString raiz = E("52", U("0000")) + E("53", U("986")) + E("58", U("BR"));
    struct Caso {
        const char* nome;
        QString codigo;
        int tag, sub; // where the value is; sub -1 for a top-level element
        const char* valor;
    };
    const Caso casos[] = {
        {"nome do recebedor", ComCRCUtf8(E("00", U("01")) + E("26", pix + E("01", U(kChave))) + raiz
                                         + E("59", U("Original ")) + E("60", U("BRASILIA")) + E("62", E("05", U("***")))),
         59, -1, "Original "},
        {"texto livre no fim do template PIX",
         ComCRCUtf8(E("00", U("01")) + E("26", pix + E("01", U(kChave)) + E("02", U("Pedido 77 "))) + raiz
                    + E("59", U("Fulano")) + E("60", U("BRASILIA")) + E("62", E("05", U("***")))),
         26, 2, "Pedido 77 "},
        {"template 80 com brancos no fim",
         ComCRCUtf8(E("00", U("01")) + E("26", pix + E("01", U(kChave))) + raiz + E("59", U("Fulano"))
                    + E("60", U("BRASILIA")) + E("62", E("05", U("***")))
                    + E("80", E("00", U("com.exemplo.fidelidade")) + E("01", U("CLIENTE 9  ")))),
         80, 1, "CLIENTE 9  "},
        {"txid do banco preenchido", ComCRCUtf8(E("00", U("01")) + E("01", U("12"))
                                                + E("26", pix + E("25", U("qr.psp.com.br/v2/abc"))) + raiz
                                                + E("59", U("Fulano")) + E("60", U("BRASILIA"))
                                                + E("62", E("05", U("LOTE7    ")))),
         62, 5, "LOTE7    "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The dynamic class also reads the rows that carry a key, as just the raw elements and the
        // CRC are looked at and nothing is built.
        TKvPIXQRCodeDinamico q;
        EXPECT_EQ(Falha([&] { q.SetAsString(c.codigo); }), QString());
        const TKvEMVList* listas[] = {&q.MerchantAccountInformation, &q.AdditionalDataField, &q.UnreservedTemplates};
        // Maps the tag of a template to its list. Tag 59 also lands on the last one, but its sub
        // is -1 and the list is then not consulted.
        const TKvEMVList* lista = c.tag == 26 ? listas[0] : c.tag == 62 ? listas[1] : listas[2];
        EXPECT_EQ(c.sub < 0 ? q.GetValueID(c.tag) : lista->GetValueID(c.sub), U(c.valor));
        EXPECT_EQ(Falha([&] { q.ValidateCRC(); }), QString());
        EXPECT_EQ(q.CRCLido(), TKvCRCDoBRCode::crcUTF8);
        // Around the code, blanks are still no part of it.
        TKvPIXQRCodeDinamico cercado;
        // Outer blanks are dropped for reading, so the values come out the same. The CRC is not
        // checked here, since a padded text does not pass it.
        cercado.SetAsString(U("  ") + c.codigo + U("\r\n"));
        EXPECT_EQ(c.sub < 0 ? cercado.GetValueID(c.tag) : (c.tag == 26   ? cercado.MerchantAccountInformation
                                                            : c.tag == 62 ? cercado.AdditionalDataField
                                                                          : cercado.UnreservedTemplates)
                                                               .GetValueID(c.sub),
                  U(c.valor));
    }
    // A value still shorter than its length is cut, blank or not.
    TKvEMVList l;
    // "Original " has 9 characters including the blank. A length of 10 is one too many and 09
    // fits, so the blank counts like any other character.
    EXPECT_EQ(Falha([&] { l.SetAsString(U("0110Original ")); }),
              U("String EMV inválida: o elemento 01 declara 10 caracteres e traz 9"));
    l.SetAsString(U("0109Original "));
    EXPECT_EQ(l.GetValueID(1), U("Original "));
}

// The CRC is the manual's over UTF-8; a code with letters outside ASCII may carry it over its
// CP1252 bytes instead. Nothing else passes, and the empty or padded text is no code.
TEST(BRCode, CRCDeCadaCodificacao)
{
    const QString corpoAscii = E("00", U("01")) + E("26", E("00", U("br.gov.bcb.pix")) + E("01", U(kChave)))
        + E("52", U("0000")) + E("53", U("986")) + E("58", U("BR")) + E("59", U("Fulano"));
    // Ends with 6304, so the two lambdas below can take their CRC over the complete text and
    // append just the digits.
    const auto fim = [](const char* cidade) { return E("60", U(cidade)) + E("62", E("05", U("***"))) + U("6304"); };
    const auto crcUtf8 = [](const QString& t) { return t + teste::CrcCcittFalse(t.toUtf8()); };
    // ParaCp1252 puts a question mark where a letter has no CP1252 byte. That loses the letter, so
    // a CRC over the result would fit other texts as well, and the Łódź row expects it to be
    // refused.
    const auto crcCp1252 = [](const QString& t) { return t + teste::CrcCcittFalse(ParaCp1252(t)); };
    const QString saoPaulo = corpoAscii + fim("São Paulo");
    const QString jiParana = corpoAscii + fim("Ji-Paraná");
    const QString ascii = corpoAscii + fim("BRASILIA");
    const QString foraDoCp1252 = corpoAscii + fim("Łódź"); // CP1252 has neither Ł nor ź
    QString adulterado = crcCp1252(saoPaulo);
    // Swaps ã for â, which CP1252 also holds, so the text converts without loss and is refused
    // purely because its CRC differs in both encodings.
    adulterado.replace(U("São"), U("Sâo"));
    struct Caso {
        const char* nome;
        QString codigo;
        TKvCRCDoBRCode esperado;
    };
    using C = TKvCRCDoBRCode;
    const Caso casos[] = {
        {"São Paulo, UTF-8", crcUtf8(saoPaulo), C::crcUTF8},
        {"São Paulo, CP1252", crcCp1252(saoPaulo), C::crcCP1252},
        {"Ji-Paraná, UTF-8", crcUtf8(jiParana), C::crcUTF8},
        {"Ji-Paraná, CP1252", crcCp1252(jiParana), C::crcCP1252},
        {"ASCII", crcUtf8(ascii), C::crcUTF8},
        {"ASCII, CRC de outro texto", ascii + teste::CrcCcittFalse(saoPaulo.toUtf8()), C::crcNenhum},
        {"fora do CP1252, CRC sobre os ?", crcCp1252(foraDoCp1252), C::crcNenhum},
        {"fora do CP1252, UTF-8", crcUtf8(foraDoCp1252), C::crcUTF8},
        {"acento trocado", adulterado, C::crcNenhum},
        {"vazio", QString(), C::crcNenhum},
        {"brancos", U("   "), C::crcNenhum},
        {"quebra de linha depois", crcUtf8(saoPaulo) + U("\n"), C::crcNenhum},
        {"CRLF depois", crcUtf8(ascii) + U("\r\n"), C::crcNenhum},
        {"branco depois", crcUtf8(ascii) + U(" "), C::crcNenhum},
        {"branco antes", U(" ") + crcUtf8(ascii), C::crcNenhum},
        {"CP1252 com quebra de linha", crcCp1252(jiParana) + U("\n"), C::crcNenhum},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The free function takes the text literally: a single line feed or blank at either end
        // makes it no valid code.
        EXPECT_EQ(CRCDoBRCode(c.codigo), c.esperado);
        TKvBRCode b;
        b.IgnoreErrors = true;
        // Reading trims the same text, yet ValidateCRC must agree with the free function on the
        // padded rows. The object therefore has to keep the text as it was given and not the
        // trimmed one.
        b.SetAsString(c.codigo);
        EXPECT_EQ(b.ValidateCRC(), c.esperado != C::crcNenhum);
        EXPECT_EQ(b.CRCLido(), c.esperado);
        // The same object and text are checked again, and the verdict that was a return value now
        // arrives as an exception.
        b.IgnoreErrors = false;
        EXPECT_EQ(Falha([&] { b.ValidateCRC(); }), c.esperado == C::crcNenhum ? U("CRC inválido") : QString());
        // Left out for refused codes, where the stored CRC is the computed one and no longer the
        // text's.
        if (c.esperado != C::crcNenhum)
            EXPECT_EQ(b.CRC16(), c.codigo.right(4));
    }
    // Built, never read: the built text is checked.
    TKvPIXQRCodeEstatico q;
    Estatico(q);
    // The result is not needed; the call builds the payload that ValidateCRC then judges.
    q.AsString();
    EXPECT_TRUE(q.ValidateCRC());
    TKvPIXQRCodeEstatico lidoVazio;
    // An empty text still counts as read. If it were treated as nothing read, the check would turn
    // to the built text instead of refusing it.
    lidoVazio.SetAsString({});
    EXPECT_EQ(Falha([&] { lidoVazio.ValidateCRC(); }), U("CRC inválido"));
}

// Mutations of the stored codes with a fixed seed: each is read or refused in words, never a
// crash or a hang.
TEST(BRCode, LeitorResisteAMutacoes)
{
    const auto codigos = CodigosGuardados();
    ASSERT_FALSE(codigos.empty());
    // The seed moves on by one for each code, so the codes get different mutations while every run
    // repeats the same ones. Adding a code in the middle of the data file shifts the seeds of
    // those after it.
    unsigned semente = 140;
    for (const CodigoGuardado& c : codigos) {
        SCOPED_TRACE(c.nome.toStdString());
        teste::LeituraResiste(teste::Mutacoes(c.codigo.toUtf8(), 300, semente++), [](const QByteArray& m) {
            TKvPIXQRCodeDinamico q;
            q.SetAsString(QString::fromUtf8(m));
            // Set after the read, so a malformed text may still be refused with an exception. From
            // here on a wrong CRC, which a mutated code will nearly always have, returns false and
            // the getters below get their turn on the damaged fields.
            q.IgnoreErrors = true;
            q.ValidateCRC();
            q.TransactionAmount();
            q.URL();
            q.TxId();
        });
    }
}
