/*
 * Checks the cancellation document both ways: fields set by hand become the request XML, and an
 * authorized sample is read back into fields. Generated or loaded text stays in XMLOriginal.
 */
#include "CFeTeste.h"

#include "sat/cfe/dfeCFeCanc.h"

using namespace kalvo;
using namespace kalvo::cfe;
using namespace kalvo::cfe::teste;

TEST(CFeCancelamento, DadosParaCancelarUmaChave)
{
    TCFeCanc canc;
    // The key carries its "CFe" prefix here, and it reaches the attribute unchanged.
    canc.infCFe.chCanc = QStringLiteral("CFe") + ChaveAutorizado;
    canc.ide.CNPJ = CNPJSoftwareHouse;
    canc.ide.signAC = QStringLiteral("ASSINATURA-AC");
    canc.ide.numeroCaixa = 7;
    // The till number is padded to three digits, 7 becoming 007, and groups without data are still
    // written as empty tags.
    EXPECT_EQ(QString::fromUtf8(canc.GerarXML()),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"CFe%1\"><ide><CNPJ>"
                             "44555666000181</CNPJ><signAC>ASSINATURA-AC</signAC><numeroCaixa>007</numeroCaixa></ide>"
                             "<emit></emit><dest></dest><total></total><infAdic></infAdic></infCFe></CFeCanc>")
                  .arg(ChaveAutorizado));
    EXPECT_EQ(canc.AsXMLString(), canc.XMLOriginal());
}

TEST(CFeCancelamento, AutorizadoLidoDeVolta)
{
    const QByteArray amostra = LerAmostra("cfecanc_autorizado_008.xml");
    TCFeCanc canc;
    // A leftover value, so that a read which merely merged fields would be noticed.
    canc.Emit.xNome = QStringLiteral("antes");
    canc.SetXMLString(amostra);
    // The bytes are kept exactly as given.
    EXPECT_EQ(canc.XMLOriginal(), amostra);
    EXPECT_EQ(canc.infCFe.ID, ChaveCancelamento);
    EXPECT_EQ(canc.infCFe.chCanc, QStringLiteral("CFe") + ChaveAutorizado);
    EXPECT_EQ(canc.infCFe.versao, Valor("0,08"));
    EXPECT_EQ(canc.ide.CNPJ, CNPJSoftwareHouse);
    EXPECT_EQ(canc.ide.nCFe, 124);
    EXPECT_EQ(canc.ide.nserieSAT, 900004019);
    EXPECT_EQ(canc.ide.numeroCaixa, 1);
    EXPECT_EQ(canc.ide.dEmi(), QDate(2026, 3, 15));
    EXPECT_EQ(canc.ide.hEmi(), QTime(14, 45, 12));
    EXPECT_EQ(canc.ide.assinaturaQRCODE.size(), 344);
    EXPECT_EQ(canc.Emit.CNPJ, CNPJEmitente);
    EXPECT_TRUE(canc.Emit.xNome.isEmpty()); // the document is read whole, nothing of before stays
    EXPECT_EQ(canc.Dest.CNPJCPF, QStringLiteral("11144477735"));
    EXPECT_EQ(canc.Total.vCFe, Valor("141,49"));
}
