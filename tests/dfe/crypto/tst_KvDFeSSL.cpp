/*
 * Checks what TDFeSSL decides by itself, along with the password mask, the certificate data and
 * the certificate list. A new facade holds base-class back ends; choosing a library replaces them,
 * and a refused choice must leave setting and object as they were. The certificate sources exclude
 * one another, and the one that is set decides how CarregarCertificado proceeds. Most base
 * services throw an EKvDFeException naming the service and class, so the tests compare its text
 * through TextoDaFalha.
 */
#include "dfe/transport/KvDFeHttpOpenSSL.h"
#include "dfe/crypto/KvDFeOpenSSL.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeSSLClasses.h"
#include "dfe/crypto/KvDFeSenha.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TextoDaFalha.h"
#include "dfe/codes/KvDFeException.h"

using namespace kalvo;

TEST(FacadeSSL, ValoresIniciais)
{
    TDFeSSL ssl;
    EXPECT_EQ(ssl.TimeOut(), 5000);
    EXPECT_EQ(ssl.SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(ssl.SSLDgst(), TSSLDgst::dgstSHA1);
    EXPECT_EQ(ssl.SSLC14NMode(), TSSLC14NMode::cmC14N_1_0);
    EXPECT_TRUE(ssl.UseCertificateHTTP());
    EXPECT_FALSE(ssl.TimeOutPorThread());
    // Even with no library chosen there is an object, of the base class, so SSLCryptClass() can
    // return a reference.
    EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryNone);
    EXPECT_EQ(ssl.SSLCryptClass().NomeDaClasse(), QStringLiteral("TDFeSSLCryptClass"));

    // Library, timeout and PFX bytes are moved off their defaults first, so that Clear has
    // something to undo.
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetTimeOut(100);
    ssl.SetDadosPFX("pfx");
    ssl.Clear();
    EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryNone);
    EXPECT_EQ(ssl.SSLCryptClass().NomeDaClasse(), QStringLiteral("TDFeSSLCryptClass"));
    EXPECT_EQ(ssl.TimeOut(), 5000);
    EXPECT_TRUE(ssl.DadosPFX().isEmpty());
}

TEST(FacadeSSL, EscolhasGravadasPorInstalacoesWindows)
{
    struct CasoCrypt { TSSLCryptLib lib; const char* classe; };
    // The Windows libraries all map to the OpenSSL class, while cryNone, placed last, must bring
    // the base class back after a real one.
    const CasoCrypt crypts[] = {
        {TSSLCryptLib::cryOpenSSL, "TDFeOpenSSL"}, {TSSLCryptLib::cryWinCrypt, "TDFeOpenSSL"},
        {TSSLCryptLib::cryCNGCrypt, "TDFeOpenSSL"}, {TSSLCryptLib::cryNone, "TDFeSSLCryptClass"},
    };
    // One facade runs through all rows, so each row also tests the change from the previous
    // choice.
    TDFeSSL ssl;
    for (const CasoCrypt& c : crypts) {
        SCOPED_TRACE(c.classe);
        ssl.SetSSLCryptLib(c.lib);
        EXPECT_EQ(ssl.SSLCryptLib(), c.lib); // the stored ordinal keeps its meaning
        EXPECT_EQ(ssl.SSLCryptClass().NomeDaClasse(), QLatin1String(c.classe));
    }
    struct CasoHttp { TSSLHttpLib lib; const char* classe; };
    const CasoHttp https[] = {
        {TSSLHttpLib::httpWinINet, "TDFeHttpOpenSSL"}, {TSSLHttpLib::httpWinHttp, "TDFeHttpOpenSSL"},
        {TSSLHttpLib::httpIndy, "TDFeHttpOpenSSL"}, {TSSLHttpLib::httpOpenSSL, "TDFeHttpOpenSSL"},
        {TSSLHttpLib::httpNone, "TDFeSSLHttpClass"},
    };
    for (const CasoHttp& c : https) {
        SCOPED_TRACE(c.classe);
        ssl.SetSSLHttpLib(c.lib);
        EXPECT_EQ(ssl.SSLHttpLib(), c.lib);
        EXPECT_EQ(ssl.SSLHttpClass().NomeDaClasse(), QLatin1String(c.classe));
    }

    // Another choice of the same class still makes a new back end; the same choice nothing.
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    // The address tells whether the object was kept: the repeated choice below must not rebuild
    // it.
    const TDFeSSLHttpClass* antes = &ssl.SSLHttpClass();
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(&ssl.SSLHttpClass(), antes);
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    // Only the type is checked. The object behind antes may be gone by now, and a new one could
    // even receive its address, so comparing pointers would prove nothing.
    EXPECT_NE(dynamic_cast<TDFeHttpOpenSSL*>(&ssl.SSLHttpClass()), nullptr);
}

