/*
 * Exercises TNFeXmlWriter by filling an invoice model, generating the XML and comparing runs of
 * its text and its alert list with literals. The tests work either through Escritor, which bundles
 * model and writer, or through a TNFe filled by PreencherNFCe, adjusted, and passed to a writer
 * and Gerar. Generation also writes back into the model (drawn code, check digit, replaced names,
 * default GTIN), so several tests read the model afterwards, and those checks must come after the
 * generating call. Alerts describe the latest generation, and the elements they complain about are
 * still expected in the output.
 */
#include "NFeDeTeste.h"

#include "dfe/codes/KvDFeChaveAcesso.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using teste::Escritor;
using teste::Gerar;
using teste::PreencherNFCe;

// Compares the whole document by equality, so an extra element, a changed order or a different
// number of decimals fails here, while later tests look only at fragments. The key reads 35 (cUF),
// 2612 (year and month of dhEmi), the 14 digits of the CNPJ, 65 (mod), 001 (serie), 000000100
// (nNF), 1 (tpEmis), 12345678 (cNF) and 9 (cDV), 44 digits in all.
TEST(EscritorNFeQuadro, CabecalhoMinimoDaNFCe)
{
    Escritor e;
    const QString chave = QStringLiteral("35261211222333000181650010000001001123456789");
    const QString esperado = QStringLiteral(
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\"><ide>"
        "<cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>100</nNF>"
        "<dhEmi>2026-12-15T10:30:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>"
        "<tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>9</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal>"
        "<indPres>1</indPres><procEmi>0</procEmi><verProc>Kalvo 1.0</verProc></ide>"
        "<emit><CNPJ>11222333000181</CNPJ><xNome>MERCADO DA ESQUINA LTDA</xNome><enderEmit><xLgr>RUA DAS FLORES</xLgr>"
        "<nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP>"
        "<cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>ISENTO</IE><CRT>3</CRT></emit>"
        "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
        "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>0.00</vProd>"
        "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
        "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>0.00</vNF>"
        "</ICMSTot></total><transp><modFrete>0</modFrete></transp><pag></pag></infNFe></NFe>")
                                 .arg(chave);
    EXPECT_EQ(e.Xml(), esperado);
    // ChaveNFe and the file name are read after Xml(), because the key is built during generation.
    EXPECT_EQ(e.w.ChaveNFe(), chave);
    EXPECT_EQ(e.w.ObterNomeArquivo(), chave + QStringLiteral("-nfe.xml"));
    EXPECT_TRUE(e.w.ListaDeAlertas().isEmpty()) << e.w.ListaDeAlertas().join('\n').toStdString();
}

// A cNF of zero asks the writer to draw a code. The code, the check digit and the prefixed Id must
// land in the model, otherwise a second generation would draw another code and produce a different
// key for the same invoice.
TEST(EscritorNFeQuadro, ChaveDevolveCodigoEDigitoAoModelo)
{
    Escritor e;
    e.nfe.Ide.cNF = 0;
    const QString primeiro = e.Xml();
    const QString chave = e.w.ChaveNFe();
    // Stops the test on a wrong length, since the offsets used below make sense only for a
    // 44-digit key.
    ASSERT_EQ(chave.size(), 44);
    EXPECT_TRUE(ValidarChaveAcessoDFe(chave));
    // The code starts at offset 35, after 2 + 4 + 14 + 2 + 3 + 9 + 1 digits, and is 8 digits long;
    // the last digit of the key is cDV.
    EXPECT_EQ(e.nfe.Ide.cNF, chave.mid(35, 8).toInt());
    EXPECT_NE(e.nfe.Ide.cNF, 0);
    EXPECT_EQ(e.nfe.Ide.cDV, chave.right(1).toInt());
    EXPECT_EQ(e.nfe.infNFe.ID, QStringLiteral("NFe") + chave);
    // the drawn code is kept: the same model gives the same document again
    EXPECT_EQ(e.Xml(), primeiro);

    // An 11-digit CPF has to fill the 14-digit slot of the key, which starts at offset 6 after cUF
    // and the year and month. The punctuation is dropped and zeros go on the left, so
    // 123.456.789-09 becomes 00012345678909.
    Escritor cpf;
    cpf.nfe.Emit.CNPJCPF = QStringLiteral("123.456.789-09");
    cpf.Xml();
    EXPECT_EQ(cpf.w.ChaveNFe().mid(6, 14), QStringLiteral("00012345678909"));
}

