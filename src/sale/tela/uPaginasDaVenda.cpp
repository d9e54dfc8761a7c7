// The sale screen's mode pages (tables, delivery) and their tabs, the look and painting of its
// grids, and the search grids hung under their entry lines.
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uPecasDaTela.h"

#include "base/Currency.h"
#include "data/module/uDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/ModeloDados.h"
#include "sale/tela/uColunasDaVenda.h"
#include "sale/uBalancaKalvo.h"
#include "sale/tela/uGradeDeCartoes.h"
#include "sale/tela/uMostradoresDaVenda.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/uDialogo.h"
#include "shell/uNoHandler.h"
#include "shell/uRelatorioExcecao.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <vector>


namespace kalvo {

using namespace pecas;

namespace {

// A child widget does not fill its own background by default, so setting the palette alone would
// leave the parent's colour showing through.
void PainelBranco(QWidget* w)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
}

// Gives the product row and the item row the same inner margins and height. The fixed 100 pixels
// are what the callers count on when they place the second row 100 below the first.
void PrepararLinha(QWidget* linha, int margemTopo)
{
    PainelBranco(linha);
    DefinirMargens(linha, {3, margemTopo, 3, 0});
    linha->setContentsMargins(8, 10, 8, 8);
    linha->setFixedHeight(100);
}

} // namespace

// Builds the two entry rows shared by the tables and delivery pages around fields that already
// exist. The suffix, "R" or "D", keeps the object names of the two sets apart. The product cell
// takes its whole row; on the item row the total, price and quantity cells go to the right, and
// the observation cell takes what is left.
void TFrmKalvo::MontarLinhasDeItem(QWidget* linhaProduto, QWidget* linhaItem, const QString& sufixo,
                                   QLineEdit* produto, QLineEdit* obs, QLineEdit* qtd, QLineEdit* preco, QLabel* total)
{
    PrepararLinha(linhaProduto, 3);
    auto* celProduto = CriarCelula(linhaProduto, QStringLiteral("pnlCelProduto") + sufixo,
                                   QStringLiteral("F12  ·  Produto: código, código de barras ou descrição"), 0, 0, alClient);
    HospedarCampo(celProduto, produto, 26);
    PrepararLinha(linhaItem, 0);
    auto* celTotal = CriarCelula(linhaItem, QStringLiteral("pnlCelTotal") + sufixo, QStringLiteral("Total do item"), 3, 168, alRight);
    CriarVisorDeTotal(celTotal, total, 24, QStringLiteral("Total") + sufixo);
    auto* celPreco = CriarCelula(linhaItem, QStringLiteral("pnlCelPreco") + sufixo, QStringLiteral("Preço unitário"), 2, 132, alRight);
    HospedarCampo(celPreco, preco, 22);
    auto* celQtd = CriarCelula(linhaItem, QStringLiteral("pnlCelQtd") + sufixo, QStringLiteral("Quantidade"), 1, 104, alRight);
    HospedarCampo(celQtd, qtd, 22);
    auto* celObs = CriarCelula(linhaItem, QStringLiteral("pnlCelObs") + sufixo, QStringLiteral("Observação do item"), 0, 0, alClient);
    HospedarCampo(celObs, obs, 18);
    // Called once the four cells exist, since they are created from the total back to the
    // observation, the reverse of their order numbers 3, 2, 1, 0.
    OrdenarCelulas(linhaItem);
    // Tab follows the row from left to right, observation, quantity, price, rather than the order
    // in which the fields were created.
    QWidget::setTabOrder(obs, qtd);
    QWidget::setTabOrder(qtd, preco);
}

