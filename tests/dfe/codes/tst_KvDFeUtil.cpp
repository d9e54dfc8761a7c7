/*
 * Checks the helpers around the fiscal documents: building and taking apart the 44-character
 * access key, field validators, XML signature templates and text searches, time zone offsets and
 * the municipality table. Most tests run a small table of inputs with hand-written expected
 * results. Rules that depend on the calendar build their input from today's year, so they do not
 * expire. File-based routines work in temporary directories, and failures are compared by the text
 * of the EKvDFeException raised.
 */
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/config/KvDFeConfiguracoes.h"
#include "dfe/config/KvDFeFusoHorario.h"
#include "dfe/codes/KvDFeMunicipios.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/crypto/KvDFeUtilXml.h"
#include "dfe/codes/KvDFeValidacoes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "TextoDaFalha.h"
#include "dfe/codes/KvDFeException.h"

using namespace kalvo;

namespace {

// A fixed date: it puts "2405" in the keys below and gives the expected "2024-05-20T09:30:00" of
// the time zone test.
const QDateTime kMaio2024{QDate(2024, 5, 20), QTime(9, 30)};

QString DoisDigitosDoAno(int deslocamento = 0)
{
    // The remainder keeps two digits and the padding restores a lost zero: 2024 with an offset of
    // -2 gives "22", and 2005 would give "05".
    return QString::number((QDate::currentDate().year() + deslocamento) % 100).rightJustified(2, QLatin1Char('0'));
}

} // namespace

TEST(ChaveDeAcesso, MontarEValidar)
{
    struct Caso {
        int uf; const char* emitente; int modelo, serie, numero, tpEmis, codigo, site;
        const char* chave;
    };
    // A key is state 2, year and month 4, issuer 14, model 2, series 3, number 9, emission type 1,
    // code 8 and check digit 1. The first row reads 35 2405 11222333000181 55 001 000000123 1
    // 12345670 0. A CPF is padded to 14 with zeros, and letters of the issuer go in as capitals. A
    // site digit takes the first place of the code, so site 1 and 2345678 give 12345678. The code
    // -2 writes zeros, whereas 0 and -1 ask for a drawn code.
    const Caso casos[] = {
        {35, "11.222.333/0001-81", 55, 1, 123, 1, 12345670, -1, "35240511222333000181550010000001231123456700"},
        {35, "123.456.789-09", 55, 915, 123, 1, 12345670, -1, "35240500012345678909559150000001231123456705"},
        {35, "12.abc.345/01de-35", 65, 1, 7, 1, 87654321, -1, "35240512ABC34501DE35650010000000071876543213"},
        {29, "11222333000181", 65, 1, 123, 9, 2345678, 1, "29240511222333000181650010000001239123456786"},
        {35, "11222333000181", 65, 1, 123, 1, -2, -1, "35240511222333000181650010000001231000000000"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave);
        const QString chave = MontarChaveAcessoDFe(c.uf, kMaio2024, QString::fromLatin1(c.emitente), c.serie, c.numero,
                                                   c.tpEmis, c.codigo, c.modelo, c.site);
        // The last digit is modulo 11 with weights 2 to 9 from the right. In the first row the sum
        // is 474, the remainder 1, and remainders 0 and 1 give the digit 0.
        EXPECT_EQ(chave, QLatin1String(c.chave));
        EXPECT_TRUE(ValidarChaveAcessoDFe(chave));
        EXPECT_TRUE(ValidarChaveAcessoDFe(QStringLiteral("NFe") + chave));
        EXPECT_TRUE(ValidarChaveAcessoDFe(chave.toLower()));
        EXPECT_FALSE(ValidarChaveAcessoDFe(chave.left(43)));
    }

    const QString boa = QStringLiteral("35240511222333000181550010000001231123456700");
    struct Ruim { QString chave; const char* motivo; };
    // The last three keys have 43 characters on purpose: the loop adds their correct check digit,
    // so only the named content can cause the refusal. The first two are used as they stand.
    const Ruim ruins[] = {
        {boa.left(43) + QLatin1Char('1'), "check digit"},
        {QStringLiteral("NFe"), "no digits"},
        {QStringLiteral("99") + boa.mid(2, 41), "state"},
        {QStringLiteral("352413") + boa.mid(6, 37), "month 13"},
        {QStringLiteral("352405") + QStringLiteral("11222333000182") + boa.mid(20, 23), "issuer CNPJ"},
    };
    for (const Ruim& r : ruins) {
        SCOPED_TRACE(r.motivo);
        QString chave = r.chave;
        int dv = 0;
        if (chave.size() == 43 && CalcularDigitoChaveAcesso(chave, dv))
            chave += QString::number(dv); // right digit, wrong content
        EXPECT_FALSE(ValidarChaveAcessoDFe(chave));
    }
    EXPECT_EQ(FormatarChaveAcessoDFe(QStringLiteral("NFe") + boa),
              QStringLiteral("3524 0511 2223 3300 0181 5500 1000 0001 2311 2345 6700"));
    // The 1 between the letters goes away with the prefix; only the digits after the last letter
    // remain.
    EXPECT_EQ(RemoverPrefixoChaveAcesso(QStringLiteral("ID1x23")), QStringLiteral("23"));
}

