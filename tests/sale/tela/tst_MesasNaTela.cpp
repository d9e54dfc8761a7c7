// The tables page of the real sale screen on a store database: opening a table by its card or by
// number with the name prompt, its sale found or made once (also while another terminal is making
// it), the re-total on click, Ctrl+M, freeing on conclusion, the refresh timer's setting.
#include "BancoDeTeste.h"
#include "CaixaDeTeste.h"
#include "ModuloDeTeste.h"
#include "SentinelaQuieta.h"
#include "data/services/uConjuntosDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uGradeDeCartoes.h"
#include "sale/tela/uMesasNaTela.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "sale/tela/uTimerDasMesas.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uMesasDaVenda.h"
#include "sale/uPassagemAoPagamento.h"
#include "sale/uVendaKalvo.h"
#include "shell/uDialogo.h"
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

using namespace kalvo;

namespace {

// Works the tables page with real clicks and keys, then checks the MESAS and VENDAS_MASTER rows
// through a second connection as well as the labels on screen. The fixture builds the form in
// restaurant mode, joins it to the sale record with TVendaNaTela and takes the TMesasNaTela under
// test from there. Prompts and notices are replaced by functions that record what was asked and
// take their answers from a list, so no dialog blocks a test. Payment is replaced by Pagamento,
// which marks the sale concluded in the database. The first test needs none of this and checks the
// card drawing rules alone.
QString T(const char* s) { return QString::fromUtf8(s); }

TEST(CartaoDaMesa, NomeFiguraECoresPeloEstado)
{
    struct Caso {
        const char* situacao;
        const char* nome;
        bool ocupada, mostraNome;
        TFiguraDaMesa figura;
    };
    // The name shows when the table is occupied and the name is not blank, and then no figure is
    // drawn. Two spaces count as blank: "O" with "  " gives the Ocupada figure.
    const Caso casos[] = {
        {"L", "", false, false, TFiguraDaMesa::Livre},
        {"L", "ANA", false, false, TFiguraDaMesa::Livre}, // a stale name never shows on a free table
        {"O", "ANA", true, true, TFiguraDaMesa::Nenhuma},
        {"O", "  ", true, false, TFiguraDaMesa::Ocupada},
        {"", "", true, false, TFiguraDaMesa::Ocupada}, // anything but "L" is occupied
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.situacao << "/" << c.nome);
        const TDesenhoDaMesa d = DesenhoDaMesa(T(c.situacao), T(c.nome));
        EXPECT_EQ(d.ocupada, c.ocupada);
        EXPECT_EQ(d.mostraNome, c.mostraNome);
        EXPECT_EQ(d.figura, c.figura);
        // The number's background follows the occupied state alone; the name has no part in it.
        EXPECT_EQ(d.fundoDoNumero, c.ocupada ? QColor(255, 243, 205) : QColor(209, 231, 221));
    }
}

struct Ponte : TTelaDeVendaRepassada {};

// The payment screen: concludes the sale it was given, as the operator would.
struct Pagamento : IFechaVenda {
    // Borrowed from the fixture, whose connection must stay open for as long as this object is
    // used.
    db::Conexao* direto;
    qint64 venda = 0;
    explicit Pagamento(db::Conexao* d) : direto(d) {}
    void AbrirVenda(qint64 v) override { venda = v; }
    void PrepararTela(bool, bool) override {}
    void Executar() override
    {
        // Written through the direct connection, so the application can learn of the new state
        // from the database and not from its own dataset.
        teste::Executar(*direto, QStringLiteral("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = %1").arg(venda));
    }
    // Reports a conclusion whatever happened before, so a payment given up by the operator is not
    // covered here.
    bool vFinalizou() const override { return true; }
};

