#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace kalvo {

// The reference text of the tax codes: one window, created the first time it is asked for,
// shown without blocking the product form; ESC closes it.
class TFrmTabela : public QDialog {
public:
    static TFrmTabela* Instancia();
    static void Mostrar();
    QString Texto() const;

private:
    explicit TFrmTabela(QWidget* dono = nullptr);
    QPlainTextEdit* FTexto;
};

} // namespace kalvo
