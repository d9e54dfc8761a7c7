#pragma once

#include "sale/uItensDaVenda.h"

// The item changes' dialogs as the sale screen shows them: the supervisor window, the audit
// reason, the shell's boxes, the discount, price and remove-item dialogs. The sale screen
// hands one to TItensDaVenda and binds its keys to TItensDaVenda's actions.
namespace kalvo {

class TTelaDeItensKalvo : public ITelaDeItens {
public:
    bool Autorizar(const QString& motivo) override;
    bool PedirMotivo(const QString& titulo, const QString& texto, QString& motivo) override;
    bool Confirmar(const QString& titulo, const QString& texto) override;
    void MostrarInfo(const QString& titulo, const QString& texto) override;
    Currency PedirDesconto(const QString& descricao, Currency precoAtual, double limitePercentual) override;
    Currency PedirNovoPreco(const QString& descricao, Currency precoPadrao) override;
    void AbrirRemocao(TItensDaVenda& itens) override;
};

} // namespace kalvo
