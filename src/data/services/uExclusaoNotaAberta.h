#pragma once

namespace kalvo {

// What deleting an open NF-e came to: gone with its number, voided at SEFAZ, or still open.
enum class TExclusaoNotaAberta { enExcluida, enInutilizada, enMantidaAberta };

} // namespace kalvo
