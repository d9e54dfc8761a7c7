#include "nfe/model/KvDFeRTCXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvDFeRTCClasses.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace kalvo::nfe {

namespace {

using namespace escrita;

constexpr int cMaxOcorrencias = 99;

// One numeric field of a group; the groups below are lists of these.
struct CampoNum {
    TC tipo;
    const char* ID;
    const char* TAG;
    int min;
    int max;
    int ocorrencias;
    double valor;
    const char* descricao;
};

// Amount: 2 decimals, 1-15, required.
CampoNum V2(const char* ID, const char* TAG, double valor, const char* descricao = "")
{
    return {TC::tcDe2, ID, TAG, 1, 15, 1, valor, descricao};
}

// Rate: 4 decimals, 1-7, required.
CampoNum P4(const char* ID, const char* TAG, double valor, const char* descricao = "")
{
    return {TC::tcDe4, ID, TAG, 1, 7, 1, valor, descricao};
}

// Quantity: 4 decimals, 1-15.
CampoNum Q4(const char* ID, const char* TAG, double valor, const char* descricao, int ocorrencias = 0)
{
    return {TC::tcDe4, ID, TAG, 1, 15, ocorrencias, valor, descricao};
}

void GerarCampos(TKvXmlWriter& w, TKvXmlNode* pai, std::initializer_list<CampoNum> campos)
{
    for (const CampoNum& c : campos)
        Anexar(pai, w.GerarCampo(c.tipo, c.ID, c.TAG, c.min, c.max, c.ocorrencias, c.valor,
                                 QString::fromUtf8(c.descricao)));
}

TKvXmlNode* Grupo(TKvXmlWriter& w, const char* nome, std::initializer_list<CampoNum> campos)
{
    TKvXmlNode* no = w.CriarElemento(QString::fromLatin1(nome));
    GerarCampos(w, no, campos);
    return no;
}

// A competence month as the layouts write it.
QString Competencia(const QDate& mes)
{
    return mes.isValid() ? mes.toString(QStringLiteral("yyyy-MM")) : QString();
}

using C = TCSTIBSCBS;

// Which CSTs write the values group, per document model; any other CST writes none.
struct GrupoPorCST {
    TModelosDFe modelo;
    std::vector<TCSTIBSCBS> gIBSCBS;
    std::vector<TCSTIBSCBS> gIBSCBSMono;
    std::vector<TCSTIBSCBS> gTransfCred;
    std::vector<TCSTIBSCBS> gAjusteCompet;
};

const GrupoPorCST cGruposPorCST[] = {
    {TModelosDFe::mdfNFe, {C::cst000, C::cst200, C::cst510, C::cst515, C::cst550, C::cst830}, {C::cst620},
     {C::cst800}, {C::cst811}},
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

const GrupoPorCST* GruposDoModelo(TModelosDFe modelo)
{
    for (const GrupoPorCST& g : cGruposPorCST)
        if (g.modelo == modelo)
            return &g;
    return nullptr;
}

} // namespace

void TDFeRTCXmlWriter::IniciarDocumento(TModelosDFe modelo, TtpNFDebito debito)
{
    ModelosDFe = modelo;
    tpNFDebito = debito;
    FGerarIBSCBSTot = false;
    FpRedutor = 0;
    FtpEnteGov = TtpEnteGov::tcgNenhum;
}

bool TDFeRTCXmlWriter::GerarGrupoTotal(int controle, bool algumValor)
{
    return controle == 1 || (controle == 0 && algumValor);
}

// ---- IBSCBS of an item

TKvXmlNode* TDFeRTCXmlWriter::Gerar_IBSCBS(const TIBSCBS& grupo)
{
    if (grupo.CST == TCSTIBSCBS::cstNenhum || grupo.cClassTrib.trimmed().isEmpty())
        return nullptr;
    FGerarIBSCBSTot = true;
    const bool imobiliaria = ModelosDFe == TModelosDFe::mdfNFeABI;
    TKvXmlNode* no = CriarElemento(QStringLiteral("IBSCBS"));
    Anexar(no, GerarCampo(TC::tcStr, "#1", "CST", 3, 3, 1, CSTIBSCBSParaCodigo(grupo.CST),
                          "Código da situação tributária "));
    Anexar(no, GerarCampo(TC::tcStr, "#2", "cClassTrib", 6, 6, 1, grupo.cClassTrib,
                          "Código de Classificação Tributária do IBS e CBS"));
    if (grupo.indDoacao == TIndicadorEx::tieSim && !imobiliaria)
        Anexar(no, GerarCampo(TC::tcStr, "#3", "indDoacao", 1, 1, 1, QStringLiteral("1"), "Informar quando doação"));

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

    const TgEstornoCred& estorno = grupo.gEstornoCred;
    if (estorno.vIBSEstCred > 0 || estorno.vCBSEstCred > 0
        || (ModelosDFe == TModelosDFe::mdfNFe && tpNFDebito == TtpNFDebito::tdPerdaEmEstoque))
        Anexar(no, Gerar_gEstornoCred(estorno));

    // The presumed credits exist only in the NF-e.
    if (ModelosDFe == TModelosDFe::mdfNFe) {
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
    GerarCampos(*this, no, {V2("#4", "vBC", g.vBC, "Valor da Base de Calculo IBS/CBS")});
    Anexar(no, Gerar_gIBSUF(g.gIBSUF, true));
    Anexar(no, Gerar_gIBSMun(g.gIBSMun, true));
    GerarCampos(*this, no, {V2("#26a", "vIBS", g.vIBS, "Valor da IBS")});
    Anexar(no, Gerar_gCBS(g.gCBS, true));
    if (g.gTribRegular.CSTReg != TCSTIBSCBS::cstNenhum)
        Anexar(no, Gerar_gTribRegular(g.gTribRegular));
    if (g.gTribCompraGov.pAliqIBSUF > 0 && FtpEnteGov != TtpEnteGov::tcgNenhum)
        Anexar(no, Gerar_gTribCompraGov(g.gTribCompraGov));
    return no;
}

// The real-estate variant: individual values first, no deferral nor refund in the value groups.
TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSCBSNFeABI(const TgIBSCBS& g)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gIBSCBS"));
    GerarCampos(*this, no,
                {V2("#4", "vOperacIndiv", g.vOperacIndiv), V2("#4", "vTornaIndiv", g.vTornaIndiv),
                 V2("#4", "vRedAjusteIndiv", g.vRedAjusteIndiv), V2("#4", "vRedSocialIndiv", g.vRedSocialIndiv),
                 V2("#4", "vBC", g.vBC)});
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
    if (difEDevolucao && dif.pDif > 0)
        Anexar(no, Grupo(*this, "gDif",
                         {P4("#10", "pDif", dif.pDif, "Percentual de diferimento"),
                          V2("#11", "vDif", dif.vDif, "Valor do Diferimento")}));
    if (difEDevolucao && dev.vDevTrib > 0)
        Anexar(no, Grupo(*this, "gDevTrib",
                         {{TC::tcDe2, "#12", "pDevTrib", 1, 15, 0, dev.pDevTrib, "Percentual de devolução do IBS"},
                          V2("#13", "vDevTrib", dev.vDevTrib, "Valor do tributo devolvido")}));
    if (red.pRedAliq > 0 || red.pAliqEfet > 0 || FpRedutor > 0)
        Anexar(no, Grupo(*this, "gRed",
                         {P4("#15", "pRedAliq", red.pRedAliq, "Percentual da redução de alíquota"),
                          P4("#16", "pAliqEfet", red.pAliqEfet,
                             "Aliquota Efetiva do IBS de competência das UF que será aplicada a Base de Cálculo")}));
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSUF(const TgIBSUFValores& g, bool difEDevolucao)
{
    TKvXmlNode* no = Grupo(*this, "gIBSUF", {P4("#6", "pIBSUF", g.pIBSUF, "Alíquota do IBS de competência das UF")});
    GerarDifDevRed(no, g.gDif, g.gDevTrib, g.gRed, difEDevolucao);
    GerarCampos(*this, no, {V2("#23", "vIBSUF", g.vIBSUF, "Valor do IBS de competência da UF")});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSMun(const TgIBSMunValores& g, bool difEDevolucao)
{
    TKvXmlNode* no =
        Grupo(*this, "gIBSMun", {P4("#6", "pIBSMun", g.pIBSMun, "Alíquota do IBS de competência do Município")});
    GerarDifDevRed(no, g.gDif, g.gDevTrib, g.gRed, difEDevolucao);
    GerarCampos(*this, no, {V2("#23", "vIBSMun", g.vIBSMun, "Valor do IBS de competência do Município")});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCBS(const TgCBSValores& g, bool difEDevolucao)
{
    TKvXmlNode* no = Grupo(*this, "gCBS", {P4("#44", "pCBS", g.pCBS, "Alíquota da CBS")});
    GerarDifDevRed(no, g.gDif, g.gDevTrib, g.gRed, difEDevolucao);
    const TgALCZFMCBS& zf = g.gALCZFMCBS;
    if (zf.pAliqEfetRegCBS > 0 || zf.vTribRegCBS > 0) {
        TKvXmlNode* z = CriarElemento(QStringLiteral("gALCZFMCBS"));
        Anexar(z, GerarCampo(TC::tcStr, "UB66b", "tpALCZFMCBS", 1, 1, 1, TpALCZFMCBSParaCodigo(zf.tpALCZFMCBS),
                             "Tipo de aplicação da alíquota zero da CBS"));
        Anexar(z, GerarCampo(TC::tcStr, "UB66c", "nProcSuframa", 8, 12, 0, zf.nProcSuframa,
                             "Número do processo na Suframa para o item comercializado"));
        GerarCampos(*this, z,
                    {P4("UB66d", "pAliqEfetRegCBS", zf.pAliqEfetRegCBS, "Percentual efetivo sem a redução"),
                     V2("UB66e", "vTribRegCBS", zf.vTribRegCBS, "Valor efetivo sem a redução")});
        Anexar(no, z);
    }
    GerarCampos(*this, no, {V2("#61", "vCBS", g.vCBS, "Valor da CBS")});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gTribRegular(const TgTribRegular& g)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gTribRegular"));
    Anexar(no, GerarCampo(TC::tcStr, "#56", "CSTReg", 3, 3, 1, CSTIBSCBSParaCodigo(g.CSTReg),
                          "Código da situação tributária "));
    Anexar(no, GerarCampo(TC::tcStr, "#57", "cClassTribReg", 6, 6, 1, g.cClassTribReg,
                          "Código de Classificação Tributária do IBS e CBS"));
    GerarCampos(*this, no,
                {P4("#58", "pAliqEfetRegIBSUF", g.pAliqEfetRegIBSUF, "Valor da alíquota"),
                 V2("#59", "vTribRegIBSUF", g.vTribRegIBSUF, "Valor do Tributo"),
                 P4("#60", "pAliqEfetRegIBSMun", g.pAliqEfetRegIBSMun, "Valor da alíquota"),
                 V2("#61", "vTribRegIBSMun", g.vTribRegIBSMun, "Valor do Tributo"),
                 P4("#62", "pAliqEfetRegCBS", g.pAliqEfetRegCBS, "Valor da alíquota"),
                 V2("#63", "vTribRegCBS", g.vTribRegCBS, "Valor do Tributo")});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gTribCompraGov(const TgTribCompraGov& g)
{
    return Grupo(*this, "gTribCompraGov",
                 {P4("#1", "pAliqIBSUF", g.pAliqIBSUF, "Aliquota do IBS UF"),
                  V2("#1", "vTribIBSUF", g.vTribIBSUF, "Valor da Tributação do IBS UF"),
                  P4("#1", "pAliqIBSMun", g.pAliqIBSMun, "Aliquota do IBS Municipal"),
                  V2("#1", "vTribIBSMun", g.vTribIBSMun, "Valor da Tributação do IBS Municipal"),
                  P4("#1", "pAliqCBS", g.pAliqCBS, "Aliquota do CBS"),
                  V2("#1", "vTribCBS", g.vTribCBS, "Valor da Tributação do CBS")});
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gEstornoCred(const TgEstornoCred& g)
{
    return Grupo(*this, "gEstornoCred",
                 {V2("#1", "vIBSEstCred", g.vIBSEstCred, "Valor do IBS a ser estornado"),
                  V2("#1", "vCBSEstCred", g.vCBSEstCred, "Valor do CBS a ser estornado")});
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gTransfCred(const TgTransfCred& g)
{
    return Grupo(*this, "gTransfCred",
                 {V2("UB85", "vIBS", g.vIBS, "Valor da IBS"), V2("UB86", "vCBS", g.vCBS, "Valor da CBS")});
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gAjusteCompet(const TgAjusteCompet& g)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gAjusteCompet"));
    Anexar(no, GerarCampo(TC::tcStr, "UB112", "competApur", 7, 7, 1, Competencia(g.competApur)));
    GerarCampos(*this, no, {V2("UB113", "vIBS", g.vIBS, "Valor da IBS"), V2("UB114", "vCBS", g.vCBS, "Valor da CBS")});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCredPresOper(const TgCredPresOper& g)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gCredPresOper"));
    GerarCampos(*this, no,
                {V2("#1", "vBCCredPres", g.vBCCredPres, "Valor da Base de Cálculo do Crédito Presumido da Operação ")});
    Anexar(no, GerarCampo(TC::tcStr, "#1", "cCredPres", 2, 2, 1, CCredPresParaCodigo(g.cCredPres)));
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
    GerarCampos(*this, no, {P4("UB57", "pCredPres", g.pCredPres, "Percentual do Crédito Presumido")});
    if (g.vCredPresCondSus > 0)
        GerarCampos(*this, no, {V2("UB59", "vCredPresCondSus", g.vCredPresCondSus,
                                   "Valor do Crédito Presumido em condição suspensiva.")});
    else
        GerarCampos(*this, no, {V2("UB58", "vCredPres", g.vCredPres, "Valor do Crédito Presumido")});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCredPresIBSZFM(const TCredPresIBSZFM& g)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gCredPresIBSZFM"));
    Anexar(no, GerarCampo(TC::tcStr, "UB132", "competApur", 7, 7, 1, Competencia(g.competApur)));
    Anexar(no, GerarCampo(TC::tcStr, "UB133", "tpCredPresIBSZFM", 1, 15, 1,
                          TpCredPresIBSZFMParaCodigo(g.tpCredPresIBSZFM),
                          "Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do crédito "
                          "presumido na ZFM"));
    GerarCampos(*this, no, {V2("UB134", "vCredPresIBSZFM", g.vCredPresIBSZFM,
                               "Valor do crédito presumido calculado sobre o saldo devedor apurado")});
    return no;
}

// ---- single-phase fuels

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSCBSMono(const TgIBSCBSMono& g)
{
    const auto& ibsRem = g.gIBSMonoAdRem;
    const auto& ibsVal = g.gIBSMonoAdValorem;
    const auto& cbsRem = g.gCBSMonoAdRem;
    const auto& cbsVal = g.gCBSMonoAdValorem;
    const bool temIBSRem = ibsRem.gMonoPadrao.qBCMono > 0 || ibsRem.gMonoReten.qBCMonoReten > 0
        || ibsRem.gMonoRet.vIBSMonoRet > 0;
    const bool temIBSVal = ibsVal.gMonoPadrao.vBCMono > 0 || ibsVal.gMonoReten.vBCMonoReten > 0
        || ibsVal.gMonoRet.vIBSMonoRet > 0;
    const bool temCBSRem = cbsRem.gMonoPadrao.qBCMono > 0 || cbsRem.gMonoReten.qBCMonoReten > 0
        || cbsRem.gMonoRet.vCBSMonoRet > 0;
    const bool temCBSVal = cbsVal.gMonoPadrao.vBCMono > 0 || cbsVal.gMonoReten.vBCMonoReten > 0
        || cbsVal.gMonoRet.vCBSMonoRet > 0;
    if (!temIBSRem && !temIBSVal && !temCBSRem && !temCBSVal)
        return nullptr;

    TKvXmlNode* no = CriarElemento(QStringLiteral("gIBSCBSMono"));
    const auto retIBS = [this](const TgMonoRetIBS& r) {
        return Grupo(*this, "gMonoRet",
                     {V2("UB93", "vIBSMonoRet", r.vIBSMonoRet, "Valor do IBS monofásico retido anteriormente")});
    };
    const auto bioIBS = [this](const TgpBioDiferencaIBS& b) {
        return Grupo(*this, "gpBioDiferenca",
                     {Q4("UB93", "qBCBioComb", b.qBCBioComb,
                         "Quantidade de Biocombustível (EAC) a recolher ou a ressarcir", 1),
                      V2("UB93", "vIBSDiferenca", b.vIBSDiferenca,
                         "Valor do IBS correspondente a diferença em relação ao pBioObrigatorio")});
    };
    const auto retCBS = [this](const TgMonoRetCBS& r) {
        return Grupo(*this, "gMonoRet",
                     {V2("UB93", "vCBSMonoRet", r.vCBSMonoRet, "Valor da CBS monofásica retida anteriormente")});
    };
    const auto bioCBS = [this](const TgpBioDiferencaCBS& b) {
        return Grupo(*this, "gpBioDiferenca",
                     {Q4("UB93", "qBCBioComb", b.qBCBioComb,
                         "Quantidade de Biocombustível (EAC) a recolher ou a ressarcir", 1),
                      V2("UB93", "vCBSDiferenca", b.vCBSDiferenca,
                         "Valor da CBS correspondente a diferença em relação ao pBioObrigatorio")});
    };

    if (temIBSRem) {
        TKvXmlNode* grupo = CriarElemento(QStringLiteral("gIBSMonoAdRem"));
        const auto& p = ibsRem.gMonoPadrao;
        if (p.qBCMono > 0)
            Anexar(grupo, Grupo(*this, "gMonoPadrao",
                                {Q4("UB85", "qBCMono", p.qBCMono, "Quantidade tributada"),
                                 P4("UB86", "adRemIBS", p.adRemIBS, "Alíquota ad rem do IBS"),
                                 V2("UB88", "vIBSMono", p.vIBSMono, "Valor do IBS monofásico")}));
        const auto& r = ibsRem.gMonoReten;
        if (r.qBCMonoReten > 0)
            Anexar(grupo, Grupo(*this, "gMonoReten",
                                {Q4("UB91", "qBCMonoReten", r.qBCMonoReten, "Quantidade tributada sujeita a retenção"),
                                 P4("UB92", "adRemIBSReten", r.adRemIBSReten,
                                    "Alíquota ad rem do imposto sujeito a retenção"),
                                 V2("UB93", "vIBSMonoReten", r.vIBSMonoReten,
                                    "Valor do IBS monofásico sujeito a retenção")}));
        if (ibsRem.gMonoRet.vIBSMonoRet > 0)
            Anexar(grupo, retIBS(ibsRem.gMonoRet));
        if (ibsRem.gpBioDiferenca.qBCBioComb > 0)
            Anexar(grupo, bioIBS(ibsRem.gpBioDiferenca));
        Anexar(no, grupo);
    } else if (temIBSVal) {
        TKvXmlNode* grupo = CriarElemento(QStringLiteral("gIBSMonoAdValorem"));
        const auto& p = ibsVal.gMonoPadrao;
        if (p.vBCMono > 0)
            Anexar(grupo, Grupo(*this, "gMonoPadrao",
                                {{TC::tcDe2, "UB85", "vBCMono", 1, 15, 0, p.vBCMono, "Valor tributado na monofasia"},
                                 P4("UB86", "pAliqMonoUF", p.pAliqMonoUF, "Alíquota ad valorem do IBS Estadual"),
                                 V2("UB88", "vIBSMonoUF", p.vIBSMonoUF, "Valor do IBS monofásico Estadual"),
                                 {TC::tcDe4, "UB88", "pAliqMonoMun", 1, 15, 1, p.pAliqMonoMun,
                                  "Alíquota ad valorem do IBS Municipal"},
                                 V2("UB88", "vIBSMonoMun", p.vIBSMonoMun, "Valor do IBS monofásico do Municipal"),
                                 V2("UB88", "vIBSMono", p.vIBSMono, "Valor do IBS monofásico")}));
        const auto& r = ibsVal.gMonoReten;
        if (r.vBCMonoReten > 0)
            Anexar(grupo, Grupo(*this, "gMonoReten",
                                {{TC::tcDe2, "UB91", "vBCMonoReten", 1, 15, 0, r.vBCMonoReten,
                                  "Valor tributado sujeito à retenção na monofasia"},
                                 P4("UB92", "pAliqMonoReten", r.pAliqMonoReten,
                                    "Alíquota ad valorem do IBS sujeito à retenção"),
                                 V2("UB93", "vIBSMonoReten", r.vIBSMonoReten,
                                    "Valor do IBS monofásico sujeito a retenção")}));
        if (ibsVal.gMonoRet.vIBSMonoRet > 0)
            Anexar(grupo, retIBS(ibsVal.gMonoRet));
        if (ibsVal.gpBioDiferenca.qBCBioComb > 0)
            Anexar(grupo, bioIBS(ibsVal.gpBioDiferenca));
        Anexar(no, grupo);
    }

    if (temCBSRem) {
        TKvXmlNode* grupo = CriarElemento(QStringLiteral("gCBSMonoAdRem"));
        const auto& p = cbsRem.gMonoPadrao;
        if (p.qBCMono > 0)
            Anexar(grupo, Grupo(*this, "gMonoPadrao",
                                {Q4("UB85", "qBCMono", p.qBCMono, "Quantidade tributada"),
                                 P4("UB86", "adRemCBS", p.adRemCBS, "Alíqutoa ad rem da CBS"),
                                 V2("UB88", "vCBSMono", p.vCBSMono, "Valor da CBS monofásica")}));
        const auto& r = cbsRem.gMonoReten;
        if (r.qBCMonoReten > 0)
            Anexar(grupo, Grupo(*this, "gMonoReten",
                                {Q4("UB91", "qBCMonoReten", r.qBCMonoReten, "Quantidade tributada sujeita a retenção"),
                                 P4("UB92", "adRemCBSReten", r.adRemCBSReten,
                                    "Alíquota ad rem da CBS sujeita à retenção"),
                                 V2("UB93", "vCBSMonoReten", r.vCBSMonoReten,
                                    "Valor total da CBS monofásica sujeita a retenção")}));
        if (cbsRem.gMonoRet.vCBSMonoRet > 0)
            Anexar(grupo, retCBS(cbsRem.gMonoRet));
        if (cbsRem.gpBioDiferenca.qBCBioComb > 0)
            Anexar(grupo, bioCBS(cbsRem.gpBioDiferenca));
        Anexar(no, grupo);
    } else if (temCBSVal) {
        TKvXmlNode* grupo = CriarElemento(QStringLiteral("gCBSMonoAdValorem"));
        const auto& p = cbsVal.gMonoPadrao;
        if (p.vBCMono > 0)
            Anexar(grupo, Grupo(*this, "gMonoPadrao",
                                {{TC::tcDe2, "UB85", "vBCMono", 1, 15, 0, p.vBCMono, "Valor tributado na monofasia"},
                                 P4("UB86", "pAliqMonoCBS", p.pAliqMonoCBS, "Alíquota ad valorem da CBS"),
                                 V2("UB88", "vCBSMono", p.vCBSMono, "Valor da CBS monofásica")}));
        const auto& r = cbsVal.gMonoReten;
        if (r.vBCMonoReten > 0)
            Anexar(grupo, Grupo(*this, "gMonoReten",
                                {{TC::tcDe2, "UB91", "vBCMonoReten", 1, 15, 0, r.vBCMonoReten,
                                  "Valor tributado sujeito à retenção na monofasia"},
                                 P4("UB92", "pAliqMonoReten", r.pAliqMonoReten),
                                 V2("UB93", "vCBSMonoReten", r.vCBSMonoReten,
                                    "Valor total da CBS monofásica sujeita a retenção")}));
        if (cbsVal.gMonoRet.vCBSMonoRet > 0)
            Anexar(grupo, retCBS(cbsVal.gMonoRet));
        if (cbsVal.gpBioDiferenca.qBCBioComb > 0)
            Anexar(grupo, bioCBS(cbsVal.gpBioDiferenca));
        Anexar(no, grupo);
    }

    GerarCampos(*this, no,
                {V2("UB104", "vTotIBSMonoItem", g.vTotIBSMonoItem, "Total de IBS Monofásico."),
                 V2("UB105", "vTotCBSMonoItem", g.vTotCBSMonoItem, "Total da CBS Monofásica")});
    return no;
}

// ---- selective tax, referenced document

TKvXmlNode* TDFeRTCXmlWriter::Gerar_ISel(const TgIS& g)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("IS"));
    Anexar(no, GerarCampo(TC::tcStr, "UB03", "CSTIS", 3, 3, 1, g.CSTIS, "Código da situação tributária "));
    Anexar(no, GerarCampo(TC::tcStr, "UB04", "cClassTribIS", 6, 6, 1, g.cClassTribIS,
                          "Código de Classificação Tributária do IBS e CBS"));
    if (g.vBCIS == 0 && g.pIS == 0 && g.qTrib == 0 && g.vIS == 0 && g.uTrib.trimmed().isEmpty())
        return no;
    GerarCampos(*this, no,
                {V2("UB06", "vBCIS", g.vBCIS, "Valor da Base de Cálculo do Imposto Seletivo"),
                 {TC::tcDe2, "UB07", "pIS", 1, 5, 1, g.pIS, "Alíquota do Imposto Seletivo (percentual)"},
                 {TC::tcDe4, "UB08", "adRemIS", 1, 5, 0, g.adRemIS, "Alíquota do Imposto Seletivo (por valor)"}});
    if (!g.uTrib.trimmed().isEmpty() || g.qTrib > 0) {
        Anexar(no, GerarCampo(TC::tcStr, "UB09", "uTrib", 1, 6, 1, g.uTrib, "Unidade Tributável"));
        GerarCampos(*this, no, {Q4("UB10", "qTrib", g.qTrib, "Quantidade Tributável")});
    }
    GerarCampos(*this, no, {V2("UB11", "vIS", g.vIS, "Valor do Imposto Seletivo")});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_DFeReferenciado(const TDFeReferenciado& g)
{
    const QString chave = g.chaveAcesso.trimmed();
    if (chave.isEmpty())
        return nullptr;
    const QString descricao = QStringLiteral("Chave de acesso do DF-e referenciado");
    TKvXmlNode* no = CriarElemento(QStringLiteral("DFeReferenciado"));
    Anexar(no, GerarCampo(TC::tcStr, "VB02", "chaveAcesso", 44, 44, 1, chave, descricao));
    if (!ValidarChaveAcessoDFe(chave))
        RegistrarAlerta("VB02", "chaveAcesso", descricao, cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcInt, "VB03", "nItem", 1, 3, 0, g.nItem, "Numero do item"));
    return no;
}

// ---- identification

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCompraGov(const TgCompraGov& g)
{
    // The items of this document read the state, written group or not.
    FpRedutor = g.pRedutor;
    FtpEnteGov = g.tpEnteGov;
    if (g.pRedutor <= 0)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("gCompraGov"));
    Anexar(no, GerarCampo(TC::tcStr, "B32", "tpEnteGov", 1, 1, 1, TpEnteGovParaCodigo(g.tpEnteGov),
                          "Tipo de Ente governamental"));
    GerarCampos(*this, no,
                {P4("B33", "pRedutor", g.pRedutor, "Percentual de redução de aliquota em compra governamental")});
    Anexar(no, GerarCampo(TC::tcStr, "B34", "tpOperGov", 1, 1, 1, TpOperGovParaCodigo(g.tpOperGov),
                          "Tipo de Operação com o ente governamental"));
    for (int i = 0; i < g.refDFeAnt.Count(); ++i)
        Anexar(no, GerarCampo(TC::tcStr, "B35", "refDFeAnt", 44, 44, 1, g.refDFeAnt.Items(i).refDFeChave,
                              "Chave do DFe"));
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCompraGovReduzido(const TgCompraGovReduzido& g)
{
    FpRedutor = g.pRedutor;
    FtpEnteGov = g.tpEnteGov;
    if (g.pRedutor <= 0)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("gCompraGov"));
    Anexar(no, GerarCampo(TC::tcStr, "B32", "tpEnteGov", 1, 1, 1, TpEnteGovParaCodigo(g.tpEnteGov),
                          "Tipo de Ente governamental"));
    GerarCampos(*this, no,
                {P4("B33", "pRedutor", g.pRedutor, "Percentual de redução de aliquota em compra governamental")});
    Anexar(no, GerarCampo(TC::tcStr, "B34", "tpOperGov", 1, 1, 1, TpOperGovParaCodigo(g.tpOperGov),
                          "Tipo de Operação com o ente governamental"));
    for (int i = 0; i < g.refDFe.Count(); ++i)
        Anexar(no, GerarCampo(TC::tcStr, "B35", "refDFeAnt", 44, 44, 1, g.refDFe.Items(i).refDFeAnt, "Chave do DFe"));
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gPagAntecipado(const TgPagAntecipado& g)
{
    const int n = g.refNFe.Count();
    if (n == 0)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("gPagAntecipado"));
    for (int i = 0; i < n; ++i)
        Anexar(no, GerarCampo(TC::tcStr, "BC02", "refNFe", 44, 44, 1, g.refNFe.Items(i).refDFEChave,
                              "NFe Referenciada"));
    if (n > cMaxOcorrencias)
        RegistrarAlerta("BB02", "refNFe", "NFe Referenciada", cMaximoOcorrencias + QString::number(cMaxOcorrencias));
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gPagAntecipadoIde(const TrefDFePagAntCollection& chaves)
{
    const int n = chaves.Count();
    if (n == 0)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("gPagAntecipado"));
    for (int i = 0; i < n; ++i)
        Anexar(no, GerarCampo(TC::tcStr, "BC02", "chDFePagAnt", 44, 44, 1, chaves.Items(i).refDFEChave));
    if (n > cMaxOcorrencias)
        RegistrarAlerta("BB02", "chDFePagAnt", "", cMaximoOcorrencias + QString::number(cMaxOcorrencias));
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gPagAntecipadoProd(const TgPagAntecipadoProd& g)
{
    if (g.chDFePagAnt.trimmed().isEmpty())
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("gPagAntecipado"));
    Anexar(no, GerarCampo(TC::tcStr, "#171", "chDFePagAnt", 44, 44, 1, g.chDFePagAnt,
                          "Chave de acesso do DF-e de antecipação de pagamento"));
    Anexar(no, GerarCampo(TC::tcInt, "#172", "nItemPagAnt", 1, 3, 0, g.nItemPagAnt,
                          "Nùmero do item do DF-e de antecipação para refência direta a um item"));
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSCBSSemProcJur(const TgIBSCBSSemProcJud& g)
{
    return Grupo(*this, "gIBSCBS",
                 {V2("#4", "vBC", g.vBC), V2("#4", "vIBSUF", g.vIBSUF), V2("#4", "vIBSMun", g.vIBSMun),
                  V2("#4", "vCBS", g.vCBS)});
}

// ---- totals

TKvXmlNode* TDFeRTCXmlWriter::Gerar_ISTot(const TISTot& g)
{
    if (g.vIS <= 0)
        return nullptr;
    return Grupo(*this, "ISTot", {V2("W35", "vIS", g.vIS, "Valor Total do Imposto Seletivo")});
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_IBSCBSTot(const TIBSCBSTot& g)
{
    if (!FGerarIBSCBSTot)
        return nullptr;
    const bool comCredPres = ModelosDFe == TModelosDFe::mdfNFe || ModelosDFe == TModelosDFe::mdfNFCe;
    TKvXmlNode* no = Grupo(*this, "IBSCBSTot",
                           {V2("#1", "vBCIBSCBS", g.vBCIBSCBS, "Total da Base de cálculo do IBS/CBS")});

    const TgIBS& ibs = g.gIBS;
    if (GerarGrupoTotal(NrOcorrgIBSTot,
                        ibs.vIBS > 0 || ibs.gIBSUFTot.vDif > 0 || ibs.gIBSMunTot.vDif > 0 || ibs.gIBSUFTot.vDevTrib > 0
                            || ibs.gIBSMunTot.vDevTrib > 0 || ibs.vCredPres > 0 || ibs.vCredPresCondSus > 0)) {
        TKvXmlNode* gIBS = CriarElemento(QStringLiteral("gIBS"));
        Anexar(gIBS, Grupo(*this, "gIBSUF",
                           {V2("#4", "vDif", ibs.gIBSUFTot.vDif, "Valor do Diferimento"),
                            V2("#5", "vDevTrib", ibs.gIBSUFTot.vDevTrib, "Valor do tributo devolvido"),
                            V2("#7", "vIBSUF", ibs.gIBSUFTot.vIBSUF, "Valor do IBS de competência da UF")}));
        Anexar(gIBS, Grupo(*this, "gIBSMun",
                           {V2("#9", "vDif", ibs.gIBSMunTot.vDif, "Valor do Diferimento"),
                            V2("#10", "vDevTrib", ibs.gIBSMunTot.vDevTrib, "Valor do tributo devolvido"),
                            V2("#12", "vIBSMun", ibs.gIBSMunTot.vIBSMun, "Valor do IBS de competência do Município")}));
        GerarCampos(*this, gIBS, {V2("#15", "vIBS", ibs.vIBS, "Total do IBS (IBS UF + IBS Mun)")});
        if (comCredPres)
            GerarCampos(*this, gIBS,
                        {V2("#15", "vCredPres", ibs.vCredPres, "Valor do Crédito Presumido"),
                         V2("#15", "vCredPresCondSus", ibs.vCredPresCondSus,
                            "Valor do Crédito Presumido em condição suspensiva.")});
        Anexar(no, gIBS);
    }

    const TgCBS& cbs = g.gCBS;
    if (GerarGrupoTotal(NrOcorrgCBSTot, cbs.vCBS > 0 || cbs.vDif > 0 || cbs.vDevTrib > 0 || cbs.vCredPres > 0
                                            || cbs.vCredPresCondSus > 0)) {
        TKvXmlNode* gCBS = Grupo(*this, "gCBS",
                                 {V2("#17", "vDif", cbs.vDif, "Valor do Diferimento"),
                                  V2("#18", "vDevTrib", cbs.vDevTrib, "Valor do tributo devolvido"),
                                  V2("#21", "vCBS", cbs.vCBS, "Valor da CBS")});
        if (comCredPres)
            GerarCampos(*this, gCBS,
                        {V2("#15", "vCredPres", cbs.vCredPres, "Valor do Crédito Presumido"),
                         V2("#15", "vCredPresCondSus", cbs.vCredPresCondSus,
                            "Valor do Crédito Presumido em condição suspensiva.")});
        Anexar(no, gCBS);
    }

    const TgMono& mono = g.gMono;
    if (GerarGrupoTotal(NrOcorrgMonoTot, mono.vIBSMono > 0 || mono.vCBSMono > 0 || mono.vIBSMonoReten > 0
                                             || mono.vCBSMonoReten > 0 || mono.vIBSMonoRet > 0
                                             || mono.vCBSMonoRet > 0))
        Anexar(no, Grupo(*this, "gMono",
                         {V2("W58", "vIBSMono", mono.vIBSMono, "Valor do IBS monofásico"),
                          V2("W59", "vCBSMono", mono.vCBSMono, "Valor da CBS monofásica"),
                          V2("W58", "vIBSMonoReten", mono.vIBSMonoReten, "Valor do IBS monofásico sujeito a retenção"),
                          V2("W59", "vCBSMonoReten", mono.vCBSMonoReten,
                             "Valor total da CBS monofásica sujeita a retenção"),
                          V2("W58", "vIBSMonoRet", mono.vIBSMonoRet, "Valor do IBS monofásico retido anteriormente"),
                          V2("W59", "vCBSMonoRet", mono.vCBSMonoRet, "Valor da CBS monofásica retida anteriormente")}));

    if (g.gEstornoCred.vIBSEstCred > 0 || g.gEstornoCred.vCBSEstCred > 0)
        Anexar(no, Gerar_gEstornoCred(g.gEstornoCred));
    return no;
}

// ---- payments linked to the operation

TKvXmlNode* TDFeRTCXmlWriter::Gerar_pgtoVinc(const TpgtoVinc& grupo, const QString& nomeGrupo,
                                             const QString& nomeItem)
{
    const int n = grupo.pgto.Count();
    if (n == 0)
        return nullptr;
    TKvXmlNode* no = CriarElemento(nomeGrupo);
    for (int i = 0; i < n; ++i) {
        const TpgtoCollectionItem& p = grupo.pgto.Items(i);
        TKvXmlNode* item = CriarElemento(nomeItem);
        item->SetAttribute(QStringLiteral("nPag"), QString::number(p.nPag));
        item->SetAttribute(QStringLiteral("idTransacao"), p.idTransacao);
        Anexar(item, GerarCampo(TC::tcStr, "#44", "tpMeioPgto", 2, 2, 1, p.tpMeioPgto, "Meio de pagamento utilizado"));
        Anexar(item, GerarCampo(TC::tcStr, "#44", "CNPJReceb", 14, 14, 1, ApenasDigitos(p.CNPJReceb),
                                "CNPJ do recebedor do pagamento"));
        Anexar(item, GerarCampo(TC::tcStr, "#44", "CNPJBasePSP", 8, 8, 1, ApenasDigitos(p.CNPJBasePSP),
                                "CNPJ base da instituição financeira"));
        Anexar(no, item);
    }
    if (n > cMaxOcorrencias)
        RegistrarAlerta("#42", "pgto", "", cMaximoOcorrencias + QString::number(cMaxOcorrencias));
    return no;
}

} // namespace kalvo::nfe
