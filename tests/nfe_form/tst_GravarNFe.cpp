// The NF-e editor's save on a real database: its refusals, the buttons after it, the header
// spread over the items (and the difference on a return), the regime of the Gravar over exit and
// entry notes, a failure in the stock part, and the offer to delete an empty note on closing.

#include "EditorDeTeste.h"
#include "catalogue/uDMEstoque.h"
#include "fiscal/uDmNFe.h"
#include "platform/db/Conexao.h"

using namespace kalvo;
using kalvo::teste::EditorNFe;

namespace {

// Fixture with four products of 100 units and the company's stock movement turned on. lancarItem()
// and mudarQtd() change only the note's items; the balances follow at Gravar(), and registrado()
// reads the quantity the note has on record as moved.
class GravarNFe : public EditorNFe {
protected:
    void SetUp() override
    {
        EditorNFe::SetUp();
        empresa("BAIXAR_ESTOQUE_NFE", "S");
        for (int p : {10, 11, 12, 80})
            produtoNFe(p, QStringLiteral("QTD_ATUAL"), QStringLiteral("100"));
        // Two lots of product 80, 50 + 50, matching its 100 units, so lot and product balances can
        // be checked against each other.
        lote(1, 80, 50, {});
        lote(2, 80, 50, {});
    }
    void TearDown() override
    {
        // Called after each test although only NotaVaziaNoFechamento creates the module.
        LiberarDmNFe();
        EditorNFe::TearDown();
    }
    // An item with its lot and EVENDA, posted through the editor.
    void lancarItem(int produto, double qtd, int lote = 0, const char* evenda = nullptr)
    {
        i().acrescentar();
        i().campo(QStringLiteral("ID_PRODUTO")).definir(produto);
        i().campo(QStringLiteral("QTD")).definir(qtd);
        // A lot of 0 or a null evenda leaves the field untouched, with whatever a new item starts
        // with.
        if (lote)
            i().campo(QStringLiteral("FK_LOTE")).definir(lote);
        if (evenda)
            i().campo(QStringLiteral("EVENDA")).definir(QLatin1String(evenda));
        i().gravar();
    }
    void mudarQtd(int produto, double qtd)
    {
        // The item is found by its product alone, so this suits a product that is on the note
        // once; with the two lots of product 80 it could not choose between them.
        ASSERT_TRUE(i().localizar(QStringLiteral("ID_PRODUTO"), produto));
        i().editar();
        i().campo(QStringLiteral("QTD")).definir(qtd);
        i().gravar();
    }
    double registrado(qint64 nota, const char* chave)
    {
        // A sum over no rows is null and becomes -1, which tells "nothing on record" from a
        // recorded 0. The key joins product and grade, as in "10|0".
        return ler(QStringLiteral("select coalesce(sum(QTD), -1) from NFE_ESTOQUE_BAIXADO where FKNFE = %1 and "
                                  "ID_PRODUTO || '|' || FK_GRADE = '%2'")
                       .arg(nota)
                       .arg(QLatin1String(chave)))
            .comoReal();
    }
    QString moedaItem(int item, const char* coluna)
    {
        // Reads the note now open in the editor, so the result depends on the last abrirNota().
        // The value comes back as text with a decimal comma, such as "3,33".
        return ler(QStringLiteral("select %1 from NFE_DETALHE where FKNFE = %2 and ITEM = %3")
                       .arg(QLatin1String(coluna))
                       .arg(v().campo(QStringLiteral("CODIGO")).comoInteiro())
                       .arg(item))
            .comoMoeda()
            .ToString();
    }
    void falharNaTabela(const char* tabela)
    {
        // From here each insert into the given table fails, which places the failure at a chosen
        // step of the save. The names are fixed, so a second call on the same database would
        // itself fail.
        direto.executarImediato(QStringLiteral("CREATE EXCEPTION EX_TESTE_GRAVAR 'falha do teste'"));
        direto.executarImediato(QStringLiteral("CREATE TRIGGER TESTE_GRAVAR FOR %1 ACTIVE BEFORE INSERT POSITION 0 AS "
                                               "BEGIN EXCEPTION EX_TESTE_GRAVAR; END")
                                    .arg(QLatin1String(tabela)));
    }
};

} // namespace

