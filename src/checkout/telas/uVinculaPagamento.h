#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kalvo {

class TDados;

// A card paid on a machine outside the TEF: the operator states the machine, the brand and the
// authorization printed on the slip, for the card group of the fiscal document.
class TfrmVinculaPagamento : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVinculaPagamento(TDados& dados, QWidget* pai = nullptr);
    ~TfrmVinculaPagamento() override;

    // Shown modally: true with the four outputs when confirmed; false, all empty, when cancelled.
    static bool Capturar(const QString& ADescricao, QString& ACnpj, QString& ACAut, QString& ABandNome,
                         QString& AIdTerm);
    // The same, on a dialog the caller made (tests script it before it is shown).
    bool Capturar(QString& ACnpj, QString& ACAut, QString& ABandNome, QString& AIdTerm);

    QLabel* lblDescricao;
    QComboBox* cbMaquina;  // "Máquina de cartão"
    QComboBox* cbBandeira; // "Bandeira"
    QLineEdit* edtAutorizacao;
    QPushButton *btnOK, *btnCancelar;
    std::function<void(const QString& titulo, const QString& texto)> aviso;

    void EscolherMaquina();
    void Confirmar();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TDados& FDados;
    QString FCnpj, FAutorizacao, FBandeira, FTerminal;
    QWidget* FFundo = nullptr;
};

} // namespace kalvo
