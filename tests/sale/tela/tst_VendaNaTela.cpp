// The sale screen bound to the sale logic on a store database: the live search fills and shows
// its grid, the arrows move that grid or the items, F7 hands the sale to the payment screen.
#include "BancoDeTeste.h"
#include "CaixaDeTeste.h"
#include "ModuloDeTeste.h"
#include "SentinelaQuieta.h"
#include "catalogue/uDMEstoque.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/uServidorNaTela.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uItensDaVenda.h"
#include "sale/uPassagemAoPagamento.h"
#include "sale/uVendaKalvo.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/uDialogo.h"
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace kalvo;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

// Pure arithmetic behind the arrows, held inside the list: from row 2 of 3, down would be 3 and
// stays at linhas - 1 = 2. An empty list gives -1, which is no row.
TEST(SetasDaEntrada, LinhaDentroDasLinhas)
{
    struct Caso {
        int atual, linhas;
        bool descer;
        int esperada;
    };
    const Caso casos[] = {
        {0, 3, true, 1},   {2, 3, true, 2},  // the last row stays
        {1, 3, false, 0},  {0, 3, false, 0}, // the first row stays
        {-1, 3, true, 0},  {-1, 3, false, 0}, // no current row: the first
        {0, 0, true, -1},                     // nothing to move
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.atual << "/" << c.linhas << (c.descer ? " baixo" : " cima"));
        EXPECT_EQ(LinhaDaSeta(c.atual, c.linhas, c.descer), c.esperada);
    }
    // With the search grid showing, the arrows belong to it, otherwise to the items; two of the
    // screen tests below check the same choice with real keys.
    EXPECT_EQ(AlvoDaSeta(true), TAlvoDaSeta::Busca);
    EXPECT_EQ(AlvoDaSeta(false), TAlvoDaSeta::Itens);
}

