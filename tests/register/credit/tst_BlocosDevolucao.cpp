// The returns controller's blocks over a store database with its real triggers: stock by
// status, the returned quantities, the purchase side, the abatements and their reversal.

#include "GravacaoDeTeste.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "register/credit/uDevolucaoController.h"

#include <QThread>
#include <clocale>
#include <thread>
#include <gtest/gtest.h>
#include <ostream>

namespace kalvo {
// GoogleTest finds this function by argument-dependent lookup, so it has to live in the namespace
// of Currency. Four decimals let a failure show differences smaller than a cent.
void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(4, false).toStdString(); }
} // namespace kalvo

using namespace kalvo;

namespace {

Currency V(const char* t) { return Currency::FromString(QString::fromLatin1(t)); }
// Texts go through UTF-8 because expected messages contain accented letters, which Latin-1
// decoding would garble.
QString T(const char* t) { return QString::fromUtf8(t); }

// A kit of two components (2 and 3 per kit), a service, a grade product, a batch product and a
// serial one, all sold in sale 100.
class BlocosDevolucao : public teste::GravacaoNoBanco {
protected:
    // The sale is built while its header is 'X' and set to 'F' only once its items exist. The
    // balances inserted here are still the ones found afterwards (see kInicio), so sale 100 itself
    // does not move them; only the serial unit changes, to sold on item 5.
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        Dados = dados.get();
        dados->idUsuario = 5;
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, COMPOSICAO, QTD_ATUAL) values (10, 'KIT', 'S', 0)"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, QTD_ATUAL) values (11, 'PECA A', 10)"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, QTD_ATUAL) values (12, 'PECA B', 10)"));
        exec(T("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (1, 10, 11, 2)"));
        exec(T("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (2, 10, 12, 3)"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, SERVICO, QTD_ATUAL) values (20, 'SERVICO', 'S', 0)"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, GRADE, QTD_ATUAL) values (30, 'CAMISA', 'S', 5)"));
        exec(T("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, QTD) values (301, 30, 5)"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, QTD_ATUAL) values (40, 'REMEDIO', 5)"));
        exec(T("insert into ESTOQUE_LOTE (CODIGO, FK_PRODUTO, QTD) values (401, 40, 5)"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, SERIAL, QTD_ATUAL) values (50, 'CELULAR', 'S', 0)"));
        exec(T("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE) values (1, 50, 'SN1')"));
        exec(T("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (100, 'X')"));
        // Sale 101 stays unfinished and empty until the resale test puts the serial unit on it.
        exec(T("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (101, 'X')"));
        item(1, 10, 2);
        item(2, 20, 1);
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, FK_GRADE, QTD, SITUACAO) values "
               "(3, 100, 3, 30, 301, 2, 'X')"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, FK_LOTE, QTD, SITUACAO) values "
               "(4, 100, 4, 40, 401, 2, 'X')"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, ID_SERIAL, QTD, SITUACAO) values "
               "(5, 100, 5, 50, 1, 1, 'X')"));
        exec(T("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = 100"));
    }
    void TearDown() override
    {
        controlador.reset();
        // Dados only borrows the module the fixture owns, so it is cleared rather than left
        // pointing at a finished test's object.
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    void item(int codigo, int produto, double qtd)
    {
        // The marker %1 appears twice, so an item's CODIGO and its ITEM number are the same.
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, SITUACAO) values (%1, 100, %1, "
               "%2, %3, 'X')")
                 .arg(codigo)
                 .arg(produto)
                 .arg(qtd));
    }
    // Each return belongs to sale 100. The status is 'A' for open, 'F' for finished or 'C' for
    // cancelled, and the quantity and abatement rules depend on it.
    void devolucao(int codigo, const char* situacao = "A")
    {
        exec(T("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, SITUACAO) values (%1, 100, '%2')")
                 .arg(codigo)
                 .arg(T(situacao)));
    }
    // The quantity is passed as text so that a value such as 1.0004 reaches the SQL digit for
    // digit. A null status becomes an SQL null, not an empty string. FK_GRADE is not filled here;
    // a test that needs it sets it afterwards.
    void linha(int codigo, int devolucao, int itemVenda, int produto, const char* qtd, const char* status)
    {
        exec(T("insert into DEVOLUCAO_DETALHE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, QTD, FK_DEVOLUCAO_ITEM, "
               "STATUS_RETORNO) values (%1, %2, %3, %4, %5, %6)")
                 .arg(codigo)
                 .arg(devolucao)
                 .arg(produto)
                 .arg(T(qtd))
                 .arg(itemVenda)
                 .arg(status ? T("'%1'").arg(T(status)) : T("null")));
    }
    // One unit of the caller's, committed.
    template <typename F>
    void naUnidade(F&& f)
    {
        // If the block throws, the commit below is not reached and the exception goes on to the
        // caller.
        db::EmUmNivel(dados->Transacao(), f);
        dados->ComitarConexao();
    }
    template <typename F>
    QString falha(F&& f)
    {
        try {
            naUnidade(f);
        } catch (const std::exception& e) {
            // The rollback comes before the message is returned, so the caller can go on to
            // compare balances on the same connection. An empty return means the block succeeded
            // and was committed.
            dados->Transacao().rollback();
            return MensagemDaExcecao(e);
        }
        return {};
    }
    QString saldos()
    {
        // Gives one text to compare: code=stock/damaged for each product, then g for grade 301 and
        // l for batch 401. The inner ordered select keeps the products in code order, and the
        // coalesce is needed because one null would turn the whole concatenation into null.
        return ler(T("select (select list(CODIGO || '=' || cast(QTD_ATUAL as numeric(15,1)) || '/' || "
                     "cast(coalesce(ESTOQUE_AVARIADO, 0) as numeric(15,1)), ' ') from (select * from PRODUTO order "
                     "by CODIGO)) || ' g' || (select cast(QTD as numeric(15,1)) from PRODUTO_GRADE where CODIGO = "
                     "301) || ' l' || (select cast(QTD as numeric(15,1)) from ESTOQUE_LOTE where CODIGO = 401) "
                     "from RDB$DATABASE"))
            .comoTexto();
    }
    QString historico()
    {
        // One line for each stock movement, in key order: product, E or S, quantity, transaction
        // and reason. Comparing the whole text also catches extra or reordered movements.
        return ler(T("select list(FKPRODUTO || ' ' || E_S || ' ' || cast(QTD_A as numeric(15,1)) || ' ' || TRANSACAO "
                     "|| ' | ' || MOTIVO, '\n') from (select * from ACERTA_ESTOQUE order by CODIGO)"))
            .comoTexto();
    }
    // PRODUTO_SERIAL holds a single row in these tests, so no filter is needed. A 0 stands for a
    // unit tied to no sale item.
    QString serial() { return ler(T("select SITUACAO || ' ' || coalesce(FK_VENDA_ITEM, 0) from PRODUTO_SERIAL")).comoTexto(); }
    // The controller's queries live on the test's connection: it goes before the database.
    std::unique_ptr<TDevolucaoController> controlador = std::make_unique<TDevolucaoController>();
    // Members are initialised in declaration order, so this reference must stay below the pointer
    // it is bound to. It must not be used once TearDown has reset the controller. The controller
    // is also built before SetUp assigns Dados.
    TDevolucaoController& c = *controlador;
};

