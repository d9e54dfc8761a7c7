#pragma once

// A stored row of NFE_DETALHE (joined with its product) as the fiscal item builder takes it.

#include <QString>

namespace kalvo {

class Currency;
namespace db {
class Consulta;
}
struct TItemFiscalEntrada;

// The current row of a query of many rows, read by column name; a null column reads as empty.
class TColunasNFe {
public:
    explicit TColunasNFe(db::Consulta& q) : q_(q) {}
    QString tx(const char* c) const;
    int nu(const char* c) const;
    double re(const char* c) const;
    Currency mo(const char* c) const;
    bool nulo(const char* c) const;

private:
    db::Consulta& q_;
};

// The item row with the product's DESCRICAO, CEST, MVA and REDUCAO_BASE as P_DESCRICAO,
// P_CEST, P_MVA and P_REDUCAO_BASE.
TItemFiscalEntrada ItemFiscalDaLinhaNFe(const TColunasNFe& c);

} // namespace kalvo
