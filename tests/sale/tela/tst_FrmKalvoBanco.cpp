// The sale screen over a sale loaded from a store database by the sale record: the sale card,
// the totals card, the item bar, the item grid and the item count read what the sale holds.
#include "BancoDeTeste.h"
#include "CaixaDeTeste.h"
#include "ModuloDeTeste.h"
#include "SentinelaQuieta.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/uPrecoVenda.h"
#include "sale/uVendaKalvo.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <memory>

using namespace kalvo;

namespace {

// Seeds a store database with two open sales, loads sale 50 through TVendaKalvo and checks what
// the widgets of TFrmKalvo then display. The form is given pointers to the record's own datasets,
// so a load made on the record reaches the screen without the tests copying data across. Calls the
// other way, from record to form, pass through Ponte. A test starts with no sale loaded and calls
// Carregar itself, which lets two of them look at the empty screen first. Expected texts come from
// the rows written in SetUp, so the two must change together.
QString T(const char* s) { return QString::fromUtf8(s); }

// kCaixa, kUsuario and both sale codes are repeated as literals in the SQL of SetUp; change them
// in both places.
enum : int { kCaixa = 4, kLote = 9, kUsuario = 10, kVenda = 50, kOutraVenda = 51 };

// The sale record talks to the form once it exists; the dialogs are only written down.
struct Ponte : TTelaDeVendaRepassada {
    // Notices and errors share this list as "first:second" text, so an empty list after a load
    // means neither was raised.
    QStringList avisos;
    void FocarProduto() override {}
    void MostrarAviso(const QString& t, const QString& x) override { avisos << t + u':' + x; }
    void MostrarErro(const QString& t, const QString& x) override { avisos << t + u':' + x; }
    // Answers 0 at once without opening anything, so a test cannot block here.
    int EscolherCliente() override { return 0; }
};

class TelaNoBanco : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared here and again in TearDown, so that one test's prices do not reach the next
        // test's database.
        LimparCacheDeTabelaDePreco();
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        // A connection apart from the module's: it seeds the rows here and later writes as another
        // terminal would.
        direto.conectar(banco->parametros());
        // The third line of sale 50 is priced 755.24 while its product costs 59.8, so the bar test
        // can tell the line's price from the product's. The unit 'UN ' carries a trailing space
        // that the screen must not show.
        const char* base[] = {
            "insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
            "insert into EMPRESA (CODIGO, FANTASIA, RAZAO) values (1, 'Loja', 'Loja LTDA')",
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO) values (1, 7, 3)",
            "insert into PESSOA (CODIGO, RAZAO) values (7, 'CLIENTE SETE')",
            "insert into VENDEDORES (CODIGO, NOME) values (3, 'JOANA')",
            "insert into USUARIOS (CODIGO, LOGIN) values (10, 'ANA')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA) values (1, 1, 'ARROZ 5KG', 25.9)",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA) values (2, 1, 'CAMISETA', 49.9)",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA) values (3, 1, 'QUEIJO', 59.8)",
            "insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, TAMANHO, COR) values (20, 2, 'G', 'AZUL')",
            // Discount and surcharge both set: the card shows all its rows.
            "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TELA, FK_CAIXA, FK_USUARIO, ID_CLIENTE, "
            "FK_VENDEDOR, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL) "
            "values (50, 1, 'X', 'KALVO', 4, 10, 7, 3, 1236.56, 5, 3, 1234.56)",
            "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TELA, FK_CAIXA, FK_USUARIO, ID_CLIENTE) "
            "values (51, 1, 'X', 'KALVO', 8, 10, 7)",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, COD_BARRA, QTD, UNIDADE, PRECO, "
            "VALOR_ITEM, TOTAL, SITUACAO) values (101, 50, 1, 1, '7891000000011', 2, 'UN ', 25.9, 51.8, 51.8, 'X')",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, FK_GRADE, COD_BARRA, QTD, UNIDADE, "
            "PRECO, VALOR_ITEM, TOTAL, SITUACAO) values (102, 50, 2, 2, 20, '7891000000028', 1, 'UN', 49.9, 49.9, "
            "49.9, 'X')",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, COD_BARRA, QTD, UNIDADE, PRECO, "
            "VALOR_ITEM, TOTAL, SITUACAO) values (103, 50, 3, 3, '7891000000035', 1.5, 'KG', 755.24, 1132.86, "
            "1132.86, 'X')",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL, SITUACAO) "
            "values (201, 51, 1, 1, 1, 25.9, 25.9, 'X')",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL, SITUACAO) "
            "values (202, 51, 2, 1, 1, 25.9, 25.9, 'X')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        // The module opens after the seeding, so whatever it reads on opening is already stored.
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        // A fatal failure here skips the test body, yet TearDown still runs; its resets therefore
        // have to cope with pointers that were never filled.
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, kCaixa, kLote, kUsuario);
        // The record is built on ponte before there is a form; ponte.alvo is filled further down,
        // once the form exists.
        venda = std::make_unique<TVendaKalvo>(ponte);
        sentinela = std::make_unique<TSentinela>(teste::SentinelaQuieta());
        // These are plain pointers into objects the fixture owns, so the record and the watchdog
        // must outlive the form.
        config.venda = &venda->qryVenda();
        config.itens = &venda->qryItem();
        config.sentinela = sentinela.get();
        tela = std::make_unique<TFrmKalvo>(config);
        ponte.alvo = tela.get();
        tela->resize(1366, 768);
        // isVisible is true for a child only when its window is shown, and the height and width
        // checks need a finished layout.
        tela->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Taken apart in the reverse of use: the bridge lets go of the form first, then the form
        // goes before the datasets it points to.
        ponte.alvo = nullptr;
        tela.reset();
        venda.reset();
        sentinela.reset();
        LimparCacheDeTabelaDePreco();
        Dados = nullptr;
        dados.reset();
        // direto is a plain member that lives on after TearDown, so it is disconnected by hand
        // before the database is released.
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    void Carregar()
    {
        venda->AbrirVenda(kVenda, kModoKalvo);
        // Runs the events left pending by the load, so the widgets are up to date when the test
        // reads them.
        QApplication::processEvents();
    }
    // Searches by Qt object name through all descendants and gives null when name or type does not
    // match. Texto uses the result directly, so its label must exist.
    template <class W> W* Filho(const char* nome) { return tela->findChild<W*>(QLatin1String(nome)); }
    QString Texto(const char* rotulo) { return Filho<QLabel>(rotulo)->text(); }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    Ponte ponte;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TSentinela> sentinela;
    TConfigTelaKalvo config;
    std::unique_ptr<TFrmKalvo> tela;
};

} // namespace

