// The sale screen's live displays (header, status, server pill, item bar, totals), the entry
// fields the sale logic reads and writes, the scale, and the form's own events.
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uPecasDaTela.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/ModeloDados.h"
#include "platform/os/FonteDeOcio.h"
#include "sale/tela/uOpcoesDaVenda.h"
#include "sale/uBalancaKalvo.h"
#include "sale/tela/uMostradoresDaVenda.h"
#include "sale/tela/uLigacoesVendaNaTela.h"
#include "sale/uServidorNaTela.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uRodapeKalvo.h"
#include "shell/theme/grid/uTemaKalvo.h"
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

// A field of the dataset, or nullptr when it is closed, empty or lacks the field.
db::Campo* CampoAtual(db::ConjuntoDados* c, const char* nome)
{
    if (!c || !c->ativo() || c->vazio())
        return nullptr;
    return c->acharCampo(QLatin1String(nome));
}

// Draws the white capsule behind both pills. The half-pixel inset keeps the smoothed edge inside
// the widget, and the painter is left without a pen, so the dot the callers draw next has no
// outline.
void Pilula(QPainter& p, const QRect& r)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2.0, r.height() / 2.0);
}

} // namespace

// Lays the header out from the right edge leftwards, so the order matters: the clock reads the
// minimise button's new x, and the keyboard warning reads the clock's. At a width of 1000 the
// button goes to 910, the clock to 764 and the warning to 508.
void TFrmKalvo::ArrumarCabecalho()
{
    if (!FCabecalho)
        return;
    const int w = FCabecalho->width();
    FBtFec->setGeometry(w - 48, 13, 36, 36);
    FBtMin->setGeometry(w - 90, 13, 36, 36);
    FRelogio->setGeometry(FBtMin->x() - 146, 5, 130, 30);
    lb_dth->setGeometry(FBtMin->x() - 236, 36, 220, 16);
    lbl_StatusCaixa->move((w - lbl_StatusCaixa->width()) / 2, lbl_StatusCaixa->y());
    // The subtitle stops 16 pixels short of the centred cash pill but never gets narrower than
    // 180, so this must follow the move of the pill.
    FCabSub->setFixedWidth(std::max(lbl_StatusCaixa->x() - FCabSub->x() - 16, 180));
    FAvisoTeclado->setGeometry(FRelogio->x() - 256, 8, 240, 20);
    // The coordinates are the header's own, so the idle time label is placed only while the header
    // is its parent.
    if (lblTempoOcioso->parentWidget() == FCabecalho)
        lblTempoOcioso->setGeometry(FRelogio->x() - 256, 32, 240, 20);
    PosicionarPilulaServidor();
}

void TFrmKalvo::PintarStatusCaixa(QPainter* p)
{
    // The text lives in the label's accessible name, where DefinirStatusCaixa puts it, and the
    // colour is derived from it at each painting.
    const QString texto = lbl_StatusCaixa->accessibleName();
    const QColor cor = CorDoStatusCaixa(texto);
    const QRect r = lbl_StatusCaixa->rect();
    Pilula(*p, r);
    const int meio = r.center().y();
    p->setBrush(cor);
    // A QRect built from two points includes both corners, hence the - 1: left + 14 to left + 23
    // is a dot 10 pixels wide.
    p->drawEllipse(QRect(QPoint(r.left() + 14, meio - 5), QPoint(r.left() + 24 - 1, meio + 5 - 1)));
    p->setFont(Fonte(QStringLiteral("Segoe UI"), 13, true));
    p->setPen(AjustarLuz(cor, 20));
    p->drawText(QRect(QPoint(r.left() + 28, r.top()), QPoint(r.right() - 8, r.bottom())),
                Qt::AlignCenter | Qt::TextSingleLine, texto);
}

