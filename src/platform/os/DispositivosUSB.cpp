/*
 * Lists USB devices by reading sysfs as plain folders and text files. ListarDispositivosUSB walks
 * the bus folder, reads the texts of each device and lets NosDaInterface add the nodes found under
 * its interfaces. Node names are composed from folder names; nothing under /dev is opened.
 */
#include "platform/os/DispositivosUSB.h"

#include <QDir>
#include <QFile>

namespace kalvo::os {

namespace {
// A variable set to an empty text counts as unset.
QString Raiz(const char* variavel, const char* padrao)
{
    const QString r = qEnvironmentVariable(variavel);
    return r.isEmpty() ? QString::fromLatin1(padrao) : r;
}

// A sysfs attribute: one line of text.
QString Atributo(const QString& pasta, const char* nome)
{
    QFile f(pasta + u'/' + QLatin1String(nome));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

// A missing folder gives an empty list, so an interface without usbmisc or tty adds nothing.
QStringList Subpastas(const QString& pasta, const QString& filtro = {})
{
    QDir d(pasta);
    if (!filtro.isEmpty())
        d.setNameFilters({filtro});
    return d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The nodes the drivers of one interface made.
void NosDaInterface(const QString& pasta, DispositivoUSB& d)
{
    for (const QString& lp : Subpastas(pasta + QStringLiteral("/usbmisc"), QStringLiteral("lp*")))
        d.nosDeImpressora << QStringLiteral("/dev/usb/") + lp;
    // USB serial adapters have their ttyUSB folder directly in the interface; ttyACM ones sit one
    // level down, under tty, which the next loop reads.
    for (const QString& tty : Subpastas(pasta, QStringLiteral("ttyUSB*")))
        d.nosSeriais << QStringLiteral("/dev/") + tty;
    for (const QString& tty : Subpastas(pasta + QStringLiteral("/tty"), QStringLiteral("tty*")))
        d.nosSeriais << QStringLiteral("/dev/") + tty;
}
} // namespace

bool ListarDispositivosUSB(std::vector<DispositivoUSB>& dispositivos)
{
    dispositivos.clear();
    const QString barramento = Raiz("KALVO_RAIZ_SYS", "/sys") + QStringLiteral("/bus/usb/devices");
    QDir d(barramento);
    if (!d.exists() || !d.isReadable())
        return false;
    for (const QString& nome : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // "1-1.2:1.0" is an interface of device "1-1.2".
        if (nome.contains(u':'))
            continue; // an interface
        const QString pasta = barramento + u'/' + nome;
        DispositivoUSB u;
        u.nome = nome;
        u.idVendor = Atributo(pasta, "idVendor");
        u.idProduct = Atributo(pasta, "idProduct");
        u.revisao = Atributo(pasta, "bcdDevice");
        u.fabricante = Atributo(pasta, "manufacturer");
        u.produto = Atributo(pasta, "product");
        // The colon matters: for "1-1" it matches "1-1:1.0" but not "1-1.2", a device behind that
        // hub.
        for (const QString& interface : Subpastas(pasta, nome + QStringLiteral(":*")))
            NosDaInterface(pasta + u'/' + interface, u);
        dispositivos.push_back(std::move(u));
    }
    return true;
}

QString CaminhoDoNo(const QString& no)
{
    if (!no.startsWith(QLatin1String("/dev/")))
        return no;
    const QString raiz = qEnvironmentVariable("KALVO_RAIZ_DEV");
    // Drops "/dev" and keeps the slash: with root "/tmp/x", "/dev/usb/lp0" becomes
    // "/tmp/x/usb/lp0".
    return raiz.isEmpty() ? no : raiz + no.mid(4);
}

} // namespace kalvo::os
