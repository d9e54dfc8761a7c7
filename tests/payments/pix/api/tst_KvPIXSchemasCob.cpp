/*
 * Checks how the charge, debtor, location and calendar schemas turn into JSON and back, and what
 * their setters accept. Objects are filled through setters, JSON text or INI text, and AsJSON is
 * then compared with an exact string, so key order and omitted keys count as much as the values.
 * Nested parts such as calendario() and valor() are changed in place through their accessors.
 * Several tests reuse one object from step to step, so a later expectation depends on what the
 * earlier lines left in it.
 */
#include "payments/pix/api/KvPIXSchemasCob.h"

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

} // namespace

TEST(PixCob, PedidoDoServicoDeCobranca)
{
    TKvPIXCobSolicitada c;
    c.Setchave(U("loja@exemplo.com.br"));
    c.calendario().Setexpiracao(3600);
    c.valor().original = V("25");
    c.devedor().Setcpf(U("123.456.789-09"));
    c.devedor().Setnome(U("Fulano de Tal"));
    // The key order belongs to the class: chave was set first but is written last. The CPF went in
    // with punctuation and is held as its eleven digits, and 25 is written as text with two
    // decimals, "25.00".
    EXPECT_EQ(c.AsJSON(), U(R"({"calendario":{"expiracao":3600},"devedor":{"cpf":"12345678909","nome":"Fulano de Tal"},)"
                            R"("valor":{"original":"25.00"},"chave":"loja@exemplo.com.br"})"));
}

TEST(PixCob, ValorERetirada)
{
    TKvPIXCobValor v;
    v.modalidadeAlteracao = true;
    // The flag alone does not count as content. Until original has an amount, the whole valor
    // object is left out.
    EXPECT_EQ(v.AsJSON(), U("{}"));
    v.original = V("1");
    // The flag is written as the number 1, and a false flag drops the key altogether.
    EXPECT_EQ(v.AsJSON(), U(R"({"valor":{"original":"1.00","modalidadeAlteracao":1}})"));
    v.modalidadeAlteracao = false;
    EXPECT_EQ(v.AsJSON(), U(R"({"valor":{"original":"1.00"}})"));

    // saque and troco are both filled here, yet saque alone is written. troco appears once saque
    // has been cleared, so the two do not share one output.
    v.retirada().saque().modalidadeAgente = maAGTEC;
    v.retirada().troco().modalidadeAgente = maAGTOT;
    v.retirada().troco().SetprestadorDoServicoDeSaque(7);
    EXPECT_EQ(v.AsJSON(), U(R"({"valor":{"original":"1.00","retirada":{"saque":{"modalidadeAlteracao":0,)"
                            R"("modalidadeAgente":"AGTEC"}}}})"));
    v.retirada().saque().Clear();
    // Inside retirada a false modalidadeAlteracao is written as 0, unlike the same flag directly
    // under valor. The provider number is padded to eight digits, so 7 becomes "00000007".
    EXPECT_EQ(v.AsJSON(), U(R"({"valor":{"original":"1.00","retirada":{"troco":{"modalidadeAlteracao":0,)"
                            R"("modalidadeAgente":"AGTOT","prestadorDoServicoDeSaque":"00000007"}}}})"));
}

TEST(PixCob, RevisaoEStatusDaCobrancaGerada)
{
    TKvPIXCobGerada g;
    g.SetAsJSON(U(R"({"txid":"T1","revisao":0,"status":"ATIVA"})"));
    // A revision of 0 is accepted on reading but left out on writing.
    EXPECT_EQ(g.AsJSON(), U(R"({"txid":"T1","status":"ATIVA"})"));
    g.Setrevisao(-3);
    // A negative revision raises nothing, and the value still reads 0 afterwards.
    EXPECT_EQ(g.revisao(), 0);
}

