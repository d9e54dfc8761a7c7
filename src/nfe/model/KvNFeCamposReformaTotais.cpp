// The rows of the tax-reform totals.

#include "nfe/model/KvNFeCamposReforma.h"

#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeClassesTotal.h"

namespace kalvo::nfe::campos {

namespace {

using F = TFormato;

// The only optional row among the totals in these tables: the other rows have ocorrencias 1 and
// are written at zero too.
const TCampoRTC<TTotal> kTotalRTC[] = {
    {"vNFTot", "W60", F::Dec2, 1, 15, 0, "Valor Total da NF considerando os impostos por fora IBS, CBS e IS",
     &TTotal::vNFTot},
};

// The tag vIS is also an item element, there with the id "UB11". This row carries the sum the
// struct already holds; no items are added up here.
const TCampoRTC<TISTot> kISTot[] = {
    {"vIS", "W35", F::Dec2, 1, 15, 1, "Valor Total do Imposto Seletivo", &TISTot::vIS},
};

const TCampoRTC<TIBSCBSTot> kIBSCBSTot[] = {
    {"vBCIBSCBS", "#1", F::Dec2, 1, 15, 1, "Total da Base de cálculo do IBS/CBS", &TIBSCBSTot::vBCIBSCBS},
};

// vIBS is not calculated from the parts: with 10.00 in vIBSUF and 5.00 in vIBSMun, the struct must
// already hold 15.00.
const TCampoRTC<TgIBS> kgIBSTot[] = {
    {"vIBS", "#15", F::Dec2, 1, 15, 1, "Total do IBS (IBS UF + IBS Mun)", &TgIBS::vIBS},
    {"vCredPres", "#15", F::Dec2, 1, 15, 1, "Valor do Crédito Presumido", &TgIBS::vCredPres},
    {"vCredPresCondSus", "#15", F::Dec2, 1, 15, 1, "Valor do Crédito Presumido em condição suspensiva.",
     &TgIBS::vCredPresCondSus},
};

// vDif and vDevTrib recur in the municipal and CBS totals with different ids (vDif is "#4", "#9"
// and "#17"), so a lookup in the wrong table would find the tag but give the wrong id.
const TCampoRTC<TgIBSUFTot> kgIBSUFTot[] = {
    {"vDif", "#4", F::Dec2, 1, 15, 1, "Valor do Diferimento", &TgIBSUFTot::vDif},
    {"vDevTrib", "#5", F::Dec2, 1, 15, 1, "Valor do tributo devolvido", &TgIBSUFTot::vDevTrib},
    {"vIBSUF", "#7", F::Dec2, 1, 15, 1, "Valor do IBS de competência da UF", &TgIBSUFTot::vIBSUF},
};

const TCampoRTC<TgIBSMunTot> kgIBSMunTot[] = {
    {"vDif", "#9", F::Dec2, 1, 15, 1, "Valor do Diferimento", &TgIBSMunTot::vDif},
    {"vDevTrib", "#10", F::Dec2, 1, 15, 1, "Valor do tributo devolvido", &TgIBSMunTot::vDevTrib},
    {"vIBSMun", "#12", F::Dec2, 1, 15, 1, "Valor do IBS de competência do Município", &TgIBSMunTot::vIBSMun},
};

// The presumed credits sit in the same struct as the CBS amounts, while for the IBS they are in
// TgIBS, apart from the state and municipal structs. Their id "#15" is the one used in kgIBSTot.
const TCampoRTC<TgCBS> kgCBSTot[] = {
    {"vDif", "#17", F::Dec2, 1, 15, 1, "Valor do Diferimento", &TgCBS::vDif},
    {"vDevTrib", "#18", F::Dec2, 1, 15, 1, "Valor do tributo devolvido", &TgCBS::vDevTrib},
    {"vCBS", "#21", F::Dec2, 1, 15, 1, "Valor da CBS", &TgCBS::vCBS},
    {"vCredPres", "#15", F::Dec2, 1, 15, 1, "Valor do Crédito Presumido", &TgCBS::vCredPres},
    {"vCredPresCondSus", "#15", F::Dec2, 1, 15, 1, "Valor do Crédito Presumido em condição suspensiva.",
     &TgCBS::vCredPresCondSus},
};

// IBS and CBS rows alternate, with "W58" on the three IBS amounts and "W59" on the three CBS ones.
// An id thus names the tax, and only the tag names the amount.
const TCampoRTC<TgMono> kgMonoTot[] = {
    {"vIBSMono", "W58", F::Dec2, 1, 15, 1, "Valor do IBS monofásico", &TgMono::vIBSMono},
    {"vCBSMono", "W59", F::Dec2, 1, 15, 1, "Valor da CBS monofásica", &TgMono::vCBSMono},
    {"vIBSMonoReten", "W58", F::Dec2, 1, 15, 1, "Valor do IBS monofásico sujeito a retenção", &TgMono::vIBSMonoReten},
    {"vCBSMonoReten", "W59", F::Dec2, 1, 15, 1, "Valor total da CBS monofásica sujeita a retenção",
     &TgMono::vCBSMonoReten},
    {"vIBSMonoRet", "W58", F::Dec2, 1, 15, 1, "Valor do IBS monofásico retido anteriormente", &TgMono::vIBSMonoRet},
    {"vCBSMonoRet", "W59", F::Dec2, 1, 15, 1, "Valor da CBS monofásica retida anteriormente", &TgMono::vCBSMonoRet},
};

} // namespace

// Each level of the totals has its own span, so reading them all takes one Ler call per struct.
std::span<const TCampoRTC<TTotal>> TotalRTC() { return kTotalRTC; }
std::span<const TCampoRTC<TISTot>> ISTot() { return kISTot; }
std::span<const TCampoRTC<TIBSCBSTot>> IBSCBSTot() { return kIBSCBSTot; }
std::span<const TCampoRTC<TgIBS>> gIBSTot() { return kgIBSTot; }
std::span<const TCampoRTC<TgIBSUFTot>> gIBSUFTot() { return kgIBSUFTot; }
std::span<const TCampoRTC<TgIBSMunTot>> gIBSMunTot() { return kgIBSMunTot; }
std::span<const TCampoRTC<TgCBS>> gCBSTot() { return kgCBSTot; }
std::span<const TCampoRTC<TgMono>> gMonoTot() { return kgMonoTot; }

} // namespace kalvo::nfe::campos
