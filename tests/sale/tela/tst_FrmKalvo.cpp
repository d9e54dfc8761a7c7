// The sale screen's form offscreen: its look, its live displays and its grids.
#include "PastaDeTeste.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/ModeloDados.h"
#include "platform/db/TabelaMemoria.h"
#include "sale/tela/uColunasDaVenda.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uGradeDeCartoes.h"
#include "sale/tela/uMostradoresDaVenda.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/uRelatorioExcecao.h"
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace kalvo;

namespace {

// Fake surroundings for the watchdog, steered by two plain fields: the clock moves only when tick
// does, and responde decides whether a probe succeeds. The callbacks keep a pointer to this
// object, so it must stay at its address and outlive the TSentinela built from them; Tela declares
// it first for that.
struct Mundo {
    quint64 tick = 100000;
    bool responde = true;
    TAmbienteSentinela ambiente()
    {
        TAmbienteSentinela a;
        a.Tick = [this] { return tick; };
        // The wall clock is derived from the same tick, so both times advance together: the
        // initial 100000 ms gives 09:01:40.
        a.Agora = [this] { return QDateTime(QDate(2026, 12, 15), QTime(9, 0)).addMSecs(qint64(tick)); };
        a.Bater = [](const QString&, int, int) { return mqBanco; };
        // A probe costs 100 ms of fake time whether it succeeds or fails, and erro is written only
        // on failure.
        a.Sondar = [this](QString& erro) {
            tick += 100;
            if (!responde)
                erro = QStringLiteral("falhou no teste");
            return responde;
        };
        a.LerDescricao = [](TConfigConexao&) { return false; };
        a.Painel = false;
        return a;
    }
};

// Returns an already open in-memory table whose fields keep the order of the list, which is why
// the tests can address them by position with campo(0), campo(1) and so on. The fields are added
// before abrir.
std::unique_ptr<db::TabelaMemoria> Tabela(const std::vector<std::pair<const char*, db::TipoCampo>>& campos)
{
    auto t = std::make_unique<db::TabelaMemoria>();
    for (const auto& [nome, tipo] : campos)
        t->adicionarCampo(QLatin1String(nome), tipo, tipo == db::TipoCampo::Decimal ? 15 : 60,
                          tipo == db::TipoCampo::Decimal ? -2 : 0);
    t->abrir();
    return t;
}

// The darkest channel of any pixel in the rectangle (255 for a blank one).
int MaisEscuro(const QImage& img, const QRect& r)
{
    // The rectangle is clipped to the image, so one lying wholly outside also reads 255. A strong
    // colour counts as dark through its lowest channel: 0x0D6EFD reads 0x0D, not something
    // mid-range.
    int m = 255;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QColor c = img.pixelColor(x, y);
            m = std::min({m, c.red(), c.green(), c.blue()});
        }
    return m;
}

// Pixels clearly green (text of a promoted row).
int Verdes(const QImage& img, const QRect& r)
{
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The comparison adds 0 or 1. Greys never count, their channels being equal; 0x198754
            // does, with green 135 above 25 + 40 and above 84 + 20. The margins keep faintly
            // tinted edges of ordinary text out of the count.
            n += c.green() > c.red() + 40 && c.green() > c.blue() + 20;
        }
    return n;
}

// Fixture holding the tables, the watchdog and the configuration. SetUp leaves the form unbuilt,
// so a test can still change config or fill the tables and then call Abrir; whatever must
// influence the building has to be set before that call.
class Tela : public teste::PastaDeTeste {
protected:
    void SetUp() override
    {
        PastaDeTeste::SetUp();
        // The glyph font is forced off so captions do not depend on the fonts of the machine;
        // TearDown hands back std::nullopt so the choice does not carry over to the next test.
        ForcarFonteGlifos(false);
        sentinela = std::make_unique<TSentinela>(mundo.ambiente());
        sentinela->Iniciar({QStringLiteral("Server=srv-loja"), QStringLiteral("Port=3050"), QStringLiteral("Database=/d/l.fdb")},
                           QStringLiteral("CAIXA01"), QStringLiteral("kalvo"), QStringLiteral("1.0.0.0"),
                           QStringLiteral("10.0.0.5"), false);
        venda = Tabela({{"CODIGO", db::TipoCampo::Inteiro}, {"DESCONTO", db::TipoCampo::Decimal},
                        {"ACRESCIMO", db::TipoCampo::Decimal}, {"TOTAL", db::TipoCampo::Decimal}});
        itens = Tabela({{"ITEM", db::TipoCampo::Inteiro}, {"DESCRICAO_GRADE", db::TipoCampo::Texto},
                        {"QTD", db::TipoCampo::Real}, {"UNIDADE", db::TipoCampo::Texto},
                        {"PRECO", db::TipoCampo::Decimal}, {"TOTAL", db::TipoCampo::Decimal},
                        {"OBSERVACAO", db::TipoCampo::Texto}, {"EMPROMO", db::TipoCampo::Texto}});
        pesquisa = Tabela({{"DESCRICAO", db::TipoCampo::Texto}, {"INICIO_PROMOCAO", db::TipoCampo::Data},
                           {"FIM_PROMOCAO", db::TipoCampo::Data}});
        // The configuration holds bare pointers; ownership stays with the fixture's unique_ptr
        // members.
        config.venda = venda.get();
        config.itens = itens.get();
        config.pesquisa = pesquisa.get();
        config.sentinela = sentinela.get();
    }
    void TearDown() override
    {
        // The form goes first, while the tables and the watchdog it was given are still alive.
        tela.reset();
        ForcarFonteGlifos(std::nullopt);
        PastaDeTeste::TearDown();
    }
    TFrmKalvo& Abrir()
    {
        // The assignment constructs the new form before destroying the one already in tela. A test
        // that opens twice therefore calls tela.reset() first, so that two forms never coexist.
        tela = std::make_unique<TFrmKalvo>(config);
        tela->resize(1366, 768);
        tela->show();
        // Showing and resizing leave work in the event queue; it is run here so that geometry and
        // visibility are settled when the test reads them.
        QApplication::processEvents();
        return *tela;
    }
    void Venda(const char* desconto, const char* acrescimo, const char* total)
    {
        venda->acrescentar();
        venda->campo(0).definir(7);
        venda->campo(1).definirMoeda(Currency::FromDouble(QByteArray(desconto).toDouble()));
        venda->campo(2).definirMoeda(Currency::FromDouble(QByteArray(acrescimo).toDouble()));
        venda->campo(3).definirMoeda(Currency::FromDouble(QByteArray(total).toDouble()));
        venda->gravar();
    }
    void Item(int n, const char* descricao, double qtd, QVariant preco, const char* obs = "", const char* promo = "N")
    {
        itens->acrescentar();
        itens->campo(0).definir(n);
        itens->campo(1).definir(QString::fromUtf8(descricao));
        itens->campo(2).definir(qtd);
        itens->campo(3).definir(QStringLiteral("UN"));
        itens->campo(4).definir(preco);
        // The line total is price times quantity, but a null price gives a null total rather than
        // zero.
        itens->campo(5).definir(preco.isNull() ? QVariant() : QVariant(preco.toDouble() * qtd));
        itens->campo(6).definir(QString::fromUtf8(obs));
        itens->campo(7).definir(QString::fromLatin1(promo));
        itens->gravar();
    }
    // Looks a child up by object name and type at any depth; it returns null when either does not
    // match, and needs an open form.
    template <class T> T* Filho(const char* nome) { return tela->findChild<T*>(QLatin1String(nome)); }
    QImage Imagem(QWidget* w)
    {
        // Pending layout and data changes are handled before the grab, so the picture shows the
        // state the test has just set.
        QApplication::processEvents();
        return w->grab().toImage();
    }