// Lays out the tables page as a card with a header on top, the list of tables on the left and the
// selected table's items in the remaining space. The entry fields and both grids must exist before
// this runs, because it moves them into the new panels.
void TFrmKalvo::MontarAbaMesas()
{
    auto* cartao = new TPainelBS(tabRestaurante);
    cartao->setObjectName(QStringLiteral("pnlCartaoMesas"));
    cartao->ComoCartao(kPagina);
    Alinhar(cartao, alClient);

    auto* cab = NovoPainel(cartao, "Panel5");
    PainelBranco(cab);
    cab->setFixedHeight(48);
    Alinhar(cab, alTop, {6, 6, 6, 0});
    auto* lista = NovoPainel(cartao, "pnRestaurante");
    PainelBranco(lista);
    lista->setFixedWidth(288);
    Alinhar(lista, alLeft, {6, 6, 0, 6});
    auto* itens = NovoPainel(cartao, "PanelRestaurante");
    PainelBranco(itens);
    Alinhar(itens, alClient, {6, 6, 6, 6});

    auto* nome = NovoRotulo(cab, "DBText3");
    nome->setFont(Fonte(QStringLiteral("Segoe UI Semibold"), 20, false));
    nome->setFixedWidth(190);
    nome->move(0, 0);
    Alinhar(nome, alLeft, {14, 0, 0, 0});
    auto* pilula = new TPainelBS(cab);
    pilula->setObjectName(QStringLiteral("pnlPilulaMesa"));
    pilula->setAccessibleName(QStringLiteral("LIVRE"));
    pilula->SetCorFundo(Qt::white);
    pilula->setFixedWidth(112);
    pilula->move(1, 0);
    Alinhar(pilula, alLeft, {6, 11, 0, 11});
    auto* dica = CriarRotulo(cab, 0, 0, 100, {}, 13, kCinza, false, Qt::AlignLeft);
    dica->setObjectName(QStringLiteral("rotDicaMesa"));
    // Plain text keeps any markup characters in the hint from being read as rich text.
    dica->setTextFormat(Qt::PlainText);
    Alinhar(dica, alClient, {16, 0, 12, 0});

    auto* cabMesas = new TPainelBS(lista);
    cabMesas->setObjectName(QStringLiteral("pnlCabMesas"));
    cabMesas->SetCorFundo(Qt::white);
    cabMesas->SetLinhaBase(true);
    cabMesas->setFixedHeight(32);
    Alinhar(cabMesas, alTop);
    auto* titulo = CriarRotulo(cabMesas, 0, 0, 78, QStringLiteral("MESAS"), 12, kCinza, true, Qt::AlignLeft);
    titulo->setObjectName(QStringLiteral("rotTituloMesas"));
    Alinhar(titulo, alLeft, {12, 0, 0, 0});
    auto* conta = CriarRotulo(cabMesas, 0, 0, 100, {}, 12, kCinza, false, Qt::AlignRight);
    conta->setObjectName(QStringLiteral("rotContaMesas"));
    Alinhar(conta, alClient, {0, 0, 12, 0});

    // The tables' card grid: 3 columns by 9 rows of cards, the table's number on each.
    DBCtrlGrid1 = new TGradeDeCartoes(lista);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->DefinirTamanho(3, 9);
    DBCtrlGrid1->CorSelecionada = kAzul;
    DBCtrlGrid1->DefinirConjunto(FConfig.mesas);
    Alinhar(DBCtrlGrid1, alClient);

    // AncorarGradesDeBusca looks this panel up by its name to hang the search grid under it, so
    // renaming it here means renaming it there.
    auto* linhaProduto = NovoPainel(itens, "PnCabecalhoR");
    linhaProduto->move(0, 0);
    Alinhar(linhaProduto, alTop);
    auto* linhaItem = NovoPainel(itens, "pnlLinhaItemMesa");
    linhaItem->move(0, 100);
    Alinhar(linhaItem, alTop);
    MontarLinhasDeItem(linhaProduto, linhaItem, QStringLiteral("R"), edtProdutoR, edtOBSR, edtQtdR, edtPrecoR, lblTotalR);
    DBGridR->setParent(itens);
    Alinhar(DBGridR, alClient, {3, 3, 3, 3});
    // Given the same parent as PnCabecalhoR, which EncostarGrade requires. It is not aligned like
    // the items grid, because it drops over the page instead of taking a place in the layout.
    DBGridBuscaR->setParent(itens);
    DBGridBuscaR->hide();
}