const char* const kInicio = "10=0.0/0.0 11=10.0/0.0 12=10.0/0.0 20=0.0/0.0 30=5.0/0.0 40=5.0/0.0 50=0.0/0.0 g5.0 l5.0";

TEST_F(BlocosDevolucao, EstoquePorSituacaoEEstorno)
{
    // The reversal at the end has to bring the unit back to this state, so the test stops at once
    // if the sale did not leave it sold on item 5.
    ASSERT_EQ(serial(), T("V 5"));
    devolucao(1);
    // Two kits come back, so product 11 gains 2 x 2 = 4 and product 12 gains 2 x 3 = 6: from 10 to
    // 14 and from 10 to 16.
    linha(1, 1, 1, 10, "2", "REVENDA");
    linha(2, 1, 2, 20, "1", nullptr); // null reads as REVENDA
    linha(3, 1, 3, 30, "1", "REVENDA");
    exec(T("update DEVOLUCAO_DETALHE set FK_GRADE = 301 where CODIGO = 3")); // copied from the sale item
    linha(4, 1, 4, 40, "1", "REVENDA"); // the batch comes from the sale item
    linha(5, 1, 5, 50, "1", "GARANTIA");
    linha(6, 1, 1, 10, "0", "AVARIADO"); // nothing comes back
    const QString antes = saldos();
    EXPECT_EQ(antes, T(kInicio));
    naUnidade([&] { c.DevolverEstoqueVenda(1); });
    // The kit's components by their quantity per kit, the kit itself and the service not at all;
    // the warranty unit only to the damaged stock.
    EXPECT_EQ(saldos(), T("10=0.0/0.0 11=14.0/0.0 12=16.0/0.0 20=0.0/0.0 30=6.0/0.0 40=6.0/0.0 50=0.0/1.0 g6.0 l6.0"));
    // The movements are logged for the line's own product: the kit appears with 2 although its
    // balance does not move, and its components do not appear. The zero line leaves no row. The
    // warranty unit gets an entry and then a loss, which cancel out in the normal stock and leave
    // 1 in the damaged stock.
    EXPECT_EQ(historico(), T("10 E 2.0 DEV.VENDA 1 | DEVOLUCAO DE VENDA - RETORNO: REVENDA\n"
                             "20 E 1.0 DEV.VENDA 1 | DEVOLUCAO DE VENDA - RETORNO: REVENDA\n"
                             "30 E 1.0 DEV.VENDA 1 | DEVOLUCAO DE VENDA - RETORNO: REVENDA\n"
                             "40 E 1.0 DEV.VENDA 1 | DEVOLUCAO DE VENDA - RETORNO: REVENDA\n"
                             "50 E 1.0 DEV.VENDA 1 | DEVOLUCAO DE VENDA - RETORNO: GARANTIA\n"
                             "50 S 1.0 PERDAS DEV.VENDA 1 | DEVOLUCAO DE VENDA - GARANTIA P/ ESTOQUE AVARIADO"));
    EXPECT_EQ(serial(), T("G 5")); // damaged, still on the item
    // Item 1 stays at 2 because its second return line has quantity zero.
    EXPECT_EQ(ler(T("select list(QTD_DEVOLVIDA, ' ') from (select * from VENDAS_DETALHE order by CODIGO)")).comoTexto(),
              T("2.000 1.000 1.000 1.000 1.000"));

    // Clearing the log first means the next comparison sees only the movements the reversal
    // writes.
    exec(T("delete from ACERTA_ESTOQUE"));
    naUnidade([&] { c.DesfazerEstoqueVenda(1); });
    EXPECT_EQ(saldos(), antes);
    // Each entry is answered by an exit of the same quantity, under a CANC. transaction. For the
    // warranty unit the loss is given back as well, so both of its movements are mirrored.
    EXPECT_EQ(historico(), T("10 S 2.0 CANC.DEV.VENDA 1 | ESTORNO DA DEVOLUCAO - RETORNO REVENDA REVERTIDO\n"
                             "20 S 1.0 CANC.DEV.VENDA 1 | ESTORNO DA DEVOLUCAO - RETORNO REVENDA REVERTIDO\n"
                             "30 S 1.0 CANC.DEV.VENDA 1 | ESTORNO DA DEVOLUCAO - RETORNO REVENDA REVERTIDO\n"
                             "40 S 1.0 CANC.DEV.VENDA 1 | ESTORNO DA DEVOLUCAO - RETORNO REVENDA REVERTIDO\n"
                             "50 S 1.0 CANC.DEV.VENDA 1 | ESTORNO DA DEVOLUCAO - AVARIADO REVERTIDO\n"
                             "50 E 1.0 PERDAS CANC.DEV.VENDA 1 | ESTORNO DA PERDA (avariado devolvido)"));
    EXPECT_EQ(serial(), T("V 5")); // back on the sale
}