    // The order of these members matters, since they are destroyed from last to first: form,
    // configuration, tables, watchdog and finally the clock the watchdog reads.
    Mundo mundo;
    std::unique_ptr<TSentinela> sentinela;
    std::unique_ptr<db::TabelaMemoria> venda, itens, pesquisa;
    TConfigTelaKalvo config;
    std::unique_ptr<TFrmKalvo> tela;
};

} // namespace

TEST_F(Tela, RodapeNaOrdemComF7ADireitaEmQualquerLargura)
{
    Abrir();
    // This is the order on screen, not numeric order: Ctrl+D stands between F5 and F8, and F6 and
    // F7 close the row.
    const QStringList esperado = {"F1", "F2", "F3", "F4", "F5", "Ctrl+D", "F8", "F9", "F10", "F12", "F6", "F7"};
    auto* rodape = Filho<QWidget>("pnlRodape");
    ASSERT_TRUE(rodape);
    for (int largura : {1600, 1366}) {
        SCOPED_TRACE(largura);
        tela->resize(largura, 768);
        QApplication::processEvents();
        std::vector<TBotaoKalvo*> botoes;
        // isHidden looks at the button's own flag, so buttons hidden on purpose drop out of the
        // comparison.
        for (auto* b : rodape->findChildren<TBotaoKalvo*>(Qt::FindDirectChildrenOnly))
            if (!b->isHidden())
                botoes.push_back(b);
        // findChildren does not promise left-to-right order, so the buttons are sorted by their x
        // before the keys are read.
        std::sort(botoes.begin(), botoes.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        QStringList teclas;
        for (auto* b : botoes)
            teclas << b->Tecla();
        EXPECT_EQ(teclas, esperado);
        ASSERT_FALSE(botoes.empty());
        // The rightmost button must end within 20 pixels of the footer's edge: in a footer 1366
        // wide, its last column is at 1346 or beyond.
        EXPECT_GE(botoes.back()->geometry().right(), rodape->width() - 20);
    }
    // F11 stays reachable but never shows.
    EXPECT_TRUE(tela->btnRemoveProduto);
    EXPECT_FALSE(tela->btnRemoveProduto->isVisible());
}

namespace {

// The x of each named cell within the line, in the order given (-1 for a hidden one).
std::vector<int> Posicoes(QWidget* linha, const std::vector<const char*>& nomes)
{
    std::vector<int> xs;
    for (const char* n : nomes) {
        auto* c = linha->findChild<QWidget*>(QLatin1String(n));
        // Coordinates are mapped to the line, so cells sitting inside different inner containers
        // can still be compared. A name that is not found gives -1 just like a hidden cell.
        xs.push_back(c && c->isVisible() ? c->mapTo(linha, QPoint(0, 0)).x() : -1);
    }
    return xs;
}

// True for visible cells in strictly rising order: {8, 300, 420} passes, {8, -1, 420} fails on the
// hidden cell, and {8, 300, 300} fails because adjacent_find catches the equal pair that is_sorted
// lets through.
bool Crescente(const std::vector<int>& xs)
{
    return std::all_of(xs.begin(), xs.end(), [](int x) { return x >= 0; }) && std::is_sorted(xs.begin(), xs.end()) &&
           std::adjacent_find(xs.begin(), xs.end()) == xs.end();
}

} // namespace

TEST_F(Tela, CelulasDasLinhasDeEntradaDaEsquerdaParaADireita)
{
    // The mode and the restaurant flag are set before the form is built because the loop below
    // visits the table and delivery pages as well as the counter one.
    config.modo = QStringLiteral("DELIVERY");
    config.restaurante = true;
    Abrir();
    struct Linha {
        const char *pagina, *linha;
        std::vector<const char*> celulas;
    };
    const Linha linhas[] = {
        {"TabKalvo", "pn_prod", {"pnlCelProduto", "pnlCelQtd", "pnlCelPreco", "pnlCelTotalItem"}},
        {"tabRestaurante", "pnlLinhaItemMesa", {"pnlCelObsR", "pnlCelQtdR", "pnlCelPrecoR", "pnlCelTotalR"}},
        {"tabDelivery", "pnlLinhaItemDelivery", {"pnlCelObsD", "pnlCelQtdD", "pnlCelPrecoD", "pnlCelTotalD"}},
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.linha);
        // The page has to be the current one: on any other page the cells are not visible and
        // Posicoes would answer -1 for them.
        tela->PageControl2->setCurrentWidget(Filho<QWidget>(l.pagina));
        QApplication::processEvents();
        auto* linha = Filho<QWidget>(l.linha);
        ASSERT_TRUE(linha);
        const std::vector<int> xs = Posicoes(linha, l.celulas);
        EXPECT_TRUE(Crescente(xs)) << ::testing::PrintToString(xs);
        // The last cell closes the line at its right padding.
        auto* ultima = linha->findChild<QWidget*>(QLatin1String(l.celulas.back()));
        // Mapping the point at x = width gives the column just after the cell, so the cell must
        // leave exactly 8 free pixels at the end of the line.
        EXPECT_EQ(ultima->mapTo(linha, QPoint(ultima->width(), 0)).x(), linha->width() - 8);
    }

    // Quick cash swaps the three value cells for the preview and back, at another width too.
    tela->PageControl2->setCurrentWidget(tela->TabKalvo);
    auto* linha = Filho<QWidget>("pn_prod");
    tela->AjustarCaixaRapido(true);
    QApplication::processEvents();
    EXPECT_TRUE(Crescente(Posicoes(linha, {"pnlCelProduto", "pnlCelCandidato"})));
    EXPECT_EQ(Posicoes(linha, {"pnlCelQtd"}), std::vector<int>{-1});
    // The width changes while the value cells are hidden, so their return also proves that they
    // take their places in a line that was resized without them.
    tela->resize(1100, 768);
    QApplication::processEvents();
    tela->AjustarCaixaRapido(false);
    QApplication::processEvents();
    const std::vector<int> xs = Posicoes(linha, {"pnlCelProduto", "pnlCelQtd", "pnlCelPreco", "pnlCelTotalItem"});
    EXPECT_TRUE(Crescente(xs)) << ::testing::PrintToString(xs);
    EXPECT_EQ(Posicoes(linha, {"pnlCelCandidato"}), std::vector<int>{-1});
}

