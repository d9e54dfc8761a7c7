// The registry's price tables, kit, grade, lots and promotion buttons on a store database: what
// is written at once, what waits for the product's save, and the refusals.
#include "EstoqueDeTeste.h"
#include "base/Excecoes.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uPrecoPorTabela.h"
#include "catalogue/cadastro/uTributacaoCadastro.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"
#include "sale/uPrecoVenda.h"

#include <deque>

using namespace kalvo;

namespace {

// Sets up the product registry over the test database, with its message boxes replaced by
// recorders. The tests act through cad and then compare the open row, the recorded texts and what
// SQL finds in the tables.
class VariacoesCadastro : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        // Company and user are set before TCadastroProduto is built over the same data module, so
        // the registry starts with both in place.
        dados->idEmpresa = 1;
        dados->vUsuario = QStringLiteral("TESTE");
        cad = std::make_unique<TCadastroProduto>(*dados);
        cad->caixas.aviso = [this](const QString& t, const QString& x) {
            vistos << QStringLiteral("aviso|") + t + u'|' + x;
        };
        cad->caixas.pronto = [](const QString&, const QString&) {};
        // Records the question together with its two buttons and takes the answer from the front
        // of respostas. With the queue empty the answer is yes, so a test has to queue a false
        // just for the refusals.
        cad->caixas.confirmar = [this](const QString& t, const QString& x, const QString& nao, const QString& sim) {
            vistos << QStringLiteral("pergunta|") + t + u'|' + x + QStringLiteral(" [") + nao + u'/' + sim + u']';
            const bool r = respostas.empty() || respostas.front();
            if (!respostas.empty())
                respostas.pop_front();
            return r;
        };
        cad->caixas.totalCustoKit = [this](const QString& t) { totalKit = t; };
    }
    void TearDown() override
    {
        // The registry was built over *dados, so it goes before the base class takes the database
        // down. The price table cache is emptied too, as prices kept from one test would answer
        // for the next one's customers.
        cad.reset();
        LimparCacheDeTabelaDePreco();
        EstoqueNoBanco::TearDown();
    }
    db::ConsultaDados& p() { return cad->qryProdutos(); }
    // Puts a product into editing as the form would. The order counts: the last price is read from
    // the row that Abrir has just brought, before editing can change it, and the lists and detail
    // tables are reopened once the product is in edit.
    void editar(int codigo)
    {
        cad->Abrir(codigo);
        cad->DefinirUltimoPreco(p().campo(QStringLiteral("PR_VENDA")).comoMoeda());
        cad->Editar();
        cad->ReabrirListas();
        cad->ReabrirDetalhes();
    }
    // Reads a single value straight from the database as text, apart from the registry's own open
    // row, so a change still waiting for the save does not show in it.
    QString doBanco(const QString& sql) { return ler(sql).comoTexto(); }

    std::unique_ptr<TCadastroProduto> cad;
    QStringList vistos;
    std::deque<bool> respostas;
    QString totalKit;
};

// The price tables.

