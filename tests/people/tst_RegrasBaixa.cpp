/*
 * Checks the rules behind settling receivables, one title at a time or in a batch, along with the
 * monthly due dates of new titles and the filters of the sales and purchase history. The tests
 * call plain functions with values built in memory and open no database or window. Most are tables
 * of cases: a valid input is copied, one thing in it is changed, and the answer is compared with
 * the expected text or amount. The batch tests follow the same path as a batch does, from opening
 * totals through the checks to the split among titles. A fixed date stands for today, so the
 * results do not depend on the clock.
 */
#include "people/uCadReceber.h"
#include "people/uRegrasBaixaLote.h"

#include <gtest/gtest.h>
#include <ostream>

namespace kalvo {
// GoogleTest finds PrintTo through the namespace of the argument, so it stands in kalvo and
// outside the anonymous namespace. Four decimals let a failure show a difference smaller than a
// cent, such as 100,004 against 100.
void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(4, false).toStdString(); }
} // namespace kalvo

using namespace kalvo;

namespace {

// Amounts are written as text with a decimal comma, so an expected value does not pass through a
// binary double on its way to Currency.
Currency V(const char* t) { return Currency::FromString(QString::fromLatin1(t)); }
const QDate kHoje(2026, 12, 16);

// Grace only decides whether interest is due, and does not shorten the count. With a grace of 10,
// ten days late gives nothing, while eleven days gives 11 x 0.33 = 3.63 %, not the 0.33 % of the
// one day past it.
TEST(RegrasBaixa, JurosDaAberturaPelaCarencia)
{
    const struct { int atraso, carencia; double jurosDia; const char* perc; const char* juros; int dias; } casos[] = {
        {10, 5, 0.33, "3,3", "3,3", 10},  // past the grace: every day since the due date counts
        {10, 10, 0.33, "0", "0", 0},      // still inside the grace
        {11, 10, 0.33, "3,63", "3,63", 11},
        {0, 0, 0.33, "0", "0", 0},        // due today
        {-3, 0, 0.33, "0", "0", 0},       // not yet due
    };
    for (const auto& c : casos) {
        // Packs the two inputs into one number for the failure message: 10 days late with a grace
        // of 5 shows as 1005.
        SCOPED_TRACE(c.atraso * 100 + c.carencia);
        // The due date is counted back from kHoje, so a negative delay puts it in the future. On a
        // balance of 100 the interest amount has the same digits as the percentage.
        const auto a = AbrirBaixa(V("100"), kHoje.addDays(-c.atraso), kHoje, c.carencia, c.jurosDia);
        EXPECT_EQ(a.diasAtraso, c.dias);
        EXPECT_DOUBLE_EQ(a.percJuros, V(c.perc).ToDouble());
        EXPECT_EQ(a.juros, V(c.juros));
    }
    EXPECT_EQ(TextoDiasDeAtraso(0), QStringLiteral("0 dias de atraso"));
}

TEST(RegrasBaixa, ConferenciasNaOrdemDoFormulario)
{
    // A receipt that passes the checks. A case copies it and spoils what it needs, so a refusal
    // can be traced to that change.
    TRecebimentoDigitado ok;
    ok.fkPlano = 3;
    ok.fkConta = 1;
    ok.data = kHoje;
    ok.valorRecebido = V("50");
    // "sem plano" also clears the account, and the answer must still be about the plan, which
    // fixes the order of the two checks. Against 100 to receive, 100,01 is refused but 100,004
    // passes. Zero is refused while something is left to receive and accepted when the discount
    // has brought that to 0. Texts are compared letter by letter, including the two spaces in
    // "DATA DE  PAGAMENTO!".
    const struct {
        const char* nome;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // can stay an ordinary array.
        void (*mudar)(TRecebimentoDigitado&);
        const char* aReceber;
        const char* texto;
        TFocoBaixa foco;
    } casos[] = {
        {"sem plano", [](TRecebimentoDigitado& r) { r.fkPlano = 0; r.fkConta = 0; }, "100", "Digite PLANO DE CONTAS!", TFocoBaixa::Plano},
        {"sem conta", [](TRecebimentoDigitado& r) { r.fkConta = 0; }, "100", "Configure a conta caixa no cadastro de empresa!", TFocoBaixa::FormaPagamento},
        {"sem data", [](TRecebimentoDigitado& r) { r.data = {}; }, "100", "Digite DATA DE  PAGAMENTO!", TFocoBaixa::Data},
        {"acima", [](TRecebimentoDigitado& r) { r.valorRecebido = V("100,01"); }, "100", "VALOR RECEBIDO não pode ser maior que valor da conta!", TFocoBaixa::ValorRecebido},
        {"meio centavo acima passa", [](TRecebimentoDigitado& r) { r.valorRecebido = V("100,004"); }, "100", "", TFocoBaixa::Nenhum},
        {"igual", [](TRecebimentoDigitado& r) { r.valorRecebido = V("100"); }, "100", "", TFocoBaixa::Nenhum},
        {"zero com saldo", [](TRecebimentoDigitado& r) { r.valorRecebido = {}; }, "100", "Digite o valor Recebido!", TFocoBaixa::ValorRecebido},
        {"zero com desconto total", [](TRecebimentoDigitado& r) { r.valorRecebido = {}; }, "0", "", TFocoBaixa::Nenhum},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TRecebimentoDigitado r = ok;
        c.mudar(r);
        const auto recusa = ConferirBaixa(r, V(c.aReceber));
        // No refusal is compared as an empty text and as the focus Nenhum, so accepted and refused
        // cases share the same two checks.
        EXPECT_EQ(recusa ? recusa->texto : QString(), QString::fromUtf8(c.texto));
        EXPECT_EQ(recusa ? recusa->foco : TFocoBaixa::Nenhum, c.foco);
    }
}

TEST(RegrasBaixa, TotaisESituacaoDoTitulo)
{
    // The remainder is value plus interest, less discount, receipts and abatement: 100 + 2 - 0 -
    // 50 - 0 = 52. A remainder of 0,01 gives 'T' and one of 0,02 gives 'P', so the limit lies
    // between those two.
    const struct { const char *valor, *juros, *desconto, *recebido, *abatido, *resta; char situacao; } casos[] = {
        {"100", "2", "0", "50", "0", "52", 'P'},   // interest does not pay principal
        {"100", "0", "0", "100", "0", "0", 'T'},
        {"100", "0", "100", "0", "0", "0", 'T'},   // full discount, nothing received
        {"100", "0", "0", "99,99", "0", "0,01", 'T'}, // a cent left counts as settled
        {"100", "0", "0", "99,98", "0", "0,02", 'P'},
        {"100", "0", "0", "60", "40", "0", 'T'},   // a finished return abated the rest
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.recebido);
        const auto t = TotaisDoTitulo(V(c.valor), V(c.juros), V(c.desconto), V(c.recebido), V(c.abatido));
        EXPECT_EQ(t.vlRestante, V(c.resta));
        EXPECT_EQ(t.situacao, QChar(c.situacao));
        // An abatement is reported as part of the discount: in the last case 0 + 40 gives 40,
        // although no discount was typed.
        EXPECT_EQ(t.desconto, V(c.desconto) + V(c.abatido));
    }
}

