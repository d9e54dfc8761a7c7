/*
 * Checks the texts, values and folders that the DANFE printers prepare before any layout is drawn,
 * using notes built in memory. Most tests set options on a TKvDFeDANFeReport or one of its classes
 * for NF-e and NFC-e, then compare what its methods return for a note or an item index. Others
 * cover the two-way link between a printer and its component, which supplies the line-break
 * marker, the notes and the folder settings. The printing operations themselves are expected to
 * raise an exception that names the method and the class.
 */
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "nfe/model/KvNFeDescricao.h"
#include "printing/danfe/KvNFeDANFEClass.h"

#include "NFeDeTeste.h"

#include <QDir>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Converts to UTF-8, so results compare with the accented literals and Google Test prints them
// readably.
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
    // New returns a reference to the item kept in the collection, so the lines below fill the note
    // itself.
    nfe::TDetCollectionItem& item = nota.Det.New();
    item.Prod.vProd = C(100);
    item.Prod.vDesc = C(5);
    item.Prod.vFrete = C(7);
    item.Prod.vSeg = C(3);
    item.Prod.vOutro = C(2);
    // This 1,00 counts as a discount only when ExibeICMSDesoneradoComoDesconto is on; the net
    // value test uses it to go from 5 to 6.
    item.Imposto.ICMS.vICMSDeson = C(1);
    return nota;
}

} // namespace

TEST(DANFeReport, ManterCodigo)
{
    struct Caso {
        bool ean;
        const char* gtin;
        const char* esperado;
    };
    // The GTIN is used only when the option is on and the field holds a real code: empty and "SEM
    // GTIN" both fall back to the product code. Either result is trimmed.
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
    // The flags add to the gross 100: freight or insurance brings both, 7 + 3, so each alone gives
    // 110. With all flags it is 100 - 5 + 7 + 3 + 2 = 107, and the pair is not added twice.
    const Caso casos[] = {
        {TVLFrete, 110},   // freight brings the insurance along
        {TVLSeguros, 110}, {0, 100}, {TVLDesconto, 95}, {TVLOutros, 102},
        {TVLFrete | TVLDesconto | TVLOutros | TVLSeguros, 107},
    };
    const nfe::TNFe nota = NotaComUmItem();
    TKvDFeDANFeReport r;
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nota, 0, c.tipo), c.esperado) << c.tipo;
    // Without flags the call counts everything. An index outside the items, above or below, gives
    // 0 instead of an error.
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nota, 0), 107);
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nota, 1), 0);
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nota, -1, TVLFrete), 0);
    r.ExibeICMSDesoneradoComoDesconto = true;
    // The exempted ICMS joins the discount, 5 + 1, and the net value follows: 100 - 6 = 94.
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
    // Under crtSimplesNacional the CSOSN is printed, except for CST 61, which is shown as it is.
    // crtSimplesExcessoReceita behaves like the normal regime and prints the CST.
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
    // The option is off at first, so nothing is printed although the item has an order item
    // number.
    EXPECT_EQ(S(r.ManterXPedNItemPed(nota, 0)), "");
    r.ImprimeXPedNItemPed = true;
    // only the item number: both labels, the order empty
    EXPECT_EQ(S(r.ManterXPedNItemPed(nota, 0)), "\r\nN.Pedido =   N.Item = 7");
    // Without line breaks the parts are joined by " - ": the bar inside the additional text and
    // the break before the order labels both turn into that separator, and the outer blanks go.
    r.QuebraLinhaEmDetalhamentos = false;
    EXPECT_EQ(S(r.ManterXProd(nota, 0)), "CAFE - lote a - LOTE b - N.Pedido =   N.Item = 7");
    EXPECT_EQ(S(r.ManterXProd(nota, 3)), "");
    r.SetKvNFe(nullptr);
    // Declared after r and so destroyed first; a component that is destroyed clears the printer's
    // link to it.
    NFeDeTeste ligacao;
    ligacao.Quebra = QStringLiteral(";;");
    r.SetKvNFe(&ligacao);
    EXPECT_EQ(S(r.CaractereQuebraDeLinha()), ";;");
    // The second unit goes on a line of its own, and a blank one adds no line.
    EXPECT_EQ(S(r.ManterUnidades(" UN ", " CX ")), "UN\r\nCX");
    EXPECT_EQ(S(r.ManterUnidades("UN", "  ")), "UN");
    EXPECT_EQ(S(r.TrataDocumento("")), "");
    // Fourteen digits are shown as a CNPJ, with a leading blank so that the text can follow
    // another.
    EXPECT_EQ(S(r.TrataDocumento("12345678000195")), " CNPJ: 12.345.678/0001-95");
    EXPECT_EQ(S(r.ManterVprod(100, 5)), "100,00");
    r.ImprimeTotalLiquido = true;
    // The same arguments now give the net value, 100 less the discount of 5.
    EXPECT_EQ(S(r.ManterVprod(100, 5)), "95,00");
    EXPECT_EQ(S(r.ManterdvTotTrib(3.5)), "0,00");
}

