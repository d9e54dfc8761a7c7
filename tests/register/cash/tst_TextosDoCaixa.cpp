// The cash register's rules without a database: the float as typed, the preselected account,
// the supply and withdrawal checks, the ledger sides and the slip.
#include "base/TextoBR.h"
#include "printing/posprinter/KvTagProcessor.h"
#include "register/cash/uAberturaDoCaixa.h"
#include "register/cash/uCaixaNaTela.h"
#include "register/cash/uSuprimentoSangria.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// The result is dereferenced unchecked, so pass only literals the parser accepts, in Brazilian
// notation: "1.234,5" is the amount the slip prints as 1.234,50. Negative amounts are accepted
// here.
Currency R(const char* texto) { return *TentarLerValorBR(QString::fromLatin1(texto)); }

} // namespace

TEST(FundoDeTroco, ComoDigitado)
{
    struct Caso { const char* texto; const char* valor; }; // valor null: refused
    // A blank field is a float of zero, not a refusal, and outer spaces are ignored. A repeated
    // comma, letters or a negative amount is refused.
    const Caso casos[] = {
        {"", "0"}, {"   ", "0"}, {"0", "0"}, {"0,00", "0"}, {"150,50", "150,50"}, {" 1.234,56 ", "1234,56"},
        {"1,2,3", nullptr}, {",,", nullptr}, {"abc", nullptr}, {"-5,00", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto v = LerFundoDeTroco(QString::fromLatin1(c.texto));
        // This branch has to come before the comparison: a null expected text has no amount for R
        // to return.
        if (!c.valor) {
            EXPECT_FALSE(v.has_value());
            continue;
        }
        ASSERT_TRUE(v.has_value());
        // Amounts are compared as Currency, so "1.234,56" typed equals "1234,56" expected,
        // whatever the grouping.
        EXPECT_EQ(*v, R(c.valor));
    }
}

TEST(FundoDeTroco, ContaDoisPreSelecionadaOndeEstiver)
{
    // -1 means there is no row to preselect.
    EXPECT_EQ(IndiceDaContaPreferida({}), -1);
    EXPECT_EQ(IndiceDaContaPreferida({{5, "A"}, {7, "B"}}), 0);
    // The function returns a row index, not an account code. Here both happen to be 2; the next
    // case separates them, with account 2 sitting at row 0.
    EXPECT_EQ(IndiceDaContaPreferida({{5, "A"}, {7, "B"}, {2, "Z"}}), 2);
    EXPECT_EQ(IndiceDaContaPreferida({{2, "A"}, {7, "B"}}), 0);
}

TEST(Lancamento, ConferenciasDoFormulario)
{
    struct Caso { const char* historico; int plano; const char* valor; const char* recusa; };
    // Each refused row breaks exactly one rule, so the table does not fix which message wins when
    // two fields are missing. A single cent is enough to pass.
    const Caso casos[] = {
        {"   ", 1, "10", "Informe o HISTÓRICO!"},
        {"TROCO", 0, "10", "Selecione Tipo de Conta!"},
        {"TROCO", 1, "0", "Informe o VALOR!"},
        {"TROCO", 1, "0,01", nullptr},
    };
    // The form checks are the same for a supply and a withdrawal, so each row runs once for each
    // kind.
    for (bool sangria : {false, true})
        for (const auto& c : casos) {
            SCOPED_TRACE(c.historico);
            TLancamentoDeCaixa l{sangria, QString::fromUtf8(c.historico), R(c.valor), c.plano};
            const auto r = ConferirLancamento(l);
            if (!c.recusa) {
                // An empty result means the entry passes; a filled one carries the title and text
                // of the refusal.
                EXPECT_FALSE(r);
                continue;
            }
            ASSERT_TRUE(r);
            EXPECT_EQ(r->Titulo, QStringLiteral("Falta preencher"));
            EXPECT_EQ(r->Texto, QString::fromUtf8(c.recusa));
        }
}

TEST(Lancamento, SaldoIgualPassaUmCentavoAMaisNao)
{
    EXPECT_FALSE(ConferirSaldo(R("80,00"), R("80,00")));
    const auto r = ConferirSaldo(R("80,01"), R("80,00"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Titulo, QStringLiteral("Atenção"));
    // The message separates its two lines with a bare carriage return, and the balance is written
    // with two decimals.
    EXPECT_EQ(r->Texto, QStringLiteral("Saldo do caixa insuficiente!\rSaldo:80,00"));
    // A negative balance refuses a withdrawal too, and keeps its sign in the message: -2,5 reads
    // as -2,50.
    EXPECT_EQ(ConferirSaldo(R("1"), R("-2,5"))->Texto, QStringLiteral("Saldo do caixa insuficiente!\rSaldo:-2,50"));
}

TEST(Lancamento, LadosNoLivroCaixa)
{
    struct Caso { bool sangria; TDestinoSangria destino; const char* doc; const char* entrada; const char* saida; };
    // A supply of 25 is an outgoing amount in this book, and a withdrawal sent to CaixaGeral is an
    // incoming one. With Retirada the 25 is outgoing again. The unused side must be zero, and the
    // document number takes its prefix from the kind of entry, not from the destination.
    const Caso casos[] = {
        {false, TDestinoSangria::CaixaGeral, "SUP.17", "0", "25"},
        {true, TDestinoSangria::CaixaGeral, "RET.17", "25", "0"},
        {true, TDestinoSangria::Retirada, "RET.17", "0", "25"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.doc);
        TLancamentoDeCaixa l{c.sangria, QStringLiteral("X"), R("25"), 1, c.destino};
        const auto lado = LadoDoLivro(l, 17);
        EXPECT_EQ(lado.Doc, QString::fromLatin1(c.doc));
        EXPECT_EQ(lado.Entrada, R(c.entrada));
        EXPECT_EQ(lado.Saida, R(c.saida));
    }
}

TEST(Comprovante, TituloCentrado)
{
    struct Caso { const char* palavra; int colunas; const char* linha; };
    // The padding is the width less the word, and an odd star goes to the right: SANGRIA in 42
    // columns leaves 35, split 17 and 18. A word wider than the line is cut at the right, so
    // SUPRIMENTO in 6 becomes SUPRIM.
    const Caso casos[] = {
        {"SANGRIA", 42, "*****************SANGRIA******************"},
        {"SUPRIMENTO", 48, "*******************SUPRIMENTO*******************"},
        {"SANGRIA", 0, "*****************SANGRIA******************"}, // empty column count: 42
        {"SUPRIMENTO", 6, "SUPRIM"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.colunas);
        EXPECT_EQ(TituloCentrado(QString::fromLatin1(c.palavra), c.colunas), QString::fromLatin1(c.linha));
    }
}

namespace {

TDadosComprovante Dados42(bool sangria)
{
    TDadosComprovante c;
    c.Sangria = sangria;
    c.Fantasia = QStringLiteral("LOJA BOA");
    c.Endereco = QStringLiteral("RUA A");
    c.Numero = QStringLiteral("10");
    // The stray spaces here, in the city and in the phone are deliberate input: the expected slip
    // shows them trimmed.
    c.Bairro = QStringLiteral(" CENTRO ");
    c.Cidade = QStringLiteral("CURITIBA ");
    c.Uf = QStringLiteral("PR");
    c.Fone = QStringLiteral(" 4133334444");
    c.Colunas = 42;
    c.Data = QDate(2026, 12, 16);
    // The single-digit hour, minute and second show the zero padding, 09:05:07. This moment also
    // feeds the issue line at the foot of the slip.
    c.Agora = QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7));
    c.Usuario = QStringLiteral("MARIA");
    c.Conta = QStringLiteral("CAIXA 01");
    c.Historico = QStringLiteral("PAGAMENTO DO GAS");
    c.Valor = R("1.234,5");
    return c;
}

} // namespace

