// The exit signals: each case that ends the process runs in a child of its own.

#include "platform/os/SinaisDeSaida.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace kalvo::os;

namespace {

void TratadorAlheio(int, siginfo_t*, void*) {}

int gArgc = 1;
char gNome[] = "tst";
char* gArgv[] = {gNome, nullptr};

// Raises the signal, then runs the event loop until the callback had it; the callback must not
// run inside the handler.
[[noreturn]] void ReceberPeloLaco(int sinal, int prazoMs, const std::function<void()>& depois)
{
    QCoreApplication app(gArgc, gArgv);
    int recebido = 0;
    InstalarSinaisDeSaida([&](int s) { recebido = s; }, prazoMs);
    raise(sinal);
    if (recebido) {
        std::fprintf(stderr, "entregue dentro do tratador\n");
        _exit(1);
    }
    QElapsedTimer t;
    t.start();
    while (!recebido && t.elapsed() < 10000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 100);
    std::fprintf(stderr, "entregue %s\n", NomeDoSinal(recebido).toLatin1().constData());
    std::fflush(stderr);
    depois();
    for (;;)
        pause();
}

class SinaisDeSaida : public ::testing::Test {
protected:
    // A fresh process per case: the handlers and the deadline thread are the process's.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

TEST_F(SinaisDeSaida, RetomaSoOLugarQueOutroTomou)
{
    InstalarSinaisDeSaida({});
    ASSERT_TRUE(SinaisDeSaidaSaoNossos());
    EXPECT_EQ(RetomarSinaisDeSaida(), QString());

    struct sigaction alheio {};
    alheio.sa_sigaction = &TratadorAlheio;
    alheio.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&alheio.sa_mask);
    sigaction(SIGINT, &alheio, nullptr);
    signal(SIGHUP, SIG_IGN);
    EXPECT_FALSE(SinaisDeSaidaSaoNossos());

    const QString tomados = RetomarSinaisDeSaida();
    // The other handler is named by the file that holds it: here, this test program.
    EXPECT_EQ(tomados, QStringLiteral("SIGINT (%1), SIGHUP (ignorado)")
                           .arg(QString::fromLocal8Bit(program_invocation_short_name)));
    EXPECT_TRUE(SinaisDeSaidaSaoNossos());
}

TEST_F(SinaisDeSaida, PeerQueDesligaDaErroDeEscritaEnaoEncerra)
{
    signal(SIGPIPE, SIG_DFL);
    InstalarSinaisDeSaida({});
    int par[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, par), 0);
    close(par[1]);
    // A plain write, as OpenSSL does it: without the ignore the process would die here.
    EXPECT_EQ(write(par[0], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(par[0]);
}

TEST_F(SinaisDeSaida, PrimeiroPeloLacoEOPrazoEncerraUmFechamentoQueNaoAcaba)
{
    EXPECT_EXIT(ReceberPeloLaco(SIGTERM, 300, [] {}), ::testing::ExitedWithCode(128 + SIGTERM),
                "entregue SIGTERM\n.*passou de 300 ms depois do SIGTERM; encerrado sem esperar");
}

TEST_F(SinaisDeSaida, SegundoSinalEncerraNaHora)
{
    // The deadline is far off: only the second signal can end this in time.
    EXPECT_EXIT(ReceberPeloLaco(SIGHUP, 20000, [] { raise(SIGINT); }), ::testing::ExitedWithCode(128 + SIGINT),
                "entregue SIGHUP\n.*segundo sinal, SIGINT; encerrado sem esperar o fechamento");
}

TEST_F(SinaisDeSaida, SemQuemRecebaOPrimeiroSinalEncerra)
{
    EXPECT_EXIT(
        {
            InstalarSinaisDeSaida([](int) {}); // no application object
            raise(SIGTERM);
            _exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), ": SIGTERM; encerrado sem esperar o fechamento");
    EXPECT_EXIT(
        {
            QCoreApplication app(gArgc, gArgv);
            InstalarSinaisDeSaida({}); // no callback
            raise(SIGINT);
            _exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGINT), ": SIGINT; encerrado sem esperar o fechamento");
    // The application object went away after the handlers were installed.
    EXPECT_EXIT(
        {
            {
                QCoreApplication app(gArgc, gArgv);
                InstalarSinaisDeSaida([](int) {});
            }
            raise(SIGHUP);
            _exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGHUP), ": SIGHUP; encerrado sem esperar o fechamento");
}
