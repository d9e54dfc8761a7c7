// The rows of the identification groups and of the payments linked to the operation.

#include "nfe/model/KvNFeCamposReforma.h"

#include "dfe/codes/KvDFeConversao.h"
#include "nfe/model/KvDFeRTCClasses.h"

namespace kalvo::nfe::campos {

namespace {

using F = TFormato;

// The government purchase of the NF-e and that of the other models: the same elements.
template <class G>
const TCampoRTC<G> kgCompraGov[] = {
    {"tpEnteGov", "B32", F::Texto, 1, 1, 1, "Tipo de Ente governamental", nullptr, nullptr,
     Codigo<&G::tpEnteGov, TpEnteGovParaCodigo, CodigoParaTpEnteGov>()},
    {"pRedutor", "B33", F::Dec4, 1, 7, 1, "Percentual de redução de aliquota em compra governamental", &G::pRedutor},
    {"tpOperGov", "B34", F::Texto, 1, 1, 1, "Tipo de Operação com o ente governamental", nullptr, nullptr,
     Codigo<&G::tpOperGov, TpOperGovParaCodigo, CodigoParaTpOperGov>()},
};

// These are text to keep leading zeros: "01" would turn into 1 as an integer. The base of a CNPJ
// is its first 8 characters out of 14, hence the two sizes; nothing here compares it with another
// field.
const TCampoRTC<TpgtoCollectionItem> kpgto[] = {
    {"tpMeioPgto", "#44", F::Texto, 2, 2, 1, "Meio de pagamento utilizado", nullptr, &TpgtoCollectionItem::tpMeioPgto},
    {"CNPJReceb", "#44", F::Texto, 14, 14, 1, "CNPJ do recebedor do pagamento", nullptr,
     &TpgtoCollectionItem::CNPJReceb},
    {"CNPJBasePSP", "#44", F::Texto, 8, 8, 1, "CNPJ base da instituição financeira", nullptr,
     &TpgtoCollectionItem::CNPJBasePSP},
};

// The access key has 44 characters, far more than an integer type holds, so it is text. The item
// number is an int placed after empty braces that skip codigo, and is optional.
const TCampoRTC<TgPagAntecipadoProd> kgPagAntecipadoProd[] = {
    {"chDFePagAnt", "#171", F::Texto, 44, 44, 1, "Chave de acesso do DF-e de antecipação de pagamento", nullptr,
     &TgPagAntecipadoProd::chDFePagAnt},
    {"nItemPagAnt", "#172", F::Inteiro, 1, 3, 0,
     "Nùmero do item do DF-e de antecipação para refência direta a um item", nullptr, nullptr, {},
     &TgPagAntecipadoProd::nItemPagAnt},
};

// State and municipal amounts sit side by side in one struct here, with no rates. The empty
// descriptions are empty strings, not null pointers.
const TCampoRTC<TgIBSCBSSemProcJud> kgIBSCBSSemProcJud[] = {
    {"vBC", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBSSemProcJud::vBC},
    {"vIBSUF", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBSSemProcJud::vIBSUF},
    {"vIBSMun", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBSSemProcJud::vIBSMun},
    {"vCBS", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBSSemProcJud::vCBS},
};

} // namespace

// Each struct gets its own instance of the table template, so both must keep the members
// tpEnteGov, pRedutor and tpOperGov under these names or the build fails.
std::span<const TCampoRTC<TgCompraGov>> gCompraGov() { return kgCompraGov<TgCompraGov>; }
std::span<const TCampoRTC<TgCompraGovReduzido>> gCompraGovReduzido() { return kgCompraGov<TgCompraGovReduzido>; }
// The table describes a single payment; a list is read by running Ler once for each item.
std::span<const TCampoRTC<TpgtoCollectionItem>> pgto() { return kpgto; }
std::span<const TCampoRTC<TgPagAntecipadoProd>> gPagAntecipadoProd() { return kgPagAntecipadoProd; }
std::span<const TCampoRTC<TgIBSCBSSemProcJud>> gIBSCBSSemProcJud() { return kgIBSCBSSemProcJud; }

} // namespace kalvo::nfe::campos
