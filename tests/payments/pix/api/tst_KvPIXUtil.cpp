/*
 * Checks the free functions behind the PIX rules: key type, txid limits, the fixed-length
 * identifiers, generated texts and the CRC of a BR Code. The validators return a message, so an
 * empty string means the value passed and the expected texts here are the exact wording callers
 * get. Cases sit in small tables run by a loop, with the input put in the trace so a failure names
 * its row. The CRC is compared with a second implementation from the test helpers and with one
 * fixed value, so the two cannot drift together unnoticed. The tests share no state and may run in
 * any order.
 */
#include "payments/pix/api/KvPIXUtil.h"

#include "../CrcDeTeste.h"

#include <gtest/gtest.h>

#include <set>

using namespace kalvo;
using namespace kalvo::pix;

namespace {

QString U(const char* t)
{
    return QString::fromUtf8(t);
}
QString Repetido(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

} // namespace

TEST(RegrasPix, TipoDaChave)
{
    struct Caso {
        const char* chave;
        TKvPIXTipoChave tipo;
    };
    const Caso casos[] = {
        {"12345678909", tchCPF},
        {"12345678900", tchNenhuma}, // check digits wrong
        {"11222333000181", tchCNPJ},
        {"11222333000182", tchNenhuma},
        {"11.222.333/0001-81", tchNenhuma}, // punctuated: not all digits, not a key
        {"+5511900000000", tchCelular},
        {"5511900000000", tchNenhuma}, // 13 digits: numeric, never a phone
        {"+551190000000", tchNenhuma}, // 13 characters
        {"+55119000000a0", tchNenhuma},
        {"  fulano@exemplo.com.br\t", tchEmail},
        {"fulano@exemplo", tchNenhuma},
        {"123e4567-e89b-12d3-a456-426614174000", tchAleatoria},
        {" 123e4567-e89b-12d3-a456-426614174000 ", tchAleatoria},
        {"123e4567e89b12d3a456426614174000", tchNenhuma},
        {"123e4567-e89b-12d3-a456-42661417400_", tchNenhuma},
        {"123e4567-e89b-12d3a-456-426614174000", tchNenhuma},
        {"", tchNenhuma},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave);
        EXPECT_EQ(TipoDaChavePix(U(c.chave)), c.tipo);
        // The message quotes the key as it was given. For a valid key the expected value is a null
        // QString, which compares equal to an empty one.
        EXPECT_EQ(ConferirChavePix(U(c.chave)), c.tipo == tchNenhuma ? U("Chave Inválida: ") + U(c.chave) : QString());
    }
}

TEST(RegrasPix, TxIdNosLimitesDeCadaUso)
{
    const QString menor = U("Chave TxId inferior a %1 Caracteres");
    const QString maior = U("Chave TxId excede %1 Caracteres");
    const QString invalido = U("Caracteres inválidos no TxId");
    struct Limite {
        int min, max;
    };
    // charges and received PIX; a refund's id and the query filter; static and dynamic codes
    for (const Limite l : {Limite{26, 35}, Limite{1, 35}, Limite{0, 25}}) {
        SCOPED_TRACE(l.min);
        // With a minimum of 0 there is no length one below it, so the empty txid is expected to
        // pass instead. For the minimum of 1 the value one below is the empty string, which must
        // be refused.
        if (l.min > 0)
            EXPECT_EQ(ConferirTxId(Repetido('a', l.min - 1), l.max, l.min), menor.arg(l.min));
        else
            EXPECT_EQ(ConferirTxId(QString(), l.max, l.min), QString());
        EXPECT_EQ(ConferirTxId(Repetido('a', l.min), l.max, l.min), QString()) << l.min;
        EXPECT_EQ(ConferirTxId(Repetido('Z', l.max), l.max, l.min), QString());
        EXPECT_EQ(ConferirTxId(Repetido('9', l.max + 1), l.max, l.min), maior.arg(l.max));
        // blanks around do not count
        EXPECT_EQ(ConferirTxId(U("  ") + Repetido('b', l.max) + U(" "), l.max, l.min), QString());
    }
    // 29 letters plus one more character make 30, inside 26 to 35, so the length cannot be what
    // refuses these two. The accented letter shows that only unaccented ones count as valid.
    EXPECT_EQ(ConferirTxId(Repetido('a', 29) + U("-"), 35, 26), invalido);
    EXPECT_EQ(ConferirTxId(Repetido('a', 29) + U("é"), 35, 26), invalido);
    // Three asterisks are refused here even within the limits of a static code. The BR Code
    // classes accept them as a txid, so that exception lies outside this function.
    EXPECT_EQ(ConferirTxId(U("***"), 25, 0), invalido);
    // length is checked before characters
    EXPECT_EQ(ConferirTxId(U("-"), 35, 26), menor.arg(26));
}

