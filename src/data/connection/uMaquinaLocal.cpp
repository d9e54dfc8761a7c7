/*
 * Reads facts about this Linux computer: a program file's version, its IPv4 and hardware addresses
 * and whether it has a default route. The two address functions walk the list from getifaddrs in
 * the order given, stop at the first entry that fits and throw when none does. The route check
 * answers yes when its table cannot be opened. Only the version lookup keeps state between calls.
 */
#include "data/connection/uMaquinaLocal.h"

#include "base/Excecoes.h"
#include "log/uServicosShell.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

namespace kalvo {

QString VersaoDoExecutavel(const QString& caminho)
{
    static std::mutex trava;
    static QHash<QString, QString> lidas;
    // Held during the read as well, so two threads asking for one path read the file once.
    // Whatever came back is kept, an empty version too.
    std::lock_guard<std::mutex> g(trava);
    const auto achada = lidas.constFind(caminho);
    if (achada != lidas.cend())
        return *achada;
    const QString versao = VersaoDoArquivo(caminho, true, false);
    lidas.insert(caminho, versao);
    return versao;
}

QString EnderecoIPLocal()
{
    ifaddrs* lista = nullptr;
    if (getifaddrs(&lista) != 0)
        throw Exception(QStringLiteral("Não foi possível ler os endereços de rede deste computador."));
    QString primeiro, laco;
    for (ifaddrs* i = lista; i && primeiro.isEmpty(); i = i->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come first.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        char texto[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, texto, sizeof texto))
            continue;
        if (i->ifa_flags & IFF_LOOPBACK) {
            // The loopback address is only remembered; the loop goes on, since a later interface
            // may still give a better one.
            if (laco.isEmpty())
                laco = QString::fromLatin1(texto);
        } else {
            primeiro = QString::fromLatin1(texto);
        }
    }
    // Freed before the throws below, which would otherwise leak the list; the addresses are
    // already copied as text.
    freeifaddrs(lista);
    if (!primeiro.isEmpty())
        return primeiro;
    if (!laco.isEmpty())
        return laco;
    throw Exception(QStringLiteral("Este computador não tem endereço IPv4."));
}

QString EnderecoMacLocal()
{
    ifaddrs* lista = nullptr;
    if (getifaddrs(&lista) != 0)
        throw Exception(QStringLiteral("Nenhuma conexão ativa encontrada!"));
    QString achado;
    for (ifaddrs* i = lista; i && achado.isEmpty(); i = i->ifa_next) {
        // On Linux the AF_PACKET entries carry the hardware address.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET)
            continue;
        if ((i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING))
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        if (ll->sll_halen == 0)
            continue;
        QStringList bytes;
        bool zero = true;
        for (int b = 0; b < ll->sll_halen; ++b) {
            zero = zero && ll->sll_addr[b] == 0;
            // Two upper-case hex digits for each byte: 10 becomes 0A.
            bytes << QStringLiteral("%1").arg(uint(ll->sll_addr[b]), 2, 16, QLatin1Char('0')).toUpper();
        }
        // An address of only zeros is passed over and the search goes on.
        if (!zero)
            achado = bytes.join(u'-');
    }
    freeifaddrs(lista);
    if (achado.isEmpty())
        throw Exception(QStringLiteral("Nenhuma conexão ativa encontrada!"));
    return achado;
}

bool RotaPadraoNaTabela(const QByteArray& tabela)
{
    const QList<QByteArray> linhas = tabela.split('\n');
    // Starts at 1 to skip the header line. The size test below also drops the empty piece after
    // the last break. Flags 0003 have the lowest bit set and count, 0002 do not.
    for (qsizetype n = 1; n < linhas.size(); ++n) {
        const QStringList c = QString::fromLatin1(linhas[n]).split(u'\t', Qt::SkipEmptyParts);
        // Destination 0.0.0.0 with the route's "up" flag.
        if (c.size() > 3 && c[1] == QLatin1String("00000000") && (c[3].toUInt(nullptr, 16) & 0x1))
            return true;
    }
    return false;
}

bool TemRotaPadrao()
{
    QFile f(QStringLiteral("/proc/net/route"));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    return RotaPadraoNaTabela(f.readAll());
}

} // namespace kalvo
