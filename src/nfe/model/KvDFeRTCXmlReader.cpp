#include "nfe/model/KvDFeRTCXmlReader.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlBase.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvDFeRTCClasses.h"

#include <cmath>

namespace kalvo::nfe {

using TC = TKvTipoCampo;

// ---- reading helpers

TDFeRTCXmlReader::TNo TDFeRTCXmlReader::No(TNo pai, const char* nome)
{
    return pai ? pai->Childrens().FindAnyNs(QString::fromLatin1(nome)) : nullptr;
}

std::vector<TKvXmlNode*> TDFeRTCXmlReader::Nos(TNo pai, const char* nome)
{
    return pai ? pai->Childrens().FindAllAnyNs(QString::fromLatin1(nome)) : std::vector<TKvXmlNode*>{};
}

QString TDFeRTCXmlReader::Texto(TNo pai, const char* nome) const
{
    return ObterConteudo(No(pai, nome), TC::tcStr).toString();
}

int TDFeRTCXmlReader::Inteiro(TNo pai, const char* nome) const
{
    return ObterConteudo(No(pai, nome), TC::tcInt).toInt();
}

double TDFeRTCXmlReader::Decimal(TNo pai, const char* nome) const
{
    // "nan" and "inf" are no amounts: unreadable, so 0.
    const double v = ObterConteudo(No(pai, nome), TC::tcDe10).toDouble();
    return std::isfinite(v) ? v : 0;
}

Currency TDFeRTCXmlReader::Valor(TNo pai, const char* nome) const
{
    return Currency::FromDouble(Decimal(pai, nome));
}

QDate TDFeRTCXmlReader::Data(TNo pai, const char* nome) const
{
    return ObterConteudo(No(pai, nome), TC::tcDat).toDateTime().date();
}

QDateTime TDFeRTCXmlReader::DataHora(TNo pai, const char* nome) const
{
    return ObterConteudo(No(pai, nome), TC::tcDatHor).toDateTime();
}

QTime TDFeRTCXmlReader::Hora(TNo pai, const char* nome) const
{
    return ObterConteudo(No(pai, nome), TC::tcHor).toTime();
}

QString TDFeRTCXmlReader::Atributo(TNo no, const char* nome)
{
    return no ? ObterConteudoAtributo(no->Attributes().Items(QString::fromLatin1(nome))) : QString();
}

int TDFeRTCXmlReader::InteiroEstrito(const QString& texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" não é um número inteiro válido.").arg(texto));
    return v;
}

QDate TDFeRTCXmlReader::MesCompetencia(const QString& texto)
{
    const QString t = texto.trimmed() + QStringLiteral("-01");
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw Exception(QStringLiteral("\"%1\" não é uma data válida.").arg(texto.trimmed()));
    return d;
}

// ---- item groups

void TDFeRTCXmlReader::Ler_IBSCBS(TNo ANode, TIBSCBS& grupo)
{
    if (!ANode)
        return;
    grupo.CST = CodigoParaCSTIBSCBS(Texto(ANode, "CST"));
    grupo.cClassTrib = Texto(ANode, "cClassTrib");
    grupo.indDoacao = CodigoParaIndicadorEx(Texto(ANode, "indDoacao"));
    // Whatever sub-groups the document holds are read, whatever the CST says.
    Ler_gIBSCBS(No(ANode, "gIBSCBS"), grupo.gIBSCBS);
    Ler_gIBSCBSMono(No(ANode, "gIBSCBSMono"), grupo.gIBSCBSMono);
    Ler_gTransfCred(No(ANode, "gTransfCred"), grupo.gTransfCred);
    Ler_gAjusteCompet(No(ANode, "gAjusteCompet"), grupo.gAjusteCompet);
    Ler_gEstornoCred(No(ANode, "gEstornoCred"), grupo.gEstornoCred);
    Ler_gCredPresOper(No(ANode, "gCredPresOper"), grupo.gCredPresOper);
    Ler_gCredPresIBSZFM(No(ANode, "gCredPresIBSZFM"), grupo.gCredPresIBSZFM);
}