class MesasNaTela : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // Table 1 and table 7 start free; table 3 starts occupied by VARANDA with no sale linked.
        // That is where the first count, "2 livres · 1 ocupadas", comes from.
        const char* base[] = {
            "insert into EMPRESA (CODIGO, FANTASIA) values (1, 'LOJA')",
            "insert into VENDAS_PARAMETROS (EMPRESA) values (1)",
            "insert into USUARIOS (CODIGO, LOGIN) values (10, 'ANA')",
            "insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR FINAL')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO) "
            "values (1, 1, 'CERVEJA', 'UN', 10, 60, 'S')",
            "insert into MESAS (CODIGO, SITUACAO) values (1, 'L')",
            "insert into MESAS (CODIGO, SITUACAO, NOME) values (3, 'O', 'VARANDA')",
            "insert into MESAS (CODIGO, SITUACAO) values (7, 'L')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        // The settings row carries this computer's name in lower case. It turns the name prompt on
        // and sets the refresh to 0 seconds, which leaves the timer off, so no reload happens in
        // the middle of a test.
        teste::Executar(direto, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, PEDE_NOME_MESA, "
                                               "SEGUNDOS_ATUALIZA_MESAS) values ('%1', 1, 'S', 0)")
                                    .arg(TDados::Getcomputer().toLower()));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, 4, 9, 10);
        // Set before the record and the form are built, so both come up with the module already in
        // restaurant mode.
        dados->FTIpoKalvo = kModoRestaurante;
        // The function captures this fixture and sits in shared bindings, so TearDown has to clear
        // it before the fixture is gone.
        LigacoesPassagem().CriarFechaVenda = [this] { return std::make_unique<Pagamento>(&direto); };
        venda = std::make_unique<TVendaKalvo>(ponte);
        sentinela = std::make_unique<TSentinela>(teste::SentinelaQuieta());
        busca = TVendaNaTela::CriarGradeDeBusca();
        TConfigTelaKalvo config;
        config.modo = kModoRestaurante;
        config.kalvo = false;
        config.restaurante = true;
        config.venda = &venda->qryVenda();
        config.itens = &venda->qryItem();
        config.pesquisa = busca.get();
        config.sentinela = sentinela.get();
        tela = std::make_unique<TFrmKalvo>(config);
        ponte.alvo = tela.get();
        tela->PageControl2->setCurrentWidget(tela->tabRestaurante);
        TBandeirasDosAtalhos b;
        // Turns on the shortcuts for opening, refreshing and transferring a table; the tests below
        // use the first two, as Ctrl+N and Ctrl+M.
        b.abrirMesa = b.atualizaMesa = b.transferirMesa = true;
        tela->DefinirBandeiras(b);
        auto* teclado = new TTecladoDoCaixa(*tela);
        ligacao = std::make_unique<TVendaNaTela>(*tela, *venda, *teclado, *busca);
        // Points into ligacao and is valid until ligacao is reset.
        mesas = &ligacao->Mesas();
        // Notes the question and its length limit before answering, so a cancelled prompt is
        // recorded too. An empty respostas list means the operator cancelled; otherwise answers
        // are taken from the front, in the order asked.
        mesas->pedirTexto = [this](const QString& titulo, const QString& pergunta, QString& valor, const TOpcoesPedirTexto& o) {
            perguntas << titulo + T(" | ") + o.destaque + T(" | ") + pergunta;
            tamanhos << o.tamanhoMaximo;
            if (respostas.isEmpty())
                return false; // cancelled
            valor = respostas.takeFirst();
            return true;
        };
        mesas->aviso = [this](const QString& titulo, const QString& texto) { avisos << titulo + T(" | ") + texto; };
        tela->resize(1366, 768);
        tela->show();
        // The tests aim mouse events at card positions, so the window has to be up and laid out
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        ligacao->Preparar();
        ligacao->AbrirVenda();
        // A start on another page would make the failures that follow misleading, so it stops the
        // test here.
        ASSERT_EQ(tela->PaginaAtiva(), TPaginaVenda::Mesas);
    }
    void TearDown() override
    {
        // Drops the payment binding, which captured this fixture.
        LigacoesPassagem() = {};
        ponte.alvo = nullptr;
        // ligacao was built on the form, the record and the search dataset, so it goes before all
        // three.
        ligacao.reset();
        tela.reset();
        busca.reset();
        venda.reset();
        sentinela.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    // "SITUACAO|NOME|FK_VENDA" as stored.
    QString Mesa(int codigo)
    {
        // A new read transaction for each call, so the answer reflects what has been committed by
        // then and not an earlier snapshot.
        db::Transacao tr(direto, db::OpcoesTransacao::Leitura());
        tr.iniciar();
        db::Consulta q(tr, T("select coalesce(SITUACAO, ''), coalesce(NOME, ''), coalesce(FK_VENDA, 0) from MESAS "
                             "where CODIGO = :M"));
        q.param(T("M"), codigo);
        q.executar();
        // A free table with no name and no sale reads "L||0"; table 1 opened for ANA with sale 12
        // would read "O|ANA|12".
        return q.campo(0).comoTexto().trimmed() + u'|' + q.campo(1).comoTexto() + u'|' + q.campo(2).comoTexto();
    }
    qint64 Numero(const QString& sql) { return teste::Ler(direto, sql).comoInteiro(); }
    qint64 VendasDaMesa(int mesa)
    {
        // Counts open sales, state 'X'; a concluded one, state 'F', is left out.
        return Numero(QStringLiteral("select count(*) from VENDAS_MASTER where FK_MESA = %1 and SITUACAO = 'X'").arg(mesa));
    }
    void Cartao(int mesa)
    {
        // A failed assertion in a helper returns from the helper only; the test itself goes on.
        ASSERT_TRUE(Dados->Conjuntos().qryMesas.localizar(T("CODIGO"), mesa));
    }
    // A hand on the card: the press makes it current, the second click opens it.
    void DuploClique(int mesa)
    {
        auto& m = Dados->Conjuntos().qryMesas;
        ASSERT_TRUE(m.localizar(T("CODIGO"), mesa));
        // Cards are numbered from the first one on the page, so row 7 on a page starting at row 5
        // is card 2. The table must be on the page being shown.
        const int i = m.linhaAtual() - tela->DBCtrlGrid1->PrimeiroDaPagina();
        const QPoint p = tela->DBCtrlGrid1->Cartao(i).center();
        QTest::mouseClick(tela->DBCtrlGrid1, Qt::LeftButton, {}, p);
        QTest::mouseDClick(tela->DBCtrlGrid1, Qt::LeftButton, {}, p);
    }
    void VendaNaMesa(qint64 codigo, int mesa, int caixa, const char* subtotal)
    {
        // %4 appears twice, so one value fills both SUBTOTAL and TOTAL. It is passed as text to
        // reach the SQL with its decimals exactly as written.
        teste::Executar(direto, QStringLiteral("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, FK_MESA, FK_CAIXA, "
                                               "SUBTOTAL, TOTAL, TIPO, TELA) values (%1, 1, 'X', %2, %3, %4, %4, 'R', "
                                               "'RESTAURANTE')")
                                    .arg(codigo)
                                    .arg(mesa)
                                    .arg(caixa)
                                    .arg(T(subtotal)));
    }
    QString Rotulo(const char* nome) { return tela->findChild<QLabel*>(T(nome))->text(); }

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
    TMesasNaTela* mesas = nullptr;
    // perguntas, avisos and tamanhos collect what the page asked or said; respostas holds the
    // answers still to be given.
    QStringList perguntas, respostas, avisos;
    QList<int> tamanhos;
};

