/*
 * Checks the charge schemas that carry a due date: fines, interest, discounts, dated discounts and
 * the loading of a whole request from INI text. As in the tests for the other charges, results are
 * compared with exact JSON, so a key left out is as much a part of the contract as a key written.
 * The modality of a discount decides which of its fields are written and read, and the discount
 * test walks one object through several modalities to show it.
 */
#include "payments/pix/api/KvPIXSchemasCobV.h"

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

TEST(PixCobV, VencimentoValidadeEOriginal)
{
    TKvPIXCobVSolicitada c;
    c.calendario().SetdataDeVencimento(QDate(2025, 3, 10));
    c.calendario().SetvalidadeAposVencimento(5);
    c.valor().original = V("100");
    EXPECT_EQ(c.AsJSON(), U(R"({"calendario":{"dataDeVencimento":"2025-03-10","validadeAposVencimento":5},)"
                            R"("valor":{"original":"100.00"}})"));
    c.calendario().SetvalidadeAposVencimento(0);
    // Zero days is still written next to the due date, so a 0 here is not treated as an absent
    // value.
    EXPECT_EQ(c.calendario().AsJSON(), U(R"({"calendario":{"dataDeVencimento":"2025-03-10","validadeAposVencimento":0}})"));
}

TEST(PixCobV, MultaJurosEAbatimento)
{
    struct Caso {
        TKvPIXValoresModalidade modalidade;
        const char* valor;
        const char* escrito;
    };
    // The two keys are dropped independently: modalidade when it is pvmNenhum, valorPerc when it
    // is zero. With both gone the enclosing "multa" disappears as well, which is the last row.
    for (const Caso& c : {Caso{pvmPercentual, "2", R"({"multa":{"modalidade":2,"valorPerc":"2.00"}})"},
                          Caso{pvmValorFixo, "0", R"({"multa":{"modalidade":1}})"},
                          Caso{pvmNenhum, "1,5", R"({"multa":{"valorPerc":"1.50"}})"},
                          Caso{pvmNenhum, "0", "{}"}}) {
        TKvPIXModalidadeValor m(U("multa"));
        m.modalidade = c.modalidade;
        m.valorPerc = V(c.valor);
        EXPECT_EQ(m.AsJSON(), U(c.escrito)) << c.escrito;
    }
    TKvPIXJuros j;
    // The modality is read by its number, and the amount may be a JSON number as well as text.
    j.SetAsJSON(U(R"({"juros":{"modalidade":7,"valorPerc":0.33}})"));
    EXPECT_EQ(j.modalidade, pjmPercentualMesDiasUteis);
    EXPECT_EQ(j.valorPerc, V("0,33"));
}

TEST(PixCobV, Descontos)
{
    TKvPIXDesconto d;
    d.modalidade = pdmValorFixo;
    // This amount is set but stays out of the output while the modality is pdmValorFixo, because
    // that modality writes the dated list instead.
    d.valorPerc = V("9");
    TKvPIXDescontoDataFixa* a = d.descontosDataFixa().New();
    a->data = QDate(2025, 3, 1);
    a->valorPerc = V("5");
    TKvPIXDescontoDataFixa* b = d.descontosDataFixa().New();
    b->data = QDate(2025, 3, 5);
    b->valorPerc = V("2,5");
    d.descontosDataFixa().New()->data = QDate(2025, 3, 7); // no value: left out
    EXPECT_EQ(d.AsJSON(), U(R"({"desconto":{"modalidade":1,"descontoDataFixa":[{"data":"2025-03-01","valorPerc":"5.00"},)"
                            R"({"data":"2025-03-05","valorPerc":"2.50"},{}]}})"));
    d.modalidade = pdmPercentualDiaUtil;
    // The same object now writes valorPerc and hides the list. Changing the modality discards
    // neither of them.
    EXPECT_EQ(d.AsJSON(), U(R"({"desconto":{"modalidade":6,"valorPerc":"9.00"}})"));
    d.modalidade = pdmNenhum;
    // Without a modality the object is written empty, not left out as a multa would be.
    EXPECT_EQ(d.AsJSON(), U(R"({"desconto":{}})"));

    TKvPIXDesconto copia;
    copia.Assign(d);
    EXPECT_EQ(copia.valorPerc, V("9"));
    // Assign also copies what the current modality hides: the amount of 9 and all three dated
    // entries.
    EXPECT_EQ(copia.descontosDataFixa().Count(), 3);

    TKvPIXDescontoDataFixa semData;
    semData.valorPerc = V("1");
    // A dated discount needs both parts. An amount without a date writes nothing, just as a date
    // without an amount did above.
    EXPECT_EQ(semData.AsJSON(), U("{}"));

    TKvPIXDesconto lido;
    // The modality governs reading too: 5 takes valorPerc, and the dated list is skipped although
    // the text has one.
    lido.SetAsJSON(U(R"({"desconto":{"modalidade":5,"valorPerc":"1.25","descontoDataFixa":[{"data":"2025-03-01","valorPerc":"5"}]}})"));
    EXPECT_EQ(lido.modalidade, pdmPercentualDiaCorrido);
    EXPECT_EQ(lido.valorPerc, V("1,25"));
    EXPECT_TRUE(lido.descontosDataFixa().IsEmpty());
}

