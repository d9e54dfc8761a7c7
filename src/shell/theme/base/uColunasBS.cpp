/*
 * Splits the container's width into equal columns, one for each child that is not hidden, and then
 * takes the height of the tallest child. The children keep their own heights.
 */
#include "shell/theme/base/uColunasBS.h"

#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uFundoTema.h"
#include "shell/theme/base/uTrocar.h"

#include <QPainter>

#include <algorithm>

namespace kalvo {

TColunasBS::TColunasBS(QWidget* pai) : TConteinerBS(pai)
{
    // Qt no longer clears the background, so paintEvent must fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(FonteDoTema(13));
    resize(600, 200);
}

void TColunasBS::SetVao(int valor)
{
    if (valor >= 0 && Trocar(FVao, valor))
        Realinhar();
}

void TColunasBS::AlignControls()
{
    const QList<QWidget*> filhos = FilhosVisiveis();
    const int n = int(filhos.size());
    if (n == 0)
        return;
    const int largura = width();
    // Integer division leaves a remainder for the last column: with width 601, three children and
    // a gap of 12, coluna is 577 / 3 = 192, the columns start at 0, 204 and 408, and the last is
    // 193 wide.
    const int coluna = (largura - (n - 1) * FVao) / n;
    int x = 0;
    int altura = 1;
    for (int i = 0; i < n; ++i) {
        QWidget* w = filhos.at(i);
        w->setGeometry(x, 0, i == n - 1 ? largura - x : coluna, w->height());
        altura = std::max(altura, w->height());
        x += coluna + FVao;
    }
    if (altura != height())
        resize(width(), altura);
}

void TColunasBS::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CorAtrasDoControle(this, CorDoPincel(parentWidget())));
}

} // namespace kalvo
