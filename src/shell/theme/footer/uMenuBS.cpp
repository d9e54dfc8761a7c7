/*
 * Collects menu rows, works out where the popup fits on the screen, opens it and runs the chosen
 * action once it is closed. The opening methods set the row height, compute a rectangle and hand
 * it to Abrir, which builds the window, its card and the painted list. Keys from the window and
 * from the list both end in Tecla, and a choice ends in Escolher. The list reads FItens by index
 * while the menu is open. FAlturaDaLinha feeds measuring, painting and hit testing alike, so it
 * has to be set before any height is computed.
 */
#include "shell/theme/footer/uMenuBS.h"

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/footer/uMenuBSInterno.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/theme/base/uMonitor.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/base/uRelogioTema.h"
#include "shell/theme/footer/uRodapeBS.h"

#include <QFontMetrics>
#include <QKeyEvent>

#include <algorithm>

namespace kalvo {

namespace {

constexpr int kMsFechouAgora = 300;

} // namespace

TMenuBS::TMenuBS(QObject* dono) : QObject(dono), FAlturaDaLinha(kAlturaItem) {}

TMenuBS::~TMenuBS()
{
    // Nobody listens any more: the popup goes without the closing event.
    blockSignals(true);
    Fechar();
}

void TMenuBS::Adicionar(const QString& aTexto, TAoClicarMenu aAoClicar, bool aLigado, const QString& aGlifo,
                        QObject* aDado)
{
    TItemMenuBS item;
    item.Texto = aTexto;
    item.Glifo = aGlifo;
    item.Ligado = aLigado;
    item.AoClicar = std::move(aAoClicar);
    item.Dado = aDado;
    item.TemDado = aDado != nullptr;
    FItens.push_back(std::move(item));
}

void TMenuBS::Separar()
{
    if (FItens.empty())
        return;
    TItemMenuBS item;
    item.Separador = true;
    item.Ligado = false;
    FItens.push_back(std::move(item));
}

void TMenuBS::Limpar() { FItens.clear(); }

// False until the first closing, because FFechadoEm is still empty.
bool TMenuBS::FechouAgora() const { return FFechadoEm && TicksTema() - *FFechadoEm < kMsFechouAgora; }

int TMenuBS::LarguraDoPopup() const
{
    const QFontMetrics fm(FonteDoMenu());
    int maior = 0;
    for (const TItemMenuBS& item : FItens)
        if (!item.Separador)
            maior = std::max(maior, fm.horizontalAdvance(item.Texto) + (item.Glifo.isEmpty() ? 0 : 24));
    // The 30 covers the margins around the text. A widest text of 100 with a glyph gives 100 + 24
    // + 30 = 154, raised to 160; texts beyond 420 are elided when painted.
    return std::clamp(maior + 30, 160, 420);
}

int TMenuBS::AlturaDoPopup() const
{
    // 12 pixels of list padding plus the 1-pixel inset of the list on each side of the card. Three
    // rows and one separator give 14 + 96 + 9 = 119.
    int h = 14;
    for (const TItemMenuBS& item : FItens)
        h += AlturaDe(*this, item);
    return h;
}

std::optional<QRect> TMenuBS::Lugar(int x, int yTopo, bool acima, int yBase) const
{
    const int w = LarguraDoPopup();
    int h = AlturaDoPopup();
    const QRect area = MonitorMaisProximo(QPoint(x, yTopo)).areaDeTrabalho;
    const int direita = area.left() + area.width();
    const int fundo = area.top() + area.height();
    if (x + w > direita)
        x = direita - w;
    // The preferred side is given up only when the menu does not fit there and the other side has
    // more room. With a work area from 0 to 600, an anchor from 100 to 130 and a height of 200,
    // there are 96 pixels above and 466 below, so the menu opens below at 134.
    const int salaAcima = yTopo - area.top() - 4;
    const int salaAbaixo = fundo - yBase - 4;
    if (acima && salaAcima < h && salaAcima < salaAbaixo)
        acima = false;
    else if (!acima && salaAbaixo < h && salaAbaixo < salaAcima)
        acima = true;
    // A menu taller than the chosen side is cut to the room there, and its list scrolls.
    h = std::min(h, acima ? salaAcima : salaAbaixo);
    if (h < kAlturaItem)
        return std::nullopt;
    // Applied after the shift from the right edge, so the left edge wins when the popup is wider
    // than the work area.
    const int esq = std::max(x, area.left());
    return QRect(esq, acima ? yTopo - h - 4 : yBase + 4, w, h);
}

void TMenuBS::AbrirSobre(QWidget* aCtrl) { Ancorar(aCtrl, true); }

void TMenuBS::AbrirAbaixoDe(QWidget* aCtrl) { Ancorar(aCtrl, false); }

void TMenuBS::Ancorar(QWidget* aCtrl, bool acima)
{
    if (!aCtrl || !aCtrl->parentWidget())
        return;
    if (aCtrl->isHidden()) {
        // A button collapsed into the footer's menu opens at the "Mais" button.
        QWidget* pai = aCtrl->parentWidget();
        QWidget* mais = nullptr;
        for (QObject* o : pai->children())
            if (auto* b = qobject_cast<TBotaoMais*>(o); b && !b->isHidden()) {
                mais = b;
                break;
            }
        // Without a visible button of that kind the panel itself becomes the anchor.
        aCtrl = mais ? mais : pai;
        if (!aCtrl->parentWidget())
            return;
    }
    const QPoint topo = aCtrl->mapToGlobal(QPoint(0, 0));
    int x = topo.x();
    int yTopo = topo.y();
    int yBase = topo.y() + aCtrl->height();
    // The body of a themed button lies 4 pixels inside its widget. Together with the 4-pixel gap
    // in Lugar, the popup ends up touching the widget's edge.
    if (qobject_cast<TBotaoBS*>(aCtrl)) {
        x += 4;
        yTopo += 4;
        yBase -= 4;
    }
    if (FAberto || FItens.empty())
        return;
    FAlturaDaLinha = kAlturaItem;
    if (const auto lugar = Lugar(x, yTopo, acima, yBase))
        Abrir(*lugar);
}

void TMenuBS::AbrirAoLadoDe(QWidget* aCtrl)
{
    if (aCtrl && aCtrl->isHidden())
        return Ancorar(aCtrl, true); // folded into the footer's "Mais"
    if (FAberto || FItens.empty() || !aCtrl)
        return;
    const QPoint topo = aCtrl->mapToGlobal(QPoint(0, 0));
    const QRect area = MonitorMaisProximo(topo).areaDeTrabalho;
    const int sala = area.height() - 8;
    int linhas = 0, separadores = 0;
    for (const TItemMenuBS& item : FItens)
        ++(item.Separador ? separadores : linhas);
    // Reset before measuring, since AlturaDoPopup would otherwise use the pressed height of an
    // earlier opening.
    FAlturaDaLinha = kAlturaItem;
    // With 500 pixels of room, 20 rows and 2 separators, the full height is 672, so each row gets
    // (500 - 14 - 18) / 20 = 23 and the popup needs 492. If even 22 is too much, the height is cut
    // below and the list scrolls.
    if (AlturaDoPopup() > sala && linhas > 0)
        FAlturaDaLinha = std::clamp((sala - 14 - separadores * kAlturaSeparador) / linhas, 22, kAlturaItem);
    const int w = LarguraDoPopup();
    const int h = std::min(AlturaDoPopup(), sala);
    int x = topo.x() + aCtrl->width() + 4;
    if (x + w > area.left() + area.width())
        x = std::max(area.left(), topo.x() - w - 4);
    const int fundo = std::min(topo.y() + aCtrl->height(), area.top() + area.height() - 4);
    Abrir(QRect(x, std::max(area.top() + 4, fundo - h), w, h));
}

void TMenuBS::AbrirEm(int aX, int aY)
{
    if (FAberto || FItens.empty())
        return;
    FAlturaDaLinha = kAlturaItem;
    if (const auto lugar = Lugar(aX, aY, false, aY))
        Abrir(*lugar);
}

void TMenuBS::Abrir(const QRect& lugar)
{
    auto* popup = new TFormMenuBS(this);
    popup->setGeometry(lugar);
    auto* moldura = new TPainelBS(popup);
    moldura->ComoCartao(CorBranca);
    moldura->SetRaio(6);
    moldura->setGeometry(0, 0, lugar.width(), lugar.height());
    auto* miolo = new TMioloMenuBS(this, moldura);
    miolo->setGeometry(1, 1, lugar.width() - 2, lugar.height() - 2);
    ArredondarJanela(popup, 12);
    FPopup = popup;
    FMoldura = moldura;
    FMiolo = miolo;
    // Set before show, because hideEvent closes the menu only when FAberto and FPopup already
    // describe this popup. Showing may itself lead to a closing, hence the second test before the
    // focus is given.
    FAberto = true;
    popup->show();
    if (FAberto && miolo->isVisible())
        miolo->setFocus(Qt::PopupFocusReason);
}

void TMenuBS::Fechar()
{
    if (!FAberto)
        return;
    // The state is cleared before hide, whose hideEvent would otherwise call Fechar again and emit
    // OnFechado twice. The popup is deleted later because this call may come from one of its own
    // event handlers.
    FAberto = false;
    FFechadoEm = TicksTema();
    TFormMenuBS* popup = FPopup;
    FPopup = nullptr;
    FMoldura = nullptr;
    FMiolo = nullptr;
    if (popup) {
        popup->hide();
        popup->deleteLater();
    }
    emit OnFechado();
}

void TMenuBS::Escolher(int aIndice)
{
    if (aIndice < 0 || aIndice >= Contagem())
        return;
    const TItemMenuBS& item = FItens[std::size_t(aIndice)];
    if (item.Separador || !item.Ligado)
        return;
    // Copied before Fechar, since a slot on OnFechado may clear or refill FItens and leave the
    // reference dangling. After Fechar only local copies are used.
    TAoClicarMenu acao = item.AoClicar;
    // A sender destroyed since the menu was built takes its action with it; the queued call
    // is also dropped when the sender goes before it runs.
    QPointer<QObject> remetente = item.TemDado ? item.Dado.data() : static_cast<QObject*>(this);
    Fechar();
    if (!acao || !remetente)
        return;
    QMetaObject::invokeMethod(
        remetente.data(),
        [acao = std::move(acao), remetente] {
            if (remetente)
                acao(remetente.data());
        },
        Qt::QueuedConnection);
}

bool TMenuBS::Tecla(int tecla)
{
    switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a highlight Realce is -1, which Escolher ignores; the key is consumed all the
        // same.
        if (FMiolo)
            Escolher(FMiolo->Realce());
        return true;
    case Qt::Key_Escape:
        Fechar();
        return true;
    case Qt::Key_Up:
        Mover(-1);
        return true;
    case Qt::Key_Down:
        Mover(1);
        return true;
    default:
        return false;
    }
}

void TMenuBS::Mover(int passo)
{
    const int n = Contagem();
    if (!FMiolo || n == 0)
        return;
    int i = FMiolo->Realce();
    // With no highlight the walk starts just outside the list, so Down lands on row 0 and Up on
    // row n - 1.
    if (i < 0 || i >= n)
        i = passo > 0 ? -1 : n;
    // At most n steps, so a menu with only separators and disabled rows ends with the highlight
    // unchanged.
    for (int tentativa = 0; tentativa < n; ++tentativa) {
        // The second modulo corrects the negative remainder of C++: with n = 5, going up from 0
        // gives -1, then 4.
        i = ((i + passo) % n + n) % n;
        const TItemMenuBS& item = FItens[std::size_t(i)];
        if (!item.Separador && item.Ligado) {
            FMiolo->SetRealce(i);
            FMiolo->GarantirVisivel(i);
            return;
        }
    }
}

} // namespace kalvo
