// Items of the NF-e writer: one det per item with its product group and the product's lists
// (NVE codes, import declarations, export details, traceability batches).

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/codes/KvValidador.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

// Builds one det node per entry of FNFe.Det and returns the nodes for the caller to attach.
// GerarDet walks the items and GerarProd writes the product fields, calling the list builders
// (GerarNVE, GerarDI, GerarDetExport, GerarRastro) at the point where their elements belong, so
// the order of the calls is the order of the XML. Checks report through RegistrarAlerta and do not
// stop the writing. The model is also changed on the way: barcodes and, in the test environment,
// the first product name are replaced in FNFe before they are written.
const QString cSemGTIN = QStringLiteral("SEM GTIN");
const QString cProdutoHomologacao =
    QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
// These limits are compared with the list size after the whole list has been written, so an excess
// adds one alert and drops no entry: 991 items still give 991 det nodes plus one alert under H02.
constexpr int cMaxDet = 990;
constexpr int cMaxNVE = 8;
constexpr int cMaxDI = 100;
constexpr int cMaxAdi = 999;
constexpr int cMaxDetExport = 500;
constexpr int cMaxRastro = 500;

// A key typed with a prefix ("NFe...") keeps its digits from the first pair of digits on.
QString DigitosDaChave(const QString& chave)
{
    // Stopping at i + 1 < size keeps the second access in range and makes empty and one-character
    // texts fall through to the empty result. Two digits in a row are needed, so a lone digit
    // inside a prefix is skipped: "N1Fe35" gives "35". Only the front is cut; other characters
    // after the pair stay in the result.
    for (qsizetype i = 0; i + 1 < chave.size(); ++i)
        if (chave.at(i).isDigit() && chave.at(i + 1).isDigit())
            return chave.mid(i);
    return {};
}

} // namespace

// The barcode rule: from 4.00 an empty code on a document after 1 December 2018 becomes
// "SEM GTIN" in the model too, so that the printout shows what was sent.
void TNFeXmlWriter::AjustarGTIN(QString& codigo) const
{
    // The date test is strict: a document issued on 1 December 2018 keeps its empty code, one
    // issued on 2 December gets the literal. A code made of blanks counts as empty because of the
    // trim.
    if (VersaoMinima(4.00) && codigo.trimmed().isEmpty() && FNFe.Ide.dEmi.date() > QDate(2018, 12, 1))
        codigo = cSemGTIN;
}

void TNFeXmlWriter::ValidarGTINItem(const char* ID, const char* TAG, const char* descricao, const QString& codigo)
{
    // An empty code and the literal both mean that the product has no barcode, so neither is
    // handed to ValidarGTIN. GerarProd depends on this, as it calls AjustarGTIN first and may pass
    // the literal here.
    if (codigo.isEmpty() || codigo == cSemGTIN)
        return;
    // The result of ValidarGTIN is passed on unchanged as the alert text; this method does not
    // interpret it. The labels arrive as char pointers with accented letters, hence the conversion
    // from UTF-8.
    RegistrarAlerta(QString::fromUtf8(ID), QString::fromUtf8(TAG), QString::fromUtf8(descricao),
                    TKvValidador::ValidarGTIN(codigo));
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarDet()
{
    std::vector<TKvXmlNode*> lista;
    TDetCollection& itens = FNFe.Det;
    for (int i = 0; i < itens.Count(); ++i) {
        // The reference is not const because GerarProd writes adjusted values back into the item.
        TDetCollectionItem& item = itens.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("det"));
        no->SetAttribute(QStringLiteral("nItem"), QString::number(item.Prod.nItem));
        // The layout is a fixed sequence, so prod has to come before the taxes and infAdProd after
        // them. GerarImposto, GerarImpostoDevol and GerarObsItem get the list index i, which is
        // independent of the nItem number written in the attribute.
        Anexar(no, GerarProd(item.Prod));
        Anexar(no, GerarImposto(i));
        // The returned-tax group is written for a percentage above zero; with zero it is left out
        // altogether.
        if (item.pDevol > Currency())
            Anexar(no, GerarImpostoDevol(i));
        Anexar(no, GerarCampo(TC::tcStr, "V01", "infAdProd", 1, 500, 0, item.infAdProd,
                              "Informações adicionais do Produto"));
        Anexar(no, GerarObsItem(i));
        Anexar(no, GerarCampo(TC::tcDe2, "V01", "vItem", 1, 15, 0, item.vItem, "Valor total do Item"));
        Anexar(no, Gerar_DFeReferenciado(item.DFeReferenciado));
        lista.push_back(no);
    }
    if (itens.Count() > cMaxDet)
        RegistrarAlerta("H02", "nItem", "Numero do item", cMaximoOcorrencias + QString::number(cMaxDet));
    return lista;
}

