/*
 * Table-driven checks on the text and byte helpers around the PSP client: scope names,
 * percent-encoding, query parameters, log masking and the inflating of an answer's body. Most
 * tests walk a list of cases and compare a helper's result with the expected literal, under a
 * SCOPED_TRACE that tells which row failed. The inflating tests make their own input: Zip and Zlib
 * pack a known content, InflarCorpo must give it back, and content past the size limit must end in
 * an exception.
 */
#include "payments/pix/psp/KvPSPParametros.h"
#include "payments/pix/psp/KvPixLogSeguro.h"
#include "payments/pix/psp/KvPixHttp.h"
#include "payments/pix/api/EKvPixException.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <utility>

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
        // The same rows are read backwards, so decoding goes through CP1252 as well: the single
        // byte %E9 becomes "é" again.
        EXPECT_EQ(DecodificarURLPIX(QString::fromLatin1(c.saida)), c.entrada);
    }
    // A "%" without two hex digits after it stays as typed: "100%" ends too early, "%zz" holds no
    // digits and "%4" has just one.
    EXPECT_EQ(DecodificarURLPIX(QStringLiteral("100%")), QStringLiteral("100%"));
    EXPECT_EQ(DecodificarURLPIX(QStringLiteral("%zz%4")), QStringLiteral("%zz%4"));
}

TEST(ParametrosDeConsulta, AsURLLidoEEscrito)
{
    TKvQueryParams q;
    EXPECT_EQ(q.AsURL(), QString());
    q.Add(QStringLiteral("inicio"), QStringLiteral("2024-01-02T03:04:05.000Z"));
    // A pair without a name must not reach the URL text: AsURL below gives the other two, joined
    // by one "&".
    q.Add(QString(), QStringLiteral("sem nome"));
    q.Add(QStringLiteral("a&b"), QStringLiteral("x=y"));
    EXPECT_EQ(q.AsURL(), QStringLiteral("inicio=2024-01-02T03%3A04%3A05.000Z&a%26b=x%3Dy"));

    // Written: one leading "?" dropped, decoded per part, so an encoded "&" stays in its value.
    q.SetAsURL(QStringLiteral("  ?fim=2024-01-02T03%3A04%3A05Z&nome=a%26b&vazio&paginacao.paginaAtual=0 "));
    // Writing replaces what Add had put in; appending to it would give more than four. The part
    // without "=" counts as a pair too.
    ASSERT_EQ(q.Count(), 4);
    EXPECT_EQ(q.Value(QStringLiteral("fim")), QStringLiteral("2024-01-02T03:04:05Z"));
    EXPECT_EQ(q.Value(QStringLiteral("nome")), QStringLiteral("a&b"));
    EXPECT_EQ(q.Pares()[2].first, QStringLiteral("vazio"));
    // The blank after the last value is trimmed, like those in front of the "?".
    EXPECT_EQ(q.Value(QStringLiteral("paginacao.paginaAtual")), QStringLiteral("0"));
    q.SetAsURL(QStringLiteral("??x=1"));
    EXPECT_EQ(q.Pares().value(0).first, QStringLiteral("?x"));
    q.SetAsURL(QString());
    EXPECT_TRUE(q.IsEmpty());
}