TEST(PixDevedor, Setters)
{
    struct Caso {
        const char* dado;
        const char* guardado;
    };
    // Setcep keeps the digits, pads on the left with zeros up to eight and cuts what goes beyond:
    // 1234 becomes 00001234, and 123456789 loses its final 9.
    for (const Caso& c : {Caso{"12.345-678", "12345678"}, Caso{"1234", "00001234"}, Caso{"123456789", "12345678"}}) {
        TKvPIXDadosDevedor d;
        d.Setcep(U(c.dado));
        EXPECT_EQ(d.cep(), U(c.guardado)) << c.dado;
    }
    TKvPIXDadosDevedor d;
    d.Setuf(U(" sp "));
    EXPECT_EQ(d.uf(), U("SP"));
    // A refused value must leave the stored one alone, so each throw in this test is followed by a
    // check that the earlier value is still there.
    EXPECT_THROW(d.Setuf(U("XX")), EKvPixException);
    EXPECT_EQ(d.uf(), U("SP"));
    d.Setcpf(U("12345678909"));
    // Eleven digits are not enough: the check digits of this CPF would have to be 09, so an ending
    // of 00 is refused.
    EXPECT_THROW(d.Setcpf(U("12345678900")), EKvPixException);
    EXPECT_EQ(d.cpf(), U("12345678909"));
    d.Setemail(U(" a@b.com.br "));
    EXPECT_THROW(d.Setemail(U("sem arroba")), EKvPixException);
    EXPECT_EQ(d.email(), U("a@b.com.br"));
    // An empty CPF skips validation and clears the field.
    d.Setcpf({});
    EXPECT_TRUE(d.cpf().isEmpty());
}

TEST(PixInfoAdicional, FindLimiteECorte)
{
    TKvPIXInfoAdicionalArray lista;
    // New returns a plain pointer to an element that the list goes on owning. It is used below
    // while the list grows to 50.
    TKvPIXInfoAdicional* pedido = lista.New();
    pedido->Setnome(U("Pedido"));
    // The name was stored as "Pedido", so a hit on "PEDIDO" shows that Find ignores case. A miss
    // gives nullptr rather than an exception.
    EXPECT_EQ(lista.Find(U("PEDIDO")), pedido);
    EXPECT_EQ(lista.Find(U("Outro")), nullptr);

    const QString sessenta(60, QLatin1Char('n'));
    pedido->Setnome(sessenta);
    // Only the setter shortens the name, here from 60 to 50 characters. Reading from JSON, checked
    // next, keeps all 60.
    EXPECT_EQ(pedido->nome().size(), 50);
    TKvPIXInfoAdicional lido;
    lido.SetAsJSON(U(R"({"nome":")") + sessenta + U(R"(","valor":"v"})"));
    EXPECT_EQ(lido.nome(), sessenta);

    // The list already holds pedido, so this loop adds 49 elements and stops exactly at the limit.
    while (lista.Count() < 50)
        lista.New();
    EXPECT_EQ(teste::TextoDaFalha<EKvPixException>([&] { lista.New(); }), U("Limite de infoAdicionais atingido (50)"));
    EXPECT_THROW(lista.Add(std::make_unique<TKvPIXInfoAdicional>()), EKvPixException);
    TKvPIXSchemaLista<TKvPIXInfoAdicional>& comoLista = lista; // the limit holds through the base too
    EXPECT_THROW(comoLista.Add(std::make_unique<TKvPIXInfoAdicional>()), EKvPixException);
    EXPECT_THROW(comoLista.New(), EKvPixException);
    EXPECT_EQ(lista.Count(), 50);
    // Insert does not apply the limit, so the count can go from 50 to 51.
    lista.Insert(0, std::make_unique<TKvPIXInfoAdicional>());
    EXPECT_EQ(lista.Count(), 51);

    ordered_json j = {{"infoAdicionais", ordered_json::array()}};
    for (int i = 0; i < 51; ++i)
        j["infoAdicionais"].push_back({{"nome", "n"}, {"valor", std::to_string(i)}});
    // Reading replaces the content: the 51 elements from before are gone, the first 50 of the
    // array are added, and the 51st meets the limit and throws. The count of 50 shows that the
    // elements read before the failure stay.
    EXPECT_THROW(lista.ReadFromJSon(j), EKvPixException);
    EXPECT_EQ(lista.Count(), 50);
}

TEST(PixLocation, TipoCobEmMaiusculasVoltaMinusculo)
{
    TKvPIXLocationCompleta l;
    l.SetAsJSON(U(R"({"loc":{"id":7,"tipoCob":"COBV"}})"));
    EXPECT_EQ(l.tipoCob, tcoCobV);
    EXPECT_EQ(l.AsJSON(), U(R"({"loc":{"id":7,"tipoCob":"cobv"}})"));
}