void TDFeRTCXmlReader::Ler_gIBSCBS(TNo ANode, TgIBSCBS& grupo)
{
    if (!ANode)
        return;
    grupo.vOperacIndiv = Decimal(ANode, "vOperacIndiv");
    grupo.vTornaIndiv = Decimal(ANode, "vTornaIndiv");
    grupo.vRedAjusteIndiv = Decimal(ANode, "vRedAjusteIndiv");
    grupo.vRedSocialIndiv = Decimal(ANode, "vRedSocialIndiv");
    grupo.vBC = Decimal(ANode, "vBC");
    grupo.vIBS = Decimal(ANode, "vIBS");
    Ler_gIBSUF(No(ANode, "gIBSUF"), grupo.gIBSUF);
    Ler_gIBSMun(No(ANode, "gIBSMun"), grupo.gIBSMun);
    Ler_gCBS(No(ANode, "gCBS"), grupo.gCBS);
    Ler_gTribRegular(No(ANode, "gTribRegular"), grupo.gTribRegular);
    Ler_gTribCompraGov(No(ANode, "gTribCompraGov"), grupo.gTribCompraGov);
}

void TDFeRTCXmlReader::Ler_gIBSUF(TNo ANode, TgIBSUFValores& grupo)
{
    if (!ANode)
        return;
    grupo.pIBSUF = Decimal(ANode, "pIBSUF");
    Ler_gDif(No(ANode, "gDif"), grupo.gDif);
    Ler_gDevTrib(No(ANode, "gDevTrib"), grupo.gDevTrib);
    Ler_gRed(No(ANode, "gRed"), grupo.gRed);
    grupo.vIBSUF = Decimal(ANode, "vIBSUF");
}

void TDFeRTCXmlReader::Ler_gIBSMun(TNo ANode, TgIBSMunValores& grupo)
{
    if (!ANode)
        return;
    grupo.pIBSMun = Decimal(ANode, "pIBSMun");
    Ler_gDif(No(ANode, "gDif"), grupo.gDif);
    Ler_gDevTrib(No(ANode, "gDevTrib"), grupo.gDevTrib);
    Ler_gRed(No(ANode, "gRed"), grupo.gRed);
    grupo.vIBSMun = Decimal(ANode, "vIBSMun");
}

void TDFeRTCXmlReader::Ler_gCBS(TNo ANode, TgCBSValores& grupo)
{
    if (!ANode)
        return;
    grupo.pCBS = Decimal(ANode, "pCBS");
    Ler_gDif(No(ANode, "gDif"), grupo.gDif);
    Ler_gDevTrib(No(ANode, "gDevTrib"), grupo.gDevTrib);
    Ler_gRed(No(ANode, "gRed"), grupo.gRed);
    Ler_gALCZFMCBS(No(ANode, "gALCZFMCBS"), grupo.gALCZFMCBS);
    grupo.vCBS = Decimal(ANode, "vCBS");
}

void TDFeRTCXmlReader::Ler_gDif(TNo ANode, TgDif& grupo)
{
    if (!ANode)
        return;
    grupo.pDif = Decimal(ANode, "pDif");
    grupo.vDif = Decimal(ANode, "vDif");
}

void TDFeRTCXmlReader::Ler_gDevTrib(TNo ANode, TgDevTrib& grupo)
{
    if (!ANode)
        return;
    grupo.pDevTrib = Decimal(ANode, "pDevTrib");
    grupo.vDevTrib = Decimal(ANode, "vDevTrib");
}

void TDFeRTCXmlReader::Ler_gRed(TNo ANode, TgRed& grupo)
{
    if (!ANode)
        return;
    grupo.pRedAliq = Decimal(ANode, "pRedAliq");
    grupo.pAliqEfet = Decimal(ANode, "pAliqEfet");
}

