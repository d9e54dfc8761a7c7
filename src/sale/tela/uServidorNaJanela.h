#pragma once

#include "sale/uServidorNaTela.h"

#include <QString>

class QTimer;

// The sale screen's side of a loss of the server, bound to the form: the guard its server-bound
// actions ask, the offers and the return as dialogs over it, the pill, and the 1-second timer
// that drives the pending offer, the return and the check of the sale left open.
namespace kalvo {

class TCancelamentoDaVenda;
class ITelaKalvo;
class TVendaKalvo;

class TServidorNaJanela : public ITelaDoServidor {
public:
    TServidorNaJanela(ITelaKalvo& tela, TVendaKalvo& venda, TCancelamentoDaVenda& cancelamento,
                      IModoLocalDaTela& modoLocal, TSentinela& sentinela);
    ~TServidorNaJanela() override;
    TServidorNaJanela(const TServidorNaJanela&) = delete;
    TServidorNaJanela& operator=(const TServidorNaJanela&) = delete;

    TServidorNaTela& Servidor() { return FServidor; }

    bool Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao) override;
    bool JanelaLivre() const override;
    QString TextoDaEntradaDoCaixa() const override;
    void MostrarPilula(const TPilula& pilula, bool mao) override;
    void ConcluirFechamentoPeloServidor() override;

private:
    ITelaKalvo& FTela;
    TServidorNaTela FServidor;
    QTimer* FTimer = nullptr; // a child of the form
};

} // namespace kalvo
