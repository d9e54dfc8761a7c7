/*
 * Exercises the in-memory NF-e document model from construction to copy and move. A fresh TNFe is
 * checked for its defaults, its groups and lists are then written and read back through public
 * fields, and filled documents are handed to Assign or to the move constructor. Two rules run
 * through the tests: a list owns its items, so a reference from New or Add survives later appends
 * and a copy gets items of its own; and Assign leaves the IBS/CBS groups of taxes and totals as
 * they were in the target, while a move carries them. Preencher must run on the source before the
 * large copy test calls Assign.
 */
#include "base/Excecoes.h"
#include "nfe/model/KvNFeClasses.h"

#include <gtest/gtest.h>

#include <memory>

namespace kalvo::nfe {
namespace {

// Builds an amount from text with a decimal comma, such as "1,25", so that an expected value never
// passes through a double on its way to Currency.
Currency C(const char* texto)
{
    return Currency::FromString(QString::fromUtf8(texto));
}

// Pins the state of a document before a caller writes to it. A field with no expected default here
// can change its initial value without a test noticing.
TEST(ModeloNFe, DocumentoNovoTemOsPadroesDaRaiz)
{
    TNFe nfe;
    // The issuer and recipient addresses start with country 1058 and "BRASIL", while the two
    // places checked further down start with 0 and an empty name. The country default therefore
    // depends on where the address sits in the document.
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
    EXPECT_EQ(nfe.Emit.CRT, TCRT::crtRegimeNormal);
    EXPECT_EQ(nfe.infNFe.Versao, 0.0);
    // Places keep no country until a caller gives one.
    EXPECT_EQ(nfe.Retirada.cPais, 0);
    EXPECT_EQ(nfe.Entrega.cPais, 0);
    EXPECT_TRUE(nfe.Retirada.xPais.isEmpty());

    // Not set means a null date, never a day of 1899.
    EXPECT_TRUE(nfe.Ide.dEmi.isNull());
    // QDateTime::isNull holds only when both the date and the time are null, so a default that set
    // just a time of midnight would fail here.
    EXPECT_TRUE(nfe.Ide.dhCont.isNull());
    EXPECT_TRUE(nfe.Ide.dPrevEntrega.isNull());
    EXPECT_TRUE(nfe.procNFe.dhRecbto.isNull());

    // The protocol of a new document has empty construction texts and no number.
    EXPECT_TRUE(nfe.procNFe.Versao().isEmpty());
    // These four texts are read through methods because they are given at construction, unlike
    // nProt, which is a plain field that callers write later.
    EXPECT_TRUE(nfe.procNFe.NameSpace().isEmpty());
    EXPECT_TRUE(nfe.procNFe.TagGrupo().isEmpty());
    EXPECT_TRUE(nfe.procNFe.TagDFe().isEmpty());
    EXPECT_TRUE(nfe.procNFe.nProt.isEmpty());

    // The payment list carries an amount of its own, vTroco, beside its items, so an empty list
    // has two things to check: the amount and the count.
    EXPECT_EQ(nfe.pag.vTroco, Currency());
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.autXML.Count(), 0);
    EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
    EXPECT_EQ(nfe.Ide.gCompraGov.refDFeAnt.Count(), 0);
    EXPECT_EQ(nfe.pgtoVinc.pgto.Count(), 0);
    EXPECT_EQ(nfe.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgNenhum);
    EXPECT_EQ(nfe.Total.vNFTot, 0.0);
}

TEST(ModeloNFe, ItemNovoTemTodosOsGruposVazios)
{
    TNFe nfe;
    // New appends the item and returns a reference to the stored one. The test only reads it,
    // hence the const.
    const TDetCollectionItem& item = nfe.Det.New();

    EXPECT_EQ(item.Prod.indEscala, TIndEscala::ieNenhum);
    EXPECT_EQ(item.Prod.indBemMovelUsado, TIndicadorEx::tieNenhum);
    EXPECT_EQ(item.Prod.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpNenhum);
    // One assertion covers eight lists: no count is negative, so a sum of 0 means that each of
    // them is empty. On failure the sum does not tell which list had items.
    EXPECT_EQ(item.Prod.DI.Count() + item.Prod.NVE.Count() + item.Prod.detExport.Count()
                  + item.Prod.rastro.Count() + item.Prod.med.Count() + item.Prod.arma.Count()
                  + item.Prod.CredPresumido.Count() + item.Prod.comb.origComb.Count(),
              0);
    EXPECT_TRUE(item.obsCont.xCampo.isEmpty());
    EXPECT_TRUE(item.DFeReferenciado.chaveAcesso.isEmpty());

    const TICMS& icms = item.Imposto.ICMS;
    EXPECT_EQ(icms.CST, TCSTIcms::cstVazio);
    EXPECT_EQ(icms.CSOSN, TCSOSNIcms::csosnVazio);
    // Unlike CST and CSOSN above, which start on an empty member, orig starts on oeNacional, so
    // reading the default cannot show whether a caller has set it.
    EXPECT_EQ(icms.orig, TOrigemMercadoria::oeNacional);
    EXPECT_EQ(icms.indDeduzDeson, TIndicadorEx::tieNenhum);
    EXPECT_EQ(icms.vICMSMonoRet, Currency());
    EXPECT_EQ(item.Imposto.ICMSUFDest.pICMSInterPart, Currency());
    EXPECT_EQ(item.Imposto.ISSQN.cSitTrib, TISSQNcSitTrib::ISSQNcSitTribVazio);

    const TIBSCBS& ibscbs = item.Imposto.IBSCBS;
    EXPECT_EQ(ibscbs.CST, TCSTIBSCBS::cstNenhum);
    EXPECT_TRUE(ibscbs.cClassTrib.isEmpty());
    EXPECT_EQ(ibscbs.indDoacao, TIndicadorEx::tieNenhum);
    EXPECT_EQ(ibscbs.gIBSCBS.gCBS.gALCZFMCBS.tpALCZFMCBS, TtpALCZFMCBS::tpALCZFMCBSnOpInd);
    EXPECT_EQ(ibscbs.gIBSCBS.gTribRegular.CSTReg, TCSTIBSCBS::cstNenhum);
    EXPECT_EQ(ibscbs.gCredPresOper.cCredPres, TcCredPres::cpNenhum);
    EXPECT_EQ(ibscbs.gCredPresIBSZFM.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpNenhum);
    EXPECT_TRUE(ibscbs.gAjusteCompet.competApur.isNull());
    EXPECT_EQ(ibscbs.gIBSCBSMono.gCBSMonoAdValorem.gMonoReten.vCBSMonoReten, 0.0);

    EXPECT_TRUE(item.Imposto.ISel.CSTIS.isEmpty());
    EXPECT_TRUE(item.Imposto.ISel.cClassTribIS.isEmpty());

    const TIBSCBSTot& tot = nfe.Total.IBSCBSTot;
    // The amounts are doubles, but adding zeros is exact, so the sum can be compared with 0.0
    // without a tolerance.
    EXPECT_EQ(tot.vBCIBSCBS + tot.gIBS.vIBS + tot.gIBS.gIBSUFTot.vIBSUF + tot.gIBS.gIBSMunTot.vDif
                  + tot.gCBS.vCBS + tot.gMono.vCBSMonoRet + tot.gEstornoCred.vIBSEstCred,
              0.0);
}

TEST(ModeloNFe, PagamentoNovoNaoTemIndicadorNemBandeira)
{
    TNFe nfe;
    const TpagCollectionItem& pagamento = nfe.pag.New();
    EXPECT_EQ(pagamento.indPag, TIndicadorPagamento::ipNenhum);
    EXPECT_EQ(pagamento.tBand, TBandeiraCartao::bcNenhum);
    // The number is pinned because the empty member is 255 and not 0. A zero-initialised tBand
    // would hold a different member and would look like a chosen card brand.
    EXPECT_EQ(static_cast<int>(pagamento.tBand), 255);
    EXPECT_EQ(pagamento.tpIntegra, TtpIntegra::tiNaoInformado);
    EXPECT_EQ(pagamento.vPag, Currency());
    EXPECT_TRUE(pagamento.xPag.isEmpty());
    EXPECT_TRUE(pagamento.cAut.isEmpty());
    EXPECT_TRUE(pagamento.dPag.isNull());

    // New returns the stored item, so a fresh volume can be asked for its nested list directly. It
    // starts with no seals even though its parent list is no longer empty.
    EXPECT_EQ(nfe.Transp.Vol.New().Lacres.Count(), 0);
}

// Groups of the same class in different places are different objects.
TEST(ModeloNFe, SubgruposSaoObjetosDistintos)
{
    TNFe nfe;
    // A reference, not a copy: writes through valores land in the item held by nfe.Det, which
    // Items(0) reaches again below.
    TgIBSCBS& valores = nfe.Det.New().Imposto.IBSCBS.gIBSCBS;
    valores.gIBSUF.gDif.pDif = 10;
    valores.gIBSUF.gRed.pRedAliq = 60;
    // 10 and 60 were written only under gIBSUF. If the sibling groups shared an object with it,
    // those numbers would appear here instead of 0.0.
    EXPECT_EQ(valores.gCBS.gDif.pDif, 0.0);
    EXPECT_EQ(valores.gIBSMun.gDif.pDif, 0.0);
    EXPECT_EQ(valores.gCBS.gRed.pRedAliq, 0.0);
    // Nothing has been written to gDevTrib, so equal contents would prove nothing; comparing the
    // addresses shows two objects.
    EXPECT_NE(&valores.gIBSUF.gDevTrib, &valores.gIBSMun.gDevTrib);

    TgCredPresOper& credito = nfe.Det.Items(0).Imposto.IBSCBS.gCredPresOper;
    credito.gIBSCredPres.pCredPres = 1;
    EXPECT_NE(&credito.gIBSCredPres, &credito.gCBSCredPres);
    EXPECT_EQ(credito.gCBSCredPres.pCredPres, 0.0);

    TgIBSCBSMono& mono = nfe.Det.Items(0).Imposto.IBSCBS.gIBSCBSMono;
    // The ad rem and ad valorem groups hold subgroups with the same names. Writing 5 and 2 on one
    // side and reading 0.0 on the other shows that each side has its own.
    mono.gIBSMonoAdRem.gMonoRet.vIBSMonoRet = 5;
    mono.gIBSMonoAdRem.gpBioDiferenca.qBCBioComb = 2;
    EXPECT_EQ(mono.gIBSMonoAdValorem.gMonoRet.vIBSMonoRet, 0.0);
    EXPECT_EQ(mono.gIBSMonoAdValorem.gpBioDiferenca.qBCBioComb, 0.0);

    // Two items never share a group.
    TDetCollectionItem& segundo = nfe.Det.New();
    // The first item holds 10 in this same field by now, so 0.0 shows that New builds an item from
    // defaults and does not reuse the previous one.
    EXPECT_EQ(segundo.Imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.pDif, 0.0);
    segundo.obsCont.xTexto = QStringLiteral("contribuinte");
    EXPECT_TRUE(segundo.obsFisco.xTexto.isEmpty());

    // Addresses used in different roles must be separate too: the street of Retirada must not
    // appear in Entrega, nor the state of the issuer in the recipient.
    nfe.Retirada.xLgr = QStringLiteral("Rua A");
    EXPECT_TRUE(nfe.Entrega.xLgr.isEmpty());
    nfe.Emit.EnderEmit.UF = QStringLiteral("SP");
    EXPECT_TRUE(nfe.Dest.EnderDest.UF.isEmpty());
}

// New and Add have the same effect: each appends one default item at the end and returns a
// reference to it.
TEST(ListaDoModelo, NewEAddAcrescentamUmItemCada)
{
    TNFe nfe;
    TNFrefCollectionItem& primeiro = nfe.Ide.NFref.New();
    EXPECT_EQ(nfe.Ide.NFref.Count(), 1);
    // Equal addresses show that New hands back the stored item and not a copy, so writes through
    // the reference reach the document.
    EXPECT_EQ(&nfe.Ide.NFref.Items(0), &primeiro);
    EXPECT_EQ(primeiro.RefNF.nNF, 0);
    EXPECT_TRUE(primeiro.RefNFP.CNPJCPF.isEmpty());
    EXPECT_EQ(primeiro.RefECF.modelo, TECFModRef::ECFModRefVazio);

    primeiro.refNFe = QStringLiteral("chave 1");
    TNFrefCollectionItem& segundo = nfe.Ide.NFref.Add();
    EXPECT_EQ(nfe.Ide.NFref.Count(), 2);
    // Many appends later the first reference still holds the first item.
    for (int i = 0; i < 100; ++i)
        nfe.Ide.NFref.New();
    // A list that kept its items by value in one growing buffer would have moved them during these
    // appends, leaving primeiro dangling. Callers may hold a reference while they go on adding.
    EXPECT_EQ(primeiro.refNFe, "chave 1");
    EXPECT_EQ(&nfe.Ide.NFref.Items(1), &segundo);
    // The two items from New and Add plus the 100 from the loop.
    EXPECT_EQ(nfe.Ide.NFref.Count(), 102);

    // The list owns its items, so primeiro and segundo must not be used after this call.
    nfe.Ide.NFref.Clear();
    EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
}

// Out-of-range access throws an Exception whose message names the index; it neither returns a
// default item nor grows the list.
TEST(ListaDoModelo, IndiceForaDaListaLevantaErro)
{
    TNFe nfe;
    nfe.autXML.New().CNPJCPF = QStringLiteral("12345678000195");
    // The list has one item, so 0 is the only valid index. The cases are one below it, the count
    // itself and one past the count.
    for (int indice : {-1, 1, 2}) {
        SCOPED_TRACE(indice);
        try {
            nfe.autXML.Items(indice);
            // Reached only when Items returned without throwing. ADD_FAILURE records the failure
            // and lets the loop go on to the remaining indices.
            ADD_FAILURE() << "sem erro";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.mensagem().contains(QStringLiteral("fora dos limites"))) << e.what();
            EXPECT_TRUE(e.mensagem().contains(QString::number(indice))) << e.what();
        }
    }
    // A const list goes through the read-only access, which must check the range as well; in an
    // empty list even index 0 is outside.
    const TDetCollection vazia;
    EXPECT_THROW(vazia.Items(0), Exception);
    // SetItems replaces and never appends: index 1 equals the count here and is refused.
    EXPECT_THROW(nfe.autXML.SetItems(1, std::make_unique<TautXMLCollectionItem>()), Exception);
}

