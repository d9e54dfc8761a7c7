#pragma once

#include "base/Currency.h"

#include <QString>

// Whether a sale may leave without the consumer's document, and whether the one typed can go
// on the NFC-e.
namespace kalvo {

// 5000.00 in PE, 10000.00 elsewhere (the state trimmed, without case).
Currency LimiteConsumidorSemIdentificacao(const QString& uf);
// Strictly above the state's limit: a total equal to it needs no document.
bool ExigeIdentificacaoConsumidor(const QString& uf, Currency valor);

// The refusal text for the sale's CPF_NOTA, or empty when it passes. No digits (or eleven
// zeros) is an unidentified consumer, checked against the limit. Eleven digits are always
// checked as a CPF and fourteen as a CNPJ, whatever kind of company sells.
QString ConferirDocumentoDoConsumidor(const QString& cpfNota, const QString& uf, Currency total);

} // namespace kalvo