TEST_F(Tela, AbasPeloModoDoTerminal)
{
    // With the default configuration only the counter page is in use.
    Abrir();
    EXPECT_FALSE(Filho<QWidget>("abasModo")); // one working tab: no strip
    EXPECT_EQ(tela->PaginaAtiva(), TPaginaVenda::Caixa);
    // The first form is dropped before the configuration changes and the second is built.
    tela.reset();
    config.modo = QStringLiteral("DELIVERY");
    config.kalvo = true;
    config.restaurante = true;
    Abrir();
    auto* abas = Filho<TAbasBS>("abasModo");
    ASSERT_TRUE(abas);
    EXPECT_EQ(abas->Itens(), (QStringList{"Caixa", "Mesas", "Delivery"}));
    // The terminal's mode picks the starting tab: DELIVERY opens on index 2, not on the first one.
    EXPECT_EQ(abas->Indice(), 2);
    EXPECT_EQ(tela->PaginaAtiva(), TPaginaVenda::Delivery);
    // The tab widget's own bar stays hidden; pages are chosen through the strip, as the change to
    // index 1 below shows.
    EXPECT_FALSE(tela->PageControl2->tabBar()->isVisible());
    abas->SetIndice(1);
    EXPECT_EQ(tela->PaginaAtiva(), TPaginaVenda::Mesas);
}

TEST_F(Tela, PilulaDoServidorPeloVigia)
{
    Abrir();
    auto* pilula = Filho<TPainelBS>("pnlServidor");
    ASSERT_TRUE(pilula);
    // One round of the watchdog in fake time: set the server's answer, run Ciclo, advance the
    // clock by the wait it asked for, then call Tique and let the events reach the form. A failed
    // ASSERT in here leaves only the lambda, not the test.
    const auto ciclo = [this](bool responde) {
        mundo.responde = responde;
        int espera = 0;
        ASSERT_TRUE(sentinela->Ciclo(espera));
        mundo.tick += quint64(espera);
        sentinela->Tique();
        QApplication::processEvents();
    };
    ciclo(true);
    const TLeituraServidor ok = sentinela->Ler();
    ASSERT_EQ(ok.Estado, esConectado);
    // The expectations come from the same reading the pill displays, so the test does not fix the
    // wording; an empty state text means the pill is hidden.
    EXPECT_EQ(pilula->isVisible(), !TextoDoEstadoServidor(ok).isEmpty());
    EXPECT_EQ(pilula->toolTip(), ExplicacaoDoEstadoServidor(ok));
    // Two failing rounds are run before the reading is required to be esSemServidor.
    ciclo(false);
    ciclo(false);
    const TLeituraServidor caiu = sentinela->Ler();
    ASSERT_EQ(caiu.Estado, esSemServidor);
    EXPECT_TRUE(pilula->isVisible());
    const QImage img = Imagem(pilula);
    // The mask removes the alpha byte that rgb() carries, leaving plain RRGGBB to compare.
    EXPECT_EQ(img.pixelColor(14, img.height() / 2).rgb() & 0xFFFFFF, 0xDC3545u); // the dot
    // The form's going cancels its subscription: a later reading reaches nobody.
    tela.reset();
    ciclo(true);
}