// The same model is generated twice: bare, with NFe as the root, then with signature and protocol
// data, when nfeProc wraps both NFe and protNFe.
TEST(EscritorNFeQuadro, RaizProtocoloEAssinatura)
{
    Escritor e;
    QString xml = e.Xml();
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<NFe ")));
    EXPECT_FALSE(xml.contains(QStringLiteral("Signature"))); // never signed, default rule

    e.nfe.signature.DigestValue = QStringLiteral("ZGln");
    e.nfe.signature.SignatureValue = QStringLiteral("c2ln");
    e.nfe.signature.X509Certificate = QStringLiteral("Y2VydA==");
    // Protocol data in the model is what this test adds to get the nfeProc root. DigVal is left
    // unset, which is why an empty digVal element is expected further down.
    e.nfe.procNFe.nProt = QStringLiteral("135260000000001");
    e.nfe.procNFe.cStat = 100;
    e.nfe.procNFe.dhRecbto = QDateTime(QDate(2026, 12, 15), QTime(10, 31, 5));
    xml = e.Xml();
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe")))
        << xml.toStdString();
    // Checks the order infNFe, Signature, protNFe by position. A missing Signature or protNFe
    // gives -1 from indexOf and fails one of the two comparisons.
    const int fimInf = xml.indexOf(QStringLiteral("</infNFe>"));
    const int assinatura = xml.indexOf(QStringLiteral("<Signature"));
    const int prot = xml.indexOf(QStringLiteral("</NFe><protNFe versao=\"4.00\"><infProt>"));
    EXPECT_LT(fimInf, assinatura);
    EXPECT_LT(assinatura, prot);
    EXPECT_TRUE(xml.contains(QStringLiteral("#NFe") + e.w.ChaveNFe()));
    // The signature reference is not set by the test: the writer derives it from the key and
    // stores it in the model, so it has to equal the Id with a leading #.
    EXPECT_EQ(e.nfe.signature.URI, QStringLiteral("#NFe") + e.w.ChaveNFe());
    EXPECT_TRUE(xml.contains(QStringLiteral("<dhRecbto>2026-12-15T10:31:05-03:00</dhRecbto><nProt>135260000000001</nProt>"
                                            "<digVal></digVal><cStat>100</cStat>")))
        << xml.toStdString();
}

// The two URL styles need different encoding. The one with pipe separators goes out as plain text,
// while the one with a raw ampersand between parameters, which XML text cannot hold unescaped, is
// wrapped in CDATA. In both cases the URL must come out unchanged.
TEST(EscritorNFeQuadro, QrCodeTextoOuCDATA)
{
    const QString v2 = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35261211222333000181650010000001001123456789|2|2|1|ABCDEF");
    const QString v1 = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?chNFe=3526121122233300018165&nVersao=100");
    Escritor e;
    e.nfe.infNFeSupl.urlChave = QStringLiteral("www.nfce.fazenda.sp.gov.br/consulta");
    e.nfe.infNFeSupl.qrCode = v2;
    QString xml = e.Xml();
    EXPECT_TRUE(xml.contains(QStringLiteral("</infNFe><infNFeSupl><qrCode>") + v2 + QStringLiteral("</qrCode><urlChave>")))
        << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("CDATA")));

    e.nfe.infNFeSupl.qrCode = v1;
    xml = e.Xml();
    EXPECT_TRUE(xml.contains(QStringLiteral("<qrCode><![CDATA[") + v1 + QStringLiteral("]]></qrCode>")))
        << xml.toStdString();
}

// The first generation shows that optional fields stay out, including an exit date that is set but
// does not apply to model 65. The second switches the same model to 55 and fills in the rest.
TEST(EscritorNFeIde, DatasContingenciaEMunicipioIBS)
{
    Escritor e;
    e.nfe.Ide.dSaiEnt = QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0));
    QString xml = e.Xml();
    EXPECT_FALSE(xml.contains(QStringLiteral("dhSaiEnt"))); // never for an NFC-e
    EXPECT_FALSE(xml.contains(QStringLiteral("dhCont")));
    EXPECT_FALSE(xml.contains(QStringLiteral("xJust")));
    EXPECT_FALSE(xml.contains(QStringLiteral("cMunFGIBS")));

    e.nfe.Ide.modelo = 55;
    // A justification alone is enough to bring out the dhCont and xJust pair. The date was not
    // given, so dhCont is written empty and reported, and the accents are removed from the text,
    // giving comunicacao.
    e.nfe.Ide.xJust = QStringLiteral("Falha de comunicação com a SEFAZ");
    // An invalid municipality code is reported but still written, so the alert is the caller's
    // only sign of it.
    e.nfe.Ide.cMunFGIBS = 1234567;
    xml = e.Xml();
    EXPECT_TRUE(xml.contains(QStringLiteral("<dhSaiEnt>2026-12-15T11:00:00-03:00</dhSaiEnt>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<cMunFGIBS>1234567</cMunFGIBS>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<dhCont></dhCont><xJust>Falha de comunicacao com a SEFAZ</xJust>")))
        << xml.toStdString();
    const QString alertas = e.w.ListaDeAlertas().join('\n');
    EXPECT_TRUE(alertas.contains(QStringLiteral("ID:B12a/cMunFGIBS"))) << alertas.toStdString();
    EXPECT_TRUE(alertas.contains(QStringLiteral("ID:B28/dhCont"))) << alertas.toStdString();
}