TEST(FacadeSSL, EscolhasRecusadas)
{
    TDFeSSL ssl;
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    // Addresses are remembered as well as settings, because a refused choice must not replace the
    // back end with an equal new one.
    const TDFeSSLXmlSignClass* assinador = &ssl.SSLXmlSignClass();
    const TDFeSSLCryptClass* crypt = &ssl.SSLCryptClass();
    struct Caso { TSSLXmlSignLib lib; const char* inicio; };
    const Caso casos[] = {
        {TSSLXmlSignLib::xsXmlSec, "Suporte a \"xsXmlSec\" foi desativado por compilação"},
        {TSSLXmlSignLib::xsMsXml, "Suporte a \"xsMsXml\" foi desativado por compilação"},
        {TSSLXmlSignLib::xsMsXmlCapicom, "Suporte a \"xsMsXmlCapicom\" disponível apenas em MSWINDOWS, e sem a diretiva de compilação"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.inicio);
        // The messages go on after these words, so just the beginning is compared.
        EXPECT_TRUE(teste::TextoDaFalha<EKvDFeException>([&] { ssl.SetSSLXmlSignLib(c.lib); }).startsWith(QString::fromUtf8(c.inicio)));
        EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
        EXPECT_EQ(&ssl.SSLXmlSignClass(), assinador);
    }
    EXPECT_TRUE(teste::TextoDaFalha<EKvDFeException>([&] { ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom); })
                    .startsWith(QStringLiteral("Suporte a libCapicom foi desativado por compilação")));
    // cryWinCrypt was set before; a fall back to cryNone after the refusal would show here.
    EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(&ssl.SSLCryptClass(), crypt);
}

TEST(FacadeSSL, UmaFonteDeCertificadoPorVez)
{
    TDFeSSL ssl;
    ssl.SetURLPFX(QStringLiteral("https://certs/loja.pfx"));
    ssl.SetArquivoPFX(QStringLiteral("/cache/loja.pfx"));
    EXPECT_EQ(ssl.URLPFX(), QStringLiteral("https://certs/loja.pfx")); // the file is the URL's cache
    // The serial is stored without blanks and in upper case, and setting it clears both the file
    // and the URL.
    ssl.SetNumeroSerie(QStringLiteral(" 4f 00 a1 b2 "));
    EXPECT_EQ(ssl.NumeroSerie(), QStringLiteral("4F00A1B2"));
    EXPECT_TRUE(ssl.ArquivoPFX().isEmpty());
    EXPECT_TRUE(ssl.URLPFX().isEmpty());
    // The bytes displace the serial, and the URL set next displaces the bytes: the last source
    // given wins.
    ssl.SetDadosPFX("bytes");
    EXPECT_TRUE(ssl.NumeroSerie().isEmpty());
    ssl.SetURLPFX(QStringLiteral("https://certs/outro.pfx"));
    EXPECT_TRUE(ssl.DadosPFX().isEmpty());
    ssl.SetArquivoPFX({}); // an empty source clears nothing else
    EXPECT_EQ(ssl.URLPFX(), QStringLiteral("https://certs/outro.pfx"));

    ssl.SetSenha("1234");
    EXPECT_EQ(ssl.Senha(), QByteArray("1234"));
}