// Paints from FTextoPilula and FCorPilula alone, so whoever changes them must also ask for an
// update, as AoMudarServidor and MostrarPilula do.
void TFrmKalvo::PintarPilulaServidor(QPainter* p)
{
    const QRect r = FPilulaServidor->rect();
    Pilula(*p, r);
    const int meio = r.center().y();
    p->setBrush(FCorPilula);
    p->drawEllipse(QRect(QPoint(r.left() + 10, meio - 4), QPoint(r.left() + 18 - 1, meio + 4 - 1)));
    p->setFont(Fonte(QStringLiteral("Segoe UI"), 12, true));
    p->setPen(AjustarLuz(FCorPilula, 20));
    p->drawText(QRect(QPoint(r.left() + 24, r.top()), QPoint(r.right() - 10, r.bottom())),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FTextoPilula);
}

void TFrmKalvo::PosicionarPilulaServidor()
{
    if (!FPilulaServidor || !FCabTitulo)
        return;
    // The font must match the one PintarPilulaServidor draws with, or the text would not fit. The
    // extra 36 covers the 24 pixels before the text, the 10 after it and 2 to spare.
    const int a = LarguraDoTexto(Fonte(QStringLiteral("Segoe UI"), 12, true), FTextoPilula);
    const int b = LarguraDoTexto(FCabTitulo->font(), FCabTitulo->text());
    FPilulaServidor->setGeometry(FCabTitulo->x() + b + 14, 12, a + 36, 22);
}

// Takes a new watchdog reading to the pill: text, hint, cursor, colour, and whether selling on the
// local copy should be offered.
void TFrmKalvo::AoMudarServidor(const TLeituraServidor& leitura)
{
    if (!FPilulaServidor || FDestruindo)
        return;
    IModoLocalDaTela* local = FConfig.modoLocal;
    // The reading is kept before the copy is checked, so it stays current even while the pill is
    // showing something else.
    if (FServidorNaTela)
        FServidorNaTela->FLeituraServidor = leitura;
    // While the screen works on the copy, FServidorNaTela decides what the pill says; going on
    // would overwrite it with the plain server state.
    if (local && local->NaCopia()) {
        if (FServidorNaTela)
            FServidorNaTela->AtualizarPilulaNaCopia();
        return;
    }
    FTextoPilula = TextoDoEstadoServidor(leitura);
    QString dica = ExplicacaoDoEstadoServidor(leitura);
    bool mao = false;
    // The hand cursor and the extra hint appear only when there is no server and a cash copy is
    // available.
    if (leitura.Estado == esSemServidor && local && local->CopiaDeCaixaDisponivel()) {
        dica += QStringLiteral("\nClique aqui para vender sem o servidor.");
        mao = true;
    }
    FPilulaServidor->setToolTip(dica);
    FPilulaServidor->setCursor(mao ? Qt::PointingHandCursor : Qt::ArrowCursor);
    FPilulaServidor->setVisible(!FTextoPilula.isEmpty());
    FCorPilula = CorDaPilulaServidor(leitura.Estado);
    if (FServidorNaTela) {
        // The offer is only marked as pending here, and only if it was not already made during
        // this outage.
        if (leitura.Estado == esSemServidor && !FServidorNaTela->FOfertaCopiaFeita && local
            && local->CopiaDeCaixaDisponivel())
            FServidorNaTela->FOfertaCopiaPendente = true;
        // A slow server still counts as back. Clearing both flags withdraws an offer not yet made
        // and lets the next outage raise a new one.
        if (leitura.Estado == esConectado || leitura.Estado == esLento) {
            FServidorNaTela->FOfertaCopiaFeita = false;
            FServidorNaTela->FOfertaCopiaPendente = false;
        }
    }
    PosicionarPilulaServidor();
    FPilulaServidor->update();
}

void TFrmKalvo::MostrarPilula(const TPilula& pilula, bool mao)
{
    if (!FPilulaServidor)
        return;
    FTextoPilula = pilula.Texto;
    IModoLocalDaTela* local = FConfig.modoLocal;
    // The pill's own colour comes first. Without one, working on the copy gives green once the
    // return is released and amber before that; otherwise the previous colour stays.
    if (!pilula.Cor.isEmpty())
        FCorPilula = QColor(pilula.Cor);
    else if (local && local->NaCopia())
        FCorPilula = FServidorNaTela && FServidorNaTela->FVoltaLiberada ? kVerde : kAmbar;
    FPilulaServidor->setToolTip(pilula.Dica);
    FPilulaServidor->setCursor(mao ? Qt::PointingHandCursor : Qt::ArrowCursor);
    FPilulaServidor->setVisible(!FTextoPilula.isEmpty());
    PosicionarPilulaServidor();
    FPilulaServidor->update();
}