// Covers three kinds of entry in one list: a plain key, a refNF block and an entry with nothing
// set. They are written in insertion order, between verProc and the end of ide.
TEST(EscritorNFeIde, DocumentosReferenciados)
{
    Escritor e;
    auto& a = e.nfe.Ide.NFref.New();
    // The NFe prefix is accepted in the model but must be gone from the refNFe element, which
    // carries the bare 44 digits.
    a.refNFe = QStringLiteral("NFe35261211222333000181650010000001001123456789");
    auto& b = e.nfe.Ide.NFref.New();
    b.RefNF.cUF = 35;
    b.RefNF.AAMM = QStringLiteral("2613"); // no such month
    b.RefNF.CNPJ = QStringLiteral("11222333000181");
    // The model number is padded to two digits, so 1 is expected as 01, while serie and nNF are
    // written without padding.
    b.RefNF.modelo = 1;
    b.RefNF.serie = 2;
    b.RefNF.nNF = 77;
    e.nfe.Ide.NFref.New(); // all parts empty
    const QString xml = e.Xml();
    EXPECT_TRUE(xml.contains(QStringLiteral("<verProc>Kalvo 1.0</verProc>"
                                            "<NFref><refNFe>35261211222333000181650010000001001123456789</refNFe></NFref>"
                                            "<NFref><refNF><cUF>35</cUF><AAMM>2613</AAMM><CNPJ>11222333000181</CNPJ>"
                                            "<mod>01</mod><serie>2</serie><nNF>77</nNF></refNF></NFref><NFref></NFref></ide><emit>")))
        << xml.toStdString();
    const QStringList& alertas = e.w.ListaDeAlertas();
    // Exactly one alert, for month 13 in AAMM: the empty entry yields an empty NFref without a
    // complaint. The assertion also protects the index access that follows.
    ASSERT_EQ(alertas.size(), 1) << alertas.join('\n').toStdString();
    EXPECT_TRUE(alertas[0].contains(QStringLiteral("ID:B16/AAMM(Ano e Mês) - Periodo inválido")));
}

// One entry over the limit of 999. The writer does not truncate, so 1000 elements are expected,
// and the excess is reported once rather than per entry.
TEST(EscritorNFeIde, MilDocumentosReferenciados)
{
    Escritor e;
    for (int i = 0; i < 1000; ++i)
        e.nfe.Ide.NFref.New().refNFeSig = QStringLiteral("35261211222333000181650010000001001123456789");
    const QString xml = e.Xml();
    EXPECT_EQ(xml.count(QStringLiteral("<NFref>")), 1000);
    const QStringList& alertas = e.w.ListaDeAlertas();
    ASSERT_EQ(alertas.size(), 1);
    EXPECT_TRUE(alertas[0].contains(QStringLiteral("ID:B12a/NFref(Quantidade de Documento Fiscal)")));
    EXPECT_TRUE(alertas[0].endsWith(QStringLiteral("Máximo 999."))) << alertas[0].toStdString();
}

} // namespace
} // namespace kalvo::nfe

namespace kalvo::nfe {
namespace {

// One row of the layout table. Since presente is searched as a single run of text, it fixes the
// order and adjacency of its elements as well as their presence.
struct CasoVersao {
    double versao;
    const char* presente;  // a run of elements the version writes
    const char* ausente;   // an element it must not write
};
// Version 2.00 writes dates without a time and a separate hSaiEnt, 3.10 moves to dhEmi and
// dhSaiEnt with an offset and adds idDest, and 4.00 drops indPag. Rows that share a version check
// different absent elements.
const CasoVersao casosVersao[] = {
    {2.00, "<nNF>100</nNF><dEmi>2026-12-15</dEmi><dSaiEnt>2026-12-16</dSaiEnt><hSaiEnt>08:00:00</hSaiEnt><tpNF>1</tpNF><cMunFG>3550308</cMunFG><NFref>", "idDest"},
    {2.00, "<natOp>VENDA</natOp><indPag>0</indPag><mod>55</mod>", "indFinal"},
    {3.10, "<nNF>100</nNF><dhEmi>2026-12-15T10:30:00-03:00</dhEmi><dhSaiEnt>2026-12-16T08:00:00-03:00</dhSaiEnt><tpNF>1</tpNF><idDest>1</idDest>", "hSaiEnt"},
    {3.10, "<verProc>Kalvo 1.0</verProc><NFref>", "indIntermed"},
    {3.10, "<indPag>0</indPag>", "dEmi"},
    {4.00, "<verProc>Kalvo 1.0</verProc><NFref>", "indPag"},
};

TEST(EscritorNFeIde, RegrasPorVersaoDoLeiaute)
{
    for (const auto& c : casosVersao) {
        SCOPED_TRACE(std::to_string(c.versao) + " " + c.presente);
        TNFe nfe;
        PreencherNFCe(nfe);
        nfe.infNFe.Versao = c.versao;
        // Model 55 is needed because an NFC-e leaves the exit date out whatever the version, and
        // several rows depend on it.
        nfe.Ide.modelo = 55;
        nfe.Ide.dSaiEnt = QDateTime(QDate(2026, 12, 16), QTime(8, 0, 0));
        nfe.Ide.hSaiEnt = QTime(8, 0, 0);
        nfe.Ide.NFref.New().refNFeSig = QStringLiteral("35261211222333000181650010000001001123456789");
        TNFeXmlWriter w(nfe);
        const QString xml = Gerar(w);
        EXPECT_TRUE(xml.contains(QString::fromUtf8(c.presente))) << xml.toStdString();
        // The brackets make this a match on the whole element name. Without them hSaiEnt would be
        // found inside dhSaiEnt, which version 3.10 does write.
        EXPECT_FALSE(xml.contains(QStringLiteral("<") + QString::fromUtf8(c.ausente) + QStringLiteral(">")));
    }
}

// One writer runs twice to show that its derived state is recomputed by GerarXml and not carried
// over from the previous document.
TEST(EscritorNFeQuadro, EstadoDaReformaRecomecaACadaDocumento)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.Ide.tpNFDebito = TtpNFDebito::tdAnulacao;
    TNFeXmlWriter w(nfe);
    w.ModeloDF = TModeloDF::moNFCe;
    // Plants a stale alert through the mutable list; generation has to clear it, or callers would
    // see complaints about another document.
    w.ListaDeAlertas() << QStringLiteral("de uma geração anterior");
    w.GerarXml();
    EXPECT_EQ(w.ModelosDFe, TModelosDFe::mdfNFCe);
    EXPECT_EQ(w.tpNFDebito, TtpNFDebito::tdAnulacao);
    EXPECT_FALSE(w.GerarIBSCBSTot());
    EXPECT_FALSE(w.ListaDeAlertas().contains(QStringLiteral("de uma geração anterior")));
    // Only the writer's ModeloDF changes between the two runs, so ModelosDFe must follow that
    // setting.
    w.ModeloDF = TModeloDF::moNFe;
    w.GerarXml();
    EXPECT_EQ(w.ModelosDFe, TModelosDFe::mdfNFe);
}

} // namespace
} // namespace kalvo::nfe