TEST_F(MesasNaTela, DuploCliqueNaMesaLivrePedeONomeEAbreAVenda)
{
    EXPECT_EQ(Rotulo("rotContaMesas"), T("2 livres · 1 ocupadas"));
    // Cancelling the prompt leaves the table free and makes no sale.
    DuploClique(1);
    // No answer was queued, so the prompt came back cancelled; exactly one question shows it was
    // not asked again.
    ASSERT_EQ(perguntas.size(), 1);
    EXPECT_EQ(perguntas[0], T("Abrir mesa | Nome para identificar a mesa | Quem está na mesa 001? O nome aparece no "
                              "cartão da mesa até ela ser liberada."));
    EXPECT_EQ(tamanhos[0], 25);
    EXPECT_EQ(Mesa(1), T("L||0"));
    EXPECT_EQ(VendasDaMesa(1), 0);
    EXPECT_FALSE(tela->PainelHabilitado());

    // The spaces around the name must be gone when it is stored: the row reads ANA.
    respostas << T("  ANA  ");
    DuploClique(1);
    const qint64 v = venda->VendaCarregada();
    ASSERT_GT(v, 0);
    EXPECT_EQ(Mesa(1), T("O|ANA|%1").arg(v));
    EXPECT_EQ(VendasDaMesa(1), 1);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from VENDAS_MASTER where CODIGO = %1 and TIPO = 'R'").arg(v)), 1);
    EXPECT_TRUE(tela->PainelHabilitado());
    EXPECT_EQ(tela->findChild<QWidget*>(T("pnlPilulaMesa"))->accessibleName(), T("OCUPADA"));
    EXPECT_EQ(Rotulo("rotDicaMesa"), T("ANA  ·  F7 fecha a conta  ·  Ctrl+B transfere"));
    EXPECT_EQ(Rotulo("rotContaMesas"), T("1 livres · 2 ocupadas"));

    // Opened again by double click: no prompt, its name and its sale stay.
    perguntas.clear();
    // No answer is queued now, so a prompt would be recorded and cancelled; the empty list proves
    // none appeared.
    DuploClique(1);
    EXPECT_TRUE(perguntas.isEmpty());
    EXPECT_EQ(venda->VendaCarregada(), v);
    EXPECT_EQ(Mesa(1), T("O|ANA|%1").arg(v));
    EXPECT_EQ(VendasDaMesa(1), 1);
}

