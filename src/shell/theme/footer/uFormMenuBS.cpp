#include "shell/theme/footer/uMenuBS.h"

#include "shell/theme/base/uCoresTema.h"

#include <QKeyEvent>

namespace kalvo {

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

} // namespace kalvo