TEST(FacadeSSL, CarregarCertificadoPelaFonte)
{
    TDFeSSL ssl;
    // With no source at all the load is refused, and the message lists the four that are possible.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { ssl.CarregarCertificado(); }),
              QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"));
    // CertCNPJ loads on demand, so it ends in the same refusal.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { (void)ssl.CertCNPJ(); }),
              QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"));

    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("loja.pfx"));
    ssl.SetArquivoPFX(nome);
    // Setting a path checks nothing; the missing file is noticed only on loading.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { ssl.CarregarCertificado(); }), QStringLiteral("Arquivo: ") + nome + QStringLiteral(" não encontrado"));

    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PFX");
    f.close();
    // The file's bytes become the source; the base back end cannot read them.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { ssl.CarregarCertificado(); }),
              QStringLiteral("\"CarregarCertificadoDeDadosPFX\" não implementado em: TDFeSSLCryptClass"));
    // The change of source outlasts the failed load: the bytes stay and the path is empty, so
    // another attempt would work from memory and not from the file.
    EXPECT_EQ(ssl.DadosPFX(), QByteArray("PFX"));
    EXPECT_TRUE(ssl.ArquivoPFX().isEmpty());
    EXPECT_FALSE(ssl.CertificadoLido());

    // A serial number is looked for on the tokens of the module; the base back end has none.
    ssl.SetNumeroSerie(QStringLiteral("01"));
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { ssl.CarregarCertificado(); }),
              QStringLiteral("\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeSSLCryptClass"));
    // The serial set above survives the change of library, so the next load searches by it again.
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    // No such file was created in this temporary folder, so opening the module fails on any
    // machine, with or without a real token library installed.
    const QString modulo = dir.filePath(QStringLiteral("libtoken.so"));
    ssl.SetModuloPKCS11(modulo);
    // The path is part of the expected text, and whatever follows it is left open.
    EXPECT_TRUE(teste::TextoDaFalha<EKvDFeException>([&] { ssl.CarregarCertificado(); })
                    .startsWith(QStringLiteral("A biblioteca do token (PKCS#11) não pôde ser carregada: ") + modulo));
}

TEST(FacadeSSL, ServicosDasBasesRecusam)
{
    TDFeSSL ssl;
    // No library was chosen, so this is the base class, reached through the facade.
    TDFeSSLCryptClass& c = ssl.SSLCryptClass();
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { c.CalcHash("x", TSSLDgst::dgstSHA1, false); }),
              QStringLiteral("\"CalcHash\" não suportado em: TDFeSSLCryptClass"));
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { c.LerCertificadosStore(); }),
              QStringLiteral("\"LerCertificadosStore\" não suportado em: TDFeSSLCryptClass"));
    // Only an output argument for the two calls below that report an error text.
    QString erro;
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { ssl.SSLXmlSignClass().Assinar({}, {}, {}, {}, {}, {}, {}, {}); }),
              QStringLiteral("TDFeSSLXmlSignClass.Assinar, não implementado"));
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { ssl.SSLXmlSignClass().Validar({}, {}, erro); }),
              QStringLiteral("\"Validar\" não suportado em: TDFeSSLXmlSignClass"));
    // The message names "ValidarAssinatura", not the method called; the comparison is exact, so
    // both words matter.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { ssl.SSLXmlSignClass().VerificarAssinatura({}, erro, {}, {}, {}, {}, {}); }),
              QStringLiteral("\"ValidarAssinatura\" não suportado em: TDFeSSLXmlSignClass"));

    TDFeSSLHttpClass& h = ssl.SSLHttpClass();
    h.DataResp = "velho";
    h.URL = QStringLiteral("https://x");
    // Unlike the other base services, Execute does not throw. It empties the previous response, so
    // "velho" cannot pass for a new answer, and keeps the URL, which only Clear removes.
    h.Execute();
    EXPECT_TRUE(h.DataResp.isEmpty());
    EXPECT_EQ(h.URL, QStringLiteral("https://x"));
    h.Clear();
    EXPECT_TRUE(h.URL.isEmpty());
}

