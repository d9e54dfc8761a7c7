/*
 * Runs the settlement of receivable titles against a real test database and reads the tables back
 * with SQL, so what is checked is the stored rows and not just the objects. The fixture seeds one
 * company, one customer and three payment forms, and points the global Dados at its own data
 * module. A test inserts titles, opens a settlement, fills its fields, calls Gravar, and then
 * compares title, receipt and cash rows. Failures are provoked with a database trigger to show
 * that a broken save leaves no rows behind. The later tests use the same fixture for returns,
 * overdue positions, title registration, purchase and sales history, and the drawing of boleto
 * numbers by two terminals.
 */
#include "GravacaoDeTeste.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "people/uBaixaReceber.h"
#include "people/uCadReceber.h"
#include "people/uHistoricoVendas.h"
#include "people/uBaixaReceberLote.h"
#include "people/uSaldosPorAtraso.h"
#include "platform/db/Conexao.h"
#include "register/credit/uDevolucaoController.h"

#include <gtest/gtest.h>
#include <ostream>
#include <thread>

namespace kalvo {
// gtest finds this overload by argument-dependent lookup, so it has to sit in kalvo and not in the
// anonymous namespace below. Without it a failed comparison would print raw bytes instead of an
// amount. Four decimals let a difference smaller than a cent show up.
void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(4, false).toStdString(); }
} // namespace kalvo

using namespace kalvo;