TEST(PixLocation, OrdemDeEscritaEDeLeitura)
{
    // The keys stand in the order in which they are written, which differs from the order of
    // reading given further down. That is why this text can be compared unchanged after a round
    // trip.
    const QString cheia = U(R"({"loc":{"id":7,"tipoCob":"cobr","criacao":"2024-05-01T10:20:30.000-03:00",)"
                            R"("txid":"t1","location":"pix.exemplo.com/l1","idRec":"RR1"}})");
    TKvPIXRecLocation l;
    l.SetAsJSON(cheia);
    EXPECT_EQ(l.AsJSON(), cheia);
    TKvPIXLocationCompleta c;
    c.Assign(l);
    // Assigning from a TKvPIXRecLocation carries idRec along, since the copy writes the same full
    // text.
    EXPECT_EQ(c.AsJSON(), cheia);

    // read as id, txid, location, tipoCob, criacao, idRec: a bad creation date keeps the
    // four before it and never reaches idRec
    EXPECT_THROW(l.SetAsJSON(U(R"({"loc":{"idRec":"RR1","criacao":"2024-xx-01","location":"l","tipoCob":"cob",)"
                               R"("txid":"t","id":3}})")),
                 EKvPixException);
    EXPECT_EQ(l.id, 3);
    EXPECT_EQ(l.location(), U("l"));
    EXPECT_EQ(l.tipoCob, tcoCob);
    EXPECT_TRUE(l.idRec().isEmpty());
}

TEST(PixLocation, IdRecSobIsBacen)
{
    // Two letters plus 27 digits give the 29 characters that the check asks for.
    const QString valido = U("RN") + QString(27, QLatin1Char('1'));
    TKvPIXRecLocation l;
    l.SetidRec(U("  curto "));
    EXPECT_EQ(l.idRec(), U("curto")); // trimmed, not checked
    // The flag affects the setter calls that follow. The short value stored before it raises no
    // error here.
    l.SetIsBacen(true);
    l.SetidRec(U(" ") + valido + U(" "));
    EXPECT_EQ(l.idRec(), valido);
    struct Caso {
        QString id;
        QString mensagem;
    };
    // The length is tested before the letters. "RN123" has good letters but 5 characters, while
    // the "RX" value has all 29 and so reaches the check on the second character.
    const Caso recusados[] = {
        {U("RN123"), U("Campo idRec deve conter 29 caracteres")},
        {U("RX") + QString(27, QLatin1Char('1')), U("O segundo caractere do idRec deve ser R/N")},
    };
    for (const Caso& c : recusados) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(teste::TextoDaFalha<EKvPixException>([&] { l.SetidRec(c.id); }), c.mensagem);
        EXPECT_EQ(l.idRec(), valido); // a refusal keeps the old value
    }
    l.SetidRec(U("   ")); // empty is never checked
    EXPECT_TRUE(l.idRec().isEmpty());
}

