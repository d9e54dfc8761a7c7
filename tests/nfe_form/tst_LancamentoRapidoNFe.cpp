// The quick item entry on a real database: the live list, codes on Enter, the price for the
// quantity, the refusals of the append and the item it appends; the discount percentage box
// over the header.

#include "EditorDeTeste.h"
#include "nfe_form/uLancamentoRapidoNFe.h"
#include "nfe_form/uPercentualDescontoNFe.h"

using namespace kalvo;

namespace {

// Drives the quick entry the way a person at the screen would and checks the rows that reach
// NFE_DETALHE. The path is fixed: abrir opens a note with a new pane, digitar fills the product
// box, ConfirmarProduto picks the product, QuantidadeConfirmada may revise the price and lancar
// appends. Refusals arrive in two ways, as messages collected in vistos or as exceptions, and the
// tests also look at whether the pane was emptied or kept for correction. The last test leaves the
// pane aside after one item and works the discount percentage against the header.
class LancamentoRapido : public teste::EditorNFe {
protected:
    void SetUp() override
    {
        EditorNFe::SetUp();
        // Known settings for every test; those that need another value change it themselves.
        exec(QStringLiteral("update EMPRESA set CHECA_ESTOQUE_FISCAL = 'S', BLOQUEAR_ESTOQUE_NEGATIVO = 'N', "
                            "PESQUISA_POR_PARTE = 'N', DESCONTO_PROD_PROMO = 'N' where CODIGO = 1"));
        produtoNFe(1234);
        exec(QStringLiteral("update PRODUTO set DESCRICAO = 'TINTA AZUL', CODBARRA = '7890000000017', QTD_ATUAL = 50 "
                            "where CODIGO = 1234"));
        // This code is also the start of 7891234567890, which a later test uses to prove that a
        // long barcode is not cut down to a product code.
        produtoNFe(789123);
        exec(QStringLiteral(
            "update PRODUTO set DESCRICAO = 'FITA', CODBARRA = '7890000000024', QTD_ATUAL = 50 where CODIGO = 789123"));
        produtoNFe(20);
        exec(QStringLiteral("update PRODUTO set DESCRICAO = 'PARAFUSO 3MM', CODBARRA = '7890000000031', QTD_ATUAL = 50 "
                            "where CODIGO = 20"));
        produtoNFe(21);
        exec(QStringLiteral("update PRODUTO set DESCRICAO = 'ARRUELA', CODBARRA = '7890000000048', QTD_ATUAL = 50, "
                            "REFERENCIA = 'PARAF-ARR' where CODIGO = 21"));
        produtoNFe(22);
        // With 20 and 21 this makes three ways to meet PARAF: at the start of the description, at
        // the start of the reference, and here in the middle of the description, which is found
        // only when searching by part.
        exec(QStringLiteral("update PRODUTO set DESCRICAO = 'CAIXA DE PARAFUSOS', CODBARRA = '7890000000055', "
                            "QTD_ATUAL = 50 where CODIGO = 22"));
        nota(701, 1);
    }
    void TearDown() override
    {
        // The pane was built on the editor and its data, so it is released before the base fixture
        // takes them down.
        pane.reset();
        EditorNFe::TearDown();
    }
    // The reference lasts until the next call, which destroys the pane it points to; a test that
    // opens another note must take the new one.
    TLancamentoRapidoNFe& abrir(qint64 nota = 701)
    {
        // The old pane goes before the editor changes note, so it never sees the change.
        pane.reset();
        abrirNota(nota);
        TDialogosLancamentoNFe g;
        g.MostrarAviso = [this](const QString& t, const QString& x) { vistos.push_back({t, x}); };
        // This message comes without a title, so a fixed one is put in and both kinds fit the same
        // list.
        g.MostrarMensagem = [this](const QString& x) { vistos.push_back({QStringLiteral("Aviso"), x}); };
        pane = std::make_unique<TLancamentoRapidoNFe>(*dados, *editor, g);
        pane->Ativar();
        return *pane;
    }
    // Typing char by char, as the box's change event sees it.
    void digitar(const QString& texto)
    {
        // The change event runs after each character, so the pane also meets the unfinished texts,
        // such as 2,5* with nothing behind it yet.
        for (QChar c : texto) {
            pane->EdtProdutoP += c;
            pane->EdtProdutoPChange();
        }
    }
    QStringList lista()
    {
        QStringList r;
        auto& q = pane->qryPesqProd();
        // Reads the rows in the order of the query, so the comparisons check the sorting as well
        // as the content.
        for (int l = 0; l < q.quantidade(); ++l)
            r << q.valorEm(l, q.campo(QStringLiteral("DESCRICAO")).indice()).comoTexto();
        return r;
    }
    // The price's Enter and exit: the append.
    void lancar() { pane->PrecoConfirmado(); }
    bool viu(const QString& texto) const
    {
        // The whole text has to match; the title is not looked at.
        for (const auto& x : vistos)
            if (x.texto == texto)
                return true;
        return false;
    }

