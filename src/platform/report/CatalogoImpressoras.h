#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;

namespace kalvo {

// The print queues of this computer, as the report printouts and the HTML viewer need them.
class ICatalogoImpressoras {
public:
    virtual ~ICatalogoImpressoras() = default;
    virtual QStringList Instaladas() const = 0;
    // The port as the spooler names it: "FILE:" for a queue that writes a file, "NUL:" for
    // one that discards; empty when unknown.
    virtual QString Porta(const QString& impressora) const = 0;
    // Printable width in inches; 0 when it cannot be read.
    virtual double LarguraPolegadas(const QString& impressora) const = 0;
    // Points the printer at the queue: 0 ready, 1 unavailable (switched off, offline).
    virtual int Preparar(QPrinter& saida, const QString& impressora) const = 0;
    // The computer's default queue; empty when it has none. Default: the system's.
    virtual QString Padrao() const;
};

// The spooler's port text of a CUPS device URI: "NUL:" for one that discards, "FILE:" for one
// that writes a file, the URI itself otherwise.
QString PortaDoDispositivo(const QString& uri);

// The system's queues: names and ports from CUPS, page sizes and output through Qt.
std::shared_ptr<ICatalogoImpressoras> CatalogoDoSistema();

} // namespace kalvo
