/*
 * Keeps the Epson dialect and replaces just the beep and the model name, once the base constructor
 * has filled them.
 */
#include "printing/posprinter/KvEscGPrinter.h"

#include "printing/posprinter/KvPosBytes.h"

namespace kalvo {

TKvEscGPrinter::TKvEscGPrinter(TKvPosPrinter& AOwner) : TKvEscPosEpson(AOwner)
{
    ModeloStr = QStringLiteral("EscGPrinter");
    Cmd.Beep = BytesHex("1B 42 01 03");
}

} // namespace kalvo