TEST(DANFeReport, OperacoesNaoProvidasLevantam)
{
    TKvNFeDANFEClass r;
    nfe::TNFe nota;
    try {
        // FAIL is reached only if no exception came; the catch then checks the full message.
        r.ImprimirDANFEPDF(&nota);
        FAIL();
    } catch (const EKvNFeException& e) {
        EXPECT_STREQ(e.what(), "ImprimirDANFEPDF não implementado em: TKvNFeDANFEClass");
    }
    // Cancelada is set for the length of this print and has to be cleared when the exception
    // passes through, or the next note would still be marked as cancelled.
    EXPECT_THROW(r.ImprimirDANFECancelado(&nota), EKvNFeException);
    EXPECT_FALSE(r.Cancelada); // cleared even though printing failed

    struct Caso {
        const char* nome;
        std::function<void(TKvDFeDANFeReport&)> chamar;
    };
    // Cancelled notes report "ImprimirDANFE" because they are printed through that method. The
    // overloads that write to a stream use the same name as the ones that write to a file.
    const Caso casos[] = {
        {"ImprimirDANFE", [&](TKvDFeDANFeReport& x) { x.ImprimirDANFE(&nota); }},
        {"ImprimirDANFE", [&](TKvDFeDANFeReport& x) { x.ImprimirDANFECancelado(&nota); }},
        {"ImprimirDANFEResumido", [&](TKvDFeDANFeReport& x) { x.ImprimirDANFEResumido(&nota); }},
        {"ImprimirDANFEPDF", [&](TKvDFeDANFeReport& x) { x.ImprimirDANFEPDF(nullptr, &nota); }},
        {"ImprimirDANFEResumidoPDF", [&](TKvDFeDANFeReport& x) { x.ImprimirDANFEResumidoPDF(&nota); }},
        {"ImprimirDANFEResumidoPDF", [&](TKvDFeDANFeReport& x) { x.ImprimirDANFEResumidoPDF(nullptr, &nota); }},
        {"ImprimirEVENTO", [&](TKvDFeDANFeReport& x) { x.ImprimirEVENTO(&nota); }},
        {"ImprimirEVENTOPDF", [&](TKvDFeDANFeReport& x) { x.ImprimirEVENTOPDF(&nota); }},
        {"ImprimirEVENTOPDF", [&](TKvDFeDANFeReport& x) { x.ImprimirEVENTOPDF(nullptr, &nota); }},
        {"ImprimirINUTILIZACAO", [&](TKvDFeDANFeReport& x) { x.ImprimirINUTILIZACAO(&nota); }},
        {"ImprimirINUTILIZACAOPDF", [&](TKvDFeDANFeReport& x) { x.ImprimirINUTILIZACAOPDF(&nota); }},
        {"ImprimirINUTILIZACAOPDF", [&](TKvDFeDANFeReport& x) { x.ImprimirINUTILIZACAOPDF(nullptr, &nota); }},
        {"ImprimirCupomVerde", [&](TKvDFeDANFeReport& x) { x.ImprimirCupomVerde({}, {}, &nota); }},
    };
    TKvNFeDANFCEClass nfce;
    for (const Caso& c : casos) {
        try {
            c.chamar(nfce);
            ADD_FAILURE() << c.nome;
        } catch (const EKvNFeException& e) {
            // The call goes through a reference to the base class, yet the message must name the
            // class of the object.
            EXPECT_EQ(std::string(e.what()), std::string(c.nome) + " não implementado em: TKvNFeDANFCEClass");
        }
    }
}