TEST(Comprovante, SangriaLinhaALinha)
{
    // The whole list is compared, so an added, dropped or moved line fails here. The other slip
    // tests address lines by position in this same layout: 5 is the title, 12 the reference and 13
    // the amount.
    const QStringList esperado = {
        "<n>LOJA BOA</n>", "RUA A,10", "CENTRO - CURITIBA-PR", "Fone: 4133334444", "</linha_simples>",
        "<n>*****************SANGRIA******************</n>", "</linha_simples>", "Data....:16/12/2026",
        "Hora....:09:05:07", "Usuario.:MARIA", "Caixa...:CAIXA 01", "</linha_simples>",
        "<n>Ref.....:PAGAMENTO DO GAS</n>", "Valor R$:1.234,50", "</linha_simples>",
        "Declaro ter recebido o valor acima, ", "<ce> Assinatura </CE>", "</linha_dupla>",
        QStringLiteral("Relatório emitido em 16/12/2026 09:05:07"), "</corte>",
    };
    EXPECT_EQ(TextoDoComprovante(Dados42(true)), esperado);
}

TEST(Comprovante, SuprimentoEm48ColunasESemColunas)
{
    auto c = Dados42(false);
    c.Colunas = 48;
    QStringList t = TextoDoComprovante(c);
    EXPECT_EQ(t[5], QStringLiteral("<n>*******************SUPRIMENTO*******************</n>"));
    EXPECT_EQ(t[12], QStringLiteral("<n>Ref.....:PAGAMENTO DO GAS</n>")); // the history typed, as for a withdrawal
    EXPECT_EQ(t[13], QStringLiteral("Valor R$:1.234,50"));
    c.Colunas = 0;
    t = TextoDoComprovante(c);
    // Zero columns fall back to 42: SUPRIMENTO leaves 32 stars, 16 on each side.
    EXPECT_EQ(t[5], QStringLiteral("<n>****************SUPRIMENTO****************</n>"));
}

