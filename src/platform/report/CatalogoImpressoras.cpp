#include "platform/report/CatalogoImpressoras.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

namespace kalvo {

namespace {

class CatalogoCups final : public ICatalogoImpressoras {
public:
    QStringList Instaladas() const override { return QPrinterInfo::availablePrinterNames(); }

    QString Porta(const QString& impressora) const override
    {
        // "device for <name>: <uri>"; queues that write files stand for the spooler's file ports.
        QProcess p;
        p.start(QStringLiteral("lpstat"), {QStringLiteral("-v"), impressora});
        if (!p.waitForFinished(2000)) {
            p.kill();
            p.waitForFinished(500);
            return {};
        }
        const QString saida = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        const int i = int(saida.indexOf(QStringLiteral(": ")));
        if (i < 0)
            return {};
        const QString uri = saida.mid(i + 2).trimmed();
        if (uri == u"/dev/null" || uri == u"file:///dev/null" || uri == u"file:/dev/null")
            return QStringLiteral("NUL:");
        if (uri.startsWith(QStringLiteral("file:")) || uri.startsWith(QStringLiteral("cups-pdf:")))
            return QStringLiteral("FILE:");
        return uri;
    }

    double LarguraPolegadas(const QString& impressora) const override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(impressora);
        if (info.isNull())
            return 0;
        QPrinter p(info, QPrinter::HighResolution);
        if (!p.isValid())
            return 0;
        return p.pageLayout().fullRect(QPageLayout::Inch).width();
    }

    int Preparar(QPrinter& saida, const QString& impressora) const override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(impressora);
        if (info.isNull() || info.state() == QPrinter::Error)
            return 1;
        saida.setOutputFormat(QPrinter::NativeFormat);
        saida.setPrinterName(impressora);
        return saida.isValid() ? 0 : 1;
    }
};

} // namespace

std::shared_ptr<ICatalogoImpressoras> CatalogoDoSistema()
{
    return std::make_shared<CatalogoCups>();
}

} // namespace kalvo
