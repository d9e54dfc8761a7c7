#pragma once

#include "base/Currency.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

namespace kalvo {

class TBotaoBS;

// The item discount, typed as a percent or as an amount per unit; each field follows the
// other. The caller reads edtPreco after it closes ("0,00" after Esc).
class Tfrmdesconhecido : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmdesconhecido(QWidget* pai = nullptr);
    ~Tfrmdesconhecido() override;

    bool fecha = false;
    Currency preco_atual;
    double limite_percentual = 0; // 0 = no company limit

    QLabel* lblProduto;
    QLabel* rotPrecoAtual;
    QLabel* rotPrecoFinal;
    QLabel* rotAvisoLimite;
    QLineEdit* edtpercen;
    QLineEdit* edtPreco;
    TBotaoBS* btnConcluir;
    TBotaoBS* btnFechar;
    std::function<void(const QString&, const QString&)> aviso;

    void Aplicar();
    void Sair();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Sincronizar(bool doPercentual);
    bool FSincronizando = false;
    QWidget* FFundo = nullptr;
};

// Shows the dialog over the dimmed window behind: the discount per unit, 0 when none.
Currency PedirDescontoDoItem(const QString& descricao, Currency precoAtual, double limitePercentual);

} // namespace kalvo