TEST_F(MesasNaTela, SemPedirNomeEMesaOcupadaSemVendaGanhaUmaSo)
{
    // Changed after the module and the screen are already up, so the setting has to be read when
    // the table is opened.
    teste::Executar(direto, T("update VENDAS_TERMINAIS set PEDE_NOME_MESA = 'N'"));
    DuploClique(7);
    EXPECT_TRUE(perguntas.isEmpty());
    ASSERT_GT(venda->VendaCarregada(), 0);
    EXPECT_EQ(Mesa(7), T("O||%1").arg(venda->VendaCarregada()));

    // VARANDA is occupied with no sale: the click makes one, keeping the name; the next finds it.
    Cartao(3);
    mesas->ImgOcupadoClick();
    const qint64 v = venda->VendaCarregada();
    ASSERT_GT(v, 0);
    // The same table is entered twice more, by the click handler and by double click; both must
    // come back to the first sale.
    mesas->ImgOcupadoClick();
    DuploClique(3);
    EXPECT_EQ(venda->VendaCarregada(), v);
    EXPECT_EQ(VendasDaMesa(3), 1);
    EXPECT_EQ(Mesa(3), T("O|VARANDA|%1").arg(v));
    EXPECT_EQ(Rotulo("rotDicaMesa"), T("VARANDA  ·  F7 fecha a conta  ·  Ctrl+B transfere"));
}

