#pragma once

#include "payments/tef/telas/uTelaTEF.h"

class QTimer;

namespace kalvo {

// A TEF message, with an optional countdown that confirms it by itself.
class TFormExibeMensagem : public TTelaTEF {
    Q_OBJECT
public:
    explicit TFormExibeMensagem(QWidget* pai = nullptr);

    QString Mensagem() const;
    void SetMensagem(const QString& valor);
    int TempoEspera() const { return FTempoEspera; }
    void SetTempoEspera(int ms) { FTempoEspera = ms; }

    // One tick of the countdown (the timer's, once a second, on the kit's clock).
    void tEsperaTimer();
    // Back to waiting for the operator.
    void PararContagem();

    QLabel* lblMensagem;
    QTimer* tEspera;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QString FMensagem;
    int FTempoEspera = 0;
    qint64 FFim = 0; // 0: no countdown
    int FAlturaBase;
};

} // namespace kalvo