class PrecoPorTabela : public VariacoesCadastro {
protected:
    // Product 10 sells for 20. The tables cover the modes: 1 works by a rate of +10%, 2 by a price
    // for each product, 3 has a null mode and a rate of -5%, and 4 is inactive and must not
    // appear.
    void SetUp() override
    {
        VariacoesCadastro::SetUp();
        produto(10, QStringLiteral("PR_VENDA"), QStringLiteral("20"));
        exec(QStringLiteral("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO, MODO, ACRESCIMO) values "
                            "(1, 'ATACADO', 1, 'S', 'P', 10)"));
        exec(QStringLiteral("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO, MODO, ACRESCIMO) values "
                            "(2, 'CLIENTES VIP', 1, 'S', 'F', 0)"));
        exec(QStringLiteral("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO, MODO, ACRESCIMO) values "
                            "(3, 'FUNCIONARIOS', 1, 'S', null, -5)"));
        exec(QStringLiteral("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO, MODO) values "
                            "(4, 'ANTIGA', 1, 'N', 'F')"));
        precos = std::make_unique<TPrecosPorTabela>(*dados);
        precos->informar = [this](const QString& t, const QString& x) { vistos << t + u'|' + x; };
    }
    void TearDown() override
    {
        // The price tables object was also built over the data module, so it is released before
        // the parent's TearDown.
        precos.reset();
        VariacoesCadastro::TearDown();
    }
    db::TabelaMemoria& l() { return precos->Linhas(); }
    // Reads the text as the grid shows it, so the tests cover the formatting as well: "20,00", not
    // the raw number.
    QString texto(int linha, const char* campo)
    {
        return l().textoExibidoEm(linha, l().campo(QLatin1String(campo)).indice());
    }
    void digitar(int linha, const char* valor)
    {
        l().irPara(linha);
        l().editar();
        l().campo(QStringLiteral("VALOR")).definirMoeda(Currency::FromDouble(QString::fromLatin1(valor).toDouble()));
        precos->ConfirmarEdicao();
    }
    // Counts the history entries of this kind. The tests use it to tell a write from an edit that
    // came to nothing, which the price table alone would not show.
    int escritas() { return log(QStringLiteral("preco por tabela"), QStringLiteral("Produto")); }
    std::unique_ptr<TPrecosPorTabela> precos;
};

TEST_F(PrecoPorTabela, LinhasETextosPorDescricao)
{
    // An older row by factor shows the list price times it.
    exec(QStringLiteral("insert into TABELA_PRECO_PROD_DETALHE (CODIGO, FK_TAB_PRECO, FK_PRODUTO, VALOR, FATOR) values "
                        "(7, 2, 10, 0, 0.9)"));
    precos->Carregar(10);
    ASSERT_EQ(l().quantidade(), 3);
    // The row for table 2 has VALOR 0 and FATOR 0.9, so it shows 20 x 0.9 = 18,00. The null mode
    // reads as a rate, and rows by rate leave the product's price empty.
    const char* esperado[][4] = {
        {"ATACADO", "taxa de +10%  --  sem preço por produto", "20,00", ""},
        {"CLIENTES VIP", "preços por produto  --  digite ao lado", "20,00", "18,00"},
        {"FUNCIONARIOS", "taxa de -5%  --  sem preço por produto", "20,00", ""},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texto(i, "TABELA"), QString::fromUtf8(esperado[i][0]));
        EXPECT_EQ(texto(i, "MODO"), QString::fromUtf8(esperado[i][1]));
        EXPECT_EQ(texto(i, "PR_VENDA"), QString::fromUtf8(esperado[i][2]));
        EXPECT_EQ(texto(i, "VALOR"), QString::fromUtf8(esperado[i][3]));
    }
    // The key of the detail row comes along in ITEM_ID. It is what ties the line on the screen to
    // an existing record.
    EXPECT_EQ(l().valorEm(1, l().campo(QStringLiteral("ITEM_ID")).indice()).comoInteiro(), 7);
    // Loading wrote nothing.
    EXPECT_EQ(escritas(), 0);
    EXPECT_EQ(TPrecosPorTabela::TextoDoModo(QStringLiteral("P"), 2.5),
              QString::fromUtf8("taxa de +2,5%  --  sem preço por produto"));
}

TEST_F(PrecoPorTabela, TabelaPorTaxaRecusaAEdicao)
{
    precos->Carregar(10);
    l().irPara(0);
    // The refusal comes as soon as editing starts, before a value can be typed. EAbort stops the
    // operation, and the explanation has already gone out through informar.
    EXPECT_THROW(l().editar(), EAbort);
    EXPECT_FALSE(l().editando());
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_EQ(vistos[0],
              QString::fromUtf8("Esta tabela não usa preço por produto|A tabela \"ATACADO\" trabalha por TAXA de "
                                "10% sobre o preço de lista, então ela calcula o preço de todo produto "
                                "sozinha.\r\n\r\nPara dar um preço próprio a este produto, use uma tabela do "
                                "tipo \"preços por produto\" -- ou mude o tipo dela em Financeiro > Tabela de "
                                "Preço."));
    EXPECT_EQ(linhas(QStringLiteral("TABELA_PRECO_PROD_DETALHE")), 0);
}

