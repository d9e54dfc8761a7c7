#pragma once

#include "dfe/KvDFeSSLClasses.h"

namespace kalvo {

// The HTTPS back end of this platform (TLS through OpenSSL). It also stands for the Windows
// transports that older installations chose, which cannot run here.
class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
public:
    using TDFeSSLHttpClass::TDFeSSLHttpClass;
    QString NomeDaClasse() const override { return QStringLiteral("TDFeHttpOpenSSL"); }
};

} // namespace kalvo
