#include "nfe/model/KvDFeRTCXmlReader.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlBase.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeCamposReforma.h"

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

template <class T>
bool TDFeRTCXmlReader::LerLinhas(TNo no, std::span<const campos::TCampoRTC<T>> tabela, T& grupo) const
{
    if (!no)
        return false;
    struct Leitor {
        const TDFeRTCXmlReader* r;
        TNo no;
        double Decimal(const char* tag) const { return r->Decimal(no, tag); }
        int Inteiro(const char* tag) const { return r->Inteiro(no, tag); }
        QString Texto(const char* tag) const { return r->Texto(no, tag); }
    };
    campos::Ler(tabela, grupo, Leitor{this, no});
    return true;
}

// The document reader's own reform rows.
template bool TDFeRTCXmlReader::LerLinhas(TNo, std::span<const campos::TCampoRTC<TTotal>>, TTotal&) const;

// ---- item groups

void TDFeRTCXmlReader::Ler_IBSCBS(TNo ANode, TIBSCBS& grupo)
{
    if (!LerLinhas(ANode, campos::IBSCBS(), grupo))
        return;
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
    if (!LerLinhas(ANode, campos::gIBSCBS(), grupo))
        return;
    Ler_gIBSUF(No(ANode, "gIBSUF"), grupo.gIBSUF);
    Ler_gIBSMun(No(ANode, "gIBSMun"), grupo.gIBSMun);
    Ler_gCBS(No(ANode, "gCBS"), grupo.gCBS);
    Ler_gTribRegular(No(ANode, "gTribRegular"), grupo.gTribRegular);
    Ler_gTribCompraGov(No(ANode, "gTribCompraGov"), grupo.gTribCompraGov);
}

void TDFeRTCXmlReader::Ler_gIBSUF(TNo ANode, TgIBSUFValores& grupo)
{
    if (!LerLinhas(ANode, campos::gIBSUF(), grupo))
        return;
    Ler_gDif(No(ANode, "gDif"), grupo.gDif);
    Ler_gDevTrib(No(ANode, "gDevTrib"), grupo.gDevTrib);
    Ler_gRed(No(ANode, "gRed"), grupo.gRed);
}

void TDFeRTCXmlReader::Ler_gIBSMun(TNo ANode, TgIBSMunValores& grupo)
{
    if (!LerLinhas(ANode, campos::gIBSMun(), grupo))
        return;
    Ler_gDif(No(ANode, "gDif"), grupo.gDif);
    Ler_gDevTrib(No(ANode, "gDevTrib"), grupo.gDevTrib);
    Ler_gRed(No(ANode, "gRed"), grupo.gRed);
}

void TDFeRTCXmlReader::Ler_gCBS(TNo ANode, TgCBSValores& grupo)
{
    if (!LerLinhas(ANode, campos::gCBS(), grupo))
        return;
    Ler_gDif(No(ANode, "gDif"), grupo.gDif);
    Ler_gDevTrib(No(ANode, "gDevTrib"), grupo.gDevTrib);
    Ler_gRed(No(ANode, "gRed"), grupo.gRed);
    Ler_gALCZFMCBS(No(ANode, "gALCZFMCBS"), grupo.gALCZFMCBS);
}

void TDFeRTCXmlReader::Ler_gDif(TNo ANode, TgDif& grupo)
{
    LerLinhas(ANode, campos::gDif(), grupo);
}
void TDFeRTCXmlReader::Ler_gDevTrib(TNo ANode, TgDevTrib& grupo)
{
    LerLinhas(ANode, campos::gDevTrib(), grupo);
}
void TDFeRTCXmlReader::Ler_gRed(TNo ANode, TgRed& grupo)
{
    LerLinhas(ANode, campos::gRed(), grupo);
}

void TDFeRTCXmlReader::Ler_gALCZFMCBS(TNo ANode, TgALCZFMCBS& grupo)
{
    LerLinhas(ANode, campos::gALCZFMCBS(), grupo);
}

void TDFeRTCXmlReader::Ler_gTribRegular(TNo ANode, TgTribRegular& grupo)
{
    LerLinhas(ANode, campos::gTribRegular(), grupo);
}

void TDFeRTCXmlReader::Ler_gTribCompraGov(TNo ANode, TgTribCompraGov& grupo)
{
    LerLinhas(ANode, campos::gTribCompraGov(), grupo);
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
    LerLinhas(ANode, campos::gIBSCBSMono(), grupo);
}