namespace {

// Amounts are written with a decimal comma, as in "3,3" or "52,01"; whole amounts need no
// decimals.
Currency V(const char* t) { return Currency::FromString(QString::fromLatin1(t)); }

// Company 1 (cash account 1, fee chart account 8, no interest unless a test sets it), customer
// 7, payment forms 1 (cash), 2 (card 2.5 %) and 3 (card 3 %).
class BaixaNoBanco : public teste::GravacaoNoBanco {
protected:
    // The base set-up and abrir() come first because the inserts need an open database. Tests that
    // change the company afterwards do it with an update, since row 1 already exists.
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, ID_CAIXA_GERAL, ID_PLANO_TAXA_CARTAO, JUROS_DIA, "
                            "CARENCIA_JUROS) values (1, 'LOJA', 1, 8, 0, 0)"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO) values (7, 'MARIA')"));
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (1, 'DINHEIRO', 'D', 0)"));
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (2, 'CARTAO', 'C', 2.5)"));
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (3, 'CARTAO 3', 'C', 3)"));
        // The global is a plain pointer to the object this fixture holds; code under test that
        // reaches the data module through it sees the same session as the tests.
        Dados = dados.get();
        // Must match the company row above and the FKEMPRESA that titulo() writes.
        dados->idEmpresa = 1;
        dados->idUsuario = 5;
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so the global cannot point at a data module
        // that is already gone.
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // Inserts an open title of customer 7 whose balance equals its value. diasAtras counts back
    // from today: 10 means ten days overdue, 0 due today, and -5 due in five days. The flag 'S'
    // marks the title for settlement in a lot.
    void titulo(qint64 codigo, const char* valor, int diasAtras = 0, const char* flag = "N")
    {
        exec(QStringLiteral("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DOC, DATA, DTVENCIMENTO, VALOR, "
                            "VL_RESTANTE, SITUACAO, FLAG) values (%1, 1, 7, 'D%1', current_date, current_date - %3, %2, "
                            "%2, 'A', '%4')")
                 .arg(codigo).arg(QString::fromLatin1(valor)).arg(diasAtras).arg(QString::fromLatin1(flag)));
    }
    Currency moeda(const QString& sql) { return ler(sql).comoMoeda(); }
    QString texto(const QString& sql) { return ler(sql).comoTexto(); }
    // Makes the update of one title fail, as a lost write would.
    void falharNoTitulo(qint64 codigo)
    {
        // The exception has to exist before the trigger that names it. Both names are fixed, so a
        // test can call this once per database.
        exec(QStringLiteral("create exception EX_TESTE 'falha de teste'"));
        // The trigger fires on a change of SITUACAO alone. Setting up a title or changing its
        // other columns still works, and the failure comes at the moment the settlement moves it
        // from 'A' to 'P' or 'T'.
        exec(QStringLiteral("create trigger TR_FALHA for CRECEBER before update as begin "
                            "if (new.CODIGO = %1 and new.SITUACAO <> old.SITUACAO) then exception EX_TESTE; end")
                 .arg(codigo));
    }
    // Opens a title ready to be saved apart from the amount. Plan 3 is filled in because Gravar
    // refuses a receipt without one; a test that wants that refusal sets it back to 0.
    TBaixaReceber baixa(qint64 codigo)
    {
        TBaixaReceber b(*dados);
        b.AbrirTitulo(codigo);
        b.Recebimento().fkPlano = 3;
        return b;
    }
    // Turns a thrown exception into its message and returns an empty string when nothing was
    // thrown, so comparing with an empty string asserts success. It also keeps an exception from
    // escaping a worker thread, which would end the whole test program.
    QString falha(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
};

// Ten days at 0.33 % a day give 3.3 %, which on 100 is 3.30 and makes 103.30 to receive. The delay
// counts in full once it passes the five days of grace: charging just the five days beyond it
// would give 1.65.
TEST_F(BaixaNoBanco, AberturaComJurosDaCarencia)
{
    exec(QStringLiteral("update EMPRESA set JUROS_DIA = 0.33, CARENCIA_JUROS = 5"));
    titulo(1, "100", 10);
    auto b = baixa(1);
    EXPECT_EQ(b.DiasDeAtraso(), 10);
    EXPECT_DOUBLE_EQ(b.Recebimento().percJuros, 3.3);
    EXPECT_EQ(b.Recebimento().juros, V("3,3"));
    EXPECT_EQ(b.Recebimento().fkConta, 1);
    EXPECT_EQ(b.ValorAReceber(), V("103,3"));
    // A delay equal to the grace period is still free of interest: ten days late with ten days of
    // grace charges nothing.
    exec(QStringLiteral("update EMPRESA set CARENCIA_JUROS = 10"));
    EXPECT_EQ(baixa(1).Recebimento().juros, Currency());
}

TEST_F(BaixaNoBanco, ParcialComJurosDepoisOResto)
{
    // The title owes 100 plus 2 of interest. Receiving 50 leaves 52 and the situation 'P';
    // receiving the other 52 closes it as 'T'.
    titulo(1, "100");
    auto b = baixa(1);
    b.Recebimento().juros = V("2");
    // Assigning the field is a plain write; this call does what typing the amount on the screen
    // would set off. The percentage stored further down is 2 of 100, so 2 %.
    b.JurosValorDigitado();
    b.Recebimento().valorRecebido = V("50");
    const qint64 rec = b.Gravar();
    EXPECT_EQ(moeda(QStringLiteral("select VL_RESTANTE from CRECEBER where CODIGO = 1")), V("52"));
    EXPECT_EQ(texto(QStringLiteral("select SITUACAO from CRECEBER where CODIGO = 1")), QStringLiteral("P"));
    EXPECT_EQ(moeda(QStringLiteral("select PERC_JUROS from CRRECEBIMENTO where CODIGO = %1").arg(rec)), V("2"));
    EXPECT_EQ(moeda(QStringLiteral("select ENTRADA from CAIXA where FKRECEBER = %1").arg(rec)), V("50"));
    EXPECT_EQ(texto(QStringLiteral("select DOC from CAIXA where FKRECEBER = %1").arg(rec)),
              QStringLiteral("REC.1/%1").arg(rec));

    // A new object reads the title again, so its starting value is the stored balance of 52 and
    // not the original 100.
    auto resto = baixa(1);
    EXPECT_EQ(resto.Recebimento().valorParcela, V("52"));
    resto.Recebimento().valorRecebido = V("52,01");
    // One cent over the balance is enough to be refused. Conferir reports the problem without
    // saving, so the same object can be corrected and saved afterwards.
    EXPECT_EQ(resto.Conferir()->texto, QStringLiteral("VALOR RECEBIDO não pode ser maior que valor da conta!"));
    resto.Recebimento().valorRecebido = V("52");
    resto.Gravar();
    EXPECT_EQ(texto(QStringLiteral("select SITUACAO from CRECEBER where CODIGO = 1")), QStringLiteral("T"));
    // The title accumulates both receipts, 50 + 52 = 102, while the interest stays at the 2
    // charged the first time.
    EXPECT_EQ(moeda(QStringLiteral("select VRECEBIDO from CRECEBER where CODIGO = 1")), V("102"));
    EXPECT_EQ(moeda(QStringLiteral("select JUROS from CRECEBER where CODIGO = 1")), V("2"));
}

// A discount of 100 % settles the title with nothing received. No money moved, so the cash table
// must stay empty even though the title ends as 'T'.
TEST_F(BaixaNoBanco, DescontoTotalSemRecebimentoNaoLancaCaixa)
{
    titulo(1, "100");
    auto b = baixa(1);
    b.Recebimento().percDesconto = 100;
    b.DescontoPercDigitado();
    // A false result means that Conferir has no objection; here it accepts a received value of
    // zero because the discount covers the whole title.
    ASSERT_FALSE(b.Conferir());
    b.Gravar();
    EXPECT_EQ(texto(QStringLiteral("select SITUACAO from CRECEBER where CODIGO = 1")), QStringLiteral("T"));
    EXPECT_EQ(linhas(QStringLiteral("CAIXA")), 0);
}

// The customer's 80 enters the cash in full and the card fee leaves in a row of its own: 2.5 % of
// 80 is 2.00. Netting the two into one entry of 78 would fail here.
TEST_F(BaixaNoBanco, TaxaDoCartaoNoModoCaixa)
{
    titulo(1, "80");
    dados->vLancamentoCaixa = true;
    dados->vidLote = 44;
    auto b = baixa(1);
    b.Recebimento().fkFormaPgto = 2;
    b.Recebimento().valorRecebido = V("80");
    const qint64 rec = b.Gravar();
    EXPECT_EQ(moeda(QStringLiteral("select sum(ENTRADA) from CAIXA where FKRECEBER = %1").arg(rec)), V("80"));
    EXPECT_EQ(moeda(QStringLiteral("select SAIDA from CAIXA where SAIDA > 0")), V("2"));
    EXPECT_EQ(texto(QStringLiteral("select HISTORICO from CAIXA where SAIDA > 0")), QStringLiteral("MARIA - TAXA CARTÃO"));
    // The fee goes to the company's fee account 8 and not to plan 3, which the receipt itself
    // uses.
    EXPECT_EQ(ler(QStringLiteral("select FKPLANO from CAIXA where SAIDA > 0")).comoInteiro(), 8);
    // Both rows, the entry and the fee, carry the sub-cash number taken from vidLote, and so does
    // the receipt.
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CAIXA where ID_SUBCAIXA = 44")).comoInteiro(), 2);
    EXPECT_EQ(ler(QStringLiteral("select ID_SUBCAIXA from CRRECEBIMENTO")).comoInteiro(), 44);
}

TEST_F(BaixaNoBanco, RecusaOuFalhaNaoDeixaNada)
{
    titulo(1, "100");
    auto b = baixa(1);
    b.Recebimento().fkPlano = 0;
    b.Recebimento().valorRecebido = V("10");
    EXPECT_EQ(falha([&] { b.Gravar(); }), QStringLiteral("Digite PLANO DE CONTAS!"));
    // The refusal left the object usable, so the same settlement goes on to the database, where
    // the trigger stops it.
    b.Recebimento().fkPlano = 3;
    falharNoTitulo(1);
    const QString texto = falha([&] { b.Gravar(); });
    // The user's message comes first and the database's own text follows, which keeps the cause
    // readable.
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Erro ao Baixar parcela!\r"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("falha de teste"))) << texto.toStdString();
    // Receipt, cash entry and title stand or fall together: with the title's update refused,
    // neither of the other tables may keep a row.
    EXPECT_EQ(linhas(QStringLiteral("CRRECEBIMENTO")), 0);
    EXPECT_EQ(linhas(QStringLiteral("CAIXA")), 0);
}

// Settles several titles of customer 7 with one payment. The titles taking part are those marked
// with FLAG 'S', so each test inserts and marks them before it calls lote().
class LoteNoBanco : public BaixaNoBanco {
protected:
    // Prepares a lot with the amount paid. Form 1 is cash without a fee; passing 3 brings in the 3
    // % card fee.
    TBaixaReceberLote lote(const char* pago, int forma = 1)
    {
        TBaixaReceberLote l(*dados, 7);
        l.Abrir();
        l.Lote().fkPlano = 3;
        l.Lote().fkConta = 1;
        l.Lote().fkFpg = forma;
        l.Lote().totalRecebido = V(pago);
        return l;
    }
};

// The 150 is spent by due date, whatever the order of insertion: title 1, three days late, takes
// 100, title 2 takes the remaining 50 and title 3 gets nothing. Title 9 is the oldest of all but
// is not marked, so it must not take part.
TEST_F(LoteNoBanco, PagamentoParcialPelaOrdemDeVencimento)
{
    titulo(3, "100", 1, "S");
    titulo(1, "100", 3, "S");
    titulo(2, "100", 2, "S");
    titulo(9, "100", 9, "N"); // not marked
    auto l = lote("150");
    const qint64 codigo = l.Gravar();
    // The inner select sorts the rows because LIST has no order clause of its own. By due date the
    // titles are 9, 1, 2 and 3, which reads A, T, P, A.
    EXPECT_EQ(texto(QStringLiteral("select list(SITUACAO, '') from (select SITUACAO from CRECEBER order by DTVENCIMENTO)")),
              QStringLiteral("ATPA"));
    // Title 3 received nothing, so it gets no receipt row, not even one of zero.
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CRRECEBIMENTO where FKLOTE = %1 and FKCLIENTE = 7").arg(codigo)).comoInteiro(), 2);
    EXPECT_EQ(linhas(QStringLiteral("CRRECEBIMENTO_LOTE")), 1);
    // The marks are cleared for the whole lot, including title 3, which stays open.
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CRECEBER where FLAG = 'S'")).comoInteiro(), 0);
}

TEST_F(LoteNoBanco, JurosEmCentavosSomamOPago)
{
    for (int i = 1; i <= 3; ++i)
        titulo(i, "100", 0, "S");
    // 300 of principal plus 10 of interest, paid with the 3 % card.
    auto l = lote("310", 3);
    l.Lote().jurosValor = V("10");
    l.JurosValorDigitado();
    // 10 on 300 is 3.333... %, kept with two decimals. The receipts cannot be worked out from this
    // rounded figure: 3.33 on each of three titles adds up to 9.99 and loses a cent.
    EXPECT_DOUBLE_EQ(l.Lote().jurosPerc, 3.33);
    const qint64 codigo = l.Gravar();
    // The last title takes what is left of the 10 after two shares of 3.33, hence 3.34, and the
    // receipts add up to exactly the 310 paid.
    EXPECT_EQ(texto(QStringLiteral("select list(JUROS, ' ') from (select JUROS from CRRECEBIMENTO order by FKRECEBER)")),
              QStringLiteral("3.33 3.33 3.34"));
    EXPECT_EQ(moeda(QStringLiteral("select sum(VALOR_RECEBIDO) from CRRECEBIMENTO where FKLOTE = %1").arg(codigo)), V("310"));
    EXPECT_EQ(moeda(QStringLiteral("select sum(ENTRADA) from CAIXA where TIPO_MOVIMENTO = 'RE'")), V("310"));
    // The fee is 3 % of each receipt's received value.
    EXPECT_EQ(texto(QStringLiteral("select list(SAIDA, ' ') from (select SAIDA from CAIXA where TIPO_MOVIMENTO = 'TC' "
                                   "order by SAIDA)")),
              QStringLiteral("3.10 3.10 3.10"));
    EXPECT_EQ(texto(QStringLiteral("select first 1 HISTORICO from CAIXA where TIPO_MOVIMENTO = 'TC'")),
              QStringLiteral("TX CARTÃO-MARIA"));
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CRECEBER where SITUACAO = 'T'")).comoInteiro(), 3);
}

// 10 % on two titles of 100 is 20, so 180 settles both. The receipts must store the percentage as
// 10.00 beside amounts that add up to 20; with DISTINCT, a single value in the list shows that
// both rows agree.
TEST_F(LoteNoBanco, DescontoGuardadoEmPorCento)
{
    titulo(1, "100", 0, "S");
    titulo(2, "100", 0, "S");
    auto l = lote("180");
    l.Lote().descontoPerc = 10;
    l.DescontoPercDigitado();
    EXPECT_EQ(l.Lote().descontoValor, V("20"));
    l.Gravar();
    EXPECT_EQ(texto(QStringLiteral("select list(distinct PERC_DESCONTO) from CRRECEBIMENTO")), QStringLiteral("10.00"));
    EXPECT_EQ(moeda(QStringLiteral("select sum(DESCONTO) from CRRECEBIMENTO")), V("20"));
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CRECEBER where SITUACAO = 'T'")).comoInteiro(), 2);
}

// First a payment of 10 against 10 of interest, which leaves nothing for any title and is refused
// before the lot's own row is stored. Then a full payment that breaks on title 3.
TEST_F(LoteNoBanco, SoOsJurosOuFalhaNaoGravamNada)
{
    for (int i = 1; i <= 3; ++i)
        titulo(i, "100", 0, "S");
    auto l = lote("10");
    l.Lote().jurosValor = V("10");
    EXPECT_EQ(falha([&] { l.Gravar(); }), QStringLiteral("Valor Recebido só cobre os Juros: nenhum título seria baixado!"));
    EXPECT_EQ(linhas(QStringLiteral("CRRECEBIMENTO_LOTE")), 0);

    falharNoTitulo(3);
    // 300 covers all three titles, so title 3 is certain to be reached and to set off the trigger.
    auto tudo = lote("300");
    const QString texto = falha([&] { tudo.Gravar(); });
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Erro ao Baixar parcela!\r"))) << texto.toStdString();
    for (const char* t : {"CRRECEBIMENTO_LOTE", "CRRECEBIMENTO", "CAIXA"})
        EXPECT_EQ(linhas(QString::fromLatin1(t)), 0) << t;
    // Titles 1 and 2 must also be back to open and still marked, so that the user can repeat the
    // lot as it was.
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CRECEBER where SITUACAO = 'A' and FLAG = 'S'")).comoInteiro(), 3);
}

// Of four abatements on the same title just the first counts, because it has origin 'V' and its
// return is in situation 'F'. The second and third hang on returns in 'A' and 'C', and the fourth
// has origin 'C'. Adding all of them would give 53 instead of 30.
TEST_F(BaixaNoBanco, AbatimentoSoDeDevolucaoFinalizada)
{
    titulo(1, "100");
    exec(QStringLiteral("insert into DEVOLUCAO_MASTER (CODIGO, SITUACAO) values (1, 'F')"));
    exec(QStringLiteral("insert into DEVOLUCAO_MASTER (CODIGO, SITUACAO) values (2, 'A')"));
    exec(QStringLiteral("insert into DEVOLUCAO_MASTER (CODIGO, SITUACAO) values (3, 'C')"));
    exec(QStringLiteral("insert into DEVOLUCAO_ABATIMENTO (CODIGO, ORIGEM, FK_DEVOLUCAO, FK_TITULO, VALOR) values "
                        "(1, 'V', 1, 1, 30)"));
    exec(QStringLiteral("insert into DEVOLUCAO_ABATIMENTO (CODIGO, ORIGEM, FK_DEVOLUCAO, FK_TITULO, VALOR) values "
                        "(2, 'V', 2, 1, 5)"));
    exec(QStringLiteral("insert into DEVOLUCAO_ABATIMENTO (CODIGO, ORIGEM, FK_DEVOLUCAO, FK_TITULO, VALOR) values "
                        "(3, 'V', 3, 1, 7)"));
    exec(QStringLiteral("insert into DEVOLUCAO_ABATIMENTO (CODIGO, ORIGEM, FK_DEVOLUCAO, FK_TITULO, VALOR) values "
                        "(4, 'C', 1, 1, 11)"));
    EXPECT_EQ(TDevolucaoController::AbatimentoDeDevolucaoVenda(1), V("30"));
    EXPECT_EQ(TDevolucaoController::AbatimentoDeDevolucaoVenda(0), Currency());
    EXPECT_EQ(TDevolucaoController::AbatimentoDeDevolucaoVenda(1, &direto), V("30"));
    // This connection was never opened. The reading fails quietly: the caller gets zero and the
    // log gets one entry, so a zero alone does not prove that there is no abatement.
    db::Conexao fechada;
    EXPECT_EQ(TDevolucaoController::AbatimentoDeDevolucaoVenda(1, &fechada), Currency());
    EXPECT_EQ(log(QStringLiteral("abatimento de devolucao nao lido"), QStringLiteral("Financeiro")), 1);

    // The settlement counts the abatement in the title's discount.
    auto b = baixa(1);
    // 70 received plus the 30 abated make up the 100, so the title closes although no discount was
    // typed.
    b.Recebimento().valorRecebido = V("70");
    b.Gravar();
    EXPECT_EQ(moeda(QStringLiteral("select DESCONTO from CRECEBER where CODIGO = 1")), V("30"));
    EXPECT_EQ(texto(QStringLiteral("select SITUACAO from CRECEBER where CODIGO = 1")), QStringLiteral("T"));
}

TEST_F(BaixaNoBanco, PosicaoPorFaixaDeAtraso)
{
    exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO) values (8, 'MARIA')")); // same name, other customer
    // Both edges of each range are tried: F1 runs from 1 to 30 days late, F2 from 31 to 60, F3
    // from 61 to 90 and F4 from 91 on. Due today or later counts as not yet due.
    const struct { int dias; const char* faixa; } casos[] = {
        {0, "A_VENCER"}, {-5, "A_VENCER"}, {1, "F1"}, {30, "F1"}, {31, "F2"}, {60, "F2"}, {61, "F3"}, {90, "F3"}, {91, "F4"},
    };
    qint64 codigo = 1;
    for (const auto& c : casos)
        titulo(codigo++, "10", c.dias);
    // A partial title counts its balance; settled ones and another company's are left out.
    titulo(20, "100", 45);
    exec(QStringLiteral("update CRECEBER set SITUACAO = 'P', VL_RESTANTE = 25 where CODIGO = 20"));
    titulo(21, "500", 45);
    exec(QStringLiteral("update CRECEBER set SITUACAO = 'T', VL_RESTANTE = 0 where CODIGO = 21"));
    titulo(22, "700", 45);
    exec(QStringLiteral("update CRECEBER set FKEMPRESA = 2 where CODIGO = 22"));
    titulo(23, "40", 2);
    exec(QStringLiteral("update CRECEBER set FKCLIENTE = 8 where CODIGO = 23"));
    titulo(24, "300", 2);
    exec(QStringLiteral("update CRECEBER set FKCLIENTE = null where CODIGO = 24"));

