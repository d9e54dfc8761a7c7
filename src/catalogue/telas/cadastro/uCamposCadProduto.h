#pragma once

// The product registry's cards as rows of fields, four columns each, read by the form builder.

#include "shell/theme/form/uFormDescrito.h"

#include <vector>

namespace kalvo::campos_produto {

extern const std::vector<TLinhaForm> kGeral;
extern const std::vector<TLinhaForm> kMedicamento;
extern const std::vector<TLinhaForm> kEstoqueEAplicacao;
extern const std::vector<TLinhaForm> kEnquadramento;
extern const std::vector<TLinhaForm> kIcmsDentro;
extern const std::vector<TLinhaForm> kIcmsFora;
extern const std::vector<TLinhaForm> kDesoneracao;
extern const std::vector<TLinhaForm> kPisCofins;
extern const std::vector<TLinhaForm> kIpi;
extern const std::vector<TLinhaForm> kServico;
extern const std::vector<TLinhaForm> kClassificacao;
extern const std::vector<TLinhaForm> kAliquotasReforma;
extern const std::vector<TLinhaForm> kVigencia;
extern const std::vector<TLinhaForm> kMonofasico;
extern const std::vector<TLinhaForm> kBemDeCapital;
extern const std::vector<TLinhaForm> kAtacado;
extern const std::vector<TLinhaForm> kPromocaoPorPeriodo;
extern const std::vector<TLinhaForm> kNutricional;
extern const std::vector<TLinhaForm> kCombustivel;

// The options of "Complementar", four cards of check boxes, each with its line of help.
struct TOpcaoProduto {
    const char* campo;
    const char* titulo;
    const char* linha; // none: the link to the product's serial numbers
};
struct TGrupoOpcoes {
    const char* titulo;
    std::vector<TOpcaoProduto> opcoes;
};
extern const std::vector<TGrupoOpcoes> kOpcoes;
// A group's options as rows: each check box over its line of help.
std::vector<TLinhaForm> LinhasDasOpcoes(const TGrupoOpcoes& g);

} // namespace kalvo::campos_produto
