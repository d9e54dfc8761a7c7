#pragma once

#include <QString>

namespace kalvo {

// The version of an executable ("a.b.c.d"), read from its file once per path and kept: the
// file does not change under a running program.
QString VersaoDoExecutavel(const QString& caminho);

// This computer's first IPv4 address that is up and not a loopback one, else the loopback's;
// throws with the operator text when there is none.
QString EnderecoIPLocal();

} // namespace kalvo
