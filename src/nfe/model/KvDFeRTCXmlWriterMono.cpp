/*
 * Builds the gIBSCBSMono element with the single-phase IBS and CBS of an item, or returns null
 * when none of its four groups has a deciding amount. Each tax has a form by quantity (AdRem) and
 * one by value (AdValorem), and at most one form per tax is written. A template helper fills all
 * four groups; the field tables and the deciding amounts are passed in because the records name
 * them differently, such as qBCMono in one form and vBCMono in the other.
 */
#include "nfe/model/KvDFeRTCXmlWriterInterno.h"

namespace kalvo::nfe {

namespace {

// The sub-groups of one of the four single-phase groups, each when its first value is above
// zero.
template <class S>
void GerarSubgruposMono(TKvXmlWriter& w, TKvXmlNode* no, const S& s, auto padrao, auto reten, auto ret, auto bio,
                        double valorPadrao, double valorReten, double valorRet)
{
    if (valorPadrao > 0)
        Anexar(no, Grupo(w, "gMonoPadrao", padrao, s.gMonoPadrao));
    if (valorReten > 0)
        Anexar(no, Grupo(w, "gMonoReten", reten, s.gMonoReten));
    if (valorRet > 0)
        Anexar(no, Grupo(w, "gMonoRet", ret, s.gMonoRet));
    // Needs no argument: this member has the same name in all four records.
    if (s.gpBioDiferenca.qBCBioComb > 0)
        Anexar(no, Grupo(w, "gpBioDiferenca", bio, s.gpBioDiferenca));
}

} // namespace

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSCBSMono(const TgIBSCBSMono& g)
{
    const auto& ibsRem = g.gIBSMonoAdRem;
    const auto& ibsVal = g.gIBSMonoAdValorem;
    const auto& cbsRem = g.gCBSMonoAdRem;
    const auto& cbsVal = g.gCBSMonoAdValorem;
    // These tests must stay in step with the ones in GerarSubgruposMono, so that a true flag means
    // at least one sub-group gets written. The gMonoRet part goes by the tax amount, not by a
    // base, and a gpBioDiferenca alone opens no group.
    const bool temIBSRem =
        ibsRem.gMonoPadrao.qBCMono > 0 || ibsRem.gMonoReten.qBCMonoReten > 0 || ibsRem.gMonoRet.vIBSMonoRet > 0;
    const bool temIBSVal =
        ibsVal.gMonoPadrao.vBCMono > 0 || ibsVal.gMonoReten.vBCMonoReten > 0 || ibsVal.gMonoRet.vIBSMonoRet > 0;
    const bool temCBSRem =
        cbsRem.gMonoPadrao.qBCMono > 0 || cbsRem.gMonoReten.qBCMonoReten > 0 || cbsRem.gMonoRet.vCBSMonoRet > 0;
    const bool temCBSVal =
        cbsVal.gMonoPadrao.vBCMono > 0 || cbsVal.gMonoReten.vBCMonoReten > 0 || cbsVal.gMonoRet.vCBSMonoRet > 0;
    if (!temIBSRem && !temIBSVal && !temCBSRem && !temCBSVal)
        return nullptr;

    TKvXmlNode* no = CriarElemento(QStringLiteral("gIBSCBSMono"));
    // The quantity form wins: with qBCMono 100 and vBCMono 500 both filled, gIBSMonoAdRem is
    // written and the 500 is left out.
    if (temIBSRem) {
        TKvXmlNode* grupo = CriarElemento(QStringLiteral("gIBSMonoAdRem"));
        GerarSubgruposMono(*this, grupo, ibsRem, campos::gMonoPadraoIBSQtde(), campos::gMonoRetenIBSQtde(),
                           campos::gMonoRetIBS(), campos::gpBioDiferencaIBS(), ibsRem.gMonoPadrao.qBCMono,
                           ibsRem.gMonoReten.qBCMonoReten, ibsRem.gMonoRet.vIBSMonoRet);
        Anexar(no, grupo);
    } else if (temIBSVal) {
        TKvXmlNode* grupo = CriarElemento(QStringLiteral("gIBSMonoAdValorem"));
        GerarSubgruposMono(*this, grupo, ibsVal, campos::gMonoPadraoIBSAliq(), campos::gMonoRetenIBSAliq(),
                           campos::gMonoRetIBS(), campos::gpBioDiferencaIBS(), ibsVal.gMonoPadrao.vBCMono,
                           ibsVal.gMonoReten.vBCMonoReten, ibsVal.gMonoRet.vIBSMonoRet);
        Anexar(no, grupo);
    }
    // Decided apart from IBS, so one tax may go by quantity and the other by value.
    if (temCBSRem) {
        TKvXmlNode* grupo = CriarElemento(QStringLiteral("gCBSMonoAdRem"));
        GerarSubgruposMono(*this, grupo, cbsRem, campos::gMonoPadraoCBSQtde(), campos::gMonoRetenCBSQtde(),
                           campos::gMonoRetCBS(), campos::gpBioDiferencaCBS(), cbsRem.gMonoPadrao.qBCMono,
                           cbsRem.gMonoReten.qBCMonoReten, cbsRem.gMonoRet.vCBSMonoRet);
        Anexar(no, grupo);
    } else if (temCBSVal) {
        TKvXmlNode* grupo = CriarElemento(QStringLiteral("gCBSMonoAdValorem"));
        GerarSubgruposMono(*this, grupo, cbsVal, campos::gMonoPadraoCBSAliq(), campos::gMonoRetenCBSAliq(),
                           campos::gMonoRetCBS(), campos::gpBioDiferencaCBS(), cbsVal.gMonoPadrao.vBCMono,
                           cbsVal.gMonoReten.vBCMonoReten, cbsVal.gMonoRet.vCBSMonoRet);
        Anexar(no, grupo);
    }
    // Added after the groups because the totals close the element; both are requested even if just
    // one tax had a group.
    Linhas(*this, no, campos::gIBSCBSMono(), g, {"vTotIBSMonoItem", "vTotCBSMonoItem"});
    return no;
}

} // namespace kalvo::nfe
