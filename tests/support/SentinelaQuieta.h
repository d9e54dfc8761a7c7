#pragma once

#include "data/watchdog/uSentinelaConexao.h"

#include <QDateTime>

namespace kalvo::teste {

// A watchdog world where the server always answers: no knock fails, every probe passes, no
// connection file is read and no panel row written. A fixed tick and wall clock when given.
inline TAmbienteSentinela SentinelaQuieta(quint64 tick = 1, QDateTime agora = {})
{
    TAmbienteSentinela a;
    a.Tick = [tick] { return tick; };
    a.Agora = [agora] { return agora.isValid() ? agora : QDateTime::currentDateTime(); };
    a.Bater = [](const QString&, int, int) { return mqBanco; };
    a.Sondar = [](QString&) { return true; };
    a.LerDescricao = [](TConfigConexao&) { return false; };
    a.Painel = false;
    return a;
}

} // namespace kalvo::teste