TEST(PixCobV, LimiteDeDescontosDatados)
{
    TKvPIXDescontosDataFixa lista;
    for (int i = 0; i < 3; ++i)
        lista.New();
    EXPECT_EQ(teste::TextoDaFalha<EKvPixException>([&] { lista.New(); }), U("Limite de descontoDataFixa atingido (3)"));
    EXPECT_THROW(lista.Add(std::make_unique<TKvPIXDescontoDataFixa>()), EKvPixException);
    TKvPIXSchemaLista<TKvPIXDescontoDataFixa>& comoLista = lista; // the limit holds through the base too
    EXPECT_THROW(comoLista.Add(std::make_unique<TKvPIXDescontoDataFixa>()), EKvPixException);
    EXPECT_EQ(lista.Count(), 3);
    // Insert is outside the limit, as in the list of additional information, so a fourth element
    // gets in this way.
    lista.Insert(1, std::make_unique<TKvPIXDescontoDataFixa>());
    EXPECT_EQ(lista.Count(), 4);

    TKvPIXDesconto d;
    EXPECT_THROW(d.SetAsJSON(U(R"({"desconto":{"modalidade":1,"descontoDataFixa":[{},{},{},{}]}})")), EKvPixException);
    // The fourth empty object raises the error, and the three read before it remain.
    EXPECT_EQ(d.descontosDataFixa().Count(), 3);
}

TEST(PixCobV, GeradaSoComTxId)
{
    TKvPIXCobVGerada g;
    g.SettxId(U(" T1 "));
    // This schema writes revisao and status even when they are unset, whereas TKvPIXCobGerada
    // leaves a revision of 0 out.
    EXPECT_EQ(g.AsJSON(), U(R"({"txid":"T1","revisao":0,"status":""})"));
    const QString texto = U(R"({"calendario":{"criacao":"2025-03-01T09:00:00.000-03:00","dataDeVencimento":"2025-03-10",)"
                            R"("validadeAposVencimento":30},"recebedor":{"cnpj":"11222333000181","nomeFantasia":"Loja"},)"
                            R"("loc":{"id":3,"tipoCob":"cobv"},"valor":{"original":"100.00","juros":{"modalidade":2,)"
                            R"("valorPerc":"0.10"}},"txid":"T2","revisao":2,"status":"ATIVA","pix":[{"endToEndId":"E1",)"
                            R"("valor":"100.00","horario":"2025-03-02T10:00:00.000-03:00","infoPagador":""}]})");
    TKvPIXCobVCompleta c;
    c.SetAsJSON(texto);
    EXPECT_EQ(c.AsJSON(), texto);
    // The bias is in minutes with the sign turned round: -03:00 is held as +180.
    EXPECT_EQ(c.calendario().criacao_Bias(), 180);
}

TEST(PixCobV, LoadFromIni)
{
    TKvPIXCobVSolicitada c;
    EXPECT_FALSE(c.LoadFromIni(U("[CobVSolicitada]\nchave=loja@exemplo.com.br\ncriacao=01/03/2025 10:30:00\ncriacaoBias=180\n"
                                 "dataDeVencimento=10/03/2025\nvalidadeAposVencimento=5\nvalorOriginal=1.234,56\n"
                                 "multaModalidade=2\nmultaValorPercentual=2,5\ndescontoModalidade=3\n"
                                 "descontoValorPercentual=0,5\ndevedorCPF=123.456.789-09\ndevedorNome=Fulano\n"
                                 "devedorUF=rj\ndevedorCEP=20.000-000\n[infoAdicionais001]\nnome=Pedido\nvalor=7\n")));
    // INI dates are day first, so 10/03/2025 is 10 March.
    EXPECT_EQ(c.calendario().dataDeVencimento(), QDate(2025, 3, 10));
    EXPECT_EQ(c.valor().original, V("1234,56"));
    EXPECT_EQ(c.valor().multa().modalidade, pvmPercentual);
    EXPECT_EQ(c.valor().desconto().valorPerc, V("0,5"));
    EXPECT_EQ(c.devedor().uf(), U("RJ"));
    EXPECT_EQ(c.devedor().cep(), U("20000000"));
    ASSERT_EQ(c.infoAdicionais().Count(), 1);
    // 80 is the exact length of the expected prefix, so a change to this text needs a new count.
    EXPECT_EQ(c.AsJSON().left(80), U(R"({"chave":"loja@exemplo.com.br","infoAdicionais":[{"nome":"Pedido","valor":"7"}],)"));
    // The day of criacao and the bias of 180 arrive, the latter written as -03:00, while the time
    // is written as midnight.
    EXPECT_TRUE(c.AsJSON().contains(U(R"("calendario":{"criacao":"2025-03-01T00:00:00.000-03:00",)")));

    TKvPIXCobVSolicitada ruim;
    EXPECT_THROW(ruim.LoadFromIni(U("[CobVSolicitada]\nvalorOriginal=10\ndevedorNome=Fulano\ndevedorCPF=111\n")),
                 EKvPixException);
    // The amount is loaded before the debtor, so it survives the bad CPF. The name comes first in
    // the text but is still empty, which shows that the CPF is set before it.
    EXPECT_EQ(ruim.valor().original, V("10"));
    EXPECT_TRUE(ruim.devedor().nome().isEmpty());

    TKvPIXCobVRevisada r;
    r.LoadFromIni(U("[CobVRevisada]\nstatus=2\ndevedorUF=XX\n"));
    EXPECT_EQ(r.status, stcCONCLUIDA);
    // An unknown state raises nothing on this path and leaves the field empty, whereas
    // TKvPIXDadosDevedor::Setuf throws on it.
    EXPECT_TRUE(r.devedor().uf().isEmpty());
}
