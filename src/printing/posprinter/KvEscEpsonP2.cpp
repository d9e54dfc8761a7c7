/*
 * Describes a dot-matrix printer purely through the command record and the list of unsupported
 * tags. No builder is overridden, so all other behaviour comes from TKvPosPrinterClass.
 */
#include "printing/posprinter/KvEscEpsonP2.h"

#include "printing/posprinter/KvPosBytes.h"

namespace kalvo {

TKvEscEpsonP2::TKvEscEpsonP2(TKvPosPrinter& AOwner) : TKvPosPrinterClass(AOwner)
{
    ModeloStr = QStringLiteral("EscEpsonP2");
    // The 0F after the reset switches condensed on, so printing starts in the same state that
    // FonteNormal selects; FonteA cancels it with 12.
    Cmd.Zera = BytesHex("1B 40 0F");
    Cmd.PuloDeLinha = BytesHex("0A");
    Cmd.EspacoEntreLinhasPadrao = BytesHex("1B 32");
    Cmd.EspacoEntreLinhas = BytesHex("1B 30");
    Cmd.FonteNormal = BytesHex("0F");
    Cmd.FonteA = BytesHex("12");
    Cmd.FonteB = BytesHex("0F");
    Cmd.LigaNegrito = BytesHex("1B 47");
    Cmd.DesligaNegrito = BytesHex("1B 48");
    Cmd.LigaExpandido = BytesHex("1B 57 31");
    Cmd.DesligaExpandido = BytesHex("1B 57 30");
    Cmd.LigaSublinhado = BytesHex("1B 2D 01");
    Cmd.DesligaSublinhado = BytesHex("1B 2D 00");
    Cmd.LigaItalico = BytesHex("1B 34");
    Cmd.DesligaItalico = BytesHex("1B 35");
    Cmd.LigaCondensado = BytesHex("0F");
    Cmd.DesligaCondensado = BytesHex("12");
    // With no builders for barcodes, drawer, cutter or logo here, their tags are declared
    // unsupported one by one.
    for (const char* tag : {"<ean8>", "<ean13>", "<std>", "<inter>", "<code11>", "<code39>", "<code93>", "<code128>",
                            "<upca>", "<upce>", "<codabar>", "<msi>", "<code128a>", "<code128b>", "<code128c>",
                            "<qrcode>", "<ad>", "<ae>", "<ce>", "<in>", "</in>", "</corte_parcial>", "</corte_total>",
                            "<logo_imprimir>", "</abre_gaveta>", "<abre_gaveta>", "</beep>", "<mp>"})
        TagsNaoSuportadas << tag;
}

} // namespace kalvo
