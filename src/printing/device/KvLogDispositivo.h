#pragma once

#include <QByteArray>
#include <QString>

namespace kalvo {

// Device bytes in a readable form for logs: 32 to 126 as they are, the usual control bytes
// by name ("[ESC]", "[LF]"), every other byte as "[" + decimal + "]".
QByteArray TraduzirBytes(const QByteArray& bytes);

// Appends "-- dd/MM hh:mm:ss:zzz <mensagem>" + CR LF to the file, opening and closing it for
// this line. The folder is not created; any failure is ignored.
void GravarLinhaDeLog(const QString& arquivo, const QByteArray& mensagem) noexcept;

// Appends the line as it is, followed by CR LF, in the same way.
void AcrescentarLinhaDeLog(const QString& arquivo, const QByteArray& linha) noexcept;

} // namespace kalvo
