#include "FimPorSinal.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <unistd.h>

namespace kalvo::ferramenta {

namespace {

constexpr int kSinais[] = {SIGINT, SIGTERM, SIGHUP};

// Everything the handler reads is prepared beforehand: it may only call async-signal-safe functions.
struct Texto {
    char bytes[4096];
    std::atomic<bool> valido{false};

    void definir(const QByteArray& b)
    {
        valido = false;
        if (b.isEmpty() || size_t(b.size()) >= sizeof bytes)
            return; // a path cut short could name another file
        std::memcpy(bytes, b.constData(), size_t(b.size()));
        bytes[b.size()] = '\0';
        valido = true;
    }
};

char nome[64];
std::atomic<bool> instalado{false};
bool ignorado[std::size(kSinais)]; // ignored when the tool started (nohup, a background job): stays so
Texto arquivo;
Texto temporario;
Texto aviso;
std::atomic<pid_t> filho{0};

void escrever(const char* s)
{
    size_t n = std::strlen(s);
    while (n > 0) {
        const ssize_t w = ::write(STDERR_FILENO, s, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        s += w;
        n -= size_t(w);
    }
}

const char* nomeDoSinal(int sinal)
{
    switch (sinal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "sinal";
    }
}

extern "C" void aoSinal(int sinal)
{
    const pid_t f = filho.exchange(0);
    if (f > 0)
        ::kill(f, SIGKILL); // isql links the same client library: SIGINT and SIGTERM would not end it
    if (temporario.valido.exchange(false))
        ::unlink(temporario.bytes);
    escrever(nome);
    escrever(": Interrompido por ");
    escrever(nomeDoSinal(sinal));
    escrever(".\n");
    if (arquivo.valido.exchange(false)) {
        const bool apagado = ::unlink(arquivo.bytes) == 0 || errno == ENOENT;
        escrever(nome);
        escrever(apagado ? ": O arquivo incompleto " : ": Não foi possível apagar o arquivo incompleto ");
        escrever(arquivo.bytes);
        escrever(apagado ? " foi apagado.\n" : ".\n");
    }
    if (aviso.valido.exchange(false)) {
        escrever(nome);
        escrever(": ");
        escrever(aviso.bytes);
        escrever("\n");
    }
    // Ended by the same signal, as the shell and a parent expect of an interrupted program.
    struct sigaction padrao {};
    padrao.sa_handler = SIG_DFL;
    sigemptyset(&padrao.sa_mask);
    ::sigaction(sinal, &padrao, nullptr);
    sigset_t so;
    sigemptyset(&so);
    sigaddset(&so, sinal);
    ::raise(sinal);
    ::pthread_sigmask(SIG_UNBLOCK, &so, nullptr);
    ::_exit(128 + sinal);
}

void instalar()
{
    struct sigaction sa {};
    sa.sa_handler = aoSinal;
    sigfillset(&sa.sa_mask); // one signal at a time: a second one waits for the first to end the tool
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    sigemptyset(&ignorar.sa_mask);
    for (size_t i = 0; i < std::size(kSinais); ++i)
        ::sigaction(kSinais[i], ignorado[i] ? &ignorar : &sa, nullptr);
}

} // namespace

void InstalarFimPorSinal(const char* nomeDaFerramenta)
{
    std::strncpy(nome, nomeDaFerramenta, sizeof nome - 1);
    for (size_t i = 0; i < std::size(kSinais); ++i) {
        struct sigaction atual {};
        ignorado[i] = ::sigaction(kSinais[i], nullptr, &atual) == 0 && atual.sa_handler == SIG_IGN;
    }
    instalar();
    instalado = true;
}

void RetomarFimPorSinal()
{
    if (instalado)
        instalar();
}

void ArquivoEmConstrucao(const QString& caminho) { arquivo.definir(QFile::encodeName(caminho)); }

void AvisoSeInterrompido(const QString& texto) { aviso.definir(texto.toUtf8()); }

void TemporarioEmUso(const QString& caminho) { temporario.definir(QFile::encodeName(caminho)); }

void FilhoEmEspera(pid_t pid) { filho = pid; }

} // namespace kalvo::ferramenta