TEST_F(GravarNFe, RecusasNaoGravam)
{
    nota(201, 1);
    exec(QStringLiteral("update NFE_MASTER set SITUACAO = '2' where CODIGO = 201"));
    TEditorNFe& e = abrirNota(201);
    e.FPrecisaGravar = true; // forced: the button would be off
    EXPECT_FALSE(e.Gravar());
    ASSERT_EQ(comTitulo(QStringLiteral("Nota já emitida")).size(), 1u);
    EXPECT_EQ(log(QStringLiteral("gravacao recusada"), QStringLiteral("NFe")), 1);

    nota(202, 2);
    exec(QStringLiteral("update NFE_MASTER set FINALIDADE = '3' where CODIGO = 202"));
    abrirNota(202);
    // From here each Gravar() is refused for another reason and the test removes one at a time: no
    // items, text typed but not confirmed, no referenced key. While two reasons hold together, the
    // message shows which check comes first.
    EXPECT_FALSE(editor->Gravar());
    EXPECT_EQ(vistos.back().texto, QStringLiteral("Informe os itens da NF-e"));
    lancarItem(10, 1);
    editor->LancamentoHabilitado = true;
    editor->TextoDoLancamento = QStringLiteral("caneta");
    EXPECT_FALSE(editor->Gravar());
    EXPECT_EQ(comTitulo(QStringLiteral("Item sem confirmar")).size(), 1u);
    // The focus is the last event on the list, so it moves after the warning has been shown.
    EXPECT_EQ(vistos.back().titulo, QStringLiteral("foco"));
    editor->TextoDoLancamento.clear();
    EXPECT_FALSE(editor->Gravar());
    EXPECT_EQ(vistos.back().texto, QStringLiteral("Informe a chave referenciada"));
    auto& r = editor->qryReferencia();
    r.acrescentar();
    r.campo(QStringLiteral("REFERENCIA")).definir(QStringLiteral("35261211222333000181550010000000051000000050"));
    r.gravar();
    EXPECT_TRUE(editor->Gravar());
    // One entry for the whole test: the refused attempts must not be logged as saved.
    EXPECT_EQ(log(QStringLiteral("| gravada |"), QStringLiteral("NFe")), 1);
}

TEST_F(GravarNFe, QualquerMudancaDepoisDoF2PedeNovoF2)
{
    nota(211, 1);
    TEditorNFe& e = abrirNota(211);
    lancarItem(10, 1);
    // The item is posted to the database, yet sending stays off until the note as a whole is
    // saved.
    EXPECT_FALSE(e.Botoes().Transmitir);
    ASSERT_TRUE(e.Gravar());
    EXPECT_TRUE(e.Botoes().Transmitir);
    EXPECT_TRUE(e.Botoes().Espelho);
    EXPECT_FALSE(e.Botoes().Gravar);
    EXPECT_TRUE(e.FGravadaEm.isValid());
    EXPECT_TRUE(e.AtualizarPastilha().Texto.startsWith(QStringLiteral("Gravada às ")));

    v().editar();
    v().campo(QStringLiteral("NPEDIDO")).definir(QStringLiteral("77"));
    // Checked before the header is posted: a field changed in edit mode is enough to turn sending
    // off.
    EXPECT_FALSE(e.Botoes().Transmitir);
    v().gravar();
    ASSERT_TRUE(e.Gravar());
    mudarQtd(10, 2);
    EXPECT_FALSE(e.Botoes().Transmitir);
    // The save time is gone from the label too, so it no longer claims that what is on screen was
    // saved.
    EXPECT_EQ(e.AtualizarPastilha().Texto, QStringLiteral("Sem chave de acesso: a nota ainda não foi transmitida"));
}

