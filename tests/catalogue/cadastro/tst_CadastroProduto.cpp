// The product registry's record on a store database: the new product's defaults, the save's
// refusals in order, the normalisation as written, the writes after the save, the price history,
// leaving and cancelling, and the quick registrations' lists.
#include "EstoqueDeTeste.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <deque>
#include <vector>

using namespace kalvo;

namespace {

// Runs the registry's record without its window. The box callbacks write what the user would have
// seen into vistos and take the user's answers from respostas, so a test can check both the
// messages and their order.
class CadastroProduto : public teste::EstoqueNoBanco {
protected:
    // The order matters: the base opens the database, the company row is changed and the
    // configuration read again, the lookup rows go in, and then the record object is built on that
    // state.
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        dados->idEmpresa = 1;
        dados->vUsuario = QStringLiteral("TESTE");
        // A normal-regime company whose defaults pass the fiscal checks.
        exec(QStringLiteral("update EMPRESA set CRT = 3, CST_ICMS = '00', CST_SAIDA = '01', CFOP = '5102' where CODIGO = 1"));
        // EMPRESA was changed straight in its table, so the configuration has to be read again for
        // the new regime and default codes to count.
        releConfiguracao();
        // This row and the three below are the ones novo() and produtoValido() refer to: NCM
        // 96081000, group 1, brand 1 and unit UN. Changing a key here means changing it there too.
        exec(QStringLiteral("insert into IBPT (CODIGO, DESCRICAO) values ('96081000', 'CANETAS')"));
        exec(QStringLiteral("insert into GRUPO (CODIGO, DESCRICAO) values (1, 'GERAL')"));
        exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (1, 'MARCA')"));
        exec(QStringLiteral("insert into UNIDADE (CODIGO, DESCRICAO) values ('UN', 'UNIDADE')"));
        cad = std::make_unique<TCadastroProduto>(*dados);
        // Each message is logged as kind|title|text, which lets a test compare a whole box with
        // one string.
        cad->caixas.aviso = [this](const QString& t, const QString& x) { vistos << QStringLiteral("aviso|") + t + u'|' + x; };
        cad->caixas.erro = [this](const QString& t, const QString& x) { vistos << QStringLiteral("erro|") + t + u'|' + x; };
        cad->caixas.pronto = [this](const QString& t, const QString& x) { vistos << QStringLiteral("pronto|") + t + u'|' + x; };
        // A question also logs the caption of its yes button in square brackets. The third
        // parameter is not logged.
        cad->caixas.confirmar = [this](const QString& t, const QString& x, const QString&, const QString& sim) {
            vistos << QStringLiteral("pergunta|") + t + u'|' + x + QStringLiteral(" [") + sim + u']';
            // With no answer queued the reply is yes, so a test that expects a refusal must queue
            // false. An unexpected question does not stop a save; it shows up in vistos.
            if (respostas.empty())
                return true;
            const bool r = respostas.front();
            respostas.pop_front();
            return r;
        };
        // Stands in for opening the serial number form: it records the product's code and returns
        // at once.
        cad->caixas.abrirSeries = [this](qint64 p) { seriesAbertas << p; };
    }
    void TearDown() override
    {
        // The record was built on dados and works on the store database, so it goes before the
        // base takes those down.
        cad.reset();
        EstoqueNoBanco::TearDown();
    }

