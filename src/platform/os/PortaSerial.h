#pragma once

#include "platform/os/CanalBloqueante.h"

#include <QStringList>
#include <functional>

namespace kalvo::os {

enum TMotivoStatusSerial { msAberta, msConfigurada, msFechada };

// A serial port through termios, in raw mode: bytes pass unchanged. Opening takes the port
// for this program alone (TIOCEXCL), as serial ports are taken elsewhere. Ports without modem
// lines (pseudo-terminals, some USB adapters) take RTS and DTR writes as no-ops and read CTS
// and DSR as low.
class PortaSerial : public CanalBloqueante {
public:
    using TStatus = std::function<void(PortaSerial& porta, TMotivoStatusSerial motivo, const QString& valor)>;

    // ErroDeCanal with the errno of the failure; ENOTTY when the path is not a serial port.
    void Abrir(const QString& caminho);
    void Fechar() noexcept override;

    // paridade: 'N', 'O', 'E', 'M' or 'S'; stop: 0 one bit, 1 one and a half, 2 two.
    // A speed termios cannot set fails with EINVAL.
    void Configurar(int bitsPorSegundo, int bitsDeDados, char paridade, int stop, bool softFlow, bool hardFlow);

    void DefinirRTS(bool ligado);
    void DefinirDTR(bool ligado);
    bool CTS();
    bool DSR();

    // Drops what waits in both directions.
    void Purgar();
    void DescartarEntrada() override;

    const TStatus& OnStatus() const noexcept { return status_; }
    void DefinirOnStatus(TStatus status) { status_ = std::move(status); }

private:
    void Avisar(TMotivoStatusSerial motivo, const QString& valor) noexcept;
    void DefinirLinha(int linha, bool ligado);
    bool LerLinha(int linha);

    TStatus status_;
};

// Serial ports that open, among pasta/<família><n> for n from 0 to ultima - 1 of each family
// ("/dev", {"ttyS", "ttyUSB", "ttyACM"}), in that order.
QStringList ProcurarPortasSeriais(const QString& pasta, const QStringList& familias, int ultima);

} // namespace kalvo::os