void TDFeRTCXmlReader::Ler_gALCZFMCBS(TNo ANode, TgALCZFMCBS& grupo)
{
    if (!ANode)
        return;
    const QString tipo = Texto(ANode, "tpALCZFMCBS");
    if (!tipo.isEmpty())
        grupo.tpALCZFMCBS = CodigoParaTpALCZFMCBS(tipo);
    grupo.nProcSuframa = Texto(ANode, "nProcSuframa");
    grupo.pAliqEfetRegCBS = Decimal(ANode, "pAliqEfetRegCBS");
    grupo.vTribRegCBS = Decimal(ANode, "vTribRegCBS");
}

void TDFeRTCXmlReader::Ler_gTribRegular(TNo ANode, TgTribRegular& grupo)
{
    if (!ANode)
        return;
    grupo.CSTReg = CodigoParaCSTIBSCBS(Texto(ANode, "CSTReg"));
    grupo.cClassTribReg = Texto(ANode, "cClassTribReg");
    grupo.pAliqEfetRegIBSUF = Decimal(ANode, "pAliqEfetRegIBSUF");
    grupo.vTribRegIBSUF = Decimal(ANode, "vTribRegIBSUF");
    grupo.pAliqEfetRegIBSMun = Decimal(ANode, "pAliqEfetRegIBSMun");
    grupo.vTribRegIBSMun = Decimal(ANode, "vTribRegIBSMun");
    grupo.pAliqEfetRegCBS = Decimal(ANode, "pAliqEfetRegCBS");
    grupo.vTribRegCBS = Decimal(ANode, "vTribRegCBS");
}

void TDFeRTCXmlReader::Ler_gTribCompraGov(TNo ANode, TgTribCompraGov& grupo)
{
    if (!ANode)
        return;
    grupo.pAliqIBSUF = Decimal(ANode, "pAliqIBSUF");
    grupo.vTribIBSUF = Decimal(ANode, "vTribIBSUF");
    grupo.pAliqIBSMun = Decimal(ANode, "pAliqIBSMun");
    grupo.vTribIBSMun = Decimal(ANode, "vTribIBSMun");
    grupo.pAliqCBS = Decimal(ANode, "pAliqCBS");
    grupo.vTribCBS = Decimal(ANode, "vTribCBS");
}

// ---- single-phase fuel groups: the sub-group decides the class of the repeated names

void TDFeRTCXmlReader::Ler_gIBSCBSMono(TNo ANode, TgIBSCBSMono& grupo)
{
    if (!ANode)
        return;
    Ler_gIBSMonoAdRem(No(ANode, "gIBSMonoAdRem"), grupo.gIBSMonoAdRem);
    Ler_gIBSMonoAdValorem(No(ANode, "gIBSMonoAdValorem"), grupo.gIBSMonoAdValorem);
    Ler_gCBSMonoAdRem(No(ANode, "gCBSMonoAdRem"), grupo.gCBSMonoAdRem);
    Ler_gCBSMonoAdValorem(No(ANode, "gCBSMonoAdValorem"), grupo.gCBSMonoAdValorem);
    grupo.vTotIBSMonoItem = Decimal(ANode, "vTotIBSMonoItem");
    grupo.vTotCBSMonoItem = Decimal(ANode, "vTotCBSMonoItem");
}