// Stacks the customer panel, the product row and the item row from the top, keeps the order's
// notes at the bottom and gives the items grid the space between. Like the tables page, it moves
// existing fields and grids, so they must be created first.
void TFrmKalvo::MontarAbaDelivery()
{
    auto* cartao = new TPainelBS(tabDelivery);
    cartao->setObjectName(QStringLiteral("pnlCartaoDelivery"));
    cartao->ComoCartao(kPagina);
    Alinhar(cartao, alClient);
    auto* pn = NovoPainel(cartao, "pnDelivery");
    PainelBranco(pn);
    Alinhar(pn, alClient, {6, 6, 6, 6});

    // AncorarGradesDeBusca finds this panel by name as the anchor of the customer search grid,
    // DBGridClie.
    auto* cliente = NovoPainel(pn, "Panel13");
    PainelBranco(cliente);
    cliente->setFixedHeight(116);
    cliente->setContentsMargins(8, 10, 8, 8);
    cliente->move(0, 0);
    Alinhar(cliente, alTop, {3, 3, 3, 0});
    auto* celFone = CriarCelula(cliente, QStringLiteral("pnlCelFone"), QStringLiteral("Celular do cliente (com DDD)"), 0, 200, alLeft);
    HospedarCampo(celFone, edtFone, 24);
    auto* celCliente = CriarCelula(cliente, QStringLiteral("pnlCelCliente"), QStringLiteral("Cliente"), 1, 0, alClient);
    auto* visor = new TPainelBS(celCliente);
    visor->setObjectName(QStringLiteral("pnlVisorCliente"));
    visor->ComoCartao(Qt::white);
    visor->SetRaio(5);
    visor->SetCorFundo(kPagina);
    visor->SetCorBorda(kLinha);
    visor->setContentsMargins(12, 6, 12, 6);
    Alinhar(visor, alClient, {0, 4, 0, 4});
    edtCliente->setParent(visor);
    edtCliente->setFont(Fonte(QStringLiteral("Segoe UI Semibold"), 17, false));
    edtCliente->setFixedHeight(24);
    edtCliente->setAttribute(Qt::WA_TranslucentBackground);
    // Changing a widget's parent hides it if it was visible, so it has to be shown again.
    edtCliente->show();
    Alinhar(edtCliente, alTop);
    auto* endereco = CriarRotulo(visor, 0, 30, 100, {}, 13, kCinza, false, Qt::AlignLeft);
    endereco->setObjectName(QStringLiteral("pnEndereco"));
    endereco->setFixedHeight(22);
    Alinhar(endereco, alTop);

    auto* linhaProduto = NovoPainel(pn, "pnlLinhaProdutoDelivery");
    // The starting positions follow the heights above: the customer panel is 116 high, so this row
    // starts at 116 and the item row, 100 further down, at 216.
    linhaProduto->move(0, 116);
    Alinhar(linhaProduto, alTop);
    auto* linhaItem = NovoPainel(pn, "pnlLinhaItemDelivery");
    linhaItem->move(0, 216);
    Alinhar(linhaItem, alTop);
    MontarLinhasDeItem(linhaProduto, linhaItem, QStringLiteral("D"), edtProdutoD, edtObsD, EdtQtdD, EdtPrecoD, lblTotalD);

    auto* notas = NovoPainel(pn, "Panel14");
    PainelBranco(notas);
    notas->setFixedHeight(88);
    notas->setContentsMargins(8, 4, 8, 8);
    Alinhar(notas, alBottom, {3, 0, 3, 3});
    auto* celNotas = CriarCelula(notas, QStringLiteral("pnlCelObsPedido"),
                                 QStringLiteral("Observações do pedido  ·  entrega, troco, ponto de referência"), 0, 0, alClient);
    auto* memo = NovoCampo(celNotas, "DBMemo1");
    HospedarCampo(celNotas, memo, 14);

    DBGridD->setParent(pn);
    Alinhar(DBGridD, alClient, {3, 3, 3, 3});
    // Both search grids share pn with their anchor panels, so that EncostarGrade can use the
    // panels' coordinates directly. They start hidden and out of the layout.
    for (TGradeBS* g : {DBGridBuscaD, DBGridClie}) {
        g->setParent(pn);
        g->hide();
    }
}

