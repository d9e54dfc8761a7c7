/*
 * Checks the Bluetooth layer without an adapter or a device. The first test points the system bus
 * address at a socket that does not exist; the second wraps one end of a local socket pair in
 * SocketBluetooth and closes the other. Both change state of the whole process, the bus variable
 * and the default send time-out, and put back the earlier value at the end.
 */
#include "platform/os/Bluetooth.h"
#include "platform/os/ErroDeCanal.h"

#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kalvo::os;

// A computer without BlueZ (no bus at all) has no adapter and no devices, and connecting says so.
TEST(Bluetooth, SemBarramentoNadaEstaDisponivel)
{
    // The directory is new and empty, so nothing can be listening at the path built from it.
    QTemporaryDir pasta;
    const QByteArray anterior = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + pasta.path().toUtf8() + "/nenhum");
    {
        // The inner scope destroys the object before the variable is restored, so its whole life
        // is spent without a bus.
        Bluetooth bt;
        EXPECT_FALSE(bt.Habilitado());
        EXPECT_FALSE(bt.Habilitar());
        EXPECT_TRUE(bt.Pareados().isEmpty());
        DispositivoBluetooth d;
        d.caminho = QStringLiteral("/org/bluez/hci0/dev_X");
        try {
            bt.ConectarPerfil(d, QString::fromLatin1(kUuidPortaSerial), 500);
            ADD_FAILURE() << "connected without a bus";
        } catch (const ErroDeCanal& e) {
            EXPECT_EQ(e.codigo(), ENODEV);
        }
    }
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", anterior);
}

TEST(Bluetooth, SocketEnviaSemSinalQuandoOOutroLadoFecha)
{
    int par[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, par), 0);
    SocketBluetooth s(par[0], QStringLiteral("Impressora"));
    s.EnviarTudo("ok");
    char b[2];
    ASSERT_EQ(::read(par[1], b, 2), 2);
    ::close(par[1]);
    // EPIPE, not a signal that ends the program
    try {
        s.EnviarTudo("x");
        ADD_FAILURE() << "sent to a closed peer";
    } catch (const ErroDeCanal& e) {
        EXPECT_TRUE(EhFalhaDeEnlace(e.codigo())) << e.codigo();
    }
    // the process-wide time-out reaches new sockets
    const int antes = TempoLimiteSocketBluetooth();
    // The limit must be set before novo is built, because a socket takes it on creation.
    DefinirTempoLimiteSocketBluetooth(1234);
    int outro[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, outro), 0);
    SocketBluetooth novo(outro[0], QStringLiteral("x"));
    EXPECT_EQ(novo.TempoLimiteEnvio(), 1234);
    ::close(outro[1]);
    DefinirTempoLimiteSocketBluetooth(antes);
}
