// Whole documents of the writer against the official schema of the tax-reform layout. Only
// groups that schema knows are filled (it lacks gPgtoVinc, gALCZFMCBS, cIndOp and others the
// writer produces; those are proven by the writer tables). Each document is signed with the
// test company certificate and the signature is checked by ours and by xmlsec1.

#include "CertificadosDeTeste.h"
#include "NFeDeTeste.h"

#include "dfe/crypto/KvDFeSSL.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

// Turns a literal into the Currency that the ICMS, PIS, COFINS, payment and invoice fields take;
// the ISel and IBSCBS fields filled below are assigned plain numbers instead.
Currency R(double v)
{
    return Currency::FromDouble(v);
}

// Joins the folder named by KALVO_SCHEMAS_NFE with the file name of the root schema. With the
// variable unset the path would resolve against the working directory, so Validar asserts that it
// is set before calling this.
QString SchemaNFe()
{
    return QDir(QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE"))).filePath(QStringLiteral("nfe_v4.00.xsd"));
}

// Fills two equal items and the totals that match them. With nfe true, each item also gets
// gCredPresOper, gEstornoCred and DFeReferenciado, which the NFC-e test leaves out. Amounts are
// the rate applied to a base of 10: ICMS at 18 gives 1.8, PIS at 1.65 gives 0.165, entered as
// 0.17, and CBS at 0.9 gives 0.09.
void PreencherItens(TNFe& n, bool nfe)
{
    for (int i = 1; i <= 2; ++i) {
        TDetCollectionItem& it = teste::NovoItem(n, i);
        TImposto& imp = it.Imposto;
        imp.ICMS.CST = TCSTIcms::cst00;
        imp.ICMS.modBC = TDeterminacaoBaseIcms::dbiValorOperacao;
        imp.ICMS.vBC = R(10);
        imp.ICMS.pICMS = R(18);
        imp.ICMS.vICMS = R(1.8);
        imp.PIS.vBC = R(10);
        imp.PIS.pPIS = R(1.65);
        imp.PIS.vPIS = R(0.17);
        imp.COFINS.vBC = R(10);
        imp.COFINS.pCOFINS = R(7.6);
        imp.COFINS.vCOFINS = R(0.76);
        imp.ISel.CSTIS = QStringLiteral("000");
        imp.ISel.cClassTribIS = QStringLiteral("000001");
        imp.ISel.vBCIS = 10;
        imp.ISel.pIS = 1;
        imp.ISel.vIS = 0.1;
        TIBSCBS& g = imp.IBSCBS;
        g.CST = TCSTIBSCBS::cst000;
        g.cClassTrib = QStringLiteral("000001");
        g.gIBSCBS.vBC = 10;
        g.gIBSCBS.gIBSUF.pIBSUF = 0.1;
        g.gIBSCBS.gIBSUF.vIBSUF = 0.01;
        // Braces fill the two fields in declaration order, so a new field declared ahead of them
        // would shift these values.
        g.gIBSCBS.gIBSUF.gDif = {10, 0.001};
        g.gIBSCBS.vIBS = 0.01;
        g.gIBSCBS.gCBS.pCBS = 0.9;
        g.gIBSCBS.gCBS.vCBS = 0.09;
        g.gIBSCBS.gCBS.gDevTrib.vDevTrib = 0.01;
        g.gIBSCBS.gTribRegular.CSTReg = TCSTIBSCBS::cst000;
        g.gIBSCBS.gTribRegular.cClassTribReg = QStringLiteral("000001");
        g.gIBSCBS.gTribCompraGov.pAliqIBSUF = 0.1;
        if (nfe) {
            g.gCredPresOper.cCredPres = TcCredPres::cp01;
            g.gCredPresOper.vBCCredPres = 10;
            g.gCredPresOper.gIBSCredPres.pCredPres = 1;
            g.gCredPresOper.gIBSCredPres.vCredPres = 0.1;
            g.gEstornoCred.vIBSEstCred = 0.01;
            it.DFeReferenciado.chaveAcesso = QStringLiteral("35261211222333000181650010000001001123456789");
            it.DFeReferenciado.nItem = 1;
        }
        it.vItem = R(10.11);
    }
    // Most totals are twice the item value: vBC 2 x 10 = 20, vPIS 2 x 0.17 = 0.34, vCBS 2 x 0.09 =
    // 0.18, vNFTot 2 x 10.11 = 20.22. The schema describes structure and formats and does not add
    // up items, so a changed item amount has to be carried here by hand.
    TTotal& t = n.Total;
    t.ICMSTot.vBC = R(20);
    t.ICMSTot.vICMS = R(3.6);
    t.ICMSTot.vProd = R(20);
    t.ICMSTot.vNF = R(20);
    t.ICMSTot.vPIS = R(0.34);
    t.ICMSTot.vCOFINS = R(1.52);
    t.ICMSTot.vTotTrib = R(5);
    t.ISTot.vIS = 0.2;
    t.IBSCBSTot.vBCIBSCBS = 20;
    t.IBSCBSTot.gIBS.vIBS = 0.02;
    t.IBSCBSTot.gCBS.vCBS = 0.18;
    t.IBSCBSTot.gMono.vIBSMono = 0.01;
    t.IBSCBSTot.gEstornoCred.vIBSEstCred = 0.02;
    t.vNFTot = 20.22;
}

// Fills the groups both tests share: payments, intermediary, additional information, technical
// contact and signature. The payments balance the invoice total set by PreencherItens: 15 by card
// plus 10 in cash, less 5 of change, is 20.
void PreencherPagamentoEFechamento(TNFe& n)
{
    TpagCollectionItem& cartao = n.pag.New();
    cartao.indPag = TIndicadorPagamento::ipVista;
    cartao.tPag = TTipoPagamento::fpCartaoCredito;
    cartao.vPag = R(15);
    cartao.dPag = QDate(2026, 12, 15);
    cartao.CNPJPag = QStringLiteral("11222333000181");
    cartao.UFPag = QStringLiteral("SP");
    cartao.tpIntegra = TtpIntegra::tiPagIntegrado;
    cartao.CNPJ = QStringLiteral("11222333000181");
    cartao.tBand = TBandeiraCartao::bcVisa;
    cartao.cAut = QStringLiteral("ABC123");
    cartao.CNPJReceb = QStringLiteral("11222333000181");
    cartao.idTermPag = QStringLiteral("T1");
    // The card entry is complete before the second New(), so nothing here relies on the first
    // reference staying valid while the collection grows. This entry keeps the default tPag and
    // sets only the amount and the description.
    TpagCollectionItem& dinheiro = n.pag.New();
    dinheiro.vPag = R(10);
    dinheiro.xPag = QStringLiteral("DINHEIRO");
    n.pag.vTroco = R(5);
    n.infIntermed.CNPJ = QStringLiteral("11222333000181");
    n.infIntermed.idCadIntTran = QStringLiteral("LOJA");
    n.InfAdic.infAdFisco = QStringLiteral("FISCO");
    n.InfAdic.infCpl = QStringLiteral("OBRIGADO");
    // The leading {} initialises the first subobject, which puts the two strings in the members
    // that follow it. The assignment then replaces the whole entry that New() has just added.
    n.InfAdic.obsCont.New() = {{}, QStringLiteral("CAMPO"), QStringLiteral("TEXTO")};
    n.InfAdic.obsFisco.New() = {{}, QStringLiteral("CAMPO"), QStringLiteral("TEXTO")};
    TprocRefCollectionItem& proc = n.InfAdic.procRef.New();
    proc.nProc = QStringLiteral("123");
    proc.tpAto = TtpAto::taTermoAcordo;
    n.infRespTec.CNPJ = QStringLiteral("11222333000181");
    n.infRespTec.xContato = QStringLiteral("SUPORTE");
    n.infRespTec.email = QStringLiteral("suporte@kalvo.com.br");
    n.infRespTec.fone = QStringLiteral("1133334444");
    n.signature.DigestValue = QStringLiteral("AAAA");
    n.signature.SignatureValue = QStringLiteral("AAAA");
    n.signature.X509Certificate = QStringLiteral("AAAA");
}

// Adds the groups used only by the NF-e test: transport, billing, service and withheld totals,
// export, purchase and sugar cane. It runs after PreencherItens and adds to the same Total without
// touching what that function set there.
void PreencherSoNFe(TNFe& n)
{
    TTransp& t = n.Transp;
    t.modFrete = TModalidadeFrete::mfContaDestinatario;
    // Positional values, tied to the declaration order of the fields; inserting or moving a field
    // would silently put text in the wrong tag, since these are all strings.
    t.Transporta = {{}, QStringLiteral("11222333000181"), QStringLiteral("TRANSPORTES"), QStringLiteral("ISENTO"),
                    QStringLiteral("RUA A, 1"), QStringLiteral("SAO PAULO"), QStringLiteral("SP")};
    t.retTransp.vServ = R(10);
    t.retTransp.CFOP = QStringLiteral("5352");
    t.retTransp.cMunFG = 3550308;
    t.veicTransp.placa = QStringLiteral("ABC1D23");
    t.veicTransp.UF = QStringLiteral("SP");
    TReboqueCollectionItem& r = t.Reboque.New();
    r.placa = QStringLiteral("XYZ1234");
    r.UF = QStringLiteral("SP");
    TVolCollectionItem& v = t.Vol.New();
    v.qVol = 1;
    v.esp = QStringLiteral("CAIXA");
    v.pesoL = R(1.5);
    v.pesoB = R(2);
    v.Lacres.New().nLacre = QStringLiteral("L1");
    n.Cobr.Fat.nFat = QStringLiteral("1");
    n.Cobr.Fat.vOrig = R(20);
    n.Cobr.Fat.vLiq = R(20);
    // A single instalment of 20 covers the whole vLiq of the invoice above.
    TDupCollectionItem& d = n.Cobr.Dup.New();
    d.nDup = QStringLiteral("001");
    d.dVenc = QDate(2027, 1, 10);
    d.vDup = R(20);
    n.Total.ISSQNtot.vServ = R(1);
    n.Total.ISSQNtot.dCompet = QDate(2026, 12, 15);
    n.Total.ISSQNtot.cRegTrib = TRegTribISSQN::RTISSMEEPP;
    n.Total.retTrib.vRetPIS = R(1);
    // The first three {} leave the leading parts at their defaults, so only the last three strings
    // are filled.
    n.exporta = {{}, {}, {}, QStringLiteral("SP"), QStringLiteral("SANTOS"), QStringLiteral("PORTO")};
    n.compra = {{}, QStringLiteral("E1"), QStringLiteral("P1"), QStringLiteral("C1")};
    n.cana.safra = QStringLiteral("2026");
    n.cana.ref = QStringLiteral("12/2026");
    n.cana.fordia.New() = {{}, 1, R(1)};
    n.cana.deduc.New() = {{}, QStringLiteral("TAXA"), R(1)};
}

// xmlsec1 as the outside checker, trusting the tests' CA.
bool VerificarComXmlSec(const QString& xml, QString& saida)
{
    // Holds both files while xmlsec1 reads them and removes them when the function returns, so it
    // has to outlive the process.
    QTemporaryDir dir;
    // Writes one file and returns its path. The QFile is destroyed on return, which flushes and
    // closes it, so the external process finds the full content.
    const auto gravar = [&](const QString& nome, const QByteArray& dados) {
        QFile f(dir.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(dados);
        return f.fileName();
    };
    const QString ca = gravar(QStringLiteral("ca.pem"), CertificadosDeTeste::Instancia().caPem);
    const QString arq = gravar(QStringLiteral("nfe.xml"), xml.toUtf8());
    QProcess p;
    // Joins standard error to standard output, so that the diagnostics of xmlsec1 reach saida
    // whichever stream they use.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The --id-attr option declares Id on infNFe as an ID attribute. Without a DTD the parser does
    // not know that, and the signature's reference to the element could not be resolved.
    p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), ca,
                                        QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"), arq});
    // False covers both a program that could not be started and one still running after 30
    // seconds; saida is then left untouched, so the failure message is empty.
    if (!p.waitForFinished(30000))
        return false;
    saida = QString::fromLocal8Bit(p.readAll());
    // The exit code means nothing after a crash, hence the check for a normal exit first.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Generates, signs and checks the document as it stands in e, so a test may change e and call it
// again. ASSERT_FALSE needs a void function and leaves only this one, not the calling test.
void Validar(teste::Escritor& e)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("KALVO_SCHEMAS_NFE")) << "KALVO_SCHEMAS_NFE";
    e.w.IdCSRT = 1;
    e.w.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    // Empties the signature fields filled earlier, so that the text handed to Assinar carries no
    // signature values from the model.
    e.nfe.signature.DigestValue.clear();
    e.nfe.signature.SignatureValue.clear();
    e.nfe.signature.X509Certificate.clear();
    const QString xml = e.Xml();
    // A complete document must raise no alert at all. This and the checks below are EXPECTs, so
    // one run reports every stage that fails.
    EXPECT_TRUE(e.w.ListaDeAlertas().isEmpty()) << e.w.ListaDeAlertas().join('\n').toStdString();

    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    ssl.SetDadosPFX(CertificadosDeTeste::Instancia().empresa.pfx);
    ssl.SetSenha(CertificadosDeTeste::Senha);
    // The crypto library, the XML library, the PFX and its password are all set before this call.
    // It signs the infNFe element inside NFe.
    const QString assinado = ssl.Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe"));

    QString erro;
    // The signed text is validated rather than xml, because the official layout requires the
    // Signature element within NFe.
    EXPECT_TRUE(ssl.Validar(assinado, SchemaNFe(), erro)) << erro.toStdString() << "\n" << assinado.toStdString();
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, erro, QStringLiteral("infNFe"))) << erro.toStdString();
    QString saida;
    // A second implementation has to accept the signature too, since an error shared by our
    // signing and our checking would pass the line above.
    EXPECT_TRUE(VerificarComXmlSec(assinado, saida)) << saida.toStdString();
}