// Chooses the mode pages to offer and replaces the tab widget's own bar with a TAbasBS strip.
// FAbaPaginas maps each position on that strip to its page. If just the tables and delivery pages
// are visible, they fill slots 0 and 1, and an active page of 2 becomes strip index 1.
void TFrmKalvo::MontarAbasDeModo()
{
    const TAbasDoModo abas = AbasDoModo(FConfig.modo, FConfig.kalvo, FConfig.restaurante, FConfig.delivery);
    QWidget* folhas[3] = {TabKalvo, tabRestaurante, tabDelivery};
    int n = 0;
    int ativa = 0;
    for (int i = 0; i < 3; ++i)
        if (abas.visivel[i]) {
            if (i == abas.ativa)
                ativa = n;
            FAbaPaginas[n++] = folhas[i];
        }
    PageControl2->setCurrentWidget(folhas[abas.ativa]);
    // A single page needs no strip, so FAbas is not created here, and AoTrocarAba checks for that.
    if (n > 1) {
        FAbas = new TAbasBS(FCliente);
        FAbas->setObjectName(QStringLiteral("abasModo"));
        FAbas->setFixedHeight(40);
        FAbas->SetColor(kPagina);
        QStringList itens;
        // The captions come from the tab widget's pages, so the strip's text has no second copy to
        // keep in step.
        for (int i = 0; i < n; ++i)
            itens << PageControl2->tabText(PageControl2->indexOf(FAbaPaginas[i]));
        FAbas->SetItens(itens);
        FAbas->SetIndice(ativa);
        Alinhar(FAbas, alTop, {12, 8, 0, 0});
        // Connected after SetIndice, so that choosing the initial tab does not run AoTrocarAba
        // while the page is still being set up.
        connect(FAbas, &TAbasBS::OnTrocar, this, &TFrmKalvo::AoTrocarAba);
    }
    PageControl2->tabBar()->hide();
    // Hiding the current tab makes the tab widget move to another one, so the active page is
    // selected again after the loop.
    for (int i = 0; i < 3; ++i)
        PageControl2->setTabVisible(i, false);
    PageControl2->setCurrentWidget(folhas[abas.ativa]);
    // Hiding a tab hides its page, and making the same page current again does not show it.
    folhas[abas.ativa]->setVisible(true);
}

// Follows a click on the strip to its page. The index is -1 when there is no strip, and an
// out-of-range index, an empty slot or the page already in front ends the call, so
// PageControl2Change does not run for a change that did not happen.
void TFrmKalvo::AoTrocarAba()
{
    const int i = FAbas ? FAbas->Indice() : -1;
    if (i < 0 || i > 2 || !FAbaPaginas[i] || PageControl2->currentWidget() == FAbaPaginas[i])
        return;
    // The page changes first, so that PageControl2Change finds the new one current.
    PageControl2->setCurrentWidget(FAbaPaginas[i]);
    NoHandler(this, [this] { PageControl2Change(); });
}

// Gives a grid the common look, with every measure derived from one font height whose sign is
// ignored. For -16 the text is 16, the title text 14, the rows 32 and the title bar 30. It also
// routes cell painting to GradeDesenha.
void TFrmKalvo::VestirGrade(TGradeBS* grade, int altura)
{
    AplicarVisualGradeEh(grade);
    const int h = std::abs(altura);
    grade->setFont(Fonte(QStringLiteral("Segoe UI"), h, false));
    VestirTitulos(grade, CorHex(0xCFE2FF), AjustarLuz(kAzul, 45));
    grade->horizontalHeader()->setFont(Fonte(QStringLiteral("Segoe UI"), h - 2, true));
    grade->SetAlturaLinha(2 * h);
    grade->horizontalHeader()->setFixedHeight(2 * h - 2);
    grade->verticalHeader()->hide();
    grade->setFrameShape(QFrame::NoFrame);
    grade->setStyleSheet(QStringLiteral("QTableView { background: #FFFFFF; border: none; }"));
    grade->SetTextoVazio(QStringLiteral("Nenhum item na venda"));
    // The grid is captured because all the grids share one painting method, which needs to know
    // which of them is asking.
    connect(grade, &TGradeBS::OnDesenharCelula, this,
            [this, grade](QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State e) {
                GradeDesenha(grade, p, r, i, int(e));
            });
}

