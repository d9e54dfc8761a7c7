#pragma once

#include "people/telas/uMolduraReceber.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace kalvo {

class TBaixaReceberLote;
class TBotaoBS;
class TCabecalhoBS;
class TCampoData;
class TCampoLista;

// "Baixar Contas a Receber em Lote": one payment over the titles marked in the browser, over
// TBaixaReceberLote. F5 saves; Esc leaves without writing.
class TfrmBaixaReceberLote : public QDialog {
    Q_OBJECT
public:
    TfrmBaixaReceberLote(qint64 cliente, QWidget* pai = nullptr);
    ~TfrmBaixaReceberLote() override;

    // Reads the marked titles and starts the batch row.
    void Abrir();
    TBaixaReceberLote& Lote() { return *FLote; }
    void Gravar();
    qint64 LoteGravado() const { return FGravado; }
    // The second copy of a batch's receipt.
    static void SegundaVia(qint64 aLote, qint64 aCliente);

    TCabecalhoBS* Cabecalho;
    QTableWidget* grdTitulos;
    TCampoData* edtData;
    TCampoLista* cbPlano;
    TCampoLista* cbConta;
    TCampoLista* cbForma;
    QLineEdit* edtSaldo;
    QLineEdit* edtJurosPerc;
    QLineEdit* edtJurosValor;
    QLineEdit* edtTotalComJuros;
    QLineEdit* edtDescontoPerc;
    QLineEdit* edtDescontoValor;
    QLineEdit* edtTotalFinal;
    QLineEdit* edtTotalRecebido;
    TBotaoBS* btnSalvar;
    TBotaoBS* btnSair;
    TCaixasReceber caixas;
    // The batch's receipt after a save the operator wants printed; the preview by default.
    std::function<void(qint64 lote, qint64 cliente)> imprimir;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Coletar();
    void Mostrar();
    void MostrarTotais();

    std::unique_ptr<TBaixaReceberLote> FLote;
    qint64 FGravado = 0;
    QWidget* FFundo = nullptr;
};

} // namespace kalvo
