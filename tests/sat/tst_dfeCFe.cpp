/*
 * Checks the CF-e document in memory and its way to and from XML files. A document is filled by
 * hand or by VendaSimples, turned into XML, and read back into a second one to compare. The
 * generated or loaded text is kept in XMLOriginal, and AsXMLString returns that copy until it is
 * replaced or cleared, so the order of edits and generations matters. The tests also fix what
 * survives each kind of clearing, how indexes out of range fail, and that a failed load or save
 * leaves the document as it was.
 */
#include "CFeTeste.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"

#include <QDir>
#include <QTemporaryDir>

using namespace kalvo;
using namespace kalvo::cfe;
using namespace kalvo::cfe::teste;

// Code that fills a document sets only what differs from these values, so changing a default
// changes the XML of callers that do not set the field.
TEST(CFeModelo, ValoresDeUmDocumentoNovo)
{
    TCFe cfe;
    EXPECT_EQ(cfe.ide.tpAmb, TKvTipoAmbiente::taHomologacao);
    EXPECT_EQ(cfe.Emit.cRegTrib, TRegTrib::RTSimplesNacional);
    EXPECT_EQ(cfe.Emit.cRegTribISSQN, TRegTribISSQN::RTISSNenhum);
    EXPECT_EQ(cfe.Emit.indRatISSQN, TindRatISSQN::irSim);
    EXPECT_TRUE(cfe.RetirarAcentos);
    EXPECT_TRUE(cfe.RetirarEspacos);
    EXPECT_FALSE(cfe.IdentarXML);
    EXPECT_EQ(cfe.TamanhoIdentacao, 3);
    EXPECT_TRUE(cfe.AjustarTagNro);
    EXPECT_TRUE(cfe.XMLOriginal().isEmpty());
    EXPECT_FALSE(cfe.ide.dEmi().isValid());

    const TDetCollectionItem& item = cfe.Det.New();
    EXPECT_EQ(item.Imposto.ICMS.CST, TCSTIcms::cst00);
    // CST starts at 00 and CSOSN at its empty value, so a new item is described by CST until a
    // CSOSN is given.
    EXPECT_EQ(item.Imposto.ICMS.CSOSN, TCSOSNIcms::csosnVazio);
    EXPECT_EQ(item.Imposto.ICMS.orig, TOrigemMercadoria::oeNacional);
    EXPECT_EQ(item.Imposto.PIS.CST, TCSTPis::pis01);
    EXPECT_EQ(item.Imposto.COFINS.CST, TCSTCofins::cof01);
    EXPECT_EQ(item.Imposto.ISSQN.indIncFisc, TindIncentivo::iiNao);
    EXPECT_EQ(item.Prod.indRegra, TindRegra::irArredondamento);
    EXPECT_FALSE(item.Prod.EhCombustivel);
    EXPECT_EQ(cfe.Pagto.Add().cMP, TCodigoMP::mpDinheiro);
}

// The day and the time are set apart but stored together, so each setter must replace its own half
// and leave the other alone.
TEST(CFeModelo, DiaEHoraSaoDuasVistasDeUmInstante)
{
    const QDateTime manha(QDate(2026, 3, 15), QTime(9, 30, 5));
    const QDateTime outroDia(QDate(2025, 1, 2), QTime(23, 1, 2));
    Tide ide;
    ide.SethEmi(manha); // a time before any day is kept
    EXPECT_EQ(ide.hEmi(), QTime(9, 30, 5));
    ide.SetdEmi(outroDia); // the day only: the time stays
    EXPECT_EQ(ide.dEmi(), QDate(2025, 1, 2));
    EXPECT_EQ(ide.hEmi(), QTime(9, 30, 5));
    ide.SethEmi(outroDia); // the time only: the day stays
    EXPECT_EQ(ide.dEmi(), QDate(2025, 1, 2));
    EXPECT_EQ(ide.hEmi(), QTime(23, 1, 2));
    // The digits are copied without a zone conversion and marked as UTC: 23:01:02 given as local
    // time stays 23:01:02 on a machine in any zone.
    EXPECT_EQ(ide.dhEmi(), QDateTime(QDate(2025, 1, 2), QTime(23, 1, 2), Qt::UTC));
}