// What was typed up to and including the first "*" is the quantity and is kept; the rest gives way
// to the description. A field with no "*" is replaced whole, so FEI leaves nothing of itself
// behind.
TEST(EscolhaNaBusca, TextoComAQuantidadeEADescricao)
{
    struct Caso {
        const char* campo;
        const char* esperado;
    };
    const Caso casos[] = {
        {"FEI", "FEIJAO PRETO 1KG"},
        {"3*FEI", "3*FEIJAO PRETO 1KG"},
        {"2,5*FEI*X", "2,5*FEIJAO PRETO 1KG"}, // up to the first "*" only
        {"", "FEIJAO PRETO 1KG"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(TextoDaLinhaEscolhida(T(c.campo), T("FEIJAO PRETO 1KG")), T(c.esperado));
    }
}

// Lets the sale be built before the screen: TVendaKalvo takes this bridge, the screen's config
// then takes the sale's datasets, and alvo is pointed at the screen once it exists.
struct Ponte : TTelaDeVendaRepassada {};

// The payment screen as F7 opens it: which sale it was given.
struct Pagamento : IFechaVenda {
    // Points at the fixture's list, since the factory builds a new payment screen per call and the
    // note must outlive it.
    std::vector<qint64>* abertas;
    explicit Pagamento(std::vector<qint64>* a) : abertas(a) {}
    void AbrirVenda(qint64 v) override { abertas->push_back(v); }
    void PrepararTela(bool, bool) override {}
    void Executar() override {}
    // The payment is reported as not finished; the F7 test then expects the same sale to be handed
    // over a second time.
    bool vFinalizou() const override { return false; }
};

// The item dialogs, answered yes; what each was asked.
struct DialogosDeItens : ITelaDeItens {
    QStringList* pedidos;
    explicit DialogosDeItens(QStringList* p) : pedidos(p) {}
    bool Autorizar(const QString&) override { return true; }
    bool PedirMotivo(const QString&, const QString&, QString& motivo) override
    {
        *pedidos << T("motivo");
        motivo = T("TESTE");
        return true;
    }
    bool Confirmar(const QString& titulo, const QString&) override { return *pedidos << titulo, true; }
    void MostrarInfo(const QString& titulo, const QString&) override { *pedidos << titulo; }
    // Notes the item's description, so a test can tell which line the key acted on, and hands back
    // a default Currency.
    Currency PedirDesconto(const QString& d, Currency, double) override { return *pedidos << T("desconto ") + d, Currency(); }
    Currency PedirNovoPreco(const QString& d, Currency) override { return *pedidos << T("preco ") + d, Currency(); }
    void AbrirRemocao(TItensDaVenda&) override { *pedidos << T("remocao"); }
};

// Builds a store database, the data module, the sale and the screen, and binds them, with the
// dialogs behind the keys replaced by doubles. Keys go through the real screen, and results are
// read from the doubles or straight from the database.
class VendaNaTela : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        // A connection of the test's own, used to seed rows and to read back what the program
        // stored.
        direto.conectar(banco->parametros());
        // Products 1 and 2 share the word FEIJAO, so a search finds two rows; product 3 stands
        // apart, to tell one line from another. PESSOA 1 is the one customer seeded.
        const char* base[] = {
            "insert into EMPRESA (CODIGO, FANTASIA, CAIXA_RAPIDO) values (1, 'LOJA', 'S')",
            "insert into VENDAS_PARAMETROS (EMPRESA, PREFIXO_BALANCA) values (1, '2')",
            "insert into USUARIOS (CODIGO, LOGIN) values (10, 'ANA')",
            "insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR FINAL')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO) "
            "values (1, 1, 'FEIJAO CARIOCA 1KG', '7890000000017', 'UN', 8.49, 60, 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO) "
            "values (2, 1, 'FEIJAO PRETO 1KG', '7890000000024', 'UN', 9.29, 60, 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO) "
            "values (3, 1, 'ARROZ TIPO 1 5KG', '7891234567895', 'UN', 27.90, 40, 'S')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        // The module opens on rows already in place. A company setting changed later in a test
        // needs a refresh of qryEmpresa before the program works with it.
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, 4, 9, 10);
        CriarDMEstoque(); // an item's stock moves as it goes in, as at the program's start
        // These hooks are global and their lambdas hold this, so TearDown has to clear them before
        // the fixture goes away.
        LigacoesPassagem().CriarFechaVenda = [this] { return std::make_unique<Pagamento>(&pagas); };
        LigacoesVendaNaTela().CriarTelaDeItens = [this] { return std::make_unique<DialogosDeItens>(&pedidos); };
        LigacoesVendaNaTela().BuscaAvancada = [this] {
            ++buscasAvancadas;
            return respostaDaBusca;
        };
        // The reprints open over the screen itself ("?" marks another parent).
        LigacoesVendaNaTela().ReimprimirNFCe = [this](QWidget* t) {
            // tela is still null when this lambda is made; it is read when the key is pressed, and
            // by then the screen exists.
            reimpressoes << T("nfce") + (t == tela.get() ? T("") : T("?"));
        };
        LigacoesVendaNaTela().ReimprimirPedido = [this](QWidget* t) {
            reimpressoes << T("pedido") + (t == tela.get() ? T("") : T("?"));
        };
        LigacoesVendaNaTela().DevolucaoRapida = [this](QWidget* t) {
            reimpressoes << T("devolucao") + (t == tela.get() ? T("") : T("?"));
        };
        LigacoesVendaNaTela().ContasAReceber = [this](QWidget* t) {
            reimpressoes << T("receber") + (t == tela.get() ? T("") : T("?"));
        };
        // Read at the time of the call, so a test can switch naCopia after the screen is built.
        LigacoesVendaNaTela().NaCopia = [this] { return naCopia; };
        venda = std::make_unique<TVendaKalvo>(ponte);
        sentinela = std::make_unique<TSentinela>(teste::SentinelaQuieta());
        // Made ahead of the screen because the config and the binding both take this one dataset;
        // the tests also read and move its current row.
        busca = TVendaNaTela::CriarGradeDeBusca();
        TConfigTelaKalvo config;
        config.venda = &venda->qryVenda();
        config.itens = &venda->qryItem();
        config.pesquisa = busca.get();
        config.sentinela = sentinela.get();
        // Last chance to change the config: a derived fixture puts in its own watchdog and local
        // mode here, and the screen is built from the result.
        Configurar(config);
        tela = std::make_unique<TFrmKalvo>(config);
        ponte.alvo = tela.get();
        auto* teclado = new TTecladoDoCaixa(*tela);
        ligacao = std::make_unique<TVendaNaTela>(*tela, *venda, *teclado, *busca);
        tela->resize(1366, 768);
        tela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        // These two calls leave a sale loaded, so tests start with VendaCarregada() above 0 and
        // can scan at once.
        ligacao->Preparar();
        ligacao->AbrirVenda();
    }
    void TearDown() override
    {
        // The hooks go first, since they capture this, then the binding, which was given
        // references to the screen, the sale and the search, then the screen, ahead of the
        // datasets its config pointed to.
        LigacoesPassagem() = {};
        LigacoesVendaNaTela() = {};
        // The bridge must let go of the screen before the screen is destroyed, as the sale was
        // built on this bridge and lives a little longer.
        ponte.alvo = nullptr;
        ligacao.reset();
        tela.reset();
        busca.reset();
        venda.reset();
        sentinela.reset();
        LiberarDMEstoque();
        // Cleared before the module is destroyed, so the global pointer is not left dangling.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    // Types as a scanner does: the characters of the code, then Enter, which sells it. It does not
    // return while a modal box raised by the sale is open, so the answer to one has to be
    // scheduled beforehand.
    void Bipar(const QString& codigo)
    {
        tela->EdtProdutoP->setFocus();
        QTest::keyClicks(tela->EdtProdutoP, codigo);
        QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
    }
    // Counts the stored lines, not those of the screen's dataset, so an item that is shown but not
    // saved fails the test.
    int Itens() { return int(teste::Ler(direto, T("select count(*) from VENDAS_DETALHE")).comoInteiro()); }
    // What a fixture below changes of the screen before it is built.
    virtual void Configurar(TConfigTelaKalvo&) {}

    QStringList reimpressoes;
    bool naCopia = false;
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
    std::vector<qint64> pagas;
    QStringList pedidos;
    int buscasAvancadas = 0;
    QString respostaDaBusca; // the detailed search's answer; empty as after ESC
};

