#pragma once

// The CF-e receipt on a receipt printer: full, short and cancellation, each written as tagged
// lines into the printer's buffer and sent with one Imprimir. Only the layout's own text
// carries tags; every field of a coupon is escaped.

#include "sat/comp/KvSATExtratoClass.h"

#include <QString>
#include <memory>

namespace kalvo {

class TKvPosPrinter;

enum class TAutoSimNao : unsigned char { rAuto, rSim, rNao };

class TKvSATExtratoESCPOS : public TKvSATExtratoClass {
public:
    TKvSATExtratoESCPOS();
    ~TKvSATExtratoESCPOS() override;

    // Not owned; cleared when the printer is destroyed.
    TKvPosPrinter* PosPrinter() const;
    void SetPosPrinter(TKvPosPrinter* valor);

    TAutoSimNao ImprimeChaveEmUmaLinha = TAutoSimNao::rAuto;
    bool AjusteDeAlturaLogoLateral = false;

    using TKvSATExtratoClass::ImprimirExtrato;
    using TKvSATExtratoClass::ImprimirExtratoCancelamento;
    using TKvSATExtratoClass::ImprimirExtratoResumido;
    void ImprimirExtrato(cfe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoResumido(cfe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(cfe::TCFe* ACFe = nullptr, cfe::TCFeCanc* ACFeCanc = nullptr) override;
    // A receipt printer has no stream: these always refuse.
    void ImprimirExtrato(QIODevice* AStream, cfe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoResumido(QIODevice* AStream, cfe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(QIODevice* AStream, cfe::TCFe* ACFe = nullptr,
                                     cfe::TCFeCanc* ACFeCanc = nullptr) override;

    // The full receipt as plain text: no tags, no QR code. ImprimeQRCode is put back and the
    // buffer emptied, also after a failure.
    QString GerarImpressaoFiscalMFe(cfe::TCFe* ACFe = nullptr);
    // Any of the three receipts as plain text, QR and barcodes left out, for the graphic receipt.
    QString GerarTextoSemTags(TKvSATExtratoLayOut layout, cfe::TCFe* ACFe = nullptr,
                              cfe::TCFeCanc* ACFeCanc = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
