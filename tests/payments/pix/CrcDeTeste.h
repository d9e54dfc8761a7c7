#pragma once

#include <QByteArray>
#include <QString>

namespace kalvo::teste {

// CRC-16/CCITT-FALSE, bit by bit over Latin-1 bytes, independent of the one under test.
inline QString CrcCcittFalse(const QByteArray& bytes)
{
    unsigned crc = 0xFFFF;
    for (unsigned char b : bytes) {
        for (int i = 7; i >= 0; --i) {
            const bool topo = (crc >> 15) & 1;
            const bool bit = (b >> i) & 1;
            crc = (crc << 1) & 0xFFFF;
            if (topo != bit)
                crc ^= 0x1021;
        }
    }
    return QString::asprintf("%04X", crc);
}

inline QString CrcCcittFalse(const QString& ascii)
{
    return CrcCcittFalse(ascii.toLatin1());
}

} // namespace kalvo::teste
