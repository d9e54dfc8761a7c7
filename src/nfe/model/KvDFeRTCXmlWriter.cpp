#include "nfe/model/KvDFeRTCXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeCamposReforma.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace kalvo::nfe {

namespace {

using namespace escrita;

constexpr int cMaxOcorrencias = 99;

using campos::TCampoRTC;

TC Tipo(campos::TFormato formato)
{
    switch (formato) {
    case campos::TFormato::Dec4:
        return TC::tcDe4;
    case campos::TFormato::Texto:
        return TC::tcStr;
    case campos::TFormato::Inteiro:
        return TC::tcInt;
    default:
        return TC::tcDe2;
    }
}

template <class T>
TKvValor ValorDe(const TCampoRTC<T>& c, const T& grupo)
{
    return c.decimal   ? TKvValor(grupo.*c.decimal)
           : c.inteiro ? TKvValor(grupo.*c.inteiro)
           : c.texto   ? TKvValor(grupo.*c.texto)
                       : TKvValor(c.codigo.paraCodigo(grupo));
}

// One row with a value the writer chose (trimmed, digits only, a fixed code).
template <class T>
TKvXmlNode* Linha(TKvXmlWriter& w, const TCampoRTC<T>& c, const TKvValor& valor)
{
    return w.GerarCampo(Tipo(c.formato), QString::fromLatin1(c.id), QString::fromLatin1(c.tag), c.min, c.max,
                        c.ocorrencias, valor, QString::fromUtf8(c.descricao));
}

// The rows of those tags, in that order.
template <class T>
void Linhas(TKvXmlWriter& w, TKvXmlNode* no, std::span<const TCampoRTC<T>> tabela, const T& grupo,
            std::initializer_list<const char*> tags)
{
    for (const char* tag : tags) {
        const TCampoRTC<T>& c = campos::Campo(tabela, tag);
        Anexar(no, Linha(w, c, ValorDe(c, grupo)));
    }
}

// A group of every row of its table, in the table's order.
template <class T>
TKvXmlNode* Grupo(TKvXmlWriter& w, const char* nome, std::span<const TCampoRTC<T>> tabela, const T& grupo)
{
    TKvXmlNode* no = w.CriarElemento(QString::fromLatin1(nome));
    for (const TCampoRTC<T>& c : tabela)
        Anexar(no, Linha(w, c, ValorDe(c, grupo)));
    return no;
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
    Linhas(*this, no, campos::IBSCBS(), grupo, {"CST", "cClassTrib"});
    if (grupo.indDoacao == TIndicadorEx::tieSim && !imobiliaria)
        Linhas(*this, no, campos::IBSCBS(), grupo, {"indDoacao"});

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
    Linhas(*this, no, campos::gIBSCBS(), g, {"vBC"});
    Anexar(no, Gerar_gIBSUF(g.gIBSUF, true));
    Anexar(no, Gerar_gIBSMun(g.gIBSMun, true));
    Linhas(*this, no, campos::gIBSCBS(), g, {"vIBS"});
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
    if (difEDevolucao && dif.pDif > 0)
        Anexar(no, Grupo(*this, "gDif", campos::gDif(), dif));
    if (difEDevolucao && dev.vDevTrib > 0)
        Anexar(no, Grupo(*this, "gDevTrib", campos::gDevTrib(), dev));
    if (red.pRedAliq > 0 || red.pAliqEfet > 0 || FpRedutor > 0)
        Anexar(no, Grupo(*this, "gRed", campos::gRed(), red));
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSUF(const TgIBSUFValores& g, bool difEDevolucao)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gIBSUF"));
    Linhas(*this, no, campos::gIBSUF(), g, {"pIBSUF"});
    GerarDifDevRed(no, g.gDif, g.gDevTrib, g.gRed, difEDevolucao);
    Linhas(*this, no, campos::gIBSUF(), g, {"vIBSUF"});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSMun(const TgIBSMunValores& g, bool difEDevolucao)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("gIBSMun"));
    Linhas(*this, no, campos::gIBSMun(), g, {"pIBSMun"});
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
    if (zf.pAliqEfetRegCBS > 0 || zf.vTribRegCBS > 0)
        Anexar(no, Grupo(*this, "gALCZFMCBS", campos::gALCZFMCBS(), zf));
    Linhas(*this, no, campos::gCBS(), g, {"vCBS"});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gTribRegular(const TgTribRegular& g)
{
    return Grupo(*this, "gTribRegular", campos::gTribRegular(), g);
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gTribCompraGov(const TgTribCompraGov& g)
{
    return Grupo(*this, "gTribCompraGov", campos::gTribCompraGov(), g);
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gEstornoCred(const TgEstornoCred& g)
{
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
    Linhas(*this, no, campos::gIBSCBSCredPres(), g,
           {"pCredPres", g.vCredPresCondSus > 0 ? "vCredPresCondSus" : "vCredPres"});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCredPresIBSZFM(const TCredPresIBSZFM& g)
{
    return Grupo(*this, "gCredPresIBSZFM", campos::gCredPresIBSZFM(), g);
}

// ---- single-phase fuels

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
    Linhas(*this, no, campos::gIBSCBSMono(), g, {"vTotIBSMonoItem", "vTotCBSMonoItem"});
    return no;
}

// ---- selective tax, referenced document

TKvXmlNode* TDFeRTCXmlWriter::Gerar_ISel(const TgIS& g)
{
    const auto tabela = campos::IS();
    TKvXmlNode* no = CriarElemento(QStringLiteral("IS"));
    Linhas(*this, no, tabela, g, {"CSTIS", "cClassTribIS"});
    if (g.vBCIS == 0 && g.pIS == 0 && g.qTrib == 0 && g.vIS == 0 && g.uTrib.trimmed().isEmpty())
        return no;
    Linhas(*this, no, tabela, g, {"vBCIS", "pIS", "adRemIS"});
    if (!g.uTrib.trimmed().isEmpty() || g.qTrib > 0)
        Linhas(*this, no, tabela, g, {"uTrib", "qTrib"});
    Linhas(*this, no, tabela, g, {"vIS"});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_DFeReferenciado(const TDFeReferenciado& g)
{
    const QString chave = g.chaveAcesso.trimmed();
    if (chave.isEmpty())
        return nullptr;
    const auto tabela = campos::DFeReferenciado();
    const TCampoRTC<TDFeReferenciado>& c = campos::Campo(tabela, "chaveAcesso");
    TKvXmlNode* no = CriarElemento(QStringLiteral("DFeReferenciado"));
    Anexar(no, Linha(*this, c, chave));
    if (!ValidarChaveAcessoDFe(chave))
        RegistrarAlerta(QString::fromLatin1(c.id), QString::fromLatin1(c.tag), QString::fromUtf8(c.descricao),
                        cConteudoInvalido);
    Linhas(*this, no, tabela, g, {"nItem"});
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
    TKvXmlNode* no = Grupo(*this, "gCompraGov", campos::gCompraGov(), g);
    for (int i = 0; i < g.refDFeAnt.Count(); ++i)
        Anexar(no,
               GerarCampo(TC::tcStr, "B35", "refDFeAnt", 44, 44, 1, g.refDFeAnt.Items(i).refDFeChave, "Chave do DFe"));
    return no;
}

// The same group as the NF-e's, from the other models' class.
TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCompraGovReduzido(const TgCompraGovReduzido& g)
{
    FpRedutor = g.pRedutor;
    FtpEnteGov = g.tpEnteGov;
    if (g.pRedutor <= 0)
        return nullptr;
    TKvXmlNode* no = Grupo(*this, "gCompraGov", campos::gCompraGovReduzido(), g);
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
        Anexar(no,
               GerarCampo(TC::tcStr, "BC02", "refNFe", 44, 44, 1, g.refNFe.Items(i).refDFEChave, "NFe Referenciada"));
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
    return Grupo(*this, "gPagAntecipado", campos::gPagAntecipadoProd(), g);
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSCBSSemProcJur(const TgIBSCBSSemProcJud& g)
{
    return Grupo(*this, "gIBSCBS", campos::gIBSCBSSemProcJud(), g);
}

// ---- totals

TKvXmlNode* TDFeRTCXmlWriter::Gerar_ISTot(const TISTot& g)
{
    if (g.vIS <= 0)
        return nullptr;
    return Grupo(*this, "ISTot", campos::ISTot(), g);
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_IBSCBSTot(const TIBSCBSTot& g)
{
    if (!FGerarIBSCBSTot)
        return nullptr;
    const bool comCredPres = ModelosDFe == TModelosDFe::mdfNFe || ModelosDFe == TModelosDFe::mdfNFCe;
    TKvXmlNode* no = Grupo(*this, "IBSCBSTot", campos::IBSCBSTot(), g);

    const TgIBS& ibs = g.gIBS;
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

    if (g.gEstornoCred.vIBSEstCred > 0 || g.gEstornoCred.vCBSEstCred > 0)
        Anexar(no, Gerar_gEstornoCred(g.gEstornoCred));
    return no;
}

// ---- payments linked to the operation

TKvXmlNode* TDFeRTCXmlWriter::Gerar_pgtoVinc(const TpgtoVinc& grupo, const QString& nomeGrupo, const QString& nomeItem)
{
    const int n = grupo.pgto.Count();
    if (n == 0)
        return nullptr;
    const auto tabela = campos::pgto();
    TKvXmlNode* no = CriarElemento(nomeGrupo);
    for (int i = 0; i < n; ++i) {
        const TpgtoCollectionItem& p = grupo.pgto.Items(i);
        TKvXmlNode* item = CriarElemento(nomeItem);
        item->SetAttribute(QStringLiteral("nPag"), QString::number(p.nPag));
        item->SetAttribute(QStringLiteral("idTransacao"), p.idTransacao);
        Linhas(*this, item, tabela, p, {"tpMeioPgto"});
        Anexar(item, Linha(*this, campos::Campo(tabela, "CNPJReceb"), ApenasDigitos(p.CNPJReceb)));
        Anexar(item, Linha(*this, campos::Campo(tabela, "CNPJBasePSP"), ApenasDigitos(p.CNPJBasePSP)));
        Anexar(no, item);
    }
    if (n > cMaxOcorrencias)
        RegistrarAlerta("#42", "pgto", "", cMaximoOcorrencias + QString::number(cMaxOcorrencias));
    return no;
}

} // namespace kalvo::nfe