    db::ConsultaDados& p() { return cad->qryProdutos(); }
    void definir(const char* c, const QVariant& v) { p().campo(QLatin1String(c)).definir(v); }
    QString texto(const char* c) { return p().campo(QLatin1String(c)).comoTexto(); }
    // A new product that passes every check.
    void novo()
    {
        // Opening code -1 gives an empty dataset, as the first test checks, and Inserir then
        // starts the new row with its defaults. The values below are set over those defaults.
        cad->Abrir(-1);
        cad->Inserir();
        definir("DESCRICAO", QStringLiteral("CANETA AZUL"));
        definir("GRUPO", 1);
        definir("FK_MARCA", 1);
        definir("UNIDADE", QStringLiteral("UN"));
        definir("NCM", QStringLiteral("96081000"));
        definir("PR_VENDA", 2.5);
    }
    // Opens a product the way the form does for a change. The caller sets its fields afterwards,
    // and then calls Gravar.
    void editar(int codigo)
    {
        cad->Abrir(codigo);
        // The price as loaded is handed over before anything is typed, because it is what the
        // price history must record. In the history test it is 2.5 while the field goes on to 3.0.
        cad->DefinirUltimoPreco(p().campo(QStringLiteral("PR_VENDA")).comoMoeda());
        cad->Editar();
    }
    // An existing product that passes the checks.
    void produtoValido(int codigo, const QString& colunas = {}, const QString& valores = {})
    {
        // The extra columns and values are appended to both lists with a leading comma, so the two
        // arguments must name and fill the same number of columns in the same order.
        produto(codigo,
                QStringLiteral("GRUPO, FK_MARCA, UNIDADE, NCM, CSTICMS, CSTS, CFOP, ORIGEM, PR_VENDA, EFISCAL, SERVICO")
                    + (colunas.isEmpty() ? QString() : u',' + colunas),
                QStringLiteral("1, 1, 'UN', '96081000', '00', '01', '5102', '0', 10, 'S', 'N'")
                    + (valores.isEmpty() ? QString() : u',' + valores));
    }
    qint64 produtos() { return linhas(QStringLiteral("PRODUTO")); }
    // Reads the column with a separate query, so the check sees what the table holds and not what
    // the record's dataset still has in memory.
    QString doBanco(int codigo, const char* coluna)
    {
        return ler(QStringLiteral("select %1 from PRODUTO where CODIGO = %2").arg(QLatin1String(coluna)).arg(codigo))
            .comoTexto();
    }

    std::unique_ptr<TCadastroProduto> cad;
    // Boxes in the order they appeared. Tests clear it between steps to count the messages of a
    // single save.
    QStringList vistos;
    // Answers are taken from the front, one for each question.
    std::deque<bool> respostas;
    QList<qint64> seriesAbertas;
};

TEST_F(CadastroProduto, NovoProdutoComPadroesEORamo)
{
    // The highest code in the table is 41, so the new product is expected to get 42.
    produto(41);
    // The company's data is set before Inserir, since the defaults expected below are already
    // there when it returns, with no field typed.
    empresa("AUTOPECAS", "Restaurante/Lanchonete");
    cad->Abrir(-1);
    EXPECT_TRUE(p().vazio());
    cad->Inserir();
    EXPECT_EQ(cad->Codigo(), 42);
    EXPECT_EQ(texto("CONTROLA_LOTE"), QStringLiteral("S"));
    EXPECT_EQ(texto("COMPOSICAO"), QStringLiteral("S"));
    EXPECT_EQ(texto("GRADE"), QStringLiteral("N"));
    // The tax code comes from the CST_ICMS that SetUp gave the company.
    EXPECT_EQ(texto("CSTICMS"), QStringLiteral("00"));
    EXPECT_EQ(texto("EMPRESA"), QStringLiteral("1"));
    EXPECT_EQ(p().campo(QStringLiteral("DT_CADASTRO")).comoData(), QDate::currentDate());
}