void TDFeRTCXmlReader::Ler_gIBSMonoAdRem(TNo ANode, TgIBSMonoAdRem& grupo)
{
    if (!ANode)
        return;
    Ler_gMonoPadraoIBSQtde(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenIBSQtde(No(ANode, "gMonoReten"), grupo.gMonoReten);
    Ler_gMonoRetIBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
    Ler_gpBioDiferencaIBS(No(ANode, "gpBioDiferenca"), grupo.gpBioDiferenca);
}

void TDFeRTCXmlReader::Ler_gIBSMonoAdValorem(TNo ANode, TgIBSMonoAdValorem& grupo)
{
    if (!ANode)
        return;
    Ler_gMonoPadraoIBSAliq(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenIBSAliq(No(ANode, "gMonoReten"), grupo.gMonoReten);
    Ler_gMonoRetIBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
}

void TDFeRTCXmlReader::Ler_gCBSMonoAdRem(TNo ANode, TgCBSMonoAdRem& grupo)
{
    if (!ANode)
        return;
    Ler_gMonoPadraoCBSQtde(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenCBSQtde(No(ANode, "gMonoReten"), grupo.gMonoReten);
    Ler_gMonoRetCBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
    Ler_gpBioDiferencaCBS(No(ANode, "gpBioDiferenca"), grupo.gpBioDiferenca);
}

void TDFeRTCXmlReader::Ler_gCBSMonoAdValorem(TNo ANode, TgCBSMonoAdValorem& grupo)
{
    if (!ANode)
        return;
    Ler_gMonoPadraoCBSAliq(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenCBSAliq(No(ANode, "gMonoReten"), grupo.gMonoReten);
    Ler_gMonoRetCBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
}

void TDFeRTCXmlReader::Ler_gMonoPadraoIBSQtde(TNo ANode, TgMonoPadraoIBSQtde& grupo)
{
    if (!ANode)
        return;
    grupo.qBCMono = Decimal(ANode, "qBCMono");
    grupo.adRemIBS = Decimal(ANode, "adRemIBS");
    grupo.vIBSMono = Decimal(ANode, "vIBSMono");
}

void TDFeRTCXmlReader::Ler_gMonoRetenIBSQtde(TNo ANode, TgMonoRetenIBSQtde& grupo)
{
    if (!ANode)
        return;
    grupo.qBCMonoReten = Decimal(ANode, "qBCMonoReten");
    grupo.adRemIBSReten = Decimal(ANode, "adRemIBSReten");
    grupo.vIBSMonoReten = Decimal(ANode, "vIBSMonoReten");
}

void TDFeRTCXmlReader::Ler_gMonoRetIBS(TNo ANode, TgMonoRetIBS& grupo)
{
    if (!ANode)
        return;
    grupo.vIBSMonoRet = Decimal(ANode, "vIBSMonoRet");
}

void TDFeRTCXmlReader::Ler_gpBioDiferencaIBS(TNo ANode, TgpBioDiferencaIBS& grupo)
{
    if (!ANode)
        return;
    grupo.qBCBioComb = Decimal(ANode, "qBCBioComb");
    grupo.vIBSDiferenca = Decimal(ANode, "vIBSDiferenca");
}

void TDFeRTCXmlReader::Ler_gMonoPadraoIBSAliq(TNo ANode, TgMonoPadraoIBSAliq& grupo)
{
    if (!ANode)
        return;
    grupo.vBCMono = Decimal(ANode, "vBCMono");
    grupo.pAliqMonoUF = Decimal(ANode, "pAliqMonoUF");
    grupo.vIBSMonoUF = Decimal(ANode, "vIBSMonoUF");
    grupo.pAliqMonoMun = Decimal(ANode, "pAliqMonoMun");
    grupo.vIBSMonoMun = Decimal(ANode, "vIBSMonoMun");
    grupo.vIBSMono = Decimal(ANode, "vIBSMono");
}

void TDFeRTCXmlReader::Ler_gMonoRetenIBSAliq(TNo ANode, TgMonoRetenIBSAliq& grupo)
{
    if (!ANode)
        return;
    grupo.vBCMonoReten = Decimal(ANode, "vBCMonoReten");
    grupo.pAliqMonoReten = Decimal(ANode, "pAliqMonoReten");
    grupo.vIBSMonoReten = Decimal(ANode, "vIBSMonoReten");
}

void TDFeRTCXmlReader::Ler_gMonoPadraoCBSQtde(TNo ANode, TgMonoPadraoCBSQtde& grupo)
{
    if (!ANode)
        return;
    grupo.qBCMono = Decimal(ANode, "qBCMono");
    grupo.adRemCBS = Decimal(ANode, "adRemCBS");
    grupo.vCBSMono = Decimal(ANode, "vCBSMono");
}

void TDFeRTCXmlReader::Ler_gMonoRetenCBSQtde(TNo ANode, TgMonoRetenCBSQtde& grupo)
{
    if (!ANode)
        return;
    grupo.qBCMonoReten = Decimal(ANode, "qBCMonoReten");
    grupo.adRemCBSReten = Decimal(ANode, "adRemCBSReten");
    grupo.vCBSMonoReten = Decimal(ANode, "vCBSMonoReten");
}

void TDFeRTCXmlReader::Ler_gMonoRetCBS(TNo ANode, TgMonoRetCBS& grupo)
{
    if (!ANode)
        return;
    grupo.vCBSMonoRet = Decimal(ANode, "vCBSMonoRet");
}

void TDFeRTCXmlReader::Ler_gpBioDiferencaCBS(TNo ANode, TgpBioDiferencaCBS& grupo)
{
    if (!ANode)
        return;
    grupo.qBCBioComb = Decimal(ANode, "qBCBioComb");
    grupo.vCBSDiferenca = Decimal(ANode, "vCBSDiferenca");
}

void TDFeRTCXmlReader::Ler_gMonoPadraoCBSAliq(TNo ANode, TgMonoPadraoCBSAliq& grupo)
{
    if (!ANode)
        return;
    grupo.vBCMono = Decimal(ANode, "vBCMono");
    grupo.pAliqMonoCBS = Decimal(ANode, "pAliqMonoCBS");
    grupo.vCBSMono = Decimal(ANode, "vCBSMono");
}

void TDFeRTCXmlReader::Ler_gMonoRetenCBSAliq(TNo ANode, TgMonoRetenCBSAliq& grupo)
{
    if (!ANode)
        return;
    grupo.vBCMonoReten = Decimal(ANode, "vBCMonoReten");
    grupo.pAliqMonoReten = Decimal(ANode, "pAliqMonoReten");
    grupo.vCBSMonoReten = Decimal(ANode, "vCBSMonoReten");
}

// ---- credits, transfers and adjustments

void TDFeRTCXmlReader::Ler_gTransfCred(TNo ANode, TgTransfCred& grupo)
{
    if (!ANode)
        return;
    grupo.vIBS = Decimal(ANode, "vIBS");
    grupo.vCBS = Decimal(ANode, "vCBS");
}

void TDFeRTCXmlReader::Ler_gAjusteCompet(TNo ANode, TgAjusteCompet& grupo)
{
    if (!ANode)
        return;
    grupo.competApur = MesCompetencia(Texto(ANode, "competApur"));
    grupo.vIBS = Decimal(ANode, "vIBS");
    grupo.vCBS = Decimal(ANode, "vCBS");
}

void TDFeRTCXmlReader::Ler_gEstornoCred(TNo ANode, TgEstornoCred& grupo)
{
    if (!ANode)
        return;
    grupo.vIBSEstCred = Decimal(ANode, "vIBSEstCred");
    grupo.vCBSEstCred = Decimal(ANode, "vCBSEstCred");
}

void TDFeRTCXmlReader::Ler_gCredPresOper(TNo ANode, TgCredPresOper& grupo)
{
    if (!ANode)
        return;
    grupo.vBCCredPres = Decimal(ANode, "vBCCredPres");
    grupo.cCredPres = CodigoParaCCredPres(Texto(ANode, "cCredPres"));
    Ler_gIBSCredPres(No(ANode, "gIBSCredPres"), grupo.gIBSCredPres);
    Ler_gCBSCredPres(No(ANode, "gCBSCredPres"), grupo.gCBSCredPres);
}

void TDFeRTCXmlReader::Ler_gIBSCredPres(TNo ANode, TgIBSCBSCredPres& grupo)
{
    if (!ANode)
        return;
    grupo.pCredPres = Decimal(ANode, "pCredPres");
    grupo.vCredPres = Decimal(ANode, "vCredPres");
    grupo.vCredPresCondSus = Decimal(ANode, "vCredPresCondSus");
}

void TDFeRTCXmlReader::Ler_gCBSCredPres(TNo ANode, TgIBSCBSCredPres& grupo)
{
    Ler_gIBSCredPres(ANode, grupo);
}

void TDFeRTCXmlReader::Ler_gCredPresIBSZFM(TNo ANode, TCredPresIBSZFM& grupo)
{
    if (!ANode)
        return;
    grupo.competApur = MesCompetencia(Texto(ANode, "competApur"));
    grupo.tpCredPresIBSZFM = CodigoParaTpCredPresIBSZFM(Texto(ANode, "tpCredPresIBSZFM"));
    grupo.vCredPresIBSZFM = Decimal(ANode, "vCredPresIBSZFM");
}

void TDFeRTCXmlReader::Ler_ISel(TNo ANode, TgIS& grupo)
{
    if (!ANode)
        return;
    grupo.CSTIS = Texto(ANode, "CSTIS");
    grupo.cClassTribIS = Texto(ANode, "cClassTribIS");
    grupo.vBCIS = Decimal(ANode, "vBCIS");
    grupo.pIS = Decimal(ANode, "pIS");
    grupo.adRemIS = Decimal(ANode, "adRemIS");
    grupo.uTrib = Texto(ANode, "uTrib");
    grupo.qTrib = Decimal(ANode, "qTrib");
    grupo.vIS = Decimal(ANode, "vIS");
}

void TDFeRTCXmlReader::Ler_DFeReferenciado(TNo ANode, TDFeReferenciado& grupo)
{
    if (!ANode)
        return;
    grupo.chaveAcesso = Texto(ANode, "chaveAcesso");
    grupo.nItem = Inteiro(ANode, "nItem");
}

// ---- identification groups and linked payments

void TDFeRTCXmlReader::Ler_gCompraGov(TNo ANode, TgCompraGov& grupo)
{
    if (!ANode)
        return;
    grupo.tpEnteGov = CodigoParaTpEnteGov(Texto(ANode, "tpEnteGov"));
    grupo.pRedutor = Decimal(ANode, "pRedutor");
    grupo.tpOperGov = CodigoParaTpOperGov(Texto(ANode, "tpOperGov"));
    grupo.refDFeAnt.Clear();
    for (TNo ref : Nos(ANode, "refDFeAnt"))
        grupo.refDFeAnt.New().refDFeChave = ObterConteudo(ref, TC::tcStr).toString();
}

void TDFeRTCXmlReader::Ler_gPagAntecipado(TNo ANode, TgPagAntecipado& grupo)
{
    if (!ANode)
        return;
    for (TNo ref : Nos(ANode, "refNFe"))
        grupo.refNFe.New().refDFEChave = ObterConteudo(ref, TC::tcStr).toString();
}

void TDFeRTCXmlReader::Ler_pgtoVinc(TNo ANode, TpgtoVinc& grupo)
{
    if (!ANode)
        return;
    std::vector<TKvXmlNode*> pagamentos = Nos(ANode, "pgto");
    if (pagamentos.empty())
        pagamentos = Nos(ANode, "gPgto");
    for (TNo p : pagamentos)
        Ler_pgto(p, grupo.pgto.New());
}

void TDFeRTCXmlReader::Ler_pgto(TNo ANode, TpgtoCollectionItem& item)
{
    if (!ANode)
        return;
    item.nPag = InteiroEstrito(Atributo(ANode, "nPag"));
    item.idTransacao = Atributo(ANode, "idTransacao");
    item.tpMeioPgto = Texto(ANode, "tpMeioPgto");
    item.CNPJReceb = Texto(ANode, "CNPJReceb");
    item.CNPJBasePSP = Texto(ANode, "CNPJBasePSP");
}

// ---- totals

void TDFeRTCXmlReader::Ler_IBSCBSTot(TNo ANode, TIBSCBSTot& grupo)
{
    if (!ANode)
        return;
    grupo.vBCIBSCBS = Decimal(ANode, "vBCIBSCBS");
    Ler_gIBSTot(No(ANode, "gIBS"), grupo.gIBS);
    Ler_gCBSTot(No(ANode, "gCBS"), grupo.gCBS);
    Ler_gMonoTot(No(ANode, "gMono"), grupo.gMono);
    Ler_gEstornoCredTot(No(ANode, "gEstornoCred"), grupo.gEstornoCred);
}

void TDFeRTCXmlReader::Ler_gIBSTot(TNo ANode, TgIBS& grupo)
{
    if (!ANode)
        return;
    Ler_gIBSUFTot(No(ANode, "gIBSUF"), grupo.gIBSUFTot);
    Ler_gIBSMunTot(No(ANode, "gIBSMun"), grupo.gIBSMunTot);
    grupo.vIBS = Decimal(ANode, "vIBS");
    grupo.vCredPres = Decimal(ANode, "vCredPres");
    grupo.vCredPresCondSus = Decimal(ANode, "vCredPresCondSus");
}

void TDFeRTCXmlReader::Ler_gIBSUFTot(TNo ANode, TgIBSUFTot& grupo)
{
    if (!ANode)
        return;
    grupo.vDif = Decimal(ANode, "vDif");
    grupo.vDevTrib = Decimal(ANode, "vDevTrib");
    grupo.vIBSUF = Decimal(ANode, "vIBSUF");
}

void TDFeRTCXmlReader::Ler_gIBSMunTot(TNo ANode, TgIBSMunTot& grupo)
{
    if (!ANode)
        return;
    grupo.vDif = Decimal(ANode, "vDif");
    grupo.vDevTrib = Decimal(ANode, "vDevTrib");
    grupo.vIBSMun = Decimal(ANode, "vIBSMun");
}

void TDFeRTCXmlReader::Ler_gCBSTot(TNo ANode, TgCBS& grupo)
{
    if (!ANode)
        return;
    grupo.vDif = Decimal(ANode, "vDif");
    grupo.vDevTrib = Decimal(ANode, "vDevTrib");
    grupo.vCBS = Decimal(ANode, "vCBS");
    grupo.vCredPres = Decimal(ANode, "vCredPres");
    grupo.vCredPresCondSus = Decimal(ANode, "vCredPresCondSus");
}

void TDFeRTCXmlReader::Ler_gMonoTot(TNo ANode, TgMono& grupo)
{
    if (!ANode)
        return;
    grupo.vIBSMono = Decimal(ANode, "vIBSMono");
    grupo.vCBSMono = Decimal(ANode, "vCBSMono");
    grupo.vIBSMonoReten = Decimal(ANode, "vIBSMonoReten");
    grupo.vCBSMonoReten = Decimal(ANode, "vCBSMonoReten");
    grupo.vIBSMonoRet = Decimal(ANode, "vIBSMonoRet");
    grupo.vCBSMonoRet = Decimal(ANode, "vCBSMonoRet");
}

void TDFeRTCXmlReader::Ler_gEstornoCredTot(TNo ANode, TgEstornoCred& grupo)
{
    Ler_gEstornoCred(ANode, grupo);
}

void TDFeRTCXmlReader::Ler_ISTot(TNo ANode, TISTot& grupo)
{
    if (!ANode)
        return;
    grupo.vIS = Decimal(ANode, "vIS");
}

} // namespace kalvo::nfe
