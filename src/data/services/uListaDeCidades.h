#pragma once

#include <QStringList>

namespace kalvo {

namespace db {
class ConsultaDados;
}

// The city pick list of the registries: "NAME - UF" items keyed by the IBGE code, and the bare
// names, which the postal-code fill matches against.
struct TListaDeCidades {
    QStringList nomes, itens, chaves;
};

// Reopens `qryCidade` (the data module's city set) and reads it whole.
TListaDeCidades LerListaDeCidades(db::ConsultaDados& qryCidade);

} // namespace kalvo
