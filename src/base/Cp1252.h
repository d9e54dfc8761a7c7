#pragma once

#include <QByteArray>
#include <QString>

namespace kalvo {

// Windows-1252, the ANSI code page of a pt-BR Windows: the log files and older INI files use it.
// Characters it cannot hold become "?".
QByteArray ParaCp1252(const QString& texto);
QString DeCp1252(const QByteArray& bytes);

} // namespace kalvo