// Styles the seven grids, then sets their columns, widths, alignment and money format. VestirGrade
// has to come first, because it sets the row height that is enlarged near the end.
void TFrmKalvo::VestirGrades()
{
    VestirGrade(DBGridP, -16);
    VestirGrade(DBGridBuscaP, -15);
    VestirGrade(DBGridR, -15);
    VestirGrade(DBGridBuscaR, -14);
    VestirGrade(DBGridD, -15);
    VestirGrade(DBGridBuscaD, -14);
    VestirGrade(DBGridClie, -14);

    // The columns each grid shows, whatever else its dataset brings.
    const auto c = [](const char* campo, const char* titulo, Qt::Alignment a = {}, int minima = 0) {
        // Field names are plain ASCII, while the titles carry accents and must be decoded as
        // UTF-8.
        return TColunaDeProjeto{QLatin1String(campo), QString::fromUtf8(titulo), a, minima};
    };
    const Qt::Alignment dir = Qt::AlignRight;
    DefinirColunasDeProjeto(DBGridP,
                            {c("ITEM", "Item"), c("COD_BARRA", "Código"), c("DESCRICAO_GRADE", "Descrição", {}, 200),
                             c("QTD", "Qtd"), c("UNIDADE", "Und."), c("PRECO", "Preço R$"), c("TOTAL", "Total R$")},
                            true);
    DefinirColunasDeProjeto(DBGridBuscaP, {c("CODBARRA", "Código"), c("DESCRICAO", "Descrição", {}, 200),
                                           c("UNIDADE", "Und"), c("VIRTUAL_PRECO", "Preço"), c("QTD_ATUAL", "Estoque"),
                                           c("QTD_FISCAL", "Est.Fiscal")},
                            true);
    DefinirColunasDeProjeto(DBGridR, {c("ID_PRODUTO", "Código"), c("DESCRICAO_GRADE", "Descrição"),
                                      c("QTD", "Qtd.", dir), c("PRECO", "Preço", dir), c("TOTAL", "Total", dir)});
    DefinirColunasDeProjeto(DBGridBuscaR, {c("CODIGO", "Código"), c("DESCRICAO", "Descrição"),
                                           c("VIRTUAL_PRECO", "Preço"), c("QTD_ATUAL", "Estoque"), c("UNIDADE", "Und")});
    DefinirColunasDeProjeto(DBGridD, {c("ITEM", "Item"), c("ID_PRODUTO", "Código"), c("DESCRICAO_GRADE", "Descrição"),
                                      c("QTD", "Qtd"), c("UNIDADE", "Und."), c("PRECO", "Preço R$"),
                                      c("VALOR_ITEM", "Total R$")});
    DefinirColunasDeProjeto(DBGridBuscaD, {c("CODIGO", "Código"), c("DESCRICAO", "Descrição"),
                                           c("VIRTUAL_PRECO", "Preço"), c("QTD_ATUAL", "Estoque"), c("UNIDADE", "Und"),
                                           c("LOCALIZACAO", "Local"), c("QTD_FISCAL", "Est.Fiscal")});
    DefinirColunasDeProjeto(DBGridClie, {c("CODIGO", "Código"), c("FANTASIA", "Nome"), c("ENDERECO", "Endereço"),
                                         c("NUMERO", "Numero"), c("CELULAR1", "Celular")});

    // These widths add up to 900, with the description taking 330 of them.
    const std::pair<const char*, int> larguraP[] = {{"ITEM", 44}, {"COD_BARRA", 150}, {"DESCRICAO_GRADE", 330},
                                                    {"QTD", 72},  {"UNIDADE", 60},    {"PRECO", 116},
                                                    {"TOTAL", 128}};
    for (const auto& [campo, largura] : larguraP)
        LarguraDaColuna(DBGridP, QLatin1String(campo), largura);
    for (const char* campo : {"ITEM", "QTD", "UNIDADE", "PRECO", "TOTAL"})
        CentralizarColuna(DBGridP, QLatin1String(campo));
    const std::pair<const char*, int> larguraBusca[] = {
        {"CODBARRA", 165}, {"DESCRICAO", 330}, {"UNIDADE", 64}, {"VIRTUAL_PRECO", 112}, {"QTD_ATUAL", 104}, {"QTD_FISCAL", 104}};
    for (const auto& [campo, largura] : larguraBusca)
        LarguraDaColuna(DBGridBuscaP, QLatin1String(campo), largura);
    for (const char* campo : {"UNIDADE", "VIRTUAL_PRECO", "QTD_ATUAL", "QTD_FISCAL"})
        CentralizarColuna(DBGridBuscaP, QLatin1String(campo));

    // The table and delivery items fit their grids too, from the counter grid's widths, so that
    // the description is not cut at a default width.
    const std::pair<const char*, int> larguraItens[] = {{"ITEM", 44},  {"ID_PRODUTO", 80},  {"DESCRICAO_GRADE", 330},
                                                        {"QTD", 72},   {"UNIDADE", 60},     {"PRECO", 116},
                                                        {"TOTAL", 128}, {"VALOR_ITEM", 128}};
    // One width list serves both grids although their columns differ: DBGridR shows TOTAL and no
    // ITEM, DBGridD shows VALOR_ITEM and no TOTAL. LarguraDaColuna is therefore also asked for
    // fields that a grid does not show.
    for (TGradeBS* g : {DBGridR, DBGridD}) {
        DefinirAjusteDasColunas(g, true);
        for (const auto& [campo, largura] : larguraItens)
            LarguraDaColuna(g, QLatin1String(campo), largura);
    }

    // Room for the observation line.
    DBGridR->SetAlturaLinha(DBGridR->AlturaLinha() + 16);
    // The 16 matches the strip that DesenharCelulaComObservacao cuts from the bottom of a cell.
    // These grids were dressed with -15, so their rows go from 30 to 46. Change both numbers
    // together.
    DBGridD->SetAlturaLinha(DBGridD->AlturaLinha() + 16);

    // Item prices and totals as money, whatever the columns' own scale.
    for (TGradeBS* g : {DBGridP, DBGridR})
        for (const char* campo : {"PRECO", "TOTAL"})
            MoedaNaColuna(g, QLatin1String(campo));
    // Delivery has its own loop because its total column is VALOR_ITEM rather than TOTAL.
    for (const char* campo : {"PRECO", "VALOR_ITEM"})
        MoedaNaColuna(DBGridD, QLatin1String(campo));
}