TEST_F(PrecoPorTabela, PrecoPorProdutoGravaNaHoraEAVendaSegue)
{
    // Sale prices by table depend on the company's setting. It is changed by SQL here, behind the
    // data module's back, so the configuration has to be read again. Customer 50 is then tied to
    // table 2.
    exec(QStringLiteral("update EMPRESA set TABELA_PRECO = 'S' where CODIGO = 1"));
    releConfiguracao();
    exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, TABELA_PRECO_PESSOA) values (50, 'CLIENTE VIP', 2)"));
    precos->Carregar(10);
    const int item = l().campo(QStringLiteral("ITEM_ID")).indice();

    // No detail row exists yet, so this is an insert: the typed value goes to VALOR, the factor is
    // stored as zero, and the company and table are filled in.
    digitar(1, "12.50");
    // The second connection sees it: committed at once.
    EXPECT_EQ(doBanco(QStringLiteral("select VALOR || '|' || FATOR || '|' || FKEMPRESA || '|' || FK_TAB_PRECO from "
                                     "TABELA_PRECO_PROD_DETALHE where FK_PRODUTO = 10")),
              QStringLiteral("12.5000|0.000000|1|2"));
    // The new key must be back on the line after the write. Without it the next price typed would
    // insert a second row instead of updating this one.
    const qint64 codigo = l().valorEm(1, item).comoInteiro();
    EXPECT_GT(codigo, 0);
    EXPECT_EQ(escritas(), 1);
    Currency preco;
    // Asks as the sale would. The call also matters for what follows: it gives the cache the
    // chance to hold 12.50, which the next change has to displace.
    ASSERT_TRUE(PrecoDoClienteParaProduto(50, 10, preco, Currency::FromDouble(20)));
    EXPECT_EQ(preco, Currency::FromDouble(12.5));

    // Still one row, with the same key and the new value: an update, counted as a second write.
    digitar(1, "13.00");
    EXPECT_EQ(linhas(QStringLiteral("TABELA_PRECO_PROD_DETALHE")), 1);
    EXPECT_EQ(
        ler(QStringLiteral("select VALOR from TABELA_PRECO_PROD_DETALHE where CODIGO = %1").arg(codigo)).comoMoeda(),
        Currency::FromDouble(13));
    EXPECT_EQ(escritas(), 2);
    // The sale screen's cache was dropped: the next sale gets the new price.
    ASSERT_TRUE(PrecoDoClienteParaProduto(50, 10, preco, Currency::FromDouble(20)));
    EXPECT_EQ(preco, Currency::FromDouble(13));

    // Zero means no price of its own: the row is deleted and the key on the line goes back to 0,
    // and the removal counts as a write too.
    digitar(1, "0");
    EXPECT_EQ(linhas(QStringLiteral("TABELA_PRECO_PROD_DETALHE")), 0);
    EXPECT_EQ(l().valorEm(1, item).comoInteiro(), 0);
    EXPECT_EQ(escritas(), 3);
    // An edit that changes nothing writes nothing; a cleared row without a key neither.
    digitar(1, "0");
    l().irPara(1);
    l().editar();
    precos->ConfirmarEdicao();
    EXPECT_EQ(escritas(), 3);
}

TEST_F(PrecoPorTabela, SemTabelasAtivasOuSemProduto)
{
    exec(QStringLiteral("update TABELA_PRECO set ATIVO = 'N'"));
    // With no active table the list is open but empty. With product 0 there is nothing to list and
    // it stays closed, and a caller has to tell the two apart.
    precos->Carregar(10);
    EXPECT_TRUE(l().ativo());
    EXPECT_TRUE(l().vazio());
    precos->Carregar(0);
    EXPECT_FALSE(l().ativo());
}

