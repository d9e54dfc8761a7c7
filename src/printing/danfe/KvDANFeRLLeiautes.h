#pragma once

// The pages of the A4 DANFE layouts, one copy each: the portrait (complete) DANFE, the
// simplified one, and the page of each event of a batch.

#include "platform/report/RelatorioPreparado.h"
#include "printing/danfe/KvDANFeRLCarimbos.h"

#include <QImage>

namespace kalvo {
class TKvNFeDANFEClass;
namespace nfe {
class TNFe;
class TEventoNFe;
} // namespace nfe
} // namespace kalvo

namespace kalvo::danfe {

// Items flow onto further pages that repeat the header; totals, transport and the additional
// data print on the first page (what the additional data box cannot hold follows the items).
TRelatorioPreparado PrepararRetrato(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota, const QImage& logo);
// Issuer, key, protocol, recipient, items and totals; further pages only when the items need them.
TRelatorioPreparado PrepararSimplificado(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota, const QImage& logo);
// One page per event; `nota` (may be null) fills in the document's data.
TRelatorioPreparado PrepararEventos(const TKvNFeDANFEClass& danfe, const nfe::TEventoNFe& eventos,
                                    const nfe::TNFe* nota, const QImage& logo);

// The stamps over the area of the items, under everything else on the page.
void Carimbar(TPaginaPreparada& pagina, const QRectF& area, const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota);
void Carimbar(TPaginaPreparada& pagina, const QRectF& area, const std::vector<TCarimbo>& carimbos);
// Each "FOLHA" text of the report gets its page and the page count ("FOLHA 2/3").
void NumerarFolhas(TRelatorioPreparado& relatorio);

} // namespace kalvo::danfe
