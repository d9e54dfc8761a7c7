#pragma once

// The PIX log's masks: no line leaves with a token, a client secret, a password or a key in it.

#include <QString>
#include <QStringList>

namespace kalvo::pix {

inline constexpr const char* MascaraPIX = "****";

// Each line of the text with: every known secret value replaced by the mask; the value of an
// Authorization or Proxy-Authorization header masked (its scheme word kept); the values of
// token, secret and password keys masked in JSON ("access_token": "...") and in forms
// (client_secret=...).
QString MascararLinhaPIX(const QString& texto, const QStringList& segredos);

} // namespace kalvo::pix
