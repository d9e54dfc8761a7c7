/*
 * Writes the IBSCBS element of one item. The document model and the item's CST select at most one
 * main group from a table, after which the credit reversal and presumed credits are added on
 * conditions of their own. The value groups nest below it and are built by small methods that
 * return an element for the caller to attach. They depend on state left in the writer: the model
 * and debit kind from IniciarDocumento, and the reducer and entity from the government purchase,
 * so both must be set before any item.
 */
#include "nfe/model/KvDFeRTCXmlWriterInterno.h"

#include <algorithm>
#include <vector>

namespace kalvo::nfe {

namespace {

using C = TCSTIBSCBS;

// Which CSTs write the values group, per document model; any other CST writes none.
struct GrupoPorCST {
    // One row per model, as GruposDoModelo returns the first match and a second row would never be
    // reached.
    TModelosDFe modelo;
    std::vector<TCSTIBSCBS> gIBSCBS;
    std::vector<TCSTIBSCBS> gIBSCBSMono;
    std::vector<TCSTIBSCBS> gTransfCred;
    std::vector<TCSTIBSCBS> gAjusteCompet;
};

// An empty list means the model never writes that group. A CST should sit in just one list of a
// row, because the lists are tested in field order and the first hit wins.
const GrupoPorCST cGruposPorCST[] = {
    {TModelosDFe::mdfNFe,
     {C::cst000, C::cst200, C::cst510, C::cst515, C::cst550, C::cst830},
     {C::cst620},
     {C::cst800},
     {C::cst811}},
    {TModelosDFe::mdfNFCe, {C::cst000, C::cst200}, {C::cst620}, {}, {}},
    {TModelosDFe::mdfBPe, {C::cst000, C::cst200, C::cst222}, {}, {}, {}},
    {TModelosDFe::mdfBPeTA, {C::cst000, C::cst200, C::cst222}, {}, {}, {}},
    {TModelosDFe::mdfBPeTM, {C::cst200}, {}, {}, {}},
    {TModelosDFe::mdfCTe, {C::cst000, C::cst200}, {}, {}, {}},
    {TModelosDFe::mdfCTeSimp, {C::cst000, C::cst200}, {}, {}, {}},
    {TModelosDFe::mdfCTeOS, {C::cst000, C::cst200, C::cst222}, {}, {}, {}},
    {TModelosDFe::mdfNF3e, {C::cst000, C::cst200, C::cst510, C::cst830}, {}, {}, {}},
    {TModelosDFe::mdfNFAg, {C::cst000}, {}, {}, {}},
    {TModelosDFe::mdfNFGas, {C::cst000}, {}, {}, {}},
    {TModelosDFe::mdfNFCom, {C::cst000, C::cst200}, {}, {}, {}},
    {TModelosDFe::mdfNFeABI, {C::cst200, C::cst220, C::cst221}, {}, {}, {}},
};

bool Contem(const std::vector<TCSTIBSCBS>& lista, TCSTIBSCBS cst)
{
    return std::find(lista.begin(), lista.end(), cst) != lista.end();
}

// Null for a model with no row; Gerar_IBSCBS then writes the classification without any main
// group.
const GrupoPorCST* GruposDoModelo(TModelosDFe modelo)
{
    for (const GrupoPorCST& g : cGruposPorCST)
        if (g.modelo == modelo)
            return &g;
    return nullptr;
}

} // namespace

TKvXmlNode* TDFeRTCXmlWriter::Gerar_IBSCBS(const TIBSCBS& grupo)
{
    // Returns before the totals flag is raised, so an item lacking a CST or classification does
    // not ask for totals.
    if (grupo.CST == TCSTIBSCBS::cstNenhum || grupo.cClassTrib.trimmed().isEmpty())
        return nullptr;
    // Only ever raised here, so one written item is enough for the whole document until
    // IniciarDocumento lowers it.
    FGerarIBSCBSTot = true;
    const bool imobiliaria = ModelosDFe == TModelosDFe::mdfNFeABI;
    TKvXmlNode* no = CriarElemento(QStringLiteral("IBSCBS"));
    Linhas(*this, no, campos::IBSCBS(), grupo, {"CST", "cClassTrib"});
    if (grupo.indDoacao == TIndicadorEx::tieSim && !imobiliaria)
        Linhas(*this, no, campos::IBSCBS(), grupo, {"indDoacao"});

    // At most one branch runs. CST 620 in an NF-e writes gIBSCBSMono, while the same CST in a BP-e
    // matches no list and adds nothing.
    if (const GrupoPorCST* g = GruposDoModelo(ModelosDFe)) {
        if (Contem(g->gIBSCBS, grupo.CST))
            Anexar(no, imobiliaria ? Gerar_gIBSCBSNFeABI(grupo.gIBSCBS) : Gerar_gIBSCBS(grupo.gIBSCBS));
        else if (Contem(g->gIBSCBSMono, grupo.CST))
            Anexar(no, Gerar_gIBSCBSMono(grupo.gIBSCBSMono));
        else if (Contem(g->gTransfCred, grupo.CST))
            Anexar(no, Gerar_gTransfCred(grupo.gTransfCred));
        else if (Contem(g->gAjusteCompet, grupo.CST))
            Anexar(no, Gerar_gAjusteCompet(grupo.gAjusteCompet));
    }

    // Independent of the CST table and of the model when an amount is positive. An NF-e debit note
    // for stock loss writes the group even with both amounts at zero.
    const TgEstornoCred& estorno = grupo.gEstornoCred;
    if (estorno.vIBSEstCred > 0 || estorno.vCBSEstCred > 0
        || (ModelosDFe == TModelosDFe::mdfNFe && tpNFDebito == TtpNFDebito::tdPerdaEmEstoque))
        Anexar(no, Gerar_gEstornoCred(estorno));

    // The presumed credits exist only in the NF-e.
    if (ModelosDFe == TModelosDFe::mdfNFe) {
        // The two credits exclude each other, and the operation credit wins when both are filled.
        if (grupo.gCredPresOper.cCredPres != TcCredPres::cpNenhum)
            Anexar(no, Gerar_gCredPresOper(grupo.gCredPresOper));
        else if (grupo.gCredPresIBSZFM.tpCredPresIBSZFM != TTpCredPresIBSZFM::tcpNenhum)
            Anexar(no, Gerar_gCredPresIBSZFM(grupo.gCredPresIBSZFM));
    }
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSCBS(const TgIBSCBS& g)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gIBSCBS"));
    // The rows are split over two calls because vIBS has to follow the state and municipal groups
    // and precede gCBS; Linhas appends in call order.
    Linhas(*this, no, campos::gIBSCBS(), g, {"vBC"});
    Anexar(no, Gerar_gIBSUF(g.gIBSUF, true));
    Anexar(no, Gerar_gIBSMun(g.gIBSMun, true));
    Linhas(*this, no, campos::gIBSCBS(), g, {"vIBS"});
    Anexar(no, Gerar_gCBS(g.gCBS, true));
    if (g.gTribRegular.CSTReg != TCSTIBSCBS::cstNenhum)
        Anexar(no, Gerar_gTribRegular(g.gTribRegular));
    // Needs both a state rate above zero and an entity kind left by the government purchase group.
    // If that group is generated after the items, this test sees the reset value and drops the
    // group.
    if (g.gTribCompraGov.pAliqIBSUF > 0 && FtpEnteGov != TtpEnteGov::tcgNenhum)
        Anexar(no, Gerar_gTribCompraGov(g.gTribCompraGov));
    return no;
}

// The real-estate variant: individual values first, no deferral nor refund in the value groups.
TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSCBSNFeABI(const TgIBSCBS& g)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gIBSCBS"));
    // Sends no vIBS row and has no gTribRegular, unlike Gerar_gIBSCBS.
    Linhas(*this, no, campos::gIBSCBS(), g,
           {"vOperacIndiv", "vTornaIndiv", "vRedAjusteIndiv", "vRedSocialIndiv", "vBC"});
    Anexar(no, Gerar_gIBSUF(g.gIBSUF, false));
    Anexar(no, Gerar_gIBSMun(g.gIBSMun, false));
    Anexar(no, Gerar_gCBS(g.gCBS, false));
    if (g.gTribCompraGov.pAliqIBSUF > 0 && FtpEnteGov != TtpEnteGov::tcgNenhum)
        Anexar(no, Gerar_gTribCompraGov(g.gTribCompraGov));
    return no;
}