// SetItems takes ownership through a unique_ptr and puts the item in the given position, leaving
// the count and the other items unchanged.
TEST(ListaDoModelo, SetItemsTrocaOItem)
{
    TNFe nfe;
    nfe.Transp.Vol.New().esp = QStringLiteral("CAIXA");
    nfe.Transp.Vol.New().esp = QStringLiteral("FARDO");

    auto novo = std::make_unique<TVolCollectionItem>();
    novo->esp = QStringLiteral("PALETE");
    // The raw address is taken before the move, because novo is null afterwards. It serves only
    // for the comparison below; the list owns the object.
    TVolCollectionItem* endereco = novo.get();
    nfe.Transp.Vol.SetItems(0, std::move(novo));

    EXPECT_EQ(nfe.Transp.Vol.Count(), 2);
    // The same address means that the list stored the very object it was given and did not copy
    // its fields.
    EXPECT_EQ(&nfe.Transp.Vol.Items(0), endereco);
    EXPECT_EQ(nfe.Transp.Vol.Items(1).esp, "FARDO");
    // A null item is refused before the old one is dropped, so PALETE is still in place afterwards
    // and the list never holds an empty position.
    EXPECT_THROW(nfe.Transp.Vol.SetItems(0, nullptr), Exception);
    EXPECT_EQ(nfe.Transp.Vol.Items(0).esp, "PALETE");
}

