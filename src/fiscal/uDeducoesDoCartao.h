#pragma once

#include "nfe/model/KvNFeTipos.h"

#include <QString>

// The card network and the acquirer of a card payment, deduced from the names that the TEF
// answer or the payment form gives, for the payment groups of a fiscal document.
namespace kalvo {

namespace db {
class Transacao;
}
namespace nfe {
struct TpagCollectionItem;
}
namespace cfe {
struct TMPCollectionItem;
}
class TKvTEFResp;

// By the beginning of the first word of the trimmed, lower-case name; bcOutros when none fits.
nfe::TBandeiraCartao DeduzirBandeiraNFCe(const QString& nome);
// The acquirer's CNPJ (letters and digits only) by the first word of its network name; empty
// when none fits. "rede" is found anywhere in the word, the others by its beginning.
QString DeduzirCNPJPorBandeiraNFCe(const QString& nome);
// The payment form's BANDEIRA_PADRAO when it is a network code of the document, else the
// network deduced from the name.
nfe::TBandeiraCartao BandeiraNFCeResolvida(db::Transacao& tr, int idForma, const QString& nome);
// The CF-e acquirer code by the beginning of the first word of the network name; 999 when none
// fits.
int CodigoCredenciadoraSAT(const QString& nome);

// The acquirer of an NFC-e card payment: the CNPJ the TEF answer gives for fiscal documents,
// else the one of its network name; integrated with a CNPJ, not integrated without one.
void DeduzirCredenciadoraNFCe(nfe::TpagCollectionItem& pag, const TKvTEFResp& resposta);
// cAdmC of a CF-e payment: the TEF answer's acquirer code, and the network name's only when the
// answer gives none (999, absent or not a number).
void DeduzirCredenciadoraSAT(cfe::TMPCollectionItem& pag, const TKvTEFResp& resposta);

} // namespace kalvo
