/*
 * Narrows the Epson dialect to what differs here: the constructor overwrites two fields, and the
 * overrides build their bytes anew at each call.
 */
#include "printing/posprinter/KvEscPosStar.h"

#include "printing/posprinter/KvPosBitsDeStatus.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

namespace kalvo {

TKvEscPosStar::TKvEscPosStar(TKvPosPrinter& AOwner) : TKvEscPosEpson(AOwner)
{
    // The base constructor has already run, so only the values set here differ from the Epson
    // ones.
    ModeloStr = QStringLiteral("EscPosStar");
    Cmd.Beep = BytesHex("1B 1D 07 01 02 05");
}

QByteArray TKvEscPosStar::ComandoPaginaCodigo(TKvPosPaginaCodigo APagCodigo)
{
    return BytesHex("1C 2E") + TKvEscPosEpson::ComandoPaginaCodigo(APagCodigo);
}

QByteArray TKvEscPosStar::ComandoGaveta(int)
{
    // The drawer number is ignored, so every drawer gets the same command. The division drops its
    // remainder: a TempoOFF of 240 is sent as 7.
    const TKvConfigGaveta& g = PosPrinter().ConfigGaveta();
    return BytesHex("10 14 01") + char(g.SinalInvertido ? 1 : 0) + char(g.TempoOFF / 31);
}

void TKvEscPosStar::LerStatus(TKvPosPrinterStatus& AStatus)
{
    try {
        PosPrinter().Ativar();
        // When a request raises, the members added so far stay in AStatus and stErroLeitura joins
        // them.
        const QByteArray papel = PedirStatus(BytesHex("1D 72 01"), 1);
        AplicarBitsDeStatus(quint8(papel.at(0)), {{0x03, false, stPoucoPapel}, {0x0C, false, stSemPapel}}, AStatus);
        const QByteArray gaveta = PedirStatus(BytesHex("1D 72 02"), 1);
        AplicarBitsDeStatus(quint8(gaveta.at(0)), {{0x01, false, stGavetaAberta}}, AStatus);
    } catch (const std::exception&) {
        AStatus.Incluir(stErroLeitura);
    }
}

QByteArray TKvEscPosStar::ComandoImprimirImagemRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight)
{
    return ComandoImprimirImagemColunas(*this, RasterStr, AWidth, AHeight, false);
}

} // namespace kalvo