// One new record goes through four refused saves, each caused by one value that is put right
// before the next. Seeing exactly one message each time shows that the save stops at the first
// refusal and that the later checks have not spoken.
TEST_F(CadastroProduto, RecusasEmOrdemNaoGravamNada)
{
    // Two rivals, so that the barcode refusal and the description question come from different
    // products: 500 holds the barcode, 501 the description novo() types.
    produto(500, QStringLiteral("CODBARRA"), QStringLiteral("'7891234567895'"));
    exec(QStringLiteral("update PRODUTO set DESCRICAO = 'OUTRO' where CODIGO = 500"));
    produto(501);
    exec(QStringLiteral("update PRODUTO set DESCRICAO = 'CANETA AZUL' where CODIGO = 501"));
    // Counted after both rivals are in, so any difference later is the new product's own row.
    const qint64 antes = produtos();
    novo();
    const qint64 codigo = cad->Codigo();

    // 1: the fiscal validation's message.
    definir("NCM", QStringLiteral("00000000"));
    EXPECT_FALSE(cad->Gravar());
    // Product 501 already has the same description here, yet its question does not appear: the
    // fiscal check comes before it.
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_TRUE(vistos[0].startsWith(QStringLiteral("aviso|Atenção|"))) << vistos[0].toStdString();
    EXPECT_TRUE(vistos[0].contains(QStringLiteral("NCM inválido (00000000)."))) << vistos[0].toStdString();
    definir("NCM", QStringLiteral("96081000"));

    // 2: a promotion still valid without prices: "Voltar e corrigir".
    vistos.clear();
    // Counted from today, so the promotion is still running on whatever day the test is run.
    definir("FIM_PROMOCAO", QDate::currentDate().addDays(3));
    respostas = {false};
    EXPECT_FALSE(cad->Gravar());
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_TRUE(vistos[0].startsWith(QStringLiteral("pergunta|Promoção sem preço|"))) << vistos[0].toStdString();
    EXPECT_TRUE(vistos[0].endsWith(QStringLiteral("[Gravar assim mesmo]")));
    // Cleared so that the next save gets past the promotion question and reaches the barcode
    // check.
    definir("FIM_PROMOCAO", QVariant());

    // 3: the barcode of another product, named by code and description.
    vistos.clear();
    definir("CODBARRA", QStringLiteral("7891234567895"));
    EXPECT_FALSE(cad->Gravar());
    EXPECT_EQ(vistos, QStringList{QStringLiteral(
                          "aviso|Atenção|Já existe produto cadastrado com este CÓDIGO DE BARRAS!\r\n500-OUTRO")});
    definir("CODBARRA", QVariant());

    // 4: "Não" to the description another product has.
    vistos.clear();
    respostas = {false};
    EXPECT_FALSE(cad->Gravar());
    EXPECT_EQ(vistos, QStringList{QStringLiteral("pergunta|Confirmação|Já existe produto cadastrado com esta "
                                                 "DESCRIÇÃO!\r\nDeseja Continuar ? [Sim]")});
    // After four refusals there is no new row, the record is still being inserted and it keeps its
    // code.
    EXPECT_EQ(produtos(), antes);
    EXPECT_TRUE(cad->Inserindo());
    EXPECT_EQ(cad->Codigo(), codigo);
    EXPECT_EQ(texto("CODBARRA"), QString()); // the record as it was typed

    // "Sim" saves; the empty barcode was not looked for.
    vistos.clear();
    respostas = {true};
    EXPECT_TRUE(cad->Gravar());
    // The two messages are the description question, now answered with yes, and the success
    // notice.
    EXPECT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos.last(), QStringLiteral("pronto|Pronto|Gravado com Sucesso!"));
    EXPECT_FALSE(cad->Editando());
    EXPECT_EQ(produtos(), antes + 1);
    // The normalisation on saving: an empty barcode is stored as SEM GTIN and an empty reference
    // as the product's own code.
    EXPECT_EQ(doBanco(int(codigo), "CODBARRA"), QStringLiteral("SEM GTIN"));
    EXPECT_EQ(doBanco(int(codigo), "REFERENCIA"), QString::number(codigo));
    EXPECT_EQ(dados->vCodProduto, codigo);
}

// The service flag follows the chosen type in both directions, and columns the user left null are
// not stored as null.
TEST_F(CadastroProduto, TipoServicoEListaDeNulos)
{
    novo();
    const int codigo = int(cad->Codigo());
    definir("DESCRICAO", QStringLiteral("INSTALACAO"));
    definir("TIPO", QStringLiteral("09-SERVIÇOS"));
    // Null is set on purpose over whatever the new record had; the table must hold a value for
    // ALIQ_ICM and NCM_NBS after the save.
    definir("ALIQ_ICM", QVariant());
    definir("CEST", QVariant());
    definir("NCM_NBS", QVariant());
    ASSERT_TRUE(cad->Gravar());
    EXPECT_EQ(doBanco(codigo, "SERVICO"), QStringLiteral("S"));
    EXPECT_FALSE(ler(QStringLiteral("select ALIQ_ICM from PRODUTO where CODIGO = %1").arg(codigo)).nulo());
    EXPECT_FALSE(ler(QStringLiteral("select NCM_NBS from PRODUTO where CODIGO = %1").arg(codigo)).nulo());
    EXPECT_EQ(doBanco(codigo, "DEDUZ_DESONERACAO"), QStringLiteral("N"));

    // The same product goes from service to finished good, so a flag already stored as S has to be
    // turned back to N.
    editar(codigo);
    definir("TIPO", QStringLiteral("04-PRODUTO ACABADO"));
    ASSERT_TRUE(cad->Gravar());
    EXPECT_EQ(doBanco(codigo, "SERVICO"), QStringLiteral("N"));
}