    std::unique_ptr<TLancamentoRapidoNFe> pane;
};

} // namespace

TEST_F(LancamentoRapido, QuantidadeECodigo)
{
    auto& p = abrir();
    // The number before the asterisk is the quantity and the rest is the code: 3 x 10,00 = 30,00.
    digitar(QStringLiteral("3*1234"));
    EXPECT_TRUE(p.ConfirmarProduto());
    EXPECT_EQ(p.edtQtdP, QStringLiteral("3"));
    EXPECT_EQ(p.edtPrecoP, QStringLiteral("10,00"));
    EXPECT_EQ(p.lblTotalP, QStringLiteral("30,00"));
    lancar();
    ASSERT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 1);
    EXPECT_EQ(campoItem(1, "ID_PRODUTO"), QStringLiteral("1234"));
    EXPECT_DOUBLE_EQ(ler(QStringLiteral("select QTD from NFE_DETALHE")).comoReal(), 3);
    EXPECT_EQ(ler(QStringLiteral("select TOTAL from NFE_DETALHE")).comoMoeda(), Currency::FromInt(30));
    EXPECT_EQ(ler(QStringLiteral("select DESCONTO from NFE_DETALHE")).comoMoeda(), Currency());
    EXPECT_EQ(campoItem(1, "COD_BARRA"), QStringLiteral("7890000000017"));
    // the pane is empty again
    EXPECT_TRUE(p.EdtProdutoP.isEmpty());
    EXPECT_EQ(p.edtQtdP, QStringLiteral("1"));
    EXPECT_EQ(p.edtPrecoP, QStringLiteral("0,00"));
}

TEST_F(LancamentoRapido, DescricaoEnquantoDigitaEEnter)
{
    auto& p = abrir();
    digitar(QStringLiteral("2,5*PARAF"));
    EXPECT_TRUE(p.ListaVisivel);
    // CAIXA DE PARAFUSOS is missing because the search by part is off.
    EXPECT_EQ(lista(), (QStringList{QStringLiteral("ARRUELA"), QStringLiteral("PARAFUSO 3MM")})); // by reference too
    EXPECT_EQ(p.edtQtdP, QStringLiteral("2,5"));
    EXPECT_TRUE(p.ConfirmarProduto());
    // Enter takes the first row of the list. The box then holds its description, and the 2,5 typed
    // before the asterisk gives way to 1.
    EXPECT_EQ(p.EdtProdutoP, QStringLiteral("ARRUELA"));
    EXPECT_EQ(p.edtQtdP, QStringLiteral("1"));

    exec(QStringLiteral("update EMPRESA set PESQUISA_POR_PARTE = 'S' where CODIGO = 1"));
    // The setting was changed in the database with the pane already open, so it has to be read
    // again.
    releConfiguracao();
    // Clearing the text raises no event by itself; the change is called by hand so that the pane
    // starts over before the new typing.
    p.EdtProdutoP.clear();
    p.EdtProdutoPChange();
    digitar(QStringLiteral("PARAF"));
    EXPECT_EQ(lista(), (QStringList{QStringLiteral("ARRUELA"), QStringLiteral("CAIXA DE PARAFUSOS"),
                                    QStringLiteral("PARAFUSO 3MM")}));
}

