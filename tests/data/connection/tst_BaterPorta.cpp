/*
 * Checks how a TCP knock on the database port is classified, against real loopback sockets: one
 * that accepts, one just closed and a relay gone silent. The other test covers how host and port
 * are taken from the connection parameters, which decides where the knock goes.
 */
#include "RetransmissorTcp.h"
#include "data/connection/uBaterNaPorta.h"

#include <QStringList>
#include <stdexcept>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kalvo;

namespace {

// A loopback listener that accepts (the kernel completes the handshake without accept()).
class Escuta {
public:
    Escuta()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t t = sizeof a;
        // The port in the address is 0, so the kernel picks a free one; getsockname then tells
        // which.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), t) != 0 || ::listen(fd_, 16) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &t) != 0)
            throw std::runtime_error("escuta");
        porta_ = ntohs(a.sin_port);
    }
    ~Escuta() { fechar(); }
    void fechar()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // Marks the socket as closed, so the destructor after an explicit fechar() does not close
        // a descriptor number that may by then belong to something else.
        fd_ = -1;
    }
    int porta() const { return porta_; }

private:
    int fd_ = -1;
    int porta_ = 0;
};

} // namespace

TEST(BaterNaPorta, ResultadosContraEscutasDeLoopback)
{
    Escuta aceita;
    Escuta fechada;
    const int portaFechada = fechada.porta();
    // The port was free a moment ago and now nobody listens on it, so a connection to it is
    // refused.
    fechada.fechar();
    teste::RetransmissorTcp mudo(QStringLiteral("127.0.0.1"), aceita.porta());
    mudo.silenciar();

    struct Caso {
        const char* nome;
        QString host;
        int porta;
        int resultado;
        TMotivoQueda motivo;
    };
    // A port that answers still gives mqBanco: the network is fine, so the cause lies with the
    // database. An unknown name and a silent port are told apart by the first function but share
    // mqSemResposta in the second.
    const Caso casos[] = {
        {"aceita", QStringLiteral("127.0.0.1"), aceita.porta(), bpAtendeu, mqBanco},
        {"aceita pelo nome", QStringLiteral("localhost"), aceita.porta(), bpAtendeu, mqBanco},
        {"recusa", QStringLiteral("127.0.0.1"), portaFechada, bpRecusou, mqRecusada},
        {"muda, fila cheia", QStringLiteral("127.0.0.1"), mudo.porta(), bpSemResposta, mqSemResposta},
        {"nome que nao existe", QStringLiteral("nao-existe.invalid"), 3050, bpNomeDesconhecido, mqSemResposta},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(BaterNaPortaTCP(c.host, c.porta), c.resultado);
        EXPECT_EQ(BaterNaPorta(c.host, c.porta, 300), c.motivo);
    }
    // Without a host there is nothing to knock on: the database decides.
    EXPECT_EQ(BaterNaPorta(QString(), portaFechada, 300), mqBanco);
}

TEST(EnderecoDe, HostEPortaDosParametros)
{
    struct Caso {
        QStringList parametros;
        bool temHost;
        const char* host;
        int porta;
    };
    // A valid port after the slash wins over Port; an invalid one is dropped and Port is used.
    // Without a usable number in either place the result is 3050.
    const Caso casos[] = {
        {{"Server= srv ", "Port=3051"}, true, "srv", 3051},
        {{"Server=srv", "Port=abc"}, true, "srv", 3050},
        {{"Server=srv"}, true, "srv", 3050},
        {{"server=srv/3060", "port=3051"}, true, "srv", 3060},
        {{"Server=srv/x", "Port=3051"}, true, "srv", 3051},
        {{"Server=srv/3060"}, true, "srv", 3060},
        {{"Server=srv/70000", "Port=3051"}, true, "srv", 3051}, // not a port
        {{"Server=srv", "Port=0"}, true, "srv", 3050},
        {{"Server=", "Database=/x.fdb"}, false, "", 3050},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.parametros.join(u';').toStdString());
        QString host;
        // Starts at 0, so an expected 3050 must have been written by the call.
        int porta = 0;
        EXPECT_EQ(EnderecoDe(c.parametros, host, porta), c.temHost);
        EXPECT_EQ(host, QString::fromLatin1(c.host));
        EXPECT_EQ(porta, c.porta);
    }
}
