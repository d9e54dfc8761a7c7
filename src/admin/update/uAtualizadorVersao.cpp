#include "admin/update/uAtualizadorVersao.h"

#include "log/uServicosShell.h"

#include <QStringList>

#include <algorithm>

namespace kalvo {

TVersao TVersao::DoTexto(const QString& aTexto)
{
    QString t = aTexto.trimmed();
    if (t.startsWith(u'v', Qt::CaseInsensitive))
        t.remove(0, 1);
    const QStringList partes = t.split(u'.');
    quint16 v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < partes.size(); ++i) {
        const QString parte = partes[i].trimmed();
        bool ok = false;
        const qlonglong n = parte.toLongLong(&ok);
        if (ok)
            v[i] = quint16(std::clamp<qlonglong>(n, 0, 65535));
        else if (!parte.isEmpty() && std::all_of(parte.begin(), parte.end(), [](QChar c) { return c.isDigit(); }))
            v[i] = 65535; // more digits than a number holds is still too big
    }
    return TVersao{v[0], v[1], v[2], v[3]};
}

TVersao TVersao::DoArquivo(const QString& aArquivo)
{
    // Without a readable version the shell's reader answers its three-part default; a version
    // read from the file always has four parts.
    const QString texto = VersaoDoArquivo(aArquivo, true);
    if (texto.count(u'.') != 3)
        return {};
    return DoTexto(texto);
}

QString TVersao::Texto() const
{
    return QString::asprintf("%d.%d.%d", Maior, Menor, Correcao);
}

QString TVersao::Completa() const
{
    return QString::asprintf("%d.%d.%d.%d", Maior, Menor, Correcao, Build);
}

int TVersao::Compare(const TVersao& aOutra) const
{
    if (Maior != aOutra.Maior)
        return Maior < aOutra.Maior ? -1 : 1;
    if (Menor != aOutra.Menor)
        return Menor < aOutra.Menor ? -1 : 1;
    if (Correcao != aOutra.Correcao)
        return Correcao < aOutra.Correcao ? -1 : 1;
    return 0;
}

} // namespace kalvo