TEST(RegrasPix, Identificadores)
{
    const QString e2e = U("EndToEndIdentification deve ser 32 caracteres alfanuméricos");
    struct Caso {
        QString valor;
        QString mensagem;
    };
    // An empty or blank identifier passes, so a caller that requires one has to test for that
    // itself. Otherwise the length must be exactly 32, and the hyphen in the last row replaces a
    // character so that the length stays right.
    const Caso e2eids[] = {
        {QString(), QString()},
        {U("   "), QString()},
        {U("E12345678202405011020abcdefghijk"), QString()},
        {U("E12345678202405011020abcdefghij"), e2e},   // 31
        {U("E12345678202405011020abcdefghijkl"), e2e}, // 33
        {U("E12345678202405011020abcdefghij-"), e2e},
    };
    for (const Caso& c : e2eids)
        EXPECT_EQ(ConferirEndToEndId(c.valor), c.mensagem) << c.valor.toStdString();

    const QString ispb = U("Código ISPB fora da Faixa, 0-99999999");
    for (qint64 v : {0LL, 99999999LL, -1LL})
        EXPECT_EQ(ConferirISPB(v), QString()) << v;
    EXPECT_EQ(ConferirISPB(100000000), ispb);

    const QString tamanho = U("Campo %1 deve conter %2 caracteres");
    const QString caractere = U("O %1 caractere do %2 deve ser %3");
    // Two prefix letters and these 27 digits make the required 29. The row with a leading blank
    // uses 26 digits to stay at 29, which gets it past the length check and on to the first
    // character.
    const QString r27 = Repetido('1', 27);
    const Caso idRecs[] = {
        {U("RR") + r27, QString()},
        {U("RN") + r27, QString()},
        {U("RN") + r27 + U("1"), tamanho.arg(U("idRec")).arg(29)},
        {U(" RN") + Repetido('1', 26), caractere.arg(U("primeiro"), U("idRec"), U("R"))}, // not trimmed
        {U("SR") + r27, caractere.arg(U("primeiro"), U("idRec"), U("R"))},
        {U("RS") + r27, caractere.arg(U("segundo"), U("idRec"), U("R/N"))},
        {U("R/") + r27, caractere.arg(U("segundo"), U("idRec"), U("R/N"))},
    };
    for (const Caso& c : idRecs)
        EXPECT_EQ(ConferirIdRec(c.valor), c.mensagem) << c.valor.toStdString();
    // The bare prefix has 2 characters and is reported for its length, though its letters are
    // right. The other two failures have 29 characters and differ from SC in a single position.
    const Caso idSolicRecs[] = {
        {U("SC") + r27, QString()},
        {U("SC"), tamanho.arg(U("idSolicRec")).arg(29)},
        {U("RC") + r27, caractere.arg(U("primeiro"), U("idSolicRec"), U("S"))},
        {U("SR") + r27, caractere.arg(U("segundo"), U("idSolicRec"), U("C"))},
    };
    for (const Caso& c : idSolicRecs)
        EXPECT_EQ(ConferirIdSolicRec(c.valor), c.mensagem) << c.valor.toStdString();
}

TEST(RegrasPix, TextosGerados)
{
    EXPECT_EQ(InserirHifensGUID(U("123E4567E89B12D3A456426614174000")), U("123E4567-E89B-12D3-A456-426614174000"));
    EXPECT_TRUE(ChaveAleatoriaValida(InserirHifensGUID(U("123E4567E89B12D3A456426614174000"))));

    struct CasoValor {
        Currency valor;
        const char* texto;
    };
    // Input uses the decimal comma, output the point, with two decimals and no thousands
    // separator: 1234,567 becomes 1234.57.
    const CasoValor valores[] = {
        {Currency::FromString(U("10,5")), "10.50"},
        {Currency::FromString(U("1234,567")), "1234.57"},
        {Currency::FromString(U("-2,5")), "-2.50"},
        {Currency::FromString(U("0,1")), "0.10"},
        {Currency(), "0.00"},
    };
    for (const CasoValor& c : valores)
        EXPECT_EQ(ValorPixComoTexto(c.valor), U(c.texto));

    // insert().second is false when the value is already in the set, so a generator that repeats
    // itself within 20 calls fails here. The 32 characters also have to fit the strictest minimum,
    // 26.
    std::set<QString> vistos;
    for (int i = 0; i < 20; ++i) {
        const QString txid = NovoTxIdAleatorio();
        ASSERT_EQ(txid.size(), 32);
        for (QChar c : txid)
            EXPECT_TRUE(QStringLiteral("0123456789ABCDEF").contains(c)) << txid.toStdString();
        EXPECT_EQ(ConferirTxId(txid, 35, 26), QString());
        EXPECT_TRUE(vistos.insert(txid).second) << "repeated " << txid.toStdString();
    }
}

TEST(RegrasPix, CRC16DoBRCode)
{
    // 29B1 is the published check value of CRC-16/CCITT-FALSE for these nine digits. It ties the
    // function to the standard without going through the test helper.
    EXPECT_EQ(CRC16DoBRCode(U("123456789")), U("29B1"));
    for (const char* t : {"", "A", "6304", "00020126580014br.gov.bcb.pix6304", "Sao Jose dos Campos 12 zZ~"})
        EXPECT_EQ(CRC16DoBRCode(U(t)), teste::CrcCcittFalse(U(t))) << t;
    // A BR Code is UTF-8: "é" is the two bytes C3 A9, "€" the three E2 82 AC.
    EXPECT_EQ(CRC16DoBRCode(U("José €")), teste::CrcCcittFalse(QByteArray("Jos\xC3\xA9 \xE2\x82\xAC")));
    EXPECT_NE(CRC16DoBRCode(U("José €")), teste::CrcCcittFalse(QByteArray("Jos\xE9 \x80")));
    // leading zeros are kept
    bool achouZero = false;
    // Looks for a CRC whose first hex digit is 0, which a conversion without padding would return
    // with three characters. The flag is checked after the loop, so the test cannot pass without
    // having met such a value.
    for (int i = 0; i < 2000 && !achouZero; ++i) {
        const QString t = QString::number(i);
        const QString crc = CRC16DoBRCode(t);
        ASSERT_EQ(crc.size(), 4);
        EXPECT_EQ(crc, teste::CrcCcittFalse(t));
        achouZero = crc.startsWith(QLatin1Char('0'));
    }
    EXPECT_TRUE(achouZero);
}