TEST_F(LancamentoRapido, CodigoQueNaoAchaNadaEBoxVazia)
{
    const struct {
        const char* caixa;
        bool acha;
        // Compared only for the rows that find a product.
        const char* qtd;
    } casos[] = {
        {"999", false, "1"},
        {"7891234567890", false, "1"}, // an unknown EAN-13 is not product 789123
        {"2*7891234567890", false, "1"},
        {"2*7890000000024", true, "2"}, // a 13-digit code after "2*" is searched
        {"789123", true, "1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caixa);
        auto& p = abrir();
        // Messages of the previous round would otherwise satisfy the check for the refusal.
        vistos.clear();
        digitar(QString::fromUtf8(c.caixa));
        EXPECT_EQ(p.ConfirmarProduto(), c.acha);
        EXPECT_EQ(viu(QStringLiteral("Produto não encontrado.")), !c.acha);
        if (c.acha) {
            EXPECT_EQ(p.qryPesqProd().campo(QStringLiteral("CODIGO")).comoInteiro(), 789123);
            EXPECT_EQ(p.edtQtdP, QString::fromUtf8(c.qtd));
        } else {
            EXPECT_TRUE(p.EdtProdutoP.isEmpty());
            // After a failed search the append must do nothing, even if the price is confirmed
            // anyway.
            lancar();
            EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 0);
        }
    }
    auto& p = abrir();
    // An empty box shows no list, and Enter on it picks nothing.
    p.EdtProdutoPChange();
    EXPECT_FALSE(p.ListaVisivel);
    EXPECT_FALSE(p.ConfirmarProduto());
}

TEST_F(LancamentoRapido, RecusasDoLancamento)
{
    produtoNFe(30);
    exec(QStringLiteral("update PRODUTO set DESCRICAO = 'GRATIS', PR_VENDA = 0, QTD_ATUAL = 50 where CODIGO = 30"));
    auto& p = abrir();
    digitar(QStringLiteral("1234"));
    ASSERT_TRUE(p.ConfirmarProduto());
    // Too large a quantity and zero bring the same message but end differently: this one empties
    // the pane, while zero below leaves the product in the box.
    p.edtQtdP = QStringLiteral("10000");
    lancar();
    EXPECT_TRUE(viu(QStringLiteral("Produto está com a quantidade inválida")));
    EXPECT_TRUE(p.EdtProdutoP.isEmpty()); // emptied

    vistos.clear();
    digitar(QStringLiteral("1234"));
    ASSERT_TRUE(p.ConfirmarProduto());
    p.edtQtdP = QStringLiteral("0");
    lancar();
    EXPECT_TRUE(viu(QStringLiteral("Produto está com a quantidade inválida")));
    EXPECT_EQ(p.EdtProdutoP, QStringLiteral("1234")); // kept for correction

    vistos.clear();
    // The refusal of zero kept the product and the quantity, so both are put back by hand before
    // the next code.
    p.EdtProdutoP.clear();
    p.edtQtdP = QStringLiteral("1");
    digitar(QStringLiteral("30"));
    ASSERT_TRUE(p.ConfirmarProduto());
    // A product without a price can be picked; the refusal comes at the append.
    EXPECT_EQ(p.edtPrecoP, QStringLiteral("0,00"));
    lancar();
    EXPECT_TRUE(viu(QStringLiteral("Produto está com o preço inválido")));
    // Counts over the three attempts: none of them left a row.
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 0);
}

