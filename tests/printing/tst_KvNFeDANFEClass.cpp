/*
 * Checks the text blocks that TKvNFeDANFEClass composes for a printed invoice, from item details
 * and the tax estimate to referenced documents, payments and additional information. Each test
 * fills an in-memory nfe::TNFe with little more than the fields under test, passes it to a Manter
 * method and compares the returned text, usually in full, so separators, order and decimals are
 * pinned as well. The note comes in as an argument while the switches, such as DetVeiculos or
 * ExibeCampoDePagamento, live on the printer object. A switch changed inside a test therefore
 * stays in force for the later calls on the same object.
 */
#include "nfe/model/KvNFeDescricao.h"
#include "printing/danfe/KvNFeDANFEClass.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// toStdString gives UTF-8, so accented results compare directly with the narrow literals and stay
// readable in failure messages.
std::string S(const QString& s)
{
    return s.toStdString();
}

Currency C(double v)
{
    return Currency::FromDouble(v);
}

// Details joined by " - " read better in the expectations than CR LF.
struct Impressora : TKvNFeDANFEClass {
    // The separator also opens and closes a block, which is why the item details expected below
    // start and end with " - ". ManterInformacoesDadosAdicionais still breaks its lines with CR LF
    // under this setting.
    Impressora() { QuebraLinhaEmDetalhamentos = false; }
};

} // namespace

TEST(NFeDANFEClass, ManterVeiculos)
{
    nfe::TNFe nota;
    // v refers into the note itself, so clearing v.chassi at the end of the test changes what the
    // next call sees.
    nfe::TveicProd& v = nota.Det.New().Prod.veicProd;
    v.chassi = QStringLiteral("9BWZZZ");
    v.cCor = QStringLiteral("1");
    v.xCor = QStringLiteral("PRATA");
    v.nSerie = QStringLiteral("S1");
    v.tpComb = QStringLiteral("02");
    v.nMotor = QStringLiteral("M1");
    v.anoMod = 2024;
    v.anoFab = 2023;
    v.lota = 5;
    // The default DetVeiculos leaves out the colour code and the capacity although both are filled
    // in. The fuel code is printed with its description, so 02 becomes 02-GASOLINA.
    Impressora r;
    EXPECT_EQ(S(r.ManterVeiculos(nota, 0)), " - CHASSI: 9BWZZZ - NOME DA COR: PRATA - NÚMERO DE SÉRIE: S1 - "
                                            "COMBUSTÍVEL: 02-GASOLINA - NÚMERO DO MOTOR: M1 - ANO DO MODELO: 2024 - "
                                            "ANO DE FABRICAÇÃO: 2023 - ");
    // the order is the enumeration's, not the set's
    r.DetVeiculos = {TDetVeiculo::dv_lota, TDetVeiculo::dv_cCor, TDetVeiculo::dv_tpOp};
    // tpOP keeps its default value, so the expected wording is asked from the description function
    // instead of being fixed here. The set names lota, cCor, tpOp and the text comes out as tpOp,
    // cCor, lota.
    EXPECT_EQ(S(r.ManterVeiculos(nota, 0)),
              " - TIPO DA OPERAÇÃO: " + S(nfe::DescricaoTipoOperacaoVeiculo(v.tpOP))
                  + " - CÓDIGO DA COR: 1 - CAPACIDADE MÁXIMA DE LOTAÇÃO: 5 - ");
    // The note has one item, at index 0. An index past the end gives empty text.
    EXPECT_EQ(S(r.ManterVeiculos(nota, 1)), "");
    v.chassi.clear();
    EXPECT_EQ(S(r.ManterVeiculos(nota, 0)), ""); // no chassis, no vehicle
}

