/*
 * Turns a port name into a device path: old COM and LPT names go through KvPortas.ini first and a
 * fixed rule second, and other names come back with their backslashes turned into slashes.
 */
#include "printing/device/KvMapaDePortas.h"

#include "base/IniFile.h"
#include "base/Programa.h"

#include <QRegularExpression>

namespace kalvo {

namespace {
struct PortaAntiga {
    const char* prefixo;
    const char* dispositivo; // of the first port; the number counts from 0
};

const PortaAntiga portasAntigas[] = {
    {"COM", "/dev/ttyS"},
    {"LPT", "/dev/lp"},
};
} // namespace

QString CaminhoDaPorta(const QString& porta)
{
    // "\\.\COM3" is reduced to "COM3" before the match.
    QString nome = porta;
    if (nome.startsWith(QLatin1String("\\\\.\\")))
        nome = nome.mid(4);
    nome.replace(u'\\', u'/');

    static const QRegularExpression antiga(QStringLiteral("^(COM|LPT)([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = antiga.match(nome);
    if (!m.hasMatch())
        return nome;

    // Keys are looked up in upper case, so "com3" finds COM3.
    const QString chave = nome.toUpper();
    const QString mapeada = TIniFile(PastaDoPrograma() + QStringLiteral("KvPortas.ini"))
                                .ReadString(QStringLiteral("Portas"), chave);
    if (!mapeada.isEmpty())
        return mapeada;
    // COM3 becomes /dev/ttyS2. Number 0, or one too large for int, which toInt reads as 0, gives
    // an empty path.
    const int n = m.captured(2).toInt();
    if (n < 1)
        return {};
    for (const auto& p : portasAntigas)
        if (chave.startsWith(QLatin1String(p.prefixo)))
            return QString::fromLatin1(p.dispositivo) + QString::number(n - 1);
    return {};
}

} // namespace kalvo
