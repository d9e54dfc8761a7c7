#pragma once

#include <QColor>
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;

// "Séries do produto": the serial numbers of one product listed, registered (a barcode
// reader types them one after another), deleted and released from warranty.
class TfrmSeriesProduto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSeriesProduto(QWidget* pai = nullptr);
    ~TfrmSeriesProduto() override;

    // Modal for a product, optionally for a purchase expecting aEsperadas serials.
    static void Abrir(qint64 aProduto, qint64 aFkCompra, int aEsperadas);
    // The product and the purchase, with the header's subtitle.
    void Preparar(qint64 aProduto, qint64 aFkCompra, int aEsperadas);

    void Carregar(qint64 aNaSerie = 0);
    void AtualizarContagem();
    void CadastrarDigitada();
    void ExcluirAtual();
    void LiberarAtual();

    // The danger question before deleting; the shell's dialog by default.
    std::function<bool(const QString& serie)> confirmarExclusao;

    qint64 FProduto = 0;
    qint64 FCompra = 0;
    int FEsperadas = 0;

    TCabecalhoBS* Cabecalho;
    QLineEdit* edtNova;
    QLabel* lblRetorno;
    QLabel* lblContagem;
    QTableWidget* grdSeries;
    QLabel* lblVazia;
    TBotaoBS* btnExcluir;
    TBotaoBS* btnLiberar;
    TBotaoBS* btnFechar;

    static constexpr QColor kVerde{25, 135, 84};
    static constexpr QColor kVermelho{220, 53, 69};
    static constexpr QColor kCinza{108, 117, 125};

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Retorno(const QString& texto, const QColor& cor);
    // The current row's serial code and number; 0 when no row.
    qint64 SerieAtual(QString* numero = nullptr) const;
};

} // namespace kalvo
