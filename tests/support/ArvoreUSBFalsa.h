#pragma once

// A fake USB bus for device tests: a sysfs tree as the kernel lays it out under
// /sys/bus/usb/devices and a /dev whose nodes are links to pseudo-terminal slaves, both in a
// temporary folder that KALVO_RAIZ_SYS and KALVO_RAIZ_DEV point at while the object lives.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace kalvo::teste {

class ArvoreUSBFalsa {
public:
    ArvoreUSBFalsa()
    {
        QDir().mkpath(Barramento());
        QDir().mkpath(Dev());
        ::setenv("KALVO_RAIZ_SYS", QFile::encodeName(dir_.path() + QStringLiteral("/sys")).constData(), 1);
        ::setenv("KALVO_RAIZ_DEV", QFile::encodeName(Dev()).constData(), 1);
    }
    ~ArvoreUSBFalsa()
    {
        ::unsetenv("KALVO_RAIZ_SYS");
        ::unsetenv("KALVO_RAIZ_DEV");
    }
    ArvoreUSBFalsa(const ArvoreUSBFalsa&) = delete;
    ArvoreUSBFalsa& operator=(const ArvoreUSBFalsa&) = delete;

    QString Barramento() const { return dir_.path() + QStringLiteral("/sys/bus/usb/devices"); }
    QString Dev() const { return dir_.path() + QStringLiteral("/dev"); }

    // A device plugged at that place of the bus ("1-1.2"); empty texts are left out, as
    // sysfs leaves out what a device does not report.
    void Adicionar(const QString& nome, const QString& idVendor, const QString& idProduct,
                   const QString& fabricante = {}, const QString& produto = {})
    {
        const QString pasta = Barramento() + u'/' + nome;
        QDir().mkpath(pasta);
        Escrever(pasta + QStringLiteral("/idVendor"), idVendor);
        Escrever(pasta + QStringLiteral("/idProduct"), idProduct);
        Escrever(pasta + QStringLiteral("/bcdDevice"), QStringLiteral("0100"));
        Escrever(pasta + QStringLiteral("/manufacturer"), fabricante);
        Escrever(pasta + QStringLiteral("/product"), produto);
    }

    // An interface served by usblp as lpN; its node links to escravo ("" for no node).
    void Impressora(const QString& nome, int n, const QString& escravo)
    {
        const QString lp = QStringLiteral("lp%1").arg(n);
        QDir().mkpath(NovaInterface(nome) + QStringLiteral("/usbmisc/") + lp);
        Ligar(QStringLiteral("usb/") + lp, escravo);
    }

    // An interface served by a USB serial driver: "ttyUSB0" (usb-serial) or "ttyACM0" (cdc-acm).
    void Serial(const QString& nome, const QString& tty, const QString& escravo)
    {
        const QString interface = NovaInterface(nome);
        QDir().mkpath(tty.startsWith(QLatin1String("ttyACM")) ? interface + QStringLiteral("/tty/") + tty
                                                               : interface + u'/' + tty);
        Ligar(tty, escravo);
    }

    // Unplugged: the device and its nodes go.
    void Remover(const QString& nome, const QStringList& nos)
    {
        QDir(Barramento() + u'/' + nome).removeRecursively();
        for (const QString& e : QDir(Barramento()).entryList({nome + QStringLiteral(":*")}, QDir::AllEntries | QDir::System))
            QFile::remove(Barramento() + u'/' + e);
        for (const QString& no : nos)
            QFile::remove(Dev() + u'/' + no);
    }

    void SemBarramento() { QDir(Barramento()).removeRecursively(); }

private:
    static void Escrever(const QString& arquivo, const QString& texto)
    {
        if (texto.isEmpty())
            return;
        QFile f(arquivo);
        if (f.open(QIODevice::WriteOnly))
            f.write(texto.toUtf8() + '\n');
    }

    // The interface folder inside the device and its link beside the devices, as sysfs has it.
    QString NovaInterface(const QString& nome)
    {
        const QString pasta = Barramento() + u'/' + nome;
        int i = 0;
        while (QDir(pasta + QStringLiteral("/%1:1.%2").arg(nome).arg(i)).exists())
            ++i;
        const QString interface = QStringLiteral("%1:1.%2").arg(nome).arg(i);
        QDir().mkpath(pasta + u'/' + interface);
        QFile::link(pasta + u'/' + interface, Barramento() + u'/' + interface);
        return pasta + u'/' + interface;
    }

    void Ligar(const QString& no, const QString& escravo)
    {
        if (escravo.isEmpty())
            return;
        const QString caminho = Dev() + u'/' + no;
        QDir().mkpath(caminho.section(u'/', 0, -2));
        QFile::remove(caminho);
        QFile::link(escravo, caminho);
    }

    QTemporaryDir dir_;
};

} // namespace kalvo::teste
