/*
 * Runs SocketTcp against a listener on the loopback address, covering connection, sending, the
 * three ways of receiving, and failure. Bytes that arrive but are not yet consumed stay with the
 * socket, so one read can leave data for another even after a time-out. Failures come as
 * ErroDeCanal, and the tests compare its errno through CodigoDoErro, where 0 means that nothing
 * was thrown.
 */
#include "CodigoDoErro.h"
#include "OuvinteTcp.h"
#include "platform/os/ErroDeCanal.h"
#include "platform/os/SocketTcp.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace kalvo::os;
using kalvo::teste::CodigoDoErro;
using kalvo::teste::OuvinteTcp;

namespace {
QString Texto(int n) { return QString::number(n); }

} // namespace

TEST(SocketTcp, EnviaERecebePorQuantidadeTerminadorEPacote)
{
    OuvinteTcp ouvinte;
    SocketTcp s;
    s.Conectar(QStringLiteral("127.0.0.1"), Texto(ouvinte.Porta()), 2000);
    ASSERT_TRUE(ouvinte.AguardarCliente());

    s.EnviarTudo(QByteArray("\x1b@abc", 5));
    // The zero byte must be sent like the others, so the listener expects 5 + 1 = 6 bytes.
    s.EnviarByte(0);
    EXPECT_EQ(ouvinte.Recebidos(6), QByteArray("\x1b@abc\0", 6));

    // a terminator split across two arrivals; what follows it stays for the next read
    ouvinte.Enviar("ID:TM-T2");
    // The pause lets the first piece arrive alone; without it both could be read together.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ouvinte.Enviar(QByteArray("0\0XYZ", 5));
    // The stream is "ID:TM-T20", NUL, "XYZ". The terminator is consumed but not returned, the next
    // read takes "XY", and one byte stays waiting for ReceberPacote.
    EXPECT_EQ(s.ReceberAte(QByteArray(1, '\0'), 1000), "ID:TM-T20");
    EXPECT_EQ(s.ReceberQuantidade(2, 1000), "XY");
    EXPECT_EQ(s.BytesEsperando(), 1);
    EXPECT_EQ(s.ReceberPacote(1000), "Z");
    EXPECT_EQ(s.BytesEsperando(), 0);
}

TEST(SocketTcp, LeituraSemRespostaEsgotaOTempoSemPerderOQueChegou)
{
    OuvinteTcp ouvinte;
    SocketTcp s;
    s.Conectar(QStringLiteral("127.0.0.1"), Texto(ouvinte.Porta()), 2000);
    ASSERT_TRUE(ouvinte.AguardarCliente());

    EXPECT_EQ(CodigoDoErro([&] { s.ReceberPacote(100); }), ETIMEDOUT);
    ouvinte.Enviar("ab");
    // Only two of the three bytes came. They must be kept on time-out, so that the later "c"
    // completes "abc".
    EXPECT_EQ(CodigoDoErro([&] { s.ReceberQuantidade(3, 200); }), ETIMEDOUT);
    ouvinte.Enviar("c");
    EXPECT_EQ(s.ReceberQuantidade(3, 1000), "abc");

    ouvinte.Enviar("lixo");
    // Gives the bytes time to arrive, or there would be nothing to discard yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.DescartarEntrada();
    EXPECT_EQ(s.BytesEsperando(), 0);
}

TEST(SocketTcp, EnvioParaQuemNaoLeDesisteNoTempoLimite)
{
    // This listener does not read, so the buffers fill up and the send can only end by its time
    // limit.
    OuvinteTcp ouvinte(false);
    SocketTcp s;
    s.Conectar(QStringLiteral("127.0.0.1"), Texto(ouvinte.Porta()), 2000);
    ASSERT_TRUE(ouvinte.AguardarCliente());
    s.DefinirTempoLimiteEnvio(200);
    // far more than both socket buffers hold
    EXPECT_EQ(CodigoDoErro([&] { s.EnviarTudo(QByteArray(64 * 1024 * 1024, 'x')); }), ETIMEDOUT);
}

TEST(SocketTcp, ParQueDesligaGeraErroENaoDerrubaOPrograma)
{
    OuvinteTcp ouvinte;
    SocketTcp s;
    s.Conectar(QStringLiteral("127.0.0.1"), Texto(ouvinte.Porta()), 2000);
    ASSERT_TRUE(ouvinte.AguardarCliente());
    ouvinte.FecharCliente();

    // The peer closing is reported as an error, not as an empty packet.
    EXPECT_EQ(CodigoDoErro([&] { s.ReceberPacote(1000); }), ECONNRESET);
    // writing to a closed peer fails with an error, not with SIGPIPE
    const int erro = CodigoDoErro([&] {
        // The first writes after the peer closed can still be accepted by the local system, and
        // the error shows only once the peer's reset comes back. Hence up to 50 tries, 5 ms apart.
        for (int i = 0; i < 50; ++i) {
            s.EnviarTudo(QByteArray(4096, 'x'));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_TRUE(erro == EPIPE || erro == ECONNRESET) << erro;
}

TEST(SocketTcp, EnderecosEPortasRecusados)
{
    // The listener lives just long enough to yield a port number; after its scope nobody answers
    // there.
    int livre;
    {
        OuvinteTcp fechado;
        livre = fechado.Porta();
    }
    struct Caso {
        const char* host;
        QString porta;
        int codigo;
    };
    // 65536 is one above the highest port, and "91a0" must be refused as a whole, not read as 91.
    // An invalid port or an empty host gives EINVAL, unlike the valid address that refuses the
    // connection.
    const Caso casos[] = {
        {"127.0.0.1", Texto(livre), ECONNREFUSED},
        {"127.0.0.1", QStringLiteral("0"), EINVAL},
        {"127.0.0.1", QStringLiteral("65536"), EINVAL},
        {"127.0.0.1", QStringLiteral("91a0"), EINVAL},
        {"127.0.0.1", QStringLiteral("-1"), EINVAL},
        {"", QStringLiteral("9100"), EINVAL},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.host) + ":" + c.porta.toStdString());
        SocketTcp s;
        try {
            s.Conectar(QString::fromLatin1(c.host), c.porta, 1000);
            ADD_FAILURE() << "conectou";
        } catch (const ErroDeCanal& e) {
            EXPECT_EQ(e.codigo(), c.codigo);
            EXPECT_FALSE(e.mensagem().isEmpty());
        }
        EXPECT_FALSE(s.Aberto());
    }
}

TEST(SocketTcp, FechadoRecusaEnviarEReceber)
{
    SocketTcp s;
    EXPECT_EQ(CodigoDoErro([&] { s.EnviarTudo("x"); }), EBADF);
    EXPECT_EQ(CodigoDoErro([&] { s.ReceberPacote(10); }), EBADF);
    // Asking what is waiting does not throw on a closed socket; it answers zero.
    EXPECT_EQ(s.BytesEsperando(), 0);
}