TEST_F(TelaNoBanco, CartoesDaVendaCarregada)
{
    auto* totais = Filho<QWidget>("pnlCartaoTotais");
    EXPECT_EQ(totais->height(), 116); // nothing loaded yet
    EXPECT_EQ(tela->lb_CodVenda->text(), T("Sem venda aberta"));
    Carregar();
    ASSERT_EQ(venda->VendaCarregada(), kVenda);
    EXPECT_EQ(tela->lb_CodVenda->text(), T("Venda nº 50"));
    EXPECT_EQ(Texto("rotVendedor"), T("Vendedor JOANA"));
    EXPECT_EQ(tela->lb_cliente->text(), T("CLIENTE SETE"));
    EXPECT_EQ(totais->height(), 198);
    // A property that was never set would read as 0, so 90 also proves it is there.
    EXPECT_EQ(totais->property("separador").toInt(), 90);
    // 1236.56 less the discount of 5 plus the surcharge of 3 gives 1234.56, shown with Brazilian
    // separators.
    EXPECT_EQ(tela->DBText1->text(), T("1.234,56"));
    EXPECT_TRUE(tela->lb_subtt->isVisible());
    EXPECT_TRUE(tela->lb_dec->isVisible());
    EXPECT_TRUE(tela->lb_adc->isVisible());
    EXPECT_EQ(Texto("rotItensVenda"), T("3 ITENS"));
    EXPECT_TRUE(ponte.avisos.isEmpty()) << ponte.avisos.join(u'\n').toStdString();
}