// A document with a value in the groups the deep copy must reach.
void Preencher(TNFe& nfe)
{
    nfe.infNFe.ID = QStringLiteral("NFe35240512345678000195650010000000011000000019");
    nfe.Ide.nNF = 1;
    // dEmi carries a time as well as a date, while dPrevEntrega below is a date alone.
    nfe.Ide.dEmi = QDateTime(QDate(2024, 5, 10), QTime(14, 30));
    nfe.Ide.dPrevEntrega = QDate(2024, 5, 20);
    nfe.Ide.gCompraGov.tpEnteGov = TtpEnteGov::tcgMunicipios;
    nfe.Ide.gCompraGov.pRedutor = 10;
    nfe.Ide.gCompraGov.refDFeAnt.New().refDFeChave = QStringLiteral("chave anterior");
    nfe.Ide.gPagAntecipado.refNFe.New().refDFEChave = QStringLiteral("antecipado");

    TNFrefCollectionItem& ref = nfe.Ide.NFref.New();
    ref.refNFe = QStringLiteral("referenciada");
    ref.RefNF.nNF = 77;

    nfe.Emit.CNPJCPF = QStringLiteral("12345678000195");
    nfe.Emit.CRT = TCRT::crtSimplesNacional;
    nfe.autXML.New().CNPJCPF = QStringLiteral("11122233344");

    TDetCollectionItem& item = nfe.Det.New();
    item.Prod.nItem = 1;
    // Ten decimal places, so that a copy passing through a coarser type would change the number.
    item.Prod.vUnCom = 1.2345678901;
    item.Prod.tpCredPresIBSZFM = TTpCredPresIBSZFM::tcpBensCapital;
    TDICollectionItem& di = item.Prod.DI.New();
    di.nDi = QStringLiteral("DI-1");
    // Two entries with different numbers, 3 and then 4, let the copy test check both the nested
    // count and the order.
    di.adi.New().nAdicao = 3;
    di.adi.New().nAdicao = 4;
    TComb& comb = item.Prod.comb;
    comb.cProdANP = 210203001;
    // The subgroups of comb get different amounts, 1.25, 2.5 and 3.5, so that a copy which mixed
    // them up would show.
    comb.CIDE.vCIDE = C("1,25");
    comb.ICMS.vICMS = C("2,5");
    comb.ICMSInter.vICMSSTDest = C("3,5");
    comb.ICMSCons.UFcons = QStringLiteral("PR");
    comb.encerrante.nBico = 7;
    comb.origComb.New().pOrig = C("100");
    item.Imposto.ICMS.qBCMono = C("50,1234");
    item.Imposto.ICMS.adRemICMSRet = C("1,5");
    item.Imposto.ICMS.cBenefRBC = QStringLiteral("SP123456");
    item.Imposto.ISel.vIS = 9;
    // Filled on purpose although Assign does not copy this group: the copy test needs a source
    // value that must not arrive in the target.
    item.Imposto.IBSCBS.CST = TCSTIBSCBS::cst000;
    item.Imposto.IBSCBS.gIBSCBS.vBC = 100;
    item.DFeReferenciado.nItem = 2;

    nfe.Total.ICMSTot.vNF = C("123,45");
    nfe.Total.ISTot.vIS = 9;
    nfe.Total.vNFTot = 140.5;
    // This 100 must not replace the 555 that the copy test puts in the target.
    nfe.Total.IBSCBSTot.vBCIBSCBS = 100;

    nfe.pag.vTroco = C("4,55");
    // The order matters: cash is item 0 and the card item 1, and the copy is checked by position.
    nfe.pag.New().tPag = TTipoPagamento::fpDinheiro;
    TpagCollectionItem& cartao = nfe.pag.New();
    cartao.tPag = TTipoPagamento::fpCartaoCredito;
    cartao.tBand = TBandeiraCartao::bcElo;

    TpgtoCollectionItem& vinculado = nfe.pgtoVinc.pgto.New();
    vinculado.nPag = 1;
    vinculado.CNPJReceb = QStringLiteral("12345678000195");

    nfe.Transp.Vol.New().Lacres.New().nLacre = QStringLiteral("L1");
    nfe.Cobr.Dup.New().dVenc = QDate(2024, 6, 10);
    nfe.InfAdic.obsCont.New().xTexto = QStringLiteral("obs");
    nfe.cana.fordia.New().dia = 5;
    nfe.agropecuario.guiaTransito.tpGuia = TtpGuia::tpgGTA;
    nfe.infNFeSupl.qrCode = QStringLiteral("qr");
    nfe.signature.DigestValue = QStringLiteral("resumo");
    nfe.infRespTec.idCSRT = 1;
    nfe.infPAA.Modulus = QStringLiteral("mod");

    nfe.procNFe.nProt = QStringLiteral("135240000000001");
    nfe.procNFe.cStat = 100;
    // One minute later than dEmi, so the two moments cannot be taken for each other in the copy.
    nfe.procNFe.dhRecbto = QDateTime(QDate(2024, 5, 10), QTime(14, 31));
}

