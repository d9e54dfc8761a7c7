#pragma once

// The NF-e editor configures its own NF-e component from the company's fiscal settings, not
// through the fiscal data module: a missing row only warns, schema errors show only on request,
// invoice fields are mandatory in homologation, the proxy is always cleared and documents are not
// saved by themselves.

#include <QString>
#include <functional>

namespace kalvo {

class TDados;
class TKvDFeDANFeReport;
namespace nfe {
class TKvNFe;
}

// False (after the warning) when the company has no VENDAS_PARAMETROS row.
bool ConfigurarNFe(TDados& dados, nfe::TKvNFe& kv, TKvDFeDANFeReport* danfe,
                   const std::function<void(const QString& titulo, const QString& texto)>& aviso);

} // namespace kalvo