void TFrmKalvo::DefinirStatusCaixa(const QString& texto)
{
    lbl_StatusCaixa->setAccessibleName(texto);
    // Changing the accessible name does not repaint a widget, so the repaint is asked for here.
    lbl_StatusCaixa->update();
}

void TFrmKalvo::AtualizarSubtituloDoCabecalho(const QString& computador, const QString& usuario, const QString& conta)
{
    FCabSub->setText(SubtituloDoCabecalho(computador, usuario, conta));
}

void TFrmKalvo::DefinirTextoDeStatus(int painel, const QString& texto)
{
    // Panels run from 0 to 3 and other numbers are ignored. Panel 2 holds the seller's status
    // text, so a change there goes on to the seller label.
    if (painel < 0 || painel > 3)
        return;
    FStatus[painel] = texto;
    if (painel == 2)
        AtualizarVendedor();
}

void TFrmKalvo::AtualizarVendedor()
{
    if (FVendedor)
        FVendedor->setText(TextoDoVendedor(FStatus[2]));
}

void TFrmKalvo::MostrarNumeroDaVenda(qint64 venda)
{
    lb_CodVenda->setText(TextoDaVenda(venda));
}

void TFrmKalvo::AtualizarAvisoTeclado()
{
    // Qt reports no lock states: the last ones the shell's key filter gave.
    AtualizarAvisoTeclado(FCapsLigado, FNumLigado);
}

void TFrmKalvo::AtualizarAvisoTeclado(bool caps, bool num)
{
    if (!FAvisoTeclado)
        return;
    // The states are kept so that the overload without arguments can show them again.
    FCapsLigado = caps;
    FNumLigado = num;
    const QString t = TextoDoAvisoTeclado(caps, num);
    FAvisoTeclado->setText(t);
    FAvisoTeclado->setVisible(!t.isEmpty());
}

void TFrmKalvo::AtualizarBarraDoItem()
{
    if (!FItemNumero)
        return;
    db::ConjuntoDados* itens = FConfig.itens;
    TBotaoKalvo* botoes[] = {FBtMaisItem, FBtMenosItem, FBtExcluirItem, FBtDescontoItem};
    // With no current item the bar shows its placeholder and hides the four buttons, so none can
    // be clicked without an item to act on.
    if (!CampoAtual(itens, "ITEM")) {
        FItemNumero->setText(QStringLiteral("ITEM"));
        FItemDescricao->setText(QStringLiteral("Nenhum item na venda"));
        FItemConta->clear();
        FItemTotal->clear();
        for (TBotaoKalvo* b : botoes)
            b->hide();
        return;
    }
    const auto campo = [itens](const char* nome) { return itens->acharCampo(QLatin1String(nome)); };
    FBtExcluirItem->show();
    FBtDescontoItem->setVisible(FConfig.descontoNoItem);
    // Without an aceitaUnidades rule, the plus and minus buttons show for every item.
    const bool unidades = !FAcoesDaBarra.aceitaUnidades || FAcoesDaBarra.aceitaUnidades();
    FBtMaisItem->setVisible(unidades);
    FBtMenosItem->setVisible(unidades);
    const double qtd = campo("QTD") ? campo("QTD")->comoReal() : 0;
    // Minus works only above 1, so one unit, or a weighed 0.5, cannot be lowered from here;
    // removing the item has its own button.
    FBtMenosItem->setEnabled(qtd > 1);
    FItemNumero->setText(QStringLiteral("ITEM ") + campo("ITEM")->comoTexto());
    FItemDescricao->setText(campo("DESCRICAO_GRADE") ? campo("DESCRICAO_GRADE")->comoTexto() : QString());
    FItemConta->setText(LinhaDaQuantidade(qtd, campo("UNIDADE") ? campo("UNIDADE")->comoTexto() : QString(),
                                          campo("PRECO") ? campo("PRECO")->comoMoeda() : Currency()));
    FItemTotal->setText(QStringLiteral("R$ ")
                        + FormatFloatBR(QStringLiteral("#,##0.00"), campo("TOTAL") ? campo("TOTAL")->comoMoeda() : Currency()));
    // The layout comes last because the column's width is measured from the texts just set.
    ArrumarBarraDoItem();
}

