#pragma once

#include "base/Currency.h"

#include <QColor>
#include <QWidget>

class QLineEdit;

namespace kalvo {

// The large money entry of the selling screens: a label at the left, "R$" and a right-aligned
// edit that takes digits and one decimal comma (a typed point becomes a comma).
class TCampoValorKalvo : public QWidget {
    Q_OBJECT
public:
    explicit TCampoValorKalvo(QWidget* pai = nullptr);

    QLineEdit* Campo() const { return FEdit; }
    QString Rotulo() const { return FRotulo; }

    void Vestir(const QString& aRotulo, const QColor& aCor, bool aCheio, bool aSoLeitura);
    // Shows the value as "1.234,56", caret at the end; with aSelecionar the next digit or
    // comma replaces the whole value.
    void PorValor(Currency aValor, bool aSelecionar);
    // The typed value, read as pt-BR whatever the machine locale; blank or not a number is 0.
    Currency ValorDigitado() const;
    void Focar();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void ArrumarEdit();

    QLineEdit* FEdit;
    QString FRotulo;
    QColor FCorTema;
    bool FCheio = false;
    bool FSoLeitura = false;
    bool FLimparAoDigitar = false;
};

} // namespace kalvo
