#pragma once

#include "base/Currency.h"
#include "base/Excecoes.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

// The two-across label stream in the EPL2 printer language ("Zebra Serial"), written to a
// parallel or serial port opened as a file.
namespace kalvo {

// A port that cannot be opened or written; what was already written stays written.
class EPortaEtiqueta : public Exception {
public:
    using Exception::Exception;
};

struct TEtiquetaZebra {
    qint64 codigo = 0;
    QString descricao, referencia, cor, tamanho, antatu;
    Currency preco; // written "12,50" whatever the locale
    QDate ultimaCompra;
};

// The stream of the labels in pairs (an odd last one alone on the left), in Windows-1252 with
// CR LF. A `"` or `\` in a value is escaped and a line break becomes a blank, so a description
// cannot end its field early nor add a command.
QByteArray FluxoEpl2(const std::vector<TEtiquetaZebra>& etiquetas, const QString& fantasia);

// The port names of the list end in ":" ("Lpt1:", "com1:"); the name without it is mapped as
// any port (a device, or a file through KvPortas.ini).
QString CaminhoDaPortaZebra(const QString& porta);

// Throws EPortaEtiqueta naming the port and the system's reason.
void GravarNaPortaZebra(const QString& porta, const QByteArray& fluxo);

} // namespace kalvo
