// A 10 KB SOAP POST with client certificate against the loopback TLS fake: through the facade
// (a new connection per exchange, as the web services send), and with libcurl keeping one
// connection, to see what reuse would save; and how close a silent server's failure comes to
// the configured time-out.

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeSSL.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

#include <curl/curl.h>

#include "CertificadosDeTeste.h"
#include "Comparacao.h"
#include "ServidorTls.h"

using namespace kalvo;
using kalvo::teste::RespostaRoteirizada;
using kalvo::teste::ServidorTls;

namespace {

const CertificadosDeTeste& Certs() { return CertificadosDeTeste::Instancia(); }

QString Gravar(const QTemporaryDir& dir, const QString& nome, const QByteArray& dados)
{
    QFile f(dir.filePath(nome));
    f.open(QIODevice::WriteOnly);
    f.write(dados);
    return f.fileName();
}

const QByteArray Corpo10KB = QByteArray("<soap>") + QByteArray(10 * 1024, 'x') + QByteArray("</soap>");

struct Ambiente {
    QTemporaryDir dir;
    ServidorTls srv{Certs().servidor.certPem, Certs().servidor.chavePem, Certs().caPem};
    QString ca = Gravar(dir, QStringLiteral("ca.pem"), Certs().caPem);
    TDFeSSL ssl;
    Ambiente()
    {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        ssl.SetDadosPFX(Certs().empresa.pfx);
        ssl.SetSenha(CertificadosDeTeste::Senha);
        ssl.SetArquivoCA(ca);
    }
};

void BM_Post10KBConexaoNova(benchmark::State& state)
{
    Ambiente a;
    const QString corpo = QString::fromLatin1(Corpo10KB);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.ssl.Enviar(corpo, a.srv.url(QStringLiteral("/ws")), QStringLiteral("acao")));
}
BENCHMARK(BM_Post10KBConexaoNova)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

size_t Descartar(char*, size_t t, size_t n, void*) { return t * n; }

void BM_Post10KBConexaoReusada(benchmark::State& state)
{
    Ambiente a;
    a.srv.ManterConexoes(true);
    const QByteArray cert = Gravar(a.dir, QStringLiteral("cert.pem"), Certs().empresa.certPem).toLocal8Bit();
    const QByteArray chave = Gravar(a.dir, QStringLiteral("chave.pem"), Certs().empresa.chavePem).toLocal8Bit();
    const QByteArray ca = a.ca.toLocal8Bit();
    const QByteArray url = a.srv.url(QStringLiteral("/ws")).toUtf8();
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_SSLCERT, cert.constData());
    curl_easy_setopt(c, CURLOPT_SSLKEY, chave.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, Corpo10KB.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Corpo10KB.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Descartar);
    curl_slist* h = curl_slist_append(nullptr, "Content-Type: application/soap+xml; charset=utf-8");
    h = curl_slist_append(h, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    for (auto _ : state)
        if (curl_easy_perform(c) != CURLE_OK) {
            state.SkipWithError("falha no POST");
            break;
        }
    curl_slist_free_all(h);
    curl_easy_cleanup(c);
}
BENCHMARK(BM_Post10KBConexaoReusada)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Time to the failure of a silent server with TimeOut = the argument (ms); "alem_ms" is how
// far past the time-out the failure came.
void BM_FalhaServidorMudo(benchmark::State& state)
{
    Ambiente a;
    const int limite = int(state.range(0));
    a.ssl.SetTimeOut(limite);
    a.ssl.CarregarCertificado();
    double alem = 0;
    for (auto _ : state) {
        RespostaRoteirizada mudo;
        mudo.modo = RespostaRoteirizada::Silenciar;
        a.srv.Roteirizar(mudo);
        const auto inicio = std::chrono::steady_clock::now();
        try {
            a.ssl.Enviar(QStringLiteral("<soap/>"), a.srv.url(QStringLiteral("/ws")), QStringLiteral("acao"));
        } catch (const EKvDFeExceptionTimeOut&) {
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
        state.SetIterationTime(ms / 1000.0);
        alem += ms - limite;
    }
    state.counters["alem_ms"] = benchmark::Counter(alem, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FalhaServidorMudo)->Arg(500)->Arg(2000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv,
                               {{"fachada (conexão nova)/libcurl (conexão mantida)", "BM_Post10KBConexaoNova",
                                 "BM_Post10KBConexaoReusada"}});
}