    const auto linhas = LerPosicaoReceber(dados->Transacao(), 1);
    // Titles without a customer form a row of their own instead of dropping out, and the two
    // customers called MARIA stay apart because rows are grouped by code and not by name.
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0].nome, QStringLiteral("(sem cliente)"));
    EXPECT_EQ(linhas[0].total, V("300"));
    const auto& maria = linhas[1];
    EXPECT_EQ(maria.cliente, 7);
    // The nine titles of the table plus the partial one. Its balance of 25 falls in the second
    // range, 10 + 10 + 25 = 45, and the total is 90 + 25 = 115.
    EXPECT_EQ(maria.qtd, 10);
    EXPECT_EQ(maria.aVencer, V("20"));
    EXPECT_EQ(maria.f1, V("20"));
    EXPECT_EQ(maria.f2, V("45"));
    EXPECT_EQ(maria.f3, V("20"));
    EXPECT_EQ(maria.f4, V("10"));
    EXPECT_EQ(maria.total, V("115"));
    EXPECT_EQ(linhas[2].cliente, 8);
    EXPECT_EQ(linhas[2].nome, QStringLiteral("MARIA"));
    // Company 3 has no titles at all; company 2 would not do here, as title 22 was moved to it.
    EXPECT_TRUE(LerPosicaoReceber(dados->Transacao(), 3).empty());
}

