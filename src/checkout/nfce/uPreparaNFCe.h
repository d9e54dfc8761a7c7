#pragma once

#include <QtGlobal>

#include <functional>

// The sale's fiscal record before its document is built: one NFCE_MASTER row per sale, created
// by the first attempt and reused by the later ones (its number kept), and its NFCE_DETALHE
// rows with every tax, rewritten on every attempt.
namespace kalvo {

// Prepares the record and rows of the open sale on the central connection; returns the
// record's code. Raises on a missing product or service-fee product, the record kept.
// `antesDoCommit` runs at the end of each of its two writes (record, rows), before the commit.
qint64 PrepararNFCe(qint64 venda, const std::function<void()>& antesDoCommit = {});

} // namespace kalvo