TEST(ChaveDeAcesso, Extrair)
{
    struct Caso {
        const char* chave; int uf; const char* modelo; int serie, tpEmis, codigo, digito; const char* emitente;
    };
    // The place of some fields depends on the model. Model 59 has a nine-digit series (900123456),
    // no emission type, hence 0, and a six-digit code. In model 62 the digit after the emission
    // type is the site, so the code is 2345678 and not 12345678. The CPF rows must lose the three
    // zeros of padding. A text that is no key gives zeros and empty texts instead of raising.
    const Caso casos[] = {
        {"NFe35240511222333000181550010000001231123456700", 35, "55", 1, 1, 12345670, 0, "11222333000181"},
        {"35240500012345678909559150000001231123456705", 35, "55", 915, 1, 12345670, 5, "12345678909"},
        // contingency: a CPF issuer marked by a "2" at position 30
        {"35240500012345678909550010000200123123456708", 35, "55", 1, 3, 12345670, 8, "12345678909"},
        {"35240500012345678909570010000001233123456707", 35, "57", 1, 3, 12345670, 7, "12345678909"},
        {"35240500012345678909589200000001231123456700", 35, "58", 920, 1, 12345670, 0, "12345678909"},
        {"35240511222333000181599001234560000001234567", 35, "59", 900123456, 0, 123456, 7, "11222333000181"},
        {"29240511222333000181620010000001239123456786", 29, "62", 1, 9, 2345678, 6, "11222333000181"},
        {"xx", 0, "", 0, 0, 0, 0, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave);
        const QString k = QString::fromLatin1(c.chave);
        EXPECT_EQ(ExtrairCodigoUFChaveAcesso(k), c.uf);
        EXPECT_EQ(ExtrairModeloChaveAcesso(k), QLatin1String(c.modelo));
        EXPECT_EQ(ExtrairSerieChaveAcesso(k), c.serie);
        EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(k), c.tpEmis);
        EXPECT_EQ(ExtrairCodigoNumericoChaveAcesso(k), c.codigo);
        EXPECT_EQ(ExtrairDigitoChaveAcesso(k), c.digito);
        EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(k), QLatin1String(c.emitente));
    }
}

