#pragma once

// The DANFCE on a receipt printer, and the event, number-voiding, green-receipt and free
// printouts: each is written as tagged lines into the printer's buffer and sent with one
// Imprimir. Only the layout's own text carries tags; every field of a document is escaped.

#include "printing/danfe/KvNFeDANFEClass.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace kalvo {

class TKvPosPrinter;

class TKvNFeDANFeESCPOS : public TKvNFeDANFCEClass {
public:
    TKvNFeDANFeESCPOS();
    ~TKvNFeDANFeESCPOS() override;

    // Not owned; cleared when the printer is destroyed.
    TKvPosPrinter* PosPrinter() const;
    void SetPosPrinter(TKvPosPrinter* valor);
    // Condensed font, and the printer's condensed column count as the receipt's width.
    bool SuportaCondensado = true;

    // With Cancelada set it prints the cancellation instead.
    void ImprimirDANFE(const nfe::TNFe* NFE) override;
    // Without the item lines; ImprimeItens is put back also after a failure.
    void ImprimirDANFEResumido(const nfe::TNFe* NFE) override;
    // The printout of the first event of the component's event batch.
    void ImprimirDANFECancelado(const nfe::TNFe* NFE) override;
    void ImprimirEVENTO(const nfe::TNFe* NFE) override;
    // The component's voiding answer, with the emitter's header when there is a note.
    void ImprimirINUTILIZACAO(const nfe::TNFe* ANFe) override;
    // Always one copy; the QR code is the caller's text.
    void ImprimirCupomVerde(const QString& QRCode, const QString& MsgRodape, const nfe::TNFe* NFE) override;
    // The caller's tagged lines as they are.
    void ImprimirRelatorio(const QStringList& ATexto, int AVias = 1, bool ACortaPapel = true, bool ALogo = true);

protected:
    QString NomeDaClasse() const override { return QStringLiteral("TKvNFeDANFeESCPOS"); }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
