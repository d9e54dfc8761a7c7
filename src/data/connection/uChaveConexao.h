#pragma once

#include <QByteArray>
#include <QString>

namespace kalvo {

// The connection key of this process: 32 bytes from the installation settings file (or set by a
// caller), never a constant of the program. Safe from any thread.

// Stores a copy; a key of any other length counts as no key. Once set, the installation file is
// not read any more.
void DefinirChaveDaConexao(const QByteArray& chave);
bool TemChaveDaConexao();
QByteArray ChaveDaConexao();
// The fingerprint of the key in force; empty without one.
QString ImpressaoDaChaveDoPrograma();
// HMAC-SHA256 of the label's UTF-8 under the key, first 16 bytes in 32 upper-case hex digits;
// empty without a key.
QString DerivarSenhaDaChave(const QString& rotulo);

} // namespace kalvo
