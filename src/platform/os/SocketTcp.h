#pragma once

#include "platform/os/CanalBloqueante.h"

namespace kalvo::os {

// A TCP client connection with a connection time-out; sends and reads wait with the time-outs
// of CanalBloqueante. A peer that hangs up raises instead of killing the program (no SIGPIPE).
class SocketTcp : public CanalBloqueante {
public:
    // host: a name or an address; porta: decimal, 1 to 65535. Tries each address of the host
    // until one answers, all within ms. ErroDeCanal on failure (ETIMEDOUT when the time ran out).
    void Conectar(const QString& host, const QString& porta, int ms);

protected:
    long Escrever(const char* dados, long tamanho) override;
};

} // namespace kalvo::os
