/*
 * Provides the pop-up window of a field and computes its place on the screen. The owner positions
 * it, calls Mostrar and hears through the callback that it has hidden; Liberar disposes of it
 * silently.
 */
#include "shell/theme/fields/uPopupCampo.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uMonitor.h"

#include <algorithm>

namespace kalvo {

TPopupCampo::TPopupCampo(QWidget* campo) : QWidget(campo, Qt::Popup | Qt::FramelessWindowHint)
{
    // A click outside only closes the pop-up: a click on its own field must not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorBranca);
    setPalette(pal);
}

void TPopupCampo::Mostrar(std::function<void()> aoFechar)
{
    FAoFechar = std::move(aoFechar);
    show();
}

void TPopupCampo::Liberar(QPointer<TPopupCampo>& popup)
{
    TPopupCampo* p = popup;
    popup = nullptr;
    if (!p)
        return;
    // Dropped before hide(), which runs hideEvent at once and would call back. deleteLater lets a
    // pop-up be released from inside one of its own events.
    p->FAoFechar = nullptr;
    p->hide();
    p->deleteLater();
}

void TPopupCampo::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (FAoFechar)
        FAoFechar();
}

QRect LugarDoPopup(const QWidget* campo, int largura, int altura, int alturaMinima)
{
    const QPoint topo = campo->mapToGlobal(QPoint(4, 2));
    const QPoint base = campo->mapToGlobal(QPoint(4, campo->height() - 2));
    const QRect area = MonitorMaisProximo(base).areaDeTrabalho;
    const int direita = area.left() + area.width();
    const int fundo = area.top() + area.height();

    int x = base.x();
    if (x + largura > direita)
        x = direita - largura;
    x = std::max(x, area.left());

    const int abaixo = fundo - base.y();
    const int acima = topo.y() - area.top();
    // With altura 200, 120 free below and 150 above, it opens above, cut to 150. A larger
    // alturaMinima wins over the room available.
    if (abaixo < altura && acima > abaixo) {
        const int h = std::max(std::min(altura, acima), alturaMinima);
        return QRect(x, topo.y() - h, largura, h);
    }
    return QRect(x, base.y(), largura, std::max(std::min(altura, abaixo), alturaMinima));
}

} // namespace kalvo
