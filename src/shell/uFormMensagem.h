#pragma once

#include <QDialog>

class QLabel;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TRodapeBS;

// The fixed notice that a scanned or typed product code is not registered. Enter does not
// close it, on purpose: a scanner's Enter right after the code must not dismiss it unread.
class TFormMensagem : public QDialog {
    Q_OBJECT
public:
    explicit TFormMensagem(QWidget* pai = nullptr);

    // Shows the notice modally and frees it; the text is not shown (the notice is fixed).
    static void MostrarMensagem(const QString& Texto);

    TCabecalhoBS* Cabecalho() const { return FCabecalho; }
    QLabel* lblAviso;
    TRodapeBS* pnRodape;
    TBotaoBS* btFechar;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // True when the key was handled here (Enter swallowed, Escape closes).
    bool Tecla(QKeyEvent* e);

    TCabecalhoBS* FCabecalho;
};

} // namespace kalvo
