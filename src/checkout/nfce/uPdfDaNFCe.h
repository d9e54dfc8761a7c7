#pragma once

#include <QString>

// The PDF of a sale's NFC-e, for the customer's copy sent over WhatsApp.
namespace kalvo {

// The A4 DANFCE of the sale's NFC-e record, written once into the printout's PDF folder as the
// key + "-nfe.PDF" (a file already there is used as it is); its full name, or empty for a record
// without key and on any failure. Never raises.
QString GerarPdfDaNFCe(qint64 venda) noexcept;

} // namespace kalvo
