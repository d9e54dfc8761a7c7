#pragma once

#include "platform/report/CatalogoImpressoras.h"

#include <QPrinter>
#include <QStringList>

namespace kalvo::teste {

// Print queues of a test: "Laser" prints into "<pasta>Laser.pdf"; any other listed queue refuses.
class CatalogoPdfDeTeste : public ICatalogoImpressoras {
public:
    QString pasta;
    QStringList instaladas{QStringLiteral("Laser")};
    QString padrao; // the computer's default queue: none

    QString Padrao() const override { return padrao; }
    QStringList Instaladas() const override { return instaladas; }
    QString Porta(const QString&) const override { return {}; }
    double LarguraPolegadas(const QString&) const override { return 0; }
    int Preparar(QPrinter& saida, const QString& impressora) const override
    {
        if (impressora != u"Laser")
            return 1;
        saida.setOutputFormat(QPrinter::PdfFormat);
        saida.setOutputFileName(pasta + impressora + QStringLiteral(".pdf"));
        return 0;
    }
};

} // namespace kalvo::teste
