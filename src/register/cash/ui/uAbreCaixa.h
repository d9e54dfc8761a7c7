#pragma once

#include "register/cash/uAberturaDoCaixa.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLineEdit;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TCampoLista;

// The opening form: the operator takes one free sub-cash account and types the float. The
// opening itself is AbrirCaixaDoOperador; the form only gathers, shows and refreshes the list.
class TfrmAbreCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbreCaixa(QWidget* pai = nullptr);
    ~TfrmAbreCaixa() override;

    // F10: opens when the data module's screen is the sale screen; the form closes only when
    // the account was opened.
    void AbrirCaixa();
    // Esc: asks before leaving.
    void Sair();
    // Reads the free accounts again and preselects one; warns when there is none.
    void CarregarContas();
    // The account chosen in the list, 0 when none.
    int ContaEscolhida() const;
    bool Aberto() const { return FAberto; }
    const std::vector<TContaLivre>& Contas() const { return FContas; }

    TCabecalhoBS* Cabecalho;
    TCampoLista* cbCaixa;
    QLineEdit* edtValor;
    TBotaoBS* btnAbrir;
    TBotaoBS* btnCancelar;
    // The shell's boxes by default; an error of the opening goes to the application's handler.
    std::function<void(const QString&, const QString&)> aviso;
    std::function<bool(const QString&, const QString&)> confirmar;
    std::function<void(std::exception&)> erro;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::vector<TContaLivre> FContas;
    bool FAberto = false;
    QWidget* FFundo = nullptr;
};

// Whether the float field takes the typed character: digits, the comma and the editing keys.
bool TeclaDoFundoDeTroco(QChar c);

// Shows the opening form modally for the sale screen; true when an account was opened.
bool MostrarAberturaDoCaixa(QWidget* pai = nullptr);

} // namespace kalvo
