#pragma once

#include "base/Currency.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

namespace kalvo {

class TBotaoBS;

// The new unit price of the current item, with the table price beside it for comparison.
// Closes only through its two buttons or keys; novo_preco 0 means no change.
class TfrmAlteraPrecoItem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAlteraPrecoItem(QWidget* pai = nullptr);
    ~TfrmAlteraPrecoItem() override;

    bool fecha = false;
    Currency preco_padrao;
    Currency novo_preco;

    QLabel* lblProduto;
    QLabel* lblPrecoTabela;
    QLineEdit* edtPreco;
    TBotaoBS* btnConcluir;
    TBotaoBS* btnFechar;
    // The warning box; the shell's by default.
    std::function<void(const QString&, const QString&)> aviso;

    void Concluir();
    void Sair();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* FFundo = nullptr;
};

// Shows the dialog over the dimmed window behind: the new price, 0 when none.
Currency PedirNovoPrecoDoItem(const QString& descricao, Currency precoPadrao);

} // namespace kalvo
