#pragma once

#include "shell/theme/base/uControleBS.h"

namespace kalvo {

// The small round glyph button (a close cross by default) of headers, fields and cards;
// white is assumed behind it when nothing says otherwise.
class TBotaoIcone : public TControleBS {
    Q_OBJECT
public:
    explicit TBotaoIcone(QWidget* pai = nullptr);

    QString Glifo() const { return FGlifo; }
    void SetGlifo(const QString& valor);
    // Text drawn when the glyph font is missing.
    QString GlifoAlt() const { return FGlifoAlt; }
    void SetGlifoAlt(const QString& valor);

    void PintarEm(QPainter& canvas, int w, int h);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString FGlifo;
    QString FGlifoAlt;
};

} // namespace kalvo
