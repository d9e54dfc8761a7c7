// The sale screen's keys offscreen: the form sees each key before its focused control.
#include "PastaDeTeste.h"
#include "SentinelaQuieta.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/TabelaMemoria.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uBuscaNaTela.h"
#include "sale/tela/uEnterDaLinha.h"
#include "sale/tela/uLinhaDeEntradaNaTela.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace kalvo;
using A = TAcaoDoTeclado;

namespace {

std::unique_ptr<db::TabelaMemoria> Tabela(const std::vector<std::pair<const char*, db::TipoCampo>>& campos)
{
    auto t = std::make_unique<db::TabelaMemoria>();
    for (const auto& [nome, tipo] : campos)
        t->adicionarCampo(QLatin1String(nome), tipo, tipo == db::TipoCampo::Decimal ? 15 : 60,
                          tipo == db::TipoCampo::Decimal ? -2 : 0);
    t->abrir();
    return t;
}

// The form with its notices recorded instead of shown.
class TelaGravada : public TFrmKalvo {
public:
    using TFrmKalvo::TFrmKalvo;
    void MostrarAviso(const QString& t, const QString& x) override { avisos << t + u':' + x; }
    void MostrarErro(const QString& t, const QString& x) override { avisos << t + u':' + x; }
    QStringList avisos;
};

class Teclas : public teste::PastaDeTeste {
protected:
    void SetUp() override
    {
        PastaDeTeste::SetUp();
        sentinela = std::make_unique<TSentinela>(teste::SentinelaQuieta(100000, QDateTime(QDate(2026, 12, 15), QTime(9, 0))));
        venda = Tabela({{"CODIGO", db::TipoCampo::Inteiro}, {"DESCONTO", db::TipoCampo::Decimal},
                        {"ACRESCIMO", db::TipoCampo::Decimal}, {"TOTAL", db::TipoCampo::Decimal}});
        itens = Tabela({{"ITEM", db::TipoCampo::Inteiro}, {"DESCRICAO_GRADE", db::TipoCampo::Texto},
                        {"QTD", db::TipoCampo::Real}, {"UNIDADE", db::TipoCampo::Texto},
                        {"PRECO", db::TipoCampo::Decimal}, {"TOTAL", db::TipoCampo::Decimal}});
        pesquisa = Tabela({{"DESCRICAO", db::TipoCampo::Texto}});
        TConfigTelaKalvo config;
        config.venda = venda.get();
        config.itens = itens.get();
        config.pesquisa = pesquisa.get();
        config.sentinela = sentinela.get();
        tela = std::make_unique<TelaGravada>(config);
        teclado = new TTecladoDoCaixa(*tela);
        for (A a : {A::Fechar, A::Espera, A::ExcluirItem, A::Finalizar, A::Opcoes})
            teclado->Ligar(a, [this, a] { feitas.push_back(a); });
        tela->resize(1366, 768);
        tela->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        tela.reset();
        PastaDeTeste::TearDown();
    }
    std::unique_ptr<TSentinela> sentinela;
    std::unique_ptr<db::TabelaMemoria> venda, itens, pesquisa;
    std::unique_ptr<TelaGravada> tela;
    TTecladoDoCaixa* teclado = nullptr;
    std::vector<A> feitas;
};

} // namespace

// Del deletes from an empty product field or an item grid; text in the field keeps the key for
// the field; without the register's actions nothing is deleted.
TEST_F(Teclas, DelSoNaGradeOuNoProdutoVazio)
{
    tela->activateWindow();
    tela->EdtProdutoP->setFocus();
    tela->EdtProdutoP->clear();
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Delete);
    EXPECT_EQ(feitas, std::vector<A>{A::ExcluirItem});

    feitas.clear();
    tela->EdtProdutoP->setText(QStringLiteral("789"));
    tela->EdtProdutoP->setCursorPosition(0);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Delete);
    EXPECT_TRUE(feitas.empty());
    EXPECT_EQ(tela->EdtProdutoP->text(), QStringLiteral("89")); // the field had the key

    tela->DBGridP->setFocus();
    QTest::keyClick(tela->DBGridP, Qt::Key_Delete);
    EXPECT_EQ(feitas, std::vector<A>{A::ExcluirItem});

    feitas.clear();
    tela->DefinirAcoesDoCaixaLiberadas(false);
    QTest::keyClick(tela->DBGridP, Qt::Key_Delete);
    tela->EdtProdutoP->clear();
    tela->EdtProdutoP->setFocus();
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Delete);
    EXPECT_TRUE(feitas.empty());
}

