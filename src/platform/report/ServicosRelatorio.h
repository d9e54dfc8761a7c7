#pragma once

#include <QString>

// The shell's template routines for our layouts: a template name of the program
// ("RelResumoCaixaPadrao.fr3", "Relatorio\RelPedidoVenda.fr3") is our layout of the same
// stem in the program folder's "Relatorio" ("Relatorio/RelResumoCaixaPadrao.json").
namespace kalvo {

class TLayoutRelatorio;

QString CaminhoDoLayout(const QString& nome);

// As for a .fr3: PASSO "abrindo", then False and the AVISO "relatorio nao encontrado" (with
// the path, and why when the file is there but cannot be read) when the layout cannot be
// loaded; the layout is then empty. A .fr3 alone is not drawn: the AVISO says our layout is
// missing. Never throws.
bool CarregarFr3(TLayoutRelatorio& layout, const QString& nome);

// The broken receipt subtotal, in our layout's "frxDBPVSUBTOTAL", sums the item value.
void CorrigirSubtotalComprovante(TLayoutRelatorio& layout);

// For callers that must stop: CarregarFr3, raising ERelatorio "Relatório não encontrado: "
// and our full path when it gives False.
void CarregarLayoutOuFalhar(TLayoutRelatorio& layout, const QString& nome);

} // namespace kalvo
