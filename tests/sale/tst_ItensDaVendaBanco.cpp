// Changes of a line already in the sale over a store database: units from the item bar, the
// audited deletion by every path, the item discount and the price change.

#include "ItensDaVendaDeTeste.h"

using namespace kalvo;
using namespace kalvo::teste;


// The line's discount belongs to the unit and not to the line: it starts at 1.00 for 2 units, so
// each step of the quantity moves it by 0.50. Three units give 30.00 less 1.50, which is 28.50,
// and one unit gives 10.00 less 0.50. Stock follows in the opposite direction from 100.
TEST_F(ItensDaVenda, UmaUnidadeAMaisOuAMenosMantemODescontoPorUnidade)
{
    const qint64 l = Lancar(kSimples, 2, "10", "VDESCONTO = 1, TOTAL = 19");
    itens->MaisUmaUnidade();
    EXPECT_DOUBLE_EQ(Coluna(l, "QTD").comoReal(), 3);
    EXPECT_EQ(Coluna(l, "VDESCONTO").comoMoeda(), M("1.50"));
    EXPECT_EQ(Coluna(l, "TOTAL").comoMoeda(), M("28.50"));
    EXPECT_DOUBLE_EQ(Estoque(kSimples), 97);
    itens->MenosUmaUnidade();
    itens->MenosUmaUnidade();
    EXPECT_DOUBLE_EQ(Coluna(l, "QTD").comoReal(), 1);
    EXPECT_EQ(Coluna(l, "VDESCONTO").comoMoeda(), M("0.50"));
    EXPECT_EQ(Coluna(l, "TOTAL").comoMoeda(), M("9.50"));
    EXPECT_DOUBLE_EQ(Estoque(kSimples), 99);
    // The sale's own total has to follow the line, so it is read from the header row as well.
    EXPECT_EQ(Venda("TOTAL").comoMoeda(), M("9.50"));
    // At one unit "-" is not usable and changes nothing.
    itens->MenosUmaUnidade();
    EXPECT_DOUBLE_EQ(Coluna(l, "QTD").comoReal(), 1);
    EXPECT_DOUBLE_EQ(Estoque(kSimples), 99);
}