TEST_F(LancamentoRapido, EstoqueBloqueadoMasServicoPassa)
{
    exec(QStringLiteral("update EMPRESA set BLOQUEAR_ESTOQUE_NEGATIVO = 'S' where CODIGO = 1"));
    produtoNFe(31);
    // A stock of 2 against the 3 asked for below; the service gets the same numbers, so only
    // SERVICO separates the two outcomes.
    exec(QStringLiteral("update PRODUTO set DESCRICAO = 'ROLO', QTD_ATUAL = 2 where CODIGO = 31"));
    produtoNFe(32);
    exec(QStringLiteral("update PRODUTO set DESCRICAO = 'INSTALACAO', QTD_ATUAL = 2, SERVICO = 'S' where CODIGO = 32"));
    auto& p = abrir();
    digitar(QStringLiteral("3*31"));
    ASSERT_TRUE(p.ConfirmarProduto());
    try {
        lancar();
        // Reached only if the append returns normally, which would mean that the block did not
        // work.
        ADD_FAILURE() << "appended";
    } catch (const Exception& erro) {
        EXPECT_EQ(erro.mensagem(), QStringLiteral("Estoque insuficiente!"));
    }
    // The pane is emptied although the exception leaves the append, so the next product can be
    // typed straight away.
    EXPECT_TRUE(p.EdtProdutoP.isEmpty());
    EXPECT_EQ(p.edtQtdP, QStringLiteral("1"));
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 0);

    digitar(QStringLiteral("3*32"));
    ASSERT_TRUE(p.ConfirmarProduto());
    lancar();
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 1);
}

TEST_F(LancamentoRapido, AtacadoAoSairDaQuantidade)
{
    produtoNFe(33);
    exec(QStringLiteral("update PRODUTO set DESCRICAO = 'CABO', QTD_ATUAL = 100, PRECO_ATACADO = 8, QTD_ATACADO = 10 "
                        "where CODIGO = 33"));
    auto& p = abrir();
    digitar(QStringLiteral("33"));
    ASSERT_TRUE(p.ConfirmarProduto());
    EXPECT_EQ(p.edtPrecoP, QStringLiteral("10,00"));
    // 12 reaches the wholesale quantity of 10. The price shown changes from 10,00 to 8,00 when the
    // quantity is confirmed, and the total becomes 12 x 8,00 = 96,00.
    p.edtQtdP = QStringLiteral("12");
    p.QuantidadeConfirmada();
    EXPECT_EQ(p.edtPrecoP, QStringLiteral("8,00"));
    EXPECT_EQ(p.lblTotalP, QStringLiteral("96,00"));
    lancar();
    // The row takes the revised price, not the one shown when the product was picked.
    EXPECT_EQ(ler(QStringLiteral("select PRECO from NFE_DETALHE")).comoMoeda(), Currency::FromInt(8));
}

TEST_F(LancamentoRapido, LotesVencidosESerie)
{
    produtoNFe(34);
    exec(QStringLiteral(
        "update PRODUTO set DESCRICAO = 'REMEDIO', QTD_ATUAL = 10, CONTROLA_LOTE = 'S' where CODIGO = 34"));
    // The lot has a quantity of 5 but expired three days ago, so neither that nor the product's
    // stock of 10 allows the sale. Counting from the current date keeps it expired whenever the
    // test runs.
    lote(1, 34, 5, QDate::currentDate().addDays(-3));
    produtoNFe(35);
    exec(QStringLiteral("update PRODUTO set DESCRICAO = 'CELULAR', QTD_ATUAL = 10, SERIAL = 'S' where CODIGO = 35"));
    nota(702, 2);
    // The second note differs in its purpose, and with it the serial product refused on 701 is
    // accepted.
    exec(QStringLiteral("update NFE_MASTER set FINALIDADE = '3' where CODIGO = 702"));

    auto& p = abrir();
    digitar(QStringLiteral("34"));
    ASSERT_TRUE(p.ConfirmarProduto());
    lancar();
    EXPECT_TRUE(
        viu(QStringLiteral("Atenção!\r\nO produto \"REMEDIO\" controla lote, mas não há\r\nnenhum lote dentro da "
                           "validade e com estoque disponível.\r\n\r\nConfira o cadastro de lotes do produto "
                           "(validade e quantidade).")));
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 0);

    p.EdtProdutoP.clear();
    digitar(QStringLiteral("35"));
    ASSERT_TRUE(p.ConfirmarProduto());
    lancar();
    EXPECT_EQ(comTitulo(QStringLiteral("Número de série")).size(), 1u);
    // This refusal leaves a trace in the log besides the message.
    EXPECT_EQ(log(QStringLiteral("produto com serie recusado na nota digitada"), QStringLiteral("NFe")), 1);
    EXPECT_TRUE(p.EdtProdutoP.isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 0);

    // Opening 702 destroyed the pane behind p, so from here on r is the one to use.
    auto& r = abrir(702);
    digitar(QStringLiteral("35"));
    ASSERT_TRUE(r.ConfirmarProduto());
    lancar();
    // One row in the whole table: the serial product on 702, with nothing left over from the two
    // refusals.
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 1);
}

