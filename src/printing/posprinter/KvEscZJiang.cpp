/*
 * Adjusts the Epson dialect at construction and replaces its QR code command and its logo key
 * check.
 */
#include "printing/posprinter/KvEscZJiang.h"

#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

namespace kalvo {

TKvEscZJiang::TKvEscZJiang(TKvPosPrinter& AOwner) : TKvEscPosEpson(AOwner)
{
    ModeloStr = QStringLiteral("EscZJiang");
    Cmd.CorteTotal = BytesHex("1D 56 01");
    Cmd.Beep = BytesHex("1B 42 01 03");
    // The emptied commands and the tag list belong together: a tag taken off the list would have
    // no command to send.
    Cmd.LigaModoPagina.clear();
    Cmd.DesligaModoPagina.clear();
    Cmd.ImprimePagina.clear();
    for (const char* tag : {"<mp>", "</mp>", "</mp_imprimir>", "<mp_direcao>", "<mp_esquerda>", "<mp_topo>",
                            "<mp_largura>", "<mp_altura>", "<mp_espaco>", "</mp_configurar>"})
        TagsNaoSuportadas << tag;
}

QByteArray TKvEscZJiang::ComandoQrCode(const QByteArray& ACodigo)
{
    const TKvConfigQRCode& qr = PosPrinter().ConfigQRCode();
    // The module width is capped at 8. The length goes low byte first, so 300 bytes of data are
    // announced as 2C 01.
    return BytesHex("1B 5A 00") + LetraDoErrorLevel(qr.ErrorLevel()) + char(qMin(8, qr.LarguraModulo()))
           + LE2(ACodigo.size()) + ACodigo;
}

void TKvEscZJiang::ConferirKeyCodes()
{
    ConferirKeyCodesLegado(PosPrinter().ConfigLogo(), ModeloStr + QStringLiteral(" apenas aceitas KeyCode1=1, KeyCode2=0"));
}

} // namespace kalvo
