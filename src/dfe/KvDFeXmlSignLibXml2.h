#pragma once

#include "dfe/KvDFeSSLClasses.h"

namespace kalvo {

// The XML signer and schema validator over libxml2.
class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
    using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;
    QString NomeDaClasse() const override { return QStringLiteral("TDFeSSLXmlSignLibXml2"); }
};

} // namespace kalvo