// Takes over the bar's actions and wires each button to its own through a pointer to member. It
// may be called again with other actions.
void TFrmKalvo::LigarBarraDoItem(TAcoesDaBarraDoItem acoes)
{
    FAcoesDaBarra = std::move(acoes);
    const std::pair<TBotaoKalvo*, std::function<void()> TAcoesDaBarraDoItem::*> botoes[] = {
        {FBtMaisItem, &TAcoesDaBarraDoItem::mais},
        {FBtMenosItem, &TAcoesDaBarraDoItem::menos},
        {FBtExcluirItem, &TAcoesDaBarraDoItem::excluir},
        {FBtDescontoItem, &TAcoesDaBarraDoItem::desconto},
    };
    for (const auto& [botao, acao] : botoes) {
        // Drops this form's earlier connections to the click; without it a second call would make
        // one click act twice.
        disconnect(botao, &TControleBS::OnClick, this, nullptr);
        // The action is looked up in FAcoesDaBarra at the click, not copied, and an empty one does
        // nothing. acao is a structured binding, which C++17 does not let a lambda capture by
        // plain name, hence the initialiser.
        connect(botao, &TControleBS::OnClick, this, [this, acao = acao] {
            NoHandler(this, [&] {
                if (const auto& f = FAcoesDaBarra.*acao)
                    f();
            });
            // The action may have changed the quantity or removed the item, so the bar is read
            // again.
            AtualizarBarraDoItem();
        });
    }
    AtualizarBarraDoItem();
}

bool TFrmKalvo::BotaoDeUnidadeSegurado() const
{
    // True while plus or minus is held down; buttons not yet created count as not pressed.
    return (FBtMaisItem && FBtMaisItem->Pressionado()) || (FBtMenosItem && FBtMenosItem->Pressionado());
}

void TFrmKalvo::ArrumarBarraDoItem()
{
    if (!FBarraItem)
        return;
    const TArranjoBarra b = ArranjoDaBarraDoItem(FBarraItem->width(), LarguraDoTexto(FItemTotal->font(), FItemTotal->text()),
                                                 LarguraDoTexto(FItemConta->font(), FItemConta->text()));
    FItemConta->setGeometry(b.x, 10, b.coluna, 20);
    FItemTotal->setGeometry(b.x, 26, b.coluna, 32);
    FBtDescontoItem->move(b.desconto, 12);
    FBtExcluirItem->move(b.excluir, 12);
    FBtMenosItem->move(b.menos, 12);
    FBtMaisItem->move(b.mais, 12);
    FItemDescricao->setFixedWidth(std::max(0, b.larguraDescricao));
}

void TFrmKalvo::ArrumarCartaoTotais()
{
    if (!FCartaoTotais)
        return;
    db::ConjuntoDados* venda = FConfig.venda;
    const db::Campo* d = CampoAtual(venda, "DESCONTO");
    const db::Campo* a = CampoAtual(venda, "ACRESCIMO");
    // Any value other than zero shows its row, a negative one included. With no current sale both
    // fields are null and both rows are hidden.
    const TArranjoTotais t = ArranjoDoCartaoTotais(d && d->comoMoeda() != Currency(), a && a->comoMoeda() != Currency());
    FRotSubtotal->setVisible(t.subtotal);
    lb_subtt->setVisible(t.subtotal);
    FRotDesconto->setVisible(t.desconto);
    lb_dec->setVisible(t.desconto);
    FRotAcrescimo->setVisible(t.acrescimo);
    lb_adc->setVisible(t.acrescimo);
    FRotDesconto->move(14, t.topoDesconto);
    lb_dec->move(170, t.topoDesconto);
    FRotAcrescimo->move(14, t.topoAcrescimo);
    lb_adc->move(170, t.topoAcrescimo);
    // The separator's y travels to the card as a dynamic property, with 0 meaning no line; the
    // update at the end repaints the card with it.
    FCartaoTotais->setProperty("separador", t.separador);
    FRotTotalAPagar->move(14, t.topoRotuloTotal);
    FItensVenda->move(178, t.topoRotuloTotal);
    FRotuloRS->move(14, t.topoRS);
    DBText1->setGeometry(56, t.topoTotal, 322, 74);
    if (const db::Campo* total = CampoAtual(venda, "TOTAL"))
        DBText1->setText(FormatFloatBR(QStringLiteral("#,##0.00"), total->comoMoeda()));
    FCartaoTotais->setFixedHeight(t.altura);
    const db::Campo* codigo = CampoAtual(venda, "CODIGO");
    FItensVenda->setText(TextoDaContaDeItens(codigo ? ContarItensDaVenda(codigo->comoInteiro()) : 0));
    FCartaoTotais->update();
}