// Covers the codes that may not be used in a key: one repeated digit, an ascending run that wraps
// from 9 to 0, and the document's own number.
TEST(ChaveDeAcesso, CodigoNumericoNuncaProibido)
{
    const char* proibidos8[] = {"00000000", "11111111", "99999999", "12345678", "23456789", "34567890", "45678901",
                                "56789012", "67890123", "78901234", "89012345", "90123456", "01234567"};
    for (const char* p : proibidos8) {
        SCOPED_TRACE(p);
        // toInt drops leading zeros, so "01234567" arrives as 1234567; the length argument is what
        // lets the routine see the run again. The document number 1 keeps the own-number rule out
        // of these cases.
        EXPECT_FALSE(CodigoNumericoPermitido(QString::fromLatin1(p).toInt(), 1, 8));
    }
    const char* proibidos7[] = {"0000000", "5555555", "1234567", "7890123", "0123456"};
    for (const char* p : proibidos7) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(CodigoNumericoPermitido(QString::fromLatin1(p).toInt(), 1, 7));
    }
    EXPECT_TRUE(CodigoNumericoPermitido(12345679, 1, 8));
    EXPECT_TRUE(CodigoNumericoPermitido(87654321, 1, 8));  // only ascending runs are forbidden
    EXPECT_TRUE(CodigoNumericoPermitido(12345678, 1, 9));  // other lengths forbid nothing
    EXPECT_FALSE(CodigoNumericoPermitido(4711, 4711, 8));  // the document's own number

    // Drawn codes: a small document number makes the "own number" rule bite too.
    QSet<int> vistos;
    for (int i = 0; i < 2000; ++i) {
        // Numbers 0, 1 and 2 in turn, so the draw is tried against different documents.
        const int numero = i % 3;
        const int codigo = GerarCodigoNumericoDFe(numero, 8);
        // The bound stops at 99999998 because 99999999 is a forbidden repetition.
        ASSERT_TRUE(codigo >= 0 && codigo <= 99999998);
        ASSERT_TRUE(CodigoNumericoPermitido(codigo, numero, 8)) << codigo;
        vistos.insert(codigo);
    }
    // With about a hundred million codes, 2000 draws hardly ever collide, so ten repeats is a wide
    // margin; a generator restarted with the same seed would fall far below it.
    EXPECT_GT(vistos.size(), 1990); // a fresh draw each time, not a repeated seed

    // A code of 0 in the key is drawn; with a site digit it fits seven digits.
    for (int i = 0; i < 200; ++i) {
        const QString chave = MontarChaveAcessoDFe(35, kMaio2024, QStringLiteral("11222333000181"), 1, 5, 1, 0, 65, 1);
        ASSERT_EQ(chave.size(), 44);
        ASSERT_TRUE(ValidarChaveAcessoDFe(chave));
        // Index 35 holds the site digit, so the drawn code is the seven characters from index 36,
        // and the check digit is at 43.
        ASSERT_TRUE(CodigoNumericoPermitido(chave.mid(36, 7).toInt(), 5, 7)) << qPrintable(chave);
    }
    // Without a site digit the drawn code fills eight places, so it is checked against the
    // eight-digit rules.
    const QString semSite = MontarChaveAcessoDFe(35, kMaio2024, QStringLiteral("11222333000181"), 1, 5, 1, -1, 65);
    EXPECT_TRUE(CodigoNumericoPermitido(ExtrairCodigoNumericoChaveAcesso(semSite), 5, 8));
}

