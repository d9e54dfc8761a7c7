/*
 * Turns a timed TCP connection attempt into the reason for an outage, and extracts host and port
 * from the connection parameters. A port that answers puts the cause on the database side, as does
 * an empty host, which is not tried.
 */
#include "data/uBaterNaPorta.h"

#include "data/uConfigConexao.h"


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

bool EnderecoDe(const QStringList& parametros, QString& host, int& porta)
{
    host = ValorDoParametro(parametros, QStringLiteral("Server")).trimmed();
    bool ok = false;
    porta = ValorDoParametro(parametros, QStringLiteral("Port")).trimmed().toInt(&ok);
    if (!ok)
        porta = kPortaPadraoFirebird;
    // A port after the slash wins over Port: "loja/3051" gives host "loja" and port 3051. When
    // that part is not a number, the earlier port stays.
    const qsizetype barra = host.indexOf(u'/');
    if (barra >= 0) {
        const int p = host.mid(barra + 1, 10).trimmed().toInt(&ok);
        if (ok)
            porta = p;
        host = host.left(barra).trimmed();
    }
    return !host.isEmpty();
}

} // namespace kalvo
