#pragma once

// The Signature element a CF-e carries after infCFe, written through the string generator so
// that its three values are checked like any field.

#include "dfe/xml/dfeGerador.h"

namespace kalvo {
struct TSignature;
}

namespace kalvo::cfe {

// Writes the element into `gerador` (empty required values as an opening and a closing tag);
// true when no alert was raised. The indentation follows the generator's options and level.
bool GerarXMLAssinatura(const TSignature& assinatura, TGerador& gerador);

} // namespace kalvo::cfe
