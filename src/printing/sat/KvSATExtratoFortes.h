#pragma once

// The graphic CF-e receipt: an 80 mm roll page with the receipt printer's sections as text,
// the logo on top and the QR code below, drawn by our report layer on the printer queue that
// Impressora names, or to PDF (Filtro fiPDF, or a stream).

#include "sat/comp/KvSATExtratoClass.h"

#include <memory>

namespace kalvo {

struct TRelatorioPreparado;

class TKvSATExtratoFortes : public TKvSATExtratoClass {
public:
    TKvSATExtratoFortes();
    ~TKvSATExtratoFortes() override;

    // The logo's box in pixels of a 96 dpi screen; EspacoFinal the blank paper after the
    // text, in the same pixels.
    int LogoWidth = 100;
    int LogoHeigth = 70;
    int EspacoFinal = 50;

    using TKvSATExtratoClass::ImprimirExtrato;
    using TKvSATExtratoClass::ImprimirExtratoCancelamento;
    using TKvSATExtratoClass::ImprimirExtratoResumido;
    void ImprimirExtrato(cfe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoResumido(cfe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(cfe::TCFe* ACFe = nullptr, cfe::TCFeCanc* ACFeCanc = nullptr) override;
    // The PDF written into the stream.
    void ImprimirExtrato(QIODevice* AStream, cfe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoResumido(QIODevice* AStream, cfe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(QIODevice* AStream, cfe::TCFe* ACFe = nullptr,
                                     cfe::TCFeCanc* ACFeCanc = nullptr) override;

    // The page of one receipt, as every output draws it.
    TRelatorioPreparado Preparar(TKvSATExtratoLayOut layout, cfe::TCFe* ACFe = nullptr,
                                 cfe::TCFeCanc* ACFeCanc = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