TEST(NFeDANFEClass, ManterContingenciaEProtocolo)
{
    struct Caso {
        TKvTipoEmissao tpEmis;
        const char* contingencia;
        const char* protocolo;
    };
    const char* tecnicos = "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS|";
    // The status, number and date are the same in all three cases, so the emission type alone
    // decides: the offline type prints the contingency notice without a protocol, and
    // teContingencia prints both.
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
    // The note has no contingency date or reason, so their labels are printed with a blank after
    // them.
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
    // The keys share one label, are separated by a comma and end with a single line break.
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
    // As a percentage of price times quantity: 5 / (10 * 2) * 100 = 25. The next line has a price
    // of zero, where the result is 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(r.ManterVDesc(C(5), 10, 2), 25);
    EXPECT_DOUBLE_EQ(r.ManterVDesc(C(5), 0, 2), 0);

    // The base starts as the value of the products: 10 / 50 * 100 = 20. With ptValorNF the last
    // argument is the base, and 10 / 200 * 100 gives 5.
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 50, 200), 20);
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 0, 200), 0);
    r.SetTributosPercentualPersonalizado(7); // ignored outside the custom base
    EXPECT_DOUBLE_EQ(r.TributosPercentualPersonalizado(), 0);
    r.SetTributosPercentual(nfe::TPercentualTributos::ptValorNF);
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 50, 200), 5);
    r.SetTributosPercentual(nfe::TPercentualTributos::ptPersonalizado);
    // The custom percentage is accepted only after the base is ptPersonalizado, so the order of
    // these two calls matters. It then replaces the calculation, whatever the values.
    r.SetTributosPercentualPersonalizado(7);
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 50, 200), 7);
    // Leaving the custom base sets its percentage back to 0, so an old value cannot return later.
    r.SetTributosPercentual(nfe::TPercentualTributos::ptValorProdutos);
    EXPECT_DOUBLE_EQ(r.TributosPercentualPersonalizado(), 0);

    struct Caso {
        nfe::TImprimeDescAcrescItem modo;
        double valor;
        bool esperado;
    };
    // The value matters only for idaiComValor; the other two modes give the same answer for any
    // amount.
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
    // The options are bits of one mask; the enumeration has to be converted to unsigned before
    // they can be combined.
    r.DescricaoPagamentos = unsigned(TDescricaoPagamento::icaBandeira) | unsigned(TDescricaoPagamento::icaAutorizacao);
    EXPECT_EQ(S(r.ManterDescricaoPagamentos(cartao)), S(nfe::BandeiraCartaoParaDescricao(cartao.tBand) + " - Aut: A1"));

    r.SetImprimeEmDuasLinhas(true);
    // The two layouts exclude each other: turning on the single line turns off the two lines set
    // just above.
    r.SetImprimeEmUmaLinha(true);
    EXPECT_FALSE(r.ImprimeEmDuasLinhas());
}

