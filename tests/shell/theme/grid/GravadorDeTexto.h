/*
 * Lets a QPainter run against a device that records text instead of painting it. The painter gets
 * its engine from paintEngine(), and a text item it draws ends in drawTextItem, which appends to
 * the device's list in drawing order. The list is never cleared, so a test that wants one cell's
 * text needs a new device.
 */
#pragma once

#include <QColor>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>

#include <vector>

namespace kalvo::teste {

// A paint device that keeps the texts drawn on it with their pen colours (and draws nothing),
// so a test can read what a cell wrote.
class GravadorDeTexto : public QPaintDevice {
public:
    struct Texto {
        QString texto;
        QColor cor;
        bool negrito;
    };

    GravadorDeTexto() : motor_(this) {}
    QPaintEngine* paintEngine() const override { return &motor_; }
    const std::vector<Texto>& textos() const { return textos_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 2000;
        case PdmHeight: return 2000;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this metric by the same scale to get the fractional pixel ratio, so the
        // result is 1.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1000;
        }
    }

private:
    class Motor : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating the ones an engine lacks.
        explicit Motor(GravadorDeTexto* dono) : QPaintEngine(AllFeatures), dono_(dono) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& ti) override
        {
            // The pen is read from the painter at the time of drawing, which is why updateState
            // can stay empty.
            dono_->textos_.push_back({ti.text(), painter()->pen().color(), ti.font().bold()});
        }
        Type type() const override { return User; }

    private:
        GravadorDeTexto* dono_;
    };

    // Mutable because paintEngine() is const but must return a non-const pointer.
    mutable Motor motor_;
    std::vector<Texto> textos_;
};

} // namespace kalvo::teste