namespace kalvo::nfe {
namespace {

// An NFC-e without recipient data has no dest, whereas a model 55 invoice gets one even without a
// document number, its CNPJ then being fourteen zeros.
TEST(EscritorNFePartes, QuandoHaDestinatario)
{
    TNFe nfce;
    PreencherNFCe(nfce);
    TNFeXmlWriter w1(nfce);
    EXPECT_FALSE(Gerar(w1).contains(QStringLiteral("<dest>")));

    // an NFC-e consumer with only a CPF: no address, no registration
    nfce.Dest.CNPJCPF = QStringLiteral("12345678909");
    nfce.Dest.indIEDest = TindIEDest::inNaoContribuinte;
    // The writer built before the recipient was added picks it up here, since it reads the model
    // at generation time. The name comes from the test environment rule: the test sets none, yet
    // the fixed notice is expected.
    QString xml = Gerar(w1);
    EXPECT_TRUE(xml.contains(QStringLiteral("<dest><CPF>12345678909</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO"
                                            " - SEM VALOR FISCAL</xNome><indIEDest>9</indIEDest></dest>")))
        << xml.toStdString();

    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.Ide.modelo = 55;
    nfe.Dest.xNome = QStringLiteral("CLIENTE");
    TNFeXmlWriter w2(nfe);
    xml = Gerar(w2);
    EXPECT_TRUE(xml.contains(QStringLiteral("<dest><CNPJ>00000000000000</CNPJ><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO"
                                            " - SEM VALOR FISCAL</xNome><enderDest>")))
        << xml.toStdString();
    // The notice replaces CLIENTE in the model too, so a caller that needs the real name after
    // generation must keep its own copy.
    EXPECT_EQ(nfe.Dest.xNome, QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
}

// A country code other than Brazil's 1058 overrides the domestic address: the Sao Paulo city and
// state set here must come out as 9999999, EXTERIOR and EX. With no document number the recipient
// is identified by an empty idEstrangeiro instead of a zero CNPJ.
TEST(EscritorNFePartes, DestinatarioNoExterior)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.Ide.modelo = 55;
    // Production keeps the recipient's own name; in the test environment it would be replaced by
    // the notice.
    nfe.Ide.tpAmb = TKvTipoAmbiente::taProducao;
    TEnderDest& e = nfe.Dest.EnderDest;
    nfe.Dest.xNome = QStringLiteral("CLIENTE DE FORA");
    e.xLgr = QStringLiteral("RUE DE RIVOLI");
    e.nro = QStringLiteral("10");
    e.xBairro = QStringLiteral("LOUVRE");
    e.cMun = 3550308;
    e.xMun = QStringLiteral("SAO PAULO");
    e.UF = QStringLiteral("SP");
    e.cPais = 2496;
    e.xPais = QStringLiteral("FRANCA");
    nfe.Dest.indIEDest = TindIEDest::inNaoContribuinte;
    TNFeXmlWriter w(nfe);
    const QString xml = Gerar(w);
    EXPECT_TRUE(xml.contains(QStringLiteral("<dest><idEstrangeiro></idEstrangeiro><xNome>CLIENTE DE FORA</xNome>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><cPais>2496</cPais>")))
        << xml.toStdString();
    const QString alertas = w.ListaDeAlertas().join('\n');
    // The substituted city and state must pass the writer's own checks, although neither is a real
    // Brazilian code.
    EXPECT_FALSE(alertas.contains(QStringLiteral("cMun"))) << alertas.toStdString();
    EXPECT_FALSE(alertas.contains(QStringLiteral("/UF"))) << alertas.toStdString();
}

// One combination of registrations for the issuer. An empty ausente skips that check, while an
// empty alerta is stricter: it demands that no alert at all was raised.
struct CasoIE {
    const char* ie;
    const char* im;
    bool validar;
    const char* trecho;   // expected in emit
    const char* ausente;  // must not appear in emit
    const char* alerta;   // expected alert, or empty
};
// The issuer's CNAE is set for these rows but appears only in the last, because it is written
// together with IM. A punctuated IE loses its dots, and an empty one is left out, with an alert
// only when validation is on.
const CasoIE casosIE[] = {
    {"ISENTO", "", false, "</enderEmit><IE>ISENTO</IE><CRT>", "<CNAE>", ""},
    {"110.042.490.114", "", false, "</enderEmit><IE>110042490114</IE><CRT>", "<CNAE>", ""},
    {"", "", false, "</enderEmit><CRT>", "<IE>", ""},
    {"", "", true, "</enderEmit><CRT>", "<IE>", "ID:C17/IE(Inscrição Estadual) - Nenhum valor informado"},
    {"ISENTO", "12345", false, "<IM>12345</IM><CNAE>4711302</CNAE><CRT>", "", ""},
};

TEST(EscritorNFePartes, InscricoesDoEmitente)
{
    for (const auto& c : casosIE) {
        SCOPED_TRACE(std::string(c.ie) + "/" + c.im);
        TNFe nfe;
        PreencherNFCe(nfe);
        nfe.Emit.IE = QString::fromUtf8(c.ie);
        nfe.Emit.IM = QString::fromUtf8(c.im);
        nfe.Emit.CNAE = QStringLiteral("4711302");
        TNFeXmlWriter w(nfe);
        w.Opcoes().ValidarInscricoes = c.validar;
        const QString xml = Gerar(w);
        const QString emitente = xml.mid(xml.indexOf(QStringLiteral("<emit>")));
        EXPECT_TRUE(emitente.contains(QString::fromUtf8(c.trecho))) << emitente.toStdString();
        // An empty string is contained in any text, so running this check on an empty ausente
        // would always fail.
        if (*c.ausente) {
            EXPECT_FALSE(emitente.contains(QString::fromUtf8(c.ausente)));
        }
        const QString alertas = w.ListaDeAlertas().join('\n');
        if (*c.alerta) {
            EXPECT_TRUE(alertas.contains(QString::fromUtf8(c.alerta))) << alertas.toStdString();
        } else {
            EXPECT_TRUE(alertas.isEmpty()) << alertas.toStdString();
        }
    }
}

// Combines three independent rules for a model 55 invoice: the IE of an exempt recipient, the
// padding of street numbers and the limit on autXML entries.
TEST(EscritorNFePartes, IEDoDestinatarioNumeroEAutorizados)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.Ide.modelo = 55;
    nfe.Dest.CNPJCPF = QStringLiteral("11222333000181");
    nfe.Dest.indIEDest = TindIEDest::inIsento;
    nfe.Dest.IE = QStringLiteral("ISENTO");
    nfe.Dest.EnderDest.nro = QStringLiteral("7");
    nfe.Entrega.xLgr = QStringLiteral("AV PAULISTA");
    nfe.Entrega.nro = QStringLiteral("S/N");
    for (int i = 0; i < 11; ++i)
        nfe.autXML.New().CNPJCPF = QStringLiteral("11222333000181");
    TNFeXmlWriter w(nfe);
    // With this option a numeric street number is padded to three digits, 7 becoming 007, while
    // the S/N of the delivery address has to stay as it is.
    w.Opcoes().AjustarTagNro = true;
    const QString xml = Gerar(w);
    // Cuts out just the dest element, from its opening tag up to its closing one, because the
    // issuer has an IE of its own that would spoil the check.
    const QString dest = xml.mid(xml.indexOf(QStringLiteral("<dest>")), xml.indexOf(QStringLiteral("</dest>")) - xml.indexOf(QStringLiteral("<dest>")));
    EXPECT_FALSE(dest.contains(QStringLiteral("<IE>"))); // exempt recipients never get one
    EXPECT_TRUE(dest.contains(QStringLiteral("<nro>007</nro>"))) << dest.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<entrega><CNPJ></CNPJ><xLgr>AV PAULISTA</xLgr><nro>S/N</nro>"))) << xml.toStdString();
    EXPECT_EQ(xml.count(QStringLiteral("<autXML>")), 11);
    int maximo = 0;
    for (const QString& a : w.ListaDeAlertas())
        if (a.contains(QStringLiteral("ID:G50/autXML")) && a.endsWith(QStringLiteral("Máximo 10.")))
            ++maximo;
    // Eleven entries against a limit of 10: they are all written and the excess is reported once.
    EXPECT_EQ(maximo, 1) << w.ListaDeAlertas().join('\n').toStdString();
}

} // namespace
} // namespace kalvo::nfe

