/*
 * Turns the outcome of a timed TCP knock into the reason a server counts as gone, and reads the
 * host and port to knock on out of the connection parameters.
 */
#include "data/connection/uBaterNaPorta.h"

#include "data/connection/uConfigConexao.h"


namespace kalvo {

int BaterNaPortaTCP(const QString& host, int porta)
{
    return BaterNaPortaComPrazo(host, porta, 2500);
}

TMotivoQueda BaterNaPorta(const QString& host, int porta, int prazoMs)
{
    if (host.trimmed().isEmpty())
        return mqBanco;
    switch (BaterNaPortaComPrazo(host, porta, prazoMs)) {
    case bpAtendeu:
        return mqBanco;
    case bpRecusou:
        return mqRecusada;
    default:
        return mqSemResposta;
    }
}

namespace {
// A port number of the text, else the fallback.
int PortaOu(const QString& texto, int senao)
{
    bool ok = false;
    const int p = texto.trimmed().toInt(&ok);
    return ok && p > 0 && p <= 65535 ? p : senao;
}
} // namespace

bool EnderecoDe(const QStringList& parametros, QString& host, int& porta)
{
    host = ValorDoParametro(parametros, QStringLiteral("Server")).trimmed();
    porta = PortaOu(ValorDoParametro(parametros, QStringLiteral("Port")), kPortaPadraoFirebird);
    const qsizetype barra = host.indexOf(u'/');
    if (barra >= 0) {
        // The port read so far is the fallback here: with Port=3051, a Server of srv/3052 ends
        // with 3052, while srv/abc keeps 3051 and still loses the part after the slash.
        porta = PortaOu(host.mid(barra + 1, 10), porta);
        host = host.left(barra).trimmed();
    }
    return !host.isEmpty();
}

} // namespace kalvo
