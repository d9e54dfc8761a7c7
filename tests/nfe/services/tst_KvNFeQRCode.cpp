// The NFC-e QR code of each layout, the key-lookup address and the contingency key.

#include "ComponenteDeTeste.h"

#include "nfe/services/KvNFeQRCode.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;

namespace {

const QString kChave = QStringLiteral("35261211222333000181650010000001001204813570");
// Differs from kChave only at index 34, the issue type, where 9 replaces 1. That digit alone leads
// to the offline form of the QR code.
const QString kChaveOffline = QStringLiteral("35261211222333000181650010000001009204813570");
const QString kBase = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");

// An NFC-e of São Paulo as signed: key, moment, totals and the digest.
void PreencherAssinada(TNFe& n, const QString& chave)
{
    teste::PreencherNFCe(n);
    // The Id has the prefix "NFe" before the key, while the QR code must carry the 44 digits
    // alone.
    n.infNFe.ID = QStringLiteral("NFe") + chave;
    n.Total.ICMSTot.vNF = Currency::FromInt(10);
    // The amount is read with a decimal comma and comes out in the QR code with a point, as 1.80.
    n.Total.ICMSTot.vICMS = Currency::FromString(QStringLiteral("1,80"));
    // The digest has the signs +, / and =, which a web address cannot carry freely. The QR code
    // takes it in hexadecimal, byte by byte: "abc+/=" becomes 6162632b2f3d.
    n.signature.DigestValue = QStringLiteral("abc+/=");
}

TEST(QRCodeNFCe, AjusteDaVersao)
{
    struct Caso {
        TVersaoQrCode pedida;
        TVersaoDF xml;
        TVersaoQrCode usada;
    };
    // With XML 4.00, layout 0 is raised to 1 while 2 and 3 are kept; with XML 3.10 even a request
    // for 3 falls to 0.
    for (const Caso& c : {Caso{TVersaoQrCode::veqr000, TVersaoDF::ve400, TVersaoQrCode::veqr100},
                          Caso{TVersaoQrCode::veqr300, TVersaoDF::ve310, TVersaoQrCode::veqr000},
                          Caso{TVersaoQrCode::veqr200, TVersaoDF::ve400, TVersaoQrCode::veqr200},
                          Caso{TVersaoQrCode::veqr300, TVersaoDF::ve400, TVersaoQrCode::veqr300}})
        EXPECT_EQ(AjustarVersaoQRCode(c.pedida, c.xml), c.usada) << int(c.pedida) << " " << int(c.xml);
}

TEST(QRCodeNFCe, CadaLeiauteNumVetorCalculadoAMao)
{
    struct Caso {
        TVersaoQrCode versao;
        QString chave;
        QString esperado;
    };
    // Layout 1 uses named parameters. Layout 2 puts its fields after "p=" split by bars, and for
    // an offline key also adds the day of issue, 15, the total, 10.00, and the digest in
    // hexadecimal before the token id and the hash.
    const Caso casos[] = {
        {TVersaoQrCode::veqr100, kChave,
         kBase
             + QStringLiteral("?chNFe=35261211222333000181650010000001001204813570&nVersao=100&tpAmb=2&dhEmi="
                              "323032362d31322d31355431303a33303a30302d30333a3030&vNF=10.00&vICMS=1.80&digVal="
                              "6162632b2f3d&cIdToken=000001&cHashQRCode=FA3D82989761B857A01AE75DE2E69AFD395C5811")},
        {TVersaoQrCode::veqr200, kChave,
         kBase
             + QStringLiteral("?p=35261211222333000181650010000001001204813570|2|2|1|"
                              "95B14DA307715B3B6EC412037375F705443BD47F")},
        {TVersaoQrCode::veqr200, kChaveOffline,
         kBase
             + QStringLiteral("?p=35261211222333000181650010000001009204813570|2|2|15|10.00|6162632b2f3d|1|"
                              "992A849DE0DACAF487F96FA1DECBB236DED7770C")},
    };
    for (const Caso& c : casos) {
        TKvNFe kv;
        teste::Configurar(kv);
        kv.Configuracoes().Geral().VersaoQRCode = c.versao;
        TNFe n;
        PreencherAssinada(n, c.chave);
        EXPECT_EQ(kv.GetURLQRCode(n), c.esperado);
    }
}

TEST(QRCodeNFCe, OHashDoLeiaute2EOSha1DoTextoComOCSC)
{
    // The hash covers the visible text up to the token id and then the CSC, joined with no bar
    // between them. The CSC itself stays out of the address.
    const QString texto = kChave + QStringLiteral("|2|2|");
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash((texto + QStringLiteral("1") + QString::fromLatin1(teste::CSCDeTeste)).toLatin1(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .toUpper());
    EXPECT_EQ(hash, QStringLiteral("95B14DA307715B3B6EC412037375F705443BD47F"));
    // Sha1Hex must give upper case hexadecimal, the same as the fixed text, which is also the hash
    // of the online layout 2 case above.
    EXPECT_EQ(Sha1Hex(texto + QStringLiteral("1") + QString::fromLatin1(teste::CSCDeTeste)), hash);
}

TEST(QRCodeNFCe, Leiaute3OfflineLevaODestinatarioEAAssinatura)
{
    TKvNFe kv;
    teste::Configurar(kv);
    kv.Configuracoes().Geral().VersaoQRCode = TVersaoQrCode::veqr300;
    // Layout 3 signs the text with the certificate instead of hashing it with the CSC, so it must
    // work with the CSC cleared.
    kv.Configuracoes().Geral().SetCSC({});
    TNFe n;
    PreencherAssinada(n, kChaveOffline);
    // The punctuation has to go: the QR code carries 12345678909.
    n.Dest.CNPJCPF = QStringLiteral("123.456.789-09");
    const QString qr = kv.GetURLQRCode(n);
    const QString texto = QStringLiteral("35261211222333000181650010000001009204813570|3|2|15|10.00|2|12345678909");
    ASSERT_TRUE(qr.startsWith(kBase + QStringLiteral("?p=") + texto + QLatin1Char('|'))) << qr.toStdString();
    // The signature is what follows the last bar. Base64 has no bar among its characters, so the
    // search cannot stop inside it.
    const QByteArray assinatura = QByteArray::fromBase64(qr.mid(qr.lastIndexOf(QLatin1Char('|')) + 1).toLatin1());
    // What was signed is the text without the final bar; including that bar would make the check
    // fail.
    EXPECT_TRUE(kv.SSLRef().ValidarHash(texto.toLatin1(), TSSLDgst::dgstSHA1, assinatura, true));

    // The same layout with the online key is just key, layout and environment, with no recipient
    // and no signature.
    PreencherAssinada(n, kChave);
    EXPECT_EQ(kv.GetURLQRCode(n), kBase + QStringLiteral("?p=") + kChave + QStringLiteral("|3|2"));
}

TEST(QRCodeNFCe, TokenComSeisDigitosSoNoLeiaute1)
{
    for (TVersaoQrCode v : {TVersaoQrCode::veqr100, TVersaoQrCode::veqr200}) {
        TKvNFe kv;
        teste::Configurar(kv);
        kv.Configuracoes().Geral().VersaoQRCode = v;
        TNFe n;
        PreencherAssinada(n, kChave);
        const QString qr = kv.GetURLQRCode(n);
        // The configured id "1" is padded to 000001 in layout 1 and goes as a plain 1 in layout 2.
        if (v == TVersaoQrCode::veqr100)
            EXPECT_TRUE(qr.contains(QStringLiteral("&cIdToken=000001&"))) << qr.toStdString();
        else
            EXPECT_TRUE(qr.contains(QStringLiteral("|2|1|"))) << qr.toStdString();
    }
}

TEST(QRCodeNFCe, SemCSCOsLeiautes1E2SaoRecusados)
{
    struct Caso {
        TVersaoQrCode versao;
        const char* idCSC;
        const char* csc;
    };
    // A CSC made only of spaces counts as missing, just like an id of "0" or one without text, so
    // either half of the pair being absent is enough for the refusal.
    for (const Caso& c : {Caso{TVersaoQrCode::veqr100, "1", ""}, Caso{TVersaoQrCode::veqr100, "0", "CSC"},
                          Caso{TVersaoQrCode::veqr200, "1", "   "}, Caso{TVersaoQrCode::veqr200, "", "CSC"}}) {
        TKvNFe kv;
        teste::Configurar(kv);
        kv.Configuracoes().Geral().VersaoQRCode = c.versao;
        kv.Configuracoes().Geral().SetIdCSC(QString::fromLatin1(c.idCSC));
        kv.Configuracoes().Geral().SetCSC(QString::fromLatin1(c.csc));
        TNFe n;
        PreencherAssinada(n, kChave);
        try {
            kv.GetURLQRCode(n);
            ADD_FAILURE() << "aceitou sem CSC: " << c.idCSC << "/" << c.csc;
        } catch (const EKvDFeException& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(MsgCSCNaoConfigurado));
        }
    }
}

TEST(QRCodeNFCe, FormaPorParametros)
{
    TKvNFe kv;
    teste::Configurar(kv);
    const QDateTime quando(QDate(2026, 12, 15), QTime(10, 30));
    // Passes by hand the values that PreencherAssinada puts in a note, with 35 as the state and no
    // recipient, so that both forms of GetURLQRCode can be compared.
    const auto qr = [&](TVersaoQrCode v, const QString& chave) {
        kv.Configuracoes().Geral().VersaoQRCode = v;
        return kv.GetURLQRCode(35, TKvTipoAmbiente::taHomologacao, QStringLiteral("NFe") + chave, {}, quando,
                               Currency::FromInt(10), Currency::FromString(QStringLiteral("1,80")),
                               QStringLiteral("abc+/="), TVersaoDF::ve400);
    };
    TNFe n;
    // Layout 3 is left out of this loop because the two forms differ there: the note gives only
    // key, layout and environment for an online key, while the form by parameters adds a token id
    // and a hash.
    for (TVersaoQrCode v : {TVersaoQrCode::veqr100, TVersaoQrCode::veqr200})
        for (const QString& chave : {kChave, kChaveOffline}) {
            PreencherAssinada(n, chave);
            kv.Configuracoes().Geral().VersaoQRCode = v;
            EXPECT_EQ(qr(v, chave), kv.GetURLQRCode(n)) << int(v) << " " << chave.toStdString();
        }
    // veqr300 keeps the hashed text with its own digit
    const QString texto = kChave + QStringLiteral("|3|2|");
    EXPECT_EQ(qr(TVersaoQrCode::veqr300, kChave),
              kBase + QStringLiteral("?p=") + texto + QStringLiteral("1|")
                  + Sha1Hex(texto + QStringLiteral("1") + QString::fromLatin1(teste::CSCDeTeste)));
}

TEST(QRCodeNFCe, EnderecoDeConsultaPelaChave)
{
    TKvNFe kv;
    teste::Configurar(kv);
    // The result depends on state, environment and XML version; it is the page's address only,
    // without a key in it.
    EXPECT_EQ(kv.GetURLConsultaNFCe(35, TKvTipoAmbiente::taHomologacao, TVersaoDF::ve400),
              QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"));
}

TEST(ChaveContingencia, DigitoEDestinatarioNoExterior)
{
    TNFe n;
    teste::PreencherNFe(n);
    n.Ide.dEmi = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
    n.Total.ICMSTot.vNF = Currency::FromInt(10);
    // The 36 digits are state 35, issue type 0, the CNPJ 11444777000161, the total in cents over
    // 14 digits (00000000001000 for 10.00), two tax marks, both 2 here, the day 15 and the check
    // digit 5.
    EXPECT_EQ(GerarChaveContingencia(n), QStringLiteral("350114447770001610000000000100022155"));

    n.Dest.EnderDest.UF = QStringLiteral("EX");
    n.Ide.tpEmis = TKvTipoEmissao::teFSDA;
    n.Total.ICMSTot.vNF = Currency::FromString(QStringLiteral("123,455"));
    n.Total.ICMSTot.vICMS = Currency::FromInt(1);
    // A recipient abroad gives state 99 and a CNPJ of zeros. The total 123.455 is rounded to 12346
    // cents, and the ICMS above zero turns the first tax mark from 2 to 1.
    EXPECT_EQ(GerarChaveContingencia(n), QStringLiteral("995000000000000000000000001234612152"));

    struct Caso {
        const char* digitos;
        int dv;
    };
    // The digits agree with modulo 11 and weights 2 to 9 from the right. The second case adds up
    // to 207, which leaves 9, and 11 - 9 is 2. Zeros leave 0, where 11 does not fit one digit and
    // 0 is used.
    for (const Caso& c :
         {Caso{"35011444777000161000000000010002215", 5}, Caso{"99500000000000000000000000123461215", 2},
          Caso{"00000000000000000000000000000000000", 0}})
        EXPECT_EQ(DigitoChaveContingencia(QString::fromLatin1(c.digitos)), c.dv) << c.digitos;
}

} // namespace