TEST(DANFeReport, ProcessosEObservacoes)
{
    nfe::TNFe nota;
    for (const char* n : {"1", "2", "3"})
        nota.InfAdic.procRef.New().nProc = QString::fromUtf8(n);
    TKvDFeDANFeReport r;
    // The processes below keep the origin they were created with, and the expected text shows that
    // it is ipSEFAZ.
    const std::string origem = S(nfe::IndicadorProcessoParaDescricao(nfe::TIndicadorProcesso::ipSEFAZ));
    const std::string linha = "PROCESSO OU ATO CONCESSÓRIO Nº: ";
    // The bar separates the processes, and the last one is followed by a bar and a blank, so that
    // more text can be appended.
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

TEST(DANFeReport, VinculoNosDoisSentidos)
{
    // Held by pointer so that the test can destroy the component while the printer still exists.
    auto nfe = std::make_unique<NFeDeTeste>();
    TKvNFeDANFEClass a;
    {
        // This printer lives in an inner block so that its destructor runs while the component is
        // still there.
        TKvNFeDANFCEClass b;
        a.SetKvNFe(nfe.get());
        EXPECT_EQ(nfe->DANFE(), &a);
        // the component takes another printer: the first one lets go without undoing the new link
        nfe->SetDANFE(&b);
        EXPECT_EQ(a.KvNFe(), nullptr);
        EXPECT_EQ(b.KvNFe(), nfe.get());
        EXPECT_EQ(nfe->DANFE(), &b);
        // a printer that lets go unlinks the component
        a.SetKvNFe(nfe.get());
        // Linking a again pushes b out, just as SetDANFE did to a: a component has one printer at
        // a time, and both ends change together.
        EXPECT_EQ(b.KvNFe(), nullptr);
        a.SetKvNFe(nullptr);
        EXPECT_EQ(nfe->DANFE(), nullptr);
        b.SetKvNFe(nfe.get());
    }
    EXPECT_EQ(nfe->DANFE(), nullptr); // the destroyed printer unlinked itself
    a.SetKvNFe(nfe.get());
    nfe.reset();
    EXPECT_EQ(a.KvNFe(), nullptr); // and a destroyed component too
    // Without a component the line-break marker falls back to the bar.
    EXPECT_EQ(S(a.CaractereQuebraDeLinha()), "|");
}

namespace {

// A printer that may name itself as one of the graphic layouts, which count from 1.
class ImpressoraNomeada : public TKvNFeDANFEClass {
public:
    // Keeps the pointer and not a copy, so the text must outlive the printer; the tests pass
    // string literals.
    explicit ImpressoraNomeada(const char* classe) : FClasse(classe) {}
    // Gives the tests access to the protected index that selects one note of the component.
    void SetIndice(int indice) { FIndexImpressaoIndividual = indice; }

protected:
    // The class name decides whether the index counts from 0 or from 1, so overriding it imitates
    // a graphic layout without having one.
    QString NomeDaClasse() const override { return QString::fromLatin1(FClasse); }

private:
    const char* FClasse;
};

} // namespace

TEST(DANFeReport, CaminhoPDFDoDocumento)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString base = pasta.path();
    NFeDeTeste nfe;
    TArquivosConf& arq = nfe.Configuracoes.Arquivos();
    arq.SepararPorCNPJ = true;
    arq.SepararPorModelo = true;
    arq.SepararPorAno = true;
    arq.AdicionarLiteral = true;
    nfe.PorEmissao = true;

    {
        ImpressoraNomeada r("TKvNFeDANFEClass");
        r.SetKvNFe(&nfe);
        EXPECT_EQ(S(r.CaminhoPDFDoDocumento(base)), S(base)); // no notes yet
    }
    // n0 is changed again at the end of the test, so this reference must stay valid when NovaNota
    // adds the second note.
    nfe::TNFe& n0 = nfe.NovaNota();
    n0.Ide.modelo = 55;
    n0.Ide.dEmi = QDateTime(QDate(2023, 5, 10), QTime(9, 0));
    n0.Emit.CNPJCPF = QStringLiteral("11111111000191");
    nfe::TNFe& n1 = nfe.NovaNota();
    n1.Ide.modelo = 65;
    n1.Ide.dEmi = QDateTime(QDate(2024, 7, 1), QTime(9, 0));
    n1.Emit.CNPJCPF = QStringLiteral("22222222000191");
    // The parts follow the options set above: CNPJ of the issuer, model, year of emission and the
    // literal. Model 55 gives NFe and model 65 gives NFCe.
    const std::string nota0 = "/11111111000191/NFe/2023/NFe";
    const std::string nota1 = "/22222222000191/NFCe/2024/NFCe";

    struct Caso {
        const char* classe;
        int indice;
        const std::string& esperado;
    };
    // For the two names ending in FR, index 1 is the first note and 0 counts as 1. For
    // TKvNFeDANFEClass, index 0 is the first note, so 1 selects the second.
    const Caso casos[] = {
        {"TKvNFeDANFEFR", 0, nota0}, // below 1 counts as 1
        {"TKvNFeDANFEFR", 2, nota1},  {"TKvNFeDANFCEFR", 1, nota0},
        {"TKvNFeDANFEClass", 1, nota1}, {"TKvNFeDANFEClass", 0, nota0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.classe) + " " + std::to_string(c.indice));
        ImpressoraNomeada r(c.classe);
        r.SetKvNFe(&nfe);
        r.SetIndice(c.indice);
        EXPECT_EQ(S(r.CaminhoPDFDoDocumento(base)), S(base) + c.esperado);
    }

    ImpressoraNomeada r("TKvNFeDANFEClass");
    r.SetKvNFe(&nfe);
    // the printer's own folder goes through the hook only when asked to
    r.SetPathPDF(base);
    // With the option off, the folder is returned as set, plus a final slash. With it on, the path
    // of the selected note is added and the folder is created on disk.
    EXPECT_EQ(S(r.PathPDF()), S(base) + "/");
    r.UsaSeparadorPathPDF = true;
    EXPECT_EQ(S(r.PathPDF()), S(base) + nota0 + "/");
    EXPECT_TRUE(QDir(base + QString::fromStdString(nota0)).exists());

    // This class counts from 0 and there are two notes, so index 2 is past the end and raises an
    // error instead of picking another note.
    r.SetIndice(2);
    EXPECT_THROW(r.CaminhoPDFDoDocumento(base), EKvNFeException);

    // without folders by emission date the date is today's; model 0 takes the component's name
    nfe.PorEmissao = false;
    // The other separators stay on, so the CNPJ is still in the path; just the year and the model
    // name change their source.
    n0.Ide.modelo = 0;
    r.SetIndice(0);
    const QString ano = QDate::currentDate().toString(QStringLiteral("yyyy"));
    EXPECT_EQ(S(r.CaminhoPDFDoDocumento(base)), S(base + QStringLiteral("/11111111000191/NFe/") + ano + QStringLiteral("/NFe")));
}

