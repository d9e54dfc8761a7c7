#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace kalvo {

// Ctrl+L: the code, description and sale price of the product scanned or typed (barcode,
// description or reference), as the text changes; the sale is not touched. Esc closes.
class TFrmBuscaPreco : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBuscaPreco(QWidget* pai = nullptr);

    QLineEdit* EdtProduto;
    QLabel* lblCodigo;
    QLabel* LblPreco;

    void LimparResultado();
    static void Mostrar(QWidget* pai);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Consultar();
};

} // namespace kalvo