// Esc closes unless the search grid shows; F12 on the counter only holds the sale; a disabled
// F7 button keeps F7 from the payment hand-over.
TEST_F(Teclas, EscF12EF7)
{
    tela->EdtProdutoP->setFocus();
    tela->DBGridBuscaP->show();
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Escape);
    EXPECT_TRUE(feitas.empty());
    tela->DBGridBuscaP->hide();
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Escape);
    EXPECT_EQ(feitas, std::vector<A>{A::Fechar});

    feitas.clear();
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F12);
    EXPECT_EQ(feitas, std::vector<A>{A::Espera});

    feitas.clear();
    tela->btnFinaliza->setEnabled(false);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F7);
    EXPECT_TRUE(feitas.empty());
    tela->btnFinaliza->setEnabled(true);
    tela->btnFinaliza->hide(); // hidden but enabled still acts
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F7);
    EXPECT_EQ(feitas, std::vector<A>{A::Finalizar});
}

// Each seam key tells the operator, in Portuguese, that its action is not here yet; Ctrl+P goes
// past its action to the form's own map.
TEST_F(Teclas, CosturasMostramSeuTexto)
{
    TBandeirasDosAtalhos bandeiras = tela->Bandeiras();
    bandeiras.abrirMesa = bandeiras.atualizaMesa = bandeiras.transferirMesa = true;
    bandeiras.imprimirPedidos = bandeiras.imprimeItem = true;
    tela->DefinirBandeiras(bandeiras);
    struct Caso { int tecla; Qt::KeyboardModifiers mod; const char* titulo; };
    const Caso casos[] = {
        {Qt::Key_F3, Qt::NoModifier, "Vendedor"},          {Qt::Key_F4, Qt::NoModifier, "Busca Avançada"},
        {Qt::Key_F5, Qt::NoModifier, "Importar"},          {Qt::Key_L, Qt::ControlModifier, "Busca Preço"},
        {Qt::Key_C, Qt::ControlModifier, "Cadastrar cliente"}, {Qt::Key_P, Qt::ControlModifier, "Reimprimir Pedido"},
        {Qt::Key_I, Qt::ControlModifier, "Reimprimir NFCe"}, {Qt::Key_A, Qt::ControlModifier, "Abrir Gaveta"},
        {Qt::Key_R, Qt::ControlModifier, "Receber"},       {Qt::Key_T, Qt::ControlModifier, "Administrativo TEF"},
        {Qt::Key_N, Qt::ControlModifier, "Abrir Mesa"},    {Qt::Key_M, Qt::ControlModifier, "Atualiza Mesas"},
        {Qt::Key_B, Qt::ControlModifier, "Transferir Mesa"}, {Qt::Key_S, Qt::ControlModifier, "Imprimir Pedido"},
        {Qt::Key_E, Qt::ControlModifier, "Imprimir Item"},
        {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, "Devolução"},
    };
    tela->EdtProdutoP->setFocus();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo);
        tela->avisos.clear();
        tela->EdtProdutoP->clear();
        QTest::keyClick(tela->EdtProdutoP, Qt::Key(c.tecla), c.mod);
        ASSERT_EQ(tela->avisos.size(), 1);
        EXPECT_TRUE(tela->avisos.front().startsWith(QString::fromUtf8(c.titulo) + u':'));
        EXPECT_TRUE(tela->EdtProdutoP->text().isEmpty()); // no letter reached the field
    }
    EXPECT_TRUE(feitas.empty());

    // On the computer's copy the return is refused with its own text.
    teclado->naCopia = [] { return true; };
    tela->avisos.clear();
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(tela->avisos.size(), 1);
    EXPECT_TRUE(tela->avisos.front().contains(QStringLiteral("Sem o servidor não dá para fazer devolução")));
}

// A window over the screen keeps its keys.
TEST_F(Teclas, JanelaModalGuardaSuasTeclas)
{
    QDialog dialogo(tela.get());
    auto* campo = new QLineEdit(&dialogo);
    QTimer::singleShot(0, [&] {
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_F7);
        QTest::keyClick(campo, Qt::Key_Escape);
        dialogo.reject(); // in case Esc did not reach it
    });
    dialogo.exec();
    EXPECT_TRUE(feitas.empty());
}

namespace {

// The entry line on the form, its lookup finding every code and its insertion recorded.
class Linha : public Teclas {
protected:
    void Montar(bool rapido)
    {
        tela->AjustarCaixaRapido(rapido);
        TPassosDoEnter p;
        p.localizar = [](const QString&, const QString& e) { return TAchadoDoEnter{true, false, e}; };
        p.buscarDescricao = [](const QString&) { return true; };
        p.selecionar = [](const QString&) {};
        p.produto = [] { return TProdutoDoEnter{}; };
        p.inserir = [this](const QString& e) {
            inseridos << e;
            if (falhar)
                throw std::runtime_error("banco caiu");
        };
        p.finalizar = [this] { inseridos << QStringLiteral("F7"); };
        p.naoEncontrado = [] {};
        p.escolherGrade = p.pedirSerie = [] {};
        p.focarQuantidade = [this] { tela->edtQtdP->setFocus(); };
        enter = std::make_unique<TEnterDaLinha>(*tela, p, rapido);
        new TLinhaDeEntradaNaTela(*tela, *enter);
        tela->activateWindow();
        tela->EdtProdutoP->setFocus();
        QApplication::processEvents();
    }
    std::unique_ptr<TEnterDaLinha> enter;
    QStringList inseridos;
    bool falhar = false;
};

} // namespace