TEST_F(PrecoPorTabela, EscritaQueFalhaNaoComitaNada)
{
    // The exception has to exist before the trigger that raises it. From here on the database
    // refuses each insert into the detail table, which makes the write fail halfway.
    exec(QStringLiteral("create exception E_TESTE_PRECO 'recusado'"));
    exec(QStringLiteral("create trigger T_TESTE_PRECO for TABELA_PRECO_PROD_DETALHE before insert as begin exception "
                        "E_TESTE_PRECO; end"));
    precos->Carregar(10);
    l().irPara(1);
    l().editar();
    l().campo(QStringLiteral("VALOR")).definirMoeda(Currency::FromDouble(12.5));
    EXPECT_ANY_THROW(precos->ConfirmarEdicao());
    // Commits on purpose after the failure: had the failed confirmation left anything pending in
    // the transaction, this would make it permanent, and the two counts below would no longer be
    // zero.
    dados->ComitarConexao();
    EXPECT_EQ(linhas(QStringLiteral("TABELA_PRECO_PROD_DETALHE")), 0);
    EXPECT_EQ(escritas(), 0);
}

// The kit.

class Kit : public VariacoesCadastro {
protected:
    // Products 1 and 2 are plain components, 3 is the kit being edited, with a margin of 20%, and
    // 4 is another kit, there to be refused as a component.
    void SetUp() override
    {
        VariacoesCadastro::SetUp();
        produto(1, QStringLiteral("PR_VENDA, PR_CUSTO, ATIVO"), QStringLiteral("5, 2, 'S'"));
        produto(2, QStringLiteral("PR_VENDA, PR_CUSTO, ATIVO"), QStringLiteral("3, 1.5, 'S'"));
        produto(3, QStringLiteral("COMPOSICAO, MARGEM, ATIVO"), QStringLiteral("'S', 20, 'S'"));
        produto(4, QStringLiteral("COMPOSICAO, PR_VENDA, ATIVO"), QStringLiteral("'S', 9, 'S'"));
        editar(3);
    }
    db::ConsultaDados& c() { return cad->qryComposicao(); }
    // Adds a component through the registry's own dataset, so its checks, the price lookup and the
    // recalculation of the kit run as they do on the form.
    void incluir(int componente, double qtd)
    {
        c().acrescentar();
        c().campo(QStringLiteral("ID_PRODUTO")).definir(componente);
        c().campo(QStringLiteral("QUANTIDADE")).definir(qtd);
        c().gravar();
    }
    // Reads the kit from the database and not from the open row, so it proves the value was
    // written.
    Currency doKit(const char* coluna)
    {
        return ler(QStringLiteral("select %1 from PRODUTO where CODIGO = 3").arg(QLatin1String(coluna))).comoMoeda();
    }
};

TEST_F(Kit, CustoEPrecoSeguemOsComponentes)
{
    incluir(1, 2);
    // Price and cost come from the component's record, as incluir sets just the code and quantity.
    // The row's total uses the sale price: 2 x 5 = 10.
    EXPECT_EQ(c().campo(QStringLiteral("PRECO")).comoMoeda(), Currency::FromDouble(5));
    EXPECT_EQ(c().campo(QStringLiteral("CUSTO")).comoMoeda(), Currency::FromDouble(2));
    EXPECT_EQ(c().campo(QStringLiteral("TOTAL")).comoMoeda(), Currency::FromDouble(10));
    incluir(2, 1);
    // Posted through the product's save path and committed: another connection sees it.
    EXPECT_EQ(doKit("PR_CUSTO"), Currency::FromDouble(13));
    EXPECT_EQ(doKit("PR_VENDA"), Currency::FromDouble(15.6));
    EXPECT_TRUE(cad->Editando());
    // "Total Custo" is one purchase price per row, whatever the quantities.
    EXPECT_EQ(totalKit, QStringLiteral("R$ 3,50"));
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_COMPOSICAO where FK_PRODUTO = 3")), 2);

    // Goes back to the first row before each deletion, so that both are removed wherever the
    // cursor stands after the first one. The empty kit must fall to zero instead of keeping its
    // last price.
    c().primeiro();
    c().excluir();
    c().primeiro();
    c().excluir();
    EXPECT_EQ(doKit("PR_CUSTO"), Currency());
    EXPECT_EQ(doKit("PR_VENDA"), Currency());
    EXPECT_EQ(totalKit, QStringLiteral("R$ 0,00"));
}