TEST_F(BaixaNoBanco, TituloDeBoletoGanhaNumeroERepeticoesNao)
{
    // Gives the number the first boleto is to take.
    exec(QStringLiteral("insert into CBR_CONFIG (ID_EMPRESA, NUMERO_BOLETO) values (1, 500)"));
    TCadReceber cad(*dados);
    cad.Novo();
    auto& t = cad.Titulo();
    t.cliente = 7;
    t.doc = QStringLiteral("nf 10");
    t.valor = V("90");
    t.vencimento = QDate(2026, 1, 31);
    t.tipo = QStringLiteral("B");
    // Three titles in all, the first included. The value is repeated and not divided: each one
    // owes 90.
    t.repetir = 3;
    const qint64 codigo = cad.Gravar();
    EXPECT_EQ(ler(QStringLiteral("select NBOLETO from CRECEBER where CODIGO = %1").arg(codigo)).comoInteiro(), 500);
    EXPECT_EQ(texto(QStringLiteral("select DOC from CRECEBER where CODIGO = %1").arg(codigo)), QStringLiteral("NF 10"));
    // Each due date is counted from the first one. Adding a month to the shortened 28 February
    // would give 28 March instead of the 31st.
    EXPECT_EQ(texto(QStringLiteral("select list(DTVENCIMENTO, ' ') from (select DTVENCIMENTO from CRECEBER order by 1)")),
              QStringLiteral("2026-01-31 2026-02-28 2026-03-31"));
    // The two repetitions are boletos as well but stay without a number; just the title returned
    // by Gravar has drawn one.
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CRECEBER where TIPO = 'B' and NBOLETO is null and VL_RESTANTE = 90 "
                                 "and SITUACAO = 'A'")).comoInteiro(), 2);
}

