#pragma once

#include "base/Excecoes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kalvo::os {

// A step of a print job that CUPS refused; the message is CUPS's own text.
class ErroDoSpooler : public kalvo::Exception {
public:
    using Exception::Exception;
};

// The print queues of CUPS's default server (CUPS_SERVER, client.conf or the local socket),
// in the order CUPS lists them, and its default destination (empty when none is set).
struct TFilasDeImpressao {
    QStringList filas;
    QString padrao;
};

// Empty at once when no server answers within a short time-out.
TFilasDeImpressao ListarFilasDeImpressao();

// The device URI CUPS prints a queue to ("usb://...", "file:///dev/null"); empty when the queue
// is unknown or no server answers.
QString DispositivoDaFila(const QString& AFila);

// Sends the bytes as one raw job titled ATitulo. Every step is checked: a job CUPS does not
// create, or a write or an end it refuses, raises ErroDoSpooler and cancels the job, so a
// return means the queue took the whole job.
void ImprimirBruto(const QString& AFila, const QString& ATitulo, const QByteArray& ADados);

} // namespace kalvo::os
