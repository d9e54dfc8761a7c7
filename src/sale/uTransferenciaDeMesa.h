#pragma once

#include <QString>
#include <functional>

// Ctrl+B over the central data module: the typed numbers checked, the destination's open sale
// found or created first (opening a sale commits, so it cannot sit inside the unit), then the
// transfer as one atomic write. Main thread only.
namespace kalvo {

// The warning of a transfer asked for on the computer's copy.
QString TextoTransferenciaNaCopia();

class TTransferenciaDeMesa {
public:
    // `vendaDoDestino` puts the destination table's open sale on the screen (found or created)
    // and returns its code; asked only when the origin has an open sale to move.
    explicit TTransferenciaDeMesa(std::function<qint64(int mesa)> vendaDoDestino);

    // Empty when the transfer entered; else the operator's text (nothing was written then,
    // apart from a destination sale that was opened).
    QString Transferir(const QString& origem, const QString& destino);

private:
    std::function<qint64(int)> FVendaDoDestino;
};

} // namespace kalvo
