#pragma once

// The DANFCE on paper, drawn by our report layer: on A4 pages, or on a graphic roll printer
// as one page as tall as the receipt. Printed on the queue Impressora names (the system's
// default when empty), onto the preview with MostraPreview, or to PDF.

#include "printing/danfe/KvNFeDANFEClass.h"

#include <memory>

namespace kalvo {

class ICatalogoImpressoras;
struct TRelatorioPreparado;

class TKvNFeDANFCeRL : public TKvNFeDANFCEClass {
public:
    ~TKvNFeDANFCeRL() override;

    // The print queues; null is the system's.
    void SetCatalogo(std::shared_ptr<ICatalogoImpressoras> catalogo);

    // The font of the item lines ("Lucida Console" prints in DejaVu Sans Mono); empty for
    // the layout's own, 0 for its size.
    QString FonteDosItens;
    double TamanhoDaFonteDosItens = 0;

    // The given note, else the component's first; Cancelada stamps it. NumCopias copies one
    // after the other. Printing at once without any print queue: TextoSemImpressora.
    void ImprimirDANFE(const nfe::TNFe* ANFe) override;
    void ImprimirDANFEResumido(const nfe::TNFe* ANFe) override;
    // PathPDF and NomeDocumento, or the key followed by "-nfe.PDF"; ArquivoPDF names the file.
    void ImprimirDANFEPDF(const nfe::TNFe* ANFe) override;
    void ImprimirDANFEPDF(QIODevice* AStream, const nfe::TNFe* ANFe) override;
    void ImprimirDANFEResumidoPDF(const nfe::TNFe* ANFe) override;
    void ImprimirDANFEResumidoPDF(QIODevice* AStream, const nfe::TNFe* ANFe) override;

    // The pages of one copy, as every output draws them.
    TRelatorioPreparado PrepararDANFCe(const nfe::TNFe* ANFe = nullptr, bool resumido = false) const;

protected:
    // A4: pages of 210 x 297 mm; otherwise a roll of that width, as tall as its content.
    TKvNFeDANFCeRL(bool a4, double larguraDoPapel);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class TKvNFeDANFCeRLA4 : public TKvNFeDANFCeRL {
public:
    TKvNFeDANFCeRLA4();

protected:
    QString NomeDaClasse() const override { return QStringLiteral("TKvNFeDANFCeRLA4"); }
};

// 80 mm wide.
class TKvNFeDANFCeRLBobina : public TKvNFeDANFCeRL {
public:
    TKvNFeDANFCeRLBobina();

protected:
    QString NomeDaClasse() const override { return QStringLiteral("TKvNFeDANFCeRLBobina"); }
};

} // namespace kalvo