// Repaints the whole cell over the kit's drawing: promotions in green, observations under the
// description, grey zeros.
void TFrmKalvo::GradeDesenha(TGradeBS* grade, QPainter* p, const QRect& r, const QModelIndex& indice, int estado)
{
    db::ConjuntoDados* dados = grade->Conjunto();
    // With no rows there is no value to read, so nothing is painted over the kit's drawing.
    const bool vazia = FonteVazia(dados);
    if (vazia)
        return;
    const bool atual = CelulaNaLinhaAtualEh(grade, r, QStyle::State(estado));
    // The current-row mark goes on the leftmost column shown, not on the dataset's first field.
    const int posicao = PosicaoVisivel(grade, indice.column());
    // The background goes first, since it covers the whole cell and would erase any text drawn
    // before it. The row is passed counting from 1.
    PintarFundoLinha(*p, r, posicao, true, indice.row() + 1, false, atual, vazia);
    bool promovido = false;
    // The dataset, not the grid, decides how a promotion is recognised. Sale items carry a flag,
    // EMPROMO equal to "S", while search results carry a start and an end date that are checked
    // against today. A dataset without these fields is painted as not promoted.
    if (dados == FConfig.itens) {
        if (db::Campo* c = dados->acharCampo(QStringLiteral("EMPROMO")))
            promovido = dados->valorEm(indice.row(), c->indice()).comoTexto() == QLatin1String("S");
    } else if (dados == FConfig.pesquisa) {
        db::Campo* ini = dados->acharCampo(QStringLiteral("INICIO_PROMOCAO"));
        db::Campo* fim = dados->acharCampo(QStringLiteral("FIM_PROMOCAO"));
        if (ini && fim)
            promovido = PromocaoVigente(dados->valorEm(indice.row(), ini->indice()).comoData(),
                                        dados->valorEm(indice.row(), fim->indice()).comoData(), QDate::currentDate());
    }
    // Set before the drawing calls below, because DesenharCelulaComObservacao and the centred
    // branch write with the painter's current pen.
    if (promovido)
        p->setPen(kVerde);
    if (DesenharCelulaComObservacao(grade, *p, r, indice, atual))
        return;
    TColunaBS* coluna = grade->Coluna(indice.column());
    const Qt::Alignment alin = coluna ? coluna->AlinhamentoEfetivo() : Qt::Alignment(Qt::AlignLeft);
    // Centred cells are written here directly, in the pen set above, so a promotion needs no
    // second pass. Text too long for the cell ends in an ellipsis.
    if ((alin & Qt::AlignHCenter) && coluna && coluna->Field()) {
        const QString texto = dados->textoExibidoEm(indice.row(), coluna->Field()->indice());
        const QRect t = r.adjusted(2, 2, -2, -2);
        p->drawText(t, Qt::AlignCenter | Qt::TextSingleLine, p->fontMetrics().elidedText(texto, Qt::ElideRight, t.width()));
    } else {
        // Keeps the green pen for the second pass, since DesenharCelulaEh leaves its own in the
        // painter.
        const QPen caneta = p->pen();
        DesenharCelulaEh(*p, grade, r, indice, QStyle::State(estado), alin);
        if (promovido) {
            // The kit's drawing set its own pen: write the text again in green over a clean row.
            PintarFundoLinha(*p, r, posicao, true, indice.row() + 1, false, atual, vazia);
            p->setPen(caneta);
            const QString texto = indice.data(Qt::DisplayRole).toString();
            DesenharTextoPadrao(*p, r, texto, alin);
        }
    }
}

