// Purchase returns over a store database, prepared as their screen would: the payables abated
// with the excess as a receivable from the supplier, the reversal, and the refusals.

#include "GravacaoDeTeste.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "register/credit/uDevolucaoController.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Drives TDevolucaoController through finalising and cancelling one purchase return against a
// store database, and checks the outcome by reading the tables back with SQL. SetUp points the
// global Dados at the fixture's own data object and writes one purchase with its payables and one
// open return; the tests alter those rows, call the controller and compare its summary or refusal
// text word for word. After a refusal they also look at status, stock, payables and row counts, so
// a half-written return would show. The controller must be released before the connection it
// queries through.
QString T(const char* t)
{
    return QString::fromUtf8(t);
}

// Purchase 8 of 10 units of product 100 from supplier 20, with 200.00 open in two payables;
// return 1 of 3 units (300.00), open.
class DevolucaoCompra : public teste::GravacaoNoBanco {
protected:
    // The figures make the return outgrow the debt: 300.00 returned against payables of 120.00 and
    // 80.00 leaves 100.00 that no payable can absorb. The base SetUp and abrir() come first
    // because the lines below use dados and the open database.
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        Dados = dados.get();
        dados->idUsuario = 5;
        exec(T("insert into EMPRESA (CODIGO, RAZAO, UF, CRT, NFE_SERIE) values (1, 'LOJA', 'SP', 3, 1)"));
        exec(T("insert into PESSOA (CODIGO, RAZAO, UF) values (20, 'FORNECEDOR', 'SP')"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, QTD_ATUAL) values (100, 'ARROZ', 10)"));
        exec(T("insert into COMPRA (ID) values (8)"));
        exec(T("insert into COMPRA_ITENS (ID, FK_COMPRA, FK_PRODUTO, QTD) values (80, 8, 100, 10)"));
        exec(T("insert into CPAGAR (CODIGO, FK_COMPRA, FKFORNECEDOR, DOC, DTVENCIMENTO, VALOR, VL_RESTANTE, SITUACAO) "
               "values (1, 8, 20, 'NF1/1', '2027-01-10', 120, 120, 'A')"));
        exec(T("insert into CPAGAR (CODIGO, FK_COMPRA, FKFORNECEDOR, DOC, DTVENCIMENTO, VALOR, VL_RESTANTE, SITUACAO) "
               "values (2, 8, 20, 'NF1/2', '2027-02-10', 80, 80, 'A')"));
        exec(T("insert into DEVOLUCA_COMPRA_M (CODIGO, NUMERO_COMPRA, FK_FORNECEDOR, FK_EMPRESA, SITUACAO) values (1, "
               "8, 20, 1, 'A')"));
        exec(T("insert into DEVOLUCAO_COMPRA_D (CODIGO, FK_DEVOLUCAO_COMPRA_M, ID_PRODUTO, QTD_DEVOLVIDA, TOTAL, "
               "FK_COMPRA_ITEM) values (1, 1, 100, 3, 300, 80)"));
        // An item with quantity zero beside the real one. Finalising deletes it, which the row
        // count of DEVOLUCAO_COMPRA_D checks later.
        exec(T("insert into DEVOLUCAO_COMPRA_D (CODIGO, FK_DEVOLUCAO_COMPRA_M, ID_PRODUTO, QTD_DEVOLVIDA, TOTAL, "
               "FK_COMPRA_ITEM) values (2, 1, 100, 0, 0, 80)"));
    }
    // The hooks are global and would outlive the test, so they are emptied here. The controller
    // goes next, and the base closes last because the controller's queries depend on its
    // connection.
    void TearDown() override
    {
        LigacoesDevolucao() = {};
        controlador.reset();
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // Runs the call and gives back the message of what it threw. An empty string means that
    // nothing was thrown, so a comparison with a refusal text also fails when the controller
    // accepts the call.
    template <typename F>
    QString falha(F&& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
    QString texto(const QString& sql) { return ler(sql).comoTexto(); }
    // One entry per payable, as discount/balance and status: an untouched 120.00 reads
    // 0.00/120.00A. The inner select fixes the order, because list() by itself promises none.
    QString pagar()
    {
        return texto(T("select list(DESCONTO || '/' || VL_RESTANTE || SITUACAO, ' ') from (select * from CPAGAR order "
                       "by CODIGO)"));
    }
    QString situacao() { return texto(T("select SITUACAO from DEVOLUCA_COMPRA_M where CODIGO = 1")); }
    QString estoque() { return texto(T("select cast(QTD_ATUAL as numeric(15,3)) from PRODUTO where CODIGO = 100")); }
    // The controller's queries live on the test's connection: it goes before the database.
    std::unique_ptr<TDevolucaoController> controlador = std::make_unique<TDevolucaoController>();
    // Bound to the object above, so it must stay declared after it, and it can't be used once
    // TearDown has reset controlador.
    TDevolucaoController& c = *controlador;
};

TEST_F(DevolucaoCompra, AbatimentoComRecebivelDoExcedenteEEstorno)
{
    // The two flags are abate and issue an NF-e, in that order. Of the 300.00, 200.00 goes to the
    // payables and the other 100.00 becomes the receivable.
    const TResultadoDevolucao r = c.FinalizarDevolucaoCompra(1, true, false);
    EXPECT_EQ(r.Resumo, T("\r\nValor devolvido: R$300,00\r\nAbatido nas parcelas em aberto do Contas a Pagar: "
                          "R$200,00\r\nTitulo a receber do fornecedor: R$100,00"));
    // The abatement is booked as a discount that takes the balance to zero, and the status turns
    // to T.
    EXPECT_EQ(pagar(), T("120.00/0.00T 80.00/0.00T"));
    EXPECT_EQ(texto(T("select list(FK_TITULO || '=' || VALOR, ' ') from (select * from DEVOLUCAO_ABATIMENTO order by "
                      "CODIGO)")),
              T("2=80.00 1=120.00")); // the latest due first
    // Read through the return's FK_CRECEBER, so the link is checked along with the row. Supplier
    // 20 stands as the customer of the receivable.
    EXPECT_EQ(texto(T("select r.DOC || ' ' || r.VALOR || ' ' || r.FKCLIENTE || ' ' || r.SITUACAO || ' ' || r.HISTORICO "
                      "from CRECEBER r join DEVOLUCA_COMPRA_M d on d.FK_CRECEBER = r.CODIGO")),
              T("DEV.C.1 100.00 20 A RESSARCIMENTO DEVOLUCAO COMPRA No.1"));
    EXPECT_EQ(texto(T("select SITUACAO || ' ' || TOTAL || ' ' || FK_USUARIO_FINALIZACAO from DEVOLUCA_COMPRA_M")),
              T("F 300.00 5"));
    EXPECT_EQ(linhas(T("DEVOLUCAO_COMPRA_D")), 1); // the empty item went
    EXPECT_EQ(estoque(), T("7.000"));
    EXPECT_EQ(texto(T("select QTD_DEVOLVIDA from COMPRA_ITENS")), T("3.0000"));
    EXPECT_EQ(falha([&] { c.FinalizarDevolucaoCompra(1, true, false); }),
              T("Somente devolucao ABERTA pode ser finalizada."));

    // Clears the finalisation's stock row, so that the list read after the reversal holds just the
    // entry the reversal wrote.
    exec(T("delete from ACERTA_ESTOQUE"));
    EXPECT_EQ(c.CancelarDevolucaoCompra(1),
              T("\r\nEstoque revertido (mercadoria voltou ao vendavel).\r\nAbatimento revertido no Contas a Pagar: "
                "R$200,00\r\nTitulo a receber do fornecedor excluido."));
    EXPECT_EQ(pagar(), T("0.00/120.00A 0.00/80.00A"));
    EXPECT_EQ(linhas(T("CRECEBER")) + linhas(T("DEVOLUCAO_ABATIMENTO")), 0);
    EXPECT_EQ(estoque(), T("10.000"));
    EXPECT_EQ(texto(T("select list(E_S || ' ' || TRANSACAO) from ACERTA_ESTOQUE")), T("E CANC.DEV.COMPRA 1"));
    // The 0 stands for an emptied FK_CRECEBER: the link goes together with the deleted receivable.
    EXPECT_EQ(texto(T("select SITUACAO || ' ' || coalesce(FK_CRECEBER, 0) || ' ' || FK_USUARIO_CANCELAMENTO from "
                      "DEVOLUCA_COMPRA_M")),
              T("C 0 5"));
    EXPECT_EQ(texto(T("select QTD_DEVOLVIDA from COMPRA_ITENS")), T("0.0000"));
    EXPECT_EQ(falha([&] { c.CancelarDevolucaoCompra(1); }), T("Devolucao ja esta CANCELADA."));
}

// Each case spoils one thing in the return, expects the exact refusal and then puts the rows back,
// so the cases don't build on each other. The quantity case asks for 10.001 of the 10 units
// bought, just over what may go back.
TEST_F(DevolucaoCompra, Recusas)
{
    struct Caso {
        const char* ajuste;
        bool abater, nfe;
        const char* texto;
    };
    const Caso casos[] = {
        {"update DEVOLUCA_COMPRA_M set NUMERO_COMPRA = null", true, false,
         "Devolucao sem compra de origem vinculada. Use o botao Importar Compra."},
        {"update DEVOLUCAO_COMPRA_D set QTD_DEVOLVIDA = 0", true, false,
         "Informe a quantidade a devolver em ao menos um item."},
        {"update DEVOLUCAO_COMPRA_D set FK_COMPRA_ITEM = null where CODIGO = 1", true, false,
         "Ha item digitado sem vinculo com a compra de origem (ID_ITEM_ORIGEM). Remova-o e use o Importar Compra."},
        {"update DEVOLUCAO_COMPRA_D set QTD_DEVOLVIDA = 10.001 where CODIGO = 1", true, false,
         "Produto 100: quantidade a devolver excede o saldo devolvivel da compra."},
        {"update DEVOLUCA_COMPRA_M set FK_FORNECEDOR = null", false, true,
         "NFe de devolucao exige fornecedor identificado."},
        // Without a supplier the excess would vanish unrecorded: refused inside the write.
        {"update DEVOLUCA_COMPRA_M set FK_FORNECEDOR = null", true, false,
         "Devolucao NAO finalizada (nenhum dado foi gravado): Parcelas em aberto do Contas a Pagar (R$200,00) nao "
         "cobrem o valor devolvido; identifique o fornecedor na devolucao para gerar o titulo a receber do "
         "excedente."},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ajuste);
        exec(T(k.ajuste));
        EXPECT_EQ(falha([&] { c.FinalizarDevolucaoCompra(1, k.abater, k.nfe); }), T(k.texto));
        EXPECT_EQ(situacao(), T("A"));
        EXPECT_EQ(pagar(), T("0.00/120.00A 0.00/80.00A"));
        EXPECT_EQ(estoque(), T("10.000"));
        // Row counts can't be negative, so a sum of zero means that all three tables are empty.
        EXPECT_EQ(linhas(T("ACERTA_ESTOQUE")) + linhas(T("CRECEBER")) + linhas(T("DEVOLUCAO_ABATIMENTO")), 0);
        // Item 2 needs no restoring: it started with quantity zero and the cases leave it there.
        exec(T("update DEVOLUCA_COMPRA_M set NUMERO_COMPRA = 8, FK_FORNECEDOR = 20"));
        exec(T("update DEVOLUCAO_COMPRA_D set QTD_DEVOLVIDA = 3, FK_COMPRA_ITEM = 80 where CODIGO = 1"));
    }
    EXPECT_EQ(falha([&] { c.FinalizarDevolucaoCompra(7, true, false); }), T("Devolucao de compra 7 nao encontrada."));
    // Without a supplier and covered by the payables, it goes.
    exec(T("update DEVOLUCA_COMPRA_M set FK_FORNECEDOR = null"));
    // Two units for 200.00 equal 120.00 + 80.00 exactly, so there is no excess and no receivable
    // that would need a supplier.
    exec(T("update DEVOLUCAO_COMPRA_D set QTD_DEVOLVIDA = 2, TOTAL = 200 where CODIGO = 1"));
    EXPECT_EQ(c.FinalizarDevolucaoCompra(1, true, false).ValorAbatidoParcelas, Currency::FromInt(200));
}

TEST_F(DevolucaoCompra, RecebivelRecebidoBloqueiaOEstorno)
{
    c.FinalizarDevolucaoCompra(1, true, false);
    // Settles the 100.00 receivable in full. A reversal deletes that title, which would wipe out
    // the record of money already taken in.
    exec(T("update CRECEBER set VRECEBIDO = 100, VL_RESTANTE = 0, SITUACAO = 'T'"));
    EXPECT_EQ(falha([&] { c.CancelarDevolucaoCompra(1); }),
              T("O titulo a receber do fornecedor desta devolucao ja foi RECEBIDO. Estorno bloqueado."));
    EXPECT_EQ(situacao(), T("F"));
    EXPECT_EQ(linhas(T("CRECEBER")), 1);
}

TEST_F(DevolucaoCompra, AbertaCanceladaSoLiberaAQuantidade)
{
    // Sets by hand the 3 units the open return holds on the purchase item, so that the
    // cancellation has something to release.
    exec(T("update COMPRA_ITENS set QTD_DEVOLVIDA = 3"));
    EXPECT_EQ(c.CancelarDevolucaoCompra(1), T("\r\nDevolucao ABERTA cancelada (nenhum efeito havia sido aplicado)."));
    EXPECT_EQ(texto(T("select QTD_DEVOLVIDA from COMPRA_ITENS")), T("0.0000"));
    EXPECT_EQ(situacao(), T("C"));
    EXPECT_EQ(pagar(), T("0.00/120.00A 0.00/80.00A"));
    EXPECT_EQ(estoque(), T("10.000"));
    EXPECT_EQ(linhas(T("ACERTA_ESTOQUE")), 0);
}

} // namespace