TEST_F(MesasNaTela, CtrlNAbrePeloNumero)
{
    struct Caso {
        const char* digitado;
        const char* aviso; // empty: opened
    };
    // Table 3 is occupied and 99 does not exist, so each gives its own notice. 0 is dropped
    // without a word and 7 opens.
    const Caso casos[] = {
        {"3", "Abrir mesa | A mesa 3 já está ocupada. Clique nela na lista para continuar o pedido."},
        {"99", "Abrir mesa | Não existe mesa com o número 99."},
        {"0", ""}, // not a table: nothing
        {"7", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        avisos.clear();
        perguntas.clear();
        // Queues the number and then the name. Assigning replaces the whole list, so a BIA left
        // unused by a refused number cannot answer the next case.
        respostas = {T(c.digitado), T("BIA")};
        QTest::keyClick(tela->DBCtrlGrid1, Qt::Key_N, Qt::ControlModifier);
        ASSERT_FALSE(perguntas.isEmpty());
        EXPECT_TRUE(perguntas[0].startsWith(T("Abrir mesa | Número da mesa | Digite o número da mesa que vai ser aberta.")));
        EXPECT_EQ(avisos.join(T("/")), T(c.aviso));
    }
    // The refused attempt left table 3 with its name and still without a sale.
    EXPECT_EQ(Mesa(3), T("O|VARANDA|0"));
    ASSERT_GT(venda->VendaCarregada(), 0);
    EXPECT_EQ(Mesa(7), T("O|BIA|%1").arg(venda->VendaCarregada()));
    EXPECT_EQ(VendasDaMesa(7), 1);
    EXPECT_EQ(Mesa(1), T("L||0"));
}

// The table's sale is found whatever register opened it, and a stored subtotal off its items by a
// cent is rewritten when the table is clicked.
TEST_F(MesasNaTela, CliqueAchaAVendaDeOutroCaixaERefazOTotal)
{
    // Register 77 opened this sale, while the module runs as register 4. Its subtotal of 10.00 is
    // one cent below its single line of 10.01.
    VendaNaMesa(900, 3, 77, "10.00");
    teste::Executar(direto, T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, FK_MESA, ID_PRODUTO, ITEM, QTD, PRECO, "
                              "VALOR_ITEM, TOTAL, SITUACAO) values (1, 900, 3, 1, 1, 1, 10.01, 10.01, 10.01, 'X')"));
    Cartao(3);
    mesas->ImgOcupadoClick();
    // The click must load sale 900 itself; the count after it shows that no second one was made
    // for this register.
    EXPECT_EQ(venda->VendaCarregada(), 900);
    EXPECT_EQ(VendasDaMesa(3), 1);
    EXPECT_EQ(teste::Ler(direto, T("select SUBTOTAL from VENDAS_MASTER where CODIGO = 900")).comoMoeda().ToString(),
              T("10,01"));
}

// Another terminal won the table and is making its sale: this one, clicking in that gap, waits
// for it and loads it instead of making a second sale.
TEST_F(MesasNaTela, CliqueEnquantoOutroCaixaFazAVendaNaoFazOutra)
{
    teste::Executar(direto, T("update MESAS set SITUACAO = 'O', NOME = 'ANA' where CODIGO = 7"));
    // Reloads the page so that the table is already occupied on this screen before the other
    // terminal starts.
    mesas->AtualizarMesas();
    // Shared by both threads, hence atomic. falha is a plain string and is read after the join.
    std::atomic<bool> reservada{false};
    QString falha;
    std::thread outro([&] {
        try {
            // The other terminal has a connection and a transaction of its own, so its work stays
            // unseen until it commits.
            db::Conexao b;
            b.conectar(banco->parametros());
            db::Transacao tb(b, db::OpcoesTransacao::Gravacao());
            tb.iniciar();
            if (!ReservarMesa(tb, 7))
                throw std::runtime_error("sem a mesa");
            db::Consulta ins(tb, T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, FK_MESA, FK_CAIXA, TIPO, "
                                   "TELA) values (500, 1, 'X', 7, 2, 'R', 'RESTAURANTE')"));
            ins.executar();
            // Raised after the insert but before the commit, so the click below falls while the
            // sale exists and is not yet visible.
            reservada = true;
            // Holds the transaction open for 400 ms to give the click time to arrive inside the
            // gap.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            LigarVendaNaMesa(tb, 7, 500);
            tb.commit();
        } catch (const std::exception& e) {
            // An exception leaving the thread would end the whole program, so it is kept as text.
            // The flag is raised here too, or the waiting loop would never finish.
            falha = QString::fromUtf8(e.what());
            reservada = true;
        }
    });
    while (!reservada)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Cartao(7);
    mesas->ImgOcupadoClick();
    // Joined before the next assertion: returning from the test with the thread still joinable
    // would end the program.
    outro.join();
    ASSERT_TRUE(falha.isEmpty()) << falha.toStdString();
    EXPECT_EQ(venda->VendaCarregada(), 500);
    // Counts every sale of the table in whatever state, so a second one could not hide behind a
    // different SITUACAO.
    EXPECT_EQ(Numero(T("select count(*) from VENDAS_MASTER where FK_MESA = 7")), 1);
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(T("/")).toStdString();
}

