#pragma once

// The fiscal data module's DANFCE on the receipt printer: with the QR code beside the text
// on a wide printer, the QR module is narrowed for the note's QR text and put back after the
// print, whatever happens.

#include "printing/danfe/KvNFeDANFeESCPOS.h"

namespace kalvo {

class TDANFCeDoModulo : public TKvNFeDANFeESCPOS {
public:
    void ImprimirDANFE(const nfe::TNFe* NFE) override;
    void ImprimirDANFEResumido(const nfe::TNFe* NFE) override;

    // The module width the print takes: aAtual unless the QR code goes beside the text of a
    // note that is not cancelled on a printer of 48 columns or more that has page mode.
    int LarguraDoModulo(const nfe::TNFe* NFE, bool aCancelada, int aAtual);

protected:
    QString NomeDaClasse() const override { return QStringLiteral("TDANFCeDoModulo"); }

private:
    template <typename F>
    void ComModulo(const nfe::TNFe* NFE, bool aCancelada, F&& imprimir);
};

} // namespace kalvo
