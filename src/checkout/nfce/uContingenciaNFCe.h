#pragma once

#include "checkout/nfce/uEmissaoNFCe.h"

#include <QString>
#include <functional>

// The NFC-e issued offline (tpEmis 9) when SEFAZ cannot be reached: built anew, validated
// locally, signed and stored with its trail before the coupon prints, so that the back office
// can transmit it later and nothing is lost.
namespace kalvo {

class TFechaVenda;
namespace nfe {
class TKvNFe;
}

// What the offline issue asks of the payment screen. Unset messages are not shown.
struct TChamadasDaContingencia {
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    std::function<void(const QString& titulo, const QString& texto)> MostrarErro;
    std::function<void(const QString& titulo, const QString& texto)> MostrarInfo;
    std::function<void(const QString& texto, int porcento)> MostrarProgresso;
    std::function<void(bool habilitado)> HabilitarTransmitir;
    std::function<void()> FecharTela;
    // The fiscal stock check; unset: nothing is missing.
    std::function<bool()> EstoqueFiscalConfere;
    // The coupon; unset: the component prints it.
    std::function<void()> ImprimirCupom;
    // After the printed coupon: the order text receipt when it is due; its printer's error,
    // empty when printed or not due. Unset: none.
    std::function<QString()> ImprimirPedido;
    // The note's PDF offered over WhatsApp with the document word; unset: said not available.
    std::function<void(const QString& documento)> EnviarPorWhatsApp;
    std::function<void()> AbrirGaveta;
};

class TContingenciaNFCe {
public:
    TContingenciaNFCe(TFechaVenda& fechamento, qint64 venda, nfe::TKvNFe& kv, TChamadasDaContingencia chamadas);

    TDestinoDocumento FDestinoCupom = TDestinoDocumento::ddImprimir;

    // After a send without answer: the old number kept as pending and the note issued offline
    // under a new one. False (logged) when that could not be done; nothing was issued then.
    bool RenumerarParaContingencia();
    // The send got no answer: renumbered offline, or the sale stays open with the reason. An
    // unauthorised normal note is never printed.
    void AposFalhaDeRede();
    // Mode "C": the note is built anew in contingency under the record's own number and stored.
    void EmitirEmContingencia(const QString& modo);
    // The component's business rules and the state's CFOP rules; rule 725 of items the state
    // admits does not stop the note.
    bool ValidarNFCe();
    // Signs the note and stores its key, signed XML and contingency data with the trail row,
    // all or nothing.
    bool GravarContingencia();

private:
    qint64 Registro() const;
    void Mostrar(const std::function<void(const QString&, const QString&)>& f, const QString& titulo,
                 const QString& texto) const;

    TFechaVenda& fv_;
    qint64 venda_;
    nfe::TKvNFe& kv_;
    TChamadasDaContingencia ch_;
};

} // namespace kalvo
