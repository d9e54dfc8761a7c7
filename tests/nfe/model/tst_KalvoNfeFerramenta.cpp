// The kalvo-nfe tool on a signed NFC-e made by the writer and on files it cannot understand.

#include "NFeDeTeste.h"

#include "dfe/crypto/KvDFeSSL.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "CertificadosDeTeste.h"

namespace kalvo::nfe {
namespace {

// Makes the shared NFC-e a sale of one item paid in cash, issued by the test certificate's company.
void AcrescentarVenda(TNFe& nfe)
{
    // The CNPJ stays as PreencherNFCe set it, 11222333000181; the read test expects it beside this
    // new name.
    TEmit& em = nfe.Emit;
    em.xNome = QStringLiteral("LOJA EXEMPLO LTDA");
    em.IE = QStringLiteral("111222333444");
    em.CRT = TCRT::crtSimplesNacional;
    TDetCollectionItem& item = nfe.Det.New();
    item.Prod.nItem = 1;
    item.Prod.cProd = QStringLiteral("1");
    item.Prod.cEAN = QStringLiteral("SEM GTIN");
    item.Prod.xProd = QStringLiteral("CAFE 500G");
    item.Prod.NCM = QStringLiteral("09012100");
    item.Prod.CFOP = QStringLiteral("5102");
    item.Prod.uCom = QStringLiteral("UN");
    item.Prod.qCom = Currency::FromInt(1);
    item.Prod.vUnCom = 12.5;
    // Kept by hand equal to quantity times unit price, 1 x 12.5; the text uses a decimal comma.
    item.Prod.vProd = Currency::FromString(QStringLiteral("12,50"));
    item.Prod.cEANTrib = QStringLiteral("SEM GTIN");
    item.Prod.uTrib = QStringLiteral("UN");
    item.Prod.qTrib = Currency::FromInt(1);
    item.Prod.vUnTrib = 12.5;
    item.Imposto.ICMS.orig = TOrigemMercadoria::oeNacional;
    item.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    item.Imposto.PIS.CST = TCSTPis::pis07;
    item.Imposto.COFINS.CST = TCSTCofins::cof07;
    // Total and payment copy the item's value, so the three agree. The tests search the XML for
    // the literal 12.50 in vNF, so a new price has to be changed there too.
    nfe.Total.ICMSTot.vProd = item.Prod.vProd;
    nfe.Total.ICMSTot.vNF = item.Prod.vProd;
    nfe.Transp.modFrete = TModalidadeFrete::mfSemFrete;
    TpagCollectionItem& pag = nfe.pag.New();
    pag.tPag = TTipoPagamento::fpDinheiro;
    pag.vPag = item.Prod.vProd;
}

// Runs the tool as a separate process and keeps what the last run printed. The files made by
// Gravar live in dir and vanish with this object, so it must outlive every use of their paths.
struct Ferramenta {
    QTemporaryDir dir;
    QString saida, erros;

