#pragma once

#include "catalogue/etiquetas/telas/uFormEtiquetas.h"

class QComboBox;

namespace kalvo {

// Labels through the template layouts "Relatorio/<model>.json", one per model of the list; the
// settings are kept in Position.ini [Etiquetas].
class TfrmEtiquetasFast : public TFormEtiquetas {
    Q_OBJECT
public:
    explicit TfrmEtiquetasFast(QWidget* pai = nullptr);

    void FormShow();
    void btnImprimirClick() override;

    QComboBox* cbModeloEtq;

protected:
    void showEvent(QShowEvent* e) override;
    bool ColecaoDaAdicao(QString& colecao) override;
    void AntesDePerguntarSeSai() override;
};

} // namespace kalvo
