// A stand-in for BlueZ on a private bus: one adapter, scripted paired devices, and
// ConnectProfile answered by NewConnection with one end of a socket pair. This program keeps
// the other end and plays the printer: it records what arrives and answers scripted requests.
// Tests drive it through the interface br.kalvo.BluezFalso at /teste and read its journal.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

using Interfaces = QMap<QString, QVariantMap>;
using Objetos = QMap<QDBusObjectPath, Interfaces>;
// QVariant::fromValue needs both types declared. The aliases also keep the comma in QMap's
// template arguments from splitting the macro's argument.
Q_DECLARE_METATYPE(Interfaces)
Q_DECLARE_METATYPE(Objetos)

namespace {

const QString kAdaptador = QStringLiteral("/org/bluez/hci0");

// conexao picks what ConnectProfile does: "recusar" answers an error, "somente_leitura" hands over
// a read-only descriptor, "desligar" a socket whose other end is already closed; other values give
// a working socket.
struct Dispositivo {
    QString id, alias, endereco, conexao;
    quint32 classe = 0;
    bool pareado = true;
};

// Used once: Ler removes the entry when pedido arrives and writes resposta.
struct Resposta {
    QByteArray pedido, resposta;
};

// One object serves the whole path tree and tells calls apart by path and method name, without
// looking at the interface. Calls to /teste set up the state that the BlueZ methods then answer
// from.
class BluezFalso : public QDBusVirtualObject {
public:
    explicit BluezFalso(QDBusConnection barramento) : barramento_(barramento) {}

    QString introspect(const QString&) const override { return {}; }

    // Returns true on every path, errors included, which tells QtDBus that the message was handled
    // and a reply already sent.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override
    {
        const QString metodo = m.member();
        const QVariantList a = m.arguments();
        if (m.path() == QStringLiteral("/teste"))
            return Controle(m, metodo, a);
        if (metodo == QStringLiteral("GetManagedObjects"))
            return Responder(m, {QVariant::fromValue(Objetos_())});
        if (metodo == QStringLiteral("Set") && m.path() == kAdaptador) {
            // The arguments of Set are interface, property and value, so index 2 holds the value,
            // wrapped in a D-Bus variant.
            const bool ligar = a.value(2).value<QDBusVariant>().variant().toBool();
            diario_ << QStringLiteral("Powered %1").arg(ligar ? "true" : "false");
            // The attempt is in the journal by now, and adaptador_ keeps "nao_liga", so later
            // attempts fail too.
            if (adaptador_ == QStringLiteral("nao_liga"))
                return Erro(m, QStringLiteral("org.bluez.Error.Failed"), QStringLiteral("rfkill"));
            adaptador_ = ligar ? QStringLiteral("ligado") : QStringLiteral("desligado");
            return Responder(m, {});
        }
        if (metodo == QStringLiteral("Get") && m.path() == kAdaptador)
            return Responder(m, {QVariant::fromValue(QDBusVariant(adaptador_ == QStringLiteral("ligado")))});
        if (metodo == QStringLiteral("RegisterProfile")) {
            diario_ << QStringLiteral("RegisterProfile %1").arg(a.value(1).toString());
            // ConectarPerfil calls NewConnection on this path, so the client has to register its
            // profile before it connects.
            perfil_ = a.value(0).value<QDBusObjectPath>().path();
            return Responder(m, {});
        }
        if (metodo == QStringLiteral("ConnectProfile"))
            return ConectarPerfil(m, a.value(0).toString());
        return Erro(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), metodo);
    }

private:
    bool Responder(const QDBusMessage& m, const QVariantList& r)
    {
        barramento_.send(m.createReply(r));
        return true;
    }

    bool Erro(const QDBusMessage& m, const QString& nome, const QString& texto)
    {
        barramento_.send(m.createErrorReply(nome, texto));
        return true;
    }