// Covers the whole document: old target content is replaced, nested lists are copied at each level
// checked, the IBS/CBS groups stay behind, and the copy does not depend on the source.
TEST(CopiaDoModelo, AssignCopiaODocumentoSemCompartilharItens)
{
    // Held by a unique_ptr so that the source can be destroyed in the middle of the test while the
    // copy lives on.
    auto origem = std::make_unique<TNFe>();
    Preencher(*origem);

    TNFe copia;
    // The target starts with an item and a reference of its own. After Assign both counts must be
    // 1 and not 2, which shows that lists are replaced and not appended to.
    copia.Det.New().Prod.xProd = QStringLiteral("item que some");
    copia.Ide.gCompraGov.refDFeAnt.New().refDFeChave = QStringLiteral("some também");
    copia.Total.IBSCBSTot.vBCIBSCBS = 555;
    copia.Total.IBSCBSTot.gIBS.vIBS = 5;

    copia.Assign(*origem);

    EXPECT_EQ(copia.infNFe.ID, origem->infNFe.ID);
    EXPECT_EQ(copia.Ide.dEmi, origem->Ide.dEmi);
    EXPECT_EQ(copia.Ide.dPrevEntrega, QDate(2024, 5, 20));
    EXPECT_EQ(copia.Ide.gCompraGov.pRedutor, 10.0);
    EXPECT_EQ(copia.Ide.gCompraGov.tpEnteGov, TtpEnteGov::tcgMunicipios);
    // ASSERT stops the test when the count is wrong, so the indexed reads that follow do not run
    // into the range error of Items.
    ASSERT_EQ(copia.Ide.gCompraGov.refDFeAnt.Count(), 1);
    EXPECT_EQ(copia.Ide.gCompraGov.refDFeAnt.Items(0).refDFeChave, "chave anterior");
    ASSERT_EQ(copia.Ide.gPagAntecipado.refNFe.Count(), 1);
    ASSERT_EQ(copia.pgtoVinc.pgto.Count(), 1);
    EXPECT_EQ(copia.pgtoVinc.pgto.Items(0).CNPJReceb, "12345678000195");
    EXPECT_EQ(copia.Emit.CRT, TCRT::crtSimplesNacional);
    EXPECT_EQ(copia.Emit.EnderEmit.cPais, 1058);
    ASSERT_EQ(copia.autXML.Count(), 1);

    ASSERT_EQ(copia.Det.Count(), 1);
    const TDetCollectionItem& item = copia.Det.Items(0);
    // Exact comparison of doubles is right here: a copy does no arithmetic, so the value must come
    // out identical.
    EXPECT_EQ(item.Prod.vUnCom, 1.2345678901);
    EXPECT_EQ(item.Prod.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpBensCapital);
    ASSERT_EQ(item.Prod.DI.Count(), 1);
    ASSERT_EQ(item.Prod.DI.Items(0).adi.Count(), 2);
    EXPECT_EQ(item.Prod.DI.Items(0).adi.Items(1).nAdicao, 4);
    EXPECT_EQ(item.Prod.comb.cProdANP, 210203001);
    EXPECT_EQ(item.Prod.comb.CIDE.vCIDE, C("1,25"));
    EXPECT_EQ(item.Prod.comb.ICMS.vICMS, C("2,5"));
    EXPECT_EQ(item.Prod.comb.ICMSInter.vICMSSTDest, C("3,5"));
    EXPECT_EQ(item.Prod.comb.ICMSCons.UFcons, "PR");
    EXPECT_EQ(item.Prod.comb.encerrante.nBico, 7);
    ASSERT_EQ(item.Prod.comb.origComb.Count(), 1);
    EXPECT_EQ(item.Imposto.ICMS.qBCMono, C("50,1234"));
    EXPECT_EQ(item.Imposto.ICMS.cBenefRBC, "SP123456");
    EXPECT_EQ(item.Imposto.ISel.vIS, 9.0);
    EXPECT_EQ(item.DFeReferenciado.nItem, 2);
    // The IBS/CBS group of an item is not copied: the new item keeps its defaults.
    EXPECT_EQ(item.Imposto.IBSCBS.CST, TCSTIBSCBS::cstNenhum);
    EXPECT_EQ(item.Imposto.IBSCBS.gIBSCBS.vBC, 0.0);

    EXPECT_EQ(copia.Total.ICMSTot.vNF, C("123,45"));
    EXPECT_EQ(copia.Total.ISTot.vIS, 9.0);
    EXPECT_EQ(copia.Total.vNFTot, 140.5);
    // Nor is the IBS/CBS total: the target keeps what it had.
    EXPECT_EQ(copia.Total.IBSCBSTot.vBCIBSCBS, 555.0);
    EXPECT_EQ(copia.Total.IBSCBSTot.gIBS.vIBS, 5.0);

    EXPECT_EQ(copia.pag.vTroco, C("4,55"));
    ASSERT_EQ(copia.pag.Count(), 2);
    EXPECT_EQ(copia.pag.Items(0).tPag, TTipoPagamento::fpDinheiro);
    EXPECT_EQ(copia.pag.Items(1).tBand, TBandeiraCartao::bcElo);
    EXPECT_EQ(copia.Transp.Vol.Items(0).Lacres.Items(0).nLacre, "L1");
    EXPECT_EQ(copia.Cobr.Dup.Items(0).dVenc, QDate(2024, 6, 10));
    EXPECT_EQ(copia.InfAdic.obsCont.Items(0).xTexto, "obs");
    EXPECT_EQ(copia.cana.fordia.Items(0).dia, 5);
    EXPECT_EQ(copia.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgGTA);
    EXPECT_EQ(copia.infNFeSupl.qrCode, "qr");
    EXPECT_EQ(copia.signature.DigestValue, "resumo");
    EXPECT_EQ(copia.infRespTec.idCSRT, 1);
    EXPECT_EQ(copia.infPAA.Modulus, "mod");

    EXPECT_EQ(copia.procNFe.nProt, "135240000000001");
    EXPECT_EQ(copia.procNFe.cStat, 100);
    EXPECT_EQ(copia.procNFe.dhRecbto, origem->procNFe.dhRecbto);

    // The copy owns its items: changing it leaves the source alone, and the copy outlives it.
    copia.Ide.NFref.Items(0).RefNF.nNF = 99;
    // Changes the first entry two lists deep, from 3 to 30. The source must still read 3, which
    // rules out sharing below the top level.
    copia.Det.Items(0).Prod.DI.Items(0).adi.Items(0).nAdicao = 30;
    EXPECT_EQ(origem->Ide.NFref.Items(0).RefNF.nNF, 77);
    EXPECT_EQ(origem->Det.Items(0).Prod.DI.Items(0).adi.Items(0).nAdicao, 3);
    // Destroys the source and its items. origem is null from here on, so the checks that follow
    // read only the copy.
    origem.reset();
    EXPECT_EQ(copia.Ide.NFref.Items(0).refNFe, "referenciada");
    EXPECT_EQ(copia.Det.Items(0).Prod.comb.origComb.Items(0).pOrig, C("100"));
}