// An opening stock of 5 becomes the current quantity and leaves one adjustment row, from 0 to 5 as
// an entry. An opening stock of 0 leaves no adjustment.
TEST_F(CadastroProduto, EstoqueInicialEGrade)
{
    struct Caso {
        double inicial;
        int acertos;
    };
    for (const Caso c : {Caso{5, 1}, Caso{0, 0}}) {
        SCOPED_TRACE(c.inicial);
        // Emptied on each pass, because the count and the selects below read the whole table
        // without a filter.
        exec(QStringLiteral("delete from ACERTA_ESTOQUE"));
        novo();
        const int codigo = int(cad->Codigo());
        // The number makes the descriptions differ, CANETA 5 and CANETA 0, so the second pass does
        // not meet the duplicate description question.
        definir("DESCRICAO", QStringLiteral("CANETA %1").arg(c.inicial));
        definir("ESTOQUE_INICIAL", c.inicial);
        ASSERT_TRUE(cad->Gravar());
        EXPECT_DOUBLE_EQ(ler(QStringLiteral("select QTD_ATUAL from PRODUTO where CODIGO = %1").arg(codigo)).comoReal(),
                         c.inicial);
        ASSERT_EQ(linhas(QStringLiteral("ACERTA_ESTOQUE")), c.acertos);
        if (c.acertos) {
            EXPECT_DOUBLE_EQ(ler(QStringLiteral("select QTD_A from ACERTA_ESTOQUE")).comoReal(), 5.0);
            EXPECT_DOUBLE_EQ(ler(QStringLiteral("select QTD_F from ACERTA_ESTOQUE")).comoReal(), 0.0);
            EXPECT_EQ(ler(QStringLiteral("select E_S from ACERTA_ESTOQUE")).comoTexto(), QStringLiteral("E"));
            EXPECT_EQ(ler(QStringLiteral("select FKPRODUTO from ACERTA_ESTOQUE")).comoInteiro(), codigo);
        }
    }

    // "Usa grade" off: every grade row of the product goes.
    produtoValido(300, QStringLiteral("GRADE"), QStringLiteral("'S'"));
    // Two rows belong to product 300 and one to 301. The last shows that the deletion is limited
    // to the product being saved.
    exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO) values (1, 300, 'P')"));
    exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO) values (2, 300, 'M')"));
    exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO) values (3, 301, 'G')"));
    editar(300);
    definir("GRADE", QStringLiteral("N"));
    ASSERT_TRUE(cad->Gravar());
    EXPECT_EQ(ler(QStringLiteral("select count(*) from PRODUTO_GRADE where FK_PRODUTO = 300")).comoInteiro(), 0);
    EXPECT_EQ(ler(QStringLiteral("select count(*) from PRODUTO_GRADE where FK_PRODUTO = 301")).comoInteiro(), 1);
}

TEST_F(CadastroProduto, SerieLigadaPerguntaPelasSeries)
{
    struct Caso {
        double saldo;
        int series;
        bool pergunta;
    };
    // The cases fit a comparison of the whole part of the balance with the available serials: 3.7
    // counts as 3, which is more than 2 and asks, but not more than 3; 0.5 counts as 0 and does
    // not ask.
    const Caso casos[] = {{3.7, 2, true}, {2, 2, false}, {3.7, 3, false}, {0.5, 0, false}};
    int codigo = 600;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.saldo);
        SCOPED_TRACE(c.series);
        // A new product for each case, 601 to 604, so serials from one case cannot count in the
        // next.
        ++codigo;
        // The balance goes into the SQL with a decimal point whatever the locale, while the
        // question shows it with a comma, as 3,7.
        produtoValido(codigo, QStringLiteral("QTD_ATUAL, SERIAL"), QStringLiteral("%1, 'N'").arg(c.saldo));
        for (int i = 0; i < c.series; ++i)
            exec(QStringLiteral("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO) "
                                "values (%1, %2, 'S%1', 'D')")
                     .arg(codigo * 10 + i)
                     .arg(codigo));
        vistos.clear();
        seriesAbertas.clear();
        respostas = {true};
        editar(codigo);
        definir("SERIAL", QStringLiteral("S"));
        ASSERT_TRUE(cad->Gravar());
        // The text carries the first case's numbers. In the other cases a question with different
        // numbers would not match it, but the queued yes would open the serial form and the next
        // check would catch that.
        const QString pergunta = QStringLiteral(
            "pergunta|Número de série|O produto tem 3,7 unidade(s) em estoque e 2 série(s) disponível(is). O caixa só "
            "vende a unidade com série. Cadastrar as séries agora? [Sim]");
        EXPECT_EQ(vistos.contains(pergunta), c.pergunta) << vistos.join(u'\n').toStdString();
        // As a vector: Qt 6.4's comparison of two empty lists hands memcmp null pointers.
        EXPECT_EQ(std::vector<qint64>(seriesAbertas.begin(), seriesAbertas.end()),
                  c.pergunta ? std::vector<qint64>{codigo} : std::vector<qint64>{});
        // The serial form saw the saved product.
        EXPECT_EQ(doBanco(codigo, "SERIAL"), QStringLiteral("S"));
    }
}