TEST_F(BlocosDevolucao, SerieRevendidaBarraOEstorno)
{
    devolucao(1);
    linha(1, 1, 5, 50, "1", "REVENDA");
    naUnidade([&] { c.DevolverEstoqueVenda(1); });
    EXPECT_EQ(serial(), T("D 0")); // free for resale
    // Sale 101 is still 'X', so an unfinished resale is enough to block the reversal.
    exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, ID_SERIAL, QTD, SITUACAO) values "
           "(9, 101, 1, 50, 1, 1, 'X')"));
    const QString antes = saldos();
    // The message has to name both the serial number and the sale now holding it, since that sale
    // must be cancelled first.
    EXPECT_EQ(falha([&] { c.DesfazerEstoqueVenda(1); }),
              T("A série SN1 foi vendida de novo depois da devolução (venda 101). Cancele essa venda antes de estornar "
                "a devolução."));
    EXPECT_EQ(saldos(), antes); // the unit was undone
}

TEST_F(BlocosDevolucao, QuantidadeDevolvidaContaAbertasEFinalizadas)
{
    exec(T("update VENDAS_DETALHE set QTD = 2 where CODIGO = 3"));
    // The three returns differ only in status: finished, cancelled and open. The finished and the
    // open one count, because an open return already takes up part of what can still be returned.
    devolucao(1, "F");
    devolucao(2, "C");
    devolucao(3);
    linha(1, 1, 3, 30, "1", "REVENDA");
    linha(2, 2, 3, 30, "1", "REVENDA"); // cancelled: not counted
    linha(3, 3, 3, 30, "1.0004", "REVENDA");
    naUnidade([&] { c.RecalcularDevolvidoVenda(3); });
    EXPECT_EQ(ler(T("select QTD_DEVOLVIDA from VENDAS_DETALHE where CODIGO = 3")).comoTexto(), T("2.000"));
    // The limit is the 2 units sold, at three decimals. Before this update the sum was 1 + 1.0004,
    // which is 2.000 and fits; now it is 1 + 1.0006, which is 2.001 and is refused.
    exec(T("update DEVOLUCAO_DETALHE set QTD = 1.0006 where CODIGO = 3"));
    EXPECT_TRUE(falha([&] { c.RecalcularDevolvidoVenda(3); })
                    .contains(T("Quantidade devolvida maior que a quantidade de origem (venda/compra)!")));
}