TEST(CopiaDoModelo, CopiaDosPagamentosLevaOTrocoEAOrdem)
{
    TpagCollection origem;
    origem.vTroco = C("2");
    origem.New().xPag = QStringLiteral("primeiro");
    origem.New().xPag = QStringLiteral("segundo");

    TpagCollection copia;
    // An item already in the target must vanish: the count after Assign is 2, not 3.
    copia.New().xPag = QStringLiteral("antigo");
    copia.Assign(origem);
    EXPECT_EQ(copia.vTroco, C("2"));
    ASSERT_EQ(copia.Count(), 2);
    EXPECT_EQ(copia.Items(0).xPag, "primeiro");
    EXPECT_EQ(copia.Items(1).xPag, "segundo");
    // The contents match but the addresses differ, so each list has its own items.
    EXPECT_NE(&copia.Items(0), &origem.Items(0));

    // Copying a list onto itself keeps it.
    copia.Assign(copia);
    // A copy that cleared the target first would empty its own source here and leave 0 items.
    EXPECT_EQ(copia.Count(), 2);
    EXPECT_EQ(copia.Items(1).xPag, "segundo");
}

// Checks the same exception directly on TImposto and TTotal, where the skipping can be seen
// without a document around it.
TEST(CopiaDoModelo, ImpostoETotalDeixamOsGruposIBSCBSComoEstao)
{
    TImposto origem;
    origem.ICMS.qBCMonoReten = C("12,3456");
    origem.ICMS.cBenefRBC = QStringLiteral("RJ000001");
    origem.PIS.CST = TCSTPis::pis49;
    origem.IBSCBS.CST = TCSTIBSCBS::cst000;
    origem.IBSCBS.cClassTrib = QStringLiteral("000001");

    TImposto destino;
    // The target holds cst200 and the source cst000, so the value read after Assign tells which
    // side it came from.
    destino.IBSCBS.CST = TCSTIBSCBS::cst200;
    destino.IBSCBS.gIBSCBS.gCBS.pCBS = 0.9;
    destino.Assign(origem);
    EXPECT_EQ(destino.ICMS.qBCMonoReten, C("12,3456"));
    EXPECT_EQ(destino.ICMS.cBenefRBC, "RJ000001");
    EXPECT_EQ(destino.PIS.CST, TCSTPis::pis49);
    EXPECT_EQ(destino.IBSCBS.CST, TCSTIBSCBS::cst200);
    // The source had "000001"; still being empty shows that no part of the group is merged in, not
    // even where the target had nothing.
    EXPECT_TRUE(destino.IBSCBS.cClassTrib.isEmpty());
    EXPECT_EQ(destino.IBSCBS.gIBSCBS.gCBS.pCBS, 0.9);

    TTotal total;
    total.ICMSTot.vProd = C("10");
    total.retTrib.vIRRF = C("1");
    total.IBSCBSTot.gCBS.vCBS = 3;
    TTotal outro;
    // 7 against 3 in the source: the target must keep its 7, while the ICMS and withheld totals
    // beside it are taken over.
    outro.IBSCBSTot.gCBS.vCBS = 7;
    outro.Assign(total);
    EXPECT_EQ(outro.ICMSTot.vProd, C("10"));
    EXPECT_EQ(outro.retTrib.vIRRF, C("1"));
    EXPECT_EQ(outro.IBSCBSTot.gCBS.vCBS, 7.0);
}

