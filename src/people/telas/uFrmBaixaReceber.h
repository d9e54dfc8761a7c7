#pragma once

#include "people/telas/uMolduraReceber.h"

#include <QDate>
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;

namespace kalvo {

class TBaixaReceber;
class TBotaoBS;
class TCabecalhoBS;
class TCampoData;
class TCampoLista;
class TLayoutRelatorio;
enum class TFocoBaixa;

// "Baixa de Contas a Receber": one receipt of one title, over TBaixaReceber. F5 saves, Esc
// asks before leaving, Enter in the three lists moves on.
class TfrmBaixaReceber : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBaixaReceber(QWidget* pai = nullptr);
    ~TfrmBaixaReceber() override;

    // Reads the title and starts the receipt with its default interest.
    void Abrir(qint64 titulo);
    TBaixaReceber& Baixa() { return *FBaixa; }
    // F5: checks, writes, offers the receipt and closes; a refusal leaves the form as it was.
    void Gravar();
    // The receipt written by the last save (0 before).
    qint64 Recebimento() const { return FRecebimento; }
    // The second copy of a single settlement's receipt, and the stamp both receipts share.
    static void SegundaVia(qint64 aRecebimento);
    static int MarcarSegundaVia(TLayoutRelatorio& aRelatorio, const QDate& aData);

    TCabecalhoBS* Cabecalho;
    QLabel* lblTitulo;
    QLabel* lblCliente;
    QLabel* lblVencimento;
    TCampoLista* cbPlano;
    TCampoLista* cbConta;
    TCampoLista* cbForma;
    TCampoData* edtData;
    QLineEdit* edtCheque;
    QLineEdit* edtSaldo;
    QLineEdit* edtPercJuros;
    QLineEdit* edtJuros;
    QLabel* lblDiasAtraso;
    QLineEdit* edtSaldoComJuros;
    QLineEdit* edtPercDesconto;
    QLineEdit* edtDesconto;
    QLineEdit* edtAReceber;
    QLineEdit* edtRecebido;
    TBotaoBS* btnSalvar;
    TBotaoBS* btnSair;
    TCaixasReceber caixas;
    // The receipt after a save the operator wants printed; the preview by default.
    std::function<void(qint64 recebimento)> imprimir;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Coletar();
    void Mostrar();
    void Focar(TFocoBaixa foco);
    void Sair();

    std::unique_ptr<TBaixaReceber> FBaixa;
    qint64 FRecebimento = 0;
    QWidget* FFundo = nullptr;
};

} // namespace kalvo