TEST(PixCob, LoadFromIni)
{
    TKvPIXCobSolicitada c;
    // The result is false even though the fields are filled, so it cannot be taken as a sign that
    // nothing was loaded. In the amount the dot groups thousands and the comma marks decimals:
    // 1.234,5 is 1234.5.
    EXPECT_FALSE(c.LoadFromIni(U("[CobSolicitada]\nchave=qualquer\nvalorOriginal=1.234,5\ndevedorNome=Fulano\n"
                                 "[infoAdicionais001]\nnome=Pedido\nvalor=12\n[infoAdicionais002]\nnome=Mesa\nvalor=3\n")));
    // The INI text has no expiracao, so this 3600 is the value used when the key is absent.
    EXPECT_EQ(c.calendario().expiracao(), 3600);
    EXPECT_EQ(c.chave(), U("qualquer"));
    EXPECT_EQ(c.valor().original, V("1234,5"));
    EXPECT_EQ(c.devedor().nome(), U("Fulano"));
    ASSERT_EQ(c.infoAdicionais().Count(), 2);
    EXPECT_EQ(c.infoAdicionais().Items(1)->nome(), U("Mesa"));

    TKvPIXCobRevisada r;
    r.LoadFromIni(U("[CobRevisada]\nexpiracao=60\nstatus=3\n"));
    EXPECT_EQ(r.calendario().expiracao(), 60);
    // Status is given in INI as the ordinal of the enumeration, so reordering its values would
    // change what existing INI text means.
    EXPECT_EQ(r.status, stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
}

TEST(PixCob, CompletaReescritaIgual)
{
    QString info;
    // The first arg fills %1 with the separator, and the second fills both places of %2 with the
    // number. Fifty entries are the most that reading accepts.
    for (int i = 1; i <= 50; ++i)
        info += QStringLiteral(R"(%1{"nome":"Campo %2","valor":"V%2"})").arg(i == 1 ? "" : ",").arg(i);
    const QString texto =
        U(R"({"chave":"loja@exemplo.com.br","solicitacaoPagador":"Obrigado","infoAdicionais":[)") + info
        + U(R"(],"pixCopiaECola":"000201","calendario":{"criacao":"2024-05-01T10:20:30.123-03:00","expiracao":3600},)"
            R"("devedor":{"cnpj":"11222333000181","nome":"Empresa"},"loc":{"id":9,"tipoCob":"cob",)"
            R"("criacao":"2024-05-01T10:20:30.000Z","location":"pix.exemplo.com/qr/9"},)"
            R"("valor":{"original":"30.00"},"txid":"ABCDEFGHIJKLMNOPQRSTUVWXYZ","revisao":1,)"
            R"("location":"pix.exemplo.com/qr/9","status":"CONCLUIDA","pix":[)"
            R"({"endToEndId":"E1","txid":"ABCDEFGHIJKLMNOPQRSTUVWXYZ","valor":"20.00","horario":"2024-05-01T10:30:00.000-03:00",)"
            R"("infoPagador":"","devolucoes":[{"valor":"5.00","id":"D1","rtrId":"R1","status":"DEVOLVIDO",)"
            R"("horario":{"solicitacao":"2024-05-01T11:00:00.000-03:00","liquidacao":"2024-05-01T11:00:01.000-03:00"}}]},)"
            R"({"endToEndId":"E2","valor":"10.00","componentesValor":{"original":{"valor":"10.00"}},)"
            R"("chave":"loja@exemplo.com.br","horario":"2024-05-01T10:31:00.000-03:00","infoPagador":"oi",)"
            R"("devolucoes":[{"descricao":"d","natureza":"ORIGINAL","valor":"1.00","id":"D2"},{"valor":"2.00","id":"D3"}]}]})");
    TKvPIXCobCompleta c;
    c.SetAsJSON(texto);
    // The text follows the writing order at each level and uses forms that come back unchanged:
    // milliseconds, offsets or Z, and two decimals. A field added to one of these schemas has to
    // keep the output identical when it is empty.
    EXPECT_EQ(c.AsJSON(), texto);
    EXPECT_EQ(c.pix().Items(0)->endToEndId(), U("E1"));

    TKvPIXCobCompletaArray lista(U("cobs"));
    lista.New()->AssignSchema(c);
    // The array's name "cobs" is not part of an element's own JSON, so the copied element gives
    // back the plain text.
    EXPECT_EQ(lista.Items(0)->AsJSON(), texto);
}

TEST(PixCalendario, RecorrenciaECobrancaRecorrente)
{
    TKvPIXCalendarioRec rec;
    EXPECT_EQ(rec.AsJSON(), U("{}"));
    rec.SetAsJSON(U(R"({"calendario":{"periodicidade":" mensal ","dataInicial":"2025-01-05","dataFinal":"2025-12-05"}})"));
    // The text is trimmed and matched without regard to case, then written in its table form,
    // MENSAL.
    EXPECT_EQ(rec.periodicidade(), perMENSAL);
    EXPECT_EQ(rec.AsJSON(), U(R"({"calendario":{"periodicidade":"MENSAL","dataInicial":"2025-01-05","dataFinal":"2025-12-05"}})"));

    TKvPIXCalendarioRecSolic solic;
    solic.SetAsJSON(U(R"({"calendario":{"dataExpiracaoSolicitacao":"2025-01-05T10:00:00-03:00"}})"));
    // The clock time is kept and the offset is not: 10:00 at -03:00 is written as 10:00 with Z.
    EXPECT_EQ(solic.AsJSON(), U(R"({"calendario":{"dataExpiracaoSolicitacao":"2025-01-05T10:00:00.000Z"}})"));

    TKvPIXCalendarioCobR cobr;
    cobr.SetAsJSON(U(R"({"calendario":{"criacao":"2025-01-05T10:00:00.000Z","dataDeVencimento":"2025-02-05"}})"));
    EXPECT_EQ(cobr.dataDeVencimento(), QDate(2025, 2, 5));
    EXPECT_EQ(cobr.AsJSON(), U(R"({"calendario":{"criacao":"2025-01-05T10:00:00.000Z","dataDeVencimento":"2025-02-05"}})"));
}
