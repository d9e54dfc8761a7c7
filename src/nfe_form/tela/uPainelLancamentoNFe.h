#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

namespace kalvo {

class TGradeBS;
class TLancamentoRapidoNFe;
class TPercentualDescontoNFe;

// The quick item-entry pane above the NF-e editor's item grid: product box, quantity, price,
// item total and the live product list under the product box. The rules are the
// TLancamentoRapidoNFe it mirrors; the form places the pane in its Panel5.
class TPainelLancamentoNFe : public QWidget {
    Q_OBJECT
public:
    TPainelLancamentoNFe(TLancamentoRapidoNFe& logica, QWidget* pai = nullptr);

    QLineEdit* EdtProdutoP;
    QLineEdit* edtQtdP;
    QLineEdit* edtPrecoP;
    QLabel* lblTotalP;
    // The list floats over the form (its parent is the pane's window) under the product box.
    TGradeBS* DBGridBuscaP;

    // A failure of the append reaches the operator here (the form binds its exception dialog).
    std::function<void(const QString& texto)> MostrarFalha;
    // Up and Down with the list hidden move the item grid.
    std::function<void(int passo)> MoverItens;
    // The product box's text changed (the form keeps LinhaDeLancamentoPendente in step).
    std::function<void(const QString& texto)> AoMudarProduto;

    // F12 and the page "Itens" shown.
    void FocarProduto();
    // Esc: true when the list was shown and is now hidden.
    bool EsconderLista();
    void PosicionarListaDeBusca();
    // The pane's page is shown or hidden.
    void DefinirPaginaItens(bool mostrada);
    // Activation: the list for the company.
    void Ativar();

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Espelhar();
    void Executar(const std::function<void()>& passo);
    void ProdutoMudou();

    TLancamentoRapidoNFe& FLogica;
    bool FEspelhando = false;
};

// "Desconto (%)" beside the header's discount value on "Totais".
class TCaixaPercentualDesconto : public QWidget {
    Q_OBJECT
public:
    TCaixaPercentualDesconto(TPercentualDescontoNFe& logica, QWidget* pai = nullptr);
    QLineEdit* edPCem;
    // After the box changed the header's DESCONTO (the form refreshes dbDesconto).
    std::function<void()> AoMudarDesconto;
    // The value box was left: the percentage follows it.
    void dbDescontoExit();
    void AtualizarPercentualDesconto();

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Mostrar();
    TPercentualDescontoNFe& FLogica;
};

} // namespace kalvo