TEST_F(Tela, StatusDoCaixaPintaAPilula)
{
    Abrir();
    auto* status = tela->lbl_StatusCaixa;
    // Each status text is paired with the colour it must give the pill. The accented texts are
    // UTF-8 and are decoded with fromUtf8 below.
    const std::pair<const char*, unsigned> casos[] = {
        {"CAIXA ABERTO", 0x198754}, {"CAIXA INDISPONÍVEL", 0xB98900}, {"CAIXA FECHADO", 0xDC3545}, {"PRÉ-VENDA", 0x0D6EFD}};
    for (const auto& [texto, cor] : casos) {
        SCOPED_TRACE(texto);
        tela->DefinirStatusCaixa(QString::fromUtf8(texto));
        const QImage img = Imagem(status);
        EXPECT_EQ(img.pixelColor(19, img.height() / 2).rgb() & 0xFFFFFF, cor);
    }
    // Centred in the header.
    auto* cab = Filho<QWidget>("pnlCabecalho");
    // Integer division settles an odd remainder: 701 spare pixels put the label at x = 350.
    EXPECT_EQ(status->x(), (cab->width() - status->width()) / 2);
}

TEST_F(Tela, CartaoDeTotaisPorDescontoEAcrescimo)
{
    Abrir();
    auto* cartao = Filho<TPainelBS>("pnlCartaoTotais");
    ASSERT_TRUE(cartao);
    EXPECT_EQ(cartao->height(), 116); // no sale row yet
    EXPECT_FALSE(tela->lb_subtt->isVisible());

    Venda("0", "0", "10");
    // The card is rearranged by this explicit call after the row changes. A row with neither
    // discount nor surcharge keeps the compact height of 116 and no separator, as with no row at
    // all.
    tela->ArrumarCartaoTotais();
    EXPECT_EQ(cartao->height(), 116);
    EXPECT_EQ(cartao->property("separador").toInt(), 0);

    venda->editar();
    // The figures agree with each other: subtotal 1229.56, less 5.00 discount, plus 10.00
    // surcharge, makes 1234.56.
    venda->campo(1).definirMoeda(Currency::FromDouble(5));
    venda->campo(2).definirMoeda(Currency::FromDouble(10));
    venda->campo(3).definirMoeda(Currency::FromDouble(1234.56));
    venda->gravar();
    tela->MostrarTotaisLaterais(QStringLiteral("10,00"), QStringLiteral("1.229,56"), QStringLiteral("5,00"),
                                QStringLiteral("Consumidor Final"));
    tela->ArrumarCartaoTotais();
    QApplication::processEvents();
    EXPECT_EQ(cartao->height(), 198);
    EXPECT_EQ(cartao->property("separador").toInt(), 90);
    EXPECT_TRUE(tela->lb_subtt->isVisible());
    EXPECT_TRUE(tela->lb_dec->isVisible());
    EXPECT_TRUE(tela->lb_adc->isVisible());
    EXPECT_EQ(tela->lb_adc->y(), 60);
    // The total comes from the sale row, since 1.234,56 was not among the texts passed to
    // MostrarTotaisLaterais; the subtotal below is one of those texts, shown as given.
    EXPECT_EQ(tela->DBText1->text(), QStringLiteral("1.234,56"));
    EXPECT_EQ(tela->lb_subtt->text(), QStringLiteral("1.229,56"));
    // The separator line is drawn at its y.
    const QImage img = Imagem(cartao);
    // Compares two points of the same column, one on the separator's row and one two rows above
    // it, so the test does not depend on the line's exact colour.
    EXPECT_NE(img.pixelColor(cartao->width() / 2, 90), img.pixelColor(cartao->width() / 2, 88));
}

