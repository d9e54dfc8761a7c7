// A 10 KB SOAP POST with client certificate against the loopback TLS fake: through the facade
// with a full handshake each time (its TLS sessions forgotten before each exchange), with the
// session resumed on a new connection (a server that closes after each answer), and on the
// connection kept; each with the key of a PFX and with the key on a software token (each full
// handshake a signature on it). Also libcurl alone keeping one connection, and how close a
// silent server's failure comes to the configured time-out. The ratios printed: resumed over
// new, kept over new.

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
#include "TokenDeTeste.h"
#include "dfe/transport/KvHttpTroca.h"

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

enum Handshake { Novo, Retomado, Mantido };
enum Chave { DoPfx, NoToken };

// The token is made once for the program: SoftHSM reads its files when first used.
struct Token {
    TokenDeTeste token;
    QString serie = token.Adicionar("LOJA DO TOKEN LTDA:11222333000181", "11222333000181", 0x7101);
};
Token& token()
{
    static Token t;
    return t;
}

// state.range(0): Handshake; state.range(1): Chave.
void BM_Post10KB(benchmark::State& state)
{
    const auto modo = Handshake(state.range(0));
    Ambiente a;
    if (Chave(state.range(1)) == NoToken) {
        if (!token().token.Falha().isEmpty() || token().serie.isEmpty()) {
            state.SkipWithError("sem token de software");
            return;
        }
        a.ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        a.ssl.SetModuloPKCS11(TokenDeTeste::Modulo());
        a.ssl.SetNumeroSerie(token().serie);
        a.ssl.SetSenha(TokenDeTeste::Pin);
    }
    a.srv.ManterConexoes(modo == Mantido);
    const QString corpo = QString::fromLatin1(Corpo10KB);
    const QString url = a.srv.url(QStringLiteral("/ws"));
    EsquecerSessoesTls();
    a.ssl.Enviar(corpo, url, QStringLiteral("acao")); // the certificate loaded, a session to resume
    for (auto _ : state) {
        if (modo == Novo)
            EsquecerSessoesTls();
        benchmark::DoNotOptimize(a.ssl.Enviar(corpo, url, QStringLiteral("acao")));
    }
    int retomadas = 0;
    for (const auto& p : a.srv.Pedidos())
        retomadas += p.sessaoRetomada;
    state.counters["retomadas"] = benchmark::Counter(double(retomadas), benchmark::Counter::kAvgIterations);
    EsquecerSessoesTls();
}
BENCHMARK(BM_Post10KB)
    ->ArgNames({"handshake", "token"})
    ->Args({Novo, DoPfx})->Args({Retomado, DoPfx})->Args({Mantido, DoPfx})
    ->Args({Novo, NoToken})->Args({Retomado, NoToken})->Args({Mantido, NoToken})
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
    return kalvo::bench::Rodar(
        argc, argv,
        {{"PFX: sessão retomada/handshake novo", "BM_Post10KB/handshake:1/token:0/repeats:5", "BM_Post10KB/handshake:0/token:0/repeats:5"},
         {"PFX: conexão mantida/handshake novo", "BM_Post10KB/handshake:2/token:0/repeats:5", "BM_Post10KB/handshake:0/token:0/repeats:5"},
         {"token: sessão retomada/handshake novo", "BM_Post10KB/handshake:1/token:1/repeats:5", "BM_Post10KB/handshake:0/token:1/repeats:5"},
         {"token: conexão mantida/handshake novo", "BM_Post10KB/handshake:2/token:1/repeats:5", "BM_Post10KB/handshake:0/token:1/repeats:5"},
         {"fachada (conexão mantida)/libcurl (conexão mantida)", "BM_Post10KB/handshake:2/token:0/repeats:5",
          "BM_Post10KBConexaoReusada"}});
}