// Saving an existing product must not raise the duplicate questions, and must not write back a
// stock quantity that changed in the table after the product was loaded.
TEST_F(CadastroProduto, EdicaoSemChecagemDeDuplicadoEComVendaDeOutroCaixa)
{
    // Product 700 shares both barcode and description with 701, so either duplicate check would
    // show in vistos if it ran on an edit.
    produto(700, QStringLiteral("CODBARRA"), QStringLiteral("'7891234567895'"));
    exec(QStringLiteral("update PRODUTO set DESCRICAO = 'CANETA AZUL' where CODIGO = 700"));
    produtoValido(701, QStringLiteral("CODBARRA, QTD_ATUAL, REFERENCIA"), QStringLiteral("'7891234567895', 10, 'R1'"));
    exec(QStringLiteral("update PRODUTO set DESCRICAO = 'CANETA AZUL' where CODIGO = 701"));
    // The record is loaded here with a quantity of 10, before the sale below takes 3 away. The
    // save must leave 7; writing the loaded value back would restore 10.
    editar(701);
    // A sale on another cash register while the form is open.
    exec(QStringLiteral("update PRODUTO set QTD_ATUAL = QTD_ATUAL - 3 where CODIGO = 701"));
    // A reference that reads like a number must be kept as text, point included.
    definir("REFERENCIA", QStringLiteral("12.5"));
    ASSERT_TRUE(cad->Gravar());
    EXPECT_EQ(vistos, QStringList{QStringLiteral("pronto|Pronto|Gravado com Sucesso!")});
    EXPECT_DOUBLE_EQ(ler(QStringLiteral("select QTD_ATUAL from PRODUTO where CODIGO = 701")).comoReal(), 7.0);
    // A second edit keeps the reference as typed.
    editar(701);
    EXPECT_EQ(texto("REFERENCIA"), QStringLiteral("12.5"));
    definir("APLICACAO", QStringLiteral("ESCRITA"));
    ASSERT_TRUE(cad->Gravar());
    EXPECT_EQ(doBanco(701, "REFERENCIA"), QStringLiteral("12.5"));
}

// A price change is recorded once, with the price before the change, even when the form posts the
// row itself before the save.
TEST_F(CadastroProduto, HistoricoDePrecoUmaVezPorMudanca)
{
    novo();
    const int codigo = int(cad->Codigo());
    ASSERT_TRUE(cad->Gravar());
    // The first save of a new product counts as a change from 0 to 2.5, so the history gets one
    // row whose last price is 0.
    ASSERT_EQ(linhas(QStringLiteral("PROD_ULTIMOS_PRECOS")), 1);
    EXPECT_DOUBLE_EQ(ler(QStringLiteral("select ULTIMO_PRECO from PROD_ULTIMOS_PRECOS")).comoReal(), 0.0);
    EXPECT_EQ(ler(QStringLiteral("select FKPRODUTO from PROD_ULTIMOS_PRECOS")).comoInteiro(), codigo);

    // A post of the form in between (a component, the promotion's clearing) and the save.
    exec(QStringLiteral("delete from PROD_ULTIMOS_PRECOS"));
    editar(codigo);
    definir("PR_VENDA", 3.0);
    // After this post the dataset already holds 3.0, so the old price can no longer be read from
    // it. The 2.5 expected below is the one editar() handed over.
    p().gravar();
    dados->ComitarConexao();
    // Goes back to editing directly and not through editar(), which would replace the remembered
    // 2.5 with 3.0.
    p().editar();
    ASSERT_TRUE(cad->Gravar());
    ASSERT_EQ(linhas(QStringLiteral("PROD_ULTIMOS_PRECOS")), 1);
    EXPECT_DOUBLE_EQ(ler(QStringLiteral("select ULTIMO_PRECO from PROD_ULTIMOS_PRECOS")).comoReal(), 2.5);
}

