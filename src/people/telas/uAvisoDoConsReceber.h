#pragma once

namespace kalvo {

class TfrmConsReceber;

// F10: the overdue notice of the marked late titles over WhatsApp, its outcome in one box.
void CobrarAtrasadosDoConsReceber(TfrmConsReceber& f);

} // namespace kalvo
