/*
 * Turns the device enums into the names used in the log, each through a table indexed by the
 * enum's ordinal, so the tables must keep the order of the enums.
 */
#include "printing/device/KvDeviceTipos.h"

#include <iterator>

namespace kalvo {

namespace {
const char* const tipos[] = {"dtNenhum", "dtFile", "dtSerial", "dtParallel", "dtTCP",
                             "dtRawPrinter", "dtHook", "dtUSB", "dtBlueTooth"};
const char* const paridades[] = {"pNone", "pOdd", "pEven", "pMark", "pSpace"};
const char* const stops[] = {"s1", "s1eMeio", "s2"};
const char* const handShakes[] = {"hsNenhum", "hsXON_XOFF", "hsRTS_CTS", "hsDTR_DSR"};

// N comes from the table itself. An ordinal outside it, possible when a stored number is cast to
// the enum, is written as the number: 12 gives "12".
template <std::size_t N>
QString Nome(const char* const (&nomes)[N], int valor)
{
    return valor >= 0 && std::size_t(valor) < N ? QString::fromLatin1(nomes[valor]) : QString::number(valor);
}
} // namespace

QString NomeDoTipo(TKvDeviceType tipo) { return Nome(tipos, tipo); }
QString NomeDaParidade(TKvSerialParity paridade) { return Nome(paridades, paridade); }
QString NomeDoStop(TKvSerialStop stop) { return Nome(stops, stop); }
QString NomeDoHandShake(TKvHandShake handShake) { return Nome(handShakes, handShake); }

} // namespace kalvo
