#include "shell/theme/footer/uMenuBS.h"

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/theme/base/uMonitor.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/base/uRelogioTema.h"
#include "shell/theme/footer/uRodapeBS.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kalvo {

namespace {

constexpr int kAlturaItem = 32;
constexpr int kAlturaSeparador = 9;
constexpr int kTopoDaLista = 6;
constexpr int kMargemTexto = 14;
constexpr int kTextoAposGlifo = 38;
constexpr int kMsFechouAgora = 300;

int AlturaDe(const TItemMenuBS& item) { return item.Separador ? kAlturaSeparador : kAlturaItem; }

QFont FonteDoMenu() { return FonteDoTema(15); }

} // namespace

// ---- popup window ----

TFormMenuBS::TFormMenuBS(TMenuBS* menu)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), FMenu(menu)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorBranca);
    setPalette(pal);
}

void TFormMenuBS::keyPressEvent(QKeyEvent* e)
{
    if (FMenu && FMenu->Tecla(e->key())) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TFormMenuBS::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Hidden by the platform (a click elsewhere, the application deactivated): the menu closes.
    if (FMenu && FMenu->FAberto && FMenu->FPopup == this)
        FMenu->Fechar();
}

// ---- menu ----

TMenuBS::TMenuBS(QObject* dono) : QObject(dono) {}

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

bool TMenuBS::FechouAgora() const { return FFechadoEm && TicksTema() - *FFechadoEm < kMsFechouAgora; }

int TMenuBS::LarguraDoPopup() const
{
    const QFontMetrics fm(FonteDoMenu());
    int maior = 0;
    for (const TItemMenuBS& item : FItens)
        if (!item.Separador)
            maior = std::max(maior, fm.horizontalAdvance(item.Texto) + (item.Glifo.isEmpty() ? 0 : 24));
    return std::clamp(maior + 30, 160, 420);
}

int TMenuBS::AlturaDoPopup() const
{
    int h = 14;
    for (const TItemMenuBS& item : FItens)
        h += AlturaDe(item);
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
    const int salaAcima = yTopo - area.top() - 4;
    const int salaAbaixo = fundo - yBase - 4;
    if (acima && salaAcima < h && salaAcima < salaAbaixo)
        acima = false;
    else if (!acima && salaAbaixo < h && salaAbaixo < salaAcima)
        acima = true;
    h = std::min(h, acima ? salaAcima : salaAbaixo);
    if (h < kAlturaItem)
        return std::nullopt;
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
        aCtrl = mais ? mais : pai;
        if (!aCtrl->parentWidget())
            return;
    }
    const QPoint topo = aCtrl->mapToGlobal(QPoint(0, 0));
    int x = topo.x();
    int yTopo = topo.y();
    int yBase = topo.y() + aCtrl->height();
    if (qobject_cast<TBotaoBS*>(aCtrl)) {
        x += 4;
        yTopo += 4;
        yBase -= 4;
    }
    if (FAberto || FItens.empty())
        return;
    if (const auto lugar = Lugar(x, yTopo, acima, yBase))
        Abrir(*lugar);
}

void TMenuBS::AbrirEm(int aX, int aY)
{
    if (FAberto || FItens.empty())
        return;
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
    FAberto = true;
    popup->show();
    if (FAberto && miolo->isVisible())
        miolo->setFocus(Qt::PopupFocusReason);
}

void TMenuBS::Fechar()
{
    if (!FAberto)
        return;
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
    if (i < 0 || i >= n)
        i = passo > 0 ? -1 : n;
    for (int tentativa = 0; tentativa < n; ++tentativa) {
        i = ((i + passo) % n + n) % n;
        const TItemMenuBS& item = FItens[std::size_t(i)];
        if (!item.Separador && item.Ligado) {
            FMiolo->SetRealce(i);
            FMiolo->GarantirVisivel(i);
            return;
        }
    }
}

// ---- list ----

TMioloMenuBS::TMioloMenuBS(TMenuBS* menu, QWidget* pai) : QWidget(pai), FMenu(menu)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMioloMenuBS::SetRealce(int valor)
{
    if (FRealce != valor) {
        FRealce = valor;
        update();
    }
}

int TMioloMenuBS::DeslocMaximo() const { return std::max(0, AlturaFila() - height()); }