TEST_F(BaixaNoBanco, AlteracaoDeTitulo)
{
    titulo(1, "100");
    titulo(2, "100");
    exec(QStringLiteral("update CRECEBER set FK_VENDA = 55 where CODIGO = 2"));
    titulo(3, "100");
    exec(QStringLiteral("update CRECEBER set SITUACAO = 'P' where CODIGO = 3"));
    TCadReceber cad(*dados);
    // The situation is checked before any permission is asked for, so the empty callback does not
    // matter here.
    EXPECT_EQ(falha([&] { cad.Alterar(3, {}); }),
              QStringLiteral("Não é permitido alterar contas baixadas Parcialmente ou Totalmente!"));
    QString pedido;
    // The callback receives the reason to show to the supervisor and answers whether to go on. A
    // refusal raises an error and must leave the object outside the editing state.
    EXPECT_EQ(falha([&] { cad.Alterar(1, [&](const QString& m) { pedido = m; return false; }); }), QStringLiteral("Operação cancelada"));
    EXPECT_FALSE(cad.Alterando());
    EXPECT_EQ(pedido, QStringLiteral("Alterar um título em contas a receber."));
    // A supervisor needs no permission from anyone else, which is why the empty callback is
    // enough.
    dados->eSupervisor = true;
    cad.Alterar(2, {});
    // Title 2 carries a sale number in FK_VENDA, and that fixes its value and customer. Gravar
    // keeps the stored 100 and customer 7 even though the fields were overwritten, and repetir
    // creates no titles when an existing one is altered.
    EXPECT_TRUE(cad.ValorEClienteFixos());
    cad.Titulo().valor = V("1");
    cad.Titulo().cliente = 99;
    cad.Titulo().repetir = 5;
    cad.Gravar();
    EXPECT_EQ(moeda(QStringLiteral("select VALOR from CRECEBER where CODIGO = 2")), V("100"));
    EXPECT_EQ(ler(QStringLiteral("select FKCLIENTE from CRECEBER where CODIGO = 2")).comoInteiro(), 7);
    EXPECT_EQ(linhas(QStringLiteral("CRECEBER")), 3);
}