TEST_F(GravarNFe, FreteDoCabecalhoRateadoEntreOsItens)
{
    nota(221, 1);
    abrirNota(221);
    for (int p : {10, 11, 12})
        lancarItem(p, 10); // 100.00 each
    v().editar();
    v().campo(QStringLiteral("FRETE")).definir(10);
    v().campo(QStringLiteral("DESCONTO")).definir(1);
    v().gravar();
    ASSERT_TRUE(editor->Gravar());
    // Three equal items: 10.00 / 3 and 1.00 / 3 leave one cent each, and the last item takes it,
    // so the items add up to the header exactly.
    const char* fretes[] = {"3,33", "3,33", "3,34"};
    const char* descontos[] = {"0,33", "0,33", "0,34"};
    for (int item = 1; item <= 3; ++item) {
        EXPECT_EQ(moedaItem(item, "FRETE"), QLatin1String(fretes[item - 1])) << item;
        EXPECT_EQ(moedaItem(item, "DESCONTO"), QLatin1String(descontos[item - 1])) << item;
    }
    // 300.00 of goods + 10.00 of freight - 1.00 of discount.
    EXPECT_EQ(moedaNota("TOTAL"), QStringLiteral("309,00"));
}

TEST_F(GravarNFe, ItensDeTotalZeroLevamODescontoNoUltimo)
{
    produto(30, QStringLiteral("EMPRESA, NCM, PR_VENDA"), QStringLiteral("1, '22021000', 0"));
    nota(231, 1);
    abrirNota(231);
    lancarItem(30, 1);
    lancarItem(30, 2);
    v().editar();
    v().campo(QStringLiteral("DESCONTO")).definir(5);
    v().gravar();
    ASSERT_TRUE(editor->Gravar());
    // The items add up to 0.00, so there is no proportion to share by and a division would be by
    // zero; the last item takes the whole 5.00.
    EXPECT_EQ(moedaItem(1, "DESCONTO"), QStringLiteral("0,00"));
    EXPECT_EQ(moedaItem(2, "DESCONTO"), QStringLiteral("5,00"));
}

TEST_F(GravarNFe, DevolucaoSoSomaADiferenca)
{
    nota(241, 1);
    exec(QStringLiteral("update NFE_MASTER set FINALIDADE = '3' where CODIGO = 241"));
    abrirNota(241);
    lancarItem(10, 10);
    lancarItem(11, 30);
    exec(QStringLiteral("update NFE_DETALHE set FRETE = 2.50 where FKNFE = 241"));
    exec(QStringLiteral("update NFE_MASTER set FRETE = 5 where CODIGO = 241"));
    // Opened again because the freights were written by SQL: 2.50 on each item, 5.00 on the
    // header, so both sides agree.
    abrirNota(241);
    editor->RatearCabecalhoNosItens(); // a return reconciles instead
    // A split by the items' totals would have made 1.25 and 3.75. With no difference to share, the
    // values stay and nothing is logged.
    EXPECT_EQ(moedaItem(1, "FRETE"), QStringLiteral("2,50"));
    EXPECT_EQ(moedaItem(2, "FRETE"), QStringLiteral("2,50"));
    EXPECT_EQ(log(QStringLiteral("conciliar cabecalho x itens"), QStringLiteral("NFe")), 0);

    // the header says 1.00 more: shared by the totals (100 and 300), the items' own values kept
    exec(QStringLiteral("update NFE_MASTER set FRETE = 6, SUBTOTAL = 0 where CODIGO = 241"));
    abrirNota(241);
    editor->ConciliarCabecalhoComItens();
    // The difference of 1.00 splits into 100/400 = 0.25 and 300/400 = 0.75, added to the 2.50 that
    // each item had.
    EXPECT_EQ(moedaItem(1, "FRETE"), QStringLiteral("2,75"));
    EXPECT_EQ(moedaItem(2, "FRETE"), QStringLiteral("3,25"));
    EXPECT_EQ(log(QStringLiteral("conciliar cabecalho x itens"), QStringLiteral("NFe")), 1);
    EXPECT_EQ(moedaNota("SUBTOTAL"), QStringLiteral("400,00")); // the header totalled again after the items
}

