#pragma once

// The reader of the tax-reform (IBS, CBS, IS) groups, base of the fiscal document readers. Each
// Ler_ operation fills the model object it is given from the group's node and does nothing
// without a node. Nodes are found among the direct children by local name, whatever prefix.

#include "base/Currency.h"
#include "dfe/xml/KvXmlReader.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <span>
#include <vector>

namespace kalvo::nfe {

struct TIBSCBS;
struct TgIBSCBS;
struct TgIBSUFValores;
struct TgIBSMunValores;
struct TgCBSValores;
struct TgDif;
struct TgDevTrib;
struct TgRed;
struct TgALCZFMCBS;
struct TgTribRegular;
struct TgTribCompraGov;
struct TgIBSCBSMono;
struct TgIBSMonoAdRem;
struct TgCBSMonoAdRem;
struct TgIBSMonoAdValorem;
struct TgCBSMonoAdValorem;
struct TgMonoPadraoIBSQtde;
struct TgMonoRetenIBSQtde;
struct TgMonoRetIBS;
struct TgpBioDiferencaIBS;
struct TgMonoPadraoIBSAliq;
struct TgMonoRetenIBSAliq;
struct TgMonoPadraoCBSQtde;
struct TgMonoRetenCBSQtde;
struct TgMonoRetCBS;
struct TgpBioDiferencaCBS;
struct TgMonoPadraoCBSAliq;
struct TgMonoRetenCBSAliq;
struct TgTransfCred;
struct TgAjusteCompet;
struct TgEstornoCred;
struct TgCredPresOper;
struct TgIBSCBSCredPres;
struct TCredPresIBSZFM;
struct TgIS;
struct TDFeReferenciado;
struct TgCompraGov;
struct TgPagAntecipado;
struct TpgtoVinc;
struct TpgtoCollectionItem;
struct TIBSCBSTot;
struct TgIBS;
struct TgIBSUFTot;
struct TgIBSMunTot;
struct TgCBS;
struct TgMono;
struct TISTot;
struct TgCompraGovReduzido;
struct TgPagAntecipadoProd;
struct TgIBSCBSSemProcJud;

namespace campos {
template <class T>
struct TCampoRTC;
}

class TDFeRTCXmlReader : public TKvXmlReader {
public:
    using TNo = const TKvXmlNode*;

