// The rows of the single-phase fuel groups: the sub-group decides the class of the repeated names.

#include "nfe/model/KvNFeCamposReforma.h"

#include "nfe/model/KvDFeRTCClasses.h"

namespace kalvo::nfe::campos {

namespace {

using F = TFormato;

// The two item totals are copied from the struct, not added up from the sub-groups, so they must
// be set before writing. Both appear even at zero.
const TCampoRTC<TgIBSCBSMono> kgIBSCBSMono[] = {
    {"vTotIBSMonoItem", "UB104", F::Dec2, 1, 15, 1, "Total de IBS Monofásico.", &TgIBSCBSMono::vTotIBSMonoItem},
    {"vTotCBSMonoItem", "UB105", F::Dec2, 1, 15, 1, "Total da CBS Monofásica", &TgIBSCBSMono::vTotCBSMonoItem},
};

// An ad rem rate is an amount per unit, so the base is a quantity in Dec4 rather than a value in
// Dec2. The base is optional, the rate and the amount are not: with all three at 0, adRemIBS and
// vIBSMono are still written.
const TCampoRTC<TgMonoPadraoIBSQtde> kgMonoPadraoIBSQtde[] = {
    {"qBCMono", "UB85", F::Dec4, 1, 15, 0, "Quantidade tributada", &TgMonoPadraoIBSQtde::qBCMono},
    {"adRemIBS", "UB86", F::Dec4, 1, 7, 1, "Alíquota ad rem do IBS", &TgMonoPadraoIBSQtde::adRemIBS},
    {"vIBSMono", "UB88", F::Dec2, 1, 15, 1, "Valor do IBS monofásico", &TgMonoPadraoIBSQtde::vIBSMono},
};

// The tag vIBSMonoReten also belongs to the ad valorem group and to the totals. The struct type
// behind the span decides which one is meant.
const TCampoRTC<TgMonoRetenIBSQtde> kgMonoRetenIBSQtde[] = {
    {"qBCMonoReten", "UB91", F::Dec4, 1, 15, 0, "Quantidade tributada sujeita a retenção",
     &TgMonoRetenIBSQtde::qBCMonoReten},
    {"adRemIBSReten", "UB92", F::Dec4, 1, 7, 1, "Alíquota ad rem do imposto sujeito a retenção",
     &TgMonoRetenIBSQtde::adRemIBSReten},
    {"vIBSMonoReten", "UB93", F::Dec2, 1, 15, 1, "Valor do IBS monofásico sujeito a retenção",
     &TgMonoRetenIBSQtde::vIBSMonoReten},
};

// "Ret" is tax already withheld, "Reten" tax subject to withholding. The tags differ by two
// letters only, but Campo compares whole strings, so vIBSMonoRet never matches vIBSMonoReten.
const TCampoRTC<TgMonoRetIBS> kgMonoRetIBS[] = {
    {"vIBSMonoRet", "UB93", F::Dec2, 1, 15, 1, "Valor do IBS monofásico retido anteriormente",
     &TgMonoRetIBS::vIBSMonoRet},
};

// Unlike qBCMono and qBCMonoReten, the biofuel quantity has ocorrencias 1 and is written even at
// zero.
const TCampoRTC<TgpBioDiferencaIBS> kgpBioDiferencaIBS[] = {
    {"qBCBioComb", "UB93", F::Dec4, 1, 15, 1, "Quantidade de Biocombustível (EAC) a recolher ou a ressarcir",
     &TgpBioDiferencaIBS::qBCBioComb},
    {"vIBSDiferenca", "UB93", F::Dec2, 1, 15, 1,
     "Valor do IBS correspondente a diferença em relação ao pBioObrigatorio",
     &TgpBioDiferencaIBS::vIBSDiferenca},
};

// The ad valorem form taxes a value, so the base vBCMono is in Dec2. The IBS is split into a state
// and a municipal share, each with rate and amount; vIBSMono is a member of its own and is not
// summed from them here.
const TCampoRTC<TgMonoPadraoIBSAliq> kgMonoPadraoIBSAliq[] = {
    {"vBCMono", "UB85", F::Dec2, 1, 15, 0, "Valor tributado na monofasia", &TgMonoPadraoIBSAliq::vBCMono},
    {"pAliqMonoUF", "UB86", F::Dec4, 1, 7, 1, "Alíquota ad valorem do IBS Estadual", &TgMonoPadraoIBSAliq::pAliqMonoUF},
    {"vIBSMonoUF", "UB88", F::Dec2, 1, 15, 1, "Valor do IBS monofásico Estadual", &TgMonoPadraoIBSAliq::vIBSMonoUF},
    {"pAliqMonoMun", "UB88", F::Dec4, 1, 15, 1, "Alíquota ad valorem do IBS Municipal",
     &TgMonoPadraoIBSAliq::pAliqMonoMun},
    {"vIBSMonoMun", "UB88", F::Dec2, 1, 15, 1, "Valor do IBS monofásico do Municipal",
     &TgMonoPadraoIBSAliq::vIBSMonoMun},
    {"vIBSMono", "UB88", F::Dec2, 1, 15, 1, "Valor do IBS monofásico", &TgMonoPadraoIBSAliq::vIBSMono},
};

// The withheld form has a single rate and a single amount, without the split between state and
// municipality found in kgMonoPadraoIBSAliq.
const TCampoRTC<TgMonoRetenIBSAliq> kgMonoRetenIBSAliq[] = {
    {"vBCMonoReten", "UB91", F::Dec2, 1, 15, 0, "Valor tributado sujeito à retenção na monofasia",
     &TgMonoRetenIBSAliq::vBCMonoReten},
    {"pAliqMonoReten", "UB92", F::Dec4, 1, 7, 1, "Alíquota ad valorem do IBS sujeito à retenção",
     &TgMonoRetenIBSAliq::pAliqMonoReten},
    {"vIBSMonoReten", "UB93", F::Dec2, 1, 15, 1, "Valor do IBS monofásico sujeito a retenção",
     &TgMonoRetenIBSAliq::vIBSMonoReten},
};

// qBCMono repeats the tag, id and sizes of the IBS table, yet the row cannot be shared: its
// pointer belongs to the other struct. A change to the layout of one has to be made in both.
const TCampoRTC<TgMonoPadraoCBSQtde> kgMonoPadraoCBSQtde[] = {
    {"qBCMono", "UB85", F::Dec4, 1, 15, 0, "Quantidade tributada", &TgMonoPadraoCBSQtde::qBCMono},
    {"adRemCBS", "UB86", F::Dec4, 1, 7, 1, "Alíqutoa ad rem da CBS", &TgMonoPadraoCBSQtde::adRemCBS},
    {"vCBSMono", "UB88", F::Dec2, 1, 15, 1, "Valor da CBS monofásica", &TgMonoPadraoCBSQtde::vCBSMono},
};

// Mirrors kgMonoRetenIBSQtde; the quantity has the same tag there, while the rate and the amount
// carry CBS in theirs.
const TCampoRTC<TgMonoRetenCBSQtde> kgMonoRetenCBSQtde[] = {
    {"qBCMonoReten", "UB91", F::Dec4, 1, 15, 0, "Quantidade tributada sujeita a retenção",
     &TgMonoRetenCBSQtde::qBCMonoReten},
    {"adRemCBSReten", "UB92", F::Dec4, 1, 7, 1, "Alíquota ad rem da CBS sujeita à retenção",
     &TgMonoRetenCBSQtde::adRemCBSReten},
    {"vCBSMonoReten", "UB93", F::Dec2, 1, 15, 1, "Valor total da CBS monofásica sujeita a retenção",
     &TgMonoRetenCBSQtde::vCBSMonoReten},
};

// One row is enough for a table: the span has length 1 and Ler makes a single pass.
const TCampoRTC<TgMonoRetCBS> kgMonoRetCBS[] = {
    {"vCBSMonoRet", "UB93", F::Dec2, 1, 15, 1, "Valor da CBS monofásica retida anteriormente",
     &TgMonoRetCBS::vCBSMonoRet},
};

// The quantity is stored separately from the one in the IBS struct, and nothing here keeps the two
// equal.
const TCampoRTC<TgpBioDiferencaCBS> kgpBioDiferencaCBS[] = {
    {"qBCBioComb", "UB93", F::Dec4, 1, 15, 1, "Quantidade de Biocombustível (EAC) a recolher ou a ressarcir",
     &TgpBioDiferencaCBS::qBCBioComb},
    {"vCBSDiferenca", "UB93", F::Dec2, 1, 15, 1,
     "Valor da CBS correspondente a diferença em relação ao pBioObrigatorio",
     &TgpBioDiferencaCBS::vCBSDiferenca},
};

// The CBS is a federal contribution, so one rate and one amount suffice where the IBS table needs
// a state and a municipal pair.
const TCampoRTC<TgMonoPadraoCBSAliq> kgMonoPadraoCBSAliq[] = {
    {"vBCMono", "UB85", F::Dec2, 1, 15, 0, "Valor tributado na monofasia", &TgMonoPadraoCBSAliq::vBCMono},
    {"pAliqMonoCBS", "UB86", F::Dec4, 1, 7, 1, "Alíquota ad valorem da CBS", &TgMonoPadraoCBSAliq::pAliqMonoCBS},
    {"vCBSMono", "UB88", F::Dec2, 1, 15, 1, "Valor da CBS monofásica", &TgMonoPadraoCBSAliq::vCBSMono},
};

// vBCMonoReten and pAliqMonoReten are the same tags as in the IBS table, so only the struct type
// shows which tax a value belongs to.
const TCampoRTC<TgMonoRetenCBSAliq> kgMonoRetenCBSAliq[] = {
    {"vBCMonoReten", "UB91", F::Dec2, 1, 15, 0, "Valor tributado sujeito à retenção na monofasia",
     &TgMonoRetenCBSAliq::vBCMonoReten},
    {"pAliqMonoReten", "UB92", F::Dec4, 1, 7, 1, "", &TgMonoRetenCBSAliq::pAliqMonoReten},
    {"vCBSMonoReten", "UB93", F::Dec2, 1, 15, 1, "Valor total da CBS monofásica sujeita a retenção",
     &TgMonoRetenCBSAliq::vCBSMonoReten},
};

} // namespace

// The struct type in each span guards against mixing tables: Ler deduces T from both the span and
// the group, so an IBS table with a CBS struct does not compile.
std::span<const TCampoRTC<TgIBSCBSMono>> gIBSCBSMono() { return kgIBSCBSMono; }
std::span<const TCampoRTC<TgMonoPadraoIBSQtde>> gMonoPadraoIBSQtde() { return kgMonoPadraoIBSQtde; }
std::span<const TCampoRTC<TgMonoRetenIBSQtde>> gMonoRetenIBSQtde() { return kgMonoRetenIBSQtde; }
std::span<const TCampoRTC<TgMonoRetIBS>> gMonoRetIBS() { return kgMonoRetIBS; }
std::span<const TCampoRTC<TgpBioDiferencaIBS>> gpBioDiferencaIBS() { return kgpBioDiferencaIBS; }
std::span<const TCampoRTC<TgMonoPadraoIBSAliq>> gMonoPadraoIBSAliq() { return kgMonoPadraoIBSAliq; }
std::span<const TCampoRTC<TgMonoRetenIBSAliq>> gMonoRetenIBSAliq() { return kgMonoRetenIBSAliq; }
std::span<const TCampoRTC<TgMonoPadraoCBSQtde>> gMonoPadraoCBSQtde() { return kgMonoPadraoCBSQtde; }
std::span<const TCampoRTC<TgMonoRetenCBSQtde>> gMonoRetenCBSQtde() { return kgMonoRetenCBSQtde; }
std::span<const TCampoRTC<TgMonoRetCBS>> gMonoRetCBS() { return kgMonoRetCBS; }
std::span<const TCampoRTC<TgpBioDiferencaCBS>> gpBioDiferencaCBS() { return kgpBioDiferencaCBS; }
std::span<const TCampoRTC<TgMonoPadraoCBSAliq>> gMonoPadraoCBSAliq() { return kgMonoPadraoCBSAliq; }
std::span<const TCampoRTC<TgMonoRetenCBSAliq>> gMonoRetenCBSAliq() { return kgMonoRetenCBSAliq; }

} // namespace kalvo::nfe::campos
