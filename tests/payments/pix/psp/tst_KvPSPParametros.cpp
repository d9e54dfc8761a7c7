#include "payments/pix/psp/KvPSPParametros.h"
#include "payments/pix/psp/KvPixLogSeguro.h"
#include "payments/pix/psp/KvPixHttp.h"

#include <gtest/gtest.h>

using namespace kalvo::pix;

TEST(EscoposPSP, TextoEmOrdemDeValor)
{
    struct Caso { TKvPSPScopes escopos; const char* texto; };
    const Caso casos[] = {
        {{}, ""},
        {{scCobWrite, scCobRead, scPixWrite, scPixRead}, "cob.write cob.read pix.write pix.read"},
        // Value order, not the order given; the two columns of the table are one sequence.
        {{scBolePixWrite, scRecWrite, scPayloadLocationRead}, "payloadlocation.read rec.write bolepix.write"},
        {{scPayloadLocationRecWrite, scWebhookCobRRead}, "webhookcobr.read payloadlocationrec.write"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(EscoposComoTexto(c.escopos), QString::fromLatin1(c.texto));
    }
    EXPECT_EQ(NomeDoEscopo(scBolePixRead), QStringLiteral("bolepix.read"));
    EXPECT_EQ(NomeDoEscopo(scCobVRead), QStringLiteral("cobv.read"));
}

TEST(CodificacaoURLPIX, BytesReservadosEAltos)
{
    struct Caso { QString entrada; const char* saida; };
    const Caso casos[] = {
        {QStringLiteral("a b"), "a%20b"},
        {QStringLiteral("2024-01-02T03:04:05.000Z"), "2024-01-02T03%3A04%3A05.000Z"},
        {QStringLiteral("\"#%&+/:;<=>?@[\\]^`{|}"), "%22%23%25%26%2B%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
        {QStringLiteral("-._~!$'()*,"), "-._~!$'()*,"},        // left as they are
        {QStringLiteral("José"), "Jos%E9"},                     // the CP1252 byte, not UTF-8
        {QStringLiteral("\t\x7f"), "%09%7F"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.saida);
        EXPECT_EQ(CodificarURLPIX(c.entrada), QString::fromLatin1(c.saida));
        EXPECT_EQ(DecodificarURLPIX(QString::fromLatin1(c.saida)), c.entrada);
    }
    EXPECT_EQ(DecodificarURLPIX(QStringLiteral("100%")), QStringLiteral("100%"));
    EXPECT_EQ(DecodificarURLPIX(QStringLiteral("%zz%4")), QStringLiteral("%zz%4"));
}

TEST(ParametrosDeConsulta, AsURLLidoEEscrito)
{
    TKvQueryParams q;
    EXPECT_EQ(q.AsURL(), QString());
    q.Add(QStringLiteral("inicio"), QStringLiteral("2024-01-02T03:04:05.000Z"));
    q.Add(QString(), QStringLiteral("sem nome"));
    q.Add(QStringLiteral("a&b"), QStringLiteral("x=y"));
    EXPECT_EQ(q.AsURL(), QStringLiteral("inicio=2024-01-02T03%3A04%3A05.000Z&a%26b=x%3Dy"));

    // Written: one leading "?" dropped, decoded per part, so an encoded "&" stays in its value.
    q.SetAsURL(QStringLiteral("  ?fim=2024-01-02T03%3A04%3A05Z&nome=a%26b&vazio&paginacao.paginaAtual=0 "));
    ASSERT_EQ(q.Count(), 4);
    EXPECT_EQ(q.Value(QStringLiteral("fim")), QStringLiteral("2024-01-02T03:04:05Z"));
    EXPECT_EQ(q.Value(QStringLiteral("nome")), QStringLiteral("a&b"));
    EXPECT_EQ(q.Pares()[2].first, QStringLiteral("vazio"));
    EXPECT_EQ(q.Value(QStringLiteral("paginacao.paginaAtual")), QStringLiteral("0"));
    q.SetAsURL(QStringLiteral("??x=1"));
    EXPECT_EQ(q.Pares().value(0).first, QStringLiteral("?x"));
    q.SetAsURL(QString());
    EXPECT_TRUE(q.IsEmpty());
}

TEST(MascarasDoLog, NenhumSegredoSobra)
{
    const QStringList segredos{QStringLiteral("s3cr3t"), QStringLiteral("senha-pfx"), QString(), QStringLiteral("  ")};
    struct Caso { QString linha; QString esperado; };
    const Caso casos[] = {
        {QStringLiteral("Authorization:Bearer abc.def"), QStringLiteral("Authorization:Bearer ****")},
        {QStringLiteral("authorization: Basic dXNlcjpwYXNz"), QStringLiteral("authorization:Basic ****")},
        {QStringLiteral("Proxy-Authorization: xyz"), QStringLiteral("Proxy-Authorization:****")},
        {QStringLiteral("{\"access_token\": \"a\\\"b\", \"expires_in\":3600}"),
         QStringLiteral("{\"access_token\":\"****\", \"expires_in\":3600}")},
        {QStringLiteral("{\"refresh_token\":\"r1\",\"client_id\":\"id\"}"),
         QStringLiteral("{\"refresh_token\":\"****\",\"client_id\":\"id\"}")},
        {QStringLiteral("grant_type=x&client_id=id&client_secret=abc%2F1"),
         QStringLiteral("grant_type=x&client_id=id&client_secret=****")},
        {QStringLiteral("senha s3cr3t e senha-pfx"), QStringLiteral("senha **** e ****")},
        {QStringLiteral("Accept-Encoding: gzip"), QStringLiteral("Accept-Encoding: gzip")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(qPrintable(c.linha));
        EXPECT_EQ(MascararLinhaPIX(c.linha, segredos), c.esperado);
    }
    // Line by line: a header list keeps its other lines.
    EXPECT_EQ(MascararLinhaPIX(QStringLiteral("  Req.Headers:\r\nAuthorization:Bearer t\r\nX-A: 1"), {}),
              QStringLiteral("  Req.Headers:\r\nAuthorization:Bearer ****\r\nX-A: 1"));
}

TEST(CorpoComprimido, SoComAssinatura)
{
    bool inflou = true;
    EXPECT_EQ(InflarCorpo("texto puro", &inflou), QByteArray("texto puro"));
    EXPECT_FALSE(inflou);
    // A gzip signature over bytes that are not gzip: kept as they came.
    const QByteArray falso("\x1f\x8b" "nada", 6);
    EXPECT_EQ(InflarCorpo(falso, &inflou), falso);
    EXPECT_FALSE(inflou);
    // A stored zip entry (method 0): local header, name "a", data.
    QByteArray zip("PK\x03\x04", 4);
    zip += QByteArray(4, '\0');                       // version, flags
    zip += QByteArray(2, '\0');                       // method 0
    zip += QByteArray(8, '\0');                       // time, date, crc
    zip += QByteArray("\x03\0\0\0\x03\0\0\0", 8);     // sizes: 3
    zip += QByteArray("\x01\0\0\0", 4);               // name 1, extra 0
    zip += "a" "abc";
    EXPECT_EQ(InflarCorpo(zip, &inflou), QByteArray("abc"));
    EXPECT_TRUE(inflou);
}
