#pragma once

#include <QDialog>
#include <memory>

namespace kalvo {

class TDados;
class TGradeBS;
namespace db {
class ConsultaDados;
}

// The sale's items whose fiscal stock is below the quantity sold, shown before an NFC-e. Read
// only; Esc closes.
class TfrmEstoque_FI_Insuficiente : public QDialog {
    Q_OBJECT
public:
    TfrmEstoque_FI_Insuficiente(TDados& dados, qint64 venda, QWidget* pai = nullptr);
    ~TfrmEstoque_FI_Insuficiente() override;

    TGradeBS* grade;
    db::ConsultaDados& Itens() const;
    // Whether there is anything to show: the caller opens the list only then.
    bool TemItens() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
