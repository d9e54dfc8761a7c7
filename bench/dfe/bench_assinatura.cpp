// Signing an NFC-e of 50 items in process, beside xmlsec1 signing the same document with the
// same key as whole processes; schema validation with the compiled schema kept and without.
// Schemas: KALVO_SCHEMAS_NFE, else share/schemas/nfe/PL_010_V1.30 under the current folder.

#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeUtilXml.h"
#include "dfe/crypto/KvDFeXmlSignLibXml2.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "CertificadosDeTeste.h"
#include "Comparacao.h"

using namespace kalvo;

namespace {

// Builds a synthetic NFC-e in memory and times signing and verifying it through TDFeSSL, and
// signing it again with xmlsec1 run as a child process. Both signers get the text from NFCe() and
// the same test key, so their times can be compared. A second group times schema validation of a
// small status query, with the compiled schemas kept between iterations or dropped before each
// one. Setup such as loading the certificate or writing files stays outside the timed loops, and
// main registers the xmlsec1 case before handing over to the runner.
const QString Chave = QStringLiteral("35240111222333000181650010000000011000000010");

QString NFCe(int itens)
{
    QString det;
    for (int i = 1; i <= itens; ++i)
        det += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%1</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO DE TESTE %1</xProd>"
                              "<NCM>21069090</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
                              "<vUnCom>10.00</vUnCom><vProd>10.00</vProd></prod><imposto><ICMS><ICMSSN102><orig>0</orig>"
                              "<CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>")
                   .arg(i);
    // The two-argument arg() fills %1 and %2 in a single pass, so text that came in with the items
    // is not scanned again for place markers.
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe%1\">"
                          "<ide><cUF>35</cUF><mod>65</mod></ide><emit><CNPJ>11222333000181</CNPJ></emit>%2"
                          "<infAdic><infCpl>Obrigado</infCpl></infAdic></infNFe></NFe>")
        .arg(Chave, det);
}

// Holds one configured signer per benchmark. The constructor sets the libraries, the PFX and its
// password but does not ask for the certificate to be loaded; a benchmark that must not time that
// step triggers it before its loop.
struct Assinador {
    TDFeSSL ssl;
    Assinador()
    {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        ssl.SetDadosPFX(CertificadosDeTeste::Instancia().empresa.pfx);
        ssl.SetSenha(CertificadosDeTeste::Senha);
    }
};

// Returns the path of the written file. The QFile closes as it leaves scope, which flushes the
// data before another process opens that path.
QString Gravar(const QTemporaryDir& dir, const QString& nome, const QByteArray& dados)
{
    QFile f(dir.filePath(nome));
    f.open(QIODevice::WriteOnly);
    f.write(dados);
    return f.fileName();
}

QString PastaSchemas()
{
    // An unset variable and an empty one both read as an empty string, so either selects the
    // default folder.
    const QString env = qEnvironmentVariable("KALVO_SCHEMAS_NFE");
    return env.isEmpty() ? QDir::current().filePath(QStringLiteral("share/schemas/nfe/PL_010_V1.30")) : env;
}

void BM_AssinarNFCe50Itens(benchmark::State& state)
{
    Assinador a;
    const QString doc = NFCe(50);
    a.ssl.CarregarCertificado();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.ssl.Assinar(doc, QStringLiteral("NFe"), QStringLiteral("infNFe")));
}
BENCHMARK(BM_AssinarNFCe50Itens)->Unit(benchmark::kMillisecond);

