#pragma once

#include "register/dialogs/uListaDeNomes.h"

namespace kalvo {

// The seller of the open sale. The answer is always the row under the cursor when the dialog
// closes: the sale's seller when nothing moved, 0 and an empty name when nobody was found.
class TFrmConsVendedor : public TListaDeNomes {
    Q_OBJECT
public:
    explicit TFrmConsVendedor(QWidget* pai = nullptr);

    int idVendedor = 0;
    QString vNome;

    // The list over the dimmed window behind, preset and answered in the two values.
    static void Escolher(int& vendedor, QString& nome);

protected:
    void DepoisDePesquisar() override;
    void AoEnter() override;
    void AoDuploClique() override;
    void AoFechar() override;

private:
    void Tomar();
};

} // namespace kalvo
