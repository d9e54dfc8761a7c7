/*
 * Keeps the product registry's widgets in step with FNavegacao, which holds the section, the
 * active sheets and the enabled buttons. A navigation change goes into that object first, and
 * MostrarEstado then copies it to the body, the sheet strips and the buttons. Stock sheets load
 * their query when pcEstoqueChange runs, while the price panel is built on first use. The grids
 * share their datasets' field flags and titles, so AjustarLargurasDasGrades sets those before any
 * width and must run again once a grid becomes visible or its query is reopened.
 */
#include "catalogue/telas/cadastro/uCadProduto.h"

#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uRegrasCadastroProduto.h"
#include "catalogue/telas/cadastro/uCadProdutoTabPreco.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/grid/uPintoresGrade.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

// The registry's sections and sheets: which show, which is active, what a chosen sheet loads,
// and the grids' columns.

namespace kalvo {

namespace {

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

} // namespace

void TFrmCadProduto::PrepararNavegacao()
{
    // Starts again from a default navigation. Only the strips and their sheets are refreshed here;
    // the section shown and the buttons follow at the next MostrarEstado.
    FNavegacao = TNavegacaoProduto();
    AtualizarTodasAbas();
}

QWidget* TFrmCadProduto::PaginaDaSecao(TSecaoProduto secao) const
{
    // The section's page is found as the parent of its sheet stack, so each stack must stay a
    // direct child of the page that FCorpo holds.
    return FPCs[size_t(int(secao))]->parentWidget();
}

QWidget* TFrmCadProduto::PaginaDaAba(TAbaProduto aba) const
{
    const auto it = FPaginas.find(aba);
    return it == FPaginas.end() ? nullptr : it->second;
}

TAbasBS* TFrmCadProduto::FaixaDaSecao(TSecaoProduto secao) const
{
    return FAbas[size_t(int(secao))];
}

QString TFrmCadProduto::TextoDoCabecalho(const char* nome) const
{
    const auto it = FCabecalho.find(S(nome));
    return it == FCabecalho.end() ? QString() : it->second->text();
}

void TFrmCadProduto::AtualizarAbas(TSecaoProduto secao)
{
    TAbasBS* faixa = FAbas[size_t(int(secao))];
    QStackedWidget* pc = FPCs[size_t(int(secao))];
    // Refilling the strip and moving its index below must not be taken for a choice by the
    // operator, so its signals stay blocked until the method returns.
    const QSignalBlocker b(faixa);
    faixa->SetItens(FNavegacao.TitulosVisiveis(secao));
    faixa->setVisible(FNavegacao.FaixaVisivel(secao));
    // A strip inside a scroll area has the viewport as parent and the area as grandparent; a strip
    // placed elsewhere fails the cast and skips this. The width is the larger of the tabs' total
    // and the viewport, so few tabs still fill the row and many can scroll.
    if (auto* rolagem = qobject_cast<QScrollArea*>(faixa->parentWidget() ? faixa->parentWidget()->parentWidget() : nullptr)) {
        rolagem->setVisible(FNavegacao.FaixaVisivel(secao));
        faixa->setFixedWidth(std::max(faixa->LarguraTotal(), rolagem->viewport()->width()));
    }
    // A sheet with no registered page leaves the stack where it was.
    if (QWidget* p = PaginaDaAba(FNavegacao.AbaAtiva(secao)))
        pc->setCurrentWidget(p);
    const int pos = FNavegacao.PosicaoNaFaixa(secao);
    if (pos >= 0 && pos != faixa->Indice())
        faixa->SetIndice(pos);
    if (auto* rolagem = qobject_cast<QScrollArea*>(faixa->parentWidget() ? faixa->parentWidget()->parentWidget() : nullptr);
        rolagem && pos >= 0) {
        int x = 0;
        for (int i = 0; i < pos; ++i)
            x += faixa->LarguraDaAba(i);
        // Scrolls the whole active tab into view by aiming at its centre with half its width plus
        // 8 as margin. With tabs 100 and 120 wide and pos 1, x is 100, the centre 160 and the
        // margin 68, so 92 to 228 is shown.
        const int w = faixa->LarguraDaAba(pos);
        rolagem->ensureVisible(x + w / 2, 10, w / 2 + 8, 0);
    }
    faixa->update();
}

void TFrmCadProduto::AtualizarTodasAbas()
{
    // The cast needs the sections numbered from 0 without gaps, as they also index FAbas and FPCs.
    for (int s = 0; s < kSecoesProduto; ++s)
        AtualizarAbas(TSecaoProduto(s));
}

void TFrmCadProduto::MarcarNavAtivo(int i)
{
    FNavegacao.MarcarNavAtivo(i);
    MostrarEstado();
}

// The widgets follow the navigation's state: the section shown, its sheets, the buttons.
void TFrmCadProduto::MostrarEstado()
{
    FCorpo->setCurrentWidget(PaginaDaSecao(FNavegacao.SecaoMostrada()));
    AtualizarTodasAbas();
    for (int i = 0; i < int(FNav.size()); ++i) {
        TBotaoBS* b = FNav[size_t(i)];
        b->setEnabled(FNavegacao.NavHabilitado(i));
        b->setToolTip(FNavegacao.DicaDoNav(i));
        const bool ativo = FNavegacao.NavAtivo() == i;
        b->SetTom(ativo ? tmCheio : tmSuave);
        QFont f = b->font();
        f.setBold(ativo);
        b->setFont(f);
    }
}

void TFrmCadProduto::btnMenuLateralClick(int tag)
{
    const TDestinoNavProduto* d = DestinoDaTag(tag);
    if (!d)
        return;
    // The stock sheets depend on the current record's options, so they are worked out before
    // IrParaTag picks a sheet.
    if (d->estoque)
        FNavegacao.AtualizarAbasEstoque(LerOpcoesDoProduto(qryProdutos()));
    FNavegacao.IrParaTag(tag);
    MostrarEstado();
    AjustarLargurasDasGrades();
    AtualizarStatusFiscal();
}

void TFrmCadProduto::IrParaNav(int i)
{
    // FNav and BotoesDaNavegacao must keep the same order, since one index serves both. A button
    // disabled on either side is ignored.
    if (i >= 0 && i < int(FNav.size()) && FNav[size_t(i)]->isEnabled() && FNavegacao.NavHabilitado(i))
        btnMenuLateralClick(BotoesDaNavegacao()[size_t(i)].tag);
}

void TFrmCadProduto::AtualizarAbasPorOpcoes()
{
    FNavegacao.AplicarOpcoes(LerOpcoesDoProduto(qryProdutos()));
    // Comes after AplicarOpcoes, so that the record's options cannot bring the lots sheet back.
    if (FLotesIndisponiveis)
        FNavegacao.MostrarAba(TAbaProduto::LoteValidade, false);
    MostrarEstado();
}

TPainelPrecoPorTabela* TFrmCadProduto::CarregarPrecosPorTabela()
{
    // Built once, on the sheet's page, which must already be registered and have a layout. The
    // callback lets FCadastro have the panel confirm a pending edit.
    if (!FPainelPreco) {
        QWidget* folha = PaginaDaAba(TAbaProduto::TabPreco);
        FPainelPreco = new TPainelPrecoPorTabela(FDados, folha);
        folha->layout()->addWidget(FPainelPreco);
        FCadastro->caixas.postarPainelDePrecos = [this] { FPainelPreco->ConfirmarEdicao(); };
    }
    const db::ConsultaDados& q = qryProdutos();
    // Code 0 stands for no current record, when the query is closed or empty.
    FPainelPreco->Carregar(q.ativo() && !q.vazio() ? FCadastro->Codigo() : 0);
    return FPainelPreco;
}

namespace {

// The lots' dates are typed through the mask "99/99/9999".
class TDatasDoLote : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const QString campo = i.data(db::ModeloDados::PapelNomeDoCampo).toString();
        if (campo != QLatin1String("DT_FABRICACAO") && campo != QLatin1String("DT_VALIDADE"))
            return QStyledItemDelegate::createEditor(pai, o, i);
        auto* e = new QLineEdit(pai);
        // This name is how the two methods below recognise the masked editor; other fields keep
        // the default one.
        e->setObjectName(QStringLiteral("edtDataDoLote"));
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        return e;
    }
    void setEditorData(QWidget* w, const QModelIndex& i) const override
    {
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->objectName() == QLatin1String("edtDataDoLote")) {
            e->setText(i.data(Qt::EditRole).toDate().toString(QStringLiteral("dd/MM/yyyy")));
            return;
        }
        QStyledItemDelegate::setEditorData(w, i);
    }
    void setModelData(QWidget* w, QAbstractItemModel* m, const QModelIndex& i) const override
    {
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->objectName() == QLatin1String("edtDataDoLote")) {
            // An untouched mask reads as "//", and 31/02/2024 is no real date: both are stored as
            // null rather than refused.
            const QDate d = QDate::fromString(e->text(), QStringLiteral("dd/MM/yyyy"));
            m->setData(i, d.isValid() ? QVariant(d) : QVariant());
            return;
        }
        QStyledItemDelegate::setModelData(w, m, i);
    }
};

} // namespace