TEST_F(TelaNoBanco, ContaDeItensPelaVendaNaTelaOuPeloBanco)
{
    Carregar();
    struct Caso { const char* nome; qint64 venda; int itens; };
    // Both lines of sale 51 hold product 1, so a result of 2 shows that lines are counted, not
    // distinct products.
    const Caso casos[] = {
        {"a venda na tela", kVenda, 3},
        {"outra venda, pelo banco", kOutraVenda, 2},
        {"venda nenhuma", 0, 0},
        {"venda que nao existe", 999, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(tela->ContarItensDaVenda(c.venda), c.itens);
    }
    // A line written by another terminal counts once the items are not the ones on screen.
    teste::Executar(direto, T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL, "
                              "SITUACAO) values (104, 50, 4, 1, 1, 25.9, 25.9, 'X')"));
    // The fourth row is stored, but the open dataset still holds three: for the sale on screen the
    // count comes from the dataset.
    EXPECT_EQ(tela->ContarItensDaVenda(kVenda), 3);
    venda->qryItem().fechar();
    EXPECT_EQ(tela->ContarItensDaVenda(kVenda), 4);
}

TEST_F(TelaNoBanco, BarraDoItemSegueALinhaAtual)
{
    Carregar();
    auto& itens = venda->qryItem();
    struct Caso { int linha; const char *numero, *descricao, *conta, *total; bool menos; };
    // The minus button is off at quantity 1 and on at 2 and 1.5. The shirt's text joins the
    // product description with the size and colour of its PRODUTO_GRADE row.
    const Caso casos[] = {
        {0, "ITEM 1", "ARROZ 5KG", "2 UN  ×  R$ 25,90", "R$ 51,80", true},
        {1, "ITEM 2", "CAMISETA - G AZUL", "1 UN  ×  R$ 49,90", "R$ 49,90", false},
        {2, "ITEM 3", "QUEIJO", "1,5 KG  ×  R$ 755,24", "R$ 1.132,86", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        // Rows count from 0, so row 0 is ITEM 1. The bar is then refreshed by an explicit call.
        itens.irPara(c.linha);
        tela->AtualizarBarraDoItem();
        EXPECT_EQ(Texto("rotItemNumero"), T(c.numero));
        EXPECT_EQ(Texto("rotItemDescricao"), T(c.descricao));
        EXPECT_EQ(Texto("rotItemConta"), T(c.conta));
        EXPECT_EQ(Texto("rotItemTotal"), T(c.total));
        EXPECT_EQ(Filho<TBotaoKalvo>("btnMenosItem")->isEnabled(), c.menos);
        EXPECT_TRUE(Filho<TBotaoKalvo>("btnExcluirItem")->isVisible());
    }
}

TEST_F(TelaNoBanco, GradeDeItensDaVenda)
{
    TGradeBS* g = tela->DBGridP;
    EXPECT_EQ(g->model()->rowCount(), 0);
    Carregar();
    ASSERT_EQ(g->model()->rowCount(), 3);
    QHeaderView* h = g->horizontalHeader();
    QStringList titulos, primeira;
    int soma = 0;
    // Walks the columns in the order they are seen; logicalIndex turns that position into the
    // model's column, which the title, data and width lookups need.
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (h->isSectionHidden(l))
            continue;
        titulos << g->Coluna(l)->Titulo();
        // Model row 1 is the second item, the shirt.
        primeira << g->model()->index(1, l).data().toString();
        soma += h->sectionSize(l);
    }
    // Only the design's columns, in its order, over every column the sale's select brings.
    EXPECT_EQ(titulos, (QStringList{"Item", "Código", "Descrição", "Qtd", "Und.", "Preço R$", "Total R$"}));
    // Quantity and price as their fields show them (the data layer gives each its scale).
    auto& itens = venda->qryItem();
    // Puts the dataset on the same item as model row 1, so its field texts can be compared with
    // the cells.
    itens.irPara(1);
    const QString qtd = itens.campo(QStringLiteral("QTD")).textoExibido();
    const QString preco = itens.campo(QStringLiteral("PRECO")).textoExibido();
    EXPECT_EQ(primeira, (QStringList{"2", "7891000000028", "CAMISETA - G AZUL", qtd, "UN", preco, "49,90"}))
        << primeira.join(u'|').toStdString();
    // The visible columns fill the viewport exactly, leaving neither a gap nor a need to scroll
    // sideways.
    EXPECT_EQ(soma, g->viewport()->width());
    EXPECT_GE(h->sectionSize(g->ModeloDosDados()->colunaDoCampo(QStringLiteral("DESCRICAO_GRADE"))), 200);
    // The sale closed, the grid shows its empty text again.
    venda->AbrirVenda(0, kModoRestaurante);
    QApplication::processEvents();
    EXPECT_EQ(g->model()->rowCount(), 0);
    EXPECT_EQ(g->TextoDoVazio(), T("Nenhum item na venda"));
}
