#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;

namespace kalvo {

class TBotaoBS;

class TItensDaVenda;

// F11: the operator scans a barcode and the first line of the sale carrying it goes, through
// the sale's own audited deletion.
class TFrmRemoveProduto : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRemoveProduto(TItensDaVenda& itens, QWidget* pai = nullptr);
    ~TFrmRemoveProduto() override;

    QLineEdit* EdtProduto;
    TBotaoBS* btnFechar;
    // The information and error boxes; the shell's by default.
    std::function<void(const QString&, const QString&)> info, erro;

    // limpar: the field is cleared afterwards (Enter), kept when leaving it finds nothing.
    void RemoverPorCodigo(bool limpar);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TItensDaVenda& FItens;
    QWidget* FFundo = nullptr;
};

} // namespace kalvo