// Takes the product by plain reference since cEAN, cEANTrib and xProd may be overwritten here.
// Moving a block changes the element order in the XML, which the layout fixes.
TKvXmlNode* TNFeXmlWriter::GerarProd(TProd& prod)
{
    // Each flag means "this version or later", so a 3.10 document has de200 and de300 set but not
    // de400.
    const bool de200 = VersaoMinima(2.00);
    const bool de300 = VersaoMinima(3.00);
    const bool de400 = VersaoMinima(4.00);
    TKvXmlNode* no = CriarElemento(QStringLiteral("prod"));

    Anexar(no, GerarCampo(TC::tcStr, "I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto ou serviço"));
    // The adjustment must run before the writing and the check, so that both see the same value.
    // An empty cEAN on a 4.00 document issued in 2020 is written as the literal and then passes
    // ValidarGTINItem without an alert.
    AjustarGTIN(prod.cEAN);
    Anexar(no, GerarCampo(TC::tcStr, "I03", "cEAN", 0, 14, 1, prod.cEAN, "Código de Barra do Item"));
    ValidarGTINItem("I03", "cEAN", "Código de Barra do Item", prod.cEAN);
    Anexar(no, GerarCampo(TC::tcStr, "I03a", "cBarra", 3, 30, 0, prod.cBarra,
                          "Código de Barras próprio ou de terceiros"));

    const TIde& ide = FNFe.Ide;
    // In the test environment the first product carries the fixed notice instead of its name: for
    // model 65 with any print layout, for model 55 only with tiSimplificadoTipo2. The item is
    // found by its nItem, not by its place in the list, and the replaced name stays in the model
    // afterwards.
    if (prod.nItem == 1 && ide.tpAmb == TKvTipoAmbiente::taHomologacao
        && (ide.modelo == 65 || (ide.modelo == 55 && ide.tpImp == TKvTipoImpressao::tiSimplificadoTipo2)))
        prod.xProd = cProdutoHomologacao;
    Anexar(no, GerarCampo(TC::tcStr, "I04", "xProd", 1, 120, 1, prod.xProd, "Descrição do Produto ou Serviço"));
    // The NCM becomes required from 2.00 on; in older versions it may be missing.
    Anexar(no, GerarCampo(TC::tcStr, "I05", "NCM", 2, 8, de200 ? 1 : 0, prod.NCM, "Código NCM"));
    for (TKvXmlNode* nve : GerarNVE(prod))
        Anexar(no, nve);

    // Punctuation is removed before the length of seven is applied: "28.038.00" becomes "2803800".
    const QString cest = ApenasDigitos(prod.CEST);
    const QString descCEST = QStringLiteral("Código Identificador da Substitução Tributária");
    if (de400) {
        // From 4.00 on indEscala and CNPJFab hang on the CEST: without a CEST they are not
        // written, even when the model has values for them. The benefit code and the presumed
        // credits that follow do not depend on it.
        if (!cest.isEmpty()) {
            Anexar(no, GerarCampo(TC::tcStr, "I05c", "CEST", 7, 7, 1, cest, descCEST));
            Anexar(no, GerarCampo(TC::tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaParaCodigo(prod.indEscala),
                                  "Indicador de Escala de Produção"));
            Anexar(no, GerarCampo(TC::tcStr, "I05e", "CNPJFab", 14, 14, 0, prod.CNPJFab,
                                  "CNPJ do Fabricante da Mercadoria"));
        }
        Anexar(no, GerarCampo(TC::tcStr, "I05f", "cBenef", 8, 10, 0, prod.cBenef,
                              "Código de Benefício Fiscal na UF aplicado ao item"));
        std::vector<TKvXmlNode*> creditos;
        // Fills the vector it is given instead of returning one; the nodes are then attached in
        // the order in which they were added.
        GerarCredPresumido(prod, creditos);
        for (TKvXmlNode* cred : creditos)
            Anexar(no, cred);
    } else {
        Anexar(no, GerarCampo(TC::tcStr, "I05w", "CEST", 7, 7, 0, cest, descCEST));
    }
    Anexar(no, GerarCampo(TC::tcStr, "I06", "tpCredPresIBSZFM", 1, 1, 0,
                          TpCredPresIBSZFMParaCodigo(prod.tpCredPresIBSZFM),
                          "Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do crédito "
                          "presumido na ZFM"));
    Anexar(no, GerarCampo(TC::tcStr, "I06", "EXTIPI", 2, 3, 0, prod.EXTIPI, "EX_TIPI"));
    Anexar(no, GerarCampo(TC::tcEsp, "I08", "CFOP", 4, 4, 1, ApenasDigitos(prod.CFOP), "CFOP"));
    Anexar(no, GerarCampo(TC::tcStr, "I09", "uCom", 1, 6, 1, prod.uCom, "Unidade Comercial"));
    Anexar(no, GerarCampo(TC::tcDe4, "I10", "qCom", 0, 15, 1, prod.qCom, "Quantidade Comercial"));
    Anexar(no, GerarCampo(FormatoValor10ou4, "I10a", "vUnCom", 0, 21, 1, prod.vUnCom,
                          "Valor Unitário de Comercialização"));
    Anexar(no, GerarCampo(TC::tcDe2, "I11", "vProd", 0, 15, 1, prod.vProd,
                          "Valor Total Bruto dos Produtos ou Serviços"));

    // The taxable unit repeats the sequence adjust, write, check on its own field. The two
    // barcodes are treated separately, so one may hold a real code while the other becomes the
    // literal.
    AjustarGTIN(prod.cEANTrib);
    Anexar(no, GerarCampo(TC::tcStr, "I12", "cEANTrib", 0, 14, 1, prod.cEANTrib, "Código de Barra do Item Tributação"));
    ValidarGTINItem("I12", "cEANTrib", "Código de Barra do Item Tributação", prod.cEANTrib);
    Anexar(no, GerarCampo(TC::tcStr, "I12a", "cBarraTrib", 3, 30, 0, prod.cBarraTrib,
                          "Código de Barras próprio ou de terceiros (Tributação)"));
    Anexar(no, GerarCampo(TC::tcStr, "I13", "uTrib", 1, 6, 1, prod.uTrib, "Unidade Tributável"));
    Anexar(no, GerarCampo(TC::tcDe4, "I14", "qTrib", 0, 15, 1, prod.qTrib, "Quantidade Tributável"));
    Anexar(no, GerarCampo(FormatoValor10ou4, "I14a", "vUnTrib", 0, 21, 1, prod.vUnTrib,
                          "Valor unitário de Tributação"));
    Anexar(no, GerarCampo(TC::tcDe2, "I15", "vFrete", 0, 15, 0, prod.vFrete, "Valor Total do Frete"));
    Anexar(no, GerarCampo(TC::tcDe2, "I16", "vSeg", 0, 15, 0, prod.vSeg, "Valor Total do Seguro"));
    Anexar(no, GerarCampo(TC::tcDe2, "I17", "vDesc", 0, 15, 0, prod.vDesc, "Valor do desconto"));
    Anexar(no, GerarCampo(TC::tcDe2, "I17a", "vOutro", 0, 15, 0, prod.vOutro, "Outras Despesas Acessórias"));
    if (de200)
        Anexar(no, GerarCampo(TC::tcStr, "I17b", "indTot", 1, 1, 1, IndicadorTotalParaCodigo(prod.IndTot),
                              "Indicador de soma no total da NFe"));
    // Only an explicit yes is written; for any other value the element is absent rather than sent
    // as a no.
    if (de400 && prod.indBemMovelUsado == TIndicadorEx::tieSim)
        Anexar(no, GerarCampo(TC::tcStr, "I17c", "indBemMovelUsado", 1, 1, 1,
                              IndicadorExParaCodigo(prod.indBemMovelUsado),
                              "Indicador de fornecimento de bem móvel usado"));
    for (TKvXmlNode* di : GerarDI(prod, de300))
        Anexar(no, di);
    for (TKvXmlNode* exp : GerarDetExport(prod))
        Anexar(no, exp);
    Anexar(no, GerarCampo(TC::tcStr, "I30", "xPed", 1, 15, 0, prod.xPed, "Pedido"));
    Anexar(no, GerarCampo(TC::tcStr, "I31", "nItemPed", 1, 6, 0, ApenasDigitos(prod.nItemPed),
                          "Item do Pedido de Compra da DI – adição"));
    Anexar(no, GerarCampo(TC::tcStr, "I70", "nFCI", 36, 36, 0, prod.nFCI, "Número de Controle da FCI"));
    // Batches exist in the layout from 4.00 on. For older versions GerarRastro is not called, so
    // neither the entries nor the alert about their number appear.
    if (de400)
        for (TKvXmlNode* r : GerarRastro(prod))
            Anexar(no, r);
    Anexar(no, GerarVeicProd(prod));
    for (TKvXmlNode* med : GerarMed(prod))
        Anexar(no, med);
    for (TKvXmlNode* arma : GerarArma(prod))
        Anexar(no, arma);
    Anexar(no, GerarComb(prod));
    const QString descRECOPI = QStringLiteral("Número do RECOPI");
    Anexar(no, GerarCampo(TC::tcStr, "L109", "nRECOPI", 20, 20, 0, prod.nRECOPI, descRECOPI));
    // The check works on a trimmed copy, so a number made of blanks raises no alert, while
    // GerarCampo above receives the value as it stands in the model.
    const QString recopi = prod.nRECOPI.trimmed();
    if (!recopi.isEmpty() && !ValidarNumeroRECOPI(recopi))
        RegistrarAlerta("L109", "nRECOPI", descRECOPI, cConteudoInvalido);
    return no;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarNVE(const TProd& prod)
{
    std::vector<TKvXmlNode*> lista;
    const QString descricao = QStringLiteral("Nomenclatura de Valor Aduaneiro e Estatística");
    for (int i = 0; i < prod.NVE.Count(); ++i) {
        const QString& nve = prod.NVE.Items(i).NVE;
        // The field is generated before its code is checked, so an invalid code raises an alert
        // but is not removed from the list.
        lista.push_back(GerarCampo(TC::tcStr, "I05a", "NVE", 6, 6, 0, nve, descricao));
        if (!ValidarCodigoNVE(nve))
            RegistrarAlerta("I05a", "NVE", descricao, cConteudoInvalido);
    }
    if (prod.NVE.Count() > cMaxNVE)
        RegistrarAlerta("I05a", "NVE", "Numero do item", cMaximoOcorrencias + QString::number(cMaxNVE));
    return lista;
}

// Builds one DI node per import declaration, each with its additions nested inside. The caller
// passes de300 because the transport, intermediation and third-party fields belong to the layout
// only from 3.00 on.
std::vector<TKvXmlNode*> TNFeXmlWriter::GerarDI(const TProd& prod, bool de300)
{
    std::vector<TKvXmlNode*> lista;
    for (int i = 0; i < prod.DI.Count(); ++i) {
        const TDICollectionItem& di = prod.DI.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("DI"));
        // Looks up the field's entry in the table campos::DI(), which holds its id, tag and
        // description. Writing and alerts both go through it, so the two cannot name a field
        // differently.
        const auto campo = [](const char* tag) -> const campos::TCampo<TDICollectionItem>& {
            return campos::Campo(campos::DI(), tag);
        };
        const auto linha = [&](const char* tag) { Anexar(no, GerarLinha(*this, campo(tag), di)); };
        const auto invalido = [&](const char* tag) {
            const campos::TCampo<TDICollectionItem>& c = campo(tag);
            RegistrarAlerta(c.id, c.tag, QString::fromUtf8(c.descricao), cConteudoInvalido);
        };
        linha("nDI");
        linha("dDI");
        linha("xLocDesemb");
        linha("UFDesemb");
        // The state of clearance is checked even when empty, whereas UFTerceiro further down is
        // checked only when filled, since a declaration need not involve a third party.
        if (!ValidarSiglaUF(di.UFDesemb))
            invalido("UFDesemb");
        linha("dDesemb");
        if (de300) {
            linha("tpViaTransp");
            // Required by sea.
            campos::TCampo<TDICollectionItem> afrmm = campo("vAFRMM");
            afrmm.ocorrencias = di.tpViaTransp == TTipoViaTransp::tvMaritima ? 1 : 0;
            Anexar(no, GerarLinha(*this, afrmm, di));
            linha("tpIntermedio");
            Anexar(no, GerarCampoCNPJCPF("I23d", "I23d1", di.CNPJ, false));
            linha("UFTerceiro");
            if (!di.UFTerceiro.isEmpty() && !ValidarSiglaUF(di.UFTerceiro))
                invalido("UFTerceiro");
        }
        linha("cExportador");
        // The additions come after cExportador, as the last children of the DI node.
        for (TKvXmlNode* adi : GerarAdi(di))
            Anexar(no, adi);
        lista.push_back(no);
    }
    if (prod.DI.Count() > cMaxDI)
        RegistrarAlerta("I18", "DI", "Numero do item", cMaximoOcorrencias + QString::number(cMaxDI));
    return lista;
}

