#pragma once

#include "platform/os/BaterPorta.h"

#include <QString>
#include <QStringList>

namespace kalvo {

// Why the server counts as gone (the watchdog's motive).
enum TMotivoQueda {
    mqNenhum,
    mqSemResposta, // no answer on the network, or too slow
    mqRecusada,    // the host refused the TCP port
    mqBanco,       // the port answers, the database did not
};

// The knock of the start-up failure texts: 2.5 s.
int BaterNaPortaTCP(const QString& host, int porta);
// The watchdog's knock: an empty host gives mqBanco without any traffic.
TMotivoQueda BaterNaPorta(const QString& host, int porta, int prazoMs);

// Host and port of name=value connection parameters, the one reading of Server and Port: Server
// trimmed, Port (3050 when missing or not a port number); a "/" in the host brings the port after
// it (up to 10 characters) when that is a port number. True when there is a host.
bool EnderecoDe(const QStringList& parametros, QString& host, int& porta);

} // namespace kalvo
