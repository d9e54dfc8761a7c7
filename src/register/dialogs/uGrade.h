#pragma once

#include <QDialog>
#include <QStyle>

#include <memory>

class QLabel;

namespace kalvo {

namespace db {
class ConsultaDados;
}
class ITelaDeVenda;
class TBotaoIcone;
class TBotaoKalvo;
class TGradeBS;
class TPainelBS;
class TRodapeKalvo;
struct TArranjoDaGrade;

// The size/colour chooser of a product sold by variant: the product's PRODUTO_GRADE rows with
// their stock and price, columns and height fitted to what the rows hold. idGrade is the
// answer, 0 when the operator leaves without choosing. Moving through the rows fills the sale
// screen's entry preview.
class TFrmGrade : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGrade(QWidget* pai = nullptr, ITelaDeVenda* tela = nullptr);
    ~TFrmGrade() override;

    int idGrade = 0;

    TPainelBS* FFaixa;
    TPainelBS* FCartao;
    TRodapeKalvo* FRodape;
    QLabel* FTitulo;
    QLabel* FSub;
    QLabel* FVazio;
    TBotaoIcone* FBtFechar;
    TBotaoKalvo* FBtEscolher;
    TBotaoKalvo* FBtCancelar;
    TGradeBS* DBGrid1;

    db::ConsultaDados& qryGrade();
    // Closes the query, sets PRODUTO and opens it again.
    void AbrirProduto(int produto);
    void ArrumarGrade();
    void Escolher();
    void Abandonar();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    // The window's parts, in the order of their docking.
    void MontarFaixa();
    void MontarRodape();
    void MontarLista();
    void AbrirConsulta();
    void ArrumarFaixa();
    void MostrarPrevia();
    void PintarCelula(QPainter* p, const QRect& r, const QModelIndex& indice, QStyle::State estado);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// Opens the chooser for the product over the dimmed window behind; the chosen PRODUTO_GRADE
// code, 0 when none. A database failure on opening reaches the caller.
int EscolherGradeDoProduto(int produto, ITelaDeVenda* tela);

} // namespace kalvo
