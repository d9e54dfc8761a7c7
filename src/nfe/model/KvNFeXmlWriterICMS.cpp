// The ICMS group of an item: one inner group chosen by the single-phase fuel CSTs, the issuer's
// regime (CST or CSOSN) and the layout version. A table takes each CST and CSOSN to its group's
// writer; the blocks the groups share are written in one place.

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"


namespace kalvo::nfe {

namespace {

using namespace escrita;

using campos::TFormato;
using TCampoICMS = campos::TCampo<TICMS>;

// Fetches the table row for a tag. The row supplies the id, the size limits, the format, the
// description and the pointer to the TICMS member that holds the value.
const TCampoICMS& Campo(const char* tag)
{
    return campos::Campo(campos::ICMS(), tag);
}

bool Positivo(Currency v)
{
    return v > Currency();
}

// One positive amount is enough to open a block, so its mandatory elements may go out with zero.
// With 0, 2.00 and 0 the answer is true, while zeros and negative amounts alone give false.
bool AlgumPositivo(std::initializer_list<Currency> valores)
{
    for (Currency v : valores)
        if (Positivo(v))
            return true;
    return false;
}

// Decides whether an option forces its tags in the document's environment. A production-only
// option gives false for a document in homologation, and an option value outside the three cases
// forces nothing.
bool ForcarPeloAmbiente(TForcarGeracaoTag opcao, TKvTipoAmbiente tpAmb)
{
    switch (opcao) {
    case TForcarGeracaoTag::fgtSempre: return true;
    case TForcarGeracaoTag::fgtSomenteProducao: return tpAmb == TKvTipoAmbiente::taProducao;
    case TForcarGeracaoTag::fgtSomenteHomologacao: return tpAmb == TKvTipoAmbiente::taHomologacao;
    default: return false;
    }
}

// What every inner group's writer reads besides the item's ICMS: the layout version, the options
// in force and the codes the groups share.
struct TContextoICMS {
    // A reference into the document, so the context may live only as long as the GerarICMS call
    // that builds it.
    const TIde& ide;
    bool de200, de300, de310, de400;
    // Each flag opens a block even when all its amounts are zero: forcar938 the retained
    // substitution, forcar906 the effective values. GerarICMS sets forcar906 only for a final
    // consumer.
    bool forcar938, forcar906;
    // UFST, the share of the own operation or a partition CST bring the partition's block.
    bool condicaoPartilha;
    QString codigoModBC, codigoModBCST, codigoMotDes;
};

// Writes the elements of one inner group in order, and the blocks the groups share.
class TGrupoICMS {
public:
    // Keeps references to the ICMS data and the context, so both must outlive this object.
    // GerarICMS holds them for the whole call and passes a group node that already hangs from the
    // ICMS element.
    TGrupoICMS(TNFeXmlWriter& w, TKvXmlNode* grupo, const TICMS& icms, const TContextoICMS& ctx)
        : icms(icms), ctx(ctx), w_(w), grupo_(grupo)
    {
    }

    const TICMS& icms;
    const TContextoICMS& ctx;

    // A value element by its table row; id and description may be overridden.
    void Valor(const char* tag, bool obrigatorio, const char* id = nullptr, const char* descricao = nullptr)
    {
        // The row's format settles the type. Only a rate replaces the row's sizes, because its
        // decimals depend on the layout; other values keep the row's limits and have two decimals
        // unless the row asks for four.
        const TCampoICMS& c = Campo(tag);
        TC tipo = TC::tcDe2;
        int min = c.min;
        int max = c.max;
        switch (c.formato) {
        case TFormato::Taxa:
            tipo = w_.FormatoValor4ou2;
            min = 1;
            // Must agree with the format chosen above: two more decimals need two more places, so
            // the maximum goes from 5 to 7.
            max = w_.Usar_tcDe4() ? 7 : 5;
            break;
        case TFormato::Dec4: tipo = TC::tcDe4; break;
        default: break;
        }
        Escrever(tipo, c, min, max, obrigatorio, icms.*c.valor, id, descricao);
    }
    // A rate with two decimals, size 1-5, whatever the version.
    void Valor2(const char* tag, bool obrigatorio)
    {
        const TCampoICMS& c = Campo(tag);
        Escrever(TC::tcDe2, c, 1, 5, obrigatorio, icms.*c.valor, nullptr, nullptr);
    }
    // Leaves the type and the sizes to the caller and takes only the value and the description
    // from the row. ICMS53 needs this because the decimals of its pDif depend on the amount.
    void ValorNoFormato(const char* tag, TC tipo, int min, int max, bool obrigatorio, const char* id)
    {
        const TCampoICMS& c = Campo(tag);
        Escrever(tipo, c, min, max, obrigatorio, icms.*c.valor, id, nullptr);
    }
    // A max of zero means the row's own limit. The minimum comes from the row in either case.
    void Texto(const char* tag, bool obrigatorio, const QString& texto, const char* id = nullptr, int max = 0)
    {
        const TCampoICMS& c = Campo(tag);
        Escrever(TC::tcStr, c, c.min, max > 0 ? max : c.max, obrigatorio, texto, id, nullptr);
    }
    // The writer's public rate format follows the last single-phase deferral written.
    void FormatoAliq(TC tipo) { w_.FormatoAliq4ou2 = tipo; }

