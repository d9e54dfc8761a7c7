#include "dfe/KvDFeChaveAcesso.h"
#include "nfe/model/KvNFeDescricao.h"
#include "printing/danfe/KvNFeDANFEClass.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

Currency C(double v)
{
    return Currency::FromDouble(v);
}

// One item: 100,00 with 5,00 discount, 7,00 freight, 3,00 insurance, 2,00 other.
nfe::TNFe NotaComUmItem()
{
    nfe::TNFe nota;
    nfe::TDetCollectionItem& item = nota.Det.New();
    item.Prod.vProd = C(100);
    item.Prod.vDesc = C(5);
    item.Prod.vFrete = C(7);
    item.Prod.vSeg = C(3);
    item.Prod.vOutro = C(2);
    item.Imposto.ICMS.vICMSDeson = C(1);
    return nota;
}

class LigacaoFalsa : public IKvNFeLigacao {
public:
    QString QuebraDeLinha() const override { return QStringLiteral(";;"); }
};

} // namespace

TEST(DANFeReport, ManterCodigo)
{
    struct Caso {
        bool ean;
        const char* gtin;
        const char* esperado;
    };
    const Caso casos[] = {
        {true, "SEM GTIN", "P01"},      {true, "", "P01"},
        {true, " 7891234567895 ", "7891234567895"}, {false, "7891234567895", "P01"},
    };
    for (const Caso& c : casos) {
        TKvDFeDANFeReport r;
        r.ImprimeCodigoEan = c.ean;
        EXPECT_EQ(S(r.ManterCodigo(QString::fromUtf8(c.gtin), QStringLiteral(" P01 "))), c.esperado) << c.gtin;
    }
}

TEST(DANFeReport, CalcularValorLiquidoItem)
{
    struct Caso {
        TValorLiquidoFlag tipo;
        double esperado;
    };
    const Caso casos[] = {
        {TVLFrete, 110},   // freight brings the insurance along
        {TVLSeguros, 110}, {0, 100}, {TVLDesconto, 95}, {TVLOutros, 102},
        {TVLFrete | TVLDesconto | TVLOutros | TVLSeguros, 107},
    };
    const nfe::TNFe nota = NotaComUmItem();
    TKvDFeDANFeReport r;
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nota, 0, c.tipo), c.esperado) << c.tipo;
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nota, 0), 107);
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nota, 1), 0);
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nota, -1, TVLFrete), 0);
    r.ExibeICMSDesoneradoComoDesconto = true;
    EXPECT_DOUBLE_EQ(r.CalcularValorDescontoItem(nota, 0), 6);
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nota, 0, TVLDesconto), 94);
}

TEST(DANFeReport, ManterCst)
{
    struct Caso {
        nfe::TCRT crt;
        TCSTIcms cst;
        const char* esperado;
    };
    const Caso casos[] = {
        {nfe::TCRT::crtSimplesNacional, TCSTIcms::cst61, "61"},
        {nfe::TCRT::crtSimplesNacional, TCSTIcms::cst00, "102"},
        {nfe::TCRT::crtRegimeNormal, TCSTIcms::cst00, "00"},
        {nfe::TCRT::crtSimplesExcessoReceita, TCSTIcms::cst20, "20"},
    };
    TKvDFeDANFeReport r;
    for (const Caso& c : casos)
        EXPECT_EQ(S(r.ManterCst(c.crt, TCSOSNIcms::csosn102, c.cst)), c.esperado);
}

