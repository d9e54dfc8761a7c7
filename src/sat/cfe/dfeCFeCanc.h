#pragma once

// The cancellation CF-e: what the SAT needs to cancel the last sale and what its answer holds.

#include "sat/cfe/dfeCFe.h"

namespace kalvo::cfe {

struct TInfCFeCanc {
    QString ID; // the cancellation's key digits once read
    Currency versao;
    QString chCanc; // the cancelled CF-e's key with its "CFe" prefix
};

class TCFeCanc {
public:
    TInfCFeCanc infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TTotal Total;

    void Clear();
    // The sale data of the cancellation (the only form the application sends), UTF-8 with its
    // declaration; kept as XMLOriginal.
    QByteArray GerarXML();
    QByteArray AsXMLString();
    void SetXMLString(const QByteArray& AValue);
    const QByteArray& XMLOriginal() const { return xmlOriginal_; }

private:
    QByteArray xmlOriginal_;
};

} // namespace kalvo::cfe