TEST_F(Tela, BarraDoItem)
{
    Abrir();
    auto* descricao = Filho<QLabel>("rotItemDescricao");
    auto* menos = Filho<TBotaoKalvo>("btnMenosItem");
    auto* mais = Filho<TBotaoKalvo>("btnMaisItem");
    auto* total = Filho<QLabel>("rotItemTotal");
    auto* barra = Filho<QWidget>("pnlBarraItem");
    // The bar is refreshed by explicit calls; with an empty item table it shows a message and
    // hides the minus button.
    tela->AtualizarBarraDoItem();
    EXPECT_EQ(descricao->text(), QStringLiteral("Nenhum item na venda"));
    EXPECT_FALSE(menos->isVisible());

    Item(1, "ARROZ 5KG", 1, 25.9);
    tela->AtualizarBarraDoItem();
    EXPECT_EQ(descricao->text(), QStringLiteral("ARROZ 5KG"));
    EXPECT_EQ(Filho<QLabel>("rotItemNumero")->text(), QStringLiteral("ITEM 1"));
    EXPECT_TRUE(menos->isVisible());
    EXPECT_FALSE(menos->isEnabled()); // quantity 1
    EXPECT_TRUE(mais->isEnabled());
    EXPECT_EQ(mais->Caption(), QStringLiteral("+")); // no glyph font

    // A quantity above 1 enables the minus button. It is fractional and the price runs to
    // millions, to check the formatting: "2,5" without padding zeros and both thousands separators
    // in the price.
    Item(2, "FEIJAO", 2.5, 1234567.89);
    tela->AtualizarBarraDoItem();
    EXPECT_TRUE(menos->isEnabled());
    EXPECT_EQ(Filho<QLabel>("rotItemConta")->text(), QStringLiteral("2,5 UN  ×  R$ 1.234.567,89"));
    for (int largura : {1366, 700}) {
        SCOPED_TRACE(largura);
        tela->resize(largura, 768);
        QApplication::processEvents();
        EXPECT_GE(total->width(), 120);
        // The total's width stays between 120 and 240 pixels, and its left edge never goes below
        // 200.
        EXPECT_LE(total->width(), 240);
        EXPECT_GE(total->x(), 200);
        // The plus button stands to the left of the minus button.
        EXPECT_LT(mais->x(), menos->x());
        // On a narrow bar the limits of 200 and 120 win over the bar's own width. With a bar of
        // 300 and a total 120 wide, the right edge may reach 320.
        EXPECT_LE(total->geometry().right(), std::max(barra->width(), 200 + total->width()));
    }
}

TEST_F(Tela, TextosAlternativosEGlifos)
{
    for (bool glifos : {false, true}) {
        SCOPED_TRACE(glifos);
        // The font choice is made before Abrir, and the form is closed at the end of each round,
        // so the captions are those of a form built under that choice.
        ForcarFonteGlifos(glifos);
        Abrir();
        const QString mais = Filho<TBotaoKalvo>("btnMaisItem")->Caption();
        // The glyph codes lie in Unicode's private use area and mean nothing without the icon
        // font, hence the plain "+" and "%" when it is absent.
        EXPECT_EQ(mais, glifos ? QString(QChar(0xE710)) : QStringLiteral("+"));
        EXPECT_EQ(Filho<TBotaoKalvo>("btnDescontoItem")->Caption(), glifos ? QString(QChar(0xE8EC)) : QStringLiteral("%"));
        EXPECT_EQ(Filho<QLabel>("rotGlifoCaixa")->text().isEmpty(), !glifos);
        tela.reset();
    }
}

TEST_F(Tela, AvisoDoTeclado)
{
    Abrir();
    auto* aviso = Filho<QLabel>("rotAvisoTeclado");
    // The first argument is Caps Lock and the second Num Lock. The notice speaks of the unusual
    // states, Caps on and Num off; with Caps off and Num on there is nothing to say and it hides.
    tela->AtualizarAvisoTeclado(true, false);
    EXPECT_TRUE(aviso->isVisible());
    EXPECT_EQ(aviso->text(), QStringLiteral("CAPS LIGADO   ·   NUM DESLIGADO"));
    tela->AtualizarAvisoTeclado(false, true);
    EXPECT_FALSE(aviso->isVisible());
}

TEST_F(Tela, CamposDaInterfaceEVendedor)
{
    Abrir();
    tela->LimparEntrada();
    EXPECT_EQ(tela->edtQtdP->text(), QStringLiteral("1"));
    EXPECT_EQ(tela->lblTotalP->text(), QStringLiteral("0,00"));
    // The field takes the text as it is: the quantity prefix "3*" is neither split off nor
    // multiplied.
    tela->DefinirCampo(TCampoEntrada::Produto, QStringLiteral("3*789"));
    EXPECT_EQ(tela->EdtProdutoP->text(), QStringLiteral("3*789"));
    // Position 2 is the seller's text, and the label shows it without the colon.
    tela->DefinirTextoDeStatus(2, QStringLiteral("Vendedor: JOANA"));
    EXPECT_EQ(Filho<QLabel>("rotVendedor")->text(), QStringLiteral("Vendedor JOANA"));
    // Position 7 has no expectation attached; the call only has to pass without disturbing what
    // follows.
    tela->DefinirTextoDeStatus(7, QStringLiteral("ignorado"));
    // Zero stands for no open sale and gets a sentence instead of a number.
    tela->MostrarNumeroDaVenda(0);
    EXPECT_EQ(tela->lb_CodVenda->text(), QStringLiteral("Sem venda aberta"));
    tela->MostrarNumeroDaVenda(42);
    EXPECT_EQ(tela->lb_CodVenda->text(), QStringLiteral("Venda nº 42"));
    tela->AjustarCaixaRapido(true);
    EXPECT_FALSE(Filho<QWidget>("pnlCelQtd")->isVisible());
    EXPECT_TRUE(Filho<QWidget>("pnlCelCandidato")->isVisible());
}

TEST_F(Tela, VendedorLongoTerminaEmReticencias)
{
    Abrir();
    auto* vendedor = Filho<QLabel>("rotVendedor");
    // Forty copies of a wide letter make the name too long for the label.
    tela->DefinirTextoDeStatus(2, QStringLiteral("Vendedor: ") + QString(40, u'W'));
    // On the card (the label itself is transparent): ink along the line, but at its right end
    // only the dots' low band, where a cut-off "W" would reach the top.
    const QImage img = Imagem(vendedor->parentWidget()).copy(vendedor->geometry());
    const int w = img.width(), h = img.height();
    EXPECT_LT(MaisEscuro(img, QRect(0, 0, w, h)), 0xA0);
    // The last three columns, upper half only: every channel must be at least 0xE0, practically
    // background. The check before it proves there is ink elsewhere, so a blank label cannot pass
    // both.
    EXPECT_GE(MaisEscuro(img, QRect(w - 3, 0, 3, h / 2)), 0xE0);
    // The "@" button keeps its whole caption inside it.
    auto* arroba = tela->btnConsCliFor;
    // The caption may use at most the button's width less 8 pixels.
    EXPECT_LE(QFontMetrics(arroba->font()).horizontalAdvance(arroba->Caption()), arroba->width() - 8);
    EXPECT_LE(arroba->geometry().right(), arroba->parentWidget()->width() - 1);
}