    // Blocks the groups share.
    void Proprio()
    {
        Texto("modBC", true, ctx.codigoModBC);
        Valor("vBC", true);
        Valor("pICMS", true);
        Valor("vICMS", true);
    }
    // Here pRedBC comes before vBC, whereas the groups 90 and 900 write it after pRedBC's base.
    // The element order is part of the layout, so the two sequences can't be merged.
    void ProprioComReducao()
    {
        Texto("modBC", true, ctx.codigoModBC);
        Valor("pRedBC", true);
        Valor("vBC", true);
        Valor("pICMS", true);
        Valor("vICMS", true);
    }
    // Writes nothing before 4.00 or when the three amounts are not positive. Once the block opens,
    // obrigatorio applies to all three elements, and a null id leaves the row's id in place.
    void FCP(bool obrigatorio, const char* idBC = nullptr, const char* idP = nullptr, const char* idV = nullptr)
    {
        if (ctx.de400 && AlgumPositivo({icms.vBCFCP, icms.pFCP, icms.vFCP})) {
            Valor("vBCFCP", obrigatorio, idBC);
            Valor("pFCP", obrigatorio, idP);
            Valor("vFCP", obrigatorio, idV);
        }
    }
    void FCPDiferido()
    {
        // vFCPEfet is optional when written, but a positive amount in it is enough to open the
        // block and bring the two mandatory elements along.
        if (ctx.de400 && AlgumPositivo({icms.pFCPDif, icms.vFCPDif, icms.vFCPEfet})) {
            Valor("pFCPDif", true);
            Valor("vFCPDif", true);
            Valor("vFCPEfet", false);
        }
    }
    // The flag fixes pMVAST at two decimals, as group 90 and its partition ask; otherwise the rate
    // follows the layout version.
    void ST(bool mva2Casas)
    {
        Texto("modBCST", true, ctx.codigoModBCST);
        if (mva2Casas)
            Valor2("pMVAST", false);
        else
            Valor("pMVAST", false);
        Valor("pRedBCST", false);
        Valor("vBCST", true);
        Valor("pICMSST", true);
        Valor("vICMSST", true);
    }
    void FCPST(bool obrigatorio)
    {
        if (ctx.de400 && AlgumPositivo({icms.vBCFCPST, icms.pFCPST, icms.vFCPST})) {
            Valor("vBCFCPST", obrigatorio);
            Valor("pFCPST", obrigatorio);
            Valor("vFCPST", obrigatorio);
        }
    }
    // The caller says whether the layout has the relief, since the starting version differs by
    // group: 3.00 for 70, 3.10 for 20, 30 and 90, 4.00 for the partition forms of 10 and 20. Value
    // and motive go out together, and the deduction indicator joins them only from 4.00.
    void Desoneracao(bool versaoAtingida, const char* idV = nullptr, const char* idMot = nullptr,
                     const char* idDeduz = nullptr)
    {
        if (versaoAtingida && Positivo(icms.vICMSDeson)) {
            Valor("vICMSDeson", true, idV);
            Texto("motDesICMS", true, ctx.codigoMotDes, idMot);
            if (ctx.de400)
                Texto("indDeduzDeson", false, IndicadorExParaCodigo(icms.indDeduzDeson), idDeduz);
        }
    }
    void DesoneracaoST()
    {
        if (ctx.de400 && Positivo(icms.vICMSSTDeson)) {
            Valor("vICMSSTDeson", true);
            // The motive of the substitution relief is a separate field, so the code prepared in
            // the context, which belongs to the own operation, does not serve here.
            Texto("motDesICMSST", true, MotivoDesoneracaoICMSParaCodigo(icms.motDesICMSST));
        }
    }
    void PartilhaFinal()
    {
        if (ctx.condicaoPartilha) {
            Valor("pBCOp", true);
            Texto("UFST", true, icms.UFST);
        }
    }
    // All four amounts are tested in any version, but the rate and vICMSSubstituto are written
    // only from 4.00. With forcar938 the block goes out even when empty, and vICMSSubstituto
    // becomes mandatory.
    void STRetido(const char* idPST)
    {
        if (AlgumPositivo({icms.vBCSTRet, icms.pST, icms.vICMSSubstituto, icms.vICMSSTRet}) || ctx.forcar938) {
            Valor("vBCSTRet", true);
            if (ctx.de400) {
                Valor("pST", true, idPST);
                Valor("vICMSSubstituto", ctx.forcar938);
            }
            Valor("vICMSSTRet", true);
        }
    }
    // Has no version test of its own; groups 60 and 500 call it only from 4.00. A new caller must
    // make the same check.
    void FCPSTRetido(const char* idBC)
    {
        if (AlgumPositivo({icms.vBCFCPSTRet, icms.pFCPSTRet, icms.vFCPSTRet})) {
            Valor("vBCFCPSTRet", true, idBC);
            Valor("pFCPSTRet", true);
            Valor("vFCPSTRet", true);
        }
    }
    void Efetivo()
    {
        if (AlgumPositivo({icms.pRedBCEfet, icms.vBCEfet, icms.pICMSEfet, icms.vICMSEfet}) || ctx.forcar906) {
            Valor("pRedBCEfet", true);
            Valor("vBCEfet", true);
            Valor("pICMSEfet", true);
            Valor("vICMSEfet", true);
        }
    }
    void CreditoSN()
    {
        Valor("pCredSN", true);
        Valor("vCredICMSSN", true);
    }
    void Monofasico()
    {
        Valor("qBCMono", true);
        Valor("adRemICMS", true);
        Valor("vICMSMono", true);
    }

private:
    // Every element of the groups passes through here, except orig's container nodes, so the
    // fallback from a null id or description to the row's own is decided in one place.
    void Escrever(TC tipo, const TCampoICMS& c, int min, int max, bool obrigatorio, const TKvValor& valor,
                  const char* id, const char* descricao)
    {
        TKvXmlNode* no = w_.GerarCampo(tipo, QUtf8StringView(id ? id : c.id), QLatin1StringView(c.tag), min, max,
                                       obrigatorio ? 1 : 0, valor, QUtf8StringView(descricao ? descricao : c.descricao));
        // An optional element without a value may yield no node, and then there is nothing to
        // append.
        if (no)
            grupo_->AppendChild(no);
    }

