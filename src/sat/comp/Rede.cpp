/*
 * Turns the network settings into a "config" XML text and back. Both directions share one text
 * table, so GerarXML writes for tipoLan exactly what StrToTipoLan recognises in LerXML. They
 * differ on addresses: writing drops them unless the type is lanIPFIX, while reading stores
 * whichever it finds, whatever the type.
 */
#include "sat/comp/Rede.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <array>

namespace kalvo {

namespace {
// Indexed by the value of TTipoLan, so both must keep the same order: lanIPFIX is 2 and gives
// "IPFIX".
const std::array<const char*, 3> textosLan = {"DHCP", "PPPoE", "IPFIX"};
}

QString TRede::TipoLanToStr(TTipoLan t)
{
    return std::size_t(t) < textosLan.size() ? QString::fromLatin1(textosLan[std::size_t(t)]) : QString();
}

TTipoLan TRede::StrToTipoLan(const QString& s, bool& ok)
{
    for (std::size_t i = 0; i < textosLan.size(); ++i)
        if (s.trimmed().compare(QLatin1String(textosLan[i]), Qt::CaseInsensitive) == 0) {
            ok = true;
            return TTipoLan(i);
        }
    // The returned lanDHCP is only a filler here; LerXML tests ok and keeps the earlier type when
    // the text is unknown.
    ok = false;
    return TTipoLan::lanDHCP;
}

QByteArray TRede::GerarXML() const
{
    QByteArray saida;
    QXmlStreamWriter w(&saida);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("config"));
    w.writeTextElement(QStringLiteral("tipoInter"), QStringLiteral("ETHE"));
    w.writeTextElement(QStringLiteral("tipoLan"), TipoLanToStr(tipoLan));
    // Fixed addresses only mean something for a fixed IP.
    if (tipoLan == TTipoLan::lanIPFIX) {
        w.writeTextElement(QStringLiteral("lanIP"), lanIP);
        w.writeTextElement(QStringLiteral("lanMask"), lanMask);
        w.writeTextElement(QStringLiteral("lanGW"), lanGW);
        w.writeTextElement(QStringLiteral("lanDNS1"), lanDNS1);
        w.writeTextElement(QStringLiteral("lanDNS2"), lanDNS2);
    }
    w.writeEndElement();
    w.writeEndDocument();
    return saida;
}

void TRede::LerXML(const QByteArray& xml)
{
    QXmlStreamReader r(xml);
    while (r.readNextStartElement()) {
        // The next readNextStartElement then steps into config and visits its children; it returns
        // false at config's end, which ends the loop.
        if (r.name() == QLatin1String("config")) continue;
        const QString nome = r.name().toString();
        const QString valor = r.readElementText().trimmed();
        bool ok = false;
        if (nome == QLatin1String("tipoLan")) {
            const TTipoLan t = StrToTipoLan(valor, ok);
            if (ok) tipoLan = t;
        } else if (nome == QLatin1String("lanIP")) lanIP = valor;
        else if (nome == QLatin1String("lanMask")) lanMask = valor;
        else if (nome == QLatin1String("lanGW")) lanGW = valor;
        else if (nome == QLatin1String("lanDNS1")) lanDNS1 = valor;
        else if (nome == QLatin1String("lanDNS2")) lanDNS2 = valor;
    }
}

} // namespace kalvo