TEST_F(Tela, GradeVaziaPromocaoZeroEObservacao)
{
    Abrir();
    EXPECT_EQ(tela->DBGridP->TextoDoVazio(), QStringLiteral("Nenhum item na venda"));
    // A pixel darker than 0x80 shows that the empty-grid message is really painted, not merely
    // stored.
    EXPECT_LT(MaisEscuro(Imagem(tela->DBGridP->viewport()), tela->DBGridP->viewport()->rect()), 0x80);

    // The search drop-down: a promotion ending today is green, one ended yesterday is not.
    const QDate hoje = QDate::currentDate();
    // Row 0 ends today and row 1 ended yesterday; both began five days ago, so only the end date
    // tells them apart. The last day still counts as part of the promotion.
    for (const QDate& fim : {hoje, hoje.addDays(-1)}) {
        pesquisa->acrescentar();
        pesquisa->campo(0).definir(QStringLiteral("PRODUTO EM OFERTA"));
        pesquisa->campo(1).definir(hoje.addDays(-5));
        pesquisa->campo(2).definir(fim);
        pesquisa->gravar();
    }
    auto* busca = tela->DBGridBuscaP;
    // The list is moved to the form itself and given a fixed size, independent of the page it
    // normally belongs to. In Qt setParent hides the widget, so show must come after it.
    busca->setParent(tela.get());
    busca->setGeometry(0, 0, 600, 200);
    busca->show();
    QImage img = Imagem(busca->viewport());
    // The first 8 pixels of the cell are left out of the count.
    const QRect hojeR = busca->visualRect(busca->model()->index(0, 0)).adjusted(8, 0, 0, 0);
    const QRect ontemR = busca->visualRect(busca->model()->index(1, 0)).adjusted(8, 0, 0, 0);
    EXPECT_GT(Verdes(img, hojeR), 5);
    EXPECT_EQ(Verdes(img, ontemR), 0);

    // A table item: zero price grey, an observation on a second line under the description.
    Item(1, "PIZZA", 1, 0.0, "sem cebola");
    Item(2, "REFRIGERANTE", 1, 8.5);
    auto* grade = tela->DBGridR;
    grade->setParent(tela.get());
    grade->setGeometry(0, 0, 800, 300);
    grade->show();
    img = Imagem(grade->viewport());
    // These are field positions in the item table built by SetUp: 1 is DESCRICAO_GRADE and 4 is
    // PRECO.
    const int colPreco = 4, colDesc = 1;
    const QRect precoZero = grade->visualRect(grade->model()->index(0, colPreco));
    const QRect precoCheio = grade->visualRect(grade->model()->index(1, colPreco));
    // Grey is checked from both sides: the darkest pixel must be at least 0xA0, paler than normal
    // text, yet below 0xF0, so that something is drawn. The inset keeps the cell's borders out of
    // the sample.
    EXPECT_GE(MaisEscuro(img, precoZero.adjusted(4, 2, -4, -2)), 0xA0);
    EXPECT_LT(MaisEscuro(img, precoZero.adjusted(4, 2, -4, -2)), 0xF0);
    EXPECT_LT(MaisEscuro(img, precoCheio.adjusted(4, 2, -4, -2)), 0x80);
    const QRect desc0 = grade->visualRect(grade->model()->index(0, colDesc));
    const QRect desc1 = grade->visualRect(grade->model()->index(1, colDesc));
    // A 12-pixel band near the foot of the cell, where the second line falls. For a cell whose
    // rows run from 0 to 39 it covers rows 25 to 36.
    const auto faixa = [](const QRect& r) { return QRect(r.left() + 6, r.bottom() - 14, r.width() - 12, 12); };
    EXPECT_LT(MaisEscuro(img, faixa(desc0)), 0xC0);  // "sem cebola"
    EXPECT_GE(MaisEscuro(img, faixa(desc1)), 0xE0);  // nothing under the other one
}