TEST_F(ItensDaVenda, MaisUmaUnidadeRecusada)
{
    struct Caso { const char* nome; double qtd; const char* ajuste; const char* texto; };
    // Each case isolates one refusal. 100 units use up the whole stock, so one more would make it
    // negative. With that block off, 9999 units run into the limit of the line itself.
    const Caso casos[] = {
        {"bloqueio de estoque", 100, "BLOQUEAR_ESTOQUE_NEGATIVO = 'S'", "Estoque insuficiente!"},
        {"limite da linha", 9999, "BLOQUEAR_ESTOQUE_NEGATIVO = 'N'", "Quantidade maior que o permitido!!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one sale and one product, so the lines and the stock of the previous
        // case are put back before the next launch.
        teste::Executar(direto, T("delete from VENDAS_DETALHE"));
        teste::Executar(direto, T("update PRODUTO set QTD_ATUAL = 100 where CODIGO = 1"));
        Empresa(c.ajuste);
        const qint64 l = Lancar(kSimples, c.qtd, "10");
        // Read after the launch, which has already taken its own units out. What matters is that
        // the refused unit takes nothing more.
        const double antes = Estoque(kSimples);
        try {
            itens->MaisUmaUnidade();
            // Reached when no exception comes. It marks the test as failed without stopping it, so
            // the quantity and the stock are still compared.
            ADD_FAILURE() << "aceita";
        } catch (const Exception& x) {
            EXPECT_EQ(MensagemDaExcecao(x), T(c.texto));
        }
        EXPECT_DOUBLE_EQ(Coluna(l, "QTD").comoReal(), c.qtd);
        EXPECT_DOUBLE_EQ(Estoque(kSimples), antes);
    }
}

// Once an NFC-e exists, both quantity buttons answer with a message on the screen and return
// normally, unlike the stock and line limits, which throw.
TEST_F(ItensDaVenda, NFCeTravaAsDuasMudancasDeQuantidade)
{
    const qint64 l = Lancar(kSimples, 2, "10");
    TravarNFCe();
    itens->MaisUmaUnidade();
    itens->MenosUmaUnidade();
    // One message for each click. The count is asserted first because the loop over an empty list
    // would check nothing and pass.
    ASSERT_EQ(tela.mensagens.size(), 2u);
    for (const auto& m : tela.mensagens)
        EXPECT_EQ(m.texto, T("Já existe uma NFC-e gerada para esta venda: a quantidade não pode mudar."));
    EXPECT_DOUBLE_EQ(Coluna(l, "QTD").comoReal(), 2);
    EXPECT_DOUBLE_EQ(Estoque(kSimples), 98);
}

// The answer depends on the current line, which is the one just launched: the kit and the grid
// line are still in the sale when the simple product gives true.
TEST_F(ItensDaVenda, LinhasQueNaoMudamPelaFaixa)
{
    Lancar(kKit, 1, "30");
    EXPECT_FALSE(itens->PodeMudarQuantidadeDoItem());
    Lancar(kGrade, 1, "50", "FK_GRADE = 21");
    EXPECT_FALSE(itens->PodeMudarQuantidadeDoItem());
    Lancar(kSimples, 1, "10");
    EXPECT_TRUE(itens->PodeMudarQuantidadeDoItem());
}

// One deletion has to leave three things agreeing: the line gone, its 3 units back in stock (97 to
// 100) and the audit written as one header with one item row.
TEST_F(ItensDaVenda, ExclusaoDevolveEstoqueEAuditaNumaSoGravacao)
{
    const qint64 l = Lancar(kSimples, 3, "10");
    itens->btnDelItemClick();
    EXPECT_TRUE(Coluna(l, "CODIGO").nulo());
    EXPECT_DOUBLE_EQ(Estoque(kSimples), 100);
    EXPECT_EQ(Contar("AUDITORIA_KALVO", "EVENTO = 'EXCLUI_ITEM'"), 1);
    // The item row is written by the database trigger, so it can carry the reason and the link to
    // the header only if the flow handed them to the session before the delete.
    EXPECT_EQ(Contar("AUDITORIA_KALVO_ITEM", "EVENTO = 'EXCLUI_ITEM' and ORIGEM = 'TRIGGER' and "
                                             "MOTIVO = 'cliente desistiu' and FK_AUDITORIA is not null"),
              1);
    EXPECT_EQ(Venda("SUBTOTAL").comoMoeda(), Currency());
    EXPECT_EQ(dialogosItens.supervisores.size(), 0); // EXCLUI_KALVO defaults to "N"
}

// The deletion, the return of the stock and the audit rows stand or fall together. A failure
// between the delete and the commit must leave the line, the 97 units and two empty audit tables.
TEST_F(ItensDaVenda, ExclusaoQueFalhaNaoDeixaRastro)
{
    const qint64 l = Lancar(kSimples, 3, "10");
    // The hook runs inside the write, after the line was deleted and before the commit, so the
    // exception has real work to undo.
    itens->depoisDaExclusao = [] { throw Exception(T("falha antes do commit")); };
    EXPECT_THROW(itens->btnDelItemClick(), Exception);
    itens->depoisDaExclusao = nullptr;
    EXPECT_FALSE(Coluna(l, "CODIGO").nulo());
    EXPECT_DOUBLE_EQ(Estoque(kSimples), 97);
    EXPECT_EQ(Contar("AUDITORIA_KALVO"), 0);
    EXPECT_EQ(Contar("AUDITORIA_KALVO_ITEM"), 0);
    // The session's capture went with the failure: a deletion outside the flow is unaudited.
    db::Consulta del(Dados->Transacao(), T("delete from VENDAS_DETALHE where CODIGO = :C"));
    del.param(T("C"), l);
    del.executar();
    Dados->ComitarConexao();
    // This delete ran on the module's own connection, the one that held the failed write. A
    // capture left on there would have tagged the row with the failed deletion's data instead of
    // NAO_AUDITADO without a header.
    EXPECT_EQ(Contar("AUDITORIA_KALVO_ITEM", "EVENTO = 'NAO_AUDITADO' and FK_AUDITORIA is null"), 1);
}

// Here the refusal comes as an exception. It must leave no audit header either, since a header
// without a deleted line would report something that did not happen.
TEST_F(ItensDaVenda, ExclusaoRecusadaPelaNFCeNaoDeixaRastro)
{
    const qint64 l = Lancar(kSimples, 3, "10");
    TravarNFCe();
    try {
        itens->btnDelItemClick();
        ADD_FAILURE() << "excluiu";
    } catch (const Exception& x) {
        EXPECT_EQ(MensagemDaExcecao(x), T("Operação não permitida, Já existe NFC-e gerada para esta venda!\r\nNFC-e número77"));
    }
    EXPECT_FALSE(Coluna(l, "CODIGO").nulo());
    EXPECT_DOUBLE_EQ(Estoque(kSimples), 97);
    EXPECT_EQ(Contar("AUDITORIA_KALVO"), 0);
    EXPECT_EQ(Contar("AUDITORIA_KALVO_ITEM"), 0);
}

// A line with OS = 'S' gives nothing back when it is deleted. The launch took 3 units from 100 and
// the stock stays at 97, where an ordinary line would return it to 100.
TEST_F(ItensDaVenda, LinhaDeServicoSaiSemMexerNoEstoque)
{
    const qint64 l = Lancar(kSimples, 3, "10", "OS = 'S'");
    itens->btnDelItemClick();
    EXPECT_TRUE(Coluna(l, "CODIGO").nulo());
    EXPECT_DOUBLE_EQ(Estoque(kSimples), 97);
}

TEST_F(ItensDaVenda, DescontoDaVendaDepoisDaExclusao)
{
    struct Caso { const char* origem; const char* desconto; };
    // With both columns null the sale loses its 4.00 discount when a line is deleted. The other
    // two cases keep it, so the total is 10.00 in the first and 6.00 in the others.
    const Caso casos[] = {{"FK_OS = null, FKORCAMENTO = null", "0"}, {"FKORCAMENTO = 12", "4.00"}, {"FK_OS = 3", "4.00"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.origem);
        Lancar(kSimples, 1, "10");
        Lancar(kSimples, 2, "10");
        teste::Executar(direto, T("update VENDAS_MASTER set DESCONTO = 4, %1 where CODIGO = %2").arg(T(c.origem)).arg(V()));
        // The header was changed through the direct connection. The sale is read again so that the
        // deletion works from the new discount and origin and not from the values loaded earlier.
        venda->qryVenda().atualizar();
        // Deletes the current line, the last one launched: 2 units worth 20.00 go and the subtotal
        // falls from 30.00 to 10.00.
        itens->btnDelItemClick();
        EXPECT_EQ(Venda("SUBTOTAL").comoMoeda(), M("10.00"));
        EXPECT_EQ(Venda("DESCONTO").comoMoeda(), M(c.desconto));
        EXPECT_EQ(Venda("TOTAL").comoMoeda(), M("10.00") - M(c.desconto));
        teste::Executar(direto, T("delete from VENDAS_DETALHE"));
    }
}

TEST_F(ItensDaVenda, SupervisorUmaVezPorExclusaoPorDelEPorF11)
{
    Empresa("EXCLUI_KALVO = 'S'");
    Lancar(kSimples, 1, "10");
    Lancar(kSimples, 1, "10");
    itens->btnDelItemClick();
    // Comparing the whole list proves that the supervisor was asked exactly once, and with this
    // text.
    EXPECT_EQ(dialogosItens.supervisores, QStringList{T("Excluir um item já lançado na venda.")});
    EXPECT_EQ(Contar("VENDAS_DETALHE"), 1);
    EXPECT_EQ(Contar("AUDITORIA_KALVO", "ID_SUPERVISOR = 50"), 1);
    // An authorisation is good for one deletion. Removing by code asks again, which brings the
    // requests to two.
    EXPECT_EQ(itens->RemoverPorCodigo(T("789")), TRemocao::Removido);
    EXPECT_EQ(dialogosItens.supervisores.size(), 2);
    EXPECT_EQ(Contar("VENDAS_DETALHE"), 0);
    // Refused: the line stays.
    Lancar(kSimples, 1, "10");
    // On a refusal the button simply returns, while the removal by code reports Recusado so that
    // its caller can tell it from a code that is not in the sale.
    dialogosItens.autoriza = false;
    itens->btnDelItemClick();
    EXPECT_EQ(itens->RemoverPorCodigo(T("789")), TRemocao::Recusado);
    EXPECT_EQ(Contar("VENDAS_DETALHE"), 1);
    // Still the two headers of the accepted deletions: a refused one is not audited.
    EXPECT_EQ(Contar("AUDITORIA_KALVO"), 2);
}

// Both lines have the same bar code and the second is the current one, yet the removal by code
// takes the first. It searches the sale and does not depend on the selected line.
TEST_F(ItensDaVenda, RemoverPorCodigoTiraSoOPrimeiro)
{
    const qint64 primeiro = Lancar(kSimples, 1, "10");
    const qint64 segundo = Lancar(kSimples, 2, "10");
    EXPECT_EQ(itens->RemoverPorCodigo(T("789")), TRemocao::Removido);
    EXPECT_TRUE(Coluna(primeiro, "CODIGO").nulo());
    EXPECT_FALSE(Coluna(segundo, "CODIGO").nulo());
    EXPECT_EQ(itens->RemoverPorCodigo(T("000")), TRemocao::NaoEncontrado);
    // The code must match in full: 78 is the beginning of 789 and still finds nothing.
    EXPECT_EQ(itens->RemoverPorCodigo(T("78")), TRemocao::NaoEncontrado);
    EXPECT_FALSE(Coluna(segundo, "CODIGO").nulo());
}

TEST_F(ItensDaVenda, DescontoNoItem)
{
    const qint64 l = Lancar(kSimples, 3, "10");
    // A snapshot of the balances. Changing a price rewrites the line but must move no stock, so
    // the same text is expected after each change.
    const QString saldos = Saldos();
    itens->AplicarPrecoCobrado(M("9.00"));
    EXPECT_EQ(Coluna(l, "PRECO").comoMoeda(), M("10.00"));
    EXPECT_EQ(Coluna(l, "VDESCONTO").comoMoeda(), M("3.00"));
    EXPECT_EQ(Coluna(l, "PDESCONTO").comoMoeda(), M("10.00"));
    EXPECT_EQ(Coluna(l, "VALOR_ITEM").comoMoeda(), M("30.00"));
    EXPECT_EQ(Coluna(l, "TOTAL").comoMoeda(), M("27.00"));
    EXPECT_EQ(Venda("TOTAL").comoMoeda(), M("27.00"));
    EXPECT_EQ(Saldos(), saldos);
    // A charged price above the reference raises the price.
    itens->AplicarPrecoCobrado(M("11.00"));
    EXPECT_EQ(Coluna(l, "PRECO").comoMoeda(), M("11.00"));
    // The new price is above the old reference, so the 3.00 left by the previous call has to be
    // cleared; otherwise the total would not be 33.00.
    EXPECT_EQ(Coluna(l, "VDESCONTO").comoMoeda(), Currency());
    EXPECT_EQ(Coluna(l, "TOTAL").comoMoeda(), M("33.00"));
    EXPECT_EQ(Saldos(), saldos);
}

TEST_F(ItensDaVenda, LimiteDoProdutoValeAteParaSupervisor)
{
    const qint64 l = Lancar(kLimitado, 1, "10");
    // The product's limit is checked even for a supervisor, and no authorisation lifts it: 10% off
    // is refused here and 5% off is accepted.
    Dados->eSupervisor = true;
    try {
        itens->AplicarPrecoCobrado(M("9.00"));
        ADD_FAILURE() << "aceito";
    } catch (const Exception& x) {
        EXPECT_EQ(MensagemDaExcecao(x), T("Desconto maior que o permitido para este PRODUTO!"));
    }
    EXPECT_EQ(Coluna(l, "VDESCONTO").comoMoeda(), Currency());
    itens->AplicarPrecoCobrado(M("9.50"));
    EXPECT_EQ(Coluna(l, "VDESCONTO").comoMoeda(), M("0.50"));
}

TEST_F(ItensDaVenda, LimiteDaEmpresaPedeSupervisor)
{
    // The charged 9.00 is 10% under the price, twice this limit. Unlike the product's limit, this
    // one can be passed with a supervisor's consent.
    Empresa("DESCONTO_MAXIMO = 5");
    const qint64 l = Lancar(kSimples, 1, "10");
    dialogosItens.autoriza = false;
    try {
        itens->AplicarPrecoCobrado(M("9.00"));
        ADD_FAILURE() << "aceito";
    } catch (const Exception& x) {
        EXPECT_EQ(MensagemDaExcecao(x), T("Desconto excede o máximo da empresa."));
    }
    EXPECT_EQ(dialogosItens.supervisores, QStringList{T("Desconto acima do máximo da empresa.")});
    EXPECT_EQ(Coluna(l, "VDESCONTO").comoMoeda(), Currency());
    dialogosItens.autoriza = true;
    itens->AplicarPrecoCobrado(M("9.00"));
    EXPECT_EQ(Coluna(l, "VDESCONTO").comoMoeda(), M("1.00"));
    EXPECT_EQ(dialogosItens.supervisores.size(), 2);
    // One supervisor authorised this discount already (DESCONTO_ITEM_KALVO): not asked again.
    Empresa("DESCONTO_ITEM_KALVO = 'S'");
    // 2.00 on 10.00 is 20%, above the 5% still in force, so the item discount rule and the company
    // limit would each ask on their own.
    dialogosItens.desconto = M("2.00");
    itens->btnDescontoClick();
    EXPECT_EQ(dialogosItens.supervisores.size(), 3);
    EXPECT_EQ(dialogosItens.supervisores.back(), T("Dar desconto no item da venda."));
}

TEST_F(ItensDaVenda, ReferenciaNoLimiteDoAtacado)
{
    struct Caso { double qtd; const char* cobrado; const char* preco; const char* desconto; };
    // The reference depends on the quantity. At 3 units it is 10.00, so charging 7.00 is 3.00 off
    // each, 9.00 in all. At 4 units it is 8.00, which leaves 1.00 off each, 4.00 in all.
    const Caso casos[] = {{3, "7.00", "10.00", "9.00"}, {4, "7.00", "8.00", "4.00"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.qtd);
        const qint64 l = Lancar(kAtacado, c.qtd, "10");
        itens->AplicarPrecoCobrado(M(c.cobrado));
        EXPECT_EQ(Coluna(l, "PRECO").comoMoeda(), M(c.preco));
        EXPECT_EQ(Coluna(l, "VDESCONTO").comoMoeda(), M(c.desconto));
    }
}

TEST_F(ItensDaVenda, DescontoSobrePrecoDeTabelaContaDaLista)
{
    // The line was launched at 8.00 for a product whose reference is 10.00. The dialog shows 8.00,
    // and 1.00 off it charges 7.00, which is stored as 10.00 with 3.00 of discount.
    const qint64 l = Lancar(kSimples, 1, "8");
    dialogosItens.desconto = M("1.00");
    itens->btnDescontoClick();
    EXPECT_EQ(dialogosItens.precoDoDialogo, M("8.00"));
    EXPECT_EQ(Coluna(l, "PRECO").comoMoeda(), M("10.00"));
    EXPECT_EQ(Coluna(l, "VDESCONTO").comoMoeda(), M("3.00"));
    // More than the price: refused.
    dialogosItens.desconto = M("10.01");
    itens->btnDescontoClick();
    EXPECT_EQ(tela.UltimoTexto(), T("Desconto não pode ser maior que o valor do produto."));
}

TEST_F(ItensDaVenda, TrocaDePreco)
{
    // The line starts with a discount, a surcharge and another origin, so that each of them can be
    // seen to change. A new price replaces all three: 3 x 12.00 is 36.00, with nothing added or
    // taken off.
    const qint64 l = Lancar(kSimples, 3, "10", "VDESCONTO = 3, ACRESCIMO = 1, ORIGEM_PRECO = 'R'");
    const QString saldos = Saldos();
    dialogosItens.novoPreco = M("12.00");
    itens->AlterarPrecoDoItem();
    EXPECT_EQ(dialogosItens.supervisores, QStringList{T("Alterar o preço do produto nesta venda.")});
    EXPECT_EQ(dialogosItens.precoDoDialogo, M("10.00"));
    EXPECT_EQ(Coluna(l, "PRECO").comoMoeda(), M("12.00"));
    EXPECT_EQ(Coluna(l, "VDESCONTO").comoMoeda(), Currency());
    EXPECT_EQ(Coluna(l, "ACRESCIMO").comoMoeda(), Currency());
    EXPECT_EQ(Coluna(l, "TOTAL").comoMoeda(), M("36.00"));
    EXPECT_EQ(Coluna(l, "ORIGEM_PRECO").comoTexto(), T("U"));
    EXPECT_EQ(Saldos(), saldos);
    // A discount afterwards keeps the line's origin.
    itens->AplicarPrecoCobrado(M("9.00"));
    EXPECT_EQ(Coluna(l, "ORIGEM_PRECO").comoTexto(), T("U"));
}

TEST_F(ItensDaVenda, TrocaDePrecoRecusadaPelaNFCe)
{
    const qint64 l = Lancar(kSimples, 1, "10");
    TravarNFCe();
    dialogosItens.novoPreco = M("12.00");
    itens->AlterarPrecoDoItem();
    EXPECT_EQ(tela.UltimoTexto(), T("Operação não permitida, já existe NFC-e gerada para esta venda!\r\nNFC-e número 77"));
    EXPECT_EQ(Coluna(l, "PRECO").comoMoeda(), M("10.00"));
    // The NFC-e is checked before the supervisor is called, so nobody is asked to authorise a
    // change that cannot be made.
    EXPECT_TRUE(dialogosItens.supervisores.isEmpty());
}

// A price write holds the stock still, and that must end with the write even when it fails;
// otherwise the next insertion would sell without taking stock. The two paths report the failure
// differently: applying a charged price lets the exception out, while changing the price turns it
// into a message.
TEST_F(ItensDaVenda, GravacaoDePrecoQueFalhaNaoTiraEstoqueDaProxima)
{
    const qint64 l = Lancar(kSimples, 3, "10");
    const QString saldos = Saldos();
    itens->depoisDoPreco = [] { throw Exception(T("falha")); };
    EXPECT_THROW(itens->AplicarPrecoCobrado(M("9.00")), Exception);
    dialogosItens.novoPreco = M("12.00");
    itens->AlterarPrecoDoItem();
    EXPECT_EQ(tela.mensagens.back().titulo, T("Falha"));
    EXPECT_EQ(tela.UltimoTexto(), T("Erro ao alterar preço: falha"));
    itens->depoisDoPreco = nullptr;
    EXPECT_EQ(Coluna(l, "PRECO").comoMoeda(), M("10.00"));
    EXPECT_EQ(Saldos(), saldos);
    // The next insertion still moves its stock.
    const TProdutoDoItem p = [&] {
        TProdutoDoItem r;
        r.Codigo = kSimples;
        r.Descricao = T("SIMPLES");
        r.PrVenda = r.VirtualPreco = M("10");
        // The stock as the launch of 3 units left it; one more unit has to bring it to 96.
        r.QtdAtual = 97;
        r.Unidade = T("UN");
        return r;
    }();
    tela.Digitar(T("1"), T("1"), T("10,00"));
    insercao->InsereItem(&p, T("1"), {}, M("10"), 1, M("10"));
    EXPECT_DOUBLE_EQ(Estoque(kSimples), 96);
}
