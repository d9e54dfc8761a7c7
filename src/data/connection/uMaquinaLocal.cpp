#include "data/connection/uMaquinaLocal.h"

#include "base/Excecoes.h"
#include "log/uServicosShell.h"

#include <QHash>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

namespace kalvo {

QString VersaoDoExecutavel(const QString& caminho)
{
    static std::mutex trava;
    static QHash<QString, QString> lidas;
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
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        char texto[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, texto, sizeof texto))
            continue;
        if (i->ifa_flags & IFF_LOOPBACK) {
            if (laco.isEmpty())
                laco = QString::fromLatin1(texto);
        } else {
            primeiro = QString::fromLatin1(texto);
        }
    }
    freeifaddrs(lista);
    if (!primeiro.isEmpty())
        return primeiro;
    if (!laco.isEmpty())
        return laco;
    throw Exception(QStringLiteral("Este computador não tem endereço IPv4."));
}

} // namespace kalvo
