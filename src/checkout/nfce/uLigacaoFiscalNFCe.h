#pragma once

#include "checkout/nfce/uEmissaoNFCe.h"

#include <QString>
#include <functional>

// The fiscal steps of the NFC-e issue bound to the send and the offline issue, for the outcome
// page to hand to TEmissaoNFCe.
namespace kalvo {

class TFechaVenda;
namespace db {
class Transacao;
}
namespace nfe {
class TKvNFe;
}

// Items of the sale whose product holds less fiscal stock than was sold.
int ItensSemEstoqueFiscal(db::Transacao& tr, qint64 venda);

// What the fiscal steps ask of the payment screen beyond the issue's own calls. Unset messages
// are not shown; unset hardware steps are described at their members.
struct TChamadasFiscaisDaTela {
    std::function<void(const QString& titulo, const QString& texto)> MostrarErro;
    std::function<void(const QString& titulo, const QString& texto, const QString& detalhe)> MostrarSucesso;
    // The coupon; unset: the component prints it.
    std::function<void()> ImprimirCupom;
    std::function<void()> AbrirGaveta;
    // The reconciliation event; unset: sent over the same engine (a failure is logged).
    std::function<void()> EnviarECONF;
    // The list of items short of fiscal stock (modal).
    std::function<void(qint64 venda)> MostrarEstoqueFiscalInsuficiente;
    // The sale's stock changed on this screen; unset: it did not.
    std::function<bool()> MudouEstoque;
    // Read when the note goes out, after the issue asked it; unset: printed.
    std::function<TDestinoDocumento()> Destino;
};

// Fills the status, offline issue, fiscal stock and send steps of `ch` over the engine; the
// messages, progress and closing go through `ch`'s own calls, set before this one.
void LigarEmissaoFiscal(TChamadasDaEmissao& ch, TFechaVenda& fechamento, qint64 venda, nfe::TKvNFe& kv,
                        TChamadasFiscaisDaTela tela);

} // namespace kalvo