TEST_F(Tela, ColunasDaGradeDeItensPeloProjeto)
{
    // The items are recorded before the form exists, so the grid meets a dataset that is already
    // open and filled.
    Item(1, "ARROZ 5KG", 1, 25.9);
    Item(2, "FEIJAO", 1, 8.5);
    Abrir();
    TGradeBS* g = tela->DBGridP;
    QHeaderView* h = g->horizontalHeader();
    const auto mostradas = [g, h] {
        QStringList titulos;
        // Walks the header by visual position and converts each to its logical column, so the list
        // follows what the user sees even if sections were moved.
        for (int v = 0; v < h->count(); ++v)
            if (const int l = h->logicalIndex(v); !h->isSectionHidden(l))
                titulos << g->Coluna(l)->Titulo();
        return titulos;
    };
    // This dataset has no COD_BARRA; OBSERVACAO and EMPROMO are not the grid's to show.
    const QStringList esperadas = {"Item", "Descrição", "Qtd", "Und.", "Preço R$", "Total R$"};
    EXPECT_EQ(mostradas(), esperadas);
    EXPECT_TRUE(g->verticalHeader()->isHidden()); // no indicator column

    const std::pair<const char*, Qt::Alignment> alinhamentos[] = {
        {"ITEM", Qt::AlignHCenter}, {"DESCRICAO_GRADE", Qt::AlignLeft}, {"QTD", Qt::AlignHCenter},
        {"PRECO", Qt::AlignHCenter}, {"TOTAL", Qt::AlignHCenter}};
    for (const auto& [campo, a] : alinhamentos) {
        SCOPED_TRACE(campo);
        TColunaBS* c = g->ColunaDoCampo(QLatin1String(campo));
        ASSERT_TRUE(c);
        // The mask drops the vertical flags, so only the horizontal alignment is compared, for the
        // cells and then for the title.
        EXPECT_EQ(c->AlinhamentoEfetivo() & Qt::AlignHorizontal_Mask, a);
        EXPECT_EQ(c->TitleAlignment & Qt::AlignHorizontal_Mask, a);
    }

    // The widths fill the grid in the design's proportions, at any width.
    const auto larguras = [g, h] {
        std::vector<int> w;
        // Widths are fetched by field name, in the same order as the lists given to
        // LargurasAjustadas below; the two must be kept in step.
        for (const char* campo : {"ITEM", "DESCRICAO_GRADE", "QTD", "UNIDADE", "PRECO", "TOTAL"})
            w.push_back(h->sectionSize(g->ModeloDosDados()->colunaDoCampo(QLatin1String(campo))));
        return w;
    };
    for (int largura : {1366, 1000}) {
        SCOPED_TRACE(largura);
        tela->resize(largura, 768);
        QApplication::processEvents();
        // The space to share is the viewport's width, which excludes the grid's frame and any
        // scroll bar. In the second list only the description has a figure, 200.
        EXPECT_EQ(larguras(), LargurasAjustadas({44, 330, 72, 60, 116, 128}, {0, 200, 0, 0, 0, 0},
                                                g->viewport()->width()));
    }

    // The dataset's row is the grid's current one though the first field is hidden.
    const QImage celulas = Imagem(g->viewport());
    ASSERT_GE(itens->linhaAtual(), 0);
    const QRect total = g->visualRect(
        g->model()->index(itens->linhaAtual(), g->ModeloDosDados()->colunaDoCampo(QStringLiteral("TOTAL"))));
    // A point 3 pixels inside the cell's corner reads the row's highlight without touching the
    // text.
    EXPECT_EQ(celulas.pixelColor(total.left() + 3, total.top() + 3).rgb() & 0xFFFFFF, 0xE7F1FFu);
    // A field the design does not list stays hidden whatever is asked of it.
    LarguraDaColuna(g, QStringLiteral("OBSERVACAO"), 300);
    CentralizarColuna(g, QStringLiteral("OBSERVACAO"));
    EXPECT_TRUE(h->isSectionHidden(g->ModeloDosDados()->colunaDoCampo(QStringLiteral("OBSERVACAO"))));
    EXPECT_FALSE(g->ColunaDoCampo(QStringLiteral("OBSERVACAO"))->AlinhamentoEfetivo() & Qt::AlignHCenter);
    // Opened again, the dataset gets the same columns.
    itens->fechar();
    itens->abrir();
    QApplication::processEvents();
    EXPECT_EQ(mostradas(), esperadas);
    EXPECT_EQ(larguras(), LargurasAjustadas({44, 330, 72, 60, 116, 128}, {0, 200, 0, 0, 0, 0}, g->viewport()->width()));
    // The titles on the sale screen's blue.
    const QImage titulos = Imagem(h);
    // Sampled close to the corner, clear of the title's letters.
    EXPECT_EQ(titulos.pixelColor(2, 2).rgb() & 0xFFFFFF, 0xCFE2FFu);
}

