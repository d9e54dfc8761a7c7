#pragma once

#include <QtGlobal>

// The NFC-e reprint of the reprint window: the chosen row's stored document printed again by
// the fiscal data module, with the reprint's log lines.
namespace kalvo {

// Raises "Selecione a NFC-e que deseja reimprimir." for code 0 and "NFC-e não encontrado!"
// for a code without a row; a print failure is logged with the row's facts and raised again.
void ReimprimirNFCe(qint64 codigo, qint64 numero);

} // namespace kalvo
