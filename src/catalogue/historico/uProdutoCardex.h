#pragma once

#include <QDialog>
#include <QStyle>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QModelIndex;
class QPainter;
class QRect;

namespace kalvo {

class TAbasBS;
class TBotaoBS;
class TCabecalhoBS;
class TGradeBS;
class THistoricoProduto;

// What the window needs of the fiscal data module, bound at start-up; unset, F6 says the
// fiscal module is not loaded.
struct TLigacoesCardex {
    std::function<void(const QString& xml, const QString& situacao, const QString& tipo)> ImprimirNFe;
};
TLigacoesCardex& LigacoesCardex();

// "Histórico de Movimentação": everything that moved one product, a list per source with its
// summary, three headline cards, the totals strip, the fiscal document behind a row (F6) and
// the printed history (F7). The caller sets iCodProd and LBLNomeProd's caption, then shows it.
class TFrmCardex : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCardex(QWidget* pai = nullptr);
    ~TFrmCardex() override;

    int iCodProd = 0;
    QLabel* LBLNomeProd;

    void AbrirQuerys(int iCod);
    // The printed history: the file written and opened, empty when there was nothing to print.
    QString GerarRelatorioHTML();
    // F6: throws with the operator's text when the tab or row has no document.
    void btnVerDanfeClick();
    void TrocouAba(int aba);
    int Aba() const;
    THistoricoProduto& Historico() const;

    // The reprint question and the information dialog; the shell's dialogs by default.
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    std::function<void(const QString& titulo, const QString& texto)> informar;

    TCabecalhoBS* Cabecalho;
    TAbasBS* abas;
    TGradeBS* grade;
    QLabel* lblSecao;
    std::array<QLabel*, 3> lblCartao{}; // the values of the cards COMPRAS, VENDAS, PERDAS
    std::array<QLabel*, 2> FRotulo{};
    std::array<QLabel*, 2> FValor{};
    TBotaoBS* btnAtualizar;
    TBotaoBS* btnVerDanfe;
    TBotaoBS* btnImprimir;
    TBotaoBS* btnFechar;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void MontarRodape();
    void MontarTotais();
    void MontarCartoes();
    void MontarAbas();
    void MontarLista();
    void LigarSinais();
    void PintarSituacao(QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State estado);
    void PreencherCabecalho();
    void ArrumarTotais();
    void AjustarColunas();
    // Runs an action of a key or button; a refusal goes to the exception dialog.
    void Executar(const std::function<void()>& acao);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
