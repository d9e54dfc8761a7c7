#pragma once

#include "shell/theme/grid/uGradeBS.h"

#include <QWidget>

class QEnterEvent;
class QEvent;
class QMouseEvent;
class QPaintEvent;

namespace kalvo {

// Columns and cells read only the horizontal part of an alignment.
inline Qt::Alignment Horizontal(Qt::Alignment a) { return a & Qt::AlignHorizontal_Mask; }

// The corner over the indicator column: a "+" that inserts a row while the grid offers it.
class TGradeBS::TBotaoCanto : public QWidget {
public:
    explicit TBotaoCanto(TGradeBS* grade);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    TGradeBS* grade_;
};

} // namespace kalvo
