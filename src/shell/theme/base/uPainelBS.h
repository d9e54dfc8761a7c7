#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace kalvo {

class TBotaoBS;

// The kit's panel: flat, with an optional rounded border ("card") and optional top and bottom
// rules. Large cards repaint through the corner fast path: plain fills, with anti-aliased
// drawing only in the corner squares of the area being repainted.
class TPainelBS : public QWidget {
    Q_OBJECT
public:
    explicit TPainelBS(QWidget* pai = nullptr);

    int Raio() const { return FRaio; }
    void SetRaio(int valor);
    QColor CorFundo() const { return FCorFundo; }
    void SetCorFundo(const QColor& valor);
    QColor CorBorda() const { return FCorBorda; }
    void SetCorBorda(const QColor& valor);
    QColor CorAtras() const { return FCorAtras; }
    void SetCorAtras(const QColor& valor);
    bool LinhaTopo() const { return FLinhaTopo; }
    void SetLinhaTopo(bool valor);
    bool LinhaBase() const { return FLinhaBase; }
    void SetLinhaBase(bool valor);
    bool Cartao() const { return FCartao; }
    void SetCartao(bool valor);

    // The platform's colour of the panel (its brush), apart from CorFundo.
    QColor Color() const;
    void SetColor(const QColor& valor);

    // A white card with a #DEE5E6 border and radius 10 over the given surround.
    void ComoCartao(const QColor& aCorAtras);

    // Paints the panel's own drawing of the area.
    void PintarEm(QPainter& p, const QRect& area);

    // Seams for button bars: a child button changed its automatic width (a plain panel
    // arranges its buttons again), or its Grupo, Lado or Funcao (only footers care).
    virtual void LarguraDeBotaoMudou(TBotaoBS* botao);
    virtual void OrdemDeBotaoMudou(TBotaoBS* botao);

signals:
    // At the end of every paint, after the panel's own drawing.
    void OnPintar(QPainter* canvas);

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    bool UsaCantos() const;
    void PintarCantos(QPainter& p, const QRect& clip);
    void Mudou();

    int FRaio = 0;
    QColor FCorFundo;
    QColor FCorBorda;
    QColor FCorAtras;
    bool FLinhaTopo = false;
    bool FLinhaBase = false;
    bool FCartao = false;
};

} // namespace kalvo
