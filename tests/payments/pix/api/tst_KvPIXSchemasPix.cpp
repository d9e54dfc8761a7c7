/*
 * Checks the payment schema together with its parts: withdrawal and change amounts, value
 * components and refunds. The tests cover which fields are left out, how values outside the known
 * forms are read, and what remains in an object after a setter or a read has thrown. Some checks
 * depend on SetIsBacen, which makes identifiers stricter for the calls made after it.
 */
#include "payments/pix/api/KvPIXSchemasPix.h"

#include "payments/pix/api/KvPIXSchemasDevolucao.h"

#include "TextoDaFalha.h"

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
Currency V(const char* t)
{
    return Currency::FromString(QString::fromUtf8(t));
}

// Calls WriteToJSon on a fresh object and dumps the result, so a schema that writes nothing yields
// "{}".
QString Escrito(const TKvPIXSchema& r)
{
    ordered_json j = ordered_json::object();
    r.WriteToJSon(j);
    return QString::fromStdString(j.dump());
}

} // namespace

TEST(PixSaqueTroco, SoEscreveComModalidadeDeAgente)
{
    // The first argument names the enclosing object and the second the key for the provider. The
    // key is passed in because its spelling varies: it is prestadorDeServicoDeSaque here and
    // prestadorDoServicoDeSaque in the charge schemas.
    TKvPIXSaqueTroco s(U("saque"), U("prestadorDeServicoDeSaque"));
    s.valor = V("10");
    s.SetprestadorDoServicoDeSaque(1234);
    // Without an agent modality nothing is written, although the amount and the provider are set.
    EXPECT_EQ(Escrito(s), U("{}"));
    s.modalidadeAgente = maAGTEC;
    EXPECT_EQ(Escrito(s), U(R"({"saque":{"valor":"10.00","modalidadeAlteracao":0,"modalidadeAgente":"AGTEC",)"
                            R"("prestadorDeServicoDeSaque":"00001234"}})"));

    TKvPIXSaqueTroco lido(U("saque"), U("prestadorDeServicoDeSaque"));
    lido.SetAsJSON(Escrito(s));
    EXPECT_EQ(lido.valor, V("10"));
    EXPECT_EQ(lido.prestadorDoServicoDeSaque(), 1234);
    EXPECT_EQ(lido.modalidadeAgente, maAGTEC);

    // This second read goes into a filled object. The missing valor and the non-numeric provider
    // "x1" both end as -1, so the earlier 10 and 1234 do not linger.
    lido.SetAsJSON(U(R"({"saque":{"modalidadeAlteracao":1,"modalidadeAgente":"AGTOT","prestadorDeServicoDeSaque":"x1"}})"));
    EXPECT_TRUE(lido.modalidadeAlteracao);
    EXPECT_EQ(lido.prestadorDoServicoDeSaque(), -1);
    EXPECT_EQ(lido.valor, -Currency::FromInt(1));
    // 100000000 has nine digits and the written field has eight, so the setter refuses it and
    // keeps the previous value.
    EXPECT_THROW(lido.SetprestadorDoServicoDeSaque(100000000), EKvPixException);
    EXPECT_EQ(lido.prestadorDoServicoDeSaque(), -1);
}

TEST(PixComponentesValor, OriginalComoNumeroOuObjeto)
{
    // Both shapes of original must give the same amount, one as a bare number and the other as an
    // object with a valor text.
    for (const char* texto : {R"({"componentesValor":{"original":15.5}})",
                              R"({"componentesValor":{"original":{"valor":"15.50"}}})"}) {
        SCOPED_TRACE(texto);
        TKvPIX p;
        p.SetAsJSON(U(texto));
        EXPECT_EQ(p.componentesValor().original().valor, V("15,5"));
    }
}

TEST(Pix, DevolucoesEmOrdemESemChaveQuandoNaoHa)
{
    TKvPIX p;
    p.SetAsJSON(U(R"({"endToEndId":"E1","valor":"5.00","devolucoes":[{"id":"D1","valor":"1.00","status":"DEVOLVIDO"},)"
                  R"({"id":"D2","valor":"2.00","status":"PAGA"}]})"));
    ASSERT_EQ(p.devolucoes().Count(), 2);
    EXPECT_EQ(p.devolucoes().Items(0)->id(), U("D1"));
    EXPECT_EQ(p.devolucoes().Items(0)->status, stdDEVOLVIDO);
    EXPECT_EQ(p.devolucoes().Items(1)->id(), U("D2"));
    // An unknown status does not stop the read. It becomes stdNENHUM and the rest of the element
    // is still loaded.
    EXPECT_EQ(p.devolucoes().Items(1)->status, stdNENHUM);
    EXPECT_EQ(p.devolucoes().Items(1)->valor, V("2"));

    TKvPIX so;
    so.SetendToEndId(U("E1"));
    // Amount, time and infoPagador are written even when unset, the time as the zero date, while
    // an empty refund list leaves no key.
    EXPECT_EQ(so.AsJSON(), U(R"({"endToEndId":"E1","valor":"0.00","horario":"1899-12-30T00:00:00.000Z","infoPagador":""})"));
}

