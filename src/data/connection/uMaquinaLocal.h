#pragma once

#include <QByteArray>
#include <QString>

namespace kalvo {

// The version of an executable ("a.b.c.d"), read from its file once per path and kept: the
// file does not change under a running program.
QString VersaoDoExecutavel(const QString& caminho);

// This computer's first IPv4 address that is up and not a loopback one, else the loopback's;
// throws with the operator text when there is none.
QString EnderecoIPLocal();

// The hardware address of the first network interface that is up and running and not a loopback
// ("00-1A-2B-3C-4D-5E"); throws "Nenhuma conexão ativa encontrada!" when there is none.
QString EnderecoMacLocal();

// Whether this computer has a default route that is up (its way out to the internet). A route
// table that cannot be read counts as a yes: the check only spares a connection attempt.
bool TemRotaPadrao();
// The same decision on the text of a route table in the kernel's layout (a header line, then
// tab-separated Iface, Destination, Gateway, Flags... in hex).
bool RotaPadraoNaTabela(const QByteArray& tabela);

} // namespace kalvo
