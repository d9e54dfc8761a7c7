#pragma once

// What the component base's units share.

#include <QString>

namespace kalvo {

const QString CRLF = QStringLiteral("\r\n");

} // namespace kalvo