// Counts a sale's items from the set on screen when that can be relied on, else by a query. A code
// below 1 means no sale and gives 0.
int TFrmKalvo::ContarItensDaVenda(qint64 venda) const
{
    if (venda <= 0)
        return 0;
    // The items on screen count when they are this sale's, read whole and not being changed.
    db::ConjuntoDados* itens = FConfig.itens;
    if (itens && itens->ativo() && itens->estado() == db::EstadoDados::Navegando) {
        db::ConjuntoDados* mestre = itens->mestre();
        // The set must hang from its master by CODIGO and the master must stand on the sale asked
        // for; otherwise the count would belong to another sale.
        if (mestre && mestre->ativo() && !mestre->vazio() && itens->camposDoMestre().contains(QStringLiteral("CODIGO"))
            && mestre->campo(QStringLiteral("CODIGO")).comoInteiro() == venda)
            return itens->quantidade();
    }
    if (!Dados)
        return 0;
    db::Consulta q(Dados->Transacao(), QStringLiteral("select count(*) N from VENDAS_DETALHE where FKVENDA = :V"));
    q.param(QStringLiteral("V"), venda);
    q.executar();
    return q.vazia() ? 0 : int(q.campo(0).comoInteiro());
}

void TFrmKalvo::EscolherVendedor(int& vendedor, QString& nome)
{
    // When no chooser is connected, both arguments keep the values the caller passed.
    if (const auto& escolher = LigacoesVendaNaTela().EscolherVendedor)
        escolher(vendedor, nome);
}

void TFrmKalvo::timerBuscaFoneTimer()
{
    // Stopped before the search, so one wait gives one search even if the search runs long enough
    // for the timer to fire again.
    FTimerFone->stop();
    if (FConfig.aoBuscarFone)
        NoHandler(this, [this] { FConfig.aoBuscarFone(edtFone->text()); });
}

void TFrmKalvo::AjustarCaixaRapido(bool rapido)
{
    if (!FCampoQtd)
        return;
    FCampoQtd->setVisible(!rapido);
    FCampoPreco->setVisible(!rapido);
    FCampoTotalItem->setVisible(!rapido);
    FCampoCandidato->setVisible(rapido);
    // The cells are arranged after their visibility is set, since the quick mode swaps quantity,
    // price and total for the candidate field.
    OrdenarCelulas(pn_prod);
}

// A source given in the configuration wins over the form's own; without one, FOcioProprio must
// already exist, as it is dereferenced unchecked.
os::IFonteDeOcio& TFrmKalvo::FonteDeOcio() const { return FConfig.ocio ? *FConfig.ocio : *FOcioProprio; }

bool TFrmKalvo::AbaVisivel(const QWidget* aba) const
{
    // A page counts as visible when it is in front or listed in FAbaPaginas. Null is refused
    // first, so it cannot match an empty entry there.
    return aba && (PageControl2->currentWidget() == aba || std::find(std::begin(FAbaPaginas), std::end(FAbaPaginas), aba) !=
                                                              std::end(FAbaPaginas));
}

TPaginaVenda TFrmKalvo::PaginaAtiva() const
{
    QWidget* w = PageControl2->currentWidget();
    // Whatever is neither the tables nor the delivery page counts as the cash page, no current
    // page included.
    return w == tabRestaurante ? TPaginaVenda::Mesas : w == tabDelivery ? TPaginaVenda::Delivery : TPaginaVenda::Caixa;
}

