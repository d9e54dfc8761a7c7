/*
 * Builds the shared reprint window and, on top of it, the NFC-e variant. The base class owns the
 * widgets, the query and the key handling, while a subclass supplies the search and the print
 * through two virtual methods. Showing the window sets both dates to today and searches at once,
 * so a subclass must have registered its columns by then. Each search reopens the query, whose
 * after-open callback prepares the fields, and then MostrarNaGrade binds it to the grid. Printing
 * reads the query's current row.
 */
#include "checkout/reimpressao/uReimprimir.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "checkout/cupom/uReimpressao.h"
#include "checkout/nfce/uReimpressaoNFCe.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uGanchoErro.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kalvo {

namespace {

// The white cards of the period and of the list.
class TCartao : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter dc(this);
        PintarRetanguloArredondado(dc, rect(), 10, Qt::white, CorHex(0xDEE5E6));
    }
};

// Plain text format keeps Qt from reading a caption as markup.
QLabel* Rotulo(QWidget* pai, const QString& texto)
{
    auto* r = new QLabel(texto, pai);
    r->setTextFormat(Qt::PlainText);
    r->setFont(FonteDoTema(13));
    return r;
}

// The height is fixed at 46 and automatic width is on before the caption arrives, so the caption
// is set last and decides the width.
TBotaoBS* Botao(QWidget* pai, const char* nome, const QString& legenda, TCorBS cor)
{
    auto* b = new TBotaoBS(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->SetCor(cor);
    b->resize(b->width(), 46);
    b->SetLarguraAutomatica(true);
    b->SetCaption(legenda);
    return b;
}

} // namespace

// Holds the query out of the header, which only forward-declares its type. The query is built on
// the data module's transaction, so Dados must already exist when a window is constructed.
struct TJanelaDeReimpressao::Impl {
    explicit Impl(TDados& dados) : qryVenda(dados.Transacao()) {}
    db::ConsultaDados qryVenda;
};

TJanelaDeReimpressao::TJanelaDeReimpressao(const QString& nome, const QString& titulo, const QString& subtitulo,
                                           const QString& pesquisar, const QString& imprimir, QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      d(std::make_unique<Impl>(*Dados))
{
    setObjectName(nome);
    setWindowTitle(titulo);
    resize(760, 560);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorHex(0xF4F5F9));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(FonteDoTema(13));

    // Header on top and footer at the bottom by the kit's docking; the cards fill the rest.
    Cabecalho = CriarCabecalho(this, titulo, subtitulo);
    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("corpo"));
    auto* l = new QVBoxLayout(corpo);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(12);

    auto* filtro = new TCartao(corpo);
    auto* lf = new QVBoxLayout(filtro);
    lf->setContentsMargins(20, 12, 20, 12);
    auto* titFiltro = Rotulo(filtro, QStringLiteral("Filtrar"));
    titFiltro->setFont(FonteDoTema(13, true));
    lf->addWidget(titFiltro);
    auto* linha = new QHBoxLayout();
    linha->addWidget(Rotulo(filtro, QStringLiteral("Período")));
    maskInicio = new TCampoData(filtro);
    maskInicio->setObjectName(QStringLiteral("maskInicio"));
    maskFim = new TCampoData(filtro);
    maskFim->setObjectName(QStringLiteral("maskFim"));
    for (TCampoData* c : {maskInicio, maskFim}) {
        c->SetHint(QStringLiteral("Digite a data ou F4 para o calendário"));
        c->setFixedSize(160, 48);
    }
    linha->addWidget(maskInicio);
    linha->addWidget(Rotulo(filtro, QStringLiteral("até")));
    linha->addWidget(maskFim);
    linha->addSpacing(8);
    btnFiltrar = Botao(filtro, "btnFiltrar", pesquisar, cbPrimary);
    // The button sizes itself to its caption; the layout keeps that size.
    btnFiltrar->setFixedSize(btnFiltrar->size());
    linha->addWidget(btnFiltrar);
    linha->addStretch(1);
    lf->addLayout(linha);
    l->addWidget(filtro);

    auto* lista = new TCartao(corpo);
    auto* ll = new QVBoxLayout(lista);
    ll->setContentsMargins(12, 12, 12, 12);
    DBGrid2 = new TGradeBS(lista);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->SetReadOnly(true);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    ll->addWidget(DBGrid2);
    // The stretch factor of 1 gives the list the height the filter card leaves over.
    l->addWidget(lista, 1);
    DefinirAlinhamento(corpo, alClient);

    auto* rodape = new TRodapeBS(this);
    btnPedido = Botao(rodape, "btnPedido", imprimir, cbSuccess);
    btnPedido->show();

    d->qryVenda.definirNome(QStringLiteral("qryVenda"));
    d->qryVenda.definirSomenteLeitura(true);
    // The lambdas call the virtual methods at click time, when the subclass is fully built, so its
    // overrides run.
    connect(btnFiltrar, &TBotaoBS::OnClick, this, [this] { btnFiltrarClick(); });
    connect(btnPedido, &TBotaoBS::OnClick, this, [this] { btnPedidoClick(); });
    AplicarTema(this);
    // Filtering on the application rather than on each child lets the window see keys before
    // whichever child has the focus. The destructor undoes it.
    qApp->installEventFilter(this);
}

