#pragma once

#include <QString>

namespace kalvo::nfe {
struct TDetCollectionItem;
}

// Inside the item builder: the tax groups of one item, in the builder's order.
namespace kalvo {

struct TItemFiscalEntrada;
struct TContextoEmissao;
struct TItemFiscalSaida;
struct TTotaisFiscais;
struct TProdutoFiscalInfo;

void MontarCombustivel(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx,
                       const TProdutoFiscalInfo& prod, TItemFiscalSaida& saida, TTotaisFiscais& totais);
void MontarICMSNFCe(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx,
                    const TProdutoFiscalInfo& prod, TItemFiscalSaida& saida, TTotaisFiscais& totais);
void MontarICMSNFe(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx,
                   const TProdutoFiscalInfo& prod, TItemFiscalSaida& saida, TTotaisFiscais& totais);
void MontarPisCofinsIPI(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx);
void MontarTributosAproximados(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item,
                               const TContextoEmissao& ctx, TTotaisFiscais& totais);
void MontarIBSCBS(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx,
                  TTotaisFiscais& totais);
// The internal ICMS rate of a state (origin and destination both that state).
double AliquotaInternaICMS(const TContextoEmissao& ctx, const QString& uf);
// The invalid-CST refusal of the item.
[[noreturn]] void RecusarCSTInvalido(const TItemFiscalEntrada& item);

} // namespace kalvo