// Handing a document over (a move) carries every group, the uncopied ones included.
TEST(CopiaDoModelo, MoverODocumentoLevaTambemOsGruposIBSCBS)
{
    TNFe origem;
    origem.Total.IBSCBSTot.gMono.vIBSMono = 4;
    origem.Det.New().Imposto.IBSCBS.cClassTrib = QStringLiteral("000001");
    // Uses the move constructor and not Assign. origem has been moved from, so the test does not
    // read it again.
    TNFe destino(std::move(origem));
    EXPECT_EQ(destino.Total.IBSCBSTot.gMono.vIBSMono, 4.0);
    ASSERT_EQ(destino.Det.Count(), 1);
    EXPECT_EQ(destino.Det.Items(0).Imposto.IBSCBS.cClassTrib, "000001");
}

TEST(ProtocoloDoDocumento, AssignCopiaOsCamposENaoOsTextosDeConstrucao)
{
    // The arguments are, in order, the texts returned by Versao, NameSpace, TagGrupo and TagDFe.
    // The two objects differ in all four, so a text that leaked across would be seen.
    TProcDFe origem(QStringLiteral("4.00"), QStringLiteral("xmlns=\"a\""),
                    QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    origem.PathRetConsSitDFe = QStringLiteral("c.xml");
    origem.tpAmb = TKvTipoAmbiente::taHomologacao;
    origem.dhRecbto = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    origem.nProt = QStringLiteral("135");
    origem.cMsg = 200;
    origem.XML_prot = QStringLiteral("<protNFe/>");

    TProcDFe destino(QStringLiteral("1.00"), QStringLiteral("xmlns=\"b\""),
                     QStringLiteral("procEvento"), QStringLiteral("evento"));
    // Copy construction does take over the construction texts, unlike assignment. That is why
    // atribuido is expected to answer "1.00" and "procEvento" after origem is assigned to it.
    TProcDFe atribuido = destino;
    destino.Assign(origem);
    atribuido = origem; // an assignment is the same copy
    for (const TProcDFe* p : {&destino, &atribuido}) {
        EXPECT_EQ(p->PathRetConsSitDFe, "c.xml");
        EXPECT_EQ(p->tpAmb, TKvTipoAmbiente::taHomologacao);
        EXPECT_EQ(p->dhRecbto, origem.dhRecbto);
        EXPECT_EQ(p->nProt, "135");
        EXPECT_EQ(p->cMsg, 200);
        EXPECT_EQ(p->XML_prot, "<protNFe/>");
        EXPECT_EQ(p->Versao(), "1.00");
        EXPECT_EQ(p->NameSpace(), "xmlns=\"b\"");
        EXPECT_EQ(p->TagGrupo(), "procEvento");
        EXPECT_EQ(p->TagDFe(), "evento");
    }
}

// One row of the table: the code as stored in the vehicle and the text that CombDescricao must
// return for it.
struct CasoCombustivel {
    const char* tpComb;
    const char* descricao;
};
// A known code is matched by its number and written with two digits and a name, so "2" and "02"
// give the same text. Other input comes back exactly as given: "0" stays "0" and is not padded to
// "00", and an empty code stays empty.
const CasoCombustivel casosCombustivel[] = {
    {"02", "02 - GASOLINA"}, // a leading zero does not matter
    {"2", "02 - GASOLINA"},
    {"1", "01 - ALCOOL"},
    {"18", "18 - GASOLINA/ELETRICO"},
    {"99", "99"},   // unknown code: the code itself
    {"0", "0"},
    {"19", "19"},
    {"GAS", "GAS"}, // not a number: counts as 0
    {"", ""},
};

TEST(VeiculoNovo, DescricaoDoCombustivel)
{
    for (const auto& c : casosCombustivel) {
        SCOPED_TRACE(c.tpComb);
        // A new vehicle for each row, so no result can depend on the previous code.
        TveicProd veiculo;
        veiculo.tpComb = QString::fromLatin1(c.tpComb);
        EXPECT_EQ(veiculo.CombDescricao(), QString::fromLatin1(c.descricao));
    }
}

} // namespace
} // namespace kalvo::nfe