    Objetos Objetos_() const
    {
        Objetos r;
        // Without an adapter the reply is an empty map, even when devices were scripted.
        if (adaptador_ == QStringLiteral("ausente"))
            return r;
        r[QDBusObjectPath(kAdaptador)][QStringLiteral("org.bluez.Adapter1")] =
            QVariantMap{{QStringLiteral("Powered"), adaptador_ == QStringLiteral("ligado")},
                        {QStringLiteral("Address"), QStringLiteral("00:00:00:00:00:01")}};
        // Devices sit below the adapter: id "AA" becomes /org/bluez/hci0/dev_AA, the same path
        // that Achar compares.
        for (const Dispositivo& d : dispositivos_)
            r[QDBusObjectPath(kAdaptador + QStringLiteral("/dev_") + d.id)][QStringLiteral("org.bluez.Device1")] =
                QVariantMap{{QStringLiteral("Alias"), d.alias},
                            {QStringLiteral("Name"), d.alias},
                            {QStringLiteral("Address"), d.endereco},
                            {QStringLiteral("Class"), QVariant::fromValue(d.classe)},
                            {QStringLiteral("Paired"), d.pareado},
                            {QStringLiteral("Adapter"), QVariant::fromValue(QDBusObjectPath(kAdaptador))}};
        return r;
    }

    // The pointer goes into dispositivos_ and holds only until that list changes.
    const Dispositivo* Achar(const QString& caminho) const
    {
        for (const Dispositivo& d : dispositivos_)
            if (caminho == kAdaptador + QStringLiteral("/dev_") + d.id)
                return &d;
        return nullptr;
    }

