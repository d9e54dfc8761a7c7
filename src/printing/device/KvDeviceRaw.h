#pragma once

#include "printing/device/KvDeviceClass.h"

#include <QStringList>

namespace kalvo {

// The position in AImpressoras of the printer a spooler port text names ("RAW:" + name, the
// bare name, "*" the default destination APadrao). A name is compared without regard to case;
// a name missing from the list may be the share of a network printer listed as
// "\\server\share". Raises the operator's text when nothing fits.
int EscolherImpressora(const QString& APorta, const QStringList& AImpressoras, const QString& APadrao);

// A print queue of CUPS: each send is one raw job titled with the device's NomeDocumento.
// Nothing stays open between sends; the queue is chosen again for each.
class TKvDeviceRaw : public TKvDeviceClass {
public:
    using TKvDeviceClass::TKvDeviceClass;

    void Conectar(const QString& APorta, int ATimeOutMilissegundos) override;
    void EnviaString(const QByteArray& AString) override;

    void AcharPortasRAW(QStringList& AStringList) const;
    // -1 when the name is not a queue.
    int GetLabelPrinterIndex(const QString& APrinterName) const;

protected:
    QString NomeDaClasse() const override;

private:
    // The queue of the port text, logged as its position.
    QString GetPrinterName() const;
};

} // namespace kalvo
