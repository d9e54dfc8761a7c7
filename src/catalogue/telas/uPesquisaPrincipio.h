#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TPesquisaDetalhada;
struct TCriteriosPesquisa;

// "Pesquisa Detalhada": a product found by any of six criteria; the chosen product's description
// is the answer in vDescricao (empty when closed without a choice).
class TfrmPesquisa : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPesquisa(QWidget* pai = nullptr);
    ~TfrmPesquisa() override;

    QString vDescricao;

    void Pesquisar();
    void btnFiltrarClick();
    void Escolher(); // the grid's current row, when there is one
    TCriteriosPesquisa Criterios() const;

    TCabecalhoBS* Cabecalho;
    QLineEdit* edtCod;
    QLineEdit* edtDescricao;
    QLineEdit* edtReferencia;
    QLineEdit* edtAplicacao;
    QLineEdit* edtMarca;
    QLineEdit* edtBarra;
    TBotaoBS* btnFiltrar;
    TBotaoBS* btnSair;
    QTableWidget* DBGridEh1;
    QLabel* lblDica;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void FormShow();
    void edtCodChange(QLineEdit* edit);
    void CarregarMais(); // the next page of rows as the grid scrolls to its end
    bool Tecla(int tecla);

    std::unique_ptr<TPesquisaDetalhada> FPesquisa;
    bool FFim = true;
};

// The window as the sale screen's F4 opens it: modal, released after use; the answer or empty.
QString PesquisarDescricaoDetalhada(QWidget* pai = nullptr);

} // namespace kalvo