void TFrmCadProduto::CriarAbaLotes(QVBoxLayout* folha)
{
    DBGridLote = new QTableView;
    DBGridLote->setObjectName(QStringLiteral("DBGridLote"));
    // The grid is parent of both model and delegate, so they go with it; the lot query stays with
    // FCadastro.
    DBGridLote->setModel(new db::ModeloDados(&FCadastro->qryLote(), DBGridLote));
    DBGridLote->verticalHeader()->hide();
    DBGridLote->setItemDelegate(new TDatasDoLote(DBGridLote));
    folha->addWidget(DBGridLote, 1);
    // Each entry is FIELD=Title, split later by AjustarLargurasDasGrades, and the order matches
    // the widths given there.
    FColunas.emplace_back(DBGridLote, QStringList{S("NUMERO_LOTE=Lote"), S("DT_FABRICACAO=Fabricacao"),
                                                  S("DT_VALIDADE=Validade"), S("QTD=Qtd")});
}

void TFrmCadProduto::pcEstoqueChange()
{
    switch (FNavegacao.AbaAtiva(TSecaoProduto::Estoque)) {
    case TAbaProduto::Grade: {
        db::ConsultaDados& g = FCadastro->qryGrade();
        // A pending edit is posted before the query is closed and reopened for the current
        // product's code.
        if (g.ativo() && g.editando())
            g.gravar();
        g.fechar();
        g.param(QStringLiteral("id"), FCadastro->Codigo());
        g.abrir();
        break;
    }
    case TAbaProduto::LoteValidade: {
        db::ConsultaDados& l = FCadastro->qryLote();
        if (l.ativo() && l.editando())
            l.gravar();
        l.fechar();
        l.param(QStringLiteral("id"), FCadastro->Codigo());
        l.abrir();
        break;
    }
    default:
        break;
    }
    AjustarLargurasDasGrades();
}