TEST(NFeDANFEClass, ManterMedicamentos)
{
    nfe::TNFe nota;
    nfe::TMedCollectionItem& m = nota.Det.New().Prod.med.New();
    m.cProdANVISA = QStringLiteral("1234567890123");
    m.nLote = QStringLiteral("L1");
    m.qLote = C(2.5);
    m.dFab = QDate(2024, 1, 2);
    m.dVal = QDate(2025, 1, 2);
    m.vPMC = C(10);
    Impressora r;
    // The layout version picks the fields: 4.0 prints the ANVISA registration and the PMC but no
    // lot data, while 3.10 prints lot, quantity, dates and PMC but no registration.
    nota.infNFe.Versao = 4.0;
    EXPECT_EQ(S(r.ManterMedicamentos(nota, 0)), " - Registro ANVISA 1234567890123 - PMC: R$10,00 - ");
    nota.infNFe.Versao = 3.10;
    EXPECT_EQ(S(r.ManterMedicamentos(nota, 0)),
              " - LOTE: L1 - QTD: 2,500 - FAB: 02/01/2024 - VAL: 02/01/2025 - PMC: R$10,00 - ");
    // empty fields and switched-off members are left out
    m.nLote.clear();
    // A zero quantity counts as empty and takes its QTD label with it. The price and expiry date
    // stay filled, so their absence below comes from the excluded members alone.
    m.qLote = Currency();
    r.DetMedicamentos.Excluir(TDetMedicamento::dm_vPMC);
    r.DetMedicamentos.Excluir(TDetMedicamento::dm_dVal);
    EXPECT_EQ(S(r.ManterMedicamentos(nota, 0)), " - FAB: 02/01/2024 - ");
    // An item without any medicine entry gives empty text, not a lone separator.
    nfe::TNFe semMed;
    semMed.Det.New();
    EXPECT_EQ(S(r.ManterMedicamentos(semMed, 0)), "");
}

TEST(NFeDANFEClass, ManterArma)
{
    nfe::TNFe nota;
    nfe::TProd& p = nota.Det.New().Prod;
    // Two weapons show how entries are chained: a single " - " stands between the first
    // description and the second type.
    for (const char* serie : {"A1", "A2"}) {
        nfe::TArmaCollectionItem& a = p.arma.New();
        a.tpArma = nfe::TTipoArma::taUsoRestrito;
        a.nSerie = QString::fromUtf8(serie);
        a.nCano = QStringLiteral("C");
        a.descr = QStringLiteral("PISTOLA");
    }
    Impressora r;
    // nCano is filled in both weapons, so its absence from the result proves that the exclusion
    // works.
    r.DetArmamentos.Excluir(TDetArmamento::da_nCano);
    const std::string tipo = "TIPO DE ARMA: " + S(nfe::DescricaoTipoArma(nfe::TTipoArma::taUsoRestrito));
    EXPECT_EQ(S(r.ManterArma(nota, 0)), " - " + tipo + " - No. SÉRIE ARMA: A1 - DESCRIÇÃO ARMA: PISTOLA - " + tipo
                                            + " - No. SÉRIE ARMA: A2 - DESCRIÇÃO ARMA: PISTOLA - ");
}

TEST(NFeDANFEClass, ManterCombustivel)
{
    nfe::TNFe nota;
    nfe::TComb& c = nota.Det.New().Prod.comb;
    Impressora r;
    EXPECT_EQ(S(r.ManterCombustivel(nota, 0)), ""); // no ANP code
    c.cProdANP = 320102001;
    // Decimals differ by field: four for this quantity and for the CIDE base and rate, two for the
    // CIDE value, three for the pump readings. So 1000.5 prints as 1.000,5000 and 1234.5 as
    // 1.234,500.
    c.qTemp = C(1000.5);
    c.UFcons = QStringLiteral("SP");
    c.CIDE.qBCProd = C(100);
    c.CIDE.vAliqProd = C(0.05);
    c.CIDE.vCIDE = C(5);
    c.encerrante.nBico = 2;
    c.encerrante.nTanque = 1;
    c.encerrante.vEncIni = C(1234.5);
    c.encerrante.vEncFin = C(1300);
    EXPECT_EQ(S(r.ManterCombustivel(nota, 0)),
              " - CÓD. PRODUTO ANP: 320102001 - QTD. FATURADA TEMP. AMBIENTE: 1.000,5000 - UF DE CONSUMO: SP - "
              "BASE DE CÁLCULO CIDE: 100,0000 - ALÍQUOTA CIDE: 0,0500 - VALOR CIDE: 5,00 - "
              "ENCERRANTE - BICO: 2 - TANQUE: 1 - NO INÍCIO: 1.234,500 - NO FINAL: 1.300,000 - ");
    // without a CIDE base and a nozzle those blocks go; dc_CIDE alone selects nothing
    c.CIDE.qBCProd = Currency();
    c.encerrante.nBico = 0;
    // The ANP code is still filled but no longer selected. It opens the block without being
    // printed itself.
    r.DetCombustiveis = {TDetCombustivel::dc_CIDE, TDetCombustivel::dc_UFCons};
    EXPECT_EQ(S(r.ManterCombustivel(nota, 0)), " - UF DE CONSUMO: SP - ");
}