    QString Gravar(const QString& nome, const QByteArray& dados)
    {
        QFile f(dir.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dados);
        // Leaving the function closes the file, so its content is written out before a caller
        // starts the tool with this path.
        return f.fileName();
    }
    QString pastaDoPrograma; // KALVO_HOME of the tool when set
    QString saidaPara;       // a file for the standard output instead of saida
    // The exit code; -1 when the tool did not end by itself.
    int Rodar(const QStringList& argumentos)
    {
        QProcess p;
        if (!pastaDoPrograma.isEmpty()) {
            // setProcessEnvironment replaces the whole environment, so the variable is added to a
            // copy of the current one.
            QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
            ambiente.insert(QStringLiteral("KALVO_HOME"), pastaDoPrograma);
            p.setProcessEnvironment(ambiente);
        }
        // With the output sent to a file nothing is left to read from the pipe, and saida becomes
        // empty.
        if (!saidaPara.isEmpty())
            p.setStandardOutputFile(saidaPara);
        p.start(qEnvironmentVariable("KALVO_NFE_TOOL"), argumentos);
        // False both after 30 seconds and when the tool could not be started. The second wait lets
        // the killed process end before QProcess is destroyed. On this way out saida and erros
        // still hold the previous run.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        saida = QString::fromUtf8(p.readAllStandardOutput());
        erros = QString::fromUtf8(p.readAllStandardError());
        // After a crash exitCode() means nothing, so it is used just for a normal exit.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

// Builds the shared NFC-e with the sale, lets ajustar change it, writes the XML and signs it with
// the test certificate. ajustar runs before the XML is generated, so its changes are part of what
// gets signed and do not break the signature. chave is an output: it receives the key of the
// generated document.
QString NFCeAssinada(QString& chave, const std::function<void(TNFe&)>& ajustar = {})
{
    teste::Escritor e;
    AcrescentarVenda(e.nfe);
    if (ajustar)
        ajustar(e.nfe);
    const QString xml = e.Xml();
    chave = e.w.ChaveNFe();
    const CertificadosDeTeste& certs = CertificadosDeTeste::Instancia();
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    ssl.SetDadosPFX(certs.empresa.pfx);
    ssl.SetSenha(CertificadosDeTeste::Senha);
    return ssl.Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe"));
}

TEST(FerramentaKalvoNfe, NFCeAssinadaPeloEscritor)
{
    QString chave;
    const QString xml = NFCeAssinada(chave);
    // Each Rodar overwrites saida and erros, so every check on them has to stand before the next
    // run.
    Ferramenta f;
    const QString arquivo = f.Gravar(QStringLiteral("nfce.xml"), xml.toUtf8());

    ASSERT_EQ(f.Rodar({QStringLiteral("verify"), arquivo}), 0) << qPrintable(f.erros);
    EXPECT_EQ(f.saida, QStringLiteral("Assinatura válida.\n"));

    ASSERT_EQ(f.Rodar({QStringLiteral("read"), arquivo}), 0) << qPrintable(f.erros);
    EXPECT_TRUE(f.saida.contains(QStringLiteral("Chave: ") + chave + QLatin1Char('\n'))) << qPrintable(f.saida);
    EXPECT_TRUE(f.saida.contains(QStringLiteral("Emitente: 11222333000181 - LOJA EXEMPLO LTDA\n")));
    EXPECT_TRUE(f.saida.contains(QStringLiteral("Destinatário: não informado\n")));
    // In homologation the writer puts the authority's text in place of the first description.
    EXPECT_TRUE(f.saida.contains(QStringLiteral("  1  1  NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
                                                "  1,0000 UN x 12,50 = 12,50\n")))
        << qPrintable(f.saida);
    EXPECT_TRUE(f.saida.contains(QStringLiteral("nota 12,50")));
    EXPECT_TRUE(f.saida.contains(QStringLiteral("Protocolo: não há\n")));

    // Written again, the document keeps its key and its signature.
    ASSERT_EQ(f.Rodar({QStringLiteral("roundtrip"), arquivo}), 0) << qPrintable(f.erros);
    EXPECT_TRUE(f.saida.startsWith(QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe")
                                   + chave));
    EXPECT_TRUE(f.saida.contains(QStringLiteral("<SignatureValue>")));
    const QString reescrito = f.Gravar(QStringLiteral("reescrito.xml"), f.saida.toUtf8());
    EXPECT_EQ(f.Rodar({QStringLiteral("verify"), reescrito}), 0) << qPrintable(f.erros);

    QString alterado = xml;
    // The total sits inside infNFe, the signed part, so a changed figure must break the digest
    // while the XML stays well formed.
    alterado.replace(QStringLiteral("<vNF>12.50</vNF>"), QStringLiteral("<vNF>1.25</vNF>"));
    // Without this, a total written in another form would leave the text unchanged and the tool
    // would be checking the intact document.
    ASSERT_NE(alterado, xml);
    EXPECT_EQ(f.Rodar({QStringLiteral("verify"), f.Gravar(QStringLiteral("alterado.xml"), alterado.toUtf8())}), 1);
    EXPECT_TRUE(f.erros.startsWith(QStringLiteral("Assinatura inválida: DigestValue não confere"))) << qPrintable(f.erros);

    // The schema check: the folder given, and a folder without the schema.
    EXPECT_EQ(f.Rodar({QStringLiteral("validate"), arquivo, QStringLiteral("--schemas"),
                       qEnvironmentVariable("KALVO_SCHEMAS_NFE")}),
              0)
        << qPrintable(f.erros);
    EXPECT_EQ(f.saida, QStringLiteral("Documento válido pelo schema nfe_v4.00.xsd.\n"));
    QString foraDoSchema = xml;
    // Model 66 keeps the XML well formed, so the refusal has to come from the schema.
    foraDoSchema.replace(QStringLiteral("<mod>65</mod>"), QStringLiteral("<mod>66</mod>"));
    EXPECT_EQ(f.Rodar({QStringLiteral("validate"), f.Gravar(QStringLiteral("fora.xml"), foraDoSchema.toUtf8()),
                       QStringLiteral("--schemas"), qEnvironmentVariable("KALVO_SCHEMAS_NFE")}),
              1);
    EXPECT_TRUE(f.erros.startsWith(QStringLiteral("Documento inválido pelo schema nfe_v4.00.xsd:"))) << qPrintable(f.erros);
    // Without --schemas, the program folder's "Schemas".
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral("programa")));
    f.pastaDoPrograma = f.dir.filePath(QStringLiteral("programa"));
    // The link makes the real schema folder appear as Schemas inside the made-up program folder,
    // so the command finds it with no option given.
    ASSERT_TRUE(QFile::link(qEnvironmentVariable("KALVO_SCHEMAS_NFE"), f.pastaDoPrograma + QStringLiteral("/Schemas")));
    EXPECT_EQ(f.Rodar({QStringLiteral("validate"), arquivo}), 0) << qPrintable(f.erros);
    // Cleared so that the last run gets the unchanged environment again; the folder it names was
    // never created.
    f.pastaDoPrograma.clear();
    const QString semSchema = f.dir.filePath(QStringLiteral("nada"));
    EXPECT_EQ(f.Rodar({QStringLiteral("validate"), arquivo, QStringLiteral("--schemas"), semSchema}), 1);
    EXPECT_TRUE(f.erros.contains(QStringLiteral("Não encontrado"))) << qPrintable(f.erros);
}

// The check digit of the municipality code fails, as on documents issued by other programs: the
// writer alerts, and the alert must not end up inside the document written to standard output.
TEST(FerramentaKalvoNfe, IdaEVoltaComAlertaNaSaidaDeErro)
{
    QString chave;
    const QString xml = NFCeAssinada(chave, [](TNFe& nfe) {
        // The code used elsewhere is 3550308; changing its last digit in both fields must give two
        // alerts, one for cMunFG and one for cMun.
        nfe.Ide.cMunFG = 3550309;
        nfe.Emit.EnderEmit.cMun = 3550309;
    });
    Ferramenta f;
    const QString arquivo = f.Gravar(QStringLiteral("cmun.xml"), xml.toUtf8());
    ASSERT_EQ(f.Rodar({QStringLiteral("roundtrip"), arquivo}), 0) << qPrintable(f.erros);
    // The alert does not correct or drop the code: 3550309 goes into the document as read.
    EXPECT_TRUE(f.saida.contains(QStringLiteral("<cMunFG>3550309</cMunFG>"))) << qPrintable(f.saida);
    EXPECT_TRUE(f.erros.contains(QStringLiteral("/cMunFG("))) << qPrintable(f.erros);
    EXPECT_TRUE(f.erros.contains(QStringLiteral("/cMun("))) << qPrintable(f.erros);
    for (const QString& linha : f.erros.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(linha.startsWith(QStringLiteral("Alerta: "))) << qPrintable(linha);

    // Standard output alone is the document: the official schema (checked by xmllint) and the
    // signature accept it as it stands.
    const QString reescrito = f.Gravar(QStringLiteral("reescrito.xml"), f.saida.toUtf8());
    // xmllint judges the file apart from the tool's own schema check; it must be installed, or the
    // wait below fails.
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--schema"),
                   QDir(qEnvironmentVariable("KALVO_SCHEMAS_NFE")).filePath(QStringLiteral("nfe_v4.00.xsd")), reescrito});
    ASSERT_TRUE(xmllint.waitForFinished(60000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
    EXPECT_EQ(f.Rodar({QStringLiteral("verify"), reescrito}), 0) << qPrintable(f.erros);

    // A document that could not be written is a failure, not a success with nothing in the file.
    f.saidaPara = QStringLiteral("/dev/full");
    EXPECT_EQ(f.Rodar({QStringLiteral("roundtrip"), arquivo}), 1);
    EXPECT_TRUE(f.erros.contains(QStringLiteral("Erro: não foi possível escrever na saída padrão."))) << qPrintable(f.erros);
}

// Whatever the file holds, every command ends with a message and exit code 1.
TEST(FerramentaKalvoNfe, ArquivosQueNaoEntende)
{
    QString chave;
    const QByteArray xml = NFCeAssinada(chave).toUtf8();
    struct Caso {
        const char* nome;
        QByteArray conteudo;
        const char* mensagem; // part of the message, or nothing
    };
    // A null message leaves just the prefix and the exit code to check. The binary content passes
    // its length, 8, because it starts with a zero byte. The last two cases spoil one value in a
    // copy of the signed document, so its XML stays well formed and the message must tell what is
    // wrong: "limite" for 1e300, the type and the 7 for an unknown code.
    const Caso casos[] = {
        {"truncado", xml.left(xml.size() / 2), nullptr},
        {"doctype", QByteArray("<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>") + xml, "DOCTYPE"},
        {"nao xml", QByteArray("isto não é um XML\n"), nullptr},
        {"binario", QByteArray("\x00\xff\xfe\x01PK\x03\x04", 8), nullptr},
        {"vazio", QByteArray(), "não carregado"},
        {"outro documento", QByteArray("<html><body>oi</body></html>"), "Arquivo xml incorreto."},
        {"so protocolo", QByteArray("<nfeProc><protNFe><infProt><tpAmb>1</tpAmb></infProt></protNFe></nfeProc>"),
         "só o protocolo"},
        {"valor fora da faixa", QByteArray(xml).replace("<vNF>12.50</vNF>", "<vNF>1e300</vNF>"), "limite"},
        {"codigo desconhecido", QByteArray(xml).replace("<tpAmb>2</tpAmb>", "<tpAmb>7</tpAmb>"),
         "Valor string inválido para TKvTipoAmbiente: 7"},
    };
    Ferramenta f;
    for (const Caso& c : casos) {
        const QString arquivo = f.Gravar(QString::fromLatin1(c.nome) + QStringLiteral(".xml"), c.conteudo);
        for (const char* comando : {"read", "roundtrip", "validate", "verify"}) {
            SCOPED_TRACE(std::string(c.nome) + " " + comando);
            EXPECT_EQ(f.Rodar({QString::fromLatin1(comando), arquivo}), 1) << qPrintable(f.saida + f.erros);
            // verify too must answer "Erro: " and not "Assinatura inválida": with a value it
            // cannot read, it has to stop before reporting on the signature.
            EXPECT_TRUE(f.erros.startsWith(QStringLiteral("Erro: "))) << qPrintable(f.erros);
            if (c.mensagem) {
                EXPECT_TRUE(f.erros.contains(QString::fromUtf8(c.mensagem))) << qPrintable(f.erros);
            }
        }
    }
    EXPECT_EQ(f.Rodar({QStringLiteral("read"), f.dir.filePath(QStringLiteral("nao-existe.xml"))}), 1);
    EXPECT_TRUE(f.erros.contains(QStringLiteral("Arquivo não encontrado"))) << qPrintable(f.erros);
    // An unknown command gives 2, apart from the 1 of a failed document. x.xml was never written,
    // so the usage text has to come before any complaint about the file.
    EXPECT_EQ(f.Rodar({QStringLiteral("sign"), f.dir.filePath(QStringLiteral("x.xml"))}), 2);
    EXPECT_TRUE(f.erros.startsWith(QStringLiteral("uso: kalvo-nfe")));
}

} // namespace
} // namespace kalvo::nfe