TJanelaDeReimpressao::~TJanelaDeReimpressao()
{
    qApp->removeEventFilter(this);
}

db::ConsultaDados& TJanelaDeReimpressao::qryVenda() const
{
    return d->qryVenda;
}

// Only stores a callback, so nothing changes until the query opens. The titles are captured by
// copy because the constructors pass temporary lists. Every query used here needs a TOTAL field as
// well as the fields named in the list.
void TJanelaDeReimpressao::Colunas(const std::vector<std::pair<QString, QString>>& titulos)
{
    d->qryVenda.depoisDeAbrir = [titulos](db::ConjuntoDados& c) {
        // Everything is hidden first, then the listed fields are shown. A field left out, such as
        // CODIGO in the NFC-e window, stays readable by the print code without appearing in the
        // grid.
        for (int i = 0; i < c.quantidadeDeCampos(); ++i)
            c.campo(i).definirVisivel(false);
        for (const auto& [campo, titulo] : titulos) {
            db::Campo& f = c.campo(campo);
            f.definirVisivel(true);
            f.definirTitulo(titulo);
        }
        c.campo(QStringLiteral("TOTAL")).aoObterTexto = [](const db::Campo& f) {
            return FormatFloatBR(QStringLiteral("#,##0.00"), f.comoMoeda());
        };
    };
}

// Call it after the query has been reopened: the columns looked up below come from the set just
// bound to the grid.
void TJanelaDeReimpressao::MostrarNaGrade()
{
    DBGrid2->DefinirConjunto(&d->qryVenda);
    if (TColunaBS* c = DBGrid2->ColunaDoCampo(QStringLiteral("TOTAL")))
        c->TitleAlignment = Qt::AlignRight | Qt::AlignVCenter;
    // Short columns as wide as they read; the customer's name takes the rest.
    QHeaderView* h = DBGrid2->horizontalHeader();
    // The mode for all sections comes first, since setting it later would overwrite the stretch
    // given to RAZAO.
    h->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (db::ModeloDados* m = DBGrid2->ModeloDosDados())
        if (const int cliente = m->colunaDoCampo(QStringLiteral("RAZAO")); cliente >= 0)
            h->setSectionResizeMode(cliente, QHeaderView::Stretch);
}

void TJanelaDeReimpressao::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Without this exit, restoring would put both dates back to today and replace the
    // user's list.
    if (e->spontaneous())
        return;
    const QDate hoje = QDate::currentDate();
    maskInicio->SetData(hoje);
    maskFim->SetData(hoje);
    // Runs after the dates are set because the search reads them from the fields.
    btnFiltrarClick();
}