// Quick cash: Enter inserts and clears; an empty Enter hands over to payment.
TEST_F(Linha, CaixaRapidoInsereNoEnter)
{
    Montar(true);
    QTest::keyClicks(tela->EdtProdutoP, QStringLiteral("7891000100103"));
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
    EXPECT_EQ(inseridos, QStringList{QStringLiteral("7891000100103")});
    EXPECT_TRUE(tela->EdtProdutoP->text().isEmpty());
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Enter); // the keypad's Enter too
    EXPECT_EQ(inseridos.last(), QStringLiteral("F7"));
}

// Without quick cash Enter walks product, quantity and price, and the item enters on leaving
// the price field; the quantity and price fields keep out letters.
TEST_F(Linha, SemCaixaRapidoEntraAoSairDoPreco)
{
    Montar(false);
    QTest::keyClicks(tela->EdtProdutoP, QStringLiteral("7891000100103"));
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
    EXPECT_TRUE(inseridos.isEmpty());
    ASSERT_TRUE(tela->edtQtdP->hasFocus());
    tela->edtQtdP->clear();
    QTest::keyClicks(tela->edtQtdP, QStringLiteral("2a,5"));
    EXPECT_EQ(tela->edtQtdP->text(), QStringLiteral("2,5"));
    QTest::keyClick(tela->edtQtdP, Qt::Key_Return);
    ASSERT_TRUE(tela->edtPrecoP->hasFocus());
    QTest::keyClick(tela->edtPrecoP, Qt::Key_Return);
    EXPECT_EQ(inseridos, QStringList{QStringLiteral("7891000100103")});
    EXPECT_TRUE(tela->EdtProdutoP->hasFocus());
}

// A leading "*" takes no zero and its Enter does nothing; a failed insertion is shown and the
// line is clear for the next scan.
TEST_F(Linha, AsteriscoEFalhaNaInsercao)
{
    Montar(true);
    QTest::keyClicks(tela->EdtProdutoP, QStringLiteral("*05"));
    EXPECT_EQ(tela->EdtProdutoP->text(), QStringLiteral("*5"));
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
    EXPECT_TRUE(inseridos.isEmpty());

    falhar = true;
    tela->EdtProdutoP->clear();
    QTest::keyClicks(tela->EdtProdutoP, QStringLiteral("123"));
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
    EXPECT_EQ(inseridos, QStringList{QStringLiteral("123")});
    EXPECT_TRUE(tela->EdtProdutoP->text().isEmpty());
    ASSERT_EQ(tela->avisos.size(), 1);
    EXPECT_TRUE(tela->avisos.front().contains(QStringLiteral("banco caiu")));
}

// Typing in the counter's product field reaches the live search: the grid opens for a
// description, and the form's timer, once it ticks, runs one search for the last text.
TEST_F(Teclas, DigitarChegaABusca)
{
    TTimerDaBusca timer(tela.get());
    QStringList buscas;
    TPassosDaBusca p;
    p.pagina = [this] { return tela->PaginaAtiva(); };
    p.semServidor = [] { return false; };
    p.prever = [&](const QString& e) { buscas << QStringLiteral("previa ") + e; };
    p.buscarDescricao = [&](const QString& t) { buscas << QStringLiteral("descricao ") + t; };
    p.gradeDeBusca = [this](bool m) { tela->DBGridBuscaP->setVisible(m); };
    TBuscaAoDigitar busca(timer, p);
    LigarBuscaNaTela(*tela, busca, timer.Timer());
    tela->EdtProdutoP->setFocus();
    QTest::keyClicks(tela->EdtProdutoP, QStringLiteral("coca"));
    EXPECT_TRUE(tela->DBGridBuscaP->isVisible());
    EXPECT_TRUE(timer.Ativo());
    EXPECT_TRUE(buscas.isEmpty());
    for (int i = 0; i < 200 && timer.Ativo(); ++i)
        QTest::qWait(25);
    ASSERT_FALSE(timer.Ativo());
    EXPECT_EQ(buscas, (QStringList{QStringLiteral("previa coca"), QStringLiteral("descricao coca")}));
}
