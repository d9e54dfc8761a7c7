#pragma once

// The stamps the A4 DANFE prints over its items: what makes a printout of the note worth
// nothing, or how it was issued.

#include <QString>

#include <vector>

namespace kalvo::nfe {
class TNFe;
}

namespace kalvo::danfe {

struct TCarimbo {
    QString texto;
    QString detalhe;
    friend bool operator==(const TCarimbo&, const TCarimbo&) = default;
};

// In this order: cancelled; no fiscal value (homologation, an online note without its
// protocol, an EPEC without its registration); FS-DA; EPEC with the protocol text. A note
// authorised in production and issued normally has none. `protocolo` is the caller's protocol
// text, which stands for the authorisation.
std::vector<TCarimbo> CarimbosDoDANFe(const nfe::TNFe& nota, bool cancelada, const QString& protocolo);

} // namespace kalvo::danfe
