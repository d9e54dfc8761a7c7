// Each refusal the operator can meet on the sale screen, made with its keys and buttons on the
// screen bound to the sale logic over a store database: the refusal reaches the operator from the
// handler Qt called, and no failure leaves a handler through Qt's event dispatch.
#include "AplicacaoVigiada.h"
#include "BancoDeTeste.h"
#include "CaixaDeTeste.h"
#include "ModuloDeTeste.h"
#include "SentinelaQuieta.h"
#include "catalogue/uDMEstoque.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uItensDaVenda.h"
#include "sale/uPassagemAoPagamento.h"
#include "sale/uServidorNaTela.h"
#include "sale/uVendaKalvo.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

using namespace kalvo;

namespace {

[[maybe_unused]] const auto* const ambiente = ::testing::AddGlobalTestEnvironment(new teste::AmbienteVigiado);

QString T(const char* s) { return QString::fromUtf8(s); }

// Lets the sale be built before the screen; alvo is set once the screen exists.
struct Ponte : TTelaDeVendaRepassada {};

// A payment that does nothing and never finishes, so the sale stays open throughout the cases.
struct Pagamento : IFechaVenda {
    void AbrirVenda(qint64) override {}
    void PrepararTela(bool, bool) override {}
    void Executar() override {}
    bool vFinalizou() const override { return false; }
};

// The item dialogs: the discount and the price the case types; the supervisor never comes.
struct DialogosDeItens : ITelaDeItens {
    // A case sets these before pressing the key, and the prompts below return them without looking
    // at the suggested value or the limits. The refusal has to come from the sale's own checks.
    Currency desconto, preco;
    // Denying here keeps a discount over the limit refused, where an approval would let it
    // through.
    bool Autorizar(const QString&) override { return false; }
    // The comma operator fills the reason first and then returns true.
    bool PedirMotivo(const QString&, const QString&, QString& motivo) override { return motivo = T("TESTE"), true; }
    bool Confirmar(const QString&, const QString&) override { return true; }
    void MostrarInfo(const QString&, const QString&) override {}
    Currency PedirDesconto(const QString&, Currency, double) override { return desconto; }
    Currency PedirNovoPreco(const QString&, Currency) override { return preco; }
    void AbrirRemocao(TItensDaVenda&) override {}
};

class RecusasNaTela : public ::testing::Test {
public: // the cases' steps reach the fixture through a reference to it
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // The values are chosen so that one limit is met at a time. The beans have 20000 in stock,
        // so 9999 of them pass the stock check and the quantity limit is what stops the next. The
        // rice has 5, too few for a scan of 6. The generator costs 600000, so two of them exceed
        // the line's value limit but one does not.
        const char* base[] = {
            "insert into EMPRESA (CODIGO, FANTASIA, CAIXA_RAPIDO, DESCONTO_MAXIMO, DESCONTO_ITEM_KALVO, "
            "ALTERA_PRECO_ITEM_KALVO, BLOQUEAR_ESTOQUE_NEGATIVO) values (1, 'LOJA', 'S', 10, 'N', 'S', 'S')",
            "insert into VENDAS_PARAMETROS (EMPRESA, PREFIXO_BALANCA) values (1, '2')",
            // Her own price changes need no supervisor; the discounts past the limits do.
            "insert into USUARIOS (CODIGO, LOGIN, SUPERVISOR) values (10, 'ANA', 'S')",
            "insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR FINAL')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO) "
            "values (1, 1, 'FEIJAO CARIOCA 1KG', '7890000000017', 'UN', 10, 20000, 'S')",
            // At most 5 % off by its registry.
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO, DESCONTO) "
            "values (2, 1, 'ARROZ TIPO 1 5KG', '7891234567895', 'UN', 20, 5, 'S', 5)",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO) "
            "values (3, 1, 'GERADOR INDUSTRIAL', '7890000000635', 'UN', 600000, 5, 'S')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, 4, 9, 10);
        // Her registry says supervisor, but this session's flag is off, so the discount limits
        // apply to her.
        dados->eSupervisor = false;
        CriarDMEstoque();
        LigacoesPassagem().CriarFechaVenda = [] { return std::make_unique<Pagamento>(); };
        // The returned pointer owns the dialogs; itens keeps a plain pointer so that the cases can
        // set the answers, valid while the owner lives.
        LigacoesVendaNaTela().CriarTelaDeItens = [this] {
            auto d = std::make_unique<DialogosDeItens>();
            itens = d.get();
            return d;
        };
        venda = std::make_unique<TVendaKalvo>(ponte);
        sentinela = std::make_unique<TSentinela>(teste::SentinelaQuieta());
        busca = TVendaNaTela::CriarGradeDeBusca();
        TConfigTelaKalvo config;
        config.venda = &venda->qryVenda();
        config.itens = &venda->qryItem();
        config.pesquisa = busca.get();
        config.sentinela = sentinela.get();
        tela = std::make_unique<TFrmKalvo>(config);
        ponte.alvo = tela.get();
        auto* teclado = new TTecladoDoCaixa(*tela);
        ligacao = std::make_unique<TVendaNaTela>(*tela, *venda, *teclado, *busca);
        tela->resize(1366, 768);
        tela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        ligacao->Preparar();
        ligacao->AbrirVenda();
        // Proves the factory was used; the cases write through this pointer without checking it.
        ASSERT_NE(itens, nullptr);
        // Drops whatever was recorded during the set-up, so the first case is judged on its own
        // actions.
        teste::AplicacaoVigiada::Atual().Cruzaram.clear();
    }
    void TearDown() override
    {
        // The factories are global and one captures this fixture, so they must not outlive it.
        LigacoesPassagem() = {};
        LigacoesVendaNaTela() = {};
        ponte.alvo = nullptr;
        // The link goes before the screen, the sale and the search grid it was built on.
        ligacao.reset();
        tela.reset();
        busca.reset();
        venda.reset();
        sentinela.reset();
        LiberarDMEstoque();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    // Types the code into the product field and presses Return, as a scanner would. A number and
    // "*" in front set the quantity: "6*7891234567895" asks for 6.
    void Bipar(const QString& codigo)
    {
        tela->EdtProdutoP->setFocus();
        QTest::keyClicks(tela->EdtProdutoP, codigo);
        QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
    }
    // Reads the stored lines over the test's own connection, so it sees what was saved, not what
    // the screen holds. A line reads product:quantity:value, as in "1:9999:99990.00", and a sale
    // without lines gives an empty text.
    QString Linhas()
    {
        return teste::Ler(direto, T("select list(ID_PRODUTO || ':' || cast(QTD as integer) || ':' || VALOR_ITEM, ' ') "
                                    "from VENDAS_DETALHE"))
            .comoTexto();
    }
    // Requires the button to be visible, as an operator could not press it otherwise. The
    // assertion leaves this method alone; the case goes on and fails on its missing message.
    void Clicar(const char* botao)
    {
        auto* b = tela->findChild<TBotaoKalvo*>(QLatin1String(botao));
        ASSERT_TRUE(b && b->isVisible()) << botao;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    Ponte ponte;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TSentinela> sentinela;
    std::unique_ptr<db::ConjuntoDados> busca;
    std::unique_ptr<TFrmKalvo> tela;
    std::unique_ptr<TVendaNaTela> ligacao;
    DialogosDeItens* itens = nullptr;
};

TEST_F(RecusasNaTela, CadaRecusaChegaAoOperadorSemCruzarOsQuadrosDoQt)
{
    struct Caso {
        const char* nome;
        // A step takes the fixture as an argument because the table's lambdas capture nothing.
        std::function<void(RecusasNaTela&)> fazer;
        const char* recusa;
        const char* linhas; // the sale's lines after the refusal
    };
    // Each case starts from the lines the one before left.
    const Caso casos[] = {
        {"estoque na entrada", [](RecusasNaTela& t) { t.Bipar(T("6*7891234567895")); }, "Estoque insuficiente!", ""},
        {"quantidade pelo +",
         [](RecusasNaTela& t) {
             // 9999 is accepted and stored; the button then asks for 10000, which is refused, and
             // the line stays at 9999.
             t.Bipar(T("9999*7890000000017"));
             t.Clicar("btnMaisItem");
         },
         "Quantidade maior que o permitido!!", "1:9999:99990.00"},
        {"valor da linha pelo +",
         [](RecusasNaTela& t) {
             t.Bipar(T("7890000000635"));
             t.Clicar("btnMaisItem");
         },
         "Valor maior que o permitido!!", "1:9999:99990.00 3:1:600000.00"},
        {"preço novo acima do valor da linha",
         [](RecusasNaTela& t) {
             // The shortcut acts on the generator's line, the last one added. The new price of
             // 1000000 is refused, and the old 600000 is what the database still holds.
             t.itens->preco = Currency::FromInt(1000000);
             QTest::keyClick(t.tela->EdtProdutoP, Qt::Key_U, Qt::ControlModifier);
         },
         "Valor maior que o permitido!!", "1:9999:99990.00 3:1:600000.00"},
        {"desconto acima do cadastro por Ctrl+D",
         [](RecusasNaTela& t) {
             t.Bipar(T("7891234567895"));
             // The product's own limit of 5 % allows 1,00 here. The company's 10 % is reached but
             // not exceeded, so the message is the product's.
             t.itens->desconto = Currency::FromInt(2); // 10 % of 20,00
             QTest::keyClick(t.tela->EdtProdutoP, Qt::Key_D, Qt::ControlModifier);
         },
         "Desconto maior que o permitido para este PRODUTO!", "1:9999:99990.00 3:1:600000.00 2:1:20.00"},
        {"desconto acima da empresa pelo botão %",
         [](RecusasNaTela& t) {
             // The last scan left the rice as the current line. The cursor goes back to the beans,
             // which have no limit of their own, and the bar is refreshed so that its button acts
             // on that line.
             t.venda->qryItem().localizar(T("ID_PRODUTO"), 1);
             t.tela->AtualizarBarraDoItem();
             t.itens->desconto = Currency::FromInt(3); // 30 % of 10,00, no supervisor
             t.Clicar("btnDescontoItem");
         },
         "Desconto excede o máximo da empresa.", "1:9999:99990.00 3:1:600000.00 2:1:20.00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Answers the message boxes while it lives and lists them in Vistas; a new one per case
        // keeps an earlier case's message from satisfying this one.
        teste::RespostaDasCaixas caixas;
        // The shortcuts are sent to this field, and the button clicks of the case before may have
        // moved the focus.
        tela->EdtProdutoP->setFocus();
        c.fazer(*this);
        // Runs the event loop briefly, so work the handlers queued is done before the checks.
        QTest::qWait(20);
        EXPECT_TRUE(caixas.Vistas.join(u'\n').contains(T(c.recusa))) << caixas.Vistas.join(u'\n').toStdString();
        // A refusal that escaped its handler as an exception would be listed here, even if a
        // message had also been shown.
        EXPECT_EQ(teste::AplicacaoVigiada::Atual().Cruzaram, QStringList());
        // Cleared so that one case's failure is not reported again by the next.
        teste::AplicacaoVigiada::Atual().Cruzaram.clear();
        // The refused action must leave no trace; the valid scans made on the way to it do stay,
        // which is why the expected text grows from case to case.
        EXPECT_EQ(Linhas(), T(c.linhas));
        EXPECT_TRUE(tela->isVisible());
    }
}

} // namespace
