#pragma once

#include "base/Currency.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kalvo {

class TDados;
class TGradeBS;
struct TParcelamentoCR;
namespace db {
class ConsultaDados;
}

// The billing module's part of F5 (src/people builds on the checkout's rules, so it is bound at
// start-up). Unset: the boleto button stays hidden.
struct TLigacoesBoletoParcelas {
    std::function<bool(const QList<qint64>& titulos, const QString& modulo, QString& msg)> PrepararEmissao;
    std::function<void()> Imprimir;
    std::function<void(const QString& email, const QString& cliente)> EnviarEmail;
    // F6: the carnê layout previewed over the sale's instalments under the letter and form.
    // Unset: the carnê button stays hidden.
    std::function<void(qint64 venda, const QString& cartao, int forma, bool bobina)> Carne;
};
TLigacoesBoletoParcelas& LigacoesBoletoParcelas();

// "Contas a Receber · Parcelas": one payment line of the sale being closed turned into
// receivables. Gerar runs as the screen shows; F7 concludes only when the instalments add up to
// the line; F5 issues their boletos through the billing module; F6 previews their carnê.
class TfrmCRParcela : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCRParcela(TDados& dados, QWidget* pai = nullptr);
    ~TfrmCRParcela() override;

    // Inputs, set before the screen is shown.
    Currency vValor;
    qint64 idVenda = 0;
    int idForma = 0;
    qint64 idCliente = 0;
    int idvendedor = 0;
    QString eOpcao;
    // All inputs from the line, the fields filled.
    void DefinirLinha(const TParcelamentoCR& linha);

    QLineEdit* edtTotal;
    QLineEdit* edtParcela;
    QLineEdit* edtIntervalo;
    TGradeBS* grade;
    QLabel* lblTotalParcelas;
    QPushButton *btnGerar, *btnExcluir, *btnCancelar, *btnBoleto, *btnCarne, *btnConcluir;
    // "Impressão | Orçamento": the carnê on A4 or on the roll.
    QWidget* pnlCarne;
    QPushButton *btnCarneVisualizar, *btnCarneBobina, *btnCarneSair;

    // The shell's dialogs by default.
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    std::function<void(const QString&titulo, const QString&texto)> aviso, erro, info;
    std::function<bool(const QString& titulo, const QString& pergunta, QString& valor)> pedirTexto;

    db::ConsultaDados& Parcelas() const;
    // Opens the instalments of the sale, letter and form.
    void AbrirParcelas();
    void Gerar();
    void ExcluirParcelas();
    bool TotalDasParcelasDiverge();
    void Concluir();
    // F5: the instalments' boletos prepared, printed, and the e-mail offered.
    void Boleto();
    // F6: the total check, then the print panel when there are instalments.
    void Carne();
    void Cancelar();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    TParcelamentoCR Linha() const;
    void MostrarTotal();
    // The screen's parts, top to bottom (the order of tabbing).
    void MontarCampos(QVBoxLayout* l);
    void MontarLista(QVBoxLayout* l);
    void MontarBotoes(QVBoxLayout* l);
    void MontarPainelDoCarne();
    void PrepararParcelas();
};

// The conclusion's instalments dialog for one line: true when the operator concluded it.
bool AbrirParcelasDaLinha(TDados& dados, const TParcelamentoCR& linha, QWidget* pai = nullptr);

} // namespace kalvo