// The history is secondary to the product: when its insert fails, the user is told, but Gravar
// still returns true and the new price stays in the table.
TEST_F(CadastroProduto, FalhaNoHistoricoNaoParaAGravacao)
{
    exec(QStringLiteral("create exception EX_TESTE 'recusado pelo teste'"));
    // The trigger makes the database itself refuse each history row, so the failure comes through
    // the real insert.
    exec(QStringLiteral("create trigger TRG_TESTE_PRECO for PROD_ULTIMOS_PRECOS before insert as begin exception EX_TESTE; end"));
    produtoValido(800);
    editar(800);
    definir("PR_VENDA", 11.0);
    ASSERT_TRUE(cad->Gravar());
    // The error comes before the success notice, so the history is written before the save is
    // reported as done.
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("erro|Falha|Falha ao gravar último preço"),
                                   QStringLiteral("pronto|Pronto|Gravado com Sucesso!")}));
    EXPECT_DOUBLE_EQ(ler(QStringLiteral("select PR_VENDA from PRODUTO where CODIGO = 800")).comoReal(), 11.0);
}

// When the product's own row is refused, the exception reaches the caller and the user loses
// nothing: the record stays in edit with the typed price.
TEST_F(CadastroProduto, FalhaNaGravacaoSobeEDeixaOregistroEmEdicao)
{
    exec(QStringLiteral("create exception EX_TESTE 'recusado pelo teste'"));
    exec(QStringLiteral("create trigger TRG_TESTE_PRODUTO for PRODUTO before update as begin exception EX_TESTE; end"));
    produtoValido(810);
    editar(810);
    definir("PR_VENDA", 12.0);
    EXPECT_ANY_THROW(cad->Gravar());
    EXPECT_TRUE(cad->Editando());
    EXPECT_DOUBLE_EQ(p().campo(QStringLiteral("PR_VENDA")).comoReal(), 12.0);
    EXPECT_EQ(linhas(QStringLiteral("PROD_ULTIMOS_PRECOS")), 0); // undone with the row
    // The remembered price is still the 10 loaded by editar(), not the 12 that never reached the
    // table.
    EXPECT_EQ(cad->UltimoPreco(), Currency::FromInt(10));
    EXPECT_FALSE(vistos.contains(QStringLiteral("pronto|Pronto|Gravado com Sucesso!")));
}

TEST_F(CadastroProduto, SairDoCadastro)
{
    // Untouched: cancelled without a question.
    cad->Abrir(-1);
    // Inserir fills in defaults, but these do not count as changes by the user, so leaving asks
    // nothing.
    cad->Inserir();
    EXPECT_TRUE(cad->Sair());
    EXPECT_TRUE(vistos.isEmpty());
    EXPECT_FALSE(cad->Editando());

    // Changed: asks; "Sim" with a refused save stays open.
    novo();
    // SetUp adds 96081000 to the NCM table and not this code, so the save started by the yes
    // answer is refused by the fiscal check.
    definir("NCM", QStringLiteral("12345678"));
    respostas = {true};
    EXPECT_FALSE(cad->Sair());
    // Stops the test here if a box is absent, since both entries are indexed below.
    ASSERT_GE(vistos.size(), 2);
    EXPECT_EQ(vistos[0], QStringLiteral("pergunta|Confirmação|Deseja salvar as alterações? [Sim]"));
    EXPECT_TRUE(vistos[1].startsWith(QStringLiteral("aviso|Atenção|")));
    EXPECT_TRUE(cad->Inserindo());

    // "Não": the new product's grade, kit and lot rows go with it.
    const qint64 codigo = cad->Codigo();
    // The rows are written under the code of a product that has no row of its own yet, as the
    // form's tabs can leave them while a new product is being typed.
    exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO) values (1, %1, 'P')").arg(codigo));
    exec(QStringLiteral("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (1, %1, 1, 1)")
             .arg(codigo));
    exec(QStringLiteral("insert into ESTOQUE_LOTE (CODIGO, FK_PRODUTO, NUMERO_LOTE) values (1, %1, 'L1')").arg(codigo));
    vistos.clear();
    respostas = {false};
    EXPECT_TRUE(cad->Sair());
    EXPECT_EQ(vistos.size(), 1);
    EXPECT_FALSE(cad->Editando());
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_GRADE")), 0);
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_COMPOSICAO")), 0);
    EXPECT_EQ(linhas(QStringLiteral("ESTOQUE_LOTE")), 0);
    EXPECT_EQ(ler(QStringLiteral("select count(*) from PRODUTO where CODIGO = %1").arg(codigo)).comoInteiro(), 0);
}