TEST_F(BlocosDevolucao, DevolucaoDeCompraEEstorno)
{
    exec(T("insert into COMPRA (ID, CHAVE) values (7, '35260112345678000195550010000000151000000011')"));
    exec(T("insert into COMPRA_ITENS (ID, FK_COMPRA, FK_PRODUTO, QTD) values (70, 7, 30, 4)"));
    exec(T("insert into DEVOLUCA_COMPRA_M (CODIGO, NUMERO_COMPRA, SITUACAO) values (1, 7, 'A')"));
    exec(T("insert into DEVOLUCAO_COMPRA_D (CODIGO, FK_DEVOLUCAO_COMPRA_M, ID_PRODUTO, QTD_DEVOLVIDA, FK_COMPRA_ITEM) "
           "values (1, 1, 30, 3, 70)"));
    // The quantity is given again by grade, because the grade balance must fall along with the
    // product's. The second row, with nothing returned, is there to be cleaned up.
    exec(T("insert into DEVOLUCAO_COMPRA_GRADE (CODIGO, FK_DEVOLUCAO, FK_GRADE, QTD_DEVOLVIDA) values (1, 1, 301, 3)"));
    exec(T("insert into DEVOLUCAO_COMPRA_GRADE (CODIGO, FK_DEVOLUCAO, FK_GRADE, QTD_DEVOLVIDA) values (2, 1, 301, 0)"));
    naUnidade([&] { c.DevolverEstoqueCompra(1); });
    // Returning a purchase takes goods out: 5 - 3 = 2, in the product and in its grade alike.
    EXPECT_EQ(ler(T("select QTD_ATUAL || ' ' || (select QTD from PRODUTO_GRADE where CODIGO = 301) from PRODUTO "
                    "where CODIGO = 30")).comoTexto(),
              T("2.0000 2.0000"));
    EXPECT_EQ(historico(), T("30 S 3.0 DEV.COMPRA 1 | DEVOLUCAO DE COMPRA"));
    // The block deletes the grade row with quantity zero and keeps the one with 3.
    EXPECT_EQ(linhas(T("DEVOLUCAO_COMPRA_GRADE")), 1);
    EXPECT_EQ(ler(T("select QTD_DEVOLVIDA from COMPRA_ITENS where ID = 70")).comoTexto(), T("3.0000"));
    naUnidade([&] { c.DesfazerEstoqueCompra(1); });
    // The reversal adds the 3 back in both places, which ends at the opening 5.
    EXPECT_EQ(ler(T("select QTD_ATUAL || ' ' || (select QTD from PRODUTO_GRADE where CODIGO = 301) from PRODUTO "
                    "where CODIGO = 30")).comoTexto(),
              T("5.0000 5.0000"));
    QString chave;
    EXPECT_TRUE(TDevolucaoController::CompraTemChave(7, chave));
    EXPECT_EQ(chave, T("35260112345678000195550010000000151000000011"));
}

