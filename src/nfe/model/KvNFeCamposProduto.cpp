// The rows of the product's own groups: import, export, batches, vehicle, medicine, weapon and fuel.

#include "nfe/model/KvNFeCampos.h"

#include "dfe/xml/KvXmlBase.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe::campos {

namespace {

using F = TFormato;

// The two codes of an import declaration pass through the integer reading, so an absent one
// is the code "0".
TTipoViaTransp ViaDoCodigo(bool& ok, const QString& c)
{
    // The text goes to an integer and back before the lookup, so leading zeros drop out: "07" is
    // read as 7 and looked up as "7". The conversion must therefore know its codes in the unpadded
    // form, although the row gives this element a size of two.
    return CodigoParaTipoViaTransp(ok, QString::number(LerInteiroDFe(c, true)));
}
// The flag comes first because CodigoDe picks its call by signature: a function that cannot be
// called with the text alone gets a local bool as first argument. Changing the parameters here
// changes which branch is compiled.
TTipoIntermedio IntermedioDoCodigo(bool& ok, const QString& c)
{
    // The conversion sets ok, but CodigoDe drops it after the call, so whatever the conversion
    // returns for an unknown code is stored in the item as it is.
    return CodigoParaTipoIntermedio(ok, QString::number(LerInteiroDFe(c, true)));
}

// Ler walks the rows in this order and does not look at the layout in the last argument, so the
// 3.00 elements are asked for in older documents too. There the two coded ones arrive empty and
// end up as code "0". The two date rows need a reader with Data; LerLinha passes over them without
// an error when it has none.
const TCampo<TDICollectionItem> kDI[] = {
    Linha("nDI", "I19", F::Texto, 1, 15, 1, &TDICollectionItem::nDi, "Numero do Documento de Importação DI/DSI/DA"),
    Linha("dDI", "I20", F::Data, 10, 10, 1, &TDICollectionItem::dDi, "Data de registro da DI/DSI/DA"),
    Linha("xLocDesemb", "I21", F::Texto, 1, 60, 1, &TDICollectionItem::xLocDesemb, "Local de Desembaraço"),
    Linha("UFDesemb", "I22", F::Texto, 2, 2, 1, &TDICollectionItem::UFDesemb,
          "Sigla da UF onde ocorreu o Desembaraço Aduaneiro"),
    Linha("dDesemb", "I23", F::Data, 10, 10, 1, &TDICollectionItem::dDesemb, "Data do Desembaraço Aduaneiro"),
    Linha("tpViaTransp", "I23a", F::Texto, 2, 2, 1,
          Codigo<&TDICollectionItem::tpViaTransp, TipoViaTranspParaCodigo, ViaDoCodigo>(),
          "Via de Transporte Internacional", 3.00),
    // required by sea
    Linha("vAFRMM", "I23b", F::Dec2, 0, 15, 0, &TDICollectionItem::vAFRMM, "Valor da AFRMM", 3.00),
    Linha("tpIntermedio", "I23c", F::Texto, 1, 1, 1,
          Codigo<&TDICollectionItem::tpIntermedio, TipoIntermedioParaCodigo, IntermedioDoCodigo>(),
          "Forma de Importação", 3.00),
    Linha("UFTerceiro", "I23e", F::Texto, 2, 2, 0, &TDICollectionItem::UFTerceiro, "Sigla da UF", 3.00),
    Linha("cExportador", "I24", F::Texto, 1, 60, 1, &TDICollectionItem::cExportador, "Código do exportador"),
};

// The occurrence argument separates the two numbers: nSeqAdic has 1 and is written even at zero,
// while nAdicao has 0 and carries no such demand. The tag nSeqAdic fills the member nSeqAdi, so a
// search by tag does not find the member.
const TCampo<TAdiCollectionItem> kAdi[] = {
    Linha("nAdicao", "I26", F::Inteiro, 1, 3, 0, &TAdiCollectionItem::nAdicao, "Numero da Adição"),
    Linha("nSeqAdic", "I27", F::Inteiro, 1, 3, 1, &TAdiCollectionItem::nSeqAdi,
          "Numero seqüencial do item dentro da adição"),
    Linha("cFabricante", "I28", F::Texto, 1, 60, 1, &TAdiCollectionItem::cFabricante, "Fabricante"),
    Linha("vDescDI", "I29", F::Dec2, 0, 15, 0, &TAdiCollectionItem::vDescDI,
          "Valor do desconto do item da DI – adição"),
    Linha("nDraw", "I29a", F::Texto, 9, 20, 0, &TAdiCollectionItem::nDraw, "Número do Drawback"),
};

// This table and kExportInd describe the same struct in two parts. Their members do not overlap,
// so reading one part into an item leaves what the other has filled untouched.
const TCampo<TdetExportCollectionItem> kDetExport[] = {
    Linha("nDraw", "I51", F::Texto, 9, 20, 0, &TdetExportCollectionItem::nDraw, "Número do Drawback"),
};

// The rows of the inner part of an export item. They must stay out of kDetExport, because Campo
// searches just the table it is given and aborts the program when a tag is not in it.
const TCampo<TdetExportCollectionItem> kExportInd[] = {
    Linha("nRE", "I53", F::Texto, 0, 12, 1, &TdetExportCollectionItem::nRE, "Número do Registro de Exportação"),
    Linha("chNFe", "I54", F::Texto, 44, 44, 1, &TdetExportCollectionItem::chNFe,
          "Chave de acesso das NF-e referenciadas"),
    Linha("qExport", "I55", F::Dec4, 0, 15, 1, &TdetExportCollectionItem::qExport, "Qtde Exportada"),
};

// Four tags here, nLote, qLote, dFab and dVal, also occur in kMed with other ids, for example I81
// here and K02 there for nLote. The tables are searched separately, so a change of size or format
// in one does not reach the other.
const TCampo<TRastroCollectionItem> kRastro[] = {
    Linha("nLote", "I81", F::Texto, 1, 20, 1, &TRastroCollectionItem::nLote, "Número do Lote do medicamento"),
    Linha("qLote", "I82", F::Dec3, 0, 11, 1, &TRastroCollectionItem::qLote,
          "Quantidade de produto no Lote do medicamento"),
    Linha("dFab", "I83", F::Data, 10, 10, 1, &TRastroCollectionItem::dFab, "Data de fabricação"),
    Linha("dVal", "I84", F::Data, 10, 10, 1, &TRastroCollectionItem::dVal, "Data de validade"),
    Linha("cAgreg", "I85", F::Texto, 1, 20, 0, &TRastroCollectionItem::cAgreg, "Código de Agregação"),
};

// Before 2.00 cilin was CM3 and CMT was CMKG.
const TCampo<TveicProd> kVeicProd[] = {
    Linha("tpOp", "J02", F::Texto, 1, 1, 1, Codigo<&TveicProd::tpOP, TipoOperacaoParaCodigo, CodigoParaTipoOperacao>(),
          "Tipo da operação"),
    Linha("chassi", "J03", F::Texto, 17, 17, 1, &TveicProd::chassi, "Número do chassi"),
    Linha("cCor", "J04", F::Texto, 1, 4, 1, &TveicProd::cCor, "Cor do Veículo"),
    Linha("xCor", "J05", F::Texto, 1, 40, 1, &TveicProd::xCor, "Descrição da Cor"),
    Linha("pot", "J06", F::Texto, 1, 4, 1, &TveicProd::pot, "Potência Motor"),
    Linha("cilin", "J07", F::Texto, 4, 4, 1, &TveicProd::Cilin, "Cilindradas"),
    Linha("pesoL", "J08", F::Texto, 0, 9, 1, &TveicProd::pesoL, "Peso Líquido (em toneladas)"),
    Linha("pesoB", "J09", F::Texto, 0, 9, 1, &TveicProd::pesoB, "Peso Bruto (em toneladas)"),
    Linha("nSerie", "J10", F::Texto, 0, 9, 1, &TveicProd::nSerie, "Número de série"),
    Linha("tpComb", "J11", F::Texto, 1, 2, 1, &TveicProd::tpComb, "Tipo de combustível"),
    Linha("nMotor", "J12", F::Texto, 0, 21, 1, &TveicProd::nMotor, "Número de Motor"),
    Linha("CMT", "J13", F::Texto, 9, 9, 1, &TveicProd::CMT, "Capacidade Máxima de Tração"),
    Linha("dist", "J14", F::Texto, 0, 4, 1, &TveicProd::dist, "Distância entre os eixos"),
    Linha("anoMod", "J16", F::Inteiro, 0, 4, 1, &TveicProd::anoMod, "Ano do Modelo de Fabricação"),
    Linha("anoFab", "J17", F::Inteiro, 0, 4, 1, &TveicProd::anoFab, "Ano de Fabricação"),
    Linha("tpPint", "J18", F::Texto, 0, 1, 1, &TveicProd::tpPint, "Tipo de Pintura"),
    Linha("tpVeic", "J19", F::Inteiro, 0, 2, 1, &TveicProd::tpVeic, "Tipo de Veículo"),
    Linha("espVeic", "J20", F::Inteiro, 0, 1, 1, &TveicProd::espVeic, "Espécie de veículo"),
    Linha("VIN", "J21", F::Texto, 0, 1, 1, &TveicProd::VIN, "Condição do VIN"),
    Linha("condVeic", "J22", F::Texto, 0, 1, 1,
          Codigo<&TveicProd::condVeic, CondicaoVeiculoParaCodigo, CodigoParaCondicaoVeiculo>(), "Condições do Veículo"),
    Linha("cMod", "J23", F::Texto, 0, 6, 1, &TveicProd::cMod, "Modelo do Veículo"),
    Linha("cCorDENATRAN", "J24", F::Texto, 0, 2, 1, &TveicProd::cCorDENATRAN, "Código da Cor DENATRAN", 2.00),
    Linha("lota", "J25", F::Inteiro, 1, 3, 1, &TveicProd::lota, "Indicador de lotação", 2.00),
    Linha("tpRest", "J26", F::Inteiro, 1, 1, 1, &TveicProd::tpRest, "Restrição", 2.00),
};

// From 4.00 the ANVISA code stands in place of the batch.
const TCampo<TMedCollectionItem> kMed[] = {
    Linha("cProdANVISA", "K01a", F::Texto, 6, 13, 1, &TMedCollectionItem::cProdANVISA, "Código de Produto da ANVISA",
          4.00),
    Linha("xMotivoIsencao", "K01b", F::Texto, 1, 255, 0, &TMedCollectionItem::xMotivoIsencao,
          "Código de Produto da ANVISA", 4.00),
    Linha("nLote", "K02", F::Texto, 1, 20, 1, &TMedCollectionItem::nLote, "Número do Lote do medicamento"),
    Linha("qLote", "K03", F::Dec3, 0, 11, 1, &TMedCollectionItem::qLote,
          "Quantidade de produto no Lote do medicamento"),
    Linha("dFab", "K04", F::Data, 10, 10, 1, &TMedCollectionItem::dFab, "Data de fabricação"),
    Linha("dVal", "K05", F::Data, 10, 10, 1, &TMedCollectionItem::dVal, "Data de validade"),
    Linha("vPMC", "K06", F::Dec2, 0, 15, 1, &TMedCollectionItem::vPMC, "Preço Máximo ao Consumidor"),
};

// The weapon's code pair needs no wrapper of its own: CodigoDe accepts the conversion with or
// without the flag, and its text goes to the lookup unchanged, unlike the import codes above.
const TCampo<TArmaCollectionItem> kArma[] = {
    Linha("tpArma", "L02", F::Texto, 1, 1, 1,
          Codigo<&TArmaCollectionItem::tpArma, TipoArmaParaCodigo, CodigoParaTipoArma>(),
          "Indicador do tipo de arma de fogo"),
    Linha("nSerie", "L03", F::Texto, 1, 15, 1, &TArmaCollectionItem::nSerie, "Número de série"),
    Linha("nCano", "L04", F::Texto, 1, 15, 1, &TArmaCollectionItem::nCano, "Numero de série do cano"),
    Linha("descr", "L05", F::Texto, 1, 256, 1, &TArmaCollectionItem::descr, "Descrição completa"),
};

// cProdANP fits an int because nine digits reach 999999999 at most, below the 2147483647 of a
// 32-bit int. CODIF may have 21 digits, far beyond that, so it is held as text, which also keeps
// its leading zeros, and Digitos demands that it hold only digits. The CIDE, pump and origin data
// have tables of their own and are not filled by reading this one.
const TCampo<TComb> kComb[] = {
    Linha("cProdANP", "L102", F::Inteiro, 9, 9, 1, &TComb::cProdANP, "Código do produto ANP"),
    Linha("pMixGN", "L102a", F::Dec4, 0, 6, 0, &TComb::pMixGN, "Percentual de Gás Natural"),
    Linha("descANP", "LA03", F::Texto, 2, 95, 1, &TComb::descANP, "Descrição do produto conforme ANP", 4.00),
    // the shares of liquefied gas
    Linha("pGLP", "LA03a", F::Dec4, 1, 7, 1, &TComb::pGLP, "Percentual do GLP derivado do petróleo no produto GLP",
          4.00),
    Linha("pGNn", "LA03b", F::Dec4, 1, 7, 1, &TComb::pGNn,
          "Percentual de Gás Natural Nacional – GLGNn para o produto GLP", 4.00),
    Linha("pGNi", "LA03c", F::Dec4, 1, 7, 1, &TComb::pGNi,
          "Percentual de Gás Natural Importado – GLGNi para o produto GLP", 4.00),
    Linha("vPart", "LA03d", F::Dec2, 1, 15, 0, &TComb::vPart, "Valor de partida", 4.00),
    Linha("CODIF", "L103", F::Digitos, 0, 21, 1, &TComb::CODIF, "Código de autorização / registro do CODIF"),
    Linha("qTemp", "L104", F::Dec4, 1, 16, 1, &TComb::qTemp,
          "Quantidade de combustível faturada à temperatura ambiente."),
    Linha("UFCons", "L120", F::Texto, 2, 2, 1, &TComb::UFcons, "Sigla da UF de consumo"),
    Linha("pBio", "LA17", F::Dec4, 1, 7, 0, &TComb::pBio, "Percentual do índice de mistura do Biodiesel"),
};

// The three values are independent rows: reading stores each as found, and nothing here derives
// vCIDE from the quantity and the rate. The first two carry four decimals, the value two.
const TCampo<TCIDE> kCIDE[] = {
    Linha("qBCProd", "L106", F::Dec4, 1, 16, 1, &TCIDE::qBCProd, "BC da CIDE"),
    Linha("vAliqProd", "L107", F::Dec4, 1, 15, 1, &TCIDE::vAliqProd, "Valor da alíquota (em reais)"),
    Linha("vCIDE", "L108", F::Dec2, 1, 15, 1, &TCIDE::vCIDE, "Valor da CIDE"),
};

// The meter readings have occurrence 1, so a start reading of 0 is still written instead of
// vanishing. The same holds for nBico and nTanque, whereas nBomba has 0 and may be missing.
const TCampo<Tencerrante> kEncerrante[] = {
    Linha("nBico", "LA12", F::Inteiro, 1, 3, 1, &Tencerrante::nBico, "Número de identificação do bico"),
    Linha("nBomba", "LA13", F::Inteiro, 1, 3, 0, &Tencerrante::nBomba, "Número de identificação da bomba"),
    Linha("nTanque", "LA14", F::Inteiro, 1, 3, 1, &Tencerrante::nTanque, "Número de identificação do tanque"),
    Linha("vEncIni", "LA15", F::Dec3, 1, 15, 1, &Tencerrante::vEncIni,
          "Valor do Encerrante no início do abastecimento"),
    Linha("vEncFin", "LA16", F::Dec3, 1, 15, 1, &Tencerrante::vEncFin, "Valor do Encerrante no final do abastecimento"),
};

// The type of the member pointer selects the Linha overload, so the int cUFOrig gets an integer
// row and pOrig a decimal one. Changing a member's type in the struct means checking the format of
// its row as well.
const TCampo<TorigCombCollectionItem> kOrigComb[] = {
    Linha("indImport", "LA19", F::Texto, 1, 1, 1,
          Codigo<&TorigCombCollectionItem::indImport, IndImportParaCodigo, CodigoParaIndImport>(), ""),
    Linha("cUFOrig", "LA20", F::Inteiro, 2, 2, 1, &TorigCombCollectionItem::cUFOrig, ""),
    Linha("pOrig", "LA21", F::Dec4, 1, 7, 1, &TorigCombCollectionItem::pOrig, ""),
};

// The fuel's ICMS groups of the layouts before 2.00.
const TCampo<TICMSComb> kICMSComb[] = {
    Linha("vBCICMS", "L110", F::Dec2, 1, 15, 1, &TICMSComb::vBCICMS, "BC do ICMS"),
    Linha("vICMS", "L111", F::Dec2, 1, 15, 1, &TICMSComb::vICMS, "Valor do ICMS"),
    Linha("vBCICMSST", "L112", F::Dec2, 1, 15, 1, &TICMSComb::vBCICMSST, "BC do ICMS ST retido"),
    Linha("vICMSST", "L113", F::Dec2, 1, 15, 1, &TICMSComb::vICMSST, "Valor do ICMS Substituição Tributaria"),
};

const TCampo<TICMSInter> kICMSInter[] = {
    Linha("vBCICMSSTDest", "L115", F::Dec2, 1, 15, 1, &TICMSInter::vBCICMSSTDest, "BC do ICMS ST da UF de destino"),
    Linha("vICMSSTDest", "L116", F::Dec2, 1, 15, 1, &TICMSInter::vICMSSTDest,
          "Valor do ICMS Substituição Tributaria da UF de Destino"),
};

// UFCons stands here with the same id, L120, as in kComb, but fills the member of another struct.
// Both rows are needed, since each lookup stays within one table.
const TCampo<TICMSCons> kICMSCons[] = {
    Linha("vBCICMSSTCons", "L118", F::Dec2, 1, 15, 1, &TICMSCons::vBCICMSSTCons, "Valor do ICMS ST da UF de consumo"),
    Linha("vICMSSTCons", "L119", F::Dec2, 1, 15, 1, &TICMSCons::vICMSSTCons,
          "Valor do ICMS Substituição Tributaria da UF de Consumo"),
    Linha("UFCons", "L120", F::Texto, 2, 2, 1, &TICMSCons::UFcons, "Sigla da UF de consumo"),
};

} // namespace