TEST(Validacoes, CodigosDoLeiaute)
{
    EXPECT_TRUE(ValidarCodigoUF(35));
    // 91 is accepted although it is no state, as "EX" is among the abbreviations below; those must
    // be in capitals.
    EXPECT_TRUE(ValidarCodigoUF(91));
    EXPECT_FALSE(ValidarCodigoUF(34));
    EXPECT_TRUE(ValidarSiglaUF(QStringLiteral("EX")));
    EXPECT_FALSE(ValidarSiglaUF(QStringLiteral("sp")));
    EXPECT_FALSE(ValidarSiglaUF(QString()));
    EXPECT_TRUE(ValidarAnoMes(QStringLiteral("2412")));
    EXPECT_FALSE(ValidarAnoMes(QStringLiteral("2400")));
    EXPECT_FALSE(ValidarAnoMes(QStringLiteral("24a1")));

    struct CasoMun { int codigo; bool valido; };
    // The last digit is a check digit with weights 1 and 2 in turn, adding the digits of each
    // product. For 355030 the sum is 3+1+5+0+3+0 = 12, and 8 completes 20, so 3550308 passes and
    // 3550309 fails. 2201919 breaks the rule, since its sum of 19 asks for 1, and passes only as a
    // listed exception.
    const CasoMun municipios[] = {
        {3550308, true}, {3550309, false}, {4314902, true}, {5300108, true}, {9999999, true},
        {2201919, true}, {2201918, false}, // special code: only itself
        {3400008, false},                  // no state 34
        {3500000, false}, {355030, false},
    };
    for (const CasoMun& c : municipios) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(ValidarCodigoMunicipio(c.codigo), c.valido);
    }

    struct CasoPais { int codigo; int resultado; };
    // Three answers, not two: callers must not treat the result as a bool, since -1 converts to
    // true. 1066 has the right modulo 11 digit (6*2 + 0*3 + 1*4 = 16, remainder 5, 11 - 5 = 6) and
    // gives 0, while 1067 has the wrong one and gives -1.
    const CasoPais paises[] = {{1058, 1}, {132, 1}, {9950, 1}, {699, 1}, {1066, 0}, {0, 0}, {1067, -1}};
    for (const CasoPais& c : paises) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(ValidarCodigoPais(c.codigo), c.resultado);
    }

    struct CasoTexto { QString texto; bool valido; };
    const QString ano = DoisDigitosDoAno();
    // Twelve digits, year first: this year and the last one pass, two years back does not. Empty
    // and twelve zeros count as valid, but a real year followed by a zero sequence does not.
    const CasoTexto registros[] = {
        {QString(), true}, {QStringLiteral("000000000000"), true}, {ano + QStringLiteral("0000000001"), true},
        {DoisDigitosDoAno(-1) + QStringLiteral("0000000999"), true},
        {DoisDigitosDoAno(-2) + QStringLiteral("0000000001"), false}, {ano + QStringLiteral("0000000000"), false},
        {ano + QStringLiteral("00000001"), false},
    };
    for (const CasoTexto& c : registros) {
        SCOPED_TRACE(qPrintable(c.texto));
        EXPECT_EQ(ValidarRegistroExportacao(c.texto), c.valido);
    }

    // Drawback: a year near this one, then the check digit of the first eight.
    const QString base = DoisDigitosDoAno(-2) + QStringLiteral("123456");
    // The check digit changes with the year, so it is found by trying all ten. If none were
    // accepted, ato would keep the refused "0" and the expectation after the loop would fail.
    QString ato = base + QStringLiteral("0");
    for (int dv = 0; dv <= 9; ++dv)
        if (ValidarAtoDrawback(base + QString::number(dv)))
            ato = base + QString::number(dv);
    EXPECT_TRUE(ValidarAtoDrawback(ato));
    // The longer form with a four-digit year is accepted as well.
    EXPECT_TRUE(ValidarAtoDrawback(QStringLiteral("20") + ato));
    // Moves the check digit one up, with 9 turning into 0, so the digit is certainly another one.
    EXPECT_FALSE(ValidarAtoDrawback(ato.left(8) + QString::number((ato.right(1).toInt() + 1) % 10)));
    EXPECT_FALSE(ValidarAtoDrawback(DoisDigitosDoAno(-3) + ato.mid(2)));
    EXPECT_FALSE(ValidarAtoDrawback(ato.left(8) + QLatin1Char('-')));

    EXPECT_TRUE(ValidarNumeroRECOPI(QStringLiteral("20240501123000000171")));
    EXPECT_FALSE(ValidarNumeroRECOPI(QStringLiteral("20240501123000000172")));
    EXPECT_FALSE(ValidarNumeroRECOPI(QStringLiteral("2024050112300000017")));

    // The layout is two letters and then four digits; each refusal breaks one half.
    EXPECT_TRUE(ValidarCodigoNVE(QStringLiteral("AA0001")));
    EXPECT_FALSE(ValidarCodigoNVE(QStringLiteral("A10001")));
    EXPECT_FALSE(ValidarCodigoNVE(QStringLiteral("AA00A1")));
    // The dots are ignored. The refused ones have a wrong check digit and one digit too few.
    EXPECT_TRUE(ValidarInscricaoSUFRAMA(QStringLiteral("10.0100.104")));
    EXPECT_FALSE(ValidarInscricaoSUFRAMA(QStringLiteral("10.0100.105")));
    EXPECT_FALSE(ValidarInscricaoSUFRAMA(QStringLiteral("10010010")));

    // Items are integers without the dot, so 1724 is item 17.24. The list has holes: 714 and 1707
    // are refused although 716 and 1724 exist, so a range check per group would not do.
    for (int item : {101, 108, 423, 716, 1724, 4001})
        EXPECT_TRUE(ValidarItemListaServico(item)) << item;
    for (int item : {100, 109, 301, 714, 1707, 4002})
        EXPECT_FALSE(ValidarItemListaServico(item)) << item;

    // Model 2 depends on the layout version: refused in 3.10 and accepted from 4.00 on, while
    // model 1 passes in 3.10.
    EXPECT_TRUE(ValidarModeloNFReferenciada(1, 3.10));
    EXPECT_FALSE(ValidarModeloNFReferenciada(2, 3.10));
    EXPECT_TRUE(ValidarModeloNFReferenciada(2, 4.00));
}