// The consumer invoice: items without the NF-e groups, plus gCompraGov and the QR code supplement,
// which only this test fills.
TEST(EscritorNFeEsquema, NFCeCompletaValida)
{
    teste::Escritor e;
    PreencherItens(e.nfe, false);
    PreencherPagamentoEFechamento(e.nfe);
    TgCompraGov& compra = e.nfe.Ide.gCompraGov;
    compra.tpEnteGov = TtpEnteGov::tcgUniao;
    compra.pRedutor = 10;
    compra.tpOperGov = TtpOperGov::togFornecimento;
    // The adjacent literals form one string with no break in it.
    e.nfe.infNFeSupl.qrCode = QStringLiteral(
        "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35261211222333000181650010000001001123456789|2|2|1|"
        "ABCDEF0123456789ABCDEF0123456789ABCDEF01");
    e.nfe.infNFeSupl.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
    Validar(e);
}

// Validates two documents built from one model, first with defensivo and then with guiaTransito,
// so that each group meets the schema separately.
TEST(EscritorNFeEsquema, NFeCompletaValidaComCadaGrupoAgropecuario)
{
    teste::Escritor e(false);
    PreencherItens(e.nfe, true);
    PreencherPagamentoEFechamento(e.nfe);
    PreencherSoNFe(e.nfe);
    e.nfe.agropecuario.defensivo.New() = {{}, QStringLiteral("REC-1"), QStringLiteral("12345678909")};
    Validar(e);

    // Without this the second document would carry both groups. Everything else stays filled from
    // the first round.
    e.nfe.agropecuario.defensivo.Clear();
    TguiaTransito& g = e.nfe.agropecuario.guiaTransito;
    g.tpGuia = TtpGuia::tpgGTA;
    g.UFGuia = QStringLiteral("SP");
    g.serieGuia = QStringLiteral("1");
    g.nGuia = QStringLiteral("123");
    Validar(e);
}

} // namespace
} // namespace kalvo::nfe
