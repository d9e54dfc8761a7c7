#pragma once

#include <QString>

namespace kalvo {

// How this computer's document leaves it: VENDAS_TERMINAIS.TIPOIMPRESSORA, one reading for the
// whole program (the configuration centre writes these codes; the printing service, the fiscal
// data module, the cash summary and the reprints read them):
//   "1"  A4: the report printer (the column's default);
//   "2"  receipt printer: ESC/POS, configured from the terminal row (model, port, columns...);
//   "3"  graphic roll printer ("Bobina gráfica"), driven as a plain-text port.
// Any other text, empty included, is none of them; each reader says what it does then.
enum TTipoImpressora { tiNenhum, tiA4, tiBobinaEscPos, tiBobinaGrafica };

// The kind of a stored code; blanks around it do not count.
TTipoImpressora TipoImpressoraPeloCodigo(const QString& aCodigo);

} // namespace kalvo
