#pragma once

#include "sale/uClienteDoDelivery.h"

#include <QObject>
#include <memory>

// The delivery page's customer panel on the form: the phone field's keys, exit and timer, the
// customer list, the panel's texts and the delivery person's button, over the customer flow.
namespace kalvo {

class TBotaoBS;
class ITelaKalvo;
class TVendaKalvo;

class TDeliveryNaTela : public QObject, public ITelaDoDelivery {
    Q_OBJECT
public:
    TDeliveryNaTela(ITelaKalvo& tela, TVendaKalvo& venda);
    ~TDeliveryNaTela() override;

    TClienteDoDelivery& Cliente() const { return *FCliente; }
    // Chooses the sale's delivery person (the page's button).
    void btnEntregadorClick();

    // ITelaDoDelivery
    QString Fone() const override;
    void DefinirFoneSemBusca(const QString& fone) override;
    void LimparFone() override;
    void MostrarPainel(const TPainelDoCliente& painel) override;
    void MostrarListaDeClientes(bool mostrar) override;
    bool ListaVisivel() const override;
    void PararTimer() override;
    void FocarFone() override;
    void FocarProduto() override;
    bool AbaDeliveryAtiva() const override;
    void MostrarAviso(const QString& titulo, const QString& texto) override;
    void Repintar() override;

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    ITelaKalvo& FTela;
    TVendaKalvo& FVenda;
    std::unique_ptr<TClienteDoDelivery> FCliente;
    TBotaoBS* FBotaoEntregador = nullptr;
    struct Observador;
    std::unique_ptr<Observador> FObservador;
};

} // namespace kalvo