TEST_F(VendaNaTela, BuscaAoDigitarMostraAGradeEAsSetasAndamNela)
{
    ASSERT_GT(venda->VendaCarregada(), 0);
    tela->EdtProdutoP->setFocus();
    QTest::keyClicks(tela->EdtProdutoP, T("FEIJAO"));
    // Passes if the grid is hidden or still empty; the failure would be rows on show while the
    // typing has only just ended.
    EXPECT_FALSE(tela->DBGridBuscaP->isVisible() && busca->quantidade() > 0); // nothing before the pause
    QTRY_VERIFY_WITH_TIMEOUT(tela->DBGridBuscaP->isVisible(), 3000);
    ASSERT_EQ(busca->quantidade(), 2);
    EXPECT_EQ(busca->campo(T("DESCRICAO")).comoTexto(), T("FEIJAO CARIOCA 1KG"));
    EXPECT_EQ(busca->campo(T("VIRTUAL_PRECO")).comoMoeda().ToString(), T("8,49"));
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Down);
    // From row 0 the first Down gives 1; the second is held at 1 because the search found two
    // rows.
    EXPECT_EQ(busca->linhaAtual(), 1);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Down);
    EXPECT_EQ(busca->linhaAtual(), 1);
    EXPECT_EQ(tela->EdtProdutoP->text(), T("FEIJAO")); // the arrows never reach the text
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Up);
    EXPECT_EQ(busca->linhaAtual(), 0);
    // Enter on a row writes its description after the quantity typed.
    tela->EdtProdutoP->setText(T("3*FEIJAO"));
    QTest::qWait(500); // the search after the pause
    ASSERT_TRUE(tela->DBGridBuscaP->isVisible());
    busca->irPara(1);
    // With the focus in the grid, Enter copies the row to the field; the same key in the product
    // field would sell.
    tela->DBGridBuscaP->setFocus();
    QTest::keyClick(tela->DBGridBuscaP, Qt::Key_Return);
    EXPECT_EQ(tela->EdtProdutoP->text(), T("3*FEIJAO PRETO 1KG"));
    // A double click does the same (the press first, as a hand does it).
    tela->EdtProdutoP->setText(T("2*FEIJAO"));
    QTest::qWait(500);
    ASSERT_TRUE(tela->DBGridBuscaP->isVisible());
    // visualRect answers in the viewport's coordinates, so the clicks go to the viewport and not
    // to the grid itself. Row 1 is the second product found, not the row a new search starts on.
    const QPoint ponto = tela->DBGridBuscaP->visualRect(tela->DBGridBuscaP->model()->index(1, 1)).center();
    QTest::mouseClick(tela->DBGridBuscaP->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(tela->DBGridBuscaP->viewport(), Qt::LeftButton, {}, ponto);
    EXPECT_EQ(tela->EdtProdutoP->text(), T("2*FEIJAO PRETO 1KG"));
    tela->EdtProdutoP->setText(T("FEIJAO"));
    QTest::qWait(500); // the search after the pause (a pending one runs again at Enter, from the first row)
    ASSERT_TRUE(tela->DBGridBuscaP->isVisible());
    tela->EdtProdutoP->setFocus();
    // Enter sells the row the arrows chose.
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Down);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
    ASSERT_EQ(Itens(), 1);
    // Product 2 proves that the arrow's choice was sold: the text alone matches two products, and
    // the search starts on product 1.
    EXPECT_EQ(int(teste::Ler(direto, T("select ID_PRODUTO from VENDAS_DETALHE")).comoInteiro()), 2);
}