// Draws a cell of the tables or delivery items grid and returns true when it has done so. False,
// for any other grid or a column without a field, tells GradeDesenha to go on with its usual
// drawing.
bool TFrmKalvo::DesenharCelulaComObservacao(TGradeBS* grade, QPainter& p, const QRect& r, const QModelIndex& indice,
                                            bool atual)
{
    if (grade != DBGridR && grade != DBGridD)
        return false;
    db::ConjuntoDados* dados = grade->Conjunto();
    TColunaBS* coluna = grade->Coluna(indice.column());
    db::Campo* campo = coluna ? coluna->Field() : nullptr;
    if (!dados || !campo)
        return false;
    QString obs;
    if (db::Campo* c = dados->acharCampo(QStringLiteral("OBSERVACAO")))
        obs = dados->valorEm(indice.row(), c->indice()).comoTexto().trimmed();
    // In a cell 46 high with its top at 0, the text area runs from 1 to 44. An observation takes
    // 16 off the bottom, leaving 1 to 28. The cut applies to every column of that row, so that the
    // values stay level with the description.
    QRect t = r.adjusted(4, 1, -4, -1);
    if (!obs.isEmpty())
        t.setBottom(t.bottom() - 16);
    const Qt::Alignment alin = coluna->AlinhamentoEfetivo();
    // Reduces the alignment to one horizontal flag, with right winning over centre and left as the
    // fallback. Vertical centring is added when the text is drawn.
    const Qt::Alignment h = (alin & Qt::AlignRight) ? Qt::AlignRight : (alin & Qt::AlignHCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
    const db::Valor& valor = dados->valorEm(indice.row(), campo->indice());
    const QString texto = dados->textoExibidoEm(indice.row(), campo->indice());
    const QPen caneta = p.pen();
    // A null or zero decimal turns grey even on a promoted row, because this replaces the green
    // pen. The saved pen is put back right after the text.
    if (EhCampoDecimal(campo) && (valor.nulo() || valor.comoMoeda() == Currency()))
        p.setPen(CorZeroGrade);
    p.drawText(t, h | Qt::AlignVCenter | Qt::TextSingleLine, p.fontMetrics().elidedText(texto, Qt::ElideRight, t.width()));
    p.setPen(caneta);
    // The observation belongs to the row but is written under the description alone; the other
    // columns leave their strip blank.
    if (!obs.isEmpty() && campo->nome().compare(QLatin1String("DESCRICAO_GRADE"), Qt::CaseInsensitive) == 0) {
        const QFont antes = p.font();
        QFont menor = antes;
        // QFontInfo gives the real pixel size, whereas QFont returns -1 for a font set in points.
        // A size of 15 becomes 13, and the result never drops below 6.
        menor.setPixelSize(std::max(6, QFontInfo(antes).pixelSize() - 2));
        p.setFont(menor);
        // On the current row the observation keeps the text's own pen instead of turning grey.
        if (!atual)
            p.setPen(kCinza);
        // Fills the strip cut off above: with the text area ending at 28 in a cell whose bottom is
        // 45, it starts at 29 and is 16 high.
        const QRect faixa(t.left(), t.bottom() + 1, t.width(), r.bottom() - 1 - t.bottom());
        p.drawText(faixa, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(obs, Qt::ElideRight, faixa.width()));
        // The painter belongs to the caller, so its font and pen are restored before returning.
        p.setFont(antes);
        p.setPen(caneta);
    }
    return true;
}

// Pairs each search grid with the panel it drops under, then places them all once. Three anchors
// are found by object name, so MontarAbaMesas and MontarAbaDelivery must have run before this.
void TFrmKalvo::AncorarGradesDeBusca()
{
    FAncoraBuscaP = pn_prod;
    FAncoraBuscaR = findChild<QWidget*>(QStringLiteral("PnCabecalhoR"));
    FAncoraBuscaD = findChild<QWidget*>(QStringLiteral("pnlLinhaProdutoDelivery"));
    FAncoraClie = findChild<QWidget*>(QStringLiteral("Panel13"));
    // The form filters the events of both the anchors and the grids. An anchor that was not found
    // is null and is skipped here, and EncostarGrade skips its grid as well.
    for (QWidget* w : std::initializer_list<QWidget*>{FAncoraBuscaP, FAncoraBuscaR, FAncoraBuscaD, FAncoraClie,
                                                     DBGridBuscaP, DBGridBuscaR, DBGridBuscaD, DBGridClie})
        if (w)
            w->installEventFilter(this);
    PosicionarGradesDeBusca();
}

// Places a grid right under a panel, at the same left edge and width. Both must have the same
// parent, because the panel's coordinates are used for the grid unconverted; otherwise the grid
// stays where it is.
void TFrmKalvo::EncostarGrade(TGradeBS* grade, const QWidget* painel, int altura)
{
    if (!grade || !painel || grade->parentWidget() != painel->parentWidget())
        return;
    // QRect's bottom is the last row inside the rectangle, so a panel at 0 with height 100 has
    // bottom 99 and the grid starts at 100.
    const int topo = painel->geometry().bottom() + 1;
    // Never past the bottom of the page it drops over.
    const int livre = grade->parentWidget()->height() - topo;
    // With 50 pixels free, a requested height of 220 becomes 50. When nothing is free, as before
    // the parent has its real size, the full height is used so that the grid does not collapse to
    // zero.
    grade->setGeometry(painel->x(), topo, painel->width(), std::max(0, livre > 0 ? std::min(altura, livre) : altura));
}

// Works from the panels' current geometry each time, so calling it again after a layout change
// brings the grids back under their anchors. The last argument is the height wanted, which
// EncostarGrade may shorten.
void TFrmKalvo::PosicionarGradesDeBusca()
{
    EncostarGrade(DBGridBuscaP, FAncoraBuscaP, 260);
    EncostarGrade(DBGridBuscaR, FAncoraBuscaR, 220);
    EncostarGrade(DBGridBuscaD, FAncoraBuscaD, 220);
    EncostarGrade(DBGridClie, FAncoraClie, 170);
}

} // namespace kalvo
