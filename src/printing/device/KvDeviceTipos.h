#pragma once

#include <QString>

namespace kalvo {

// Callers keep the ordinals of these in configuration columns: the order is fixed.
enum TKvDeviceType : int { dtNenhum, dtFile, dtSerial, dtParallel, dtTCP, dtRawPrinter, dtHook, dtUSB, dtBlueTooth };
enum TKvSerialParity : int { pNone, pOdd, pEven, pMark, pSpace };
enum TKvSerialStop : int { s1, s1eMeio, s2 };
enum TKvHandShake : int { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };

// The value names as the device log writes them ("dtSerial", "pEven", "s2", "hsRTS_CTS").
QString NomeDoTipo(TKvDeviceType tipo);
QString NomeDaParidade(TKvSerialParity paridade);
QString NomeDoStop(TKvSerialStop stop);
QString NomeDoHandShake(TKvHandShake handShake);

} // namespace kalvo