TEST_F(VendaNaTela, SetasSemAGradeAndamNosItens)
{
    Bipar(T("7890000000017"));
    Bipar(T("7891234567895"));
    ASSERT_EQ(Itens(), 2);
    auto& itens = venda->qryItem();
    ASSERT_EQ(itens.quantidade(), 2);
    // With the grid showing, the arrows would move the search instead, so this has to hold before
    // the keys below mean anything.
    EXPECT_FALSE(tela->DBGridBuscaP->isVisible());
    itens.irPara(1);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Up);
    EXPECT_EQ(itens.linhaAtual(), 0);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Down);
    EXPECT_EQ(itens.linhaAtual(), 1);
}

TEST_F(VendaNaTela, EnterVazioEF7LevamAVendaAoPagamento)
{
    Bipar(T("7890000000017"));
    ASSERT_EQ(Itens(), 1);
    // Read before the first hand-over, since both requests must carry this same sale.
    const qint64 v = venda->VendaCarregada();
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return); // an empty Enter is F7
    ASSERT_EQ(pagas.size(), 1u);
    EXPECT_EQ(pagas[0], v);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F7);
    ASSERT_EQ(pagas.size(), 2u);
    EXPECT_EQ(pagas[1], v);
}

// A scanned code shows its product's photo after the pause; a product without one, or photos
// turned off, leave the area empty.
TEST_F(VendaNaTela, PreviaMostraAFotoDoProduto)
{
    // A real PNG is encoded in memory because the preview has to decode the stored bytes; bytes
    // that are no image would leave the area empty and look like a missing photo.
    QImage vermelha(8, 8, QImage::Format_RGB32);
    vermelha.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    vermelha.save(&b, "PNG");
    {
        // The image goes in as a parameter, in a write transaction, and must be committed before
        // other connections can read it.
        db::Transacao tr(direto, db::OpcoesTransacao::Gravacao());
        tr.iniciar();
        db::Consulta q(tr, T("update PRODUTO set FOTO = :F where CODIGO = 1"));
        q.param(T("F"), png).executar();
        tr.commit();
    }
    auto* foto = tela->findChild<QLabel*>(T("Image2"));
    ASSERT_TRUE(foto);
    struct Caso {
        const char* exibir;
        const char* codigo;
        bool comFoto;
    };
    const Caso casos[] = {
        {"S", "7890000000017", true},
        {"S", "7890000000024", false}, // no photo stored
        {"N", "7890000000017", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.exibir << " " << c.codigo);
        teste::Executar(direto, T("update EMPRESA set EXIBIR_FOTO_PRODUTO = '%1' where CODIGO = 1").arg(T(c.exibir)));
        // qryEmpresa holds the company row as it was read, so the new setting counts only after
        // this refresh.
        Dados->qryEmpresa().atualizar();
        tela->EdtProdutoP->clear();
        // Otherwise the first case's picture could still be there when the second expects none.
        foto->clear();
        tela->EdtProdutoP->setFocus();
        QTest::keyClicks(tela->EdtProdutoP, T(c.codigo));
        QTest::qWait(600);
        EXPECT_EQ(!foto->pixmap().isNull(), c.comFoto);
    }
}