TEST_F(Kit, TresRecusas)
{
    struct Caso {
        int componente;
        double qtd;
        const char* mensagem;
    };
    // The kit itself, a quantity of zero, and product 4, which is a kit. The first and third cases
    // have a valid quantity and the second a valid component, so each one breaks a single rule.
    const Caso casos[] = {
        {3, 1, "O componente nao pode ser o proprio produto (auto-referencia)."},
        {1, 0, "Informe uma quantidade maior que zero para o componente."},
        {4, 1, "O componente tambem e uma composicao (kit). Nao e permitido kit dentro de kit."},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.mensagem);
        c().acrescentar();
        c().campo(QStringLiteral("ID_PRODUTO")).definir(k.componente);
        c().campo(QStringLiteral("QUANTIDADE")).definir(k.qtd);
        try {
            c().gravar();
            ADD_FAILURE() << "gravou";
        } catch (const Exception& e) {
            EXPECT_EQ(e.mensagem(), QString::fromUtf8(k.mensagem));
        }
        // A refused row stays in edit so the operator can correct it. The test has to cancel it,
        // or the next case would begin on top of an unfinished row.
        EXPECT_TRUE(c().editando());
        c().cancelar();
    }
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_COMPOSICAO")), 0);
}

TEST_F(Kit, UmComponenteUmaVezPorKit)
{
    incluir(1, 1);
    dados->ComitarConexao();
    // This insert goes straight to the table, with a key of its own and the same kit and
    // component, so the refusal comes from the database and not from the registry's checks. The
    // first row is committed beforehand so that the two really meet.
    EXPECT_ANY_THROW(
        exec(QStringLiteral("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO) values (99, 3, 1)")));
    EXPECT_GT(ler(QStringLiteral("select CODIGO from PRODUTO_COMPOSICAO where FK_PRODUTO = 3")).comoInteiro(), 0);
}

// The grade and lots.

TEST_F(VariacoesCadastro, LinhaDaGradeEmMaiusculasComCodigoDeBarras)
{
    produto(20, QStringLiteral("GRADE"), QStringLiteral("'S'"));
    editar(20);
    db::ConsultaDados& g = cad->qryGrade();
    g.acrescentar();
    // The key and the link to the product are filled as soon as the row is added, before anything
    // is typed or posted.
    EXPECT_GT(g.campo(QStringLiteral("CODIGO")).comoInteiro(), 0);
    EXPECT_EQ(g.campo(QStringLiteral("FK_PRODUTO")).comoInteiro(), 20);
    g.campo(QStringLiteral("DESCRICAO")).definir(QString::fromUtf8("camiseta básica"));
    g.campo(QStringLiteral("COR")).definir(QStringLiteral("azul"));
    g.campo(QStringLiteral("TAMANHO")).definir(QStringLiteral("gg"));
    g.gravar();
    dados->ComitarConexao();
    // Joining a null in SQL makes the whole text null, so this also proves that the two prices
    // nobody typed were stored as zero. The accent shows that upper case goes beyond ASCII.
    EXPECT_EQ(doBanco(QStringLiteral("select DESCRICAO || '|' || COR || '|' || TAMANHO || '|' || PRECO || '|' || "
                                     "PRECO_ATACADO from PRODUTO_GRADE where FK_PRODUTO = 20")),
              QString::fromUtf8("CAMISETA BÁSICA|AZUL|GG|0.0000|0.00"));
    const QString barras = doBanco(QStringLiteral("select CODBARRAS from PRODUTO_GRADE where FK_PRODUTO = 20"));
    // No barcode was typed, so one of 13 characters was generated on posting.
    EXPECT_EQ(barras.size(), 13) << barras.toStdString();

    // A barcode typed is kept.
    g.acrescentar();
    g.campo(QStringLiteral("DESCRICAO")).definir(QStringLiteral("x"));
    g.campo(QStringLiteral("CODBARRAS")).definir(QStringLiteral("7891234567895"));
    g.gravar();
    dados->ComitarConexao();
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_GRADE where CODBARRAS = '7891234567895'")), 1);
}

