/*
 * Lets the first SIGTERM, SIGINT or SIGHUP close the program in order and ends it at once on a
 * second. The handler writes the signal number to two pipes: one wakes the event loop, where
 * Entregar calls the given function; the other starts the countdown of a detached thread that ends
 * the process when the time is up. InstalarSinaisDeSaida belongs on the application object's
 * thread, once that object exists; with nobody to deliver to, even the first signal ends the
 * process. RetomarSinaisDeSaida puts the handler back where other code replaced it.
 */
#include "platform/os/SinaisDeSaida.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kalvo::os {

namespace {

constexpr int kSinais[] = {SIGTERM, SIGINT, SIGHUP};

// What the handler touches: descriptors and lock-free atomics, set before any handler is ours.
int gAoLaco[2] = {-1, -1};  // to the event loop
// Only the write end is non-blocking: the thread sleeps in read, while the handler must not wait.
int gAoPrazo[2] = {-1, -1}; // to the deadline thread
// Never reset, so one signal in the life of the process gets the orderly close.
std::atomic<int> gRecebidos{0};
std::atomic<bool> gEntregar{false};
std::atomic<int> gPrazoMs{2000};
std::atomic<bool> gInstalado{false};

// Returns literals and allocates nothing, because the handler calls it.
const char* NomeCurto(int sinal)
{
    switch (sinal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "sinal";
    }
}

void Escrever(const char* texto)
{
    const ssize_t r = write(STDERR_FILENO, texto, std::strlen(texto));
    (void)r;
}

void TratarSinal(int sinal)
{
    // The interrupted code may be about to read errno, so it is put back on return.
    const int erro = errno;
    // fetch_add gives the previous value: just one signal sees 0, even if two threads take them
    // together.
    const bool primeiro = gRecebidos.fetch_add(1) == 0;
    if (primeiro && gEntregar.load()) {
        const unsigned char b = static_cast<unsigned char>(sinal);
        ssize_t r = write(gAoPrazo[1], &b, 1);
        r = write(gAoLaco[1], &b, 1);
        (void)r;
        errno = erro;
        return;
    }
    Escrever(program_invocation_short_name);
    Escrever(primeiro ? ": " : ": segundo sinal, ");
    Escrever(NomeCurto(sinal));
    Escrever("; encerrado sem esperar o fechamento\n");
    // The shell's convention: SIGTERM, 15, gives 143. _exit runs no destructors or exit handlers,
    // which could hang or are not allowed in a signal handler.
    _exit(128 + sinal);
}

// A close that hangs (a frozen server call, a stuck thread) must not keep the process alive.
// The message is written with write(): the stuck thread may hold the lock of stdio.
void VigiarPrazo()
{
    sigset_t todos;
    sigfillset(&todos);
    // Keeps handlers off this thread, so they run on the others.
    pthread_sigmask(SIG_BLOCK, &todos, nullptr);
    unsigned char sinal = 0;
    ssize_t n;
    do
        n = read(gAoPrazo[0], &sinal, 1);
    while (n < 0 && errno == EINTR);
    if (n != 1)
        return;
    const int prazo = gPrazoMs.load();
    // Nothing cancels the countdown; a close that finishes in time ends the process, and this
    // thread with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(prazo));
    char texto[256];
    std::snprintf(texto, sizeof texto, "%s: o fechamento passou de %d ms depois do %s; encerrado sem esperar\n",
                  program_invocation_short_name, prazo, NomeCurto(sinal));
    Escrever(texto);
    _exit(128 + sinal);
}

// True only when both pipes and the thread exist; otherwise no notifier is made and gEntregar
// stays false.
bool gPronto = false;

void Preparar()
{
    if (pipe2(gAoLaco, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    if (pipe2(gAoPrazo, O_CLOEXEC) != 0 || fcntl(gAoPrazo[1], F_SETFL, O_NONBLOCK) != 0)
        return;
    try {
        std::thread(VigiarPrazo).detach();
    } catch (const std::system_error&) {
        return;
    }
    gPronto = true;
}

// Only on the thread of the application object.
struct TEstado {
    TAoSinalDeSaida aoPrimeiro;
    QPointer<QSocketNotifier> notificador;
    bool entregue = false;
};
TEstado& Estado()
{
    static TEstado estado;
    return estado;
}

void Entregar()
{
    auto& e = Estado();
    unsigned char b = 0;
    int sinal = 0;
    // Empties the pipe so that the notifier does not fire again; 0 stands for nothing read.
    while (read(gAoLaco[0], &b, 1) == 1)
        sinal = b;
    if (!sinal || e.entregue)
        return;
    // Set before the call, since the function may run an event loop that comes back here.
    e.entregue = true;
    if (e.aoPrimeiro)
        e.aoPrimeiro(sinal);
}

void Colocar(int sinal)
{
    struct sigaction a {};
    a.sa_handler = &TratarSinal;
    sigemptyset(&a.sa_mask);
    // Holds the other exit signals back on this thread until the handler returns.
    for (int s : kSinais)
        sigaddset(&a.sa_mask, s);
    a.sa_flags = SA_RESTART;
    sigaction(sinal, &a, nullptr);
}

// SA_SIGINFO tells which of the two handler fields is valid, so it is checked before either is
// compared.
bool EhNosso(const struct sigaction& a) { return !(a.sa_flags & SA_SIGINFO) && a.sa_handler == &TratarSinal; }

QString DonoDoTratador(const struct sigaction& a)
{
    if (!(a.sa_flags & SA_SIGINFO) && a.sa_handler == SIG_DFL)
        return QStringLiteral("padrao");
    if (!(a.sa_flags & SA_SIGINFO) && a.sa_handler == SIG_IGN)
        return QStringLiteral("ignorado");
    const void* codigo = (a.sa_flags & SA_SIGINFO) ? reinterpret_cast<const void*>(a.sa_sigaction)
                                                   : reinterpret_cast<const void*>(a.sa_handler);
    Dl_info info {};
    // Names the program or library file that contains the handler's code.
    if (dladdr(codigo, &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
    return QStringLiteral("desconhecido");
}

} // namespace

void InstalarSinaisDeSaida(TAoSinalDeSaida aAoPrimeiro, int aPrazoMs)
{
    static std::once_flag umaVez;
    // Pipes and thread are made once; later calls replace the function and the deadline and place
    // the handlers again.
    std::call_once(umaVez, Preparar);
    gPrazoMs = aPrazoMs;
    auto& e = Estado();
    e.aoPrimeiro = std::move(aAoPrimeiro);
    auto* app = QCoreApplication::instance();
    if (gPronto && app && !e.notificador) {
        e.notificador = new QSocketNotifier(gAoLaco[0], QSocketNotifier::Read, app);
        QObject::connect(e.notificador, &QSocketNotifier::activated, app, &Entregar);
        // Gone with the application object: nothing left to deliver to.
        QObject::connect(e.notificador, &QObject::destroyed, [] { gEntregar = false; });
    }
    // Set before the handlers are placed, so a signal that arrives right after finds the way open.
    gEntregar = e.notificador && e.aoPrimeiro;
    for (int s : kSinais)
        Colocar(s);
    // A peer that hangs up in the middle of a TLS write (SEFAZ, a PSP, the updater) must give a
    // write error, not end the program: OpenSSL writes to the socket without MSG_NOSIGNAL.
    signal(SIGPIPE, SIG_IGN);
    gInstalado = true;
}

QString RetomarSinaisDeSaida()
{
    if (!gInstalado)
        return {};
    QStringList tomados;
    for (int s : kSinais) {
        struct sigaction atual {};
        // A null new action only queries, leaving the handler as it is.
        if (sigaction(s, nullptr, &atual) != 0 || EhNosso(atual))
            continue;
        // Gives entries such as "SIGINT (padrao)"; an empty result means that nothing had been
        // replaced.
        tomados << QStringLiteral("%1 (%2)").arg(NomeDoSinal(s), DonoDoTratador(atual));
        Colocar(s);
    }
    return tomados.join(QStringLiteral(", "));
}

bool SinaisDeSaidaSaoNossos()
{
    for (int s : kSinais) {
        struct sigaction atual {};
        if (sigaction(s, nullptr, &atual) != 0 || !EhNosso(atual))
            return false;
    }
    return true;
}

QString NomeDoSinal(int aSinal)
{
    for (int s : kSinais)
        if (s == aSinal)
            return QString::fromLatin1(NomeCurto(s));
    // Unlike NomeCurto, keeps the number of a signal outside the list: 10 gives "sinal 10".
    return QStringLiteral("sinal %1").arg(aSinal);
}

} // namespace kalvo::os
