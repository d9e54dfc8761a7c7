/*
 * Finds paired Bluetooth devices and opens profile connections by talking to BlueZ over a private
 * D-Bus connection. Queries read BlueZ's whole object tree and filter it by interface. To connect,
 * a profile object is exported and registered, ConnectProfile is called, and BlueZ answers by
 * calling that object back with a socket, which then passes to a SocketBluetooth. The bus
 * connection, the profile object and the list of registered profiles live together in Impl, and
 * the bus is opened on first use and again after a loss.
 */
#include "platform/os/Bluetooth.h"

#include "platform/os/ErroDeCanal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using InterfacesDBus = QMap<QString, QVariantMap>;
using ObjetosDBus = QMap<QDBusObjectPath, InterfacesDBus>;
// GetManagedObjects returns nested maps, path to interface to properties; Qt can unpack them only
// once both types are known to its meta-type system.
Q_DECLARE_METATYPE(InterfacesDBus)
Q_DECLARE_METATYPE(ObjetosDBus)

namespace kalvo::os {

namespace {
const QString kBluez = QStringLiteral("org.bluez");
const QString kAdaptador = QStringLiteral("org.bluez.Adapter1");
const QString kDispositivo = QStringLiteral("org.bluez.Device1");
const QString kPropriedades = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kCaminhoDoPerfil = QStringLiteral("/br/kalvo/perfil");
// Milliseconds for ordinary bus calls; ConnectProfile uses its caller's limit instead.
constexpr int kEsperaDoBarramento = 5000;

// A socket receives this value in its constructor, so a change reaches only sockets created
// afterwards.
std::atomic<int> tempoLimite{5000};
// Numbers the bus connection names, since Qt hands back the existing connection when a name is
// reused.
std::atomic<int> conexoes{0};

// The static initialiser runs once per process, so calling this on every bus access costs next to
// nothing.
void RegistrarTipos()
{
    static const bool feito = [] {
        qDBusRegisterMetaType<InterfacesDBus>();
        qDBusRegisterMetaType<ObjetosDBus>();
        return true;
    }();
    (void)feito;
}
} // namespace

// ETIMEDOUT is in the list and ECONNREFUSED is not, which separates the two codes ConectarPerfil
// raises after a late and a refused connection.
bool EhFalhaDeEnlace(int erro)
{
    switch (erro) {
    case EIO:
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
    case EHOSTDOWN:
    case ETIMEDOUT:
        return true;
    default:
        return false;
    }
}

int TempoLimiteSocketBluetooth()
{
    return tempoLimite;
}

void DefinirTempoLimiteSocketBluetooth(int ms)
{
    tempoLimite = ms;
}

SocketBluetooth::SocketBluetooth(int fd, const QString& nome)
{
    // The current flags are read first so that adding O_NONBLOCK keeps the others.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    Assumir(fd, nome);
    DefinirTempoLimiteEnvio(TempoLimiteSocketBluetooth());
}

// MSG_NOSIGNAL makes a write to a closed link fail with EPIPE, which EhFalhaDeEnlace recognises,
// where SIGPIPE would by default end the process. The count returned may be smaller than tamanho.
long SocketBluetooth::Escrever(const char* dados, long tamanho)
{
    return long(::send(Descritor(), dados, size_t(tamanho), MSG_NOSIGNAL));
}

// The profile BlueZ calls back with the socket of each connection it makes for us.
class PerfilBluetooth : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Profile1")
public:
    // Owned by this object while it is 0 or more; whoever takes the socket must set it back to -1,
    // or Esquecer will close it.
    int fd = -1;
    QString dispositivo;

    void Esquecer()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ~PerfilBluetooth() override { Esquecer(); }

public slots:
    void Release() {}
    // An earlier socket that nobody took is closed first, so at most one is held. Chegou is raised
    // even when the new descriptor is invalid and fd stays -1, so listeners must check fd.
    void NewConnection(const QDBusObjectPath& device, const QDBusUnixFileDescriptor& socket, const QVariantMap&)
    {
        Esquecer();
        dispositivo = device.path();
        // the descriptor object closes its own copy
        fd = socket.isValid() ? ::fcntl(socket.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
        emit Chegou();
    }
    void RequestDisconnection(const QDBusObjectPath&) {}

signals:
    void Chegou();
};

struct Bluetooth::Impl {
    QString nomeDaConexao = QStringLiteral("kalvo_bluetooth_%1").arg(++conexoes);
    std::unique_ptr<QDBusConnection> barramento;
    PerfilBluetooth perfil;
    QStringList perfisRegistrados;