TEST_F(VariacoesCadastro, NovoLote)
{
    produto(30, QStringLiteral("CONTROLA_LOTE"), QStringLiteral("'S'"));
    editar(30);
    db::ConsultaDados& l = cad->qryLote();
    // The lot is not posted: the checks are on the defaults of a new row, ready before the
    // operator types, namely key, product, today's date, active and quantity zero.
    l.acrescentar();
    EXPECT_GT(l.campo(QStringLiteral("CODIGO")).comoInteiro(), 0);
    EXPECT_EQ(l.campo(QStringLiteral("FK_PRODUTO")).comoInteiro(), 30);
    EXPECT_EQ(l.campo(QStringLiteral("DATA_CADASTRO")).comoData(), QDate::currentDate());
    EXPECT_EQ(l.campo(QStringLiteral("ATIVO")).comoTexto(), QStringLiteral("S"));
    EXPECT_EQ(l.campo(QStringLiteral("QTD")).comoReal(), 0.0);
}

// The promotion buttons.

TEST_F(VariacoesCadastro, PromocaoValidadeIndefinidaELimpar)
{
    produto(40, QStringLiteral("PR_VENDA, PRECO_PROMO_VAREJO, PRECO_PROMO_ATACADO, INICIO_PROMOCAO, FIM_PROMOCAO"),
            QStringLiteral("10, 8, 7, '2026-01-01', '2026-02-01'"));
    editar(40);
    // Replaces both dates, even though the product already had a promotion period. "Indefinite" is
    // stored as a real end date, fifty years on, and not as an empty field.
    cad->ValidadeIndefinida();
    const QDate hoje = QDate::currentDate();
    EXPECT_EQ(p().campo(QStringLiteral("INICIO_PROMOCAO")).comoData(), hoje);
    EXPECT_EQ(p().campo(QStringLiteral("FIM_PROMOCAO")).comoData(), hoje.addYears(50));

    // The queued false answers "Cancelar". The second call to LimparPromocao finds the queue empty
    // and so gets a yes.
    respostas = {false};
    cad->LimparPromocao();
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_EQ(vistos[0],
              QString::fromUtf8("pergunta|Limpar promoção|As datas e os preços de promoção deste produto serão "
                                "apagados. [Cancelar/Limpar]"));
    EXPECT_EQ(p().campo(QStringLiteral("PRECO_PROMO_VAREJO")).comoMoeda(), Currency::FromDouble(8));

    // "Limpar": the four fields go and the product is posted once, with one history row.
    p().campo(QStringLiteral("PR_VENDA")).definir(12);
    cad->LimparPromocao();
    // Each null date turns into an "x", so "xx" means both were erased. The promotion prices are
    // not null but zero.
    EXPECT_EQ(
        doBanco(QStringLiteral(
            "select coalesce(INICIO_PROMOCAO, 'x') || coalesce(FIM_PROMOCAO, 'x') || "
            "PRECO_PROMO_VAREJO || '|' || PRECO_PROMO_ATACADO || '|' || PR_VENDA from PRODUTO where CODIGO = 40")),
        QStringLiteral("xx0.0000|0.0000|12.0000"));
    EXPECT_TRUE(cad->Editando());
    EXPECT_EQ(linhas(QStringLiteral("PROD_ULTIMOS_PRECOS where FKPRODUTO = 40")), 1);
    // The form is still in edit, so the operator will save later. That save must not record the
    // same change from 10 to 12 a second time.
    p().gravar();
    dados->ComitarConexao();
    EXPECT_EQ(linhas(QStringLiteral("PROD_ULTIMOS_PRECOS where FKPRODUTO = 40")), 1);
}

} // namespace

