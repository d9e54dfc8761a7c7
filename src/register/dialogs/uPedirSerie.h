#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TGradeBS;

// The serial number of the one unit of a serial-controlled product leaving in the sale being
// entered: scanned, typed or picked from the product's available serials, or registered on the
// spot with a supervisor. Refusals stay on the dialog's own message line.
class TfrmPedirSerie : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPedirSerie(int aProduto, QWidget* pai = nullptr);
    ~TfrmPedirSerie() override;

    // The chosen PRODUTO_SERIAL code of a serial of this product in situation "D", or 0 when
    // the item must not be written. A failure while building or loading reaches the caller.
    static int Pedir(int aProduto, const QString& aDescricao);

    int Escolhida() const { return FEscolhida; }

    TCabecalhoBS* pnCabecalho;
    QLineEdit* edtSerie;
    QLabel* lblRetorno;
    TGradeBS* grdSeries;
    TBotaoBS* btnConfirmar;
    TBotaoBS* btnCadastrar;
    TBotaoBS* btnCancelar;
    // The supervisor window (TFrmSupervisor's unless a test stands in).
    std::function<bool(const QString&)> autorizar;

    void btnConfirmarClick();
    void btnCadastrarClick();
    void ConferirDigitada(const QString& aTexto);
    void MostrarRetorno(const QString& aTexto, bool aErro);
    // The dimmed window behind is restored when this one goes.
    void DefinirFundo(QWidget* fundo) { FFundo = fundo; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Escolher(qint64 aCodigo, const QString& aNumero);
    void EscolherDaLista();
    bool ListaTemLinhas() const;

    int FProduto = 0;
    int FEscolhida = 0;
    QWidget* FFundo = nullptr;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