// The first call generates the XML and keeps it; later calls return the kept bytes.
TEST(CFeModelo, AsXMLStringGeraOCompletoEOGuardaAteOFimDaSessao)
{
    TCFe cfe;
    VendaSimples(cfe);
    const QByteArray xml = cfe.AsXMLString();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versao="))
        << xml.left(80).constData();
    EXPECT_TRUE(xml.contains("<vTroco>0.00</vTroco>")); // a field only the full form has
    EXPECT_EQ(cfe.XMLOriginal(), xml);

    cfe.Det[0].Prod.xProd = QStringLiteral("Feijão");
    // The changed product name does not show: after an edit, generate again or clear the session,
    // or the old text is returned.
    EXPECT_EQ(cfe.AsXMLString(), xml);
    const QByteArray venda = cfe.GerarXML(true); // each generation replaces it
    EXPECT_EQ(cfe.AsXMLString(), venda);
    cfe.ClearSessao();
    EXPECT_TRUE(cfe.XMLOriginal().isEmpty());
}

// The two clearings differ in reach: ClearSessao drops what belongs to one sale and keeps what
// belongs to the installation, such as the issuer, the signature and the till number. Clear drops
// both.
TEST(CFeModelo, ClearSessaoGuardaAInstalacaoEClearEsvaziaTudo)
{
    TCFe cfe;
    VendaSimples(cfe);
    cfe.infCFe.ID = ChaveAutorizado;
    cfe.infCFe.versao = Valor("0,08");
    cfe.infCFe.versaoSB = 10000;
    cfe.ide.nCFe = 42;
    cfe.ide.SetdEmi(QDate(2026, 3, 15));
    cfe.ide.assinaturaQRCODE = QStringLiteral("QR");
    cfe.Dest.CNPJCPF = CNPJConsumidor;
    cfe.Total.vCFe = Valor("25,90");
    cfe.Total.ISSQNtot.vPIS = Valor("1");
    cfe.Total.ISSQNtot.vPISST = Valor("2");
    cfe.Total.ISSQNtot.vCOFINSST = Valor("3");
    cfe.Pagto.vTroco = Valor("4,10");
    cfe.InfAdic.infCpl = QStringLiteral("obs");
    cfe.obsFisco.New().xCampo = QStringLiteral("c");
    cfe.signature.DigestValue = QStringLiteral("d");
    // The plain and the ST totals are separate fields: setting vCOFINSST leaves vCOFINS at zero.
    EXPECT_EQ(cfe.Total.ISSQNtot.vPIS, Valor("1")); // apart from vPISST
    EXPECT_EQ(cfe.Total.ISSQNtot.vCOFINS, Currency());

    cfe.ClearSessao();
    // The document's ID and versions also outlast the session, although the number, the day and
    // the QR code signature below do not.
    EXPECT_EQ(cfe.infCFe.ID, ChaveAutorizado);
    EXPECT_EQ(cfe.infCFe.versao, Valor("0,08"));
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Valor("0,08"));
    EXPECT_EQ(cfe.infCFe.versaoSB, 10000);
    EXPECT_EQ(cfe.ide.signAC, QStringLiteral("ASSINATURA-AC"));
    EXPECT_EQ(cfe.ide.numeroCaixa, 1);
    EXPECT_EQ(cfe.Emit.CNPJ, CNPJEmitente);
    EXPECT_EQ(cfe.ide.nCFe, 0);
    EXPECT_FALSE(cfe.ide.dEmi().isValid());
    EXPECT_TRUE(cfe.ide.assinaturaQRCODE.isEmpty());
    EXPECT_TRUE(cfe.Dest.CNPJCPF.isEmpty());
    EXPECT_EQ(cfe.Det.Count(), 0);
    EXPECT_EQ(cfe.Pagto.Count(), 0);
    EXPECT_EQ(cfe.Pagto.vTroco, Currency());
    EXPECT_EQ(cfe.Total.vCFe, Currency());
    EXPECT_EQ(cfe.Total.ISSQNtot.vPISST, Currency());
    EXPECT_TRUE(cfe.InfAdic.infCpl.isEmpty());
    EXPECT_EQ(cfe.obsFisco.Count(), 0);
    EXPECT_TRUE(cfe.signature.DigestValue.isEmpty());

    cfe.Clear();
    EXPECT_TRUE(cfe.infCFe.ID.isEmpty());
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Currency());
    EXPECT_EQ(cfe.infCFe.versaoSB, 0);
    EXPECT_TRUE(cfe.ide.signAC.isEmpty());
    EXPECT_TRUE(cfe.Emit.CNPJ.isEmpty());
    // Clearing goes back to the default of a new document, not to a blank value.
    EXPECT_EQ(cfe.Emit.cRegTrib, TRegTrib::RTSimplesNacional);
}