    // This body runs before the members are destroyed, so perfil leaves the bus while it still
    // exists. Qt keeps a named connection open until disconnectFromBus, even after the
    // QDBusConnection object is gone.
    ~Impl()
    {
        if (barramento) {
            barramento->unregisterObject(kCaminhoDoPerfil);
            QDBusConnection::disconnectFromBus(nomeDaConexao);
        }
    }

    // The system bus, opened again when it was lost; null without one.
    QDBusConnection* Barramento()
    {
        RegistrarTipos();
        if (barramento && barramento->isConnected())
            return barramento.get();
        // A lost connection is dropped and replaced under a new name, for example
        // kalvo_bluetooth_2 after kalvo_bluetooth_1. The registrations belonged to the old
        // connection, so the list is emptied and RegistrarPerfil will register again.
        if (barramento) {
            QDBusConnection::disconnectFromBus(nomeDaConexao);
            nomeDaConexao = QStringLiteral("kalvo_bluetooth_%1").arg(++conexoes);
            perfisRegistrados.clear();
        }
        // the address is read each time: the bus library keeps the first one it saw
        const QString endereco = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
        barramento = std::make_unique<QDBusConnection>(
            endereco.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, nomeDaConexao)
                               : QDBusConnection::connectToBus(endereco, nomeDaConexao));
        // The failed connection stays in barramento, so the next call takes the branch above and
        // tries afresh.
        if (!barramento->isConnected())
            return nullptr;
        // BlueZ can call NewConnection only on an exported object, and the path must be the one
        // given to RegisterProfile.
        barramento->registerObject(kCaminhoDoPerfil, &perfil, QDBusConnection::ExportAllSlots);
        return barramento.get();
    }

    // Failures, a missing bus included, come back as an error message, so callers need only look
    // at the reply type. The call blocks without running an event loop.
    QDBusMessage Chamar(const QString& caminho, const QString& interface, const QString& metodo,
                        const QVariantList& argumentos = {}, int ms = kEsperaDoBarramento)
    {
        QDBusConnection* b = Barramento();
        if (!b)
            return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
                                             QStringLiteral("sem barramento do sistema"));
        QDBusMessage m = QDBusMessage::createMethodCall(kBluez, caminho, interface, metodo);
        m.setArguments(argumentos);
        return b->call(m, QDBus::Block, ms);
    }

    // An error or empty reply yields an empty map, which is how a bus failure comes to read as no
    // adapters and no devices.
    ObjetosDBus Objetos()
    {
        const QDBusMessage r = Chamar(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                      QStringLiteral("GetManagedObjects"));
        ObjetosDBus objetos;
        if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty())
            r.arguments().constFirst().value<QDBusArgument>() >> objetos;
        return objetos;
    }

    // The adapters and whether each is powered.
    QList<QPair<QString, bool>> Adaptadores()
    {
        QList<QPair<QString, bool>> r;
        const ObjetosDBus objetos = Objetos();
        for (auto o = objetos.cbegin(); o != objetos.cend(); ++o)
            if (o->contains(kAdaptador))
                r.append({o.key().path(), o->value(kAdaptador).value(QStringLiteral("Powered")).toBool()});
        return r;
    }

    // Registers each UUID once per bus connection, ignoring case. The UUID is remembered only
    // after success, so a refused registration is tried again next time.
    void RegistrarPerfil(const QString& uuid)
    {
        if (perfisRegistrados.contains(uuid, Qt::CaseInsensitive))
            return;
        const QVariantMap opcoes{{QStringLiteral("Role"), QStringLiteral("client")},
                                 {QStringLiteral("Name"), QStringLiteral("Kalvo")},
                                 {QStringLiteral("AutoConnect"), false}};
        const QDBusMessage r = Chamar(QStringLiteral("/org/bluez"), QStringLiteral("org.bluez.ProfileManager1"),
                                      QStringLiteral("RegisterProfile"),
                                      {QVariant::fromValue(QDBusObjectPath(kCaminhoDoPerfil)), uuid, opcoes});
        // one registered before (by this connection) is as good
        if (r.type() == QDBusMessage::ReplyMessage || r.errorName() == QStringLiteral("org.bluez.Error.AlreadyExists"))
            perfisRegistrados << uuid;
        else
            throw ErroDeCanal(ECONNREFUSED, QStringLiteral("Perfil Bluetooth recusado: %1").arg(r.errorMessage()));
    }
};

