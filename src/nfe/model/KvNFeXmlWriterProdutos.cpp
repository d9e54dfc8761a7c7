// Product-specific groups of the NF-e writer, inside prod after the traceability batches: new
// vehicle, medicines, weapons and fuel (with the fuel ICMS groups of the layouts before 2.00).

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

constexpr int cMaxMed400 = 1;
constexpr int cMaxMedAntes400 = 500;
constexpr int cMaxArma = 500;
constexpr int cMaxOrigComb = 30;
constexpr int cProdANPGLP = 210203001;

bool Positivo(Currency v)
{
    return v > Currency();
}

} // namespace

TKvXmlNode* TNFeXmlWriter::GerarVeicProd(const TProd& prod)
{
    const TveicProd& v = prod.veicProd;
    if (v.chassi.trimmed().isEmpty())
        return nullptr;
    const bool de200 = VersaoMinima(2.00);
    TKvXmlNode* no = CriarElemento(QStringLiteral("veicProd"));
    Anexar(no, GerarCampo(TC::tcStr, "J02", "tpOp", 1, 1, 1, TipoOperacaoParaCodigo(v.tpOP), "Tipo da operação"));
    Anexar(no, GerarCampo(TC::tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi"));
    Anexar(no, GerarCampo(TC::tcStr, "J04", "cCor", 1, 4, 1, v.cCor, "Cor do Veículo"));
    Anexar(no, GerarCampo(TC::tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor"));
    Anexar(no, GerarCampo(TC::tcStr, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor"));
    Anexar(no, GerarCampo(TC::tcStr, "J07", de200 ? "cilin" : "CM3", 4, 4, 1, v.Cilin, "Cilindradas"));
    Anexar(no, GerarCampo(TC::tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em toneladas)"));
    Anexar(no, GerarCampo(TC::tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em toneladas)"));
    Anexar(no, GerarCampo(TC::tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série"));
    Anexar(no, GerarCampo(TC::tcStr, "J11", "tpComb", 1, 2, 1, v.tpComb, "Tipo de combustível"));
    Anexar(no, GerarCampo(TC::tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor"));
    Anexar(no, GerarCampo(TC::tcStr, "J13", de200 ? "CMT" : "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração"));
    Anexar(no, GerarCampo(TC::tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos"));
    Anexar(no, GerarCampo(TC::tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação"));
    Anexar(no, GerarCampo(TC::tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação"));
    Anexar(no, GerarCampo(TC::tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura"));
    Anexar(no, GerarCampo(TC::tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo"));
    Anexar(no, GerarCampo(TC::tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo"));
    Anexar(no, GerarCampo(TC::tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN"));
    Anexar(no, GerarCampo(TC::tcStr, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoParaCodigo(v.condVeic),
                          "Condições do Veículo"));
    Anexar(no, GerarCampo(TC::tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo"));
    if (de200) {
        Anexar(no, GerarCampo(TC::tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN, "Código da Cor DENATRAN"));
        Anexar(no, GerarCampo(TC::tcInt, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação"));
        Anexar(no, GerarCampo(TC::tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição"));
    }
    return no;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarMed(const TProd& prod)
{
    std::vector<TKvXmlNode*> lista;
    const bool de400 = VersaoMinima(4.00);
    for (int i = 0; i < prod.med.Count(); ++i) {
        const TMedCollectionItem& m = prod.med.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("med"));
        if (de400) {
            Anexar(no, GerarCampo(TC::tcStr, "K01a", "cProdANVISA", 6, 13, 1, m.cProdANVISA,
                                  "Código de Produto da ANVISA"));
            Anexar(no, GerarCampo(TC::tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, m.xMotivoIsencao,
                                  "Código de Produto da ANVISA"));
        } else {
            Anexar(no, GerarCampo(TC::tcStr, "K02", "nLote", 1, 20, 1, m.nLote, "Número do Lote do medicamento"));
            Anexar(no, GerarCampo(TC::tcDe3, "K03", "qLote", 0, 11, 1, m.qLote,
                                  "Quantidade de produto no Lote do medicamento"));
            Anexar(no, GerarCampo(TC::tcDat, "K04", "dFab", 10, 10, 1, m.dFab, "Data de fabricação"));
            Anexar(no, GerarCampo(TC::tcDat, "K05", "dVal", 10, 10, 1, m.dVal, "Data de validade"));
        }
        Anexar(no, GerarCampo(TC::tcDe2, "K06", "vPMC", 0, 15, 1, m.vPMC, "Preço Máximo ao Consumidor"));
        lista.push_back(no);
    }
    const int maximo = de400 ? cMaxMed400 : cMaxMedAntes400;
    if (prod.med.Count() > maximo)
        RegistrarAlerta("K01", "med", "Numero do item", cMaximoOcorrencias + QString::number(maximo));
    return lista;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarArma(const TProd& prod)
{
    std::vector<TKvXmlNode*> lista;
    for (int i = 0; i < prod.arma.Count(); ++i) {
        const TArmaCollectionItem& a = prod.arma.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("arma"));
        Anexar(no, GerarCampo(TC::tcStr, "L02", "tpArma", 1, 1, 1, TipoArmaParaCodigo(a.tpArma),
                              "Indicador do tipo de arma de fogo"));
        Anexar(no, GerarCampo(TC::tcStr, "L03", "nSerie", 1, 15, 1, a.nSerie, "Número de série"));
        Anexar(no, GerarCampo(TC::tcStr, "L04", "nCano", 1, 15, 1, a.nCano, "Numero de série do cano"));
        Anexar(no, GerarCampo(TC::tcStr, "L05", "descr", 1, 256, 1, a.descr, "Descrição completa"));
        lista.push_back(no);
    }
    if (prod.arma.Count() > cMaxArma)
        RegistrarAlerta("L01", "arma", "Numero do item", cMaximoOcorrencias + QString::number(cMaxArma));
    return lista;
}

TKvXmlNode* TNFeXmlWriter::GerarComb(const TProd& prod)
{
    const TComb& c = prod.comb;
    if (c.cProdANP <= 0)
        return nullptr;
    const bool de200 = VersaoMinima(2.00);
    const bool de400 = VersaoMinima(4.00);
    TKvXmlNode* no = CriarElemento(QStringLiteral("comb"));
    Anexar(no, GerarCampo(TC::tcInt, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código do produto ANP"));
    if (!de400)
        Anexar(no, GerarCampo(TC::tcDe4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de Gás Natural"));
    if (de400) {
        Anexar(no, GerarCampo(TC::tcStr, "LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP"));
        if (c.cProdANP == cProdANPGLP) {
            // A whole hundred per cent goes with two decimals and may be left out; any other
            // share is required with four.
            const auto percentual = [&](const char* id, const char* tag, Currency valor, const char* descricao) {
                const bool cem = valor == Currency::FromInt(100);
                Anexar(no, GerarCampo(cem ? TC::tcDe2 : TC::tcDe4, id, tag, 1, 7, cem ? 0 : 1, valor, descricao));
            };
            percentual("LA03a", "pGLP", c.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
            percentual("LA03b", "pGNn", c.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
            percentual("LA03c", "pGNi", c.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
            Anexar(no, GerarCampo(TC::tcDe2, "LA03d", "vPart", 1, 15, 0, c.vPart, "Valor de partida"));
        }
    }
    if (!c.CODIF.trimmed().isEmpty())
        Anexar(no, GerarCampo(TC::tcEsp, "L103", "CODIF", 0, 21, 1, c.CODIF.trimmed(),
                              "Código de autorização / registro do CODIF"));
    if (!c.qTemp.EhZero())
        Anexar(no, GerarCampo(TC::tcDe4, "L104", "qTemp", 1, 16, 1, c.qTemp,
                              "Quantidade de combustível faturada à temperatura ambiente."));

    const bool semICMSAntigo = !Positivo(c.ICMS.vBCICMS) && !Positivo(c.ICMS.vICMS) && !Positivo(c.ICMS.vBCICMSST)
        && !Positivo(c.ICMS.vICMSST) && !Positivo(c.ICMSInter.vBCICMSSTDest) && !Positivo(c.ICMSInter.vICMSSTDest)
        && !Positivo(c.ICMSCons.vBCICMSSTCons) && !Positivo(c.ICMSCons.vICMSSTCons);
    if (de200 || semICMSAntigo) {
        const QString descUF = QStringLiteral("Sigla da UF de consumo");
        Anexar(no, GerarCampo(TC::tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, descUF));
        if (!ValidarSiglaUF(c.UFcons))
            RegistrarAlerta("L120", "UFcons", descUF, cConteudoInvalido);
        Anexar(no, GerarCIDE(prod));
        if (c.encerrante.nBico > 0)
            Anexar(no, GerarEncerrante(prod));
        Anexar(no, GerarCampo(TC::tcDe4, "LA17", "pBio", 1, 7, 0, c.pBio,
                              "Percentual do índice de mistura do Biodiesel"));
        for (TKvXmlNode* orig : GerarOrigComb(prod))
            Anexar(no, orig);
    } else {
        Anexar(no, GerarCIDE(prod));
        Anexar(no, GerarICMSComb(prod));
        Anexar(no, GerarICMSInter(prod));
        Anexar(no, GerarICMSCons(prod));
    }
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarCIDE(const TProd& prod)
{
    const TCIDE& c = prod.comb.CIDE;
    if (!Positivo(c.qBCProd) && !Positivo(c.vAliqProd) && !Positivo(c.vCIDE))
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("CIDE"));
    Anexar(no, GerarCampo(TC::tcDe4, "L106", "qBCProd", 1, 16, 1, c.qBCProd, "BC da CIDE"));
    Anexar(no, GerarCampo(TC::tcDe4, "L107", "vAliqProd", 1, 15, 1, c.vAliqProd, "Valor da alíquota (em reais)"));
    Anexar(no, GerarCampo(TC::tcDe2, "L108", "vCIDE", 1, 15, 1, c.vCIDE, "Valor da CIDE"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarEncerrante(const TProd& prod)
{
    const Tencerrante& e = prod.comb.encerrante;
    TKvXmlNode* no = CriarElemento(QStringLiteral("encerrante"));
    Anexar(no, GerarCampo(TC::tcInt, "LA12", "nBico", 1, 3, 1, e.nBico, "Número de identificação do bico"));
    Anexar(no, GerarCampo(TC::tcInt, "LA13", "nBomba", 1, 3, 0, e.nBomba, "Número de identificação da bomba"));
    Anexar(no, GerarCampo(TC::tcInt, "LA14", "nTanque", 1, 3, 1, e.nTanque, "Número de identificação do tanque"));
    Anexar(no, GerarCampo(TC::tcDe3, "LA15", "vEncIni", 1, 15, 1, e.vEncIni,
                          "Valor do Encerrante no início do abastecimento"));
    Anexar(no, GerarCampo(TC::tcDe3, "LA16", "vEncFin", 1, 15, 1, e.vEncFin,
                          "Valor do Encerrante no final do abastecimento"));
    return no;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarOrigComb(const TProd& prod)
{
    std::vector<TKvXmlNode*> lista;
    const TorigCombCollection& origens = prod.comb.origComb;
    for (int i = 0; i < origens.Count(); ++i) {
        const TorigCombCollectionItem& o = origens.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("origComb"));
        Anexar(no, GerarCampo(TC::tcStr, "LA19", "indImport", 1, 1, 1, IndImportParaCodigo(o.indImport)));
        Anexar(no, GerarCampo(TC::tcInt, "LA20", "cUFOrig", 2, 2, 1, o.cUFOrig));
        Anexar(no, GerarCampo(TC::tcDe4, "LA21", "pOrig", 1, 7, 1, o.pOrig));
        lista.push_back(no);
    }
    if (origens.Count() > cMaxOrigComb)
        RegistrarAlerta("LA18", "origComb", QString(), cMaximoOcorrencias + QString::number(cMaxOrigComb));
    return lista;
}

TKvXmlNode* TNFeXmlWriter::GerarICMSComb(const TProd& prod)
{
    const TICMSComb& c = prod.comb.ICMS;
    TKvXmlNode* no = CriarElemento(QStringLiteral("ICMSComb"));
    Anexar(no, GerarCampo(TC::tcDe2, "L110", "vBCICMS", 1, 15, 1, c.vBCICMS, "BC do ICMS"));
    Anexar(no, GerarCampo(TC::tcDe2, "L111", "vICMS", 1, 15, 1, c.vICMS, "Valor do ICMS"));
    Anexar(no, GerarCampo(TC::tcDe2, "L112", "vBCICMSST", 1, 15, 1, c.vBCICMSST, "BC do ICMS ST retido"));
    Anexar(no, GerarCampo(TC::tcDe2, "L113", "vICMSST", 1, 15, 1, c.vICMSST, "Valor do ICMS Substituição Tributaria"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarICMSInter(const TProd& prod)
{
    const TICMSInter& c = prod.comb.ICMSInter;
    if (!Positivo(c.vBCICMSSTDest) && !Positivo(c.vICMSSTDest))
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("ICMSInter"));
    Anexar(no, GerarCampo(TC::tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, c.vBCICMSSTDest,
                          "BC do ICMS ST da UF de destino"));
    Anexar(no, GerarCampo(TC::tcDe2, "L116", "vICMSSTDest", 1, 15, 1, c.vICMSSTDest,
                          "Valor do ICMS Substituição Tributaria da UF de Destino"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarICMSCons(const TProd& prod)
{
    const TICMSCons& c = prod.comb.ICMSCons;
    if (!Positivo(c.vBCICMSSTCons) && !Positivo(c.vICMSSTCons) && c.UFcons.trimmed().isEmpty())
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("ICMSCons"));
    Anexar(no, GerarCampo(TC::tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, c.vBCICMSSTCons,
                          "Valor do ICMS ST da UF de consumo"));
    Anexar(no, GerarCampo(TC::tcDe2, "L119", "vICMSSTCons", 1, 15, 1, c.vICMSSTCons,
                          "Valor do ICMS Substituição Tributaria da UF de Consumo"));
    const QString descUF = QStringLiteral("Sigla da UF de consumo");
    Anexar(no, GerarCampo(TC::tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, descUF));
    if (!ValidarSiglaUF(c.UFcons))
        RegistrarAlerta("L120", "UFcons", descUF, cConteudoInvalido);
    return no;
}

} // namespace kalvo::nfe