TEST_F(VendaNaTela, TeclasDosItensChegamAsAcoesDoItem)
{
    // Turned on for the Ctrl+U case, which asks for a new item price, and reread below before the
    // keys are pressed.
    teste::Executar(direto, T("update EMPRESA set ALTERA_PRECO_ITEM_KALVO = 'S' where CODIGO = 1"));
    Dados->qryEmpresa().atualizar();
    Bipar(T("7890000000017"));
    // ARROZ goes in last and becomes the current line, which is why the requests are expected to
    // name it and why Del removes product 3.
    Bipar(T("7891234567895"));
    ASSERT_EQ(Itens(), 2);
    struct Caso {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        const char* pedido;
    };
    const Caso casos[] = {
        {Qt::Key_D, Qt::ControlModifier, "desconto ARROZ TIPO 1 5KG"},
        {Qt::Key_U, Qt::ControlModifier, "preco ARROZ TIPO 1 5KG"},
        {Qt::Key_F11, Qt::NoModifier, "remocao"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pedido);
        // Cleared so a case cannot pass on what an earlier key asked.
        pedidos.clear();
        tela->EdtProdutoP->setFocus();
        QTest::keyClick(tela->EdtProdutoP, c.tecla, c.mod);
        // Looks for the request among whatever the key asked, so a further prompt would not fail
        // the case; the count after it shows that no line was lost.
        EXPECT_TRUE(pedidos.contains(T(c.pedido))) << pedidos.join(u'|').toStdString();
        EXPECT_EQ(Itens(), 2);
    }
    // Del in the empty product field deletes the current line after the question and the reason.
    pedidos.clear();
    tela->EdtProdutoP->setFocus();
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Delete);
    // Exact and in order: the question comes before the reason. The double says yes to both, so
    // the line is then deleted.
    EXPECT_EQ(pedidos, (QStringList{T("Confirmação"), T("motivo")}));
    EXPECT_EQ(int(teste::Ler(direto, T("select count(*) from VENDAS_DETALHE where ID_PRODUTO = 3")).comoInteiro()), 0);
}

TEST_F(VendaNaTela, CtrlIECtrlPAbremAsReimpressoesSobreATela)
{
    tela->EdtProdutoP->setFocus();
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_P, Qt::ControlModifier);
    // No "?" in the texts means that both hooks received this screen as the parent.
    EXPECT_EQ(reimpressoes, QStringList({T("nfce"), T("pedido")}));
}

TEST_F(VendaNaTela, CtrlShiftDAbreADevolucaoENaCopiaSoAvisa)
{
    tela->EdtProdutoP->setFocus();
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(reimpressoes, QStringList({T("devolucao")}));

    naCopia = true;
    QString visto;
    // keyClick does not return while a modal dialog is open, so this is queued first and fires
    // inside the dialog's own event loop. It gathers the label texts and cancels, which lets the
    // key press return.
    QTimer::singleShot(0, [&visto] {
        if (auto* d = qobject_cast<TFormDialogo*>(QApplication::activeModalWidget())) {
            for (QLabel* l : d->findChildren<QLabel*>())
                visto += l->text() + u'\n';
            d->Cancelar();
        }
    });
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    // Still the one entry from the first press: on the copy the hook is not called and the warning
    // takes its place.
    EXPECT_EQ(reimpressoes, QStringList({T("devolucao")}));
    EXPECT_TRUE(visto.contains(T("Sem o servidor não dá para fazer devolução"))) << visto.toStdString();
}

