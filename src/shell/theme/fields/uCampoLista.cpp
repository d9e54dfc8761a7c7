/*
 * Shows one chosen item and drops a pop-up list to choose another. FIndice is the choice; the row
 * highlighted in the pop-up is only a candidate until Confirmar passes it to SetItemIndex. Abrir
 * builds the pop-up, card and list anew each time and Fechar releases them. While open, the list
 * has the focus and its keys come through eventFilter to TeclaDoPopup, which confirms, cancels or
 * searches. SetItemIndex announces a change through Trocou, whereas MostrarIndice only repaints.
 */
#include "shell/theme/fields/uCampoLista.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/fields/uBuscaTema.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/fields/uCorpoCampo.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uFocoTema.h"
#include "shell/theme/base/uFundoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uPopupCampo.h"
#include "shell/theme/base/uRelogioTema.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMargins>
#include <QPainter>
#include <QStyledItemDelegate>

namespace kalvo {

namespace {

constexpr int kAlturaLinha = 30;
constexpr int kFolgaPopup = 14;
constexpr qint64 kPausaDaBusca = 1000;

// Rows of the pop-up list: #CFE2FF when selected, white otherwise, one line from x + 12.
class TDelegadoLista : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        const QRect r = opcao.rect;
        p->fillRect(r, (opcao.state & QStyle::State_Selected) ? CorRealceLista : CorBranca);
        const QFont fonte = FonteDoTema(15);
        p->setFont(fonte);
        p->setPen(CorTexto);
        const QRect areaTexto = r.adjusted(12, 0, 0, 0);
        const QString texto = QFontMetrics(fonte).elidedText(indice.data().toString(), Qt::ElideRight,
                                                             areaTexto.width());
        p->drawText(areaTexto, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texto);
    }

    QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex&) const override
    {
        // Abrir multiplies this same height by the number of rows to size the pop-up, so the two
        // must agree.
        return QSize(opcao.rect.width(), kAlturaLinha);
    }
};

bool EhEnter(int tecla) { return tecla == Qt::Key_Return || tecla == Qt::Key_Enter; }

} // namespace

TCampoLista::TCampoLista(QWidget* pai) : TControleBS(pai, CorBranca)
{
    SetTabStop(true);
    SetShowHint(true);
    setFont(FonteDoTema(13));
    resize(240, 42);
}

TCampoLista::~TCampoLista()
{
    // Nobody hears of a pop-up closed by the field's own end.
    blockSignals(true);
    Fechar();
}

void TCampoLista::SetItens(const QStringList& valor)
{
    FItens = valor;
    // One invalid value per item keeps FDados as long as FItens. FIndice stays as it was; if it
    // lies past the new end, Texto and paintEvent treat it as nothing chosen.
    FDados = QList<QVariant>(FItens.size());
    update();
}

void TCampoLista::AdicionarItem(const QString& texto, const QVariant& dado)
{
    FItens.append(texto);
    FDados.append(dado);
    update();
}

QVariant TCampoLista::DadoDoItem(int i) const { return i >= 0 && i < FDados.size() ? FDados.at(i) : QVariant(); }

void TCampoLista::SetItemIndex(int v)
{
    // Choosing the present index again fires nothing. The range of v is not tested here; code that
    // looks up an item by FIndice tests it.
    if (v == FIndice)
        return;
    MostrarIndice(v);
    Trocou();
}

void TCampoLista::MostrarIndice(int v)
{
    FIndice = v;
    update();
}

QString TCampoLista::Texto() const { return FIndice >= 0 && FIndice < FItens.size() ? FItens.at(FIndice) : QString(); }

void TCampoLista::Trocou() { emit OnTrocar(); }

QWidget* TCampoLista::Popup() const { return FPopup; }

void TCampoLista::Abrir()
{
    if (FAberto || FItens.isEmpty())
        return;
    auto* popup = new TPopupCampo(this);
    auto* cartao = new TPainelBS(popup);
    cartao->ComoCartao(CorBranca);
    DefinirAlinhamento(cartao, alClient);
    auto* lista = new QListWidget(cartao);
    lista->setFrameShape(QFrame::NoFrame);
    lista->setItemDelegate(new TDelegadoLista(lista));
    lista->setUniformItemSizes(true);
    lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = lista->palette();
    pal.setColor(QPalette::Base, CorBranca);
    lista->setPalette(pal);
    lista->addItems(FItens);
    if (FIndice >= 0 && FIndice < FItens.size())
        lista->setCurrentRow(FIndice);
    DefinirMargens(lista, QMargins(2, 3, 2, 3));
    DefinirAlinhamento(lista, alClient);
    lista->installEventFilter(this);
    connect(lista, &QListWidget::itemClicked, this, [this] { Confirmar(); });
    // Letters typed in an earlier pop-up must not become the start of this one's search.
    FBusca.clear();

    // Ten items with FMaxLinhas at 6 give 6 * 30 + 14 = 194; two items give 74. A zero or negative
    // limit still leaves room for one row, 44.
    const int linhas = std::min<qsizetype>(FItens.size(), std::max(FMaxLinhas, 0));
    const int minima = kAlturaLinha + kFolgaPopup;
    const int altura = std::max(linhas * kAlturaLinha + kFolgaPopup, minima);
    popup->setGeometry(LugarDoPopup(this, width() - 8, altura, minima));

    FPopup = popup;
    FLista = lista;
    // Set before Mostrar, because Fechar, the callback given to it, does nothing while FAberto is
    // false.
    FAberto = true;
    update();
    popup->Mostrar([this] { Fechar(); });
    lista->setFocus(Qt::PopupFocusReason);
}