TEST(RegrasBaixa, CamposDeJurosEDesconto)
{
    EXPECT_EQ(ValorDoPercentual(3.3, V("100")), V("3,3"));
    // 2 over 52 is 3.846..., rounded to two decimals. On the next line a zero base must give 0 and
    // not a division by zero.
    EXPECT_DOUBLE_EQ(PercentualDoValor(V("2"), V("52")), 3.85);
    EXPECT_DOUBLE_EQ(PercentualDoValor(V("2"), Currency()), 0);
    // The discount per cent shown back against the balance with interest.
    EXPECT_DOUBLE_EQ(PercentualDoValor(V("10"), SaldoComJuros(V("10"), V("100"))), 9.09);
    // Interest of 3,30 raises 100 to 103,30, and a discount of the same amount brings it back to
    // 100.
    EXPECT_EQ(ValorAReceber(SaldoComJuros(V("3,3"), V("100")), V("3,3")), V("100"));
    // 2.5 % of 80 is 2; a rate of zero charges nothing.
    EXPECT_EQ(TaxaDoCartao(V("80"), 2.5), V("2"));
    EXPECT_EQ(TaxaDoCartao(V("80"), 0), Currency());
}

// Builds batch titles that differ in code and balance alone. Codes count from 1 in the order
// given, and that order matters to the tests of the split.
std::vector<TTituloDoLote> Titulos(std::initializer_list<const char*> saldos)
{
    std::vector<TTituloDoLote> r;
    qint64 codigo = 1;
    for (const char* s : saldos)
        r.push_back({codigo++, 7, 1, kHoje, V(s)});
    return r;
}

