#pragma once

#include "catalogue/etiquetas/telas/uFormEtiquetas.h"

class QComboBox;

namespace kalvo {

// Labels through the five built-in layouts, with the lot validity asked at printing and the
// two-across EPL2 stream sent straight to a label printer's port ("Zebra Serial").
class TfrmEtiquetasForts : public TFormEtiquetas {
    Q_OBJECT
public:
    explicit TfrmEtiquetasForts(QWidget* pai = nullptr);

    void FormShow();
    void btnImprimirClick() override;
    void Button1Click(); // "Zebra Serial"
    void ComboBox1Change();
    void gridProdutosCellClick(int linha, int coluna);

    // The lot validity box with its live check; the shell's by default.
    std::function<bool(QString& valor)> pedirValidade;
    // Today, for the validity check.
    std::function<QDate()> hoje;

    QComboBox* ComboBox1; // "Tamanho / tipo"
    QComboBox* cbColunas;
    QComboBox* cbPorta;
    TBotaoBS* Button1;

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace kalvo