TEST(Comprovante, HistoricoComEtiquetaSaiComoTexto)
{
    auto c = Dados42(true);
    c.Historico = QStringLiteral("</abre_gaveta>TROCO DA MANHA COM NOME MUITO LONGO");
    const QStringList t = TextoDoComprovante(c);
    // The history is cut to 36 characters before it is escaped, so the escaping neither uses up
    // the limit nor gets split. The tag takes 14 of them, which leaves "TROCO DA MANHA COM NOM".
    EXPECT_EQ(t[12], QStringLiteral("<n>Ref.....:") + EscaparTags(c.Historico.left(36)) + QStringLiteral("</n>"));
    // The line above builds its expectation with EscaparTags itself; this check states
    // independently that the raw tag appears nowhere on the slip.
    EXPECT_FALSE(t.join(u'\n').contains(QStringLiteral("</abre_gaveta>")));
}

TEST(CaixaNaTela, EstadoPorSituacao)
{
    struct Caso { bool aberto, outroDia, travar; int tag; const char* status; bool vende; bool informa; };
    // Selling is blocked on an open register only when it is from another day and the lock is on;
    // either condition alone still sells.
    const Caso casos[] = {
        {false, false, false, 1, "CAIXA FECHADO", false, false},
        {true, false, true, 2, "CAIXA ABERTO", true, false},
        {true, true, false, 2, "CAIXA ABERTO", true, false}, // yesterday's, the company does not lock it
        {true, true, true, 2, "CAIXA INDISPONÍVEL", false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.status);
        const auto e = EstadoDoCaixaNaTela(c.aberto, c.outroDia, c.travar);
        EXPECT_EQ(e.Tag, c.tag);
        // The button follows the tag and not the right to sell, so a locked register still offers
        // to be closed, which is what its message asks for.
        EXPECT_EQ(e.Botao, c.tag == 1 ? QStringLiteral("Abrir caixa") : QStringLiteral("Fechar caixa"));
        EXPECT_EQ(e.Status, QString::fromUtf8(c.status));
        EXPECT_EQ(e.Vende, c.vende);
        EXPECT_EQ(e.Informacao, c.informa ? QStringLiteral("Caixa não é de hoje! Feche o caixa em Aberto e Abra um Novo! ")
                                          : QString());
    }
    const QDate hoje(2026, 12, 16);
    EXPECT_TRUE(CaixaDeOutroDia(hoje.addDays(-1), hoje));
    EXPECT_FALSE(CaixaDeOutroDia(hoje, hoje));
    // A missing opening date does not count as another day, so it cannot trigger the lock.
    EXPECT_FALSE(CaixaDeOutroDia(QDate(), hoje));
}

TEST(CaixaNaTela, Cabecalho)
{
    const TCaixaAberto caixa{2, QStringLiteral("CAIXA 02"), QDate(2026, 12, 16), 70};
    auto c = CabecalhoDoCaixa(caixa, QStringLiteral("MARIA"), true, true);
    EXPECT_EQ(c.Titulo, QStringLiteral(" KALVO - Venda de Balcão"));
    EXPECT_EQ(c.Conta, QStringLiteral("Conta: CAIXA 02"));
    EXPECT_EQ(c.Usuario, QStringLiteral("Usuário: MARIA"));
    EXPECT_TRUE(c.NumeroDaVenda);
    struct Caso { bool terminalCaixa, temVenda, numero; };
    // With no open register the sale number shows only when the terminal is not a cashier one and
    // a sale exists. The title is then a single space, not an empty text.
    for (const auto& k : {Caso{true, true, false}, Caso{false, true, true}, Caso{false, false, false}}) {
        c = CabecalhoDoCaixa(std::nullopt, QStringLiteral("MARIA"), k.terminalCaixa, k.temVenda);
        EXPECT_EQ(c.Titulo, QStringLiteral(" "));
        EXPECT_TRUE(c.Conta.isEmpty());
        EXPECT_TRUE(c.Usuario.isEmpty());
        EXPECT_EQ(c.NumeroDaVenda, k.numero);
    }
}