// The arrays are local to this unit, and these functions are the way to them from outside. The
// element type of the span ties a table to its struct, so passing it to Ler with another group
// does not compile.
std::span<const TCampo<TDICollectionItem>> DI()
{
    // The span takes its length from the array, so a new row needs no count to be updated. It owns
    // nothing, and stays valid because the array lives as long as the program.
    return kDI;
}
// The table describes a single item. Ler fills one struct per call, so a repeated element takes
// one call for each occurrence.
std::span<const TCampo<TAdiCollectionItem>> adi()
{
    return kAdi;
}
std::span<const TCampo<TdetExportCollectionItem>> detExport()
{
    return kDetExport;
}
std::span<const TCampo<TdetExportCollectionItem>> exportInd()
{
    return kExportInd;
}
std::span<const TCampo<TRastroCollectionItem>> rastro()
{
    return kRastro;
}
// Ler asks for cilin and CMT by these names alone; the older tags CM3 and CMKG have no rows and
// need handling by the caller. Figures such as pot and pesoL are text and keep their form, while
// tpVeic is an integer, so "02" is held as 2.
std::span<const TCampo<TveicProd>> veicProd()
{
    return kVeicProd;
}
std::span<const TCampo<TMedCollectionItem>> med()
{
    return kMed;
}
std::span<const TCampo<TArmaCollectionItem>> arma()
{
    return kArma;
}
std::span<const TCampo<TComb>> comb()
{
    return kComb;
}
std::span<const TCampo<TCIDE>> CIDE()
{
    return kCIDE;
}
std::span<const TCampo<Tencerrante>> encerrante()
{
    return kEncerrante;
}
std::span<const TCampo<TorigCombCollectionItem>> origComb()
{
    return kOrigComb;
}
// The three fuel ICMS tables belong to separate structs, so each has to be read into its own group
// by its own call.
std::span<const TCampo<TICMSComb>> ICMSComb()
{
    return kICMSComb;
}
std::span<const TCampo<TICMSInter>> ICMSInter()
{
    return kICMSInter;
}
std::span<const TCampo<TICMSCons>> ICMSCons()
{
    return kICMSCons;
}

} // namespace kalvo::nfe::campos