// Shared by the additions (I29a) and the export details (I51); the caller supplies the id so that
// the alert points to the right group. A blank number is accepted because a drawback act is
// optional.
void TNFeXmlWriter::ValidarDrawback(const QString& ID, const QString& nDraw)
{
    const QString numero = nDraw.trimmed();
    if (!numero.isEmpty() && !ValidarAtoDrawback(numero))
        RegistrarAlerta(ID, "nDraw", "Número do Drawback", cConteudoInvalido);
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarAdi(const TDICollectionItem& di)
{
    std::vector<TKvXmlNode*> lista;
    for (int i = 0; i < di.adi.Count(); ++i) {
        const TAdiCollectionItem& adi = di.adi.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("adi"));
        // The table campos::adi() decides which fields are written and in what order. The
        // predicate accepts every value, so it leaves out no row of the table.
        GerarLinhas(*this, no, campos::adi(), adi, [](double) { return true; });
        ValidarDrawback("I29a", adi.nDraw);
        lista.push_back(no);
    }
    if (di.adi.Count() > cMaxAdi)
        RegistrarAlerta("I25", "adi", "Numero do item", cMaximoOcorrencias + QString::number(cMaxAdi));
    return lista;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarDetExport(const TProd& prod)
{
    std::vector<TKvXmlNode*> lista;
    for (int i = 0; i < prod.detExport.Count(); ++i) {
        const TdetExportCollectionItem& ex = prod.detExport.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("detExport"));
        GerarLinhas(*this, no, campos::detExport(), ex, [](double) { return true; });
        ValidarDrawback("I51", ex.nDraw);
        // Either the export registration or the access key is enough to open the exportInd group;
        // a filled qExport alone does not. Once the group is open, both values go through their
        // checks, including one left empty.
        if (!ex.nRE.isEmpty() || !ex.chNFe.isEmpty()) {
            TKvXmlNode* ind = CriarElemento(QStringLiteral("exportInd"));
            const auto campo = [](const char* tag) -> const campos::TCampo<TdetExportCollectionItem>& {
                return campos::Campo(campos::exportInd(), tag);
            };
            const auto invalido = [&](const campos::TCampo<TdetExportCollectionItem>& c) {
                RegistrarAlerta(c.id, c.tag, QString::fromUtf8(c.descricao), cConteudoInvalido);
            };
            Anexar(ind, GerarLinha(*this, campo("nRE"), ex));
            if (!ValidarRegistroExportacao(ex.nRE))
                invalido(campo("nRE"));
            // The cleaned key, not the record, is handed to GerarLinha, so that the value written
            // is the same one that is checked. The model keeps the key as it was typed, with its
            // prefix.
            const QString chave = DigitosDaChave(ex.chNFe);
            Anexar(ind, GerarLinha(*this, campo("chNFe"), chave));
            if (!ValidarChaveAcessoDFe(chave))
                invalido(campo("chNFe"));
            Anexar(ind, GerarLinha(*this, campo("qExport"), ex));
            Anexar(no, ind);
        }
        lista.push_back(no);
    }
    if (prod.detExport.Count() > cMaxDetExport)
        RegistrarAlerta("I50", "detExport", "Numero do item", cMaximoOcorrencias + QString::number(cMaxDetExport));
    return lista;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarRastro(const TProd& prod)
{
    std::vector<TKvXmlNode*> lista;
    for (int i = 0; i < prod.rastro.Count(); ++i) {
        const TRastroCollectionItem& r = prod.rastro.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("rastro"));
        // As with the additions, the fields and their order come from the table, here
        // campos::rastro(), and the predicate excludes no row.
        GerarLinhas(*this, no, campos::rastro(), r, [](double) { return true; });
        lista.push_back(no);
    }
    if (prod.rastro.Count() > cMaxRastro)
        RegistrarAlerta("I80", "rastro", "Numero do item", cMaximoOcorrencias + QString::number(cMaxRastro));
    return lista;
}

} // namespace kalvo::nfe