TEST_F(LancamentoRapido, FalhaDoItemPedeSuporte)
{
    // Cleared before the note is opened, so the failure comes from building the item and not from
    // the checks of the pane.
    exec(QStringLiteral("update NFE_MASTER set CFOP = null where CODIGO = 701"));
    auto& p = abrir();
    digitar(QStringLiteral("1234"));
    ASSERT_TRUE(p.ConfirmarProduto());
    try {
        lancar();
        ADD_FAILURE() << "appended";
    } catch (const Exception& erro) {
        // The cause comes first, and the request to call support follows on a line of its own.
        EXPECT_EQ(erro.mensagem(), QStringLiteral("Escolha a natureza da operação da nota antes de lançar o item.\r\n"
                                                  "Entre em contato com o suporte!"));
    }
    // After the failure no edit may stay pending, or the next append would start on top of it.
    EXPECT_FALSE(i().editando());
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 0);
}

TEST_F(LancamentoRapido, PercentualDoDescontoNoCabecalho)
{
    produtoNFe(36);
    exec(QStringLiteral("update PRODUTO set DESCRICAO = 'MESA', QTD_ATUAL = 10, PR_VENDA = 200 where CODIGO = 36"));
    auto& p = abrir();
    digitar(QStringLiteral("36"));
    ASSERT_TRUE(p.ConfirmarProduto());
    lancar();
    // The percentages below are worked on this 200, so the test stops if the item did not arrive.
    ASSERT_EQ(moedaNota("SUBTOTAL"), QStringLiteral("200,00"));

    TPercentualDescontoNFe pc(*editor);
    pc.AtualizarPercentualDesconto();
    EXPECT_EQ(pc.edPCem, QStringLiteral("0"));
    pc.edPCemEnter();
    // A point is accepted and shown back as a comma; 12,5% of 200 is 25.
    pc.edPCem = QStringLiteral("12.5");
    pc.edPCemExit();
    EXPECT_EQ(pc.edPCem, QStringLiteral("12,5"));
    EXPECT_EQ(v().campo(QStringLiteral("DESCONTO")).comoMoeda(), Currency::FromInt(25));

    pc.edPCemEnter();
    // Limited to 100, which makes the discount equal to the subtotal and never more than it.
    pc.edPCem = QStringLiteral("150");
    pc.edPCemExit();
    EXPECT_EQ(pc.edPCem, QStringLiteral("100"));
    EXPECT_EQ(v().campo(QStringLiteral("DESCONTO")).comoMoeda(), Currency::FromInt(200));

    // Text that is not a number becomes 0 on the change event, before the box is left.
    pc.edPCem = QStringLiteral("x");
    pc.edPCemChange();
    EXPECT_EQ(pc.edPCem, QStringLiteral("0"));

    // the value typed gives the percentage back
    if (!v().editando())
        v().editar();
    // The opposite direction: 50 of 200 is 25%, written to the box when the value field is left.
    v().campo(QStringLiteral("DESCONTO")).definirMoeda(Currency::FromInt(50));
    pc.dbDescontoExit();
    EXPECT_EQ(pc.edPCem, QStringLiteral("25"));
    // The flag has to be down again after the handlers have run in both directions.
    EXPECT_FALSE(pc.FUpdating);
}
