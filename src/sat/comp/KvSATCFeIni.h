#pragma once

// The CF-e as INI text: the writing side of the exchange the document's INI reader takes back.

#include <QString>

namespace kalvo::cfe {
class TCFe;
}

namespace kalvo {

// Sections in a fixed order without blank lines, each line ended by CR LF; numbers and dates as
// pt-BR text whatever the machine ("10,5", "05/03/2024 14:07:09"); codes as the CF-e XML writes
// them. The document is left as it was.
QString CFeParaIni(const cfe::TCFe& CFe);

} // namespace kalvo