TEST(DANFeReport, TextosDoItem)
{
    nfe::TNFe nota = NotaComUmItem();
    nfe::TProd& p = nota.Det.Items(0).Prod;
    p.xProd = QStringLiteral("CAFE");
    p.nItemPed = QStringLiteral("7");
    nota.Det.Items(0).infAdProd = QStringLiteral(" lote a|LOTE b ");
    TKvDFeDANFeReport r;
    EXPECT_EQ(S(r.ManterXPedNItemPed(nota, 0)), "");
    r.ImprimeXPedNItemPed = true;
    // only the item number: both labels, the order empty
    EXPECT_EQ(S(r.ManterXPedNItemPed(nota, 0)), "\r\nN.Pedido =   N.Item = 7");
    r.QuebraLinhaEmDetalhamentos = false;
    EXPECT_EQ(S(r.ManterXProd(nota, 0)), "CAFE - lote a - LOTE b - N.Pedido =   N.Item = 7");
    EXPECT_EQ(S(r.ManterXProd(nota, 3)), "");
    r.SetKvNFe(nullptr);
    LigacaoFalsa ligacao;
    r.SetKvNFe(&ligacao);
    EXPECT_EQ(S(r.CaractereQuebraDeLinha()), ";;");
    EXPECT_EQ(S(r.ManterUnidades(" UN ", " CX ")), "UN\r\nCX");
    EXPECT_EQ(S(r.ManterUnidades("UN", "  ")), "UN");
    EXPECT_EQ(S(r.TrataDocumento("")), "");
    EXPECT_EQ(S(r.TrataDocumento("12345678000195")), " CNPJ: 12.345.678/0001-95");
    EXPECT_EQ(S(r.ManterVprod(100, 5)), "100,00");
    r.ImprimeTotalLiquido = true;
    EXPECT_EQ(S(r.ManterVprod(100, 5)), "95,00");
    EXPECT_EQ(S(r.ManterdvTotTrib(3.5)), "0,00");
}

TEST(DANFeReport, OperacoesNaoProvidasLevantam)
{
    TKvNFeDANFEClass r;
    nfe::TNFe nota;
    try {
        r.ImprimirDANFEPDF(&nota);
        FAIL();
    } catch (const EKvNFeException& e) {
        EXPECT_STREQ(e.what(), "ImprimirDANFEPDF não implementado em: TKvNFeDANFEClass");
    }
    EXPECT_THROW(r.ImprimirDANFECancelado(&nota), EKvNFeException);
    EXPECT_FALSE(r.Cancelada); // cleared even though printing failed
}

TEST(NFeDANFEClass, ManterContingenciaEProtocolo)
{
    struct Caso {
        TKvTipoEmissao tpEmis;
        const char* contingencia;
        const char* protocolo;
    };
    const char* tecnicos = "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS|";
    const Caso casos[] = {
        {TKvTipoEmissao::teNormal, "", ""},
        {TKvTipoEmissao::teOffLine, tecnicos, ""},
        {TKvTipoEmissao::teContingencia, tecnicos, "PROTOCOLO DE AUTORIZAÇÃO DE USO: 135 01/02/2024 10:20:30|"},
    };
    TKvNFeDANFEClass r;
    for (const Caso& c : casos) {
        nfe::TNFe nota;
        nota.Ide.tpEmis = c.tpEmis;
        nota.procNFe.cStat = 100;
        nota.procNFe.nProt = QStringLiteral("135");
        nota.procNFe.dhRecbto = QDateTime(QDate(2024, 2, 1), QTime(10, 20, 30));
        EXPECT_EQ(S(r.ManterContingencia(nota)), c.contingencia);
        EXPECT_EQ(S(r.ManterProtocolo(nota)), c.protocolo);
    }
    nfe::TNFe dpec;
    dpec.Ide.tpEmis = TKvTipoEmissao::teDPEC;
    EXPECT_EQ(S(r.ManterContingencia(dpec)),
              "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL|"
              "DATA/HORA INÍCIO:  |MOTIVO CONTINGÊNCIA:  |");
}

TEST(NFeDANFEClass, DuasChavesReferenciadas)
{
    const QString k1 = QStringLiteral("35240112345678000195550010000001231000001234");
    const QString k2 = QStringLiteral("35240112345678000195550010000001241000001230");
    nfe::TNFe nota;
    nota.Ide.NFref.New().refNFe = k1;
    nota.Ide.NFref.New().refNFe = k2;
    TKvNFeDANFEClass r;
    EXPECT_EQ(S(r.ManterDocreferenciados(nota)),
              S("NFe Ref.:(" + FormatarChaveAcessoDFe(k1) + "), (" + FormatarChaveAcessoDFe(k2) + ")\r\n"));
    r.ExibeDadosDocReferenciados = false;
    EXPECT_EQ(S(r.ManterDocreferenciados(nota)), "");
}

