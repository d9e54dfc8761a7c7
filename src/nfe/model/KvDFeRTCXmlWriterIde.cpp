/*
 * Writes the identification groups: government purchase, advance payments and the judicial-process
 * variant of gIBSCBS. The two purchase methods also leave the reducer and the government entity in
 * the writer, where the item groups read them, so they must run before the items of the same
 * document.
 */
#include "nfe/model/KvDFeRTCXmlWriterInterno.h"

namespace kalvo::nfe {

TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCompraGov(const TgCompraGov& g)
{
    // The items of this document read the state, written group or not.
    FpRedutor = g.pRedutor;
    // Stored before the early return: with a reducer of 0 no group is written, yet the entity kind
    // still lets items write gTribCompraGov.
    FtpEnteGov = g.tpEnteGov;
    if (g.pRedutor <= 0)
        return nullptr;
    TKvXmlNode* no = Grupo(*this, "gCompraGov", campos::gCompraGov(), g);
    // Keys are 44 characters, given as both minimum and maximum size.
    for (int i = 0; i < g.refDFeAnt.Count(); ++i)
        Anexar(no,
               GerarCampo(TC::tcStr, "B35", "refDFeAnt", 44, 44, 1, g.refDFeAnt.Items(i).refDFeChave, "Chave do DFe"));
    return no;
}

// The same group as the NF-e's, from the other models' class.
TKvXmlNode* TDFeRTCXmlWriter::Gerar_gCompraGovReduzido(const TgCompraGovReduzido& g)
{
    // Same state and same order as in Gerar_gCompraGov, so items behave alike for either class.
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
    // Excess references are still written: 99 raise no alert, while 100 are all written and raise
    // one.
    if (n > cMaxOcorrencias)
        RegistrarAlerta("BB02", "refNFe", "NFe Referenciada", cMaximoOcorrencias + QString::number(cMaxOcorrencias));
    return no;
}

// Same element name as Gerar_gPagAntecipado, but the keys go out as chDFePagAnt.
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
    // A blank key means no advance payment, so the group is left out.
    if (g.chDFePagAnt.trimmed().isEmpty())
        return nullptr;
    return Grupo(*this, "gPagAntecipado", campos::gPagAntecipadoProd(), g);
}

// Returns the group whatever the values are; the caller decides whether it belongs.
TKvXmlNode* TDFeRTCXmlWriter::Gerar_gIBSCBSSemProcJur(const TgIBSCBSSemProcJud& g)
{
    return Grupo(*this, "gIBSCBS", campos::gIBSCBSSemProcJud(), g);
}

} // namespace kalvo::nfe
