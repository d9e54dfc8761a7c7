#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QTableView;

namespace kalvo {

class TDados;
class TPrecosPorTabela;

// "Tab. Preço": the product's price in each active price table, typed in the right-hand column
// and written at once.
class TPainelPrecoPorTabela : public QWidget {
    Q_OBJECT
public:
    TPainelPrecoPorTabela(TDados& dados, QWidget* pai);
    ~TPainelPrecoPorTabela() override;

    void Carregar(qint64 produto);
    void ConfirmarEdicao();

    TPrecosPorTabela& Precos() const { return *FPrecos; }
    QTableView* FGrid = nullptr;
    QLabel* FLblVazio = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void MontarColunas();

    std::unique_ptr<TPrecosPorTabela> FPrecos;
};

} // namespace kalvo