TEST_F(VendaNaTela, CtrlRAbreAsContasAReceberENaCopiaSoAvisa)
{
    tela->EdtProdutoP->setFocus();
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(reimpressoes, QStringList({T("receber")}));

    // From here the hook answers that this is the copy, so the key must end in the warning, which
    // the timer queued below reads and closes.
    naCopia = true;
    QString visto;
    QTimer::singleShot(0, [&visto] {
        if (auto* d = qobject_cast<TFormDialogo*>(QApplication::activeModalWidget())) {
            for (QLabel* l : d->findChildren<QLabel*>())
                visto += l->text() + u'\n';
            d->Cancelar();
        }
    });
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(reimpressoes, QStringList({T("receber")}));
    EXPECT_TRUE(visto.contains(T("Sem o servidor não dá para receber conta"))) << visto.toStdString();
}

TEST_F(VendaNaTela, BotaoDeIdentificarOClienteDizQueABuscaAindaNaoVeio)
{
    ASSERT_GT(venda->VendaCarregada(), 0);
    QString visto;
    // Queued before the click, because Click() stays inside the message until it is closed.
    QTimer::singleShot(0, [&visto] {
        if (auto* d = qobject_cast<TFormDialogo*>(QApplication::activeModalWidget())) {
            for (QLabel* l : d->findChildren<QLabel*>())
                visto += l->text() + u'\n';
            d->Cancelar();
        }
    });
    tela->btnConsCliFor->Click();
    EXPECT_TRUE(visto.contains(T("A busca de clientes e fornecedores ainda não está disponível neste caixa.")))
        << visto.toStdString();
    // Customer 1 is the seeded one; a higher number would mean that the button had set a customer
    // after all.
    EXPECT_EQ(int(teste::Ler(direto, T("select count(*) from VENDAS_MASTER where ID_CLIENTE > 1")).comoInteiro()), 0);
}

TEST_F(VendaNaTela, F4EscreveNoCampoSoADescricaoEscolhida)
{
    struct Caso {
        const char* antes;
        const char* resposta;
        const char* depois;
    };
    // The answer replaces the whole field, so FEI becomes the full description, while an empty
    // answer must leave 2*ARR as typed, quantity included.
    const Caso casos[] = {
        {"FEI", "FEIJAO PRETO 1KG", "FEIJAO PRETO 1KG"},
        {"2*ARR", "", "2*ARR"}, // closed without a choice
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.antes);
        tela->EdtProdutoP->setText(T(c.antes));
        respostaDaBusca = T(c.resposta);
        buscasAvancadas = 0;
        tela->EdtProdutoP->setFocus();
        QTest::keyClick(tela->EdtProdutoP, Qt::Key_F4);
        EXPECT_EQ(buscasAvancadas, 1);
        EXPECT_EQ(tela->EdtProdutoP->text(), T(c.depois));
        // The focus has to come back to the product field, so that the next Enter or scan lands
        // there.
        EXPECT_EQ(QApplication::focusWidget(), tela->EdtProdutoP);
    }
    EXPECT_EQ(Itens(), 0); // the answer is only text in the field
}

// Local mode as the screen asks it: no copy here unless the case says so; the relaunches asked.
struct ModoLocalDaTelaDuplo : IModoLocalDaTela {
    bool copiaDeCaixa = false;
    std::vector<bool> reaberturas;
    bool NaCopia() override { return false; }
    bool CopiaPermanente() override { return false; }
    bool CopiaDeCaixaDisponivel() override { return copiaDeCaixa; }
    bool PodeVenderNaCopia(QString&) override { return true; }
    int SituacaoDaVolta(bool, int& f, int& p) override { return f = p = 0; }
    bool ConferirVoltaAoServidor(QString&) override { return false; }
    void PedirVoltaAoServidor() override {}
    // Notes the mode asked for and reports success without relaunching anything, so the test
    // process goes on.
    bool ReabrirPrograma(bool naCopia) override { return reaberturas.push_back(naCopia), true; }
    void LerFilaDaCopia(TSincronizacaoLocal&) override {}
};