QLineEdit* TFrmKalvo::CampoDe(TCampoEntrada campo) const
{
    const TPaginaVenda p = PaginaAtiva();
    // One row per page, with columns in the order product, quantity, price, note. The cash page
    // has no note field, so callers must be ready for null.
    QLineEdit* const tabela[3][4] = {{EdtProdutoP, edtQtdP, edtPrecoP, nullptr},
                                     {edtProdutoR, edtQtdR, edtPrecoR, edtOBSR},
                                     {edtProdutoD, EdtQtdD, EdtPrecoD, edtObsD}};
    const int linha = p == TPaginaVenda::Caixa ? 0 : p == TPaginaVenda::Mesas ? 1 : 2;
    switch (campo) {
    case TCampoEntrada::Produto: return tabela[linha][0];
    case TCampoEntrada::Quantidade: return tabela[linha][1];
    case TCampoEntrada::Preco: return tabela[linha][2];
    case TCampoEntrada::Observacao: return tabela[linha][3];
    // The total is a label, not an edit, so TextoDoCampo and DefinirCampo handle it before they
    // come here.
    case TCampoEntrada::Total: return nullptr;
    }
    return nullptr;
}

QString TFrmKalvo::TextoDoCampo(TCampoEntrada campo) const
{
    if (campo == TCampoEntrada::Total) {
        const TPaginaVenda p = PaginaAtiva();
        return (p == TPaginaVenda::Caixa ? lblTotalP : p == TPaginaVenda::Mesas ? lblTotalR : lblTotalD)->text();
    }
    QLineEdit* e = CampoDe(campo);
    return e ? e->text() : QString();
}

void TFrmKalvo::DefinirCampo(TCampoEntrada campo, const QString& texto)
{
    if (campo == TCampoEntrada::Total) {
        const TPaginaVenda p = PaginaAtiva();
        (p == TPaginaVenda::Caixa ? lblTotalP : p == TPaginaVenda::Mesas ? lblTotalR : lblTotalD)->setText(texto);
        return;
    }
    // A field the active page lacks is skipped silently, such as the note on the cash page.
    if (QLineEdit* e = CampoDe(campo))
        e->setText(texto);
}

bool TFrmKalvo::PainelHabilitado() const
{
    const TPaginaVenda p = PaginaAtiva();
    // The tables and delivery panels are found by object name, so renaming them in the form makes
    // this return false.
    const QWidget* painel = p == TPaginaVenda::Caixa ? PanelKalvo
                          : p == TPaginaVenda::Mesas ? findChild<QWidget*>(QStringLiteral("PanelRestaurante"))
                                                     : findChild<QWidget*>(QStringLiteral("pnDelivery"));
    return painel && painel->isEnabled();
}

void TFrmKalvo::FocarProduto()
{
    if (QLineEdit* e = CampoDe(TCampoEntrada::Produto))
        e->setFocus();
}

void TFrmKalvo::AtualizarItensETotais()
{
    DBGridP->viewport()->update();
    ArrumarCartaoTotais();
    AtualizarBarraDoItem();
}

void TFrmKalvo::MostrarTotaisLaterais(const QString& acrescimo, const QString& subtotal, const QString& desconto,
                                      const QString& cliente)
{
    // Only the texts are set here; which of these rows show is decided by ArrumarCartaoTotais from
    // the sale's fields.
    lb_adc->setText(acrescimo);
    lb_subtt->setText(subtotal);
    lb_dec->setText(desconto);
    lb_cliente->setText(cliente);
}

// The kalvo:: prefix picks the free function; without it the method would call itself.
void TFrmKalvo::MostrarAviso(const QString& titulo, const QString& texto) { kalvo::MostrarAviso(titulo, texto); }
bool TFrmKalvo::AcaoParadaSemServidor()
{
    return FServidorNaTela && FServidorNaTela->AcaoParadaSemServidor();
}
void TFrmKalvo::MostrarErro(const QString& titulo, const QString& texto) { kalvo::MostrarErro(titulo, texto); }