TEST(NFeDANFEClass, DescontoTributosEColuna)
{
    TKvNFeDANFEClass r;
    EXPECT_DOUBLE_EQ(r.ManterVDesc(C(5), 10, 2), 5);
    r.ImprimeDescPorPercentual = true;
    EXPECT_DOUBLE_EQ(r.ManterVDesc(C(5), 10, 2), 25);
    EXPECT_DOUBLE_EQ(r.ManterVDesc(C(5), 0, 2), 0);

    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 50, 200), 20);
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 0, 200), 0);
    r.SetTributosPercentualPersonalizado(7); // ignored outside the custom base
    EXPECT_DOUBLE_EQ(r.TributosPercentualPersonalizado(), 0);
    r.SetTributosPercentual(nfe::TPercentualTributos::ptValorNF);
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 50, 200), 5);
    r.SetTributosPercentual(nfe::TPercentualTributos::ptPersonalizado);
    r.SetTributosPercentualPersonalizado(7);
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 50, 200), 7);
    r.SetTributosPercentual(nfe::TPercentualTributos::ptValorProdutos);
    EXPECT_DOUBLE_EQ(r.TributosPercentualPersonalizado(), 0);

    struct Caso {
        nfe::TImprimeDescAcrescItem modo;
        double valor;
        bool esperado;
    };
    const Caso casos[] = {
        {nfe::TImprimeDescAcrescItem::idaiSempre, 0, true},
        {nfe::TImprimeDescAcrescItem::idaiNunca, 5, false},
        {nfe::TImprimeDescAcrescItem::idaiComValor, 0, false},
        {nfe::TImprimeDescAcrescItem::idaiComValor, 5, true},
    };
    for (const Caso& c : casos) {
        r.ImprimeDescAcrescItem = c.modo;
        EXPECT_EQ(r.ManterColunaDesconto(c.valor), c.esperado);
    }
}

TEST(NFeDANFCEClass, ManterDescricaoPagamentos)
{
    TKvNFeDANFCEClass r;
    nfe::TpagCollectionItem dinheiro;
    dinheiro.tPag = nfe::TTipoPagamento::fpDinheiro;
    EXPECT_EQ(S(r.ManterDescricaoPagamentos(dinheiro)), "Dinheiro  ");

    nfe::TpagCollectionItem cartao;
    cartao.tPag = nfe::TTipoPagamento::fpCartaoCredito;
    cartao.tBand = nfe::TBandeiraCartao::bcVisa;
    cartao.cAut = QStringLiteral("A1");
    r.DescricaoPagamentos = unsigned(TDescricaoPagamento::icaBandeira) | unsigned(TDescricaoPagamento::icaAutorizacao);
    EXPECT_EQ(S(r.ManterDescricaoPagamentos(cartao)), S(nfe::BandeiraCartaoParaDescricao(cartao.tBand) + " - Aut: A1"));

    r.SetImprimeEmDuasLinhas(true);
    r.SetImprimeEmUmaLinha(true);
    EXPECT_FALSE(r.ImprimeEmDuasLinhas());
}

TEST(DANFeReport, ProcessosEObservacoes)
{
    nfe::TNFe nota;
    for (const char* n : {"1", "2", "3"})
        nota.InfAdic.procRef.New().nProc = QString::fromUtf8(n);
    TKvDFeDANFeReport r;
    const std::string origem = S(nfe::IndicadorProcessoParaDescricao(nfe::TIndicadorProcesso::ipSEFAZ));
    const std::string linha = "PROCESSO OU ATO CONCESSÓRIO Nº: ";
    EXPECT_EQ(S(r.ManterProcreferenciado(nota)), linha + "1 - ORIGEM: " + origem + "|" + linha + "2 - ORIGEM: "
                                                     + origem + "|" + linha + "3 - ORIGEM: " + origem + "| ");
    nfe::TobsContCollectionItem& obs = nota.InfAdic.obsCont.New();
    obs.xCampo = QStringLiteral("A");
    obs.xTexto = QStringLiteral("b");
    EXPECT_EQ(S(r.ManterInfContr(nota)), "A: b| ");
    r.ImprimeInfContr = false;
    EXPECT_EQ(S(r.ManterInfContr(nota)), "");
    EXPECT_EQ(S(r.ManterObsFisco(nota)), "");
}
