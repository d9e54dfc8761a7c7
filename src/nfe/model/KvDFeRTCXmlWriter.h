#pragma once

// The writer of the tax-reform (IBS, CBS, IS) groups, base of the fiscal document writers: the
// state one document's groups share and the group operations the document writer calls.

#include "dfe/codes/KvDFeTipos.h"
#include "dfe/xml/KvXmlWriter.h"

namespace kalvo {
class TKvXmlNode;
}

namespace kalvo::nfe {

struct TIBSCBS;
struct TgIS;
struct TDFeReferenciado;
struct TgCompraGov;
struct TgPagAntecipado;
struct TISTot;
struct TIBSCBSTot;
struct TpgtoVinc;
struct TgIBSCBS;
struct TgIBSUFValores;
struct TgIBSMunValores;
struct TgCBSValores;
struct TgDif;
struct TgDevTrib;
struct TgRed;
struct TgTribRegular;
struct TgTribCompraGov;
struct TgEstornoCred;
struct TgTransfCred;
struct TgAjusteCompet;
struct TgCredPresOper;
struct TgIBSCBSCredPres;
struct TCredPresIBSZFM;
struct TgIBSCBSMono;
struct TgCompraGovReduzido;
struct TgPagAntecipadoProd;
struct TgIBSCBSSemProcJud;
struct TrefDFePagAntCollectionItem;
template <class T>
class TColecao;

class TDFeRTCXmlWriter : public TKvXmlWriter {
public:
    TModelosDFe ModelosDFe = TModelosDFe::mdfNFe;
    TtpNFDebito tpNFDebito = TtpNFDebito::tdNenhum;
    // 1 always writes the total sub-group, 0 when one of its values is above zero, other never.
    int NrOcorrgIBSTot = 0;
    int NrOcorrgCBSTot = 0;
    int NrOcorrgMonoTot = 0;

    // Left by the last gCompraGov written; the items' groups read them.
    double pRedutorCompraGov() const { return FpRedutor; }
    TtpEnteGov tpEnteGovCompraGov() const { return FtpEnteGov; }
    // Set when an item's IBSCBS element is written.
    bool GerarIBSCBSTot() const { return FGerarIBSCBSTot; }

    // Every document starts here: its family and debit-note kind, no totals flag and no
    // government purchase left from the previous one.
    void IniciarDocumento(TModelosDFe modelo, TtpNFDebito debito);

    // Each returns a new element, not attached, or nothing.
    TKvXmlNode* Gerar_IBSCBS(const TIBSCBS& grupo);
    TKvXmlNode* Gerar_ISel(const TgIS& grupo);
    TKvXmlNode* Gerar_DFeReferenciado(const TDFeReferenciado& grupo);
    TKvXmlNode* Gerar_gCompraGov(const TgCompraGov& grupo);
    TKvXmlNode* Gerar_gPagAntecipado(const TgPagAntecipado& grupo);
    TKvXmlNode* Gerar_ISTot(const TISTot& grupo);
    TKvXmlNode* Gerar_IBSCBSTot(const TIBSCBSTot& grupo);
    TKvXmlNode* Gerar_pgtoVinc(const TpgtoVinc& grupo, const QString& nomeGrupo, const QString& nomeItem);

    // Groups of the other document models that share this writer.
    TKvXmlNode* Gerar_gCompraGovReduzido(const TgCompraGovReduzido& grupo);
    TKvXmlNode* Gerar_gPagAntecipadoIde(const TColecao<TrefDFePagAntCollectionItem>& chaves);
    TKvXmlNode* Gerar_gPagAntecipadoProd(const TgPagAntecipadoProd& grupo);
    TKvXmlNode* Gerar_gIBSCBSSemProcJur(const TgIBSCBSSemProcJud& grupo);

protected:
    TKvXmlNode* Gerar_gIBSCBS(const TgIBSCBS& grupo);
    TKvXmlNode* Gerar_gIBSCBSNFeABI(const TgIBSCBS& grupo);
    // The value groups; the real-estate variant has no deferral nor refund.
    TKvXmlNode* Gerar_gIBSUF(const TgIBSUFValores& grupo, bool difEDevolucao);
    TKvXmlNode* Gerar_gIBSMun(const TgIBSMunValores& grupo, bool difEDevolucao);
    TKvXmlNode* Gerar_gCBS(const TgCBSValores& grupo, bool difEDevolucao);
    void GerarDifDevRed(TKvXmlNode* no, const TgDif& dif, const TgDevTrib& dev, const TgRed& red, bool difEDevolucao);
    TKvXmlNode* Gerar_gTribRegular(const TgTribRegular& grupo);
    TKvXmlNode* Gerar_gTribCompraGov(const TgTribCompraGov& grupo);
    TKvXmlNode* Gerar_gEstornoCred(const TgEstornoCred& grupo);
    TKvXmlNode* Gerar_gTransfCred(const TgTransfCred& grupo);
    TKvXmlNode* Gerar_gAjusteCompet(const TgAjusteCompet& grupo);
    TKvXmlNode* Gerar_gCredPresOper(const TgCredPresOper& grupo);
    TKvXmlNode* Gerar_gIBSCBSCredPres(const TgIBSCBSCredPres& grupo, const QString& nome);
    TKvXmlNode* Gerar_gCredPresIBSZFM(const TCredPresIBSZFM& grupo);
    TKvXmlNode* Gerar_gIBSCBSMono(const TgIBSCBSMono& grupo);
    // The occurrence control of a total sub-group.
    static bool GerarGrupoTotal(int controle, bool algumValor);

    double FpRedutor = 0;
    TtpEnteGov FtpEnteGov = TtpEnteGov::tcgNenhum;
    bool FGerarIBSCBSTot = false;
};

} // namespace kalvo::nfe
