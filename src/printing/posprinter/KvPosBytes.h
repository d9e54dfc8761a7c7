#pragma once

#include <QByteArray>

namespace kalvo {

// Command bytes as the printer manuals write them: BytesHex("1B 61 01").
inline QByteArray BytesHex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Unsigned numbers in 2 and 4 bytes, least significant first.
inline QByteArray LE2(qint64 x)
{
    QByteArray r;
    r.append(char(x & 0xFF)).append(char((x >> 8) & 0xFF));
    return r;
}

inline QByteArray LE4(qint64 x)
{
    return LE2(x) + LE2(x >> 16);
}

} // namespace kalvo
