/*
 * Answers questions about the system's print queues from two sources: the spooler functions give
 * names and device URIs, and Qt gives page size, state and the default queue. The catalogue keeps
 * no state, so each call asks again.
 */
#include "platform/report/CatalogoImpressoras.h"

#include "platform/os/Spooler.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace kalvo {

namespace {

class CatalogoCups final : public ICatalogoImpressoras {
public:
    QStringList Instaladas() const override { return os::ListarFilasDeImpressao().filas; }

    QString Porta(const QString& impressora) const override
    {
        return PortaDoDispositivo(os::DispositivoDaFila(impressora));
    }

    double LarguraPolegadas(const QString& impressora) const override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(impressora);
        if (info.isNull())
            return 0;
        QPrinter p(info, QPrinter::HighResolution);
        if (!p.isValid())
            return 0;
        // fullRect is the whole page in its orientation, margins included; an A4 portrait page
        // gives about 8.27.
        return p.pageLayout().fullRect(QPageLayout::Inch).width();
    }

    int Preparar(QPrinter& saida, const QString& impressora) const override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(impressora);
        // An unknown queue or one in error returns before saida is changed.
        if (info.isNull() || info.state() == QPrinter::Error)
            return 1;
        saida.setOutputFormat(QPrinter::NativeFormat);
        saida.setPrinterName(impressora);
        return saida.isValid() ? 0 : 1;
    }
};

} // namespace

QString ICatalogoImpressoras::Padrao() const
{
    return QPrinterInfo::defaultPrinterName();
}

QString PortaDoDispositivo(const QString& uri)
{
    // Queues that write files stand for the spooler's file ports.
    const QString u = uri.trimmed();
    if (u == u"/dev/null" || u == u"file:///dev/null" || u == u"file:/dev/null")
        return QStringLiteral("NUL:");
    if (u.startsWith(QStringLiteral("file:")) || u.startsWith(QStringLiteral("cups-pdf:")))
        return QStringLiteral("FILE:");
    return u;
}

std::shared_ptr<ICatalogoImpressoras> CatalogoDoSistema()
{
    return std::make_shared<CatalogoCups>();
}

} // namespace kalvo