TEST_F(BaixaNoBanco, HistoricoDeComprasFinalizadas)
{
    exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO) values (9, 'ATACADO')"));
    exec(QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO) values (40, 'PARAFUSO')"));
    exec(QStringLiteral("insert into COMPRA (ID, STATUS, FORNECEDOR, DTEMISSAO, DTENTRADA, NR_NOTA, TOTAL) values "
                        "(1, 'F', 9, '2026-11-28', '2026-12-02', '10', 50)"));
    exec(QStringLiteral("insert into COMPRA (ID, STATUS, FORNECEDOR, DTEMISSAO, DTENTRADA, NR_NOTA, TOTAL) values "
                        "(2, 'A', 9, '2026-12-03', '2026-12-03', '11', 70)"));
    exec(QStringLiteral("insert into COMPRA_ITENS (ID, FK_COMPRA, ITEM, FK_PRODUTO, DESCRICAO, QTD, VL_UNITARIO, VL_ITEM) "
                        "values (1, 1, 1, 40, '  ', 5, 10, 50)"));
    // Runs the built query the way its callers must: the parameters come in the order of their
    // markers, are bound from position 0, and have to be set before executar.
    auto linhas = [&](const TFiltrosHistorico& f) {
        const auto c = ConsultaDoHistorico(f);
        db::Consulta q(dados->Transacao(), c.sql);
        for (int i = 0; i < c.parametros.size(); ++i)
            q.param(i, c.parametros[i]);
        q.executar();
        QStringList r;
        for (; !q.eof(); q.proximo())
            r << q.campo(QStringLiteral("CHAVE")).comoTexto() + u' ' + q.campo(QStringLiteral("FORNECEDOR")).comoTexto();
        return r;
    };
    TFiltrosHistorico f;
    f.vtipo = QStringLiteral("3");
    f.fornecedor = 9;
    EXPECT_EQ(linhas(f), QStringList{QStringLiteral("1 ATACADO")}); // the open entry is left out
    f.periodo = true;
    f.inicio = QDate(2026, 12, 1);
    f.fim = QDate(2026, 12, 31);
    EXPECT_TRUE(linhas(f).isEmpty()); // issued in November
    // The chosen order also decides which date the period filters. By default it is the issue
    // date, 28 November; with ENTRADA it is the entry date, 2 December, and the purchase appears.
    f.ordem = QStringLiteral("ENTRADA");
    EXPECT_EQ(linhas(f).size(), 1);   // entered in December
    f.detalhado = true;
    // Built by hand because the helper above reads just the key and the supplier. The item's own
    // description is blank, so the product's name is expected in its place.
    const auto c = ConsultaDoHistorico(f);
    db::Consulta q(dados->Transacao(), c.sql);
    for (int i = 0; i < c.parametros.size(); ++i)
        q.param(i, c.parametros[i]);
    q.executar();
    ASSERT_FALSE(q.vazia());
    EXPECT_EQ(q.campo(QStringLiteral("DESCRICAO")).comoTexto(), QStringLiteral("PARAFUSO"));
}

