#include "checkout/telas/uImportar.h"

#include "base/Excecoes.h"
#include "checkout/uImportacaoVenda.h"
#include "checkout/uListaImportacao.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "shell/uDialogo.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace kalvo {

namespace {

// The sale-order status drawn as a badge over the row's plain background.
class TSeloDoStatus : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int colObs = 2, colNFCe = 6;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const QAbstractItemModel* m = i.model();
        const TStatusDaVenda s = StatusDaVenda(i.data().toString(), m->index(i.row(), colObs).data().toString(),
                                               m->index(i.row(), colNFCe).data().toLongLong());
        p->fillRect(o.rect, o.palette.base());
        if (s.texto.isEmpty())
            return;
        QRect r = o.rect.adjusted(4, 3, -4, -3);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(s.cor));
        p->drawRoundedRect(r, 6, 6);
        p->setPen(Qt::white);
        p->drawText(r, Qt::AlignCenter, s.texto);
        p->restore();
    }
};

TFonteImportacao FonteDoIndice(int indice)
{
    return indice == 1 ? TFonteImportacao::Orcamento : indice == 4 ? TFonteImportacao::PreVenda : TFonteImportacao::Pedido;
}

} // namespace

struct TfrmImportar::Impl {
    explicit Impl(TVendaKalvo& v) : venda(v) {}
    TVendaKalvo& venda;
    std::unique_ptr<db::ConsultaDados> lista;
    db::ModeloDados modelo;
    TSeloDoStatus* selo = nullptr;
    TFonteImportacao fonte = TFonteImportacao::Pedido;
    bool montado = false;
};

