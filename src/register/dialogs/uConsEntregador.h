#pragma once

#include "register/dialogs/uListaDeNomes.h"

namespace kalvo {

// The delivery person of a delivery sale: Enter takes the row, a double click its code, and Esc
// leaves both values as they were, whatever the cursor did.
class TFrmConsEntregador : public TListaDeNomes {
    Q_OBJECT
public:
    explicit TFrmConsEntregador(QWidget* pai = nullptr);

    int idEntregador = 0;
    QString vNome;

    static void Escolher(int& entregador, QString& nome);

protected:
    void AoEnter() override;
    void AoDuploClique() override;
};

} // namespace kalvo