TEST_F(MesasNaTela, CtrlMRecarregaMantendoAMesaAtual)
{
    // Makes table 3 current; the two updates that follow happen behind the screen's back, on the
    // direct connection.
    Cartao(3);
    teste::Executar(direto, T("update MESAS set NOME = 'SACADA' where CODIGO = 3"));
    teste::Executar(direto, T("update MESAS set SITUACAO = 'O' where CODIGO = 1"));
    QTest::keyClick(tela->DBCtrlGrid1, Qt::Key_M, Qt::ControlModifier);
    auto& m = Dados->Conjuntos().qryMesas;
    // The reload must return to table 3 by itself, since nothing here moves the dataset again.
    EXPECT_EQ(m.campo(T("CODIGO")).comoInteiro(), 3);
    EXPECT_EQ(m.campo(T("NOME")).comoTexto(), T("SACADA"));
    // Table 1 has just become occupied and joins table 3, which leaves table 7 as the free one.
    EXPECT_EQ(Rotulo("rotContaMesas"), T("1 livres · 2 ocupadas"));
    EXPECT_EQ(Rotulo("rotDicaMesa"), T("SACADA  ·  F7 fecha a conta  ·  Ctrl+B transfere"));
}

TEST_F(MesasNaTela, ConclusaoLiberaAMesa)
{
    respostas << T("ANA");
    DuploClique(1);
    const qint64 v = venda->VendaCarregada();
    ASSERT_GT(v, 0);
    // Gives the sale one line worth 10 before the payment is called.
    teste::Executar(direto, QStringLiteral("insert into VENDAS_DETALHE (CODIGO, FKVENDA, FK_MESA, ID_PRODUTO, ITEM, QTD, "
                                           "PRECO, VALOR_ITEM, TOTAL, SITUACAO) values (1, %1, 1, 1, 1, 1, 10, 10, 10, 'X')")
                                .arg(v));
    // F7 goes to the restaurant product field and leads to Pagamento, whose Executar writes the
    // 'F' checked next.
    QTest::keyClick(tela->edtProdutoR, Qt::Key_F7);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from VENDAS_MASTER where CODIGO = %1 and SITUACAO = 'F'").arg(v)), 1);
    const QString m = Mesa(1);
    // Fixes the state and the cleared name; the sale field is then compared only with the
    // concluded sale.
    EXPECT_TRUE(m.startsWith(T("L||"))) << m.toStdString();
    EXPECT_NE(m, T("L||%1").arg(v)); // the concluded sale is no longer the table's
    EXPECT_FALSE(tela->PainelHabilitado());
}

TEST_F(MesasNaTela, AtualizacaoAutomaticaPeloTerminal)
{
    struct Caso {
        int segundos, intervaloMs;
        bool ligado;
    };
    // Settings under five seconds are raised to it, so 2 gives 5000 ms, while 12 gives 12000 ms. 0
    // turns the timer off, and its interval is not checked.
    const Caso casos[] = {{2, 5000, true}, {12, 12000, true}, {0, 0, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.segundos);
        teste::Executar(direto, QStringLiteral("update VENDAS_TERMINAIS set SEGUNDOS_ATUALIZA_MESAS = %1").arg(c.segundos));
        // Ends the module's current transaction, so its next read can see the value just written
        // on the other connection.
        Dados->ComitarConexao();
        mesas->ConfigurarAtualizacaoDasMesas();
        EXPECT_EQ(mesas->Timer().Timer().isActive(), c.ligado);
        if (c.ligado) {
            EXPECT_EQ(mesas->Timer().Timer().interval(), c.intervaloMs);
        }
    }
}

} // namespace
