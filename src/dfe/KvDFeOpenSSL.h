#pragma once

#include "dfe/KvDFeSSLClasses.h"

namespace kalvo {

// The crypto back end over OpenSSL: PKCS#12 certificates, digests and RSA signatures. It also
// stands for the Windows back ends that older installations chose, which cannot run here.
class TDFeOpenSSL : public TDFeSSLCryptClass {
public:
    using TDFeSSLCryptClass::TDFeSSLCryptClass;
    QString NomeDaClasse() const override { return QStringLiteral("TDFeOpenSSL"); }
};

} // namespace kalvo