TEST_F(GravarNFe, RegimeDoGravarEmNotasDeSaidaEEntrada)
{
    const struct {
        const char* movimento;
        double sinal; // an exit takes away
    } notas[] = {{"S", -1}, {"E", 1}};
    int codigo = 250;
    for (const auto& n : notas) {
        SCOPED_TRACE(n.movimento);
        // Both passes share one database, so the balances go back to 100 and 50 before each.
        exec(QStringLiteral("update PRODUTO set QTD_ATUAL = 100"));
        exec(QStringLiteral("update ESTOQUE_LOTE set QTD = 50"));
        ++codigo;
        nota(codigo, codigo);
        exec(QStringLiteral("update NFE_MASTER set MOVIMENTO = '%1', GERA_ES = 'N' where CODIGO = %2")
                 .arg(QLatin1String(n.movimento))
                 .arg(codigo));
        TEditorNFe& e = abrirNota(codigo);
        ASSERT_TRUE(e.AtualizarEstoque);
        lancarItem(10, 3);
        lancarItem(11, 1);
        lancarItem(12, 4, 0, "S"); // its stock belongs to the document it came from
        lancarItem(80, 2, 1);
        lancarItem(80, 3, 2);            // two lots of one product, apart
        EXPECT_DOUBLE_EQ(real(10), 100); // nothing moves before F2
        ASSERT_TRUE(e.Gravar());
        // 97 for the exit and 103 for the entry, while the record below holds a plain 3 for both:
        // the direction comes from the note, not from the sign of the recorded quantity.
        EXPECT_DOUBLE_EQ(real(10), 100 + n.sinal * 3);
        EXPECT_DOUBLE_EQ(registrado(codigo, "10|0"), 3);
        EXPECT_DOUBLE_EQ(real(12), 100);
        EXPECT_DOUBLE_EQ(registrado(codigo, "12|0"), -1);
        // The product moves by the sum of its lots, 2 + 3, and each lot only by its own part.
        EXPECT_DOUBLE_EQ(real(80), 100 + n.sinal * 5);
        EXPECT_DOUBLE_EQ(qtdDe("ESTOQUE_LOTE", 1), 50 + n.sinal * 2);
        EXPECT_DOUBLE_EQ(qtdDe("ESTOQUE_LOTE", 2), 50 + n.sinal * 3);
        for (const auto& [l, qtd] : {std::pair{1, 2.0}, {2, 3.0}})
            EXPECT_DOUBLE_EQ(ler(QStringLiteral("select QTD from NFE_LOTE_BAIXADO where FKNFE = %1 and FK_LOTE = %2")
                                     .arg(codigo)
                                     .arg(l))
                                 .comoReal(),
                             qtd);

        const struct {
            double qtd, saldo;
        } saves[] = {{5, 5}, {1, 1}, {1.0000004, 1}};
        // Each save moves just the difference from the last one. On the exit, 3 to 5 takes 2 more
        // (95) and 5 to 1 gives 4 back (99). The last step is 0.0000004, which must move nothing:
        // it is well above the 1e-9 tolerance, so a moved fraction would fail here.
        for (const auto& s : saves) {
            SCOPED_TRACE(s.qtd);
            mudarQtd(10, s.qtd);
            ASSERT_TRUE(e.Gravar());
            EXPECT_NEAR(real(10), 100 + n.sinal * s.saldo, 1e-9);
        }
        // the item gone: its whole quantity comes back and the key leaves the record
        ASSERT_TRUE(i().localizar(QStringLiteral("ID_PRODUTO"), 10));
        i().excluir();
        ASSERT_TRUE(e.Gravar());
        EXPECT_NEAR(real(10), 100, 1e-6);
        EXPECT_DOUBLE_EQ(registrado(codigo, "10|0"), -1);
        // Product 11 did not change through all these saves, so its unit was moved once and not
        // again.
        EXPECT_DOUBLE_EQ(real(11), 100 + n.sinal * 1);
    }

    // a note of a sale: the sale moved its stock
    exec(QStringLiteral("update PRODUTO set QTD_ATUAL = 100"));
    nota(259, 259, QStringLiteral("FKVENDA"), QStringLiteral("7"));
    TEditorNFe& e = abrirNota(259);
    EXPECT_FALSE(e.AtualizarEstoque);
    lancarItem(10, 3);
    e.AtualizarEstoque = true; // even forced
    // The method looks at the note's sale itself, so the flag alone cannot make the stock move
    // twice.
    e.Atualiza_Estoque();
    EXPECT_DOUBLE_EQ(real(10), 100);
}