TEST_F(CadastroProduto, GrupoNovoPelaJanelaDeGrupos)
{
    // The scale settings have to be in place and read again before the product is started, since
    // the code checked at the end begins with the prefix 2 set here.
    exec(QStringLiteral("update VENDAS_PARAMETROS set MODELO_BALANCA = 1, PREFIXO_BALANCA = '2', ZERO_BALANCA = '5' "
                        "where EMPRESA = 1"));
    releConfiguracao();
    novo();
    TConjuntosDados& c = dados->Conjuntos();
    c.qryGrupo.fechar();
    c.qryGrupo.abrir();
    // The keys the list had before the group window opened. The new group is recognised by not
    // being among them.
    const QStringList chaves{QStringLiteral("1")};
    // The group window leaves its dataset on the new row.
    c.qryGrupo.acrescentar();
    c.qryGrupo.campo(QStringLiteral("DESCRICAO")).definir(QStringLiteral("FRIOS"));
    // Marks the group as weighed goods, which is what makes UsarGrupoNovo set the product's own
    // flag and scale code below.
    c.qryGrupo.campo(QStringLiteral("BAL_CHECK")).definir(QStringLiteral("S"));
    c.qryGrupo.gravar();
    int recargas = 0;
    qint64 novoGrupo = 0;
    ASSERT_TRUE(TCadastroProduto::RecarregarLista(c.qryGrupo, QStringLiteral("select * from grupo /*where*/ order by descricao"),
                                                  nullptr, chaves, [&] { ++recargas; }, QStringLiteral("cbGrupo"),
                                                  novoGrupo));
    EXPECT_EQ(recargas, 1);
    EXPECT_EQ(novoGrupo, c.qryGrupo.campo(QStringLiteral("CODIGO")).comoInteiro());
    cad->UsarGrupoNovo(novoGrupo);
    EXPECT_EQ(p().campo(QStringLiteral("GRUPO")).comoInteiro(), novoGrupo);
    EXPECT_EQ(texto("PRODUTO_PESADO"), QStringLiteral("S"));
    EXPECT_TRUE(texto("PREFIXO_BALANCA").startsWith(u'2')) << texto("PREFIXO_BALANCA").toStdString();

    // Nothing new: the list is read again all the same, and no key is answered.
    qint64 outro = 0;
    // Both groups are now in the list of known keys, so the answer is false and outro keeps its 0.
    EXPECT_FALSE(TCadastroProduto::RecarregarLista(c.qryGrupo, {}, nullptr,
                                                   {QStringLiteral("1"), QString::number(novoGrupo)}, [&] { ++recargas; },
                                                   QStringLiteral("cbGrupo"), outro));
    EXPECT_EQ(recargas, 2);
    EXPECT_EQ(outro, 0);
}

// The quick supplier registration starts a person with its defaults on the shared dataset and
// leaves posting to the people form. Cancelling it must leave no row behind.
TEST_F(CadastroProduto, FornecedorRapidoSemOCadastroDePessoasNaoGrava)
{
    novo();
    const qint64 pessoas = linhas(QStringLiteral("PESSOA"));
    cad->IncluirFornecedorRapido();
    db::ConsultaDados& pessoa = dados->Conjuntos().qryPessoas;
    ASSERT_TRUE(pessoa.editando());
    EXPECT_EQ(pessoa.campo(QStringLiteral("FORN")).comoTexto(), QStringLiteral("S"));
    EXPECT_EQ(pessoa.campo(QStringLiteral("TIPO")).comoTexto(), QStringLiteral("JURÍDICA"));
    EXPECT_EQ(pessoa.campo(QStringLiteral("UF")).comoTexto(), QStringLiteral("SP"));
    pessoa.cancelar();
    // Committed before counting, so a row written by mistake would be kept and seen.
    dados->ComitarConexao();
    EXPECT_EQ(linhas(QStringLiteral("PESSOA")), pessoas);
}

} // namespace
