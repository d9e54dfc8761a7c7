#pragma once

#include <QString>

namespace kalvo {

// Results of a knock on a TCP port.
enum TBatidaPorta {
    bpAtendeu = 0,       // the port accepted the connection
    bpRecusou = 1,       // the host answered and refused the port
    bpSemResposta = 2,   // no answer in time, or the network layer failed
    bpNomeDesconhecido = 3, // the host name did not resolve
};

// A non-blocking connect waiting at most prazoMs, closed at once. The host is a dotted IPv4
// address or a name (its first IPv4 address; another family only when it has none).
TBatidaPorta BaterNaPortaComPrazo(const QString& host, int porta, int prazoMs);

} // namespace kalvo