// Adds two open instalments of 60 to sale 100, due a month apart, and an open return 9 for the
// abatements to refer to.
class AbatimentoDevolucao : public BlocosDevolucao {
protected:
    void SetUp() override
    {
        BlocosDevolucao::SetUp();
        devolucao(9);
        titulo(1, "2026-02-10", "60", "0");
        titulo(2, "2026-03-10", "60", "0");
    }
    void titulo(int codigo, const char* vence, const char* valor, const char* recebido)
    {
        // The remaining amount is worked out in the SQL as value less received, so a new title
        // starts out consistent.
        exec(T("insert into CRECEBER (CODIGO, FK_VENDA, DTVENCIMENTO, VALOR, VRECEBIDO, VL_RESTANTE, SITUACAO, "
               "HISTORICO) values (%1, 100, '%2', %3, %4, %3 - %4, 'A', 'PARCELA %1 DA VENDA 100 DO CLIENTE DE SEMPRE')")
                 .arg(codigo)
                 .arg(T(vence))
                 .arg(T(valor))
                 .arg(T(recebido)));
    }
    QString titulos()
    {
        // Shows code, discount, remaining amount and status. An abatement is booked as a discount,
        // so the received amount stays what the customer really paid.
        return ler(T("select list(CODIGO || ' ' || DESCONTO || ' ' || VL_RESTANTE || ' ' || SITUACAO, ' | ') from "
                     "(select * from CRECEBER order by CODIGO)"))
            .comoTexto();
    }
};

TEST_F(AbatimentoDevolucao, UltimaParcelaPrimeiroEOPlanoDaSimulacao)
{
    // pt_BR writes decimals with a comma in the C library, while the plan text must keep its point
    // under either locale. If the system lacks that locale, setlocale changes nothing and the
    // second pass repeats the first.
    for (const char* locale : {"C", "pt_BR.UTF-8"}) {
        SCOPED_TRACE(locale);
        std::setlocale(LC_ALL, locale);
        // The last due date is used up first: 100 takes all 60 of title 2 and then 40 of title 1.
        // The simulation changes nothing, since the real abatement below still finds both titles
        // whole.
        EXPECT_EQ(c.SimularAbatimentoVenda(100, V("100")), T("2=60.00;1=40.00;"));
    }
    // The locale belongs to the whole process, so it is put back before other code formats
    // numbers.
    std::setlocale(LC_ALL, "C");
    QString plano;
    Currency total;
    naUnidade([&] { total = c.AbaterParcelasVenda(100, 9, V("100"), plano); });
    EXPECT_EQ(total, V("100"));
    EXPECT_EQ(plano, T("2=60.00;1=40.00;")); // the text the simulation gave
    // Title 2 has nothing left and becomes T; title 1 still owes 20 and stays A.
    EXPECT_EQ(titulos(), T("1 40.00 20.00 A | 2 60.00 0.00 T"));
    EXPECT_EQ(ler(T("select HISTORICO from CRECEBER where CODIGO = 2")).comoTexto(),
              T("PARCELA 2 DA VENDA 100 DO CLIENTE DE SEMPRE *DEV.9"));
    EXPECT_EQ(ler(T("select list(FK_TITULO || '=' || VALOR || ORIGEM, ' ') from (select * from DEVOLUCAO_ABATIMENTO "
                    "order by CODIGO)")).comoTexto(),
              T("2=60.00V 1=40.00V"));
    // Only finished returns count for the settlements.
    EXPECT_EQ(TDevolucaoController::AbatimentoDeDevolucaoVenda(2), Currency());
    exec(T("update DEVOLUCAO_MASTER set SITUACAO = 'F' where CODIGO = 9"));
    EXPECT_EQ(TDevolucaoController::AbatimentoDeDevolucaoVenda(2), V("60"));
}