TEST(MascarasDoLog, NenhumSegredoSobra)
{
    // The empty entry must mask nothing: an empty text matches at every position, so replacing it
    // would fill even the "Accept-Encoding" row with asterisks.
    const QStringList segredos{QStringLiteral("s3cr3t"), QStringLiteral("senha-pfx"), QString(), QStringLiteral("  ")};
    struct Caso { QString linha; QString esperado; };
    // An authorization header keeps its scheme word when it has one, so "Basic" stays and "xyz"
    // goes whole, and the blank after the colon is dropped. In JSON an escaped quote does not end
    // the token: the value a\"b is masked to its real end.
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

namespace {

// A zip made by the zip library: one entry, stored or deflated.
QByteArray Zip(const QByteArray& conteudo, bool comprimido)
{
    zip_error_t erro;
    zip_error_init(&erro);
    // A null pointer with length 0 starts an empty memory buffer, which grows as the archive is
    // written.
    zip_source_t* arquivo = zip_source_buffer_create(nullptr, 0, 0, &erro);
    // The archive takes over one reference to the buffer and releases it on closing. This extra
    // one keeps the bytes readable afterwards.
    zip_source_keep(arquivo);
    zip_t* z = zip_open_from_source(arquivo, ZIP_TRUNCATE, &erro);
    // The 0 before the error argument tells the library not to free the data. It is borrowed from
    // conteudo, which must live until zip_close has read it.
    zip_source_t* dados = zip_source_buffer_create(conteudo.constData(), zip_uint64_t(conteudo.size()), 0, &erro);
    const zip_int64_t i = zip_file_add(z, "resposta.json", dados, ZIP_FL_OVERWRITE);
    zip_set_file_compression(z, zip_uint64_t(i), comprimido ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    // Entries are compressed and written at this point, so the buffer can be read back only after
    // it.
    zip_close(z);
    zip_error_fini(&erro);
    QByteArray r;
    zip_source_open(arquivo);
    char bloco[4096];
    for (zip_int64_t n; (n = zip_source_read(arquivo, bloco, sizeof bloco)) > 0;)
        r.append(bloco, qsizetype(n));
    zip_source_close(arquivo);
    // Gives back the reference taken by zip_source_keep.
    zip_source_free(arquivo);
    return r;
}

// qCompress is a zlib stream behind a 4-byte length.
QByteArray Zlib(const QByteArray& conteudo)
{
    return qCompress(conteudo).mid(4);
}

} // namespace

TEST(CorpoComprimido, SoComAssinatura)
{
    const QByteArray json = "{\"txid\":\"T1\"}";
    // Stored rather than deflated, so the first directory signature found is the real one. What
    // remains still starts like a zip but cannot be opened as one.
    QByteArray soCabecalho = Zip(json, false);
    soCabecalho.truncate(soCabecalho.indexOf("PK\x01\x02")); // the directory cut off
    const struct {
        const char* nome;
        QByteArray corpo, lido;
        bool inflou;
    } casos[] = {
        {"texto puro", "texto puro", "texto puro", false},
        // A signature over bytes that are not what it says: kept as they came.
        {"gzip falso", QByteArray("\x1f\x8b" "nada", 6), QByteArray("\x1f\x8b" "nada", 6), false},
        {"zip sem diretório", soCabecalho, soCabecalho, false},
        {"zlib", Zlib(json), json, true},
        {"zip guardado", Zip(json, false), json, true},
        {"zip comprimido", Zip(json, true), json, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Starts as the opposite of the expected value, so a flag that InflarCorpo leaves
        // untouched fails the row.
        bool inflou = !c.inflou;
        EXPECT_EQ(InflarCorpo(c.corpo, &inflou), c.lido);
        EXPECT_EQ(inflou, c.inflou);
    }
}

// A few kilobytes that inflate to more than any answer: refused before the memory fills.
TEST(CorpoComprimido, BombaRecusada)
{
    const QByteArray enorme(QByteArray(20 << 20, 'a'));
    // Exactly 8 MiB, 8388608 bytes: the limit itself is still accepted, as the last check shows.
    const QByteArray no(QByteArray(8 << 20, 'a'));
    for (const auto& [nome, corpo] : {std::pair{"zlib", Zlib(enorme)}, std::pair{"zip", Zip(enorme, true)}}) {
        SCOPED_TRACE(nome);
        // The packed body stays small, so the refusal must come from the inflated size and not
        // from the bytes received.
        ASSERT_LT(corpo.size(), 100000);
        try {
            InflarCorpo(corpo);
            ADD_FAILURE() << "inflou sem limite";
        } catch (const EKvPixException& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("Resposta do PSP recusada: descomprimida passa de 8 MiB"));
        }
    }
    EXPECT_EQ(InflarCorpo(Zlib(no)).size(), no.size());
}
