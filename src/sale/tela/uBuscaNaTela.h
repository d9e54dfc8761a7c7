#pragma once

#include "sale/tela/uBuscaAoDigitar.h"
#include <QObject>

class QTimer;

namespace kalvo {

class ITelaKalvo;

// The live search's timer as the form runs it (FTimerBusca: 300 ms, off until typing).
class TTimerDaBusca : public ITemporizadorDaBusca {
public:
    explicit TTimerDaBusca(QObject* dono);
    void Reiniciar() override;
    void Parar() override;
    bool Ativo() const override;
    QTimer* Timer() const { return FTimer; }

private:
    QTimer* FTimer;
};

// The three product fields' changes go to the search; the timer's tick runs it.
void LigarBuscaNaTela(ITelaKalvo& tela, TBuscaAoDigitar& busca, QTimer* tick);

} // namespace kalvo