// With one item the valid index is 0 alone, so -1 and 1, the count itself, must both throw.
TEST(CFeModelo, IndiceForaDaListaFalha)
{
    TCFe cfe;
    cfe.Det.New();
    EXPECT_NO_THROW(cfe.Det[0]);
    for (int i : {-1, 1})
        EXPECT_THROW(cfe.Det.Items(i), Exception) << i;
    // SetItems replaces an existing payment and does not extend the list: on an empty list even
    // index 0 fails, and it works once New has made a place.
    EXPECT_THROW(cfe.Pagto.SetItems(0, {}), Exception);
    TMPCollectionItem cartao;
    cartao.cMP = TCodigoMP::mpCartaodeCredito;
    cfe.Pagto.New();
    cfe.Pagto.SetItems(0, cartao);
    EXPECT_EQ(cfe.Pagto[0].cMP, TCodigoMP::mpCartaodeCredito);
}

TEST(CFeModelo, ArquivoGravadoELidoDeVolta)
{
    QTemporaryDir pasta;
    for (bool acentos : {false, true}) {
        SCOPED_TRACE(acentos);
        TCFe cfe;
        VendaSimples(cfe);
        // With RetirarAcentos on, "Ávila" could not come back as written, so the pass with accents
        // turns it off.
        cfe.RetirarAcentos = !acentos;
        cfe.Emit.xNome = acentos ? QStringLiteral("Ávila Comércio") : QStringLiteral("Avila Comercio");
        cfe.infCFe.ID = ChaveAutorizado;
        // The flag is formatted as a number, giving cfe0.xml and cfe1.xml, so the second pass does
        // not read the first one's file.
        const QString nome = pasta.filePath(QStringLiteral("cfe%1.xml").arg(acentos));
        EXPECT_TRUE(cfe.SaveToFile(nome));
        EXPECT_EQ(cfe.NomeArquivo, nome);

        TCFe lido;
        EXPECT_TRUE(lido.LoadFromFile(nome));
        EXPECT_EQ(lido.NomeArquivo, nome);
        EXPECT_EQ(lido.Emit.xNome, cfe.Emit.xNome);
        EXPECT_EQ(lido.infCFe.ID, ChaveAutorizado);
        ASSERT_EQ(lido.Det.Count(), 1);
        EXPECT_EQ(lido.Det[0].Prod.xProd, QStringLiteral("Arroz 5 kg"));
    }
}

TEST(CFeModelo, AcentosDeArquivoComMarcaOuEmWindows1252)
{
    // One body in three encodings. In the Windows-1252 bytes, the "ã" of "São" is a single E3
    // followed by a plain letter, which is not valid UTF-8, so the reader has to tell the
    // encodings apart even with no declaration.
    const QString corpo =
        QStringLiteral("<CFe><infCFe versao=\"0.08\" Id=\"CFe%1\"><ide><nserieSAT>900004019</nserieSAT></ide>"
                       "<emit><xNome>Padaria São João</xNome></emit><total></total></infCFe></CFe>\n")
            .arg(ChaveAutorizado);
    struct Caso {
        const char* nome;
        QByteArray bytes;
    };
    const Caso casos[] = {
        {"utf-8 com marca",
         QByteArray("\xEF\xBB\xBF") + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + corpo.toUtf8()},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n" + ParaCp1252(corpo)},
        {"sem declaração", ParaCp1252(corpo)},
    };
    QTemporaryDir pasta;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nome = pasta.filePath(QString::fromUtf8(c.nome));
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closed before loading, so that the buffered bytes are on disk when the document opens
        // the file by name.
        f.close();
        TCFe cfe;
        cfe.LoadFromFile(nome);
        EXPECT_EQ(cfe.Emit.xNome, QStringLiteral("Padaria São João"));
        EXPECT_TRUE(cfe.XMLOriginal().endsWith("</CFe>\r\n")); // every line ends in CR LF
    }
}

TEST(CFeModelo, FalhasDeArquivo)
{
    QTemporaryDir pasta;
    TCFe cfe;
    VendaSimples(cfe);
    cfe.SetXMLString(LerAmostra("cfe_autorizado_008.xml"));
    // A full copy taken before the failing load, to show that the old content is not emptied
    // first.
    const TCFe antes = cfe;
    EXPECT_THROW(cfe.LoadFromFile(pasta.filePath(QStringLiteral("nao-existe.xml"))), Exception);
    EXPECT_EQ(cfe.infCFe.ID, antes.infCFe.ID);
    EXPECT_EQ(cfe.Det.Count(), antes.Det.Count());
    EXPECT_EQ(cfe.XMLOriginal(), antes.XMLOriginal());

    cfe.NomeArquivo = QStringLiteral("anterior.xml");
    EXPECT_THROW(cfe.SaveToFile(pasta.filePath(QStringLiteral("sem-pasta/cfe.xml"))), Exception);
    // The name is taken over only once the file is written; a failed save keeps the earlier one.
    EXPECT_EQ(cfe.NomeArquivo, QStringLiteral("anterior.xml"));
}
