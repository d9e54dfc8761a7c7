#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace kalvo {

// "Transferir Mesa / Comanda": two table numbers and F5. The transfer itself is the caller's
// (it answers the operator's text of a refusal, empty when done); a refusal keeps the dialog
// open with the fields as typed.
class TfrmTransfComanda : public QDialog {
    Q_OBJECT
public:
    using TTransferir = std::function<QString(const QString& origem, const QString& destino)>;
    // How a refusal and the success are shown (the program's dialogs by default).
    struct TAvisos {
        std::function<void(const QString&)> erro, sucesso;
    };
    TfrmTransfComanda(QWidget* pai, TTransferir transferir, TAvisos avisos = {});

    QLineEdit* edtOrigem = nullptr;
    QLineEdit* edtDestino = nullptr;
    QPushButton* btnGravar = nullptr;
    QPushButton* btnCancelar = nullptr;

    void btnGravarClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TTransferir FTransferir;
    TAvisos FAvisos;
};

} // namespace kalvo