void TFrmCadProduto::AjustarLargurasDasGrades()
{
    // Only the columns the operator reads, with their titles; the model reads them again.
    for (const auto& [grade, colunas] : FColunas) {
        // The cast is unchecked, so every grid in FColunas must have a ModeloDados as its model.
        auto* modelo = static_cast<db::ModeloDados*>(grade->model());
        db::ConjuntoDados* c = modelo->conjunto();
        if (!c || !c->ativo())
            continue;
        for (int i = 0; i < c->quantidadeDeCampos(); ++i)
            c->campo(i).definirVisivel(false);
        // "NUMERO_LOTE=Lote" shows field NUMERO_LOTE under the title Lote. A listed field the
        // query lacks is skipped.
        for (const QString& par : colunas)
            if (db::Campo* f = c->acharCampo(par.section(u'=', 0, 0))) {
                f->definirVisivel(true);
                f->definirTitulo(par.section(u'=', 1));
            }
        modelo->definirConjunto(c);
    }
    if (gradeGrade && gradeGrade->model()->columnCount() == 8) {
        // The fixed columns of the grade; the weighted ones share what is left.
        const int larguras[] = {50, 110, 0, 0, 0, 70, 75, 75};
        for (int i = 0; i < 8; ++i)
            if (larguras[i] > 0)
                gradeGrade->setColumnWidth(i, larguras[i]);
    }
    // Hidden grids are left out, so callers show the sheet before calling this.
    for (const auto& [grade, pesos] : FGrades)
        if (grade->isVisible())
            DistribuirLarguras(grade, pesos);
    if (DBGridLote && DBGridLote->model()->columnCount() == 4) {
        const int larguras[] = {140, 95, 95, 80};
        for (int i = 0; i < 4; ++i)
            DBGridLote->setColumnWidth(i, larguras[i]);
    }
    // Sums QTD over all rows; a closed query or a missing field shows a total of 0.
    if (lblTotalGrade) {
        double total = 0;
        const db::ConsultaDados& g = FCadastro->qryGrade();
        if (g.ativo())
            if (const db::Campo* q = g.acharCampo(QStringLiteral("QTD")))
                for (int i = 0; i < g.quantidade(); ++i)
                    total += g.valorEm(i, q->indice()).comoReal();
        lblTotalGrade->setText(QuantidadeDoCadastro(total));
    }
}

} // namespace kalvo
