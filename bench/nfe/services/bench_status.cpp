// The status exchange through the SOAP base against the fake tax authority: a new connection
// each time (what the component does), and the same envelope over one kept connection with
// libcurl, to see whether building reuse would pay for the sale.

#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeStatusServico.h"
#include "nfe/services/KvNFeWebServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include "CertificadosDeTeste.h"
#include "Comparacao.h"
#include "SefazFalsa.h"

// Folder of the schemas, handed as UTF-8 to SetPathSchemas in the Ambiente constructor.
extern const char* const kSchemasNFe;

using namespace kalvo;
using namespace kalvo::nfe;
using kalvo::teste::SefazFalsa;

namespace {

const CertificadosDeTeste& Certs() { return CertificadosDeTeste::Instancia(); }

// The one reply both benchmarks receive. It agrees with the requests made below: tpAmb 2 goes with
// taHomologacao and cUF 35 is the code of SP. The cStat 107 means service in operation, which the
// new-connection run needs to count an exchange as good.
const QString Documento = QStringLiteral(
    "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<verAplic>SP_NFE_PL</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>"
    "<tMed>1</tMed></retConsStatServ>");

// Returns the path and not the data, because the consumers below want file names. The QFile closes
// as it goes out of scope, so the bytes are flushed before the caller can use the path. The file
// lasts only as long as the temporary directory.
QString Gravar(const QTemporaryDir& dir, const QString& nome, const QByteArray& dados)
{
    QFile f(dir.filePath(nome));
    f.open(QIODevice::WriteOnly);
    f.write(dados);
    return f.fileName();
}

// Member order matters here: ca writes into dir while it is being initialised, so dir must be
// declared first. Destruction runs the other way, so the component goes before the fake server and
// the directory it points to.
struct Ambiente {
    QTemporaryDir dir;
    SefazFalsa sefaz{Certs().servidor.certPem, Certs().servidor.chavePem, Certs().caPem};
    QString ca = Gravar(dir, QStringLiteral("ca.pem"), Certs().caPem);
    TKvNFe kv;
    Ambiente()
    {
        auto& c = kv.Configuracoes();
        c.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        c.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        c.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        c.Geral().SetModeloDF(TModeloDF::moNFCe);
        c.Geral().Salvar = false;
        c.Certificados().SetDadosPFX(Certs().empresa.pfx);
        c.Certificados().SetSenha(CertificadosDeTeste::Senha);
        c.WebServices().SetUF(QStringLiteral("SP"));
        c.WebServices().Ambiente = TKvTipoAmbiente::taHomologacao;
        c.WebServices().Salvar = false;
        c.Arquivos().SetPathSchemas(QString::fromUtf8(kSchemasNFe));
        // The fake server writes the services file itself, which is how the component gets to its
        // addresses. It works because sefaz is already built when this constructor body runs.
        c.Arquivos().SetIniServicos(sefaz.EscreverIniServicos());
        // The same CA that was given to the fake server, passed as a file path.
        kv.SSLRef().SetArquivoCA(ca);
    }
};

// Each pass is a full Executar through the component; a false result stops the run with an error,
// so a failed exchange never passes for a fast one.
void BM_StatusConexaoNova(benchmark::State& state)
{
    Ambiente a;
    const QByteArray resposta = SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento);
    for (auto _ : state) {
        state.PauseTiming();
        // The reply is handed over with the clock stopped, which leaves only the exchange in the
        // measured time.
        a.sefaz.Responder(resposta);
        state.ResumeTiming();
        if (!a.kv.WebServices().StatusServico().Executar()) {
            state.SkipWithError("status sem 107");
            break;
        }
    }
}
// The body runs once per repetition, so each of the 5 repetitions builds its own Ambiente and
// makes 200 exchanges, 1000 in all. Only the aggregates over the repetitions are printed.
BENCHMARK(BM_StatusConexaoNova)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// libcurl takes any return value other than the byte count as a write error and aborts the
// transfer, so the full t * n has to be reported although nothing is kept. Without a callback the
// body would go to standard output.
size_t Descartar(char*, size_t t, size_t n, void*) { return t * n; }

void BM_StatusConexaoReusada(benchmark::State& state)
{
    Ambiente a;
    // Without this the server side could end the connection after a reply, and the reuse being
    // measured would not happen.
    a.sefaz.Servidor().ManterConexoes(true);
    // Built by hand because this run goes around the component: the status request for layout
    // 4.00, homologation and state 35, wrapped in a SOAP 1.2 envelope.
    const QByteArray envelope =
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
                   "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg>") +
        GerarConsStatServ(QStringLiteral("4.00"), TKvTipoAmbiente::taHomologacao, 35).toUtf8() +
        QByteArray("</nfeDadosMsg></soap12:Body></soap12:Envelope>");
    // CURLOPT_SSLCERT and CURLOPT_SSLKEY take file names, so the client's PEM data goes to disk
    // first.
    const QByteArray cert = Gravar(a.dir, QStringLiteral("cert.pem"), Certs().empresa.certPem).toLocal8Bit();
    const QByteArray chave = Gravar(a.dir, QStringLiteral("chave.pem"), Certs().empresa.chavePem).toLocal8Bit();
    const QByteArray ca = a.ca.toLocal8Bit();
    const QByteArray url = a.sefaz.Url(QStringLiteral("SP"), QStringLiteral("NfeStatusServico")).toUtf8();
    // One handle serves the whole loop. The open connection is cached in it, so creating it inside
    // the loop would mean a new TLS handshake on each pass.
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_SSLCERT, cert.constData());
    curl_easy_setopt(c, CURLOPT_SSLKEY, chave.constData());
    // libcurl keeps this pointer without copying the data, so envelope must outlive the last
    // perform. The size is given separately, which spares a search for the terminating zero.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, envelope.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(envelope.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Descartar);
    curl_slist* h = curl_slist_append(nullptr, "Content-Type: application/soap+xml; charset=utf-8");
    // A header name with nothing after the colon removes that header. It keeps curl from sending
    // Expect: 100-continue and waiting for the server's go-ahead before the body.
    h = curl_slist_append(h, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    const QByteArray resposta = SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento);
    for (auto _ : state) {
        state.PauseTiming();
        a.sefaz.Responder(resposta);
        state.ResumeTiming();
        // The first pass opens the connection and pays for the handshake; the other 199 can reuse
        // it. The reply is dropped unread, so no parsing is timed here.
        if (curl_easy_perform(c) != CURLE_OK) {
            state.SkipWithError("falha no POST");
            break;
        }
    }
    // The handle refers to the header list without copying it, so the list is freed only after the
    // last perform.
    curl_slist_free_all(h);
    curl_easy_cleanup(c);
}
BENCHMARK(BM_StatusConexaoReusada)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The two names must match the registered functions exactly, since they are given as plain
    // strings.
    return kalvo::bench::Rodar(argc, argv,
                               {{"status (conexão nova)/conexão mantida", "BM_StatusConexaoNova",
                                 "BM_StatusConexaoReusada"}});
}
