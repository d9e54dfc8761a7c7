#pragma once

#include "platform/os/CanalBloqueante.h"

#include <QList>
#include <QString>
#include <memory>

namespace kalvo::os {

// A device paired with this computer, as BlueZ reports it.
struct DispositivoBluetooth {
    QString caminho;    // BlueZ's object path
    QString nome;       // the alias the user sees
    QString endereco;   // "00:11:22:33:44:55"
    quint32 classe = 0; // class of device: major class x 256 + minor class x 4, service bits above
};

// The serial port profile.
inline constexpr char kUuidPortaSerial[] = "00001101-0000-1000-8000-00805f9b34fb";

// A link that went away (the printer switched off, out of range): worth connecting again.
// Any other errno is a fault of its own.
bool EhFalhaDeEnlace(int erro);

// How long Bluetooth sockets wait: one setting for the whole process, 5000 ms until set.
int TempoLimiteSocketBluetooth();
void DefinirTempoLimiteSocketBluetooth(int ms);

// The serial-port-profile connection BlueZ handed over: a byte channel like the others.
class SocketBluetooth : public CanalBloqueante {
public:
    // Takes the descriptor (made non-blocking here).
    SocketBluetooth(int fd, const QString& nome);

protected:
    long Escrever(const char* dados, long tamanho) override;
};

// Classic Bluetooth through BlueZ on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set). Needs
// the application object, since BlueZ calls back while a connection is made. Bus failures
// read as no adapter and no devices. One thread (the main one).
class Bluetooth {
public:
    Bluetooth();
    ~Bluetooth();
    Bluetooth(const Bluetooth&) = delete;
    Bluetooth& operator=(const Bluetooth&) = delete;

    // An adapter is present and powered.
    bool Habilitado();
    // Powers the adapters that are off; false when none ends up powered.
    bool Habilitar();
    // Paired devices in BlueZ's order.
    QList<DispositivoBluetooth> Pareados();
    // Connects the profile of that UUID to the device and returns its socket, waiting at most
    // ms for BlueZ to hand it over. ErroDeCanal when refused or late.
    std::unique_ptr<SocketBluetooth> ConectarPerfil(const DispositivoBluetooth& dispositivo, const QString& uuid,
                                                    int ms);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo::os