void TMioloMenuBS::SetDesloc(int valor)
{
    valor = std::clamp(valor, 0, DeslocMaximo());
    if (FDesloc != valor) {
        FDesloc = valor;
        update();
    }
}

int TMioloMenuBS::AlturaFila() const
{
    int h = 12;
    if (FMenu)
        for (int i = 0; i < FMenu->Contagem(); ++i)
            h += AlturaDe(FMenu->Item(i));
    return h;
}

int TMioloMenuBS::LinhaEm(int y) const
{
    if (!FMenu)
        return -1;
    int topo = kTopoDaLista - FDesloc;
    for (int i = 0; i < FMenu->Contagem(); ++i) {
        const TItemMenuBS& item = FMenu->Item(i);
        const int h = AlturaDe(item);
        if (y >= topo && y < topo + h)
            return item.Separador ? -1 : i;
        topo += h;
    }
    return -1;
}

void TMioloMenuBS::GarantirVisivel(int aIndice)
{
    if (!FMenu || aIndice < 0 || aIndice >= FMenu->Contagem())
        return;
    int topo = kTopoDaLista;
    for (int i = 0; i < aIndice; ++i)
        topo += AlturaDe(FMenu->Item(i));
    if (topo - FDesloc < kTopoDaLista)
        SetDesloc(topo - kTopoDaLista);
    if (topo - FDesloc + kAlturaItem > height() - kTopoDaLista)
        SetDesloc(topo - height() + 38);
}

void TMioloMenuBS::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), CorBranca);
    if (!FMenu)
        return;
    const QFont fonte = FonteDoMenu();
    const bool comGlifos = TemFonteGlifos();
    int topo = kTopoDaLista - FDesloc;
    for (int i = 0; i < FMenu->Contagem(); ++i) {
        const TItemMenuBS& item = FMenu->Item(i);
        const int altura = AlturaDe(item);
        if (topo + altura <= 0 || topo >= h) {
            topo += altura;
            continue;
        }
        if (item.Separador) {
            p.fillRect(Retangulo(kMargemTexto, topo + 4, w - kMargemTexto, topo + 5), CorLinha);
        } else {
            if (i == FRealce && item.Ligado)
                p.fillRect(Retangulo(0, topo, w, topo + kAlturaItem), CorRealceLista);
            p.setPen(item.Ligado ? CorTexto : CorTextoSecundario);
            int x = kMargemTexto;
            if (!item.Glifo.isEmpty() && comGlifos) {
                p.setFont(FonteDeGlifos(15));
                p.drawText(QRect(kMargemTexto, topo, kTextoAposGlifo - kMargemTexto, kAlturaItem),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.Glifo);
                x = kTextoAposGlifo;
            }
            p.setFont(fonte);
            const QRect caixa = Retangulo(x, topo, w - kMargemTexto, topo + kAlturaItem);
            const QString texto = QFontMetrics(fonte).elidedText(item.Texto, Qt::ElideRight, caixa.width());
            p.drawText(caixa, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texto);
        }
        topo += altura;
    }

    const int fila = AlturaFila();
    const int maximo = fila - h;
    if (maximo > 0) {
        const int alturaPolegar = std::max(24, int(std::lround(double(h) / fila * h)));
        const int topoPolegar = int(std::lround(double(FDesloc) / maximo * (h - alturaPolegar)));
        PintarRetanguloArredondado(p, Retangulo(w - 6, topoPolegar + 2, w - 3, topoPolegar + alturaPolegar - 2), 1,
                                   CorLinha, clNone);
    }
}

void TMioloMenuBS::keyPressEvent(QKeyEvent* e)
{
    if (FMenu && FMenu->Tecla(e->key())) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TMioloMenuBS::mouseMoveEvent(QMouseEvent* e) { SetRealce(LinhaEm(int(e->position().y()))); }

void TMioloMenuBS::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    if (e->button() == Qt::LeftButton && FMenu)
        FMenu->Escolher(LinhaEm(int(e->position().y())));
}

void TMioloMenuBS::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    SetRealce(-1);
}

void TMioloMenuBS::wheelEvent(QWheelEvent* e)
{
    e->accept();
    if (DeslocMaximo() <= 0)
        return;
    SetDesloc(FDesloc - e->angleDelta().y() * 96 / 120);
    SetRealce(LinhaEm(int(e->position().y())));
}

} // namespace kalvo