    void Ler_IBSCBS(TNo ANode, TIBSCBS& grupo);
    void Ler_gIBSCBS(TNo ANode, TgIBSCBS& grupo);
    void Ler_gIBSUF(TNo ANode, TgIBSUFValores& grupo);
    void Ler_gIBSMun(TNo ANode, TgIBSMunValores& grupo);
    void Ler_gCBS(TNo ANode, TgCBSValores& grupo);
    void Ler_gDif(TNo ANode, TgDif& grupo);
    void Ler_gDevTrib(TNo ANode, TgDevTrib& grupo);
    void Ler_gRed(TNo ANode, TgRed& grupo);
    void Ler_gALCZFMCBS(TNo ANode, TgALCZFMCBS& grupo);
    void Ler_gTribRegular(TNo ANode, TgTribRegular& grupo);
    void Ler_gTribCompraGov(TNo ANode, TgTribCompraGov& grupo);
    void Ler_gIBSCBSMono(TNo ANode, TgIBSCBSMono& grupo);
    void Ler_gIBSMonoAdRem(TNo ANode, TgIBSMonoAdRem& grupo);
    void Ler_gCBSMonoAdRem(TNo ANode, TgCBSMonoAdRem& grupo);
    void Ler_gIBSMonoAdValorem(TNo ANode, TgIBSMonoAdValorem& grupo);
    void Ler_gCBSMonoAdValorem(TNo ANode, TgCBSMonoAdValorem& grupo);
    void Ler_gMonoPadraoIBSQtde(TNo ANode, TgMonoPadraoIBSQtde& grupo);
    void Ler_gMonoRetenIBSQtde(TNo ANode, TgMonoRetenIBSQtde& grupo);
    void Ler_gMonoRetIBS(TNo ANode, TgMonoRetIBS& grupo);
    void Ler_gpBioDiferencaIBS(TNo ANode, TgpBioDiferencaIBS& grupo);
    void Ler_gMonoPadraoIBSAliq(TNo ANode, TgMonoPadraoIBSAliq& grupo);
    void Ler_gMonoRetenIBSAliq(TNo ANode, TgMonoRetenIBSAliq& grupo);
    void Ler_gMonoPadraoCBSQtde(TNo ANode, TgMonoPadraoCBSQtde& grupo);
    void Ler_gMonoRetenCBSQtde(TNo ANode, TgMonoRetenCBSQtde& grupo);
    void Ler_gMonoRetCBS(TNo ANode, TgMonoRetCBS& grupo);
    void Ler_gpBioDiferencaCBS(TNo ANode, TgpBioDiferencaCBS& grupo);
    void Ler_gMonoPadraoCBSAliq(TNo ANode, TgMonoPadraoCBSAliq& grupo);
    void Ler_gMonoRetenCBSAliq(TNo ANode, TgMonoRetenCBSAliq& grupo);
    void Ler_gTransfCred(TNo ANode, TgTransfCred& grupo);
    void Ler_gAjusteCompet(TNo ANode, TgAjusteCompet& grupo);
    void Ler_gEstornoCred(TNo ANode, TgEstornoCred& grupo);
    void Ler_gCredPresOper(TNo ANode, TgCredPresOper& grupo);
    void Ler_gIBSCredPres(TNo ANode, TgIBSCBSCredPres& grupo);
    void Ler_gCBSCredPres(TNo ANode, TgIBSCBSCredPres& grupo);
    void Ler_gCredPresIBSZFM(TNo ANode, TCredPresIBSZFM& grupo);
    void Ler_ISel(TNo ANode, TgIS& grupo);
    void Ler_DFeReferenciado(TNo ANode, TDFeReferenciado& grupo);
    void Ler_gCompraGov(TNo ANode, TgCompraGov& grupo);
    void Ler_gPagAntecipado(TNo ANode, TgPagAntecipado& grupo);
    void Ler_pgtoVinc(TNo ANode, TpgtoVinc& grupo);
    void Ler_pgto(TNo ANode, TpgtoCollectionItem& item);
    void Ler_IBSCBSTot(TNo ANode, TIBSCBSTot& grupo);
    void Ler_gIBSTot(TNo ANode, TgIBS& grupo);
    void Ler_gIBSUFTot(TNo ANode, TgIBSUFTot& grupo);
    void Ler_gIBSMunTot(TNo ANode, TgIBSMunTot& grupo);
    void Ler_gCBSTot(TNo ANode, TgCBS& grupo);
    void Ler_gMonoTot(TNo ANode, TgMono& grupo);
    void Ler_gEstornoCredTot(TNo ANode, TgEstornoCred& grupo);
    void Ler_ISTot(TNo ANode, TISTot& grupo);

    // Groups of the other document models that share this reader.
    void Ler_gCompraGovReduzido(TNo ANode, TgCompraGovReduzido& grupo);
    void Ler_gPagAntecipadoIde(TNo ANode, TgPagAntecipado& grupo);
    void Ler_gPagAntecipadoProd(TNo ANode, TgPagAntecipadoProd& grupo);
    void Ler_gIBSCBSSemProcJur(TNo ANode, TgIBSCBSSemProcJud& grupo);

protected:
    // The first child of that local name, or none; every child of that local name.
    static TNo No(TNo pai, const char* nome);
    static std::vector<TKvXmlNode*> Nos(TNo pai, const char* nome);
    // A child's value: absent reads empty, 0 or null.
    QString Texto(TNo pai, const char* nome) const;
    int Inteiro(TNo pai, const char* nome) const;
    double Decimal(TNo pai, const char* nome) const;
    Currency Valor(TNo pai, const char* nome) const;
    QDate Data(TNo pai, const char* nome) const;
    QDateTime DataHora(TNo pai, const char* nome) const;
    QTime Hora(TNo pai, const char* nome) const;
    // The trimmed attribute, empty when missing.
    static QString Atributo(TNo no, const char* nome);
    // Strict integer of a whole text: anything but an optional sign and digits throws.
    static int InteiroEstrito(const QString& texto);
    // Every row of the group's table from `no`; false, and nothing read, without a node.
    template <class T>
    bool LerLinhas(TNo no, std::span<const campos::TCampoRTC<T>> tabela, T& grupo) const;
};

} // namespace kalvo::nfe
