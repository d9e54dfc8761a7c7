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
// The stock (current and fiscal) of the sale's products as one text: two readings differ when
// some of it moved in between.
QString EstoqueDosItens(db::Transacao& tr, qint64 venda);
// The receipt printer's drawer: the printout when it is the roll one, else the fiscal
// module's roll printer, the printout kept in place for the coupon.
void AbrirGavetaDoCupom(nfe::TKvNFe& kv);

// What the fiscal steps ask of the payment screen beyond the issue's own calls. Unset messages
// are not shown; unset hardware steps are described at their members.
struct TChamadasFiscaisDaTela {
    std::function<void(const QString& titulo, const QString& texto)> MostrarErro;
    std::function<void(const QString& titulo, const QString& texto, const QString& detalhe)> MostrarSucesso;
    // The coupon; unset: the component prints it.
    std::function<void()> ImprimirCupom;
    // One order text receipt, printed after the coupon when the company shows the fiscal stock
    // and the sale's stock changed on this screen: empty when printed, else the error. Unset: none.
    std::function<QString()> ImprimirDAV;
    // The note's PDF offered over WhatsApp with the document word.
    std::function<void(const QString& documento)> EnviarPorWhatsApp;
    // Unset: the receipt printer's (AbrirGavetaDoCupom).
    std::function<void()> AbrirGaveta;
    // The reconciliation event; unset: sent over the same engine (a failure is logged).
    std::function<void()> EnviarECONF;
    // The list of items short of fiscal stock (modal).
    std::function<void(qint64 venda)> MostrarEstoqueFiscalInsuficiente;
    // The sale's stock changed on this screen; unset: it did not. Asked at the fiscal stock
    // check, which the coupon's order receipt follows.
    std::function<bool()> MudouEstoque;
    // Read when the note goes out, after the issue asked it; unset: printed.
    std::function<TDestinoDocumento()> Destino;
};

// Fills the status, offline issue, fiscal stock and send steps of `ch` over the engine; the
// messages, progress and closing go through `ch`'s own calls, set before this one.
void LigarEmissaoFiscal(TChamadasDaEmissao& ch, TFechaVenda& fechamento, qint64 venda, nfe::TKvNFe& kv,
                        TChamadasFiscaisDaTela tela);

} // namespace kalvo