TEST_F(AbatimentoDevolucao, EstornoReabreAOuP)
{
    // With 10 already received, title 2 can absorb only 50. Of the 120 asked for, 50 + 60 = 110 is
    // applied.
    exec(T("update CRECEBER set VRECEBIDO = 10, VL_RESTANTE = 50 where CODIGO = 2"));
    QString plano;
    naUnidade([&] { c.AbaterParcelasVenda(100, 9, V("120"), plano); });
    EXPECT_EQ(titulos(), T("1 60.00 0.00 T | 2 50.00 0.00 T"));
    Currency soma;
    naUnidade([&] { soma = c.EstornarAbatimentos(u'V', 9); });
    EXPECT_EQ(soma, V("110"));
    // The status after a reversal depends on what was received: title 1 had no payment and goes
    // back to A, title 2 had 10 and goes to P.
    EXPECT_EQ(titulos(), T("1 0.00 60.00 A | 2 0.00 50.00 P"));
    EXPECT_EQ(linhas(T("DEVOLUCAO_ABATIMENTO")), 0);
    // Histories are cut at 50 characters.
    EXPECT_EQ(ler(T("select HISTORICO from CRECEBER where CODIGO = 1")).comoTexto(),
              T("PARCELA 1 DA VENDA 100 DO CLIENTE DE SEMPRE *DEV.9").left(50));
}

TEST_F(AbatimentoDevolucao, CompraPagaveisEAbatimentoLido)
{
    exec(T("insert into CPAGAR (CODIGO, FK_COMPRA, DTVENCIMENTO, VALOR, VL_RESTANTE, SITUACAO) values (1, 7, "
           "'2026-02-10', 150, 150, 'A')"));
    exec(T("insert into CPAGAR (CODIGO, FK_COMPRA, DTVENCIMENTO, VALOR, VL_RESTANTE, SITUACAO) values (2, 7, "
           "'2026-03-10', 50, 50, 'A')"));
    // Three returns of the same purchase, finished, open and cancelled, so that the read further
    // down can be shown to count only the first.
    for (const auto& [codigo, situacao] : {std::pair{1, "F"}, {2, "A"}, {3, "C"}})
        exec(T("insert into DEVOLUCA_COMPRA_M (CODIGO, NUMERO_COMPRA, SITUACAO) values (%1, 7, '%2')")
                 .arg(codigo)
                 .arg(T(situacao)));
    Currency total;
    naUnidade([&] { total = c.AbaterParcelasCompra(7, 1, V("300")); });
    // The total is what could really be abated: 300 is asked for, but the two payables hold 150 +
    // 50 = 200.
    EXPECT_EQ(total, V("200"));
    // This title was inserted without a history, so only the mark remains, with its leading space.
    // A purchase return is marked DEV.C. and a sale return DEV.
    EXPECT_EQ(ler(T("select HISTORICO || ' ' || SITUACAO from CPAGAR where CODIGO = 2")).comoTexto(), T(" *DEV.C.1 T"));
    exec(T("insert into DEVOLUCAO_ABATIMENTO (CODIGO, ORIGEM, FK_DEVOLUCAO, FK_TITULO, VALOR) values (50, 'C', 2, 1, 9)"));
    exec(T("insert into DEVOLUCAO_ABATIMENTO (CODIGO, ORIGEM, FK_DEVOLUCAO, FK_TITULO, VALOR) values (51, 'C', 3, 1, 9)"));
    // The rows of 9 from the open and the cancelled return are left out; counting them would give
    // 168.
    EXPECT_EQ(TDevolucaoController::AbatimentoDeDevolucaoCompra(1), V("150"));
    EXPECT_EQ(TDevolucaoController::AbatimentoDeDevolucaoCompra(0), Currency());
    // A failing read gives 0 and a log line, never an exception.
    db::Conexao fechada;
    // The connection was never opened, so the query must fail. It is passed explicitly to leave
    // the test's own connection untouched.
    EXPECT_EQ(TDevolucaoController::AbatimentoDeDevolucaoCompra(1, &fechada), Currency());
    // Exactly one line also shows that asking for title 0 above was not logged as a failure.
    EXPECT_EQ(log(T("abatimento de devolucao de compra nao lido"), T("Financeiro")), 1);
}