namespace kalvo::nfe {
namespace {

Currency Valor(double valor)
{
    return Currency::FromDouble(valor);
}

// Appends a plain valid item and returns the stored entry, so a test changes only the field it is
// about. The total agrees with 3 units at 2.50, the CFOP carries a dot that the writer must
// remove, and both GTIN fields stay empty so that the default rule applies.
TDetCollectionItem& NovoItem(TNFe& nfe, int nItem, const QString& descricao)
{
    TDetCollectionItem& item = nfe.Det.New();
    TProd& p = item.Prod;
    p.nItem = nItem;
    p.cProd = QStringLiteral("P%1").arg(nItem);
    p.xProd = descricao;
    p.NCM = QStringLiteral("22021000");
    p.CFOP = QStringLiteral("5.102");
    p.uCom = QStringLiteral("UN");
    p.qCom = Valor(3);
    p.vUnCom = 2.5;
    p.vProd = Valor(7.5);
    p.uTrib = QStringLiteral("UN");
    p.qTrib = Valor(3);
    p.vUnTrib = 2.5;
    return item;
}

// Both strings must occur in the same alert. An empty texto matches any alert, so passing
// QString() asks whether the field was reported at all.
bool TemAlerta(const TNFeXmlWriter& w, const QString& idTag, const QString& texto)
{
    for (const QString& a : w.ListaDeAlertas())
        if (a.contains(QStringLiteral("ID:") + idTag) && a.contains(texto))
            return true;
    return false;
}

// The number comes from the model, not from the position: the only item is number 7. Quantities
// are written with four decimals, unit prices with ten and the total with two.
TEST(EscritorNFeItens, ItemNumeradoPeloModeloComSuasCasasDecimais)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    // Outside production the description of the first item may be replaced by a notice, so the
    // environment is fixed here to keep the expected text independent of that rule.
    nfe.Ide.tpAmb = TKvTipoAmbiente::taProducao;
    TDetCollectionItem& item = NovoItem(nfe, 7, QStringLiteral("REFRIGERANTE"));
    item.infAdProd = QStringLiteral("GELADO");
    TNFeXmlWriter w(nfe);
    const QString xml = Gerar(w);
    const QString esperado = QStringLiteral(
        "<det nItem=\"7\"><prod><cProd>P7</cProd><cEAN>SEM GTIN</cEAN><xProd>REFRIGERANTE</xProd><NCM>22021000</NCM>"
        "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>3.0000</qCom><vUnCom>2.5000000000</vUnCom><vProd>7.50</vProd>"
        "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>3.0000</qTrib><vUnTrib>2.5000000000</vUnTrib>"
        "<indTot>1</indTot></prod><imposto><ICMS><ICMS><orig>0</orig><CST></CST></ICMS></ICMS></imposto>"
        "<infAdProd>GELADO</infAdProd></det>");
    EXPECT_TRUE(xml.contains(esperado)) << xml.toStdString();
    // the items follow the parties
    EXPECT_LT(xml.indexOf(QStringLiteral("</emit>")), xml.indexOf(QStringLiteral("<det ")));
}

// An empty GTIN becomes SEM GTIN only when the issue date is after 2018-12-01 and the layout is
// 4.00. The third row has a late enough date and still gets no default, so the version counts on
// its own.
TEST(EscritorNFeItens, SemGTINPelaDataDeEmissaoEVersao)
{
    struct Caso {
        const char* nome;
        QDate emissao;
        double versao;
        QString esperado;
    };
    const Caso casos[] = {
        {"dia da virada", QDate(2018, 12, 1), 4.00, QString()},
        {"dia seguinte", QDate(2018, 12, 2), 4.00, QStringLiteral("SEM GTIN")},
        {"antes da versao 4.00", QDate(2019, 3, 1), 3.10, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        PreencherNFCe(nfe);
        nfe.infNFe.Versao = c.versao;
        // The late hour matters for the first row: 23:00 on 2018-12-01 must still count as the
        // cut-off day, so the rule has to compare dates and not points in time.
        nfe.Ide.dEmi = QDateTime(c.emissao, QTime(23, 0));
        TDetCollectionItem& item = NovoItem(nfe, 1, QStringLiteral("X"));
        // Blanks count as empty, so two spaces must be replaced by the default as well.
        item.Prod.cEANTrib = QStringLiteral("  ");
        TNFeXmlWriter w(nfe);
        const QString xml = Gerar(w);
        EXPECT_EQ(nfe.Det.Items(0).Prod.cEAN, c.esperado);
        if (c.esperado.isEmpty()) {
            EXPECT_TRUE(xml.contains(QStringLiteral("<cEAN></cEAN>"))) << xml.toStdString();
        } else {
            EXPECT_EQ(nfe.Det.Items(0).Prod.cEANTrib, c.esperado);
            EXPECT_TRUE(xml.contains(QStringLiteral("<cEAN>SEM GTIN</cEAN>"))) << xml.toStdString();
            EXPECT_TRUE(xml.contains(QStringLiteral("<cEANTrib>SEM GTIN</cEANTrib>"))) << xml.toStdString();
        }
        EXPECT_FALSE(TemAlerta(w, QStringLiteral("I03/cEAN"), QString()));
    }
}

// The weighted sum of the first twelve digits of 789100031550 is 73, so the check digit is 7 and
// the code ending in 8 is wrong. The bad code is reported but written unchanged, and SEM GTIN is
// exempt from the check.
TEST(EscritorNFeItens, CodigoGTINVerificado)
{
    struct Caso {
        const char* nome;
        QString codigo;
        bool alerta;
    };
    const Caso casos[] = {
        {"valido", QStringLiteral("7891000315507"), false},
        {"digito errado", QStringLiteral("7891000315508"), true},
        {"sem gtin", QStringLiteral("SEM GTIN"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        PreencherNFCe(nfe);
        NovoItem(nfe, 1, QStringLiteral("X")).Prod.cEAN = c.codigo;
        TNFeXmlWriter w(nfe);
        const QString xml = Gerar(w);
        EXPECT_TRUE(xml.contains(QStringLiteral("<cEAN>") + c.codigo + QStringLiteral("</cEAN>"))) << xml.toStdString();
        EXPECT_EQ(TemAlerta(w, QStringLiteral("I03/cEAN"), QString()), c.alerta) << w.ListaDeAlertas().join('\n').toStdString();
        // The taxable code was left empty and gets the default text, so it must stay free of
        // alerts even when cEAN is wrong.
        EXPECT_FALSE(TemAlerta(w, QStringLiteral("I12/cEANTrib"), QString()));
    }
}

// In the test environment the notice replaces the description for an NFC-e and for a model 55
// invoice with the simplified print type, but not for portrait printing, and production leaves it
// alone.
TEST(EscritorNFeItens, DescricaoDoPrimeiroItemEmHomologacao)
{
    const QString aviso = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    struct Caso {
        const char* nome;
        int modelo;
        TKvTipoImpressao tpImp;
        TKvTipoAmbiente tpAmb;
        bool troca;
    };
    const Caso casos[] = {
        {"NFC-e em homologacao", 65, TKvTipoImpressao::tiNFCe, TKvTipoAmbiente::taHomologacao, true},
        {"NF-e simplificada tipo 2", 55, TKvTipoImpressao::tiSimplificadoTipo2, TKvTipoAmbiente::taHomologacao, true},
        {"NF-e retrato", 55, TKvTipoImpressao::tiRetrato, TKvTipoAmbiente::taHomologacao, false},
        {"NFC-e em producao", 65, TKvTipoImpressao::tiNFCe, TKvTipoAmbiente::taProducao, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        PreencherNFCe(nfe);
        nfe.Ide.modelo = c.modelo;
        nfe.Ide.tpImp = c.tpImp;
        nfe.Ide.tpAmb = c.tpAmb;
        NovoItem(nfe, 2, QStringLiteral("SEGUNDO"));
        // Item 1 is added second on purpose: the rule must go by nItem and not by position, so the
        // notice is expected at index 1 and the item at index 0 keeps its text.
        NovoItem(nfe, 1, QStringLiteral("PRIMEIRO"));
        TNFeXmlWriter w(nfe);
        const QString xml = Gerar(w);
        const QString primeiro = c.troca ? aviso : QStringLiteral("PRIMEIRO");
        EXPECT_EQ(nfe.Det.Items(1).Prod.xProd, primeiro);
        EXPECT_TRUE(xml.contains(QStringLiteral("<xProd>") + primeiro + QStringLiteral("</xProd>"))) << xml.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<xProd>SEGUNDO</xProd>")));
    }
}

// Under 4.00, indEscala and CNPJFab are written only along with a CEST, while cBenef does not
// depend on it. Under 3.10 the CEST stands alone, though the other fields are filled in too.
TEST(EscritorNFeItens, CESTEBemMovelUsadoPorVersao)
{
    struct Caso {
        const char* nome;
        double versao;
        QString CEST;
        TIndicadorEx bemUsado;
        QString trecho;   // expected between NCM and CFOP
    };
    const Caso casos[] = {
        {"CEST com pontos", 4.00, QStringLiteral("03.002.00"), TIndicadorEx::tieNao,
         QStringLiteral("<CEST>0300200</CEST><indEscala>S</indEscala><CNPJFab>11222333000181</CNPJFab><cBenef>SP123456</cBenef>")},
        {"CEST vazio", 4.00, QString(), TIndicadorEx::tieNao, QStringLiteral("<cBenef>SP123456</cBenef>")},
        {"antes da 4.00", 3.10, QStringLiteral("03.002.00"), TIndicadorEx::tieSim, QStringLiteral("<CEST>0300200</CEST>")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        PreencherNFCe(nfe);
        nfe.infNFe.Versao = c.versao;
        TProd& p = NovoItem(nfe, 1, QStringLiteral("X")).Prod;
        p.CEST = c.CEST;
        p.indEscala = TIndEscala::ieRelevante;
        p.CNPJFab = QStringLiteral("11222333000181");
        p.cBenef = QStringLiteral("SP123456");
        p.indBemMovelUsado = c.bemUsado;
        TNFeXmlWriter w(nfe);
        const QString xml = Gerar(w);
        // Anchoring the run between NCM and CFOP means an extra element there fails the test, not
        // just a missing one.
        EXPECT_TRUE(xml.contains(QStringLiteral("</NCM>") + c.trecho + QStringLiteral("<CFOP>"))) << xml.toStdString();
        // Absent for two reasons: in the 4.00 rows the indicator says no, and in the 3.10 row it
        // says yes but the layout lacks the element.
        EXPECT_FALSE(xml.contains(QStringLiteral("<indBemMovelUsado>")));
    }

    TNFe nfe;
    PreencherNFCe(nfe);
    NovoItem(nfe, 1, QStringLiteral("X")).Prod.indBemMovelUsado = TIndicadorEx::tieSim;
    TNFeXmlWriter w(nfe);
    EXPECT_TRUE(Gerar(w).contains(QStringLiteral("<indTot>1</indTot><indBemMovelUsado>1</indBemMovelUsado></prod>")));
}

// Sea transport requires vAFRMM even at zero, and road transport must omit it. Both expected runs
// end at tpIntermedio, so the road row proves that nothing comes between it and the transport
// code.
TEST(EscritorNFeItens, DeclaracaoDeImportacaoAFRMMPelaVia)
{
    struct Caso {
        const char* nome;
        TTipoViaTransp via;
        QString esperado;
    };
    const Caso casos[] = {
        {"maritima", TTipoViaTransp::tvMaritima, QStringLiteral("<tpViaTransp>1</tpViaTransp><vAFRMM>0.00</vAFRMM><tpIntermedio>")},
        {"rodoviaria", TTipoViaTransp::tvRodoviaria, QStringLiteral("<tpViaTransp>7</tpViaTransp><tpIntermedio>")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        PreencherNFCe(nfe);
        TDICollectionItem& di = NovoItem(nfe, 1, QStringLiteral("X")).Prod.DI.New();
        di.nDi = QStringLiteral("123");
        di.dDi = QDate(2026, 11, 2);
        di.xLocDesemb = QStringLiteral("SANTOS");
        di.UFDesemb = QStringLiteral("SP");
        di.dDesemb = QDate(2026, 11, 3);
        di.tpViaTransp = c.via;
        di.cExportador = QStringLiteral("EXP1");
        TAdiCollectionItem& adi = di.adi.New();
        adi.nAdicao = 1;
        adi.nSeqAdi = 1;
        adi.cFabricante = QStringLiteral("FAB");
        TNFeXmlWriter w(nfe);
        const QString xml = Gerar(w);
        EXPECT_TRUE(xml.contains(c.esperado)) << xml.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<dDI>2026-11-02</dDI>"))) << xml.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral(
            "<cExportador>EXP1</cExportador><adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB</cFabricante></adi></DI>")))
            << xml.toStdString();
        EXPECT_FALSE(TemAlerta(w, QStringLiteral("I23a/tpViaTransp"), QString()))
            << w.ListaDeAlertas().join('\n').toStdString();
    }
}

// The first entry has only nDraw and gets no exportInd. The second has a key, which brings out the
// whole exportInd group, including an empty nRE, with the NFe prefix removed from the key.
TEST(EscritorNFeItens, DetalheDeExportacao)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    TProd& p = NovoItem(nfe, 1, QStringLiteral("X")).Prod;
    p.detExport.New().nDraw = QStringLiteral("20230000001");
    TdetExportCollectionItem& ex = p.detExport.New();
    const QString chave = QStringLiteral("35261211222333000181650010000001001123456789");
    ex.chNFe = QStringLiteral("NFe") + chave;
    ex.qExport = Valor(2);
    TNFeXmlWriter w(nfe);
    const QString xml = Gerar(w);
    EXPECT_TRUE(xml.contains(QStringLiteral("<detExport><nDraw>20230000001</nDraw></detExport><detExport><exportInd>"
                                            "<nRE></nRE><chNFe>") + chave +
                             QStringLiteral("</chNFe><qExport>2.0000</qExport></exportInd></detExport>")))
        << xml.toStdString();
    EXPECT_FALSE(TemAlerta(w, QStringLiteral("I54/chNFe"), QString())) << w.ListaDeAlertas().join('\n').toStdString();
}

// The batch group rastro exists only from 4.00 on, whereas NVE is written under both versions. The
// batch quantity has three decimals, so 1.5 is expected as 1.500.
TEST(EscritorNFeItens, RastroENVE)
{
    struct Caso {
        const char* nome;
        double versao;
        bool rastro;
    };
    const Caso casos[] = {{"4.00", 4.00, true}, {"3.10", 3.10, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        PreencherNFCe(nfe);
        nfe.infNFe.Versao = c.versao;
        TProd& p = NovoItem(nfe, 1, QStringLiteral("X")).Prod;
        p.NVE.New().NVE = QStringLiteral("AA0001");
        p.NVE.New().NVE = QStringLiteral("123456");
        TRastroCollectionItem& r = p.rastro.New();
        r.nLote = QStringLiteral("L1");
        r.qLote = Valor(1.5);
        r.dFab = QDate(2026, 1, 2);
        r.dVal = QDate(2027, 1, 2);
        TNFeXmlWriter w(nfe);
        const QString xml = Gerar(w);
        EXPECT_TRUE(xml.contains(QStringLiteral("</NCM><NVE>AA0001</NVE><NVE>123456</NVE>"))) << xml.toStdString();
        // Comparing with c.rastro checks both directions: the group must be there under 4.00 and
        // missing under 3.10.
        EXPECT_EQ(xml.contains(QStringLiteral("<rastro><nLote>L1</nLote><qLote>1.500</qLote><dFab>2026-01-02</dFab>"
                                              "<dVal>2027-01-02</dVal></rastro>")),
                  c.rastro)
            << xml.toStdString();
        // Two codes of different shape, AA0001 and the all-digit 123456, give exactly one alert,
        // yet both are written.
        EXPECT_EQ(w.ListaDeAlertas().filter(QStringLiteral("ID:I05a/NVE")).size(), 1)
            << w.ListaDeAlertas().join('\n').toStdString();
    }
}

// One item over the limit of 990. Item 991 must still be written, and the excess shows up only as
// an alert.
TEST(EscritorNFeItens, MaisDe990Itens)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    for (int i = 1; i <= 991; ++i)
        NovoItem(nfe, i, QStringLiteral("X"));
    TNFeXmlWriter w(nfe);
    const QString xml = Gerar(w);
    EXPECT_TRUE(xml.contains(QStringLiteral("<det nItem=\"991\">")));
    EXPECT_TRUE(TemAlerta(w, QStringLiteral("H02/nItem"), QStringLiteral("Máximo 990")))
        << w.ListaDeAlertas().join('\n').toStdString();
}

} // namespace
} // namespace kalvo::nfe
