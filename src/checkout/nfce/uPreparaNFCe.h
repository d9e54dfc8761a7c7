#pragma once

#include <QtGlobal>

// The sale's fiscal record before its document is built: one NFCE_MASTER row per sale, created
// by the first attempt and reused by the later ones (its number kept), and its NFCE_DETALHE
// rows with every tax, rewritten on every attempt.
namespace kalvo {

// Prepares the record and rows of the open sale on the central connection; returns the
// record's code. Raises on a missing product or service-fee product, the record kept.
qint64 PrepararNFCe(qint64 venda);

} // namespace kalvo