TEST(Pix, TxId)
{
    TKvPIX p;
    p.Settxid(U(" abc "));
    EXPECT_EQ(p.txid(), U("abc"));
    // Three asterisks are accepted but stored as an empty identifier.
    p.Settxid(U("***"));
    EXPECT_TRUE(p.txid().isEmpty());

    // Twenty characters fall below the minimum of 26, which applies only while IsBacen is on. The
    // same text is accepted once the flag is off again.
    const QString vinte = U("ABCDEFGHIJ0123456789");
    p.Settxid(U("anterior"));
    p.SetIsBacen(true);
    EXPECT_EQ(teste::TextoDaFalha<EKvPixException>([&] { p.Settxid(vinte); }), U("Chave TxId inferior a 26 Caracteres"));
    EXPECT_EQ(p.txid(), U("anterior"));
    p.SetIsBacen(false);
    p.Settxid(vinte);
    EXPECT_EQ(p.txid(), vinte);
}

TEST(Pix, ChaveRecusadaMantemAnterior)
{
    TKvPIX p;
    p.Setchave(U("fulano@exemplo.com.br"));
    EXPECT_THROW(p.Setchave(U("nada disso")), EKvPixException);
    EXPECT_EQ(p.chave(), U("fulano@exemplo.com.br"));
}

TEST(PixDevolucao, PedidoEscreveSoOQueTem)
{
    TKvPIXDevolucaoSolicitada d;
    d.valor = V("12,3");
    EXPECT_EQ(d.AsJSON(), U(R"({"valor":"12.30"})"));
    d.Setdescricao(QString(150, QLatin1Char('a')));
    // The description is cut to 140 characters without an error.
    EXPECT_EQ(d.descricao().size(), 140);
    d.natureza = ndRETIRADA;
    EXPECT_EQ(d.AsJSON(), U(R"({"descricao":")") + QString(140, QLatin1Char('a'))
                              + U(R"(","natureza":"RETIRADA","valor":"12.30"})"));
}

TEST(PixDevolucao, LidaDeIni)
{
    TKvPIXDevolucaoSolicitada d;
    EXPECT_FALSE(d.LoadFromIni(U("[DevolucaoSolicitada]\ndescricao=Troca\nnaturezaDevolucao=2\nvalor=1.234,56\n")));
    EXPECT_EQ(d.descricao(), U("Troca"));
    // The nature comes as an ordinal, 2 being RETIRADA.
    EXPECT_EQ(d.natureza, ndRETIRADA);
    EXPECT_EQ(d.valor, V("1234,56"));
}

TEST(PixDevolucao, HorarioEIdSobIsBacen)
{
    TKvPIXDevolucao d;
    d.SetAsJSON(U(R"({"id":"D1","rtrId":"R1","horario":{"solicitacao":"2024-05-01T10:20:30.123-03:00"}})"));
    EXPECT_EQ(d.horario().solicitacao.Bias(), 180);
    // Once horario has one of its times, both are written, and the missing liquidacao takes the
    // zero date.
    EXPECT_EQ(d.AsJSON(), U(R"({"id":"D1","rtrId":"R1","horario":{"solicitacao":"2024-05-01T10:20:30.123-03:00",)"
                            R"("liquidacao":"1899-12-30T00:00:00.000Z"}})"));
    d.SetIsBacen(true);
    // Under IsBacen the hyphen is refused, and the identifier read earlier stays.
    EXPECT_THROW(d.Setid(U("a-b")), EKvPixException);
    EXPECT_EQ(d.id(), U("D1"));

    TKvPIXDevolucoes lista(U("devolucoes"));
    lista.New()->AssignSchema(d);
    EXPECT_EQ(lista.Items(0)->AsJSON(), d.AsJSON());
}

TEST(PixArray, ElementoQueNaoEObjetoMantemOsAnteriores)
{
    TKvPIXArray lista(U("pix"));
    ordered_json j = ordered_json::parse(R"({"pix":[{"endToEndId":"E1"},{"endToEndId":"E2"},7]})");
    // The number 7 is not an object, so the read stops there with an exception. The two elements
    // before it are kept, so a caller that catches the error holds a partial list.
    EXPECT_THROW(lista.ReadFromJSon(j), EKvPixException);
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista.Items(1)->endToEndId(), U("E2"));
}

TEST(Pix, DinheiroEDataInvalidos)
{
    TKvPIX p;
    EXPECT_THROW(p.SetAsJSON(U(R"({"valor":"abc"})")), EKvPixException);
    // Bad money text is handled differently by depth: it throws in the payment's own valor but
    // reads as zero inside componentesValor.
    p.SetAsJSON(U(R"({"componentesValor":{"juros":{"valor":"abc"}}})"));
    EXPECT_TRUE(p.componentesValor().juros().valor.EhZero());
    EXPECT_THROW(p.SetAsJSON(U(R"({"horario":"20x4-05-01T10:20:30Z"})")), EKvPixException);
}
