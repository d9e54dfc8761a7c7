#pragma once

#include <QString>

namespace kalvo {

// The Linux device behind a port name that older installations stored. "COMn" is
// /dev/ttyS(n-1) and "LPTn" /dev/lp(n-1), unless the section [Portas] of KvPortas.ini in the
// program folder maps the name elsewhere (COM3=/dev/ttyUSB0). A "\\.\" prefix is dropped first
// and backslashes become slashes; other names come back as they are. Empty for COM0 or LPT0,
// which name nothing.
QString CaminhoDaPorta(const QString& porta);

} // namespace kalvo