void BM_VerificarNFCe50Itens(benchmark::State& state)
{
    Assinador a;
    // Signed once before the loop, so the iterations time verification alone.
    const QString assinado = a.ssl.Assinar(NFCe(50), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    QString erro;
    for (auto _ : state)
        benchmark::DoNotOptimize(a.ssl.VerificarAssinatura(assinado, erro, QStringLiteral("infNFe")));
}
BENCHMARK(BM_VerificarNFCe50Itens)->Unit(benchmark::kMillisecond);

// The same document and key through xmlsec1, one process per signature.
void BM_Xmlsec1AssinarNFCe50Itens(benchmark::State& state)
{
    // Removed with its contents, the private key included, when the function returns.
    QTemporaryDir dir;
    const auto& c = CertificadosDeTeste::Instancia().empresa;
    const QString chave = Gravar(dir, QStringLiteral("chave.pem"), c.chavePem);
    const QString cert = Gravar(dir, QStringLiteral("cert.pem"), c.certPem);
    QString modelo = NFCe(50);
    // xmlsec1 fills in a signature template already present in its input. The document has a
    // single closing NFe tag, so the template lands once, after infNFe, and is given the same
    // "NFe" + Chave that infNFe carries as its Id.
    modelo.replace(QStringLiteral("</NFe>"), GerarModeloAssinatura(QStringLiteral("NFe") + Chave, true, {},
                                                                   TSSLDgst::dgstSHA1, {}, false)
                                                 + QStringLiteral("</NFe>"));
    const QString entrada = Gravar(dir, QStringLiteral("modelo.xml"), modelo.toUtf8());
    const QString saida = dir.filePath(QStringLiteral("assinado.xml"));
    // The output goes to a separate file, so each run starts from the unsigned template.
    for (auto _ : state) {
        QProcess p;
        // The certificate follows the key after a comma so xmlsec1 can place it in the signature.
        // No DTD declares Id as an ID attribute, so without --id-attr the reference to infNFe
        // would not resolve.
        p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--sign"), QStringLiteral("--privkey-pem"), chave + QLatin1Char(',') + cert,
                                            QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"),
                                            QStringLiteral("--output"), saida, entrada});
        // waitForFinished is false both after 30 seconds and when the program cannot start; the
        // other two tests catch a crash and a non-zero exit.
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError("xmlsec1 falhou");
            break;
        }
    }
}

const QString ConsStatServ = QStringLiteral(
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ>");

// The verdict of the validation is discarded: what counts is the time, with or without the
// compiled schema.
void Validar(benchmark::State& state, const char* schema, bool manterCache)
{
    const QString arquivo = QDir(PastaSchemas()).filePath(QLatin1String(schema));
    if (!QFile::exists(arquivo)) {
        state.SkipWithError("schemas não encontrados (KALVO_SCHEMAS_NFE)");
        return;
    }
    Assinador a;
    QString erro;
    for (auto _ : state) {
        // Clearing happens inside the timed loop, so its own cost is counted too. When the cache
        // is kept, a first compilation that is still needed also falls in the timing and is
        // averaged over the iterations.
        if (!manterCache)
            TDFeSSLXmlSignLibXml2::LimparCacheDeSchemas();
        benchmark::DoNotOptimize(a.ssl.Validar(ConsStatServ, arquivo, erro));
    }
}

void BM_ValidarConsStatServCacheado(benchmark::State& state) { Validar(state, "consStatServ_v4.00.xsd", true); }
BENCHMARK(BM_ValidarConsStatServCacheado)->Unit(benchmark::kMicrosecond);
void BM_ValidarConsStatServCompilando(benchmark::State& state) { Validar(state, "consStatServ_v4.00.xsd", false); }
BENCHMARK(BM_ValidarConsStatServCompilando)->Unit(benchmark::kMicrosecond);
// The NF-e schema with its includes: the cost a validation per document would pay without the cache.
void BM_CompilarSchemaNFe(benchmark::State& state) { Validar(state, "nfe_v4.00.xsd", false); }
BENCHMARK(BM_CompilarSchemaNFe)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Registered at run time because the tool may not be installed, and before Rodar so that the
    // run includes it. The name must match the one in the comparison below.
    if (kalvo::bench::TemFerramenta(QStringLiteral("xmlsec1")))
        benchmark::RegisterBenchmark("BM_Xmlsec1AssinarNFCe50Itens", BM_Xmlsec1AssinarNFCe50Itens)
            ->Unit(benchmark::kMillisecond);
    return kalvo::bench::Rodar(argc, argv,
                               {{"assinador/xmlsec1", "BM_AssinarNFCe50Itens", "BM_Xmlsec1AssinarNFCe50Itens"}});
}