// Sales by customer read both documents: the till's sales but the cancelled ones, and the NF-e
// authorised on their own (one made from a sale would count twice), with the NF-e's extra charges.
TEST_F(BaixaNoBanco, HistoricoDeVendasEDeNotasDoCliente)
{
    exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO) values (9, 'MERCADINHO')"));
    exec(QStringLiteral("insert into VENDEDORES (CODIGO, NOME) values (3, 'JOANA')"));
    exec(QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO) values (41, 'ARRUELA')"));
    // Sale 501 is worth 100 - 5 = 95 and should be listed; sale 502 below is in situation 'C' and
    // should not.
    exec(QStringLiteral("insert into VENDAS_MASTER (CODIGO, DATA_EMISSAO, ID_CLIENTE, FK_VENDEDOR, SITUACAO, SUBTOTAL, "
                        "DESCONTO, ACRESCIMO, TOTAL) values (501, '2026-12-05', 9, 3, 'F', 100, 5, 0, 95)"));
    exec(QStringLiteral("insert into VENDAS_MASTER (CODIGO, DATA_EMISSAO, ID_CLIENTE, SITUACAO, TOTAL) values "
                        "(502, '2026-12-06', 9, 'C', 40)"));
    // The extra charges are 10 + 2 + 1 = 13, and 200 + 13 = 213. Of the three NF-e this is the one
    // to be listed: 702 came from sale 501, and 703 is in situation '1' instead of '2'.
    exec(QStringLiteral("insert into NFE_MASTER (CODIGO, NUMERO, DATA_EMISSAO, ID_CLIENTE, FK_VENDEDOR, SITUACAO, GERA_ES, "
                        "SUBTOTAL, DESCONTO, FRETE, OUTROS, SEGURO, TOTAL) values "
                        "(701, 1234, '2026-12-07', 9, 3, '2', 'S', 200, 0, 10, 2, 1, 213)"));
    exec(QStringLiteral("insert into NFE_MASTER (CODIGO, NUMERO, DATA_EMISSAO, ID_CLIENTE, FKVENDA, SITUACAO, GERA_ES, TOTAL) "
                        "values (702, 1235, '2026-12-08', 9, 501, '2', 'S', 95)"));
    exec(QStringLiteral("insert into NFE_MASTER (CODIGO, NUMERO, DATA_EMISSAO, ID_CLIENTE, SITUACAO, GERA_ES, TOTAL) values "
                        "(703, 1236, '2026-12-09', 9, '1', 'S', 50)"));
    // Joins the chosen columns of each row into one line. The texts are trimmed so that padding in
    // the database does not disturb the comparison.
    auto consultar = [&](const TFiltrosHistorico& f, const QStringList& colunas) {
        const auto c = ConsultaDoHistorico(f);
        db::Consulta q(dados->Transacao(), c.sql);
        for (int i = 0; i < c.parametros.size(); ++i)
            q.param(i, c.parametros[i]);
        q.executar();
        QStringList r;
        for (; !q.eof(); q.proximo()) {
            QStringList l;
            for (const QString& col : colunas)
                l << q.campo(col).comoTexto().trimmed();
            r << l.join(u' ');
        }
        return r;
    };
    TFiltrosHistorico f;
    f.vtipo = QStringLiteral("1");
    f.cliente = 9;
    const QStringList colunas{QStringLiteral("TIPO"), QStringLiteral("NUMERO"), QStringLiteral("VENDEDOR"),
                              QStringLiteral("ACRESCIMO"), QStringLiteral("TOTAL_DOC")};
    EXPECT_EQ(consultar(f, colunas), (QStringList{QStringLiteral("KALVO 501 JOANA 0.00 95.00"), QStringLiteral("NFE 1234 JOANA 13.00 213.00")}));
    // By value the larger comes first: 213 before 95.
    f.ordem = QStringLiteral("VALOR");
    EXPECT_EQ(consultar(f, {QStringLiteral("NUMERO")}), (QStringList{QStringLiteral("1234"), QStringLiteral("501")}));
    // Seller 4 has no documents; going back to 0 removes the filter instead of searching for a
    // seller 0.
    f.vendedor = 4;
    EXPECT_TRUE(consultar(f, colunas).isEmpty());
    f.vendedor = 0;
    f.periodo = true;
    // The period starts one day after sale 501, so just the NF-e of 7 December is left.
    f.inicio = QDate(2026, 12, 6);
    f.fim = QDate(2026, 12, 31);
    EXPECT_EQ(consultar(f, {QStringLiteral("NUMERO")}), QStringList{QStringLiteral("1234")});

    // The detailed list names the NF-e item by its own text, the product's when that is blank.
    exec(QStringLiteral("insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, DESCRICAO, QTD, PRECO, TOTAL) values "
                        "(1, 701, 1, 41, ' ', 4, 50, 200)"));
    f.detalhado = true;
    // The key of an NF-e is its code with an N in front.
    EXPECT_EQ(consultar(f, {QStringLiteral("CHAVE"), QStringLiteral("DESCRICAO"), QStringLiteral("TOTAL_ITEM")}),
              QStringList{QStringLiteral("N701 ARRUELA 200.000")});
}