// The screen built with local mode, over a watchdog whose server stopped answering.
class VendaNaTelaSemServidor : public VendaNaTela {
protected:
    // Called by the base SetUp just before the screen is built, so the watchdog must reach the
    // no-server state within this method.
    void Configurar(TConfigTelaKalvo& config) override
    {
        TAmbienteSentinela a = teste::SentinelaQuieta();
        // The probe fails at once: the comma operator sets the error text and then yields false.
        a.Sondar = [](QString& erro) { return erro = T("sem resposta no teste"), false; };
        semServidor = std::make_unique<TSentinela>(a);
        semServidor->Iniciar({T("Server=srv-loja"), T("Port=3050"), T("Database=/d/l.fdb")}, T("CAIXA01"), T("kalvo"),
                             T("1.0.0.0"), T("10.0.0.5"), false);
        // The cycles are run by hand, so there is no waiting: espera is handed in and then
        // ignored. The test asserts the resulting state before it relies on it.
        for (int i = 0; i < 2; ++i) {
            int espera = 0;
            semServidor->Ciclo(espera);
        }
        // Takes the place of the base fixture's watchdog, which still exists but is not given to
        // this screen.
        config.sentinela = semServidor.get();
        config.modoLocal = &modo;
    }
    void TearDown() override
    {
        // The base destroys the screen first, whose config was given a raw pointer to this
        // watchdog; releasing the watchdog earlier would leave that pointer dangling.
        VendaNaTela::TearDown();
        semServidor.reset();
    }
    // Answers the program's message box with its last button (the question's yes), noting its texts.
    void ResponderAoAbrir()
    {
        // Repeats because the box opens at some point inside the key press, and a single shot
        // could fire too early. As a child of the screen, the timer also goes away if no box
        // appears.
        auto* t = new QTimer(tela.get());
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, t, [this, t] {
            auto* d = qobject_cast<TFormDialogo*>(QApplication::activeModalWidget());
            if (!d)
                return;
            QStringList textos;
            for (auto* l : d->findChildren<QLabel*>())
                textos << l->text();
            caixas << textos.join(u'|');
            // The timer is still inside its own timeout signal here, so it is deleted later and
            // not on the spot.
            t->deleteLater();
            // Buttons count from 0, so with two of them this picks index 1.
            d->Escolher(int(d->Botoes().size()) - 1);
        });
        t->start();
    }

    ModoLocalDaTelaDuplo modo;
    std::unique_ptr<TSentinela> semServidor;
    QStringList caixas;
};

TEST_F(VendaNaTelaSemServidor, BipeParaNaGuardaQueExplicaOuOfereceACopia)
{
    // In another state the scan could simply sell, and the cases would prove nothing about the
    // guard.
    ASSERT_EQ(semServidor->Ler().Estado, esSemServidor);
    ASSERT_TRUE(ligacao->Servidor());
    struct Caso {
        bool copiaDeCaixa;
        const char* caixa;
        std::vector<bool> reaberturas;
    };
    // Without a copy the box just explains and nothing is relaunched; with one, the last button
    // accepts and ReabrirPrograma(true) is noted.
    const Caso casos[] = {
        {false, "Assim que ele voltar, o caixa segue normalmente.", {}},
        {true, "Vender sem o servidor", {true}}, // chosen: the relaunch on the copy
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caixa);
        modo.copiaDeCaixa = c.copiaDeCaixa;
        modo.reaberturas.clear();
        caixas.clear();
        // Must come before Bipar, which does not return until the box is answered.
        ResponderAoAbrir();
        Bipar(T("7890000000017"));
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_TRUE(caixas[0].contains(T(c.caixa))) << caixas[0].toStdString();
        EXPECT_EQ(modo.reaberturas, c.reaberturas);
        // The scan is stopped either way: accepting the copy asks for a relaunch and does not sell
        // the item here.
        EXPECT_EQ(Itens(), 0);
    }
}

} // namespace