TEST(NFeDANFEClass, ManterRastro)
{
    nfe::TNFe nota;
    nfe::TProd& p = nota.Det.New().Prod;
    // The two lots fill complementary fields, so each shows that an unset number, quantity, date
    // or code drops out together with its label.
    nfe::TRastroCollectionItem& a = p.rastro.New();
    a.nLote = QStringLiteral("R1");
    a.qLote = C(3);
    a.dFab = QDate(2024, 3, 5);
    nfe::TRastroCollectionItem& b = p.rastro.New();
    b.dVal = QDate(2026, 1, 31);
    b.cAgreg = QStringLiteral("AG");
    Impressora r;
    EXPECT_EQ(S(r.ManterRastro(nota, 0)), " - LOTE: R1 - QTD: 3,000 - FAB: 05/03/2024 - VAL: 31/01/2026 - C.AGREGAÇÃO: AG - ");
    // With no member selected the result is empty even though two lots are present.
    r.DetRastros = {};
    EXPECT_EQ(S(r.ManterRastro(nota, 0)), "");
}

TEST(NFeDANFEClass, ManterValAprox)
{
    // The percentage is vTotTrib over the chosen base: 12 over 100 gives 12,00%, and 12 over the
    // note's 120 gives 10,00%. A zero base drops only the percentage and keeps the value, whereas
    // zero taxes drop the whole text.
    struct Caso {
        const char* nome;
        bool exibe;
        nfe::TPercentualTributos base;
        double vProd, vTotTrib;
        const char* esperado;
    };
    // freight 10, other 5, insurance 3, IPI 2: the note's base is vProd + 20
    const Caso casos[] = {
        {"desligado", false, nfe::TPercentualTributos::ptValorProdutos, 100, 12, ""},
        {"produtos", true, nfe::TPercentualTributos::ptValorProdutos, 100, 12, " - Val Aprox Tributos: 12,00 (12,00%)"},
        {"nota", true, nfe::TPercentualTributos::ptValorNF, 100, 12, " - Val Aprox Tributos: 12,00 (10,00%)"},
        {"personalizado", true, nfe::TPercentualTributos::ptPersonalizado, 100, 12,
         " - Val Aprox Tributos: 12,00 (12,00%)"},
        {"base zero", true, nfe::TPercentualTributos::ptValorProdutos, 0, 12, " - Val Aprox Tributos: 12,00"},
        {"sem tributos", true, nfe::TPercentualTributos::ptValorProdutos, 100, 0, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        nfe::TNFe nota;
        nfe::TDetCollectionItem& d = nota.Det.New();
        d.Prod.vProd = C(c.vProd);
        d.Prod.vFrete = C(10);
        d.Prod.vOutro = C(5);
        d.Prod.vSeg = C(3);
        d.Imposto.IPI.vIPI = C(2);
        d.Imposto.vTotTrib = C(c.vTotTrib);
        Impressora r;
        r.ExibeTotalTributosItem = c.exibe;
        r.SetTributosPercentual(c.base);
        EXPECT_EQ(S(r.ManterValAprox(nota, 0)), c.esperado);
        EXPECT_EQ(S(r.ManterValAprox(nota, 1)), "");
    }
}

// Pins the order of the composed description: product name, additional information, tax estimate,
// then lots and fuel. Each detail block brings its own separators, so the lot and fuel blocks meet
// as " -  - ".
TEST(NFeDANFEClass, DescricaoDoProdutoComDetalhes)
{
    nfe::TNFe nota;
    nfe::TDetCollectionItem& d = nota.Det.New();
    d.Prod.xProd = QStringLiteral("GASOLINA");
    d.Prod.vProd = C(50);
    d.Imposto.vTotTrib = C(5);
    d.infAdProd = QStringLiteral("OBS");
    d.Prod.rastro.New().nLote = QStringLiteral("R1");
    d.Prod.comb.cProdANP = 320102001;
    Impressora r;
    r.ExibeTotalTributosItem = true;
    // 5 of tax over a product value of 50 gives the 10,00%.
    const std::string aprox = " - Val Aprox Tributos: 5,00 (10,00%)";
    // the description reaches the details through the override
    EXPECT_EQ(S(r.ManterXProd(nota, 0)),
              "GASOLINA - OBS" + aprox + " - LOTE: R1 -  - CÓD. PRODUTO ANP: 320102001 - UF DE CONSUMO:  - ");
    // The tax estimate is not one of the specific details: turning them off removes the lots and
    // the fuel but leaves it in place.
    r.ImprimeDetalhamentoEspecifico = false;
    EXPECT_EQ(S(r.ManterXProd(nota, 0)), "GASOLINA - OBS" + aprox);
    r.ExibeInforAdicProduto = TinfAdcProd::infSeparadamente;
    EXPECT_EQ(S(r.ManterinfAdProd(nota, 0)), aprox);
}

// References are grouped by kind. Entries of one kind share a single label, each in its own
// parentheses, and commas separate entries and groups alike.
TEST(NFeDANFEClass, DocumentosReferenciados)
{
    nfe::TNFe nota;
    nfe::TRefECF& ecf = nota.Ide.NFref.New().RefECF;
    ecf.modelo = nfe::TECFModRef::ECFModRef2B;
    ecf.nECF = QStringLiteral("001");
    ecf.nCOO = QStringLiteral("123456");
    for (int numero : {55, 56}) {
        nfe::TRefNF& nf = nota.Ide.NFref.New().RefNF;
        nf.CNPJ = QStringLiteral("12345678000195");
        nf.serie = 1;
        nf.nNF = numero;
        nf.modelo = 1;
    }
    // State code 35 prints as SP, while 99 matches no state and leaves the text after "UF: "
    // empty. The 11-digit document is formatted as a CPF, where the 14-digit one above is
    // formatted as a CNPJ.
    for (int uf : {35, 99}) {
        nfe::TRefNFP& nfp = nota.Ide.NFref.New().RefNFP;
        nfp.nNF = 7;
        nfp.serie = 2;
        nfp.modelo = QStringLiteral("04");
        nfp.CNPJCPF = QStringLiteral("12345678901");
        nfp.IE = QStringLiteral("123");
        nfp.cUF = uf;
    }
    Impressora r;
    const std::string nfp = "série: 2 número: 7 modelo: 04 emit: 123.456.789-01 IE: 123 UF: ";
    EXPECT_EQ(S(r.ManterDocreferenciados(nota)),
              "ECF Ref.:(modelo: 2B ECF: 001 COO: 123456), NF Ref.:(série: 1 número: 55 emit: 12.345.678/0001-95 "
              "modelo: 1), (série: 1 número: 56 emit: 12.345.678/0001-95 modelo: 1), NFP Ref.:("
                  + nfp + "SP), (" + nfp + ") - ");

    struct Caso {
        const char* modelo;
        const char* rotulo;
    };
    const Caso chaves[] = {{"65", "NFCe Ref.:"}, {"59", "CFe-SAT Ref.:"}, {"55", "NFe Ref.:"}};
    // The label of refNFe depends on the model inside the 44-digit key, digits 21 and 22, right
    // after the 20-digit prefix. The same key goes into refCTe, which keeps the label CTe Ref.:
    // whatever the model.
    for (const Caso& c : chaves) {
        nfe::TNFe n;
        const QString chave = QStringLiteral("35240112345678000195") + QString::fromLatin1(c.modelo)
            + QStringLiteral("0010000001231000001234");
        n.Ide.NFref.New().refNFe = chave;
        n.Ide.NFref.New().refCTe = chave;
        // Cutting at the first parenthesis keeps just the label of the first group.
        EXPECT_EQ(S(r.ManterDocreferenciados(n).section(QLatin1Char('('), 0, 0)), c.rotulo);
        EXPECT_TRUE(r.ManterDocreferenciados(n).contains(QStringLiteral("), CTe Ref.:(")));
    }
}

TEST(NFeDANFEClass, ManterPagamentos)
{
    nfe::TNFe nota;
    nfe::TpagCollectionItem& dinheiro = nota.pag.New();
    dinheiro.tPag = nfe::TTipoPagamento::fpDinheiro;
    dinheiro.vPag = C(10);
    nfe::TpagCollectionItem& outro = nota.pag.New();
    // For fpOutro the free text in xPag takes the place of a fixed payment name.
    outro.tPag = nfe::TTipoPagamento::fpOutro;
    outro.xPag = QStringLiteral("VALE DA CASA");
    outro.vPag = C(1234.5);
    Impressora r;
    EXPECT_EQ(S(r.ManterPagamentos(nota)), ""); // eipNunca
    r.ExibeCampoDePagamento = nfe::TInformacoesDePagamento::eipQuadro;
    EXPECT_EQ(S(r.ManterPagamentos(nota)), "");
    r.ExibeCampoDePagamento = nfe::TInformacoesDePagamento::eipAdicionais;
    EXPECT_EQ(S(r.ManterPagamentos(nota)), "Pagamento(s): (Dinheiro R$10,00, VALE DA CASA R$1.234,50) - ");
    // A note without payments gives no label and no empty parentheses, even with eipAdicionais in
    // force.
    EXPECT_EQ(S(r.ManterPagamentos(nfe::TNFe())), "");
}

TEST(NFeDANFEClass, ManterInformacoesDadosAdicionais)
{
    nfe::TNFe nota;
    nota.Ide.tpEmis = TKvTipoEmissao::teOffLine;
    nota.Dest.ISUF = QStringLiteral("123");
    // The field brings its own CR LF, and the expected text has exactly one break after FISCO.
    nota.InfAdic.infAdFisco = QStringLiteral("FISCO\r\n");
    // A "|" inside the complementary text marks a line break and comes out as CR LF.
    nota.InfAdic.infCpl = QStringLiteral("COMPL|FIM");
    nfe::TobsContCollectionItem& obs = nota.InfAdic.obsCont.New();
    obs.xCampo = QStringLiteral("A");
    obs.xTexto = QStringLiteral("b");
    Impressora r;
    EXPECT_EQ(S(r.ManterInformacoesDadosAdicionais(nota)),
              "INSCRIÇÃO SUFRAMA: 123\r\nFISCO\r\nA: b\r\n COMPL\r\nFIM"
              "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS\r\n");

    // Called directly, ManterContingencia returns its lines still separated by "|". Start time and
    // reason follow the DPEC sentence.
    nfe::TNFe dpec;
    dpec.Ide.tpEmis = TKvTipoEmissao::teDPEC;
    dpec.Ide.dhCont = QDateTime(QDate(2024, 2, 1), QTime(10, 20, 30));
    dpec.Ide.xJust = QStringLiteral("SEM REDE");
    EXPECT_EQ(S(r.ManterContingencia(dpec)),
              "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL|"
              "DATA/HORA INÍCIO: 01/02/2024 10:20:30|MOTIVO CONTINGÊNCIA: SEM REDE|");
}
