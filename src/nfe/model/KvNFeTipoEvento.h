#pragma once

#include "dfe/codes/KvDFeTipos.h"

#include <QString>

// The NF-e event codes (tpEvento) and the event types they stand for. The map registers itself
// under the family "NFe" when the program starts, so CodigoParaTipoEventoDFe(ok, code, "NFe")
// reads NF-e codes through it.
namespace kalvo::nfe {

// Without regard to case and without trimming; "-99999" gives teNaoMapeado with `ok` true,
// a code outside the map teNaoMapeado with `ok` false.
TKvTipoEvento CodigoParaTipoEventoNFe(bool& ok, const QString& codigo);

} // namespace kalvo::nfe
