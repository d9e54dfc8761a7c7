#pragma once

namespace kalvo {

class TfrmConsReceber;

// F7: the boletos of the chosen customer's marked titles, issued, printed and, when the
// operator asks, sent by e-mail; the marks then follow the mark-all box.
void EmitirBoletosDoConsReceber(TfrmConsReceber& f);

} // namespace kalvo