TEST(RegrasBaixaLote, AberturaGuardaOsJurosAoSairDoCampo)
{
    auto t = Titulos({"100", "100"});
    // Titulos dates the titles on kHoje, so the due date is moved ten days back to give interest
    // something to count.
    for (auto& x : t)
        x.vencimento = kHoje.addDays(-10);
    // 0.5 % a day over 10 days on each title: 10.00 on 200.00 opens at 5 %, not at 4.76 %.
    const auto a = AbrirLote(t, kHoje, 0, 0.5);
    EXPECT_EQ(a.saldo, V("200"));
    EXPECT_EQ(a.jurosValor, V("10"));
    EXPECT_EQ(a.totalComJuros, V("210"));
    EXPECT_DOUBLE_EQ(a.jurosPerc, 5.0);
    // Working the amount out again from the percentage must give the same interest: 5 % of 200 is
    // 10, while 4.76 % would turn it into 9.52.
    EXPECT_EQ(ValorDoPercentual(a.jurosPerc, a.saldo), a.jurosValor);
}

TEST(RegrasBaixaLote, ConferenciasNaOrdem)
{
    // A batch that passes, paying 100 of 200 with no interest or discount. The cases below start
    // from a copy of it.
    TLoteDigitado ok;
    ok.fkPlano = 3;
    ok.fkConta = 1;
    ok.fkFpg = 1;
    ok.saldo = V("200");
    ok.totalRecebido = V("100");
    // "sem plano" clears the payment form too and must still be told about the plan. With interest
    // of 10, paying 9,99 falls short of it and paying exactly 10 is refused as well, because
    // nothing would reach a title. A discount of 5 makes that same payment of 10 acceptable.
    const struct { const char* nome; void (*mudar)(TLoteDigitado&); const char* texto; } casos[] = {
        {"sem plano", [](TLoteDigitado& l) { l.fkPlano = 0; l.fkFpg = 0; }, "Preencha Plano de Contas"},
        {"sem conta", [](TLoteDigitado& l) { l.fkConta = 0; }, "Preencha Contas"},
        {"sem forma", [](TLoteDigitado& l) { l.fkFpg = 0; }, "Preencha Forma de Pagamento"},
        {"acima", [](TLoteDigitado& l) { l.totalRecebido = V("200,01"); }, "Valor Recebido não pode ser maior que Valor à Receber!"},
        {"abaixo dos juros", [](TLoteDigitado& l) { l.jurosValor = V("10"); l.totalRecebido = V("9,99"); }, "Valor Recebido não pode ser menor que o Juros!"},
        {"nada pago", [](TLoteDigitado& l) { l.totalRecebido = {}; }, "Informe o valor Pago!"},
        {"só os juros", [](TLoteDigitado& l) { l.jurosValor = V("10"); l.totalRecebido = V("10"); }, "Valor Recebido só cobre os Juros: nenhum título seria baixado!"},
        {"os juros com desconto", [](TLoteDigitado& l) { l.jurosValor = V("10"); l.descontoValor = V("5"); l.totalRecebido = V("10"); }, ""},
        {"bom", [](TLoteDigitado&) {}, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TLoteDigitado l = ok;
        c.mudar(l);
        const auto r = ConferirLote(l);
        EXPECT_EQ(r ? r->texto : QString(), QString::fromUtf8(c.texto));
    }
}

TEST(RegrasBaixaLote, DistribuiEmCentavosEOUltimoLevaOResto)
{
    // The part received is the instalment plus its interest less its share of the discount: 100 +
    // 0 - 10 = 90 when 20 is split over two titles. Interest of 10 over three titles gives 3,33
    // twice and 3,34 to the last. Paying 150 of 300 covers the first title and half the second,
    // and the third gets no part at all.
    const struct {
        const char* nome;
        std::vector<TTituloDoLote> titulos;
        const char *juros, *desconto, *pago;
        std::vector<const char*> parcelas, jurosEsperados, recebidos;
    } casos[] = {
        {"150 de 300", Titulos({"100", "100", "100"}), "0", "0", "150", {"100", "50"}, {"0", "0"}, {"100", "50"}},
        {"juros meio a meio", Titulos({"100", "100"}), "10", "0", "210", {"100", "100"}, {"5", "5"}, {"105", "105"}},
        {"um centavo no último", Titulos({"100", "100", "100"}), "10", "0", "310", {"100", "100", "100"},
         {"3,33", "3,33", "3,34"}, {"103,33", "103,33", "103,34"}},
        {"desconto", Titulos({"100", "100"}), "0", "20", "180", {"100", "100"}, {"0", "0"}, {"90", "90"}},
        {"título sem saldo fica de fora", Titulos({"0", "100"}), "0", "0", "50", {"50"}, {"0"}, {"50"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TLoteDigitado l;
        // The batch balance has to be the sum of its titles, so it is added up here and not typed
        // into the table.
        for (const auto& t : c.titulos)
            l.saldo += t.vlRestante;
        l.jurosValor = V(c.juros);
        l.descontoValor = V(c.desconto);
        l.totalRecebido = V(c.pago);
        const auto partes = DistribuirLote(c.titulos, l);
        // Fatal because the loop uses the same index on the expected lists; a longer result would
        // read past their end.
        ASSERT_EQ(partes.size(), c.parcelas.size());
        Currency soma;
        for (std::size_t i = 0; i < partes.size(); ++i) {
            EXPECT_EQ(partes[i].parcela, V(c.parcelas[i]));
            EXPECT_EQ(partes[i].juros, V(c.jurosEsperados[i]));
            EXPECT_EQ(partes[i].recebido, V(c.recebidos[i]));
            soma += partes[i].recebido;
        }
        // Rounding may move a cent between titles but not change the total: the parts must add up
        // to exactly what was paid.
        EXPECT_EQ(soma, l.totalRecebido);
    }
}

TEST(CadReceber, VencimentosMensais)
{
    // The count includes the first due date. Months are added to that first date and not to the
    // previous one: 31 January gives 28 February and then 31 March again, where stepping from
    // February would stay on the 28th. The case of 30 November shows the change of year.
    const struct { QDate venc; int vezes; QList<QDate> esperadas; } casos[] = {
        {QDate(2026, 1, 31), 4, {QDate(2026, 1, 31), QDate(2026, 2, 28), QDate(2026, 3, 31), QDate(2026, 4, 30)}},
        {QDate(2028, 1, 29), 2, {QDate(2028, 1, 29), QDate(2028, 2, 28)}}, // leap February still the 28th
        {QDate(2026, 11, 30), 3, {QDate(2026, 11, 30), QDate(2026, 12, 30), QDate(2027, 1, 30)}},
        {QDate(2026, 5, 10), 1, {QDate(2026, 5, 10)}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.venc.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(VencimentosMensais(c.venc, c.vezes), c.esperadas);
    }
}

TEST(CadReceber, QuatroAvisosNaOrdem)
{
    // A title that passes; a copy is spoiled for each case.
    TTituloDigitado ok;
    ok.cliente = 7;
    ok.doc = QStringLiteral("A1");
    ok.vencimento = kHoje;
    ok.valor = V("10");
    // The first case lacks both client and document and must be told about the client, which comes
    // first. A document made of spaces counts as not filled in.
    const struct { void (*mudar)(TTituloDigitado&); const char* texto; } casos[] = {
        {[](TTituloDigitado& t) { t.cliente = 0; t.doc.clear(); }, "Digite o Cliente!"},
        {[](TTituloDigitado& t) { t.doc = QStringLiteral("  "); }, "Digite o Documento!"},
        {[](TTituloDigitado& t) { t.vencimento = {}; }, "Digite a data de vencimento!"},
        {[](TTituloDigitado& t) { t.valor = {}; }, "Digite o Valor!"},
        {[](TTituloDigitado&) {}, ""},
    };
    for (const auto& c : casos) {
        TTituloDigitado t = ok;
        c.mudar(t);
        const auto r = ConferirTitulo(t);
        EXPECT_EQ(r ? r->texto : QString(), QString::fromUtf8(c.texto));
    }
}

} // namespace

#include "people/uHistoricoVendas.h"

namespace {

TEST(HistoricoVendas, TiposDaJanela)
{
    // The three flags say which lists of people the window offers. Purchases have a third order,
    // and an unknown type such as "9" gets the title and orders of type "1" but none of the lists.
    const struct { const char* vtipo; const char* titulo; int ordens; bool cli, ven, forn; } casos[] = {
        {"1", "Vendas por Cliente", 2, true, false, false},
        {"2", "Vendas por Vendedor", 2, false, true, false},
        {"3", "Histórico de Compras", 3, false, false, true},
        {"4", "Histórico de Vendas", 2, true, true, false},
        {"9", "Vendas por Cliente", 2, false, false, false}, // no list, still the sales report
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.vtipo);
        const auto t = TipoDoHistorico(QString::fromLatin1(c.vtipo));
        EXPECT_EQ(t.titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(t.ordens.size(), c.ordens);
        EXPECT_EQ(t.clientes, c.cli);
        EXPECT_EQ(t.vendedores, c.ven);
        EXPECT_EQ(t.fornecedores, c.forn);
    }
    EXPECT_EQ(TipoDoHistorico(QStringLiteral("4")).subtitulo,
              QStringLiteral("Vendas do Kalvo e NF-e autorizadas, por cliente, vendedor e período."));
}

TEST(HistoricoVendas, ResumoDosFiltrosEPeriodo)
{
    // Client, seller and supplier are filled in together, so the summary must pick the names that
    // belong to the type and leave out the rest.
    TFiltrosHistorico base;
    base.cliente = 7;
    base.nomeCliente = QStringLiteral("MARIA");
    base.vendedor = 3;
    base.nomeVendedor = QStringLiteral("JOAO");
    base.fornecedor = 9;
    base.nomeFornecedor = QStringLiteral("ATACADO");
    const struct { const char* vtipo; bool periodo; const char* resumo; } casos[] = {
        {"1", false, "Cliente: MARIA   |   Sem filtro de período"},
        {"2", false, "Vendedor: JOAO   |   Sem filtro de período"},
        {"3", true, "Fornecedor: ATACADO   |   Período: 01/12/2026 a 16/12/2026"},
        {"4", true, "Cliente: MARIA   |   Vendedor: JOAO   |   Período: 01/12/2026 a 16/12/2026"},
        {"9", false, "Sem filtro de período"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.vtipo);
        TFiltrosHistorico f = base;
        f.vtipo = QString::fromLatin1(c.vtipo);
        f.periodo = c.periodo;
        // The dates are set even when the period is off, so the cases without one show that the
        // flag decides and not the presence of dates.
        f.inicio = QDate(2026, 12, 1);
        f.fim = kHoje;
        EXPECT_EQ(ResumoDosFiltros(f), QString::fromUtf8(c.resumo));
        // Without a period the limits open to 1900 and 9999, which lets the query keep its date
        // condition in either case.
        EXPECT_EQ(InicioDoPeriodo(f), c.periodo ? f.inicio : QDate(1900, 1, 1));
        EXPECT_EQ(FimDoPeriodo(f), c.periodo ? f.fim : QDate(9999, 12, 31));
    }
    // The row that stands for all names nobody.
    TFiltrosHistorico todos;
    todos.vtipo = QStringLiteral("4");
    EXPECT_EQ(ResumoDosFiltros(todos), QStringLiteral("Sem filtro de período"));
}

// Codes and dates reach the select as parameters, one pair of dates per branch.
TEST(HistoricoVendas, ConsultaSoComParametros)
{
    TFiltrosHistorico f;
    f.vtipo = QStringLiteral("4");
    f.cliente = 7;
    f.vendedor = 3;
    const auto vendas = ConsultaDoHistorico(f);
    EXPECT_EQ(vendas.parametros.size(), 8);
    // Values are bound by position, so the number of placeholders has to match the number of
    // parameters.
    EXPECT_EQ(vendas.sql.count(u'?'), 8);
    // The same filter object goes on to purchases with client 7 and seller 3 still in it. The
    // parameters must hold just the two dates and supplier 9.
    f.vtipo = QStringLiteral("3");
    f.fornecedor = 9;
    f.ordem = QStringLiteral("ENTRADA");
    const auto compras = ConsultaDoHistorico(f);
    EXPECT_EQ(compras.parametros, (QVariantList{QDate(1900, 1, 1), QDate(9999, 12, 31), qint64(9)}));
    // Ordering by ENTRADA also makes the period apply to the entry date.
    EXPECT_TRUE(compras.sql.contains(QStringLiteral("c.DTENTRADA between")));
}

} // namespace
