/*
 * Builds the document totals of IS and of IBS/CBS, each null when it is not to be written. The
 * IBS/CBS element starts with its own lines and then takes the IBS, CBS, single-phase and
 * credit-reversal groups in that order. For the first three, GerarGrupoTotal decides from an
 * occurrence setting and from whether some amount is above zero.
 */
#include "nfe/model/KvDFeRTCXmlWriterInterno.h"

namespace kalvo::nfe {

TKvXmlNode* TDFeRTCXmlWriter::Gerar_ISTot(const TISTot& g)
{
    // vIS alone decides, whatever else g holds.
    if (g.vIS <= 0)
        return nullptr;
    return Grupo(*this, "ISTot", campos::ISTot(), g);
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_IBSCBSTot(const TIBSCBSTot& g)
{
    if (!FGerarIBSCBSTot)
        return nullptr;
    // The presumed-credit lines of both taxes are written for these two models only.
    const bool comCredPres = ModelosDFe == TModelosDFe::mdfNFe || ModelosDFe == TModelosDFe::mdfNFCe;
    TKvXmlNode* no = Grupo(*this, "IBSCBSTot", campos::IBSCBSTot(), g);

    const TgIBS& ibs = g.gIBS;
    // The tax itself may be zero: vIBS 0 with a gIBSUFTot.vDif of 18.00 still counts as having an
    // amount.
    if (GerarGrupoTotal(NrOcorrgIBSTot, ibs.vIBS > 0 || ibs.gIBSUFTot.vDif > 0 || ibs.gIBSMunTot.vDif > 0
                                            || ibs.gIBSUFTot.vDevTrib > 0 || ibs.gIBSMunTot.vDevTrib > 0
                                            || ibs.vCredPres > 0 || ibs.vCredPresCondSus > 0)) {
        TKvXmlNode* gIBS = CriarElemento(QStringLiteral("gIBS"));
        Anexar(gIBS, Grupo(*this, "gIBSUF", campos::gIBSUFTot(), ibs.gIBSUFTot));
        Anexar(gIBS, Grupo(*this, "gIBSMun", campos::gIBSMunTot(), ibs.gIBSMunTot));
        Linhas(*this, gIBS, campos::gIBSTot(), ibs, {"vIBS"});
        if (comCredPres)
            Linhas(*this, gIBS, campos::gIBSTot(), ibs, {"vCredPres", "vCredPresCondSus"});
        Anexar(no, gIBS);
    }

    const TgCBS& cbs = g.gCBS;
    if (GerarGrupoTotal(NrOcorrgCBSTot, cbs.vCBS > 0 || cbs.vDif > 0 || cbs.vDevTrib > 0 || cbs.vCredPres > 0
                                            || cbs.vCredPresCondSus > 0)) {
        TKvXmlNode* gCBS = CriarElemento(QStringLiteral("gCBS"));
        Linhas(*this, gCBS, campos::gCBSTot(), cbs, {"vDif", "vDevTrib", "vCBS"});
        if (comCredPres)
            Linhas(*this, gCBS, campos::gCBSTot(), cbs, {"vCredPres", "vCredPresCondSus"});
        Anexar(no, gCBS);
    }

    const TgMono& mono = g.gMono;
    if (GerarGrupoTotal(NrOcorrgMonoTot, mono.vIBSMono > 0 || mono.vCBSMono > 0 || mono.vIBSMonoReten > 0
                                             || mono.vCBSMonoReten > 0 || mono.vIBSMonoRet > 0 || mono.vCBSMonoRet > 0))
        Anexar(no, Grupo(*this, "gMono", campos::gMonoTot(), mono));

    // No occurrence setting applies here; without an amount the group is left out.
    if (g.gEstornoCred.vIBSEstCred > 0 || g.gEstornoCred.vCBSEstCred > 0)
        Anexar(no, Gerar_gEstornoCred(g.gEstornoCred));
    return no;
}

} // namespace kalvo::nfe