TEST_F(AbatimentoDevolucao, CreditoGeradoEDocumentoFiscalDaVenda)
{
    exec(T("insert into PESSOA (CODIGO, RAZAO) values (7, 'CLIENTE')"));
    qint64 codigo = 0;
    naUnidade([&] { codigo = c.GerarCreditoCliente(7, 1, 9, V("30")); });
    EXPECT_GT(codigo, 0);
    EXPECT_EQ(TDevolucaoController::SaldoCreditoCliente(7), V("30"));
    EXPECT_EQ(ler(T("select HISTORICO from CLIENTE_CREDITO")).comoTexto(), T("CREDITO GERADO PELA DEVOLUCAO No.9"));

    // This key has 43 digits, one short of a full access key. In the others, digits 21 and 22 give
    // the model: 65 for NFC-e and 55 for NF-e.
    const QString k43 = T("3526011234567800019565001000000015100000001");
    const QString kNfce1 = T("35260112345678000195650010000000151000000011");
    const QString kNfce2 = T("35260112345678000195650010000000161000000027");
    const QString kNfe = T("35260112345678000195550010000000171000000033");
    QString modelo, chave;
    const auto doc = [&] {
        const bool tem = TDevolucaoController::VendaTemDocFiscal(100, modelo, chave);
        // Both output texts are joined even when no document is found, so a bare "-" also proves
        // that they were left empty.
        return tem ? modelo + u' ' + chave : T("-") + modelo + chave;
    };
    exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, SITUACAO, CHAVE) values (1, 100, 'T', '%1')").arg(k43));
    EXPECT_EQ(doc(), T("-"));
    exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, SITUACAO, CHAVE) values (2, 100, 'T', '%1')").arg(kNfce1));
    exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, SITUACAO, CHAVE) values (3, 100, 'T', '%1')").arg(kNfce2));
    exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, SITUACAO, CHAVE) values (4, 100, 'C', '%1')").arg(kNfce1));
    // Among the valid NFC-e the one with the highest code wins. Row 4 is newer still, but it is
    // cancelled.
    EXPECT_EQ(doc(), T("NFC-e 65 ") + kNfce2);
    exec(T("insert into NFE_MASTER (CODIGO, SITUACAO, CHAVE) values (1, '1', '%1')").arg(kNfe));
    exec(T("update VENDAS_MASTER set FK_NFE = 1 where CODIGO = 100"));
    EXPECT_EQ(doc(), T("NFC-e 65 ") + kNfce2); // not authorised
    exec(T("update NFE_MASTER set SITUACAO = '2'"));
    // Once authorised, the NF-e linked to the sale takes precedence over the NFC-e notes, which
    // are still there.
    EXPECT_EQ(doc(), T("NF-e 55 ") + kNfe);
}

// Another terminal took the next key and holds it until it commits: the insert waits for it,
// then draws again.
TEST_F(AbatimentoDevolucao, ChaveTomadaPorOutroTerminalESorteadaDeNovo)
{
    exec(T("insert into PESSOA (CODIGO, RAZAO) values (7, 'CLIENTE')"));
    // A transaction on a second connection plays the other terminal. Its insert of key 1 stays
    // uncommitted while the controller tries to use the same key.
    db::Transacao outro(direto, db::OpcoesTransacao::Gravacao());
    outro.iniciar();
    {
        db::Consulta i(outro, T("insert into CLIENTE_CREDITO (CODIGO, FK_CLIENTE, TIPO, VALOR) values (1, 7, 'G', 5)"));
        i.executar();
    }
    qint64 codigo = 0;
    // The insert blocks until the other transaction ends, and that commit is issued by this
    // thread, so running both here would hang. The variable codigo is read only after the join,
    // which keeps the two threads from touching it at once.
    std::thread este([&] { naUnidade([&] { codigo = c.GerarCreditoCliente(7, 1, 9, V("30")); }); });
    QThread::msleep(300); // lets this terminal reach the key; the outcome is the same either way
    outro.commit();
    este.join();
    EXPECT_EQ(codigo, 2);
    // Both credits survive: 5 from the other terminal under key 1 and 30 from this one under key
    // 2.
    EXPECT_EQ(TDevolucaoController::SaldoCreditoCliente(7), V("35"));
}

} // namespace