Bluetooth::Bluetooth() : d(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
Bluetooth::~Bluetooth() = default;

bool Bluetooth::Habilitado()
{
    for (const auto& a : d->Adaptadores())
        if (a.second)
            return true;
    return false;
}

// The replies to Set are not examined; the adapters are read again afterwards, and that fresh
// state decides the result. Powered is wrapped in a QDBusVariant because Set takes its value as a
// D-Bus variant.
bool Bluetooth::Habilitar()
{
    for (const auto& a : d->Adaptadores())
        if (!a.second)
            d->Chamar(a.first, kPropriedades, QStringLiteral("Set"),
                      {kAdaptador, QStringLiteral("Powered"), QVariant::fromValue(QDBusVariant(true))});
    return Habilitado();
}

QList<DispositivoBluetooth> Bluetooth::Pareados()
{
    QList<DispositivoBluetooth> r;
    const ObjetosDBus objetos = d->Objetos();
    for (auto o = objetos.cbegin(); o != objetos.cend(); ++o) {
        // An object without the device interface gives an empty map here, and the next test skips
        // it.
        const QVariantMap p = o->value(kDispositivo);
        if (!o->contains(kDispositivo) || !p.value(QStringLiteral("Paired")).toBool())
            continue;
        DispositivoBluetooth dsp;
        dsp.caminho = o.key().path();
        // Name is used only when Alias is absent, not when it is empty.
        dsp.nome = p.value(QStringLiteral("Alias"), p.value(QStringLiteral("Name"))).toString();
        dsp.endereco = p.value(QStringLiteral("Address")).toString();
        dsp.classe = p.value(QStringLiteral("Class")).toUInt();
        r << dsp;
    }
    return r;
}

std::unique_ptr<SocketBluetooth> Bluetooth::ConectarPerfil(const DispositivoBluetooth& dispositivo, const QString& uuid,
                                                           int ms)
{
    QDBusConnection* b = d->Barramento();
    if (!b)
        throw ErroDeCanal(ENODEV, QStringLiteral("Bluetooth indisponível: sem barramento do sistema"));
    d->RegistrarPerfil(uuid);
    PerfilBluetooth& perfil = d->perfil;
    // Drops a socket left by an earlier attempt, so that from here on fd >= 0 means this attempt
    // delivered one.
    perfil.Esquecer();

    QDBusMessage m =
        QDBusMessage::createMethodCall(kBluez, dispositivo.caminho, kDispositivo, QStringLiteral("ConnectProfile"));
    m.setArguments({uuid});
    // The call is asynchronous so that this thread can run the event loop that delivers
    // NewConnection.
    QDBusPendingCallWatcher chamada(b->asyncCall(m, ms));
    // BlueZ calls NewConnection while ConnectProfile is pending: both are awaited here
    QEventLoop espera;
    QTimer limite;
    limite.setSingleShot(true);
    // Reply and socket may arrive in either order. With the reply at 300 ms and the socket at 400
    // ms, the first check keeps waiting and the second one leaves; an error leaves at once.
    const auto talvezSair = [&] {
        if (chamada.isFinished() && (chamada.isError() || perfil.fd >= 0))
            espera.quit();
    };
    QObject::connect(&chamada, &QDBusPendingCallWatcher::finished, &espera, talvezSair);
    QObject::connect(&perfil, &PerfilBluetooth::Chegou, &espera, talvezSair);
    QObject::connect(&limite, &QTimer::timeout, &espera, &QEventLoop::quit);
    limite.start(ms);
    talvezSair();
    // quit has no effect on a loop that is not running yet, so the condition is tested again;
    // otherwise an attempt already settled would sit until the timer fires.
    if (!(chamada.isFinished() && (chamada.isError() || perfil.fd >= 0)))
        espera.exec();

    // An error reply wins even if a socket came, and that socket is closed.
    if (chamada.isFinished() && chamada.isError()) {
        perfil.Esquecer();
        throw ErroDeCanal(
            ECONNREFUSED,
            QStringLiteral("Conexão recusada por %1: %2").arg(dispositivo.nome, chamada.error().message()));
    }
    // Reached without a socket only when time ran out. A socket already received is used even if
    // the reply is still pending.
    if (perfil.fd < 0)
        throw ErroDeCanal(ETIMEDOUT, QStringLiteral("Tempo esgotado conectando a %1").arg(dispositivo.nome));
    // Ownership moves to the SocketBluetooth; clearing perfil.fd keeps the next Esquecer from
    // closing a descriptor in use.
    const int fd = perfil.fd;
    perfil.fd = -1;
    return std::make_unique<SocketBluetooth>(fd, dispositivo.nome);
}

} // namespace kalvo::os

#include "Bluetooth.moc"
