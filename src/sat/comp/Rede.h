#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kalvo {

enum class TTipoLan : std::uint8_t { lanDHCP, lanPPPoE, lanIPFIX };

// The equipment's network settings and their "config" XML of the public SAT layout.
class TRede {
public:
    TTipoLan tipoLan = TTipoLan::lanDHCP;
    QString lanIP, lanMask, lanGW, lanDNS1, lanDNS2;

    void Clear() { *this = TRede(); }
    QByteArray GerarXML() const;
    // Reads a "config" text; fields it does not carry keep their values.
    void LerXML(const QByteArray& xml);

    static QString TipoLanToStr(TTipoLan t);
    static TTipoLan StrToTipoLan(const QString& s, bool& ok);
};

} // namespace kalvo