    bool ConectarPerfil(const QDBusMessage& m, const QString& uuid)
    {
        const Dispositivo* d = Achar(m.path());
        if (!d)
            return Erro(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), m.path());
        diario_ << QStringLiteral("ConnectProfile %1 %2").arg(d->alias, uuid);
        if (d->conexao == QStringLiteral("recusar"))
            return Erro(m, QStringLiteral("org.bluez.Error.Failed"), QStringLiteral("br-connection-refused"));
        int par[2] = {-1, -1};
        int entregue = -1;
        if (d->conexao == QStringLiteral("somente_leitura")) {
            // There is no printer end here: par[1] stays -1, and the client's writes fail because
            // the descriptor is open for reading only.
            entregue = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        } else {
            ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par);
            entregue = par[0];
        }
        // One connection at a time: the previous printer end is closed before impressora_ takes
        // the new one.
        Fechar();
        // Each connection handed out gets its own entry, even if nothing arrives on it; Ler
        // appends to the last one.
        recebidos_.append(QByteArray());
        if (par[1] >= 0) {
            impressora_ = par[1];
            leitor_ = std::make_unique<QSocketNotifier>(impressora_, QSocketNotifier::Read);
            QObject::connect(leitor_.get(), &QSocketNotifier::activated, [this] { Ler(); });
            if (d->conexao == QStringLiteral("desligar"))
                Fechar();
        }
        // For a received message service() is the caller's bus name, so NewConnection goes back to
        // the client that asked.
        QDBusMessage chamada = QDBusMessage::createMethodCall(
            m.service(), perfil_, QStringLiteral("org.bluez.Profile1"), QStringLiteral("NewConnection"));
        // QDBusUnixFileDescriptor duplicates the descriptor, so the local one can be closed after
        // sending. Left open, it would keep the client's side of the socket alive and Ler would
        // not see the end of file when the client closes.
        chamada.setArguments({QVariant::fromValue(QDBusObjectPath(m.path())),
                              QVariant::fromValue(QDBusUnixFileDescriptor(entregue)), QVariantMap()});
        barramento_.send(chamada);
        ::close(entregue);
        return Responder(m, {});
    }

    void Fechar()
    {
        // The notifier goes before the descriptor is closed, or it would watch a number that the
        // system may reuse. A second call finds -1 and closes nothing.
        leitor_.reset();
        if (impressora_ >= 0)
            ::close(impressora_);
        impressora_ = -1;
    }

    // Keeps the bytes twice: recebidos_ holds the full record for the test, pendente_ what is
    // still to be matched against the script, so a request split over two reads is still found.
    void Ler()
    {
        char bloco[4096];
        const ssize_t n = ::read(impressora_, bloco, sizeof bloco);
        // 0 means the client closed its end; a read error is treated the same way.
        if (n <= 0) {
            Fechar();
            return;
        }
        recebidos_.last().append(bloco, n);
        pendente_.append(bloco, n);
        // Entries are tried in script order, not in order of arrival. With requests A and B
        // scripted and "xxAyyB" pending, A is found at 2, three bytes go and "yyB" remains, then B
        // matches and nothing is left. Had "ByyA" arrived, matching A would have dropped B as
        // well, leaving B's entry waiting.
        for (qsizetype i = 0; i < roteiro_.size();) {
            const qsizetype pos = pendente_.indexOf(roteiro_[i].pedido);
            if (pos < 0) {
                ++i;
                continue;
            }
            pendente_.remove(0, pos + roteiro_[i].pedido.size());
            Escrever(roteiro_.takeAt(i).resposta);
            i = 0;
        }
    }

    void Escrever(const QByteArray& b)
    {
        // With no connection open the bytes are dropped without an error.
        if (impressora_ >= 0 && !b.isEmpty())
            (void)!::write(impressora_, b.constData(), size_t(b.size()));
    }

    bool Controle(const QDBusMessage& m, const QString& metodo, const QVariantList& a)
    {
        if (metodo == QStringLiteral("Adaptador")) {
            adaptador_ = a.value(0).toString();
        } else if (metodo == QStringLiteral("Dispositivo")) {
            // The call's order is id, alias, class, address, paired, connection mode, which
            // differs from the struct's, hence the mixed indexes. A missing fifth argument gives
            // an unpaired device, despite the member's default.
            dispositivos_ << Dispositivo{a.value(0).toString(), a.value(1).toString(), a.value(3).toString(),
                                         a.value(5).toString(), a.value(2).toUInt(),   a.value(4).toBool()};
        } else if (metodo == QStringLiteral("Conexao")) {
            // An unknown id changes nothing and still gets the normal reply.
            for (Dispositivo& d : dispositivos_)
                if (d.id == a.value(0).toString())
                    d.conexao = a.value(1).toString();
        } else if (metodo == QStringLiteral("Responder")) {
            roteiro_ << Resposta{a.value(0).toByteArray(), a.value(1).toByteArray()};
        } else if (metodo == QStringLiteral("Enviar")) {
            const QByteArray b = a.value(0).toByteArray();
            // The reply goes out at once and the bytes after the given milliseconds, to whichever
            // connection is open by then.
            QTimer::singleShot(a.value(1).toInt(), [this, b] { Escrever(b); });
        } else if (metodo == QStringLiteral("Desligar")) {
            Fechar();
        } else if (metodo == QStringLiteral("Recebidos")) {
            // what arrived on each connection, in order
            QVariantList r;
            for (const QByteArray& b : recebidos_)
                r << b;
            // Wrapped in one variant so that the reply carries a single array argument, not one
            // argument per connection.
            return Responder(m, {QVariant::fromValue(r)});
        } else if (metodo == QStringLiteral("Diario")) {
            return Responder(m, {diario_});
        } else {
            return Erro(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), metodo);
        }
        return Responder(m, {});
    }

    QDBusConnection barramento_;
    // "ligado", "desligado", "nao_liga" (present, off, refuses Set) or "ausente" (no objects
    // listed).
    QString adaptador_ = QStringLiteral("ligado");
    QList<Dispositivo> dispositivos_;
    QString perfil_;
    QStringList diario_;
    QList<Resposta> roteiro_;
    QList<QByteArray> recebidos_;
    QByteArray pendente_;
    // -1 while no connection is open.
    int impressora_ = -1;
    std::unique_ptr<QSocketNotifier> leitor_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // QtDBus can only marshal registered types; without these two calls the GetManagedObjects
    // reply could not be built.
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<Objetos>();
    QDBusConnection barramento = QDBusConnection::systemBus();
    if (!barramento.isConnected()) {
        std::fprintf(stderr, "bluez falso: sem barramento\n");
        return 1;
    }
    BluezFalso bluez(barramento);
    // SubPath makes the object answer for every path under the root, so devices added later need
    // no registration of their own.
    barramento.registerVirtualObject(QStringLiteral("/"), &bluez, QDBusConnection::SubPath);
    // the name last: once it is owned, BlueZ is ready
    if (!barramento.registerService(QStringLiteral("org.bluez"))) {
        std::fprintf(stderr, "bluez falso: org.bluez em uso\n");
        return 1;
    }
    return app.exec();
}