void TCampoLista::Fechar()
{
    if (!FAberto)
        return;
    // Cleared first, so a nested call returns at once and OnFechado fires once for each opening.
    FAberto = false;
    FLista = nullptr;
    TPopupCampo::Liberar(FPopup);
    update();
    emit OnFechado();
}

void TCampoLista::AbrirOuFechar()
{
    if (FAberto)
        Fechar();
    else
        Abrir();
}

void TCampoLista::Confirmar()
{
    if (FLista) {
        const QListWidgetItem* item = FLista->currentItem();
        // A row can be current without being selected, and such a row chooses nothing.
        // SetItemIndex comes before Fechar because the item belongs to the list that closing
        // drops; OnTrocar is thus heard before OnFechado.
        if (item && item->isSelected())
            SetItemIndex(FLista->row(item));
    }
    Fechar();
    if (PodeFocar(FFocoSeguinte))
        FFocoSeguinte->setFocus(Qt::OtherFocusReason);
    else if (PodeFocar(this))
        setFocus(Qt::OtherFocusReason);
}

// Keys less than a second apart build one prefix: "m" at 0 ms and "a" at 400 look for "ma", while
// a key at 1600 starts afresh. The scan runs from the first row, and a hit only moves the
// highlight. A key that matches nothing is left out of FBusca: after "ma" and a failed "x", a
// quick "r" looks for "mar".
void TCampoLista::Buscar(const QString& tecla)
{
    const qint64 agora = TicksTema();
    if (agora - FBuscaTick >= kPausaDaBusca)
        FBusca.clear();
    FBuscaTick = agora;
    QString busca = FBusca;
    if (tecla == QLatin1String("\b"))
        busca.chop(1);
    else
        busca += tecla;
    if (busca.isEmpty()) {
        FBusca.clear();
        return;
    }
    for (int i = 0; i < FLista->count(); ++i)
        if (ComecaComSemAcento(FLista->item(i)->text(), busca)) {
            FLista->setCurrentRow(i);
            FBusca = busca;
            return;
        }
}

bool TCampoLista::TeclaDoPopup(QKeyEvent* e)
{
    if (EhEnter(e->key())) {
        Confirmar();
        return true;
    }
    if (e->key() == Qt::Key_Escape) {
        Fechar();
        if (PodeFocar(this))
            setFocus(Qt::OtherFocusReason);
        return true;
    }
    const QString texto = e->key() == Qt::Key_Backspace ? QStringLiteral("\b") : e->text();
    // Arrows carry no text, and Tab or Ctrl with a letter gives a code below 32, so these are left
    // to the list; Backspace is let through to shorten the search.
    if (texto.isEmpty() || (texto.at(0).unicode() < 32 && texto != QLatin1String("\b")))
        return false;
    Buscar(texto);
    return true;
}

bool TCampoLista::eventFilter(QObject* alvo, QEvent* e)
{
    // While closed, FLista is null and matches no watched object.
    if (alvo == FLista && e->type() == QEvent::KeyPress && TeclaDoPopup(static_cast<QKeyEvent*>(e)))
        return true;
    return TControleBS::eventFilter(alvo, e);
}

void TCampoLista::Click()
{
    if (PodeFocar(this))
        setFocus(Qt::MouseFocusReason);
    AbrirOuFechar();
    TControleBS::Click();
}

void TCampoLista::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_F4:
        AbrirOuFechar();
        break;
    case Qt::Key_Up:
        // Up stops at item 0 and does not return to -1. Down takes -1 to item 0 and stops at the
        // last item.
        if (FIndice > 0)
            SetItemIndex(FIndice - 1);
        break;
    case Qt::Key_Down:
        if (!FAberto && FIndice < FItens.size() - 1)
            SetItemIndex(FIndice + 1);
        break;
    default:
        TControleBS::keyPressEvent(e);
        return;
    }
    e->accept();
}

void TCampoLista::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool habilitado = isEnabled();
    // The open list holds the focus, so FAberto keeps the focused look on the box meanwhile.
    const QColor corpo = PintarCorpoDeCampo(p, size(), CorAtrasDoControle(this, CorBranca),
                                            TEstadoCorpo{habilitado, hasFocus() || FAberto, Sobre()});
    const QRect c = CorpoDoCampo(size());
    // The last 34 pixels stay free for the chevron. QRect's right() is left + width - 1, hence the
    // + 1, and likewise for bottom().
    const QRect areaTexto = Retangulo(c.left() + 12, c.top(), c.right() + 1 - 34, c.bottom() + 1);
    const bool escolhido = FIndice >= 0 && FIndice < FItens.size();
    QFont fonte = font();
    fonte.setItalic(!escolhido);
    QColor corTexto = escolhido ? CorTexto : CorTextoSecundario;
    if (!habilitado)
        corTexto = Esmaecida(corTexto, corpo);
    p.setFont(fonte);
    p.setPen(corTexto);
    const QString texto = escolhido ? FItens.at(FIndice) : QStringLiteral("selecione");
    p.drawText(areaTexto, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(fonte).elidedText(texto, Qt::ElideRight, areaTexto.width()));
    PintarGlifoDeCampo(p, c, corpo, habilitado, QString(QChar(0xE70D)), 11, QStringLiteral("v"), FonteDoTema(12));
}

} // namespace kalvo