TEST(Validacoes, DocumentosEGTIN)
{
    EXPECT_TRUE(CNPJValido(QStringLiteral("12.ABC.345/01DE-35")));
    EXPECT_TRUE(CNPJouCPFValido(QStringLiteral("123.456.789-09")));
    // Repeated digits satisfy the CPF arithmetic (the first sum is 54, remainder 10, digit 1), so
    // they need a refusal of their own.
    EXPECT_FALSE(CPFValido(QStringLiteral("111.111.111-11")));
    EXPECT_TRUE(GTINValido(QStringLiteral("7891000315507")));
    EXPECT_FALSE(GTINValido(QStringLiteral("SEM GTIN")));

    struct Caso { const char* gtin; bool valido; };
    // This looks at the issuing prefix, not just at the check digit: 2001234567893 has a correct
    // check digit and is still refused for its 200. A 14-digit code carries a packaging digit
    // first, so the prefix of 17891000315504 is 789.
    const Caso casos[] = {
        {"7891000315507", true},  {"036000291452", true},   {"17891000315504", true},  {"96385074", true},
        {"2001234567893", false}, {"0212345678906", false}, {"9801234567895", false},  {"20123451", false},
        {"9781234567897", true},  {"1501234567890", false}, {"12345", false},          {"SEM GTIN", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.gtin);
        EXPECT_EQ(PrefixoGTINValido(QString::fromLatin1(c.gtin)), c.valido);
    }
}

TEST(UtilXml, ModeloDeAssinatura)
{
    // The template is compared character by character, including blanks and attribute order. A
    // name given as URI gets a "#" in front, and the digest, signature and certificate elements
    // stay empty as places to be filled.
    EXPECT_EQ(GerarModeloAssinatura(QStringLiteral("NFe352405"), true, {}, TSSLDgst::dgstSHA1, {}, false),
              QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                             "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
                             "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
                             "<Reference URI=\"#NFe352405\"><Transforms>"
                             "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
                             "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
                             "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
                             "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
                             "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>"));
    // The opposite choices: an empty URI, no certificate block, exclusive canonicalization, and Id
    // attributes. Those are inserted as they come, so the caller supplies the leading blank.
    EXPECT_EQ(GerarModeloAssinatura({}, false, QStringLiteral(" Id=\"A1\""), TSSLDgst::dgstSHA256, QStringLiteral(" Id=\"V1\""), true),
              QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"A1\"><SignedInfo>"
                             "<CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\" />"
                             "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\" />"
                             "<Reference URI=\"\"><Transforms>"
                             "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
                             "<Transform Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\" />"
                             "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\" />"
                             "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue Id=\"V1\"></SignatureValue>"
                             "<KeyInfo></KeyInfo></Signature>"));
    EXPECT_TRUE(GerarModeloAssinatura({}, false, {}, TSSLDgst::dgstSHA512, {}, false)
                    .contains(QLatin1String("xmldsig-more#rsa-sha512\" /><Reference")));
}