TEST(SenhaMascarada, MesmaSenhaMesmaChave)
{
    TSenhaMascarada s;
    // Definir answers whether the value changed: true for the first password, false for the same
    // one again.
    EXPECT_TRUE(s.Definir("abc"));
    EXPECT_FALSE(s.Definir("abc")); // kept key, nothing changes
    EXPECT_EQ(s.Valor(), QByteArray("abc"));
    EXPECT_TRUE(s.Definir("abd"));
    EXPECT_EQ(s.Valor(), QByteArray("abd"));
    // An empty password after "abd" is a change as well, and reads back as empty.
    EXPECT_TRUE(s.Definir({}));
    EXPECT_EQ(s.Valor(), QByteArray());

    struct Caso { const char* texto; const char* chave; const char* mascarado; };
    // Bytes are combined with the key by exclusive or, except where both are equal, which would
    // give zero. In "AB" with "AC" the A stays, and B (0x42) with C (0x43) gives 0x01. An empty
    // key leaves the text as it is.
    const Caso casos[] = {
        {"AAAA", "A", "AAAA"},      // equal bytes stay
        {"AB", "AC", "A\x01"},      // the first byte meets the key's first byte
        {"", "123", ""},
        {"abc", "", "abc"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const QByteArray m = MascararComChave(c.texto, c.chave);
        EXPECT_EQ(m, QByteArray(c.mascarado));
        // Masking is its own inverse: the same key applied again restores the text.
        EXPECT_EQ(MascararComChave(m, c.chave), QByteArray(c.texto));
    }
}

TEST(DadosCertificado, SujeitoEEmissor)
{
    struct Caso { const char* sujeito; const char* razao; const char* cnpj; };
    // The CN is found at any position in the subject and split at its colon. The number may hold
    // letters, as in 12ABC34501DE35, or be an 11-digit CPF. A wrong check digit empties the number
    // but keeps the name, and a CN without a colon is all name.
    const Caso casos[] = {
        {"C=BR, O=ICP-Brasil, CN=LOJA EXEMPLO LTDA:11222333000181", "LOJA EXEMPLO LTDA", "11222333000181"},
        {"CN=LOJA ALFA:12ABC34501DE35, OU=AC", "LOJA ALFA", "12ABC34501DE35"},
        {"OU=x, CN=FULANO DE TAL:12345678909", "FULANO DE TAL", "12345678909"},
        {"CN=LOJA:11222333000182", "LOJA", ""}, // bad check digit
        {"CN=SEM NUMERO, O=X", "SEM NUMERO", ""},
    };
    // Reused for all rows, so SetSubjectName has to replace the earlier result: the CPF of the
    // third row must not linger when the fourth yields no number.
    TDadosCertificado d;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sujeito);
        d.SetSubjectName(QString::fromLatin1(c.sujeito));
        EXPECT_EQ(d.RazaoSocial(), QString::fromLatin1(c.razao));
        EXPECT_EQ(d.CNPJ(), QString::fromLatin1(c.cnpj));
    }
    // The first issuer name is shortened by its ending " RFB v5"; the second one below keeps its
    // whole CN, "G7" included.
    d.SetIssuerName(QStringLiteral("CN=AC SERASA RFB v5, OU=Secretaria"));
    EXPECT_EQ(d.Certificadora(), QStringLiteral("AC SERASA"));
    d.SetIssuerName(QStringLiteral("CN=AC Certisign Multipla G7, OU=AC"));
    EXPECT_EQ(d.Certificadora(), QStringLiteral("AC Certisign Multipla G7"));
    d.NumeroSerie = QStringLiteral("01");
    d.Clear();
    EXPECT_TRUE(d.NumeroSerie.isEmpty());
    EXPECT_TRUE(d.CNPJ().isEmpty());

    TListaCertificados lista;
    // New returns a reference to the entry it added, so the value can be set in place and is then
    // found at index 0.
    lista.New().NumeroSerie = QStringLiteral("AA");
    EXPECT_EQ(lista.Objects(0).NumeroSerie, QStringLiteral("AA"));
    // With one entry, index 1 is just past the end; it throws and the message repeats the index.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { lista.Objects(1); }), QStringLiteral("Índice de certificado fora da lista: 1"));
}