bool TJanelaDeReimpressao::event(QEvent* e)
{
    // The module's window in front, for the old callers that look there.
    if (e->type() == QEvent::WindowActivate && Dados)
        Dados->vForm = this;
    return QDialog::event(e);
}

// Shared by eventFilter, which passes the child that received the key, and keyPressEvent, which
// passes the window itself. True means the key was used up and must go no further.
bool TJanelaDeReimpressao::Tecla(QKeyEvent* e, QWidget* alvo)
{
    switch (e->key()) {
    case Qt::Key_F2:
        btnFiltrarClick();
        return true;
    case Qt::Key_F3:
        btnPedidoClick();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused button takes Enter as its click.
        if (qobject_cast<TBotaoBS*>(alvo))
            return false;
        // Enter works like Tab here and moves the focus to the next control.
        focusNextChild();
        return true;
    default:
        return false;
    }
}

void TJanelaDeReimpressao::keyPressEvent(QKeyEvent* e)
{
    if (Tecla(e, this))
        e->accept();
    else
        QDialog::keyPressEvent(e);
}

bool TJanelaDeReimpressao::eventFilter(QObject* alvo, QEvent* e)
{
    // Key preview: the fields (the date fields keep Enter to themselves) see the window's keys first.
    if (e->type() != QEvent::KeyPress || !alvo->isWidgetType() || alvo == this)
        return false;
    auto* w = static_cast<QWidget*>(alvo);
    // The filter sees the whole application. Without this test, F2, F3 or Esc typed in a dialog
    // opened over this window would also act here.
    if (w->window() != this)
        return false;
    return Tecla(static_cast<QKeyEvent*>(e), w);
}

TfrmReimprimir::TfrmReimprimir(QWidget* pai)
    : TJanelaDeReimpressao(QStringLiteral("frmReimprimir"), QStringLiteral("Reimprimir NFC-e"),
                           QStringLiteral("As NFC-e transmitidas ou em contingência no período: escolha a nota e "
                                          "reimprima o cupom."),
                           QStringLiteral("F2 · Pesquisar NFCe"), QStringLiteral("F3 · Imprimir NFC-e"), pai)
{
    // Registered in the constructor because the first show already runs a search.
    Colunas({{QStringLiteral("NUMERO"), QStringLiteral("Número")},
             {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão")},
             {QStringLiteral("RAZAO"), QStringLiteral("Cliente")},
             {QStringLiteral("TOTAL"), QStringLiteral("Total")}});
    aoFalhar = [this](const std::exception& e) {
        // The program's failure hook is preferred; with none installed, the message is shown in a
        // plain error dialog.
        if (TGanchoErro* g = GanchoErro())
            g->AoFalhar(this, e);
        else
            MostrarErro(QStringLiteral("Falha"), MensagemDaExcecao(e));
    };
}

void TfrmReimprimir::btnFiltrarClick()
{
    FiltrarNFCeDoPeriodo(qryVenda(), maskInicio->Data(), maskFim->Data());
    MostrarNaGrade();
}

void TfrmReimprimir::btnPedidoClick()
{
    auto& q = qryVenda();
    // F3 arrives here whatever the list holds, so a closed query, an empty result or a missing
    // current row ends quietly before a field is read.
    if (!q.ativo() || q.vazio() || q.linhaAtual() < 0)
        return;
    // ReimprimirNFCe raises its errors again after logging. They stop here, so that no exception
    // derived from std::exception leaves a Qt event handler: an abort ends in silence, the others
    // go to aoFalhar.
    try {
        ReimprimirNFCe(q.campo(QStringLiteral("CODIGO")).valor().comoInteiro(),
                       q.campo(QStringLiteral("NUMERO")).valor().comoInteiro());
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (aoFalhar)
            aoFalhar(e);
    }
}

// exec blocks until the window closes. The window is a local object, so its query and its
// application filter go away on return.
void MostrarReimprimirNFCe(QWidget* pai)
{
    TfrmReimprimir janela(pai);
    janela.exec();
}

} // namespace kalvo
