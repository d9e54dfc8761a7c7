#pragma once

// The A4 DANFE of the NF-e, portrait (complete) or simplified by TipoDANFE, and the page of an
// event of the component's event batch: drawn by our report layer on the queue Impressora
// names (the system's default when empty), onto the preview with MostraPreview, or to PDF.

#include "printing/danfe/KvNFeDANFEClass.h"

#include <memory>

namespace kalvo {

class ICatalogoImpressoras;
struct TRelatorioPreparado;

class TKvNFeDANFeRL : public TKvNFeDANFEClass {
public:
    TKvNFeDANFeRL();
    ~TKvNFeDANFeRL() override;

    // The print queues; null is the system's.
    void SetCatalogo(std::shared_ptr<ICatalogoImpressoras> catalogo);
    // Impressora, else the catalogue's default queue.
    QString FilaDeImpressao() const override;

    // The given note, else the component's first. Cancelada stamps it cancelled; Protocolo,
    // when set, is the protocol text (the EPEC registration of a contingency note).
    void ImprimirDANFE(const nfe::TNFe* ANFe) override;
    // PathPDF (through CaminhoPDFDoDocumento when UsaSeparadorPathPDF) and NomeDocumento, or
    // the key followed by "-nfe.pdf"; ArquivoPDF names the file written.
    void ImprimirDANFEPDF(const nfe::TNFe* ANFe) override;
    void ImprimirDANFEPDF(QIODevice* AStream, const nfe::TNFe* ANFe) override;
    // One page per event of the component's event batch; the note, when given, fills in the
    // document's data. The PDF is named by the event: type, key, sequence, "-procEventoNFe.pdf".
    void ImprimirEVENTO(const nfe::TNFe* ANFe) override;
    void ImprimirEVENTOPDF(const nfe::TNFe* ANFe) override;
    void ImprimirEVENTOPDF(QIODevice* AStream, const nfe::TNFe* ANFe) override;

    // The pages as every output draws them.
    TRelatorioPreparado PrepararDANFE(const nfe::TNFe* ANFe = nullptr) const;
    TRelatorioPreparado PrepararEVENTO(const nfe::TNFe* ANFe = nullptr) const;

protected:
    QString NomeDaClasse() const override { return QStringLiteral("TKvNFeDANFeRL"); }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
