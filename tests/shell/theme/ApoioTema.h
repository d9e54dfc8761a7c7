#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace kalvo::teste {

// "#RRGGBB", as the colours are written in the rules.
inline QString Hex(const QColor& c)
{
    return c.isValid() ? c.name(QColor::HexRgb).toUpper() : QStringLiteral("(nenhuma)");
}

inline QString Pixel(const QImage& img, int x, int y) { return Hex(QColor(img.pixel(x, y))); }

// The widget painted over a canvas of the given colour (the parent's pixels, as it were):
// pixels it leaves alone keep that colour.
inline QImage Pintado(QWidget& w, const QColor& sob = Qt::magenta)
{
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(sob);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

} // namespace kalvo::teste