int TFrmKalvo::EscolherCliente()
{
    // The result is the chosen client's code. With no search connected the operator is told so and
    // 0 is returned, whereas EscolherSerie and EscolherGrade return 0 without a message.
    if (const auto& escolher = LigacoesVendaNaTela().EscolherCliente)
        return escolher(this);
    MostrarAviso(QStringLiteral("Identificar o cliente"),
                 QStringLiteral("A busca de clientes e fornecedores ainda não está disponível neste caixa."));
    return 0;
}

int TFrmKalvo::EscolherSerie(int produto, const QString& descricao)
{
    const auto& escolher = LigacoesVendaNaTela().EscolherSerie;
    return escolher ? escolher(produto, descricao) : 0;
}

int TFrmKalvo::EscolherGrade(int produto)
{
    const auto& escolher = LigacoesVendaNaTela().EscolherGrade;
    return escolher ? escolher(produto, this) : 0;
}

namespace {
// This computer's terminal row, when the data module has it open.
const db::ConjuntoDados* TerminalAberto()
{
    if (!Dados)
        return nullptr;
    const auto& t = Dados->qryTerminal();
    return t.ativo() && !t.vazio() ? &t : nullptr;
}
} // namespace

void TFrmKalvo::LigarBalanca()
{
    const db::ConjuntoDados* t = TerminalAberto();
    if (!t)
        return;
    TBalancaDoTerminal b;
    // A failure to read the scale's settings is logged and ends here, so the screen goes on
    // without connecting the scale.
    try {
        b = BalancaDoTerminal(*t);
    } catch (const std::exception& e) {
        LogErro(QStringLiteral("Kalvo"), QStringLiteral("balanca nao ligou"), MensagemDaExcecao(e));
        return;
    }
    FBalanca->LigarBalanca(b);
}

void TFrmKalvo::LerPesoSeNecessario(bool produtoPesado)
{
    const db::ConjuntoDados* t = TerminalAberto();
    const db::Campo* lerPeso = t ? t->acharCampo(QStringLiteral("LER_PESO")) : nullptr;
    // Only "S" turns the reading on, blanks around it ignored; a missing row or field counts as
    // off.
    FBalanca->LerPesoSeNecessario(produtoPesado, lerPeso && lerPeso->comoTexto().trimmed() == u"S");
}

void TFrmKalvo::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // The base class goes first. The header and the bar are arranged again by eventFilter if
    // docking changes their width afterwards.
    ArrumarCabecalho();
    ArrumarBarraDoItem();
    PosicionarGradesDeBusca();
}

// The header and the item bar get their width from the docking, after the form's resize.
bool TFrmKalvo::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == FPilulaServidor && e->type() == QEvent::MouseButtonRelease && FServidorNaTela) {
        NoHandler(this, [this] { FServidorNaTela->PilulaServidorClick(); });
        // The release is consumed here, so the pill does not handle it as well; the other events
        // watched below still go on to the base class.
        return true;
    }
    if (e->type() == QEvent::Resize) {
        if (alvo == FCabecalho)
            ArrumarCabecalho();
        else if (alvo == FBarraItem)
            ArrumarBarraDoItem();
    }
    // A search grid shown, or its panel moved or resized: the grid hangs from the panel again.
    const bool ancora = alvo && (alvo == FAncoraBuscaP || alvo == FAncoraBuscaR || alvo == FAncoraBuscaD || alvo == FAncoraClie);
    const bool grade = alvo && (alvo == DBGridBuscaP || alvo == DBGridBuscaR || alvo == DBGridBuscaD || alvo == DBGridClie);
    if ((ancora && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) || (grade && e->type() == QEvent::Show))
        PosicionarGradesDeBusca();
    return QMainWindow::eventFilter(alvo, e);
}

void TFrmKalvo::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    AtualizarBarraDoItem();
    // The showing runs when the program shows the screen, not when it comes back from minimised.
    if (FConfig.comoCaixa && !e->spontaneous() && !FJaMostrada) {
        // Marked before FormShow runs, so a show event raised during it cannot start it a second
        // time.
        FJaMostrada = true;
        FormShow();
    }
}

} // namespace kalvo