void TDFeRTCXmlReader::Ler_gIBSMonoAdRem(TNo ANode, TgIBSMonoAdRem& grupo)
{
    Ler_gMonoPadraoIBSQtde(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenIBSQtde(No(ANode, "gMonoReten"), grupo.gMonoReten);
    Ler_gMonoRetIBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
    Ler_gpBioDiferencaIBS(No(ANode, "gpBioDiferenca"), grupo.gpBioDiferenca);
}

// The groups on value read no biofuel difference.
void TDFeRTCXmlReader::Ler_gIBSMonoAdValorem(TNo ANode, TgIBSMonoAdValorem& grupo)
{
    Ler_gMonoPadraoIBSAliq(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenIBSAliq(No(ANode, "gMonoReten"), grupo.gMonoReten);
    Ler_gMonoRetIBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
}

void TDFeRTCXmlReader::Ler_gCBSMonoAdRem(TNo ANode, TgCBSMonoAdRem& grupo)
{
    Ler_gMonoPadraoCBSQtde(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenCBSQtde(No(ANode, "gMonoReten"), grupo.gMonoReten);
    Ler_gMonoRetCBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
    Ler_gpBioDiferencaCBS(No(ANode, "gpBioDiferenca"), grupo.gpBioDiferenca);
}

void TDFeRTCXmlReader::Ler_gCBSMonoAdValorem(TNo ANode, TgCBSMonoAdValorem& grupo)
{
    Ler_gMonoPadraoCBSAliq(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenCBSAliq(No(ANode, "gMonoReten"), grupo.gMonoReten);
    Ler_gMonoRetCBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
}

void TDFeRTCXmlReader::Ler_gMonoPadraoIBSQtde(TNo ANode, TgMonoPadraoIBSQtde& grupo)
{
    LerLinhas(ANode, campos::gMonoPadraoIBSQtde(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetenIBSQtde(TNo ANode, TgMonoRetenIBSQtde& grupo)
{
    LerLinhas(ANode, campos::gMonoRetenIBSQtde(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetIBS(TNo ANode, TgMonoRetIBS& grupo)
{
    LerLinhas(ANode, campos::gMonoRetIBS(), grupo);
}

void TDFeRTCXmlReader::Ler_gpBioDiferencaIBS(TNo ANode, TgpBioDiferencaIBS& grupo)
{
    LerLinhas(ANode, campos::gpBioDiferencaIBS(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoPadraoIBSAliq(TNo ANode, TgMonoPadraoIBSAliq& grupo)
{
    LerLinhas(ANode, campos::gMonoPadraoIBSAliq(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetenIBSAliq(TNo ANode, TgMonoRetenIBSAliq& grupo)
{
    LerLinhas(ANode, campos::gMonoRetenIBSAliq(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoPadraoCBSQtde(TNo ANode, TgMonoPadraoCBSQtde& grupo)
{
    LerLinhas(ANode, campos::gMonoPadraoCBSQtde(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetenCBSQtde(TNo ANode, TgMonoRetenCBSQtde& grupo)
{
    LerLinhas(ANode, campos::gMonoRetenCBSQtde(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetCBS(TNo ANode, TgMonoRetCBS& grupo)
{
    LerLinhas(ANode, campos::gMonoRetCBS(), grupo);
}

void TDFeRTCXmlReader::Ler_gpBioDiferencaCBS(TNo ANode, TgpBioDiferencaCBS& grupo)
{
    LerLinhas(ANode, campos::gpBioDiferencaCBS(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoPadraoCBSAliq(TNo ANode, TgMonoPadraoCBSAliq& grupo)
{
    LerLinhas(ANode, campos::gMonoPadraoCBSAliq(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetenCBSAliq(TNo ANode, TgMonoRetenCBSAliq& grupo)
{
    LerLinhas(ANode, campos::gMonoRetenCBSAliq(), grupo);
}

// ---- credits, transfers and adjustments

void TDFeRTCXmlReader::Ler_gTransfCred(TNo ANode, TgTransfCred& grupo)
{
    LerLinhas(ANode, campos::gTransfCred(), grupo);
}

void TDFeRTCXmlReader::Ler_gAjusteCompet(TNo ANode, TgAjusteCompet& grupo)
{
    LerLinhas(ANode, campos::gAjusteCompet(), grupo);
}

void TDFeRTCXmlReader::Ler_gEstornoCred(TNo ANode, TgEstornoCred& grupo)
{
    LerLinhas(ANode, campos::gEstornoCred(), grupo);
}

void TDFeRTCXmlReader::Ler_gCredPresOper(TNo ANode, TgCredPresOper& grupo)
{
    if (!LerLinhas(ANode, campos::gCredPresOper(), grupo))
        return;
    Ler_gIBSCredPres(No(ANode, "gIBSCredPres"), grupo.gIBSCredPres);
    Ler_gCBSCredPres(No(ANode, "gCBSCredPres"), grupo.gCBSCredPres);
}

void TDFeRTCXmlReader::Ler_gIBSCredPres(TNo ANode, TgIBSCBSCredPres& grupo)
{
    LerLinhas(ANode, campos::gIBSCBSCredPres(), grupo);
}

void TDFeRTCXmlReader::Ler_gCBSCredPres(TNo ANode, TgIBSCBSCredPres& grupo)
{
    LerLinhas(ANode, campos::gIBSCBSCredPres(), grupo);
}

void TDFeRTCXmlReader::Ler_gCredPresIBSZFM(TNo ANode, TCredPresIBSZFM& grupo)
{
    LerLinhas(ANode, campos::gCredPresIBSZFM(), grupo);
}

void TDFeRTCXmlReader::Ler_ISel(TNo ANode, TgIS& grupo)
{
    LerLinhas(ANode, campos::IS(), grupo);
}

void TDFeRTCXmlReader::Ler_DFeReferenciado(TNo ANode, TDFeReferenciado& grupo)
{
    LerLinhas(ANode, campos::DFeReferenciado(), grupo);
}

// ---- identification groups and linked payments

void TDFeRTCXmlReader::Ler_gCompraGov(TNo ANode, TgCompraGov& grupo)
{
    if (!LerLinhas(ANode, campos::gCompraGov(), grupo))
        return;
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

// The number and the transaction are attributes of the payment.
void TDFeRTCXmlReader::Ler_pgto(TNo ANode, TpgtoCollectionItem& item)
{
    if (!ANode)
        return;
    item.nPag = InteiroEstrito(Atributo(ANode, "nPag"));
    item.idTransacao = Atributo(ANode, "idTransacao");
    LerLinhas(ANode, campos::pgto(), item);
}

// ---- totals

void TDFeRTCXmlReader::Ler_IBSCBSTot(TNo ANode, TIBSCBSTot& grupo)
{
    if (!LerLinhas(ANode, campos::IBSCBSTot(), grupo))
        return;
    Ler_gIBSTot(No(ANode, "gIBS"), grupo.gIBS);
    Ler_gCBSTot(No(ANode, "gCBS"), grupo.gCBS);
    Ler_gMonoTot(No(ANode, "gMono"), grupo.gMono);
    Ler_gEstornoCredTot(No(ANode, "gEstornoCred"), grupo.gEstornoCred);
}

void TDFeRTCXmlReader::Ler_gIBSTot(TNo ANode, TgIBS& grupo)
{
    if (!LerLinhas(ANode, campos::gIBSTot(), grupo))
        return;
    Ler_gIBSUFTot(No(ANode, "gIBSUF"), grupo.gIBSUFTot);
    Ler_gIBSMunTot(No(ANode, "gIBSMun"), grupo.gIBSMunTot);
}

void TDFeRTCXmlReader::Ler_gIBSUFTot(TNo ANode, TgIBSUFTot& grupo)
{
    LerLinhas(ANode, campos::gIBSUFTot(), grupo);
}
void TDFeRTCXmlReader::Ler_gIBSMunTot(TNo ANode, TgIBSMunTot& grupo)
{
    LerLinhas(ANode, campos::gIBSMunTot(), grupo);
}
void TDFeRTCXmlReader::Ler_gCBSTot(TNo ANode, TgCBS& grupo)
{
    LerLinhas(ANode, campos::gCBSTot(), grupo);
}
void TDFeRTCXmlReader::Ler_gMonoTot(TNo ANode, TgMono& grupo)
{
    LerLinhas(ANode, campos::gMonoTot(), grupo);
}

void TDFeRTCXmlReader::Ler_gEstornoCredTot(TNo ANode, TgEstornoCred& grupo)
{
    LerLinhas(ANode, campos::gEstornoCred(), grupo);
}

void TDFeRTCXmlReader::Ler_ISTot(TNo ANode, TISTot& grupo)
{
    LerLinhas(ANode, campos::ISTot(), grupo);
}

// ---- groups of the other document models

void TDFeRTCXmlReader::Ler_gCompraGovReduzido(TNo ANode, TgCompraGovReduzido& grupo)
{
    if (!LerLinhas(ANode, campos::gCompraGovReduzido(), grupo))
        return;
    grupo.refDFe.Clear();
    for (TNo ref : Nos(ANode, "refDFeAnt"))
        grupo.refDFe.New().refDFeAnt = ObterConteudo(ref, TC::tcStr).toString();
}

void TDFeRTCXmlReader::Ler_gPagAntecipadoIde(TNo ANode, TgPagAntecipado& grupo)
{
    if (!ANode)
        return;
    for (TNo ref : Nos(ANode, "chDFePagAnt"))
        grupo.refNFe.New().refDFEChave = ObterConteudo(ref, TC::tcStr).toString();
}

void TDFeRTCXmlReader::Ler_gPagAntecipadoProd(TNo ANode, TgPagAntecipadoProd& grupo)
{
    LerLinhas(ANode, campos::gPagAntecipadoProd(), grupo);
}

void TDFeRTCXmlReader::Ler_gIBSCBSSemProcJur(TNo ANode, TgIBSCBSSemProcJud& grupo)
{
    LerLinhas(ANode, campos::gIBSCBSSemProcJud(), grupo);
}

} // namespace kalvo::nfe