TEST(UtilXml, URIHashEGrupo)
{
    const QString xml = QStringLiteral("<NFe><infNFe versao=\"4.00\" Id=\"NFe123\"><ide cId=\"x\"/></infNFe></NFe>");
    EXPECT_EQ(ExtrairURIAssinatura(xml, QStringLiteral("infNFe")), QStringLiteral("NFe123"));
    // "cId" ends in the same letters and comes first, so the search must match the whole attribute
    // name.
    EXPECT_EQ(ExtrairURIAssinatura(QStringLiteral("<a cId=\"1\" Id=\"2\"/>"), {}), QStringLiteral("2"));
    EXPECT_EQ(ExtrairURIAssinatura(xml, QStringLiteral("evento")), QString());
    EXPECT_EQ(ExtrairURIAssinatura(QStringLiteral("<a b=\"1\"/>"), {}), QString());
    // A missing element or Id gives an empty text, but an Id with a broken quote raises, with a
    // message for each side.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([] { ExtrairURIAssinatura(QStringLiteral("<a Id=x/>"), {}); }),
              QStringLiteral("Não encontrei inicio do URI: aspas inicial"));
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([] { ExtrairURIAssinatura(QStringLiteral("<a Id=\"x/>"), {}); }),
              QStringLiteral("Não encontrei inicio do URI: aspas final"));
    EXPECT_TRUE(XmlContemAssinatura(QStringLiteral("<NFe><SIGNATURE xmlns=\"\"/></NFe>")));
    EXPECT_FALSE(XmlContemAssinatura(xml));

    const QByteArray sha1 = QCryptographicHash::hash("abc", QCryptographicHash::Sha1).toBase64();
    EXPECT_EQ(CalcularHashCSRT(QStringLiteral("abc"), {}), QString::fromLatin1(sha1));
    const QString hash = CalcularHashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"),
                                          QStringLiteral("41180678393592000146558900000006041028190697"));
    // SHA-1 gives 20 bytes, which Base64 writes in 28 characters.
    EXPECT_EQ(hash.size(), 28);
    // The two keys differ only in the last digit, which shows that the access key takes part in
    // the hash.
    EXPECT_NE(hash, CalcularHashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"),
                                     QStringLiteral("41180678393592000146558900000006041028190698")));

    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    // The group is rebuilt with the namespace as its only attribute: versao is dropped, the
    // closing tag is found in another case and rewritten, and the declaration is kept.
    EXPECT_EQ(ObterGrupoXmlComNamespace(QStringLiteral("<?xml version=\"1.0\"?><env><NFe versao=\"4\"><a/></nfe></env>"),
                                        QStringLiteral("NFe"), ns),
              QStringLiteral("<?xml version=\"1.0\"?><NFe xmlns=\"") + ns + QStringLiteral("\"><a/></NFe>"));
    // A group that already has a namespace is returned unchanged, whatever that namespace is.
    EXPECT_EQ(ObterGrupoXmlComNamespace(QStringLiteral("<env><NFe xmlns=\"x\"><a/></NFe></env>"), QStringLiteral("NFe"), ns),
              QStringLiteral("<NFe xmlns=\"x\"><a/></NFe>"));
    EXPECT_EQ(ObterGrupoXmlComNamespace(QStringLiteral("<env><NFeX/></env>"), QStringLiteral("NFe"), ns), QString());
}

