#pragma once

#include <QString>

// The fixed reference text of the tax codes the product registry shows beside its tax fields.
namespace kalvo {

// Five sections, each a heading and one "code - name" line per code, separated by a blank line.
QString TextoTabelaIcms();

} // namespace kalvo
