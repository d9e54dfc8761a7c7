#pragma once

#include "base/Currency.h"
#include "shell/theme/base/uControleBS.h"

namespace kalvo {

// The card of one payment form on the payment page: key badge (while TeclasVisiveis is on),
// glyph and caption; once paid, the amount and a remove area that takes the amount back.
class TCartaoFormaPgto : public TControleBS {
    Q_OBJECT
public:
    explicit TCartaoFormaPgto(QWidget* pai = nullptr);

    int IdForma = 0;
    QString Tipo;

    Currency Valor() const { return FValor; }
    void SetValor(Currency valor);
    bool Corrente() const { return FCorrente; }
    void SetCorrente(bool valor);
    QString Tecla() const { return FTecla; }
    void SetTecla(const QString& valor);
    QString Glifo() const { return FGlifo; }
    void SetGlifo(const QString& valor);

    bool Pago() const { return FValor > Currency(); }
    // The remove area: x from width - 28 to width - 8, 22 px high, centred.
    QRect AreaDoX() const;

signals:
    void OnDesfazer();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void SobreMudou(bool sobre) override;

private:
    Currency FValor;
    bool FCorrente = false;
    QString FTecla;
    QString FGlifo;
    bool FSobreX = false;
    bool FEngolirClique = false;
};

} // namespace kalvo