// Another terminal holds the company's row while it stores the number it drew; this one waits
// and draws the next, instead of reading the same highest number.
TEST_F(BaixaNoBanco, DoisTerminaisTiramNumerosDeBoletoDiferentes)
{
    titulo(1, "100");
    titulo(2, "100");
    // The other terminal works on a second connection with its own transaction; two statements in
    // one transaction would not block each other.
    db::Transacao outro(direto, db::OpcoesTransacao::Gravacao());
    outro.iniciar();
    // Holds the company's row until the commit below. Title 2 then takes number 1, which nobody
    // else can see yet.
    db::Consulta trava(outro, QStringLiteral("select CODIGO from EMPRESA where CODIGO = 1 with lock"));
    trava.executar();
    db::Consulta grava(outro, QStringLiteral("update CRECEBER set TIPO = 'B', NBOLETO = 1 where CODIGO = 2"));
    grava.executar();
    QString erro;
    // The data module is used by this thread alone until the join; meanwhile the main thread
    // touches just the other connection.
    std::thread terminal([&] { erro = falha([&] { dados->UpdateTipoBoleto(1); }); });
    // Gives the thread time to reach the locked row before the commit releases it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    outro.commit();
    // The join has to come before erro is read, because the thread writes it.
    terminal.join();
    EXPECT_EQ(erro, QString());
    // After the wait, number 1 is committed and visible, so the next is 2. Without the lock, title
    // 1 would not see it and would draw 1 as well.
    EXPECT_EQ(ler(QStringLiteral("select NBOLETO from CRECEBER where CODIGO = 1")).comoInteiro(), 2);
}

} // namespace