    TNFeXmlWriter& w_;
    TKvXmlNode* grupo_;
};

// What follows orig and CST (or CSOSN) in each inner group.

void ICMS00(TGrupoICMS& g)
{
    g.Proprio();
    // Group 00 has no vBCFCP, so it tests and writes only the rate and the value instead of
    // calling the shared FCP block.
    if (g.ctx.de400 && AlgumPositivo({g.icms.pFCP, g.icms.vFCP})) {
        g.Valor("pFCP", true);
        g.Valor("vFCP", true);
    }
}

void ICMS10(TGrupoICMS& g)
{
    g.Texto("modBC", true, g.ctx.codigoModBC);
    g.Valor("vBC", true);
    // The reduction sits between vBC and pICMS and belongs only to an operation with partition,
    // which is why this group spells out the own operation instead of calling Proprio.
    if (g.ctx.condicaoPartilha)
        g.Valor2("pRedBC", false);
    g.Valor("pICMS", true);
    g.Valor("vICMS", true);
    g.FCP(true);
    g.ST(false);
    g.FCPST(true);
    g.PartilhaFinal();
    g.DesoneracaoST();
}

void ICMSPart10(TGrupoICMS& g)
{
    // Reuses the whole sequence of group 10. A partition CST sets condicaoPartilha, so pRedBC is
    // offered and pBCOp and UFST are written, and the relief then lands after them.
    ICMS10(g);
    g.Desoneracao(g.ctx.de400);
}

void ICMS20(TGrupoICMS& g)
{
    g.ProprioComReducao();
    g.FCP(true);
    g.Desoneracao(g.ctx.de310);
}

void ICMSPart20(TGrupoICMS& g)
{
    g.ProprioComReducao();
    g.FCP(true);
    // The only difference from ICMS20 is the version: in a 3.10 document cst20 writes its relief
    // and cstPart20 does not.
    g.Desoneracao(g.ctx.de400);
}

void ICMS30(TGrupoICMS& g)
{
    g.ST(false);
    g.FCPST(true);
    g.Desoneracao(g.ctx.de310);
}

void ICMS40(TGrupoICMS& g)
{
    // From 3.10 the relieved amount has its own element, vICMSDeson, with ids particular to this
    // group. Earlier layouts carry it in vICMS, and the motive follows only a positive amount,
    // limited to size 1.
    if (g.ctx.de310) {
        g.Desoneracao(true, "N13a", "N13b", "N13c");
    } else {
        g.Valor("vICMS", false);
        if (Positivo(g.icms.vICMS))
            g.Texto("motDesICMS", false, g.ctx.codigoMotDes, nullptr, 1);
    }
}

void ICMS51(TGrupoICMS& g)
{
    const TICMS& icms = g.icms;
    // São Paulo, Rio de Janeiro and Paraná require the deferral values.
    const int cUF = g.ctx.ide.cUF;
    const bool obrigatorio = cUF == 33 || cUF == 35 || cUF == 41;
    // Optional, the first modality (ordinal 0) counts as no value, like a zero amount.
    if (icms.modBC != TDeterminacaoBaseIcms::dbiNenhum
        && (obrigatorio || icms.modBC != TDeterminacaoBaseIcms::dbiMargemValorAgregado))
        g.Texto("modBC", obrigatorio, g.ctx.codigoModBC);
    // In the three states above, each amount of the own operation and the deferral goes out even
    // at zero. Elsewhere they are optional, so an amount of zero may be left out. cBenefRBC stays
    // optional in every state.
    g.Valor("pRedBC", obrigatorio);
    g.Texto("cBenefRBC", false, icms.cBenefRBC);
    g.Valor("vBC", obrigatorio);
    g.Valor("pICMS", obrigatorio);
    g.Valor("vICMSOp", obrigatorio);
    g.Valor("pDif", obrigatorio);
    g.Valor("vICMSDif", obrigatorio);
    g.Valor("vICMS", obrigatorio);
    g.FCP(true);
    g.FCPDiferido();
}

void ICMS60(TGrupoICMS& g)
{
    // Before 2.00 the retained tax goes in the ordinary vBCST and vICMSST, both mandatory, and
    // none of the later blocks applies.
    if (!g.ctx.de200) {
        g.Valor("vBCST", true);
        g.Valor("vICMSST", true);
        return;
    }
    g.STRetido("N26.1");
    if (g.ctx.de400) {
        g.FCPSTRetido("N23a");
        g.Efetivo();
    }
}

void ICMS70(TGrupoICMS& g)
{
    g.ProprioComReducao();
    // This group numbers its FCP elements differently from the table, so the three ids are given
    // here.
    g.FCP(true, "N23a", "N23b", "N23d");
    g.ST(false);
    g.FCPST(true);
    g.Desoneracao(g.ctx.de300);
    g.DesoneracaoST();
}

// The own operation of 90 and of the partition; only 90 carries the deferral inside it.
void Proprio90(TGrupoICMS& g, bool comDiferimento)
{
    const TICMS& icms = g.icms;
    // Base and value decide for the whole block. With vBC and vICMS at zero, a filled pRedBC or
    // pDif is not written either, because the early return skips them.
    if (!AlgumPositivo({icms.vBC, icms.vICMS}))
        return;
    g.Texto("modBC", true, g.ctx.codigoModBC);
    g.Valor("vBC", true);
    g.Valor("pRedBC", false);
    g.Texto("cBenefRBC", false, icms.cBenefRBC);
    g.Valor("pICMS", true);
    if (comDiferimento && g.ctx.de400 && AlgumPositivo({icms.vICMSOp, icms.pDif, icms.vICMSDif})) {
        g.Valor("vICMSOp", true, "N16b");
        g.Valor("pDif", true, "N16c");
        g.Valor("vICMSDif", true, "N16d");
    }
    g.Valor("vICMS", true);
}

void ST90(TGrupoICMS& g)
{
    // A positive rate alone opens the block here; ICMSSN900 looks only at the base and the value.
    if (AlgumPositivo({g.icms.vBCST, g.icms.vICMSST, g.icms.pICMSST}))
        g.ST(true);
}

void ICMS90(TGrupoICMS& g)
{
    Proprio90(g, true);
    // The FCP elements are optional in group 90, here and in FCPST below, so once a block is open
    // its zero amounts may still be left out.
    g.FCP(false);
    g.FCPDiferido();
    ST90(g);
    g.FCPST(false);
    g.Desoneracao(g.ctx.de310);
    g.PartilhaFinal();
    g.DesoneracaoST();
}

// ICMSPart carries the relief after the partition, as cstPart10 writes it; the other order is
// refused by the schema.
void ICMSPart90(TGrupoICMS& g)
{
    Proprio90(g, false);
    g.FCPDiferido();
    ST90(g);
    g.PartilhaFinal();
    g.Desoneracao(g.ctx.de310);
}

void ICMSST(TGrupoICMS& g)
{
    g.Valor("vBCSTRet", true, nullptr, "BC do ICMS ST retido");
    if (g.ctx.de400) {
        // Unlike STRetido, this group writes the retained base and value unconditionally, while
        // pST and vICMSSubstituto are mandatory only when forcar938 is on.
        g.Valor("pST", g.ctx.forcar938, "N26a");
        g.Valor("vICMSSubstituto", g.ctx.forcar938);
    }
    g.Valor("vICMSSTRet", true);
    if (AlgumPositivo({g.icms.vBCFCPSTRet, g.icms.pFCPSTRet, g.icms.vFCPSTRet})) {
        g.Valor("vBCFCPSTRet", false, nullptr, "Valor da Base de Cálculo do FCP");
        g.Valor("pFCPSTRet", false, nullptr, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        g.Valor("vFCPSTRet", false, "N27c", "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    }
    g.Valor("vBCSTDest", true);
    g.Valor("vICMSSTDest", true);
    g.Efetivo();
}

void ICMS02(TGrupoICMS& g)
{
    g.Monofasico();
}

void ICMS15(TGrupoICMS& g)
{
    g.Monofasico();
    g.Valor("qBCMonoReten", true);
    g.Valor("adRemICMSReten", true);
    g.Valor("vICMSMonoReten", true);
    // The reduction and its motive go together, and only when there is a reduction:
    // the reader takes the motive only beside a reduction.
    if (Positivo(g.icms.pRedAdRem)) {
        g.Valor("pRedAdRem", true);
        g.Texto("motRedAdRem", true, MotRedAdRemParaCodigo(g.icms.motRedAdRem));
    }
}

// Writes its own sequence instead of Monofasico, because vICMSMonoOp, pDif and vICMSMonoDif come
// between adRemICMS and vICMSMono.
void ICMS53(TGrupoICMS& g)
{
    g.Valor("qBCMono", true);
    g.Valor("adRemICMS", false);
    g.Valor("vICMSMonoOp", false);
    // A full deferral takes two decimals because 100.0000 needs eight characters and the limit
    // below is 7, while 100.00 fits. Any other percentage, such as 33.3333, keeps four.
    const TC formato = g.icms.pDif == Currency::FromInt(100) ? TC::tcDe2 : TC::tcDe4;
    g.FormatoAliq(formato);
    g.ValorNoFormato("pDif", formato, 1, 7, false, "N15");
    g.Valor("vICMSMonoDif", false);
    g.Valor("vICMSMono", false, "N39");
    g.Valor("qBCMonoDif", false);
    g.Valor("adRemICMSDif", false);
}

void ICMS61(TGrupoICMS& g)
{
    g.Valor("qBCMonoRet", true);
    g.Valor("adRemICMSRet", true);
    g.Valor("vICMSMonoRet", true);
}

void ICMSSN101(TGrupoICMS& g)
{
    g.CreditoSN();
}

void ICMSSN201(TGrupoICMS& g)
{
    g.ST(false);
    g.FCPST(true);
    g.CreditoSN();
}

void ICMSSN202(TGrupoICMS& g)
{
    g.ST(false);
    g.FCPST(true);
}

void ICMSSN500(TGrupoICMS& g)
{
    g.STRetido("N26.1");
    if (g.ctx.de400) {
        // A null id keeps the table's own, where group 60 overrides it.
        g.FCPSTRetido(nullptr);
        g.Efetivo();
    }
}

void ICMSSN900(TGrupoICMS& g)
{
    const TICMS& icms = g.icms;
    if (AlgumPositivo({icms.vBC, icms.vICMS})) {
        g.Texto("modBC", true, g.ctx.codigoModBC);
        g.Valor("vBC", true);
        g.Valor("pRedBC", false);
        g.Valor("pICMS", true);
        g.Valor("vICMS", true);
    }
    if (AlgumPositivo({icms.vBCST, icms.vICMSST}))
        g.ST(false);
    g.FCPST(true);
    // Only the credit rate opens this block; a credit value without a rate is not written.
    if (Positivo(icms.pCredSN))
        g.CreditoSN();
}

using TEscritorGrupo = void (*)(TGrupoICMS&);

// A normal-regime or single-phase CST: the suffix of its inner group and what the group writes
// after orig and CST. A CST missing here writes the group named "ICMS" with nothing more.
struct TGrupoDoCST {
    TCSTIcms cst;
    // Joined to "ICMS" to name the node. CSTs may share a suffix: 41 and 50 go out under ICMS40,
    // and the CST element still carries their own code.
    const char* grupo;
    // Null when the group ends after orig and CST, as for 80 and 81.
    TEscritorGrupo escrever;
    const char* grupoAntesDe400 = nullptr; // when the layouts before 4.00 name it otherwise
};

// cstPart20 carries ICMS20's content and goes under the name the reader knows for "20".
const TGrupoDoCST gruposDoCST[] = {
    {TCSTIcms::cst00, "00", ICMS00},
    {TCSTIcms::cst02, "02", ICMS02},
    {TCSTIcms::cst10, "10", ICMS10},
    {TCSTIcms::cst15, "15", ICMS15},
    {TCSTIcms::cst20, "20", ICMS20},
    {TCSTIcms::cstPart20, "20", ICMSPart20},
    {TCSTIcms::cst30, "30", ICMS30},
    {TCSTIcms::cst40, "40", ICMS40},
    {TCSTIcms::cst41, "40", ICMS40},
    {TCSTIcms::cst50, "40", ICMS40},
    {TCSTIcms::cst51, "51", ICMS51},
    {TCSTIcms::cst53, "53", ICMS53},
    {TCSTIcms::cst60, "60", ICMS60},
    {TCSTIcms::cst61, "61", ICMS61},
    {TCSTIcms::cst70, "70", ICMS70},
    {TCSTIcms::cst80, "80", nullptr},
    {TCSTIcms::cst81, "81", nullptr},
    {TCSTIcms::cst90, "90", ICMS90},
    {TCSTIcms::cstPart10, "Part", ICMSPart10},
    {TCSTIcms::cstPart90, "Part", ICMSPart90},
    {TCSTIcms::cstRep41, "ST", ICMSST},
    {TCSTIcms::cstRep60, "ST", ICMSST, "60"},
};

// A CSOSN: whether its group requires the origin, and what follows orig and CSOSN. A CSOSN
// missing here requires the origin and writes nothing more.
struct TGrupoDoCSOSN {
    TCSOSNIcms csosn;
    // When false, orig is passed as optional instead of mandatory.
    bool origemObrigatoria;
    TEscritorGrupo escrever;
};

const TGrupoDoCSOSN gruposDoCSOSN[] = {
    {TCSOSNIcms::csosn101, true, ICMSSN101},
    {TCSOSNIcms::csosn102, false, nullptr},
    {TCSOSNIcms::csosn103, false, nullptr},
    {TCSOSNIcms::csosn201, true, ICMSSN201},
    {TCSOSNIcms::csosn202, true, ICMSSN202},
    {TCSOSNIcms::csosn203, true, ICMSSN202},
    {TCSOSNIcms::csosn300, false, nullptr},
    {TCSOSNIcms::csosn400, false, nullptr},
    {TCSOSNIcms::csosn500, true, ICMSSN500},
    {TCSOSNIcms::csosn900, false, ICMSSN900},
};

// Searches a table by the column given as a member pointer. The first match wins, so a code should
// have one row. The result points into the static table, or is null when the code is absent, and
// the caller must handle that.
template <class Linha, class Codigo, std::size_t N>
const Linha* Procurar(const Linha (&tabela)[N], Codigo Linha::*coluna, Codigo codigo)
{
    for (const Linha& l : tabela)
        if (l.*coluna == codigo)
            return &l;
    return nullptr;
}

} // namespace

TKvXmlNode* TNFeXmlWriter::GerarICMS(int i)
{
    const TICMS& icms = FNFe.Det.Items(i).Imposto.ICMS;
    const TIde& ide = FNFe.Ide;
    const TNFeXmlWriterOptions& op = Opcoes();
    const TCSTIcms cst = icms.CST;
    // A partition CST counts as partition even with UFST empty and pBCOp at zero, so both elements
    // are then written as mandatory.
    const bool partilha = cst == TCSTIcms::cstPart10 || cst == TCSTIcms::cstPart90;
    const TContextoICMS ctx{
        .ide = ide,
        .de200 = VersaoMinima(2.00),
        .de300 = VersaoMinima(3.00),
        .de310 = VersaoMinima(3.10),
        .de400 = VersaoMinima(4.00),
        .forcar938 = ForcarPeloAmbiente(op.ForcarGerarTagRejeicao938, ide.tpAmb),
        .forcar906 = ide.indFinal == TConsumidorFinal::cfConsumidorFinal
            && ForcarPeloAmbiente(op.ForcarGerarTagRejeicao906, ide.tpAmb),
        .condicaoPartilha = !icms.UFST.isEmpty() || !icms.pBCOp.EhZero() || partilha,
        .codigoModBC = DeterminacaoBaseIcmsParaCodigo(icms.modBC),
        .codigoModBCST = DeterminacaoBaseIcmsSTParaCodigo(icms.modBCST),
        .codigoMotDes = MotivoDesoneracaoICMSParaCodigo(icms.motDesICMS),
    };

    TKvXmlNode* icmsNo = Document().CreateElement(QStringLiteral("ICMS"));
    // A single-phase CST overrides the regime: an issuer under Simples Nacional with cst61 gets
    // ICMS61 and a CST, not a CSOSN group.
    const bool monofasico = cst == TCSTIcms::cst02 || cst == TCSTIcms::cst15 || cst == TCSTIcms::cst53
        || cst == TCSTIcms::cst61;
    const bool simples = !monofasico
        && (FNFe.Emit.CRT == TCRT::crtSimplesNacional || FNFe.Emit.CRT == TCRT::crtMEI);

    // Every group starts with the origin and the code of its path.
    const QString origem = OrigemMercadoriaParaCodigo(icms.orig);
    if (simples) {
        QString grupo;
        CSOSNIcmsParaGrupo(icms.CSOSN, grupo);
        TGrupoICMS g(*this, icmsNo->AddChild(QStringLiteral("ICMSSN") + grupo), icms, ctx);
        const TGrupoDoCSOSN* linha = Procurar(gruposDoCSOSN, &TGrupoDoCSOSN::csosn, icms.CSOSN);
        // A CSOSN without a row takes the strict side and must state its origin.
        g.Texto("orig", !linha || linha->origemObrigatoria, origem);
        g.Texto("CSOSN", true, CSOSNIcmsParaCodigo(icms.CSOSN));
        if (linha && linha->escrever)
            linha->escrever(g);
        return icmsNo;
    }

    const TGrupoDoCST* linha = Procurar(gruposDoCST, &TGrupoDoCST::cst, cst);
    // For cstRep60 the name is ICMS60 in a 3.10 document and ICMSST in a 4.00 one, while the
    // writer is ICMSST in both.
    QString nome = QStringLiteral("ICMS");
    if (linha)
        nome += QLatin1StringView(!ctx.de400 && linha->grupoAntesDe400 ? linha->grupoAntesDe400 : linha->grupo);
    TGrupoICMS g(*this, icmsNo->AddChild(nome), icms, ctx);
    g.Texto("orig", true, origem);
    g.Texto("CST", true, CSTIcmsParaCodigo(cst));
    if (linha && linha->escrever)
        linha->escrever(g);
    // The node is returned unattached; GerarImposto places it inside imposto.
    return icmsNo;
}

} // namespace kalvo::nfe
