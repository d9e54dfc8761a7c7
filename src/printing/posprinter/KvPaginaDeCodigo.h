#pragma once

#include "printing/posprinter/KvPosPrinterTipos.h"

#include <QByteArray>
#include <QString>

namespace kalvo {

// 437, 850, 852, 860, 65001 or 1252; 0 for pcNone.
int PaginaCodigoParaCodePage(TKvPosPaginaCodigo APagCodigo);

// The text in the printer's code page, all of it (a zero character is one more byte). A
// character the code page lacks becomes "?". pcNone gives plain ASCII: accents dropped
// ('AÇÃO' gives 'ACAO'), and every character but backspace, LF, CR and 32 to 126 a blank.
// The marks of escaped text stay as they are in every code page.
QByteArray CodificarPaginaDeCodigo(const QString& ATexto, TKvPosPaginaCodigo APagCodigo);

// Each character as the byte of its value (above 255: "?"), for text that is already bytes.
QByteArray TextoComoBytes(const QString& ATexto);

} // namespace kalvo
