// The smart-POS card service's JSON answers: the body taken as an object and read as the record
// each call expects (a customer, a terminal, a payment, or a page of them).

#include "AlvoDeFuzz.h"

#include "payments/smartpos/DTSuperTEF.h"

using namespace kalvo;
using namespace kalvo::smartpos;

namespace {

// Parses the body once and reads it by the first byte's choice as a single record, a page of
// records or a plain message answer. LerPagina serves the three page cases: it reads the page
// counters, then calls the given item reader on each object in the "data" array. A missing or
// non-array "data" leaves only the counters read, and items that are not objects are skipped.
template <class F>
void LerPagina(const Json& o, F lerItem)
{
    TDTSuperTEF::LerInteiro(o, "total");
    TDTSuperTEF::LerInteiro(o, "per_page");
    TDTSuperTEF::LerInteiro(o, "current_page");
    TDTSuperTEF::LerInteiro(o, "last_page");
    TDTSuperTEF::LerInteiro(o, "to");
    const auto it = o.find("data");
    if (it != o.end() && it->is_array())
        for (const Json& item : *it)
            if (item.is_object())
                lerItem(item);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    // A body that is not a JSON object ends the run here, so the readers below can count on having
    // an object.
    const std::optional<Json> o = ObjetoJSON(e.bytes());
    if (!o)
        return 0;
    fuzz::Ler([&] {
        // Remainders 3 to 5 repeat the readers of 0 to 2 over a page: byte 10 gives 10 % 7 = 3, a
        // page of customers.
        switch (e.seletor % 7) {
        case 0:
            TDTSuperTEF::LerCliente(*o);
            break;
        case 1:
            TDTSuperTEF::LerPOS(*o);
            break;
        case 2:
            TDTSuperTEF::LerPagamento(*o);
            break;
        case 3:
            LerPagina(*o, TDTSuperTEF::LerCliente);
            break;
        case 4:
            LerPagina(*o, TDTSuperTEF::LerPOS);
            break;
        case 5:
            LerPagina(*o, TDTSuperTEF::LerPagamento);
            break;
        default:
            TDTSuperTEF::LerTexto(*o, "message");
            TDTSuperTEF::LerLogico(*o, "status");
            if (const auto d = o->find("data"); d != o->end() && d->is_object())
                TDTSuperTEF::LerPagamento(*d);
            break;
        }
    });
    return 0;
}