TEST_F(GravarNFe, DentroDaTransacaoDeQuemChamouNadaCommita)
{
    nota(261, 1);
    TEditorNFe& e = abrirNota(261);
    lancarItem(10, 3);
    auto& tr = dados->Transacao();
    // The item is posted before this level opens, so the rollback below undoes only the stock
    // work.
    tr.iniciarNivel();
    e.Atualiza_Estoque();
    EXPECT_TRUE(tr.ativa());
    EXPECT_EQ(tr.nivel(), 1);
    // Had the method committed, this rollback would come too late and the balance would read 97.
    tr.rollback();
    EXPECT_DOUBLE_EQ(real(10), 100);
    EXPECT_EQ(linhas(QStringLiteral("NFE_ESTOQUE_BAIXADO")), 0);
    // The log entry is still there after the rollback.
    EXPECT_EQ(log(QStringLiteral("dentro de transacao ja aberta: quem a abriu commita"), QStringLiteral("NFe")), 1);
}

TEST_F(GravarNFe, FalhaNoEstoqueDesfazSaldosERegistros)
{
    nota(271, 1);
    TEditorNFe& e = abrirNota(271);
    lancarItem(10, 3);
    // This item has a lot, so the save reaches the insert that the trigger refuses; by then other
    // balances may have changed, which is what has to be undone.
    lancarItem(80, 2, 1);
    falharNaTabela("NFE_LOTE_BAIXADO");
    EXPECT_ANY_THROW(e.Gravar());
    // The note still asks to be saved and the editor is not left busy, so the operator can try
    // again; sending stays off meanwhile.
    EXPECT_TRUE(e.FPrecisaGravar);
    EXPECT_FALSE(e.FOcupado);
    EXPECT_FALSE(e.Botoes().Transmitir);
    EXPECT_DOUBLE_EQ(real(10), 100);
    EXPECT_DOUBLE_EQ(real(80), 100);
    EXPECT_DOUBLE_EQ(qtdDe("ESTOQUE_LOTE", 1), 50);
    EXPECT_EQ(linhas(QStringLiteral("NFE_ESTOQUE_BAIXADO")), 0);
    EXPECT_EQ(linhas(QStringLiteral("NFE_LOTE_BAIXADO")), 0);
    EXPECT_EQ(log(QStringLiteral("baixar o estoque da nota (Gravar)"), QStringLiteral("NFe")),
              2); // the step and the failure
}

TEST_F(GravarNFe, NotaVaziaNoFechamento)
{
    CriarDmNFe();
    exec(QStringLiteral(
        "insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) values (1, '55', '1', 8)"));
    // Number 8 is also the counter's last one, so the note can be deleted without voiding.
    nota(281, 8);
    TEditorNFe& e = abrirNota(281);
    lancarItem(10, 3);
    ASSERT_TRUE(e.Gravar());
    ASSERT_DOUBLE_EQ(real(10), 97);
    // The item is gone but its 3 units stay out, because stock moves with a save and none follows.
    // The quantity to give back can no longer be read from the items.
    i().excluir(); // emptied and not saved again

    resposta = false; // "Não"
    e.FormCloseQuery();
    EXPECT_EQ(vistos.back().texto, QStringLiteral("A NFe está vazia deseja excluir ela?"));
    EXPECT_EQ(linhas(QStringLiteral("NFE_MASTER where CODIGO = 281")), 1);
    // Keeping the note does not touch the stock: it waits for the next save or for the deletion.
    EXPECT_DOUBLE_EQ(real(10), 97);

    resposta = true; // "Sim": the stock back, the note gone, its number back at the top of the series
    e.FormCloseQuery();
    EXPECT_DOUBLE_EQ(real(10), 100);
    EXPECT_EQ(linhas(QStringLiteral("NFE_ESTOQUE_BAIXADO")), 0);
    EXPECT_EQ(linhas(QStringLiteral("NFE_MASTER where CODIGO = 281")), 0);
    // The counter steps back from 8 to 7.
    EXPECT_EQ(ler(QStringLiteral("select ULTIMO_NUMERO from CONTADOR_FISCAL")).comoInteiro(), 7);
    EXPECT_FALSE(v().ativo());
    e.FormClose();
    // The stock snapshot must not outlive the form, or it could be compared with the items of
    // another note.
    EXPECT_TRUE(e.FSnapshotEstoque.empty());
}