TfrmImportar::TfrmImportar(TVendaKalvo& venda, QWidget* pai) : QDialog(pai), d(std::make_unique<Impl>(venda))
{
    setWindowTitle(QStringLiteral("Importar para a venda"));
    resize(900, 560);
    auto* l = new QVBoxLayout(this);
    lblTitulo = new QLabel(this);
    lblSubtitulo = new QLabel(this);
    l->addWidget(lblTitulo);
    l->addWidget(lblSubtitulo);
    auto* filtro = new QHBoxLayout;
    edtNumero = new QLineEdit(this);
    edtNumero->setPlaceholderText(QStringLiteral("Número do documento"));
    dtDe = new QDateEdit(QDate::currentDate(), this);
    dtAte = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* e : {dtDe, dtAte}) {
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
    }
    auto* filtrar = new QPushButton(QStringLiteral("Filtrar"), this);
    filtro->addWidget(edtNumero);
    filtro->addWidget(new QLabel(QStringLiteral("Período"), this));
    filtro->addWidget(dtDe);
    filtro->addWidget(new QLabel(QStringLiteral("até"), this));
    filtro->addWidget(dtAte);
    filtro->addWidget(filtrar);
    l->addLayout(filtro);
    abas = new QTabBar(this);
    for (const auto& f : FontesDeImportacao())
        abas->addTab(f.aba);
    l->addWidget(abas);
    grade = new QTableView(this);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->hide();
    grade->setModel(&d->modelo);
    d->selo = new TSeloDoStatus(grade);
    l->addWidget(grade, 1);
    auto* rodape = new QHBoxLayout;
    lblContagem = new QLabel(this);
    lblTotal = new QLabel(this);
    btnImportar = new QPushButton(this);
    btnAtualizar = new QPushButton(QStringLiteral("F5 · Atualizar"), this);
    btnFechar = new QPushButton(QStringLiteral("ESC · Fechar"), this);
    rodape->addWidget(lblContagem);
    rodape->addWidget(lblTotal);
    rodape->addStretch();
    rodape->addWidget(btnImportar);
    rodape->addWidget(btnAtualizar);
    rodape->addWidget(btnFechar);
    l->addLayout(rodape);
    for (QPushButton* b : {filtrar, btnImportar, btnAtualizar, btnFechar})
        b->setAutoDefault(false);
    connect(filtrar, &QPushButton::clicked, this, [this] { AtualizarLista(); });
    connect(btnAtualizar, &QPushButton::clicked, this, [this] { AtualizarLista(); });
    connect(btnImportar, &QPushButton::clicked, this, [this] { Importar(); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(grade, &QTableView::doubleClicked, this, [this] { Importar(); });
    connect(abas, &QTabBar::currentChanged, this, [this](int i) {
        if (d->montado)
            DefinirPagina(FontesDeImportacao()[size_t(i)].indice);
    });
    for (QWidget* w : {static_cast<QWidget*>(edtNumero), static_cast<QWidget*>(dtDe), static_cast<QWidget*>(dtAte)})
        w->installEventFilter(this);
    grade->viewport()->installEventFilter(this);
    d->montado = true;
}

TfrmImportar::~TfrmImportar()
{
    d->modelo.definirConjunto(nullptr);
}

int TfrmImportar::Pagina() const
{
    return DadosDaFonte(d->fonte).indice;
}

void TfrmImportar::DefinirPagina(int indice)
{
    d->fonte = FonteDoIndice(indice);
    const TDadosDaFonte& f = DadosDaFonte(d->fonte);
    const bool montado = d->montado;
    d->montado = false;
    abas->setCurrentIndex(int(d->fonte));
    d->montado = montado;
    lblTitulo->setText(f.titulo);
    lblSubtitulo->setText(f.subtitulo);
    btnImportar->setText(f.botao);
    AtualizarLista();
}

void TfrmImportar::AtualizarLista()
{
    const TDadosDaFonte& f = DadosDaFonte(d->fonte);
    const TFiltroImportacao filtro{edtNumero->text(), dtDe->date(), dtAte->date()};
    d->modelo.definirConjunto(nullptr);
    d->lista = std::make_unique<db::ConsultaDados>(Dados->Transacao());
    kalvo::AtualizarLista(*d->lista, f, filtro);
    d->modelo.definirConjunto(d->lista.get());
    for (int c = 0; c < d->modelo.columnCount(); ++c)
        grade->setItemDelegateForColumn(c, nullptr);
    if (d->fonte == TFonteImportacao::Pedido) {
        grade->setItemDelegateForColumn(5, d->selo);
        grade->setColumnHidden(6, true);
    } else {
        grade->setColumnHidden(6, false);
    }
    AjustarColunas();
    if (d->modelo.rowCount() > 0)
        grade->selectRow(0);
    const TRotulosDaContagem r = AtualizarContagem(Dados->Transacao(), f, filtro);
    lblContagem->setText(r.contagem);
    lblTotal->setText(r.total);
}

void TfrmImportar::Importar()
{
    if (!d->lista || d->lista->quantidade() == 0)
        return;
    const int linha = grade->currentIndex().isValid() ? grade->currentIndex().row() : 0;
    d->lista->irPara(linha);
    const qint64 codigo = d->lista->campo(QStringLiteral("CODIGO")).comoInteiro();
    TImportacaoVenda imp(d->venda);
    TResultadoImportacao r;
    try {
        r = d->fonte == TFonteImportacao::Pedido      ? imp.ReabrirVenda(codigo)
            : d->fonte == TFonteImportacao::Orcamento ? imp.CopiarOrcamento(codigo)
                                                      : imp.CopiarPreVenda(codigo);
    } catch (const std::exception& e) {
        if (mostrarMensagem)
            mostrarMensagem(-1, QStringLiteral("Importar para a venda"), MensagemDaExcecao(e));
        else
            MostrarErro(QStringLiteral("Importar para a venda"), MensagemDaExcecao(e));
        return;
    }
    for (const auto& m : r.mensagens) {
        if (mostrarMensagem) {
            mostrarMensagem(int(m.tipo), m.titulo, m.texto);
            continue;
        }
        switch (m.tipo) {
        case TMensagemImportacao::Tipo::Aviso:
            MostrarAviso(m.titulo, m.texto);
            break;
        case TMensagemImportacao::Tipo::Info:
            MostrarInfo(m.titulo, m.texto);
            break;
        case TMensagemImportacao::Tipo::Sucesso:
            MostrarSucesso(m.titulo, m.texto);
            break;
        }
    }
    if (r.fechar)
        accept();
}

// The text columns share the width the others leave, in the page's proportions.
void TfrmImportar::AjustarColunas()
{
    const TDadosDaFonte& f = DadosDaFonte(d->fonte);
    if (!d->lista)
        return;
    const int colunas = std::min(d->modelo.columnCount(), d->lista->quantidadeDeCampos());
    std::vector<int> partes(size_t(std::max(colunas, 0)), 0);
    int ocupada = 0;
    for (int c = 0; c < colunas; ++c) {
        const QString nome = d->lista->campo(c).nome();
        for (const auto& [campo, parte] : f.proporcoes)
            if (nome.compare(campo, Qt::CaseInsensitive) == 0)
                partes[size_t(c)] = parte;
        if (partes[size_t(c)] == 0 && !grade->isColumnHidden(c)) {
            grade->resizeColumnToContents(c);
            ocupada += grade->columnWidth(c);
        }
    }
    const int livre = std::max(0, grade->viewport()->width() - ocupada);
    for (int c = 0; c < colunas; ++c)
        if (partes[size_t(c)] > 0)
            grade->setColumnWidth(c, livre * partes[size_t(c)] / 100);
}

void TfrmImportar::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    AjustarColunas();
}

bool TfrmImportar::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == grade->viewport() && e->type() == QEvent::Resize)
        AjustarColunas();
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            AtualizarLista();
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmImportar::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    const TDadosDaFonte& f = DadosDaFonte(d->fonte);
    if (k == Qt::Key_F2 || (k == f.teclaImportar && k != Qt::Key_F2) || k == Qt::Key_Return || k == Qt::Key_Enter) {
        Importar();
        return;
    }
    if (k == Qt::Key_F5 || k == Qt::Key_F9) {
        AtualizarLista();
        return;
    }
    if (k == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace kalvo