TEST_F(Tela, CartoesDasMesas)
{
    auto mesas = Tabela({{"CODIGO", db::TipoCampo::Inteiro}, {"NOME", db::TipoCampo::Texto}});
    // Thirty tables exceed one page: 3 columns by 9 rows make 27 cards, leaving records 27, 28 and
    // 29 for the second page.
    for (int n = 1; n <= 30; ++n) {
        mesas->acrescentar();
        mesas->campo(0).definir(n);
        mesas->campo(1).definir(QStringLiteral("MESA %1").arg(n));
        mesas->gravar();
    }
    // Recording leaves the cursor away from the start; going back to the first record makes the
    // form open on the first page.
    mesas->primeiro();
    config.mesas = mesas.get();
    config.modo = QStringLiteral("DELIVERY");
    config.restaurante = true;
    Abrir();
    tela->PageControl2->setCurrentWidget(tela->tabRestaurante);
    QApplication::processEvents();
    TGradeDeCartoes* g = tela->DBCtrlGrid1;
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Colunas(), 3);
    EXPECT_EQ(g->Linhas(), 9);
    ASSERT_GT(g->width(), 100);

    // A click on the fifth card makes its table current; its cell shows the selection around it.
    QTest::mouseClick(g, Qt::LeftButton, {}, g->Celula(4).center());
    EXPECT_EQ(mesas->linhaAtual(), 4);
    QImage img = Imagem(g);
    // The corner of the cell lies outside the card, so it shows the selection colour for the
    // clicked cell and the plain background for its neighbour. The card itself stays white, as
    // checked next.
    EXPECT_EQ(img.pixelColor(g->Celula(4).topLeft() + QPoint(1, 1)).rgb() & 0xFFFFFF, 0x0D6EFDu);
    EXPECT_EQ(img.pixelColor(g->Celula(3).topLeft() + QPoint(1, 1)).rgb() & 0xFFFFFF, 0xF4F6F9u);
    const QRect cartao = g->Cartao(4);
    EXPECT_EQ(img.pixelColor(cartao.bottomRight() - QPoint(2, 2)).rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_LT(MaisEscuro(img, QRect(cartao.left(), cartao.top(), cartao.width(), 22)), 0x80); // its number
    // Below the strip with the number, this card must be practically blank.
    EXPECT_GE(MaisEscuro(img, QRect(cartao.left(), cartao.top() + 24, cartao.width(), cartao.height() - 24)), 0xF0);

    // The 28th table is on the second page, with the last two.
    int aberta = -1;
    QObject::connect(g, &TGradeDeCartoes::OnDuploClique, [&](int r) { aberta = r; });
    // irPara counts from zero, so 27 is the 28th table. Moving the dataset's cursor alone must
    // turn the page.
    mesas->irPara(27);
    QApplication::processEvents();
    EXPECT_EQ(g->PrimeiroDaPagina(), 27);
    EXPECT_EQ(g->RegistroEm(g->Celula(0).center()), 27);
    // The fourth cell of the second page is past the last record, and -1 says so.
    EXPECT_EQ(g->RegistroEm(g->Celula(3).center()), -1);
    // A double click reports the record, not the cell: 27 at the start of the page plus cell 2
    // gives 29.
    QTest::mouseDClick(g, Qt::LeftButton, {}, g->Celula(2).center());
    EXPECT_EQ(aberta, 29);
}

TEST_F(Tela, BuscaDoFoneQuandoADigitacaoPara)
{
    QStringList buscas;
    config.aoBuscarFone = [&](const QString& fone) { buscas << fone; };
    Abrir();
    QTimer* timer = tela->FTimerFone;
    EXPECT_EQ(timer->interval(), 300);
    EXPECT_FALSE(timer->isActive());
    // Characters go in one at a time, as in typing; none of them may trigger a search by itself.
    for (const char* c : {"1", "1", "9", "8", "7"})
        tela->edtFone->insert(QLatin1String(c));
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(buscas.isEmpty());
    QElapsedTimer relogio;
    relogio.start();
    // qWait runs the event loop, without which the timer could not fire. The loop ends as soon as
    // a search arrives, and the 10-second ceiling makes a missing one fail the test instead of
    // hanging it.
    while (buscas.isEmpty() && relogio.elapsed() < 10000)
        QTest::qWait(20);
    // One search for the whole number, and the timer off until the next change.
    EXPECT_EQ(buscas, QStringList{QStringLiteral("11987")});
    EXPECT_FALSE(timer->isActive());
}

TEST_F(Tela, FalhaAoMontarFicaNoRelatorio)
{
    // The hook receives the name of each building step it is called for; throwing at "lateral"
    // interrupts the form's constructor halfway.
    config.aoMontar = [](const QString& passo) {
        if (passo == QLatin1String("lateral"))
            throw std::runtime_error("falha injetada");
    };
    // As the constructor throws, the assignment in Abrir never happens and tela stays null.
    EXPECT_THROW(Abrir(), std::runtime_error);
    // The name of the screen being built must be cleared on the way out by exception too,
    // otherwise later reports would blame this form.
    EXPECT_TRUE(TelaEmMontagem.isEmpty());
    // A later failure outside the build names no screen.
    RegistrarExcecao(QStringLiteral("depois"), std::runtime_error("outra falha"));
    const QStringList linhas = Linhas(Dia() + QStringLiteral("Excecoes.log"));
    // One line comes from the failed build, which reports itself, and the other from the direct
    // call above.
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("falha injetada")));
    EXPECT_TRUE(linhas[0].contains(QStringLiteral(" montando=TFrmKalvo"))) << linhas[0].toStdString();
    EXPECT_FALSE(linhas[1].contains(QStringLiteral("montando="))) << linhas[1].toStdString();
    // Built again without the failure, the form comes up whole.
    config.aoMontar = {};
    Abrir();
    EXPECT_TRUE(tela->findChild<QWidget*>(QStringLiteral("pnlCartaoTotais")));
}

TEST_F(Tela, ListaDaBuscaLogoAbaixoDoPainelEmQualquerLargura)
{
    Abrir();
    auto* linha = Filho<QWidget>("pn_prod");
    ASSERT_TRUE(tela->DBGridBuscaP && linha);
    // The list is shown by hand, without a search, because only its placement is at stake; it must
    // then follow each resize.
    tela->DBGridBuscaP->show();
    for (int largura : {1600, 1366, 1024}) {
        SCOPED_TRACE(largura);
        tela->resize(largura, 768);
        QApplication::processEvents();
        const QRect painel = linha->geometry(), lista = tela->DBGridBuscaP->geometry();
        // Both geometries are relative to the parent, so they can be compared only if the parent
        // is the same.
        ASSERT_EQ(tela->DBGridBuscaP->parentWidget(), linha->parentWidget());
        EXPECT_EQ(lista.left(), painel.left());
        // QRect::bottom is the last row inside the rectangle (top + height - 1), so one more is
        // the first row under the panel: no gap and no overlap.
        EXPECT_EQ(lista.top(), painel.bottom() + 1);
        EXPECT_EQ(lista.width(), painel.width());
        EXPECT_GT(lista.height(), 0);
    }
}