namespace {

// The taxation copied from another product.
TEST_F(VariacoesCadastro, ReplicarTributacaoDeOutroProduto)
{
    // A database whose product table lacks some of the copied columns.
    exec(QStringLiteral("alter table PRODUTO drop CEST, drop ALIQ_IS"));
    // Each copied field differs between the two products, so a copied value can be told from one
    // that stayed. COD_BENEFICIO is filled in the destination alone, to show that a null replaces
    // it.
    produto(50, QStringLiteral("NCM, CSTICMS, CFOP, ALIQ_ICM, PR_VENDA"),
            QStringLiteral("'96081000', '60', '5405', 18, 7"));
    produto(51, QStringLiteral("NCM, CSTICMS, CFOP, ALIQ_ICM, PR_VENDA, COD_BENEFICIO"),
            QStringLiteral("'00000000', '00', '5102', 0, 3, 'X1'"));
    QString colunas;
    for (const char* c : ColunasDaTributacao())
        colunas += (colunas.isEmpty() ? QStringLiteral("'") : QStringLiteral(",'")) + QLatin1String(c) + u'\'';
    // Counts how many of the listed columns this table really has, since the final message must
    // give that number and not the size of the list. The trim is there because Firebird pads names
    // in its system tables with blanks.
    const qint64 presentes = ler(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = "
                                                "'PRODUTO' and trim(RDB$FIELD_NAME) in (%1)")
                                     .arg(colunas))
                                 .comoInteiro();
    // Makes sure the dropped columns are on the list. Otherwise the test would pass without
    // covering a table that lacks some of them.
    ASSERT_LT(presentes, 76);
    editar(51);
    qint64 escolhido = 50;
    // Stands in for the product search, which leaves the chosen code in vCodProduto. It captures
    // by reference, so assigning escolhido is enough to change the next choice.
    const auto escolher = [&] { dados->vCodProduto = escolhido; };

    // "Não" stops before the search.
    respostas = {false};
    EXPECT_FALSE(cad->ReplicarTributacao(escolher));
    // Nothing chosen; the open product itself; an unknown code.
    QStringList informado;
    cad->caixas.informacao = [&](const QString& t, const QString& x) { informado << t + u'|' + x; };
    struct Caso {
        qint64 codigo;
        const char* visto; // after the question
    };
    // Code 0 ends in silence, the open product brings a warning, and 999 is told through
    // informacao instead, which is checked after the loop.
    const Caso casos[] = {
        {0, nullptr},
        {51, "aviso|Falta preencher|Selecione um produto DIFERENTE do que está em edição."},
        {999, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        vistos.clear();
        escolhido = c.codigo;
        EXPECT_FALSE(cad->ReplicarTributacao(escolher));
        // The question comes first, so one entry means nothing more was said and two mean a
        // warning followed.
        ASSERT_EQ(vistos.size(), c.visto ? 2 : 1);
        if (c.visto)
            EXPECT_EQ(vistos[1], QString::fromUtf8(c.visto));
        // None of the failed attempts may have touched the open row: the CFOP is still the
        // product's own.
        EXPECT_EQ(p().campo(QStringLiteral("CFOP")).comoTexto(), QStringLiteral("5102"));
    }
    EXPECT_EQ(informado, QStringList{QString::fromUtf8("Nada encontrado|Produto de origem não encontrado.")});

    vistos.clear();
    escolhido = 50;
    EXPECT_TRUE(cad->ReplicarTributacao(escolher));
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[1],
              QString::fromUtf8("aviso|Atenção|Tributação replicada do produto 50 (%1 campos). Revise os dados "
                                "e pressione F5 para salvar.")
                  .arg(presentes));
    // The values are checked in the open row, where the copy leaves them for the operator to look
    // over before saving.
    EXPECT_EQ(p().campo(QStringLiteral("NCM")).comoTexto(), QStringLiteral("96081000"));
    EXPECT_EQ(p().campo(QStringLiteral("CFOP")).comoTexto(), QStringLiteral("5405"));
    EXPECT_TRUE(p().campo(QStringLiteral("COD_BENEFICIO")).nulo());
    // Identity and price stay; nothing is written before the save.
    EXPECT_EQ(p().campo(QStringLiteral("CODIGO")).comoInteiro(), 51);
    EXPECT_EQ(p().campo(QStringLiteral("PR_VENDA")).comoMoeda(), Currency::FromDouble(3));
    // The database still has the old CFOP while the open row shows 5405: cancelling the edit at
    // this point would lose nothing of the original taxation.
    EXPECT_EQ(doBanco(QStringLiteral("select CFOP from PRODUTO where CODIGO = 51")), QStringLiteral("5102"));
}

} // namespace
