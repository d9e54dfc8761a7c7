#pragma once

#include "base/Currency.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;

namespace kalvo {

class TDados;
struct TDepositoDaLinha;

// A deposit line of the sale: the operator picks the bank account that receives it, and the
// cash-book row of the deposit is written on Concluir. Closing it any other way than F4 or F5
// is refused, so the caller always learns the answer.
class TFrmContaDeposito : public QDialog {
    Q_OBJECT
public:
    explicit TFrmContaDeposito(TDados& dados, QWidget* pai = nullptr);
    ~TFrmContaDeposito() override;

    qint64 idCodigo = 0; // the sale
    int idForma = 0;
    Currency vValor;     // already without the change
    QString vDescricao;

    QComboBox* cbConta;  // "Conta de Destino:", bank accounts by description
    QPushButton *btnConcluir, *btnCancelar;
    std::function<void(const QString& titulo, const QString& texto)> aviso, erro;

    void Concluir();
    void Cancelar();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    TDados& FDados;
    bool FPodeFechar = false;
    QWidget* FFundo = nullptr;
};

// The conclusion's deposit dialog for one line: true when the deposit was written.
bool AbrirDepositoDaLinha(TDados& dados, const TDepositoDaLinha& linha, QWidget* pai = nullptr);

} // namespace kalvo
