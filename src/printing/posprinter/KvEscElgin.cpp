/*
 * Reuses the Bematech dialect and overrides only what differs: QR code, drawer and status. The two
 * builders read the owner's configuration and return bytes, while LerStatus questions the printer
 * and turns a failure into stErroLeitura.
 */
#include "printing/posprinter/KvEscElgin.h"

#include "printing/posprinter/KvEscPosEpson.h"
#include "printing/posprinter/KvPosBitsDeStatus.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

namespace kalvo {

TKvEscElgin::TKvEscElgin(TKvPosPrinter& AOwner) : TKvEscBematech(AOwner)
{
    ModeloStr = QStringLiteral("EscElgin");
}

QByteArray TKvEscElgin::ComandoQrCode(const QByteArray& ACodigo)
{
    const TKvConfigQRCode& qr = PosPrinter().ConfigQRCode();
    // The first block sets module width and type; the second carries the level letter, "A," and
    // the content. No length is sent, so a zero byte ends the data.
    return BytesHex("1D 6F 00") + char(qr.LarguraModulo()) + '\0' + char(qr.Tipo()) + BytesHex("1D 6B 0B")
           + LetraDoErrorLevel(qr.ErrorLevel()) + BytesHex("41 2C") + ACodigo + '\0';
}

QByteArray TKvEscElgin::ComandoGaveta(int)
{
    const TKvConfigGaveta& g = PosPrinter().ConfigGaveta();
    // The command has room for one time only, so the longer of the two is used.
    return BytesHex("1B 76 6E") + char(qMax(g.TempoON, g.TempoOFF));
}

void TKvEscElgin::LerStatus(TKvPosPrinterStatus& AStatus)
{
    try {
        const QByteArray r = PedirStatus(BytesHex("05"), 1);
        AplicarBitsDeStatus(quint8(r.at(0)),
                            {{0x01, true, stOffLine}, {0x02, false, stSemPapel}, {0x04, false, stGavetaAberta},
                             {0x08, true, stTampaAberta}, {0x10, false, stPoucoPapel}},
                            AStatus);
    } catch (const std::exception&) {
        AStatus.Incluir(stErroLeitura);
    }
}

} // namespace kalvo
