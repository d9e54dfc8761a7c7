#pragma once

#include "register/cash/uSuprimentoSangria.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TCampoLista;

// One supply ("2") or withdrawal ("1") of the open shift: the form gathers the history, the
// value, the plan account and a withdrawal's destination; GravarLancamento checks and records.
class TFrmSuprimento_Sangria : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSuprimento_Sangria(QWidget* pai = nullptr);
    ~TFrmSuprimento_Sangria() override;

    // Set by the caller before showing.
    QString vTipo;
    // The supervisor who already authorised this withdrawal at its key (0: none).
    int vAutorizadoPor = 0;
    bool Sangria() const { return vTipo == QStringLiteral("1"); }

    // F10: validates and records; the form closes only once it is recorded.
    void Gravar();
    // What the form holds now, as the logic takes it.
    TLancamentoDeCaixa Lancamento() const;
    bool Gravado() const { return FGravado.has_value(); }

    TCabecalhoBS* Cabecalho;
    QLineEdit* edtHistorico;
    QLineEdit* edtValor;
    TCampoLista* cbPlano;
    QLabel* lblDestino;
    TCampoLista* cbTipo;
    TBotaoBS* btnGravar;
    TBotaoBS* btnCancelar;
    // The shell's boxes and the supervisor window by default; a failing write goes to the
    // application's handler.
    std::function<void(const QString&, const QString&)> aviso;
    std::function<bool(const QString&, const QString&)> confirmar;
    std::function<bool(const QString& motivo)> autorizar;
    std::function<void(std::exception&)> erro;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::vector<TPlanoDeContas> FPlanos;
    std::optional<TLancamentoGravado> FGravado;
    QWidget* FFundo = nullptr;
};

// Shows the form modally for the sale screen: "1" withdrawal, "2" supply.
void MostrarSuprimentoSangria(const QString& tipo, QWidget* pai = nullptr);

} // namespace kalvo