TEST(UtilXml, Declaracao)
{
    const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    struct Caso { const char* nome; QString xml; QString declaracao; QString resto; bool utf8; };
    // A declaration counts only at the start of the text, after optional blanks, and only when it
    // is closed. The blanks before it disappear, but the line break after it stays in the rest.
    // "<?xml-stylesheet" begins with the same characters and must not match. In the last row the
    // declaration is still found whole, though the UTF-8 test says no because it searches only the
    // opening characters.
    const Caso casos[] = {
        {"sem declaração", QStringLiteral("<a/>"), {}, QStringLiteral("<a/>"), false},
        {"brancos antes", QStringLiteral("\r\n ") + decl + QStringLiteral("\n<a/>"), decl, QStringLiteral("\n<a/>"), false},
        {"UTF-8 em qualquer caixa", QStringLiteral("<?xml version='1.0' ENCODING='Utf-8'?><a/>"),
         QStringLiteral("<?xml version='1.0' ENCODING='Utf-8'?>"), QStringLiteral("<a/>"), true},
        {"outra instrução", QStringLiteral("<?xml-stylesheet href=\"a.xsl\"?><a/>"), {},
         QStringLiteral("<?xml-stylesheet href=\"a.xsl\"?><a/>"), false},
        {"não abre o texto", QStringLiteral("<a>") + decl + QStringLiteral("</a>"), {},
         QStringLiteral("<a>") + decl + QStringLiteral("</a>"), false},
        {"sem fim", QStringLiteral("<?xml version=\"1.0\" <a/>"), {}, QStringLiteral("<?xml version=\"1.0\" <a/>"), false},
        {"utf-8 além dos 50 primeiros", QStringLiteral("<?xml version=\"1.0\"                    encoding=\"utf-8\"?><a/>"),
         QStringLiteral("<?xml version=\"1.0\"                    encoding=\"utf-8\"?>"), QStringLiteral("<a/>"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(DeclaracaoXml(c.xml), c.declaracao);
        EXPECT_EQ(SemDeclaracaoXml(c.xml), c.resto);
        EXPECT_EQ(DeclaraUTF8(c.xml), c.utf8);
    }
}

TEST(UtilTexto, Rotinas)
{
    EXPECT_EQ(FormatarNumeroDocumento(QStringLiteral(" 12 ")), QStringLiteral("000.000.012"));
    // Ten digits do not fit the nine-digit mask; the first nine are kept and the final 0 is lost.
    EXPECT_EQ(FormatarNumeroDocumento(QStringLiteral("1234567890")), QStringLiteral("123.456.789"));
    // Padding to three digits needs both the flag and a numeric text, so "S/N" passes through as
    // it is.
    EXPECT_EQ(AjustarNumeroEndereco(true, QStringLiteral(" 7 ")), QStringLiteral("007"));
    EXPECT_EQ(AjustarNumeroEndereco(true, QStringLiteral("S/N")), QStringLiteral("S/N"));
    EXPECT_EQ(AjustarNumeroEndereco(false, QStringLiteral("7")), QStringLiteral("7"));
    EXPECT_TRUE(TextoEhNumerico(QStringLiteral("0123")));
    EXPECT_FALSE(TextoEhNumerico(QString()));
    EXPECT_FALSE(TextoEhNumerico(QStringLiteral("12 ")));
    EXPECT_EQ(CodigoDaUF(QStringLiteral("DF")), 53);
    EXPECT_EQ(CodigoDaUF(QStringLiteral("df")), 0);
}

TEST(FusoHorario, PorModo)
{
    TTimeZoneConf conf;
    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    struct Caso { const char* uf; const char* utc; };
    // The state may be given by abbreviation or by numeric code, so "12" gives the same offset as
    // "AC".
    const Caso casos[] = {{"AC", "-05:00"}, {"AM", "-04:00"}, {"MS", "-04:00"}, {"SP", "-03:00"},
                          {"DF", "-03:00"}, {"12", "-05:00"}, {"91", "-03:00"}, {"51", "-04:00"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.uf);
        EXPECT_EQ(TextoUTC(MinutosUTC(conf, QLatin1String(c.uf), kMaio2024)), QLatin1String(c.utc));
    }
    // The offset is attached, not applied: the clock still reads 09:30.
    EXPECT_EQ(DataHoraComUTC(conf, QStringLiteral("AC"), kMaio2024), QStringLiteral("2024-05-20T09:30:00-05:00"));

    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    conf.SetTimeZoneStr(QStringLiteral("+01:30"));
    EXPECT_EQ(DataHoraComUTC(conf, QStringLiteral("SP"), kMaio2024), QStringLiteral("2024-05-20T09:30:00+01:30"));
    const QDateTime agora = AgoraNoFuso(conf, QStringLiteral("SP"));
    EXPECT_EQ(agora.offsetFromUtc(), 90 * 60);
    // AgoraNoFuso must be the same instant as now, only shown with another offset; the 5 s allow
    // for the time between the two readings.
    EXPECT_LE(std::abs(agora.secsTo(QDateTime::currentDateTimeUtc())), 5);

    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { conf.SetTimeZoneStr(QStringLiteral("3h")); }),
              QStringLiteral("Fuso horário inválido: 3h. Use o formato -03:00"));
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { conf.SetTimeZoneStr(QStringLiteral("-15:00")); }),
              QStringLiteral("Fuso horário inválido: -15:00. Use o formato -03:00"));
    // A refused text, whether badly formed or out of range, leaves the earlier zone in place.
    EXPECT_EQ(conf.TimeZoneStr(), QStringLiteral("+01:30"));

    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
    // Uses the same date as the call below, because daylight saving can change the system offset
    // during the year.
    const int local = QDateTime(kMaio2024.date(), kMaio2024.time(), QTimeZone::systemTimeZone()).offsetFromUtc() / 60;
    EXPECT_EQ(MinutosUTC(conf, QStringLiteral("AC"), kMaio2024), local);

    TConfiguracoes configuracao;
    configuracao.WebServices().SetUF(QStringLiteral("AM"));
    configuracao.WebServices().TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    EXPECT_EQ(DataHoraNoFusoDFe(configuracao).offsetFromUtc(), -4 * 3600);
}

