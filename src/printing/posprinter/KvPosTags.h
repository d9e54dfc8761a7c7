#pragma once

namespace kalvo {

class TKvTagProcessor;

// The receipt printer's tag vocabulary with its help texts, in registration order (78 lines;
// "<qrcode>" twice, the first one found).
void RegistrarTagsDoPosPrinter(TKvTagProcessor& AProcessor);

} // namespace kalvo