TEST(DANFeReport, ManterInfAdFisco)
{
    struct Caso {
        const char* fisco;
        bool segue; // infCpl or an observation follows
        const char* esperado;
    };
    // When more text follows, the break at the end becomes a single marker, and a marker already
    // there is not doubled. Without more text the final break is removed, and an empty field stays
    // empty, with no marker of its own.
    const Caso casos[] = {
        {"A\r\n", false, "A"},  {"A\r\n", true, "A|"}, {"A|", true, "A|"},
        {"A\r\n\r\n", false, "A\r\n"}, // only one final break goes
        {"", true, ""},
    };
    TKvDFeDANFeReport r;
    for (const Caso& c : casos) {
        nfe::TNFe nota;
        nota.InfAdic.infAdFisco = QString::fromUtf8(c.fisco);
        // A process entry with no data is enough to count as text that follows.
        if (c.segue)
            nota.InfAdic.procRef.New();
        EXPECT_EQ(S(r.ManterInfAdFisco(nota)), c.esperado) << c.fisco;
    }
    nfe::TNFe nota;
    nota.InfAdic.infAdFisco = QStringLiteral("A");
    // infCpl counts as following text too, and here the field had no break of its own, so the
    // marker is added.
    nota.InfAdic.infCpl = QStringLiteral("B");
    EXPECT_EQ(S(r.ManterInfAdFisco(nota)), "A|");
}

TEST(DANFeReport, MarcadorDeQuebraVazio)
{
    // a component configured without a line-break marker leaves the texts as they are
    NFeDeTeste nfe;
    // An empty marker must not be searched for or replaced in the texts. The line break before the
    // item's additional text does not depend on it and is still there.
    nfe.Quebra.clear();
    TKvNFeDANFEClass r;
    r.SetKvNFe(&nfe);
    nfe::TNFe nota;
    nota.Det.New().infAdProd = QStringLiteral("ABC");
    nota.InfAdic.infCpl = QStringLiteral("XYZ");
    EXPECT_EQ(S(r.ManterinfAdProd(nota, 0)), "\r\nABC");
    EXPECT_EQ(S(r.ManterInformacoesDadosAdicionais(nota)), "XYZ");
}