// The shared middle of the three value groups: deferral, refund and reduction, each when it
// carries something; a government purchase forces the reduction group.
void TDFeRTCXmlWriter::GerarDifDevRed(TKvXmlNode* no, const TgDif& dif, const TgDevTrib& dev, const TgRed& red,
                                      bool difEDevolucao)
{
    // A deferral of 10 is written for the common models but dropped when the flag is false, as for
    // real estate.
    if (difEDevolucao && dif.pDif > 0)
        Anexar(no, Grupo(*this, "gDif", campos::gDif(), dif));
    if (difEDevolucao && dev.vDevTrib > 0)
        Anexar(no, Grupo(*this, "gDevTrib", campos::gDevTrib(), dev));
    // With a purchase reducer of 5, gRed is written even if both of its own percentages are zero.
    // This test ignores difEDevolucao, so it also applies to real estate.
    if (red.pRedAliq > 0 || red.pAliqEfet > 0 || FpRedutor > 0)
        Anexar(no, Grupo(*this, "gRed", campos::gRed(), red));
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSUF(const TgIBSUFValores& g, bool difEDevolucao)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gIBSUF"));
    // The rate opens the group and the value closes it, with the shared groups between them; one
    // Linhas call for both would put the value too early.
    Linhas(*this, no, campos::gIBSUF(), g, {"pIBSUF"});
    GerarDifDevRed(no, g.gDif, g.gDevTrib, g.gRed, difEDevolucao);
    Linhas(*this, no, campos::gIBSUF(), g, {"vIBSUF"});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSMun(const TgIBSMunValores& g, bool difEDevolucao)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gIBSMun"));
    Linhas(*this, no, campos::gIBSMun(), g, {"pIBSMun"});
    // Receives this group's own deferral, refund and reduction; only the reducer test inside is
    // common to the state, municipal and CBS groups.
    GerarDifDevRed(no, g.gDif, g.gDevTrib, g.gRed, difEDevolucao);
    Linhas(*this, no, campos::gIBSMun(), g, {"vIBSMun"});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCBS(const TgCBSValores& g, bool difEDevolucao)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gCBS"));
    Linhas(*this, no, campos::gCBS(), g, {"pCBS"});
    GerarDifDevRed(no, g.gDif, g.gDevTrib, g.gRed, difEDevolucao);
    const TgALCZFMCBS& zf = g.gALCZFMCBS;
    // Either figure is enough to write the group, which goes after the reduction and before vCBS.
    if (zf.pAliqEfetRegCBS > 0 || zf.vTribRegCBS > 0)
        Anexar(no, Grupo(*this, "gALCZFMCBS", campos::gALCZFMCBS(), zf));
    Linhas(*this, no, campos::gCBS(), g, {"vCBS"});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gTribRegular(const TgTribRegular& g)
{
    // No test here: Gerar_gIBSCBS has already checked that a regular CST exists, and every row of
    // the table is passed on.
    return Grupo(*this, "gTribRegular", campos::gTribRegular(), g);
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gTribCompraGov(const TgTribCompraGov& g)
{
    return Grupo(*this, "gTribCompraGov", campos::gTribCompraGov(), g);
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gEstornoCred(const TgEstornoCred& g)
{
    // May receive zero amounts, since the stock-loss case forces the group.
    return Grupo(*this, "gEstornoCred", campos::gEstornoCred(), g);
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gTransfCred(const TgTransfCred& g)
{
    return Grupo(*this, "gTransfCred", campos::gTransfCred(), g);
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gAjusteCompet(const TgAjusteCompet& g)
{
    return Grupo(*this, "gAjusteCompet", campos::gAjusteCompet(), g);
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCredPresOper(const TgCredPresOper& g)
{
    TKvXmlNode* no = Grupo(*this, "gCredPresOper", campos::gCredPresOper(), g);
    // Each tax is tested alone, so an IBS percentage of 2 with a CBS percentage of 0 writes only
    // gIBSCredPres.
    if (g.gIBSCredPres.pCredPres > 0)
        Anexar(no, Gerar_gIBSCBSCredPres(g.gIBSCredPres, QStringLiteral("gIBSCredPres")));
    if (g.gCBSCredPres.pCredPres > 0)
        Anexar(no, Gerar_gIBSCBSCredPres(g.gCBSCredPres, QStringLiteral("gCBSCredPres")));
    return no;
}

// The value under suspensive condition replaces the plain value, never both.
TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSCBSCredPres(const TgIBSCBSCredPres& g, const QString& nome)
{
    TKvXmlNode* no = CriarElemento(nome);
    // With 12.50 under condition and 40.00 plain, only vCredPresCondSus is written. The choice is
    // made per tax, so IBS and CBS may differ.
    Linhas(*this, no, campos::gIBSCBSCredPres(), g,
           {"pCredPres", g.vCredPresCondSus > 0 ? "vCredPresCondSus" : "vCredPres"});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCredPresIBSZFM(const TCredPresIBSZFM& g)
{
    // Reached only when no operation credit was written and the credit type is set.
    return Grupo(*this, "gCredPresIBSZFM", campos::gCredPresIBSZFM(), g);
}

} // namespace kalvo::nfe