TEST(Municipios, TabelaDeArquivo)
{
    QTemporaryDir dir;
    QString uf, nome;
    // The directory is still empty, so the table cannot be found and the lookup raises.
    EXPECT_TRUE(teste::TextoDaFalha<EKvDFeException>([&] { BuscarMunicipioPorCodigo(3550308, uf, dir.path(), nome); })
                    .startsWith(QStringLiteral("Tabela de municípios não encontrada: ")));
    BuscarMunicipioPorCodigo(3550308, uf, dir.path(), nome, false); // swallowed when asked
    EXPECT_TRUE(nome.isEmpty());

    QFile f(dir.filePath(QStringLiteral("KvIBGE.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# code;UF;name\n3550308;SP;São Paulo\n4314902;RS;Porto Alegre\n5300108;DF;Brasília\n");
    // Closing flushes the buffered text; the lookups below open the file by its path.
    f.close();
    BuscarMunicipioPorCodigo(4314902, uf, dir.path(), nome);
    EXPECT_EQ(uf, QStringLiteral("RS"));
    EXPECT_EQ(nome, QStringLiteral("Porto Alegre"));
    // The names left by the previous lookup must be cleared, or the caller would go on with "RS".
    BuscarMunicipioPorCodigo(9914902, uf, dir.path(), nome); // not a state code: not looked up
    EXPECT_TRUE(uf.isEmpty());
    // The name search ignores case, accents and outer blanks. An empty state searches the whole
    // table, while a state that does not match gives 0.
    EXPECT_EQ(BuscarCodigoMunicipio(QStringLiteral(" sao paulo "), QStringLiteral("SP"), dir.path()), 3550308);
    EXPECT_EQ(BuscarCodigoMunicipio(QStringLiteral("BRASILIA"), QString(), dir.path()), 5300108);
    EXPECT_EQ(BuscarCodigoMunicipio(QStringLiteral("São Paulo"), QStringLiteral("RJ"), dir.path()), 0);
    EXPECT_EQ(ObterConsultaIBGE(dir.path()).ArquivoCache(), dir.filePath(QStringLiteral("KvIBGE.txt")));

    // A second directory, so that the good table read above plays no part in this case.
    QTemporaryDir outra;
    QFile ruim(outra.filePath(QStringLiteral("KvIBGE.txt")));
    ASSERT_TRUE(ruim.open(QIODevice::WriteOnly));
    // Commas instead of semicolons: the line is not skipped, and the message names the file and
    // the line.
    ruim.write("3550308,SP,São Paulo\n");
    ruim.close();
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { BuscarCodigoMunicipio(QStringLiteral("x"), {}, outra.path()); }),
              QStringLiteral("Tabela de municípios inválida: ") + outra.filePath(QStringLiteral("KvIBGE.txt"))
                  + QStringLiteral(", linha 1"));
}
