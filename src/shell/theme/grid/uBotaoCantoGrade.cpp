/*
 * Paints the grid's corner cell and turns a left press on it into Inserir. Painting, pressing and
 * entering ask the grid's MostraBotaoIncluir afresh, so no copy of that state can go stale here;
 * while the button is hidden the cell shows just its background and bottom line.
 */
#include "shell/theme/grid/uGradeBSInterno.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"

#include <QMouseEvent>
#include <QPainter>

namespace kalvo {

namespace {

const QString kDicaIncluir = QStringLiteral("Incluir um item (Insert)");

} // namespace

TGradeBS::TBotaoCanto::TBotaoCanto(TGradeBS* grade) : QWidget(grade), grade_(grade)
{
    setMouseTracking(true);
}

void TGradeBS::TBotaoCanto::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CorRodape);
    p.fillRect(QRect(0, height() - 1, width(), 1), CorLinha);
    if (!grade_->MostraBotaoIncluir())
        return;
    p.setFont(FonteDoTema(17, true));
    p.setPen(CorFoco);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("+"));
}

void TGradeBS::TBotaoCanto::mousePressEvent(QMouseEvent* e)
{
    // The corner takes every press: nothing lies under it.
    e->accept();
    if (e->button() == Qt::LeftButton && grade_->MostraBotaoIncluir())
        grade_->Inserir();
}

// Accepted like the press, so the release does not travel on to the parent grid.
void TGradeBS::TBotaoCanto::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void TGradeBS::TBotaoCanto::enterEvent(QEnterEvent*)
{
    // The hand and the hint only while the button shows.
    if (grade_->MostraBotaoIncluir()) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(kDicaIncluir);
    } else {
        unsetCursor();
        setToolTip(QString());
    }
}

// Undoes what enterEvent set, whether or not the button is still showing.
void TGradeBS::TBotaoCanto::leaveEvent(QEvent*)
{
    unsetCursor();
    setToolTip(QString());
}

} // namespace kalvo
