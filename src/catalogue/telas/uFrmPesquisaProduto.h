#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace kalvo {

class Currency;

class TBotaoBS;
class TCabecalhoBS;

// "Pesquisa de Produtos": one product picked by code, barcode or description; the answer goes
// to the data module's vCodProduto (0: nothing picked), vCodGrupo and vPrecoProduto.
class TfrmPesquisaProduto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPesquisaProduto(QWidget* pai = nullptr);
    ~TfrmPesquisaProduto() override;

    // Set by the caller before showing.
    int FEmpresa = 0;        // only this company's products when above 0
    bool FSoAtivos = false;  // only active products
    int FFornecedor = 0;     // the supplier to link
    QString FProduto;        // the supplier's code of the product
    int idx = 2;             // 0 code, 1 barcode, 2 description
    QString FSqlBase;        // the query with the mark "/*where*/" the search replaces

    // The questions and warnings; the shell's dialogs by default, tests answer them.
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    std::function<void(const QString& titulo, const QString& texto)> avisar;

    void AplicarCampo(int aIndice);
    void Pesquisar();
    void MostrarDica(const QString& texto);
    void bbVincularClick();
    void bbSairClick();

    TCabecalhoBS* Cabecalho;
    QButtonGroup* rgCampo;
    QLineEdit* edtLoc;
    QLabel* lblDica;
    QTableWidget* DBGrideh1;
    TBotaoBS* bbVincular;
    TBotaoBS* bbSair;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void FormShow();
    void TitulosDasColunas();

    bool FAplicando = false;
};

// The dialog as the NF-e editor's F5 opens it: the company's active products, no link button.
// The picked product's code (0 when none) and price.
qint64 PesquisarProdutoDaEmpresa(int aEmpresa, Currency* aPreco, QWidget* pai = nullptr);

} // namespace kalvo
