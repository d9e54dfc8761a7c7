#pragma once

#include "shell/theme/base/uCoresTema.h"

#include <QString>

class QLabel;
class QRect;
class QWidget;

// The chrome the item dialogs share on the theme kit: the grey dialog surface, a header, a
// white card for the fields and a footer of key buttons.
namespace kalvo {

class TBotaoBS;
class TPainelBS;
class TRodapeBS;

inline constexpr QColor kFundoDoDialogo = CorHex(0xF4F6F9);

// The form's font and surface; a header with title and subtitle when a title is given.
void VestirDialogo(QWidget* form, const QString& titulo = {}, const QString& subtitulo = {});
// The white card that fills what the header and footer leave, with a 14 px margin.
TPainelBS* CartaoDoDialogo(QWidget* form);
TRodapeBS* RodapeDoDialogo(QWidget* form);
TBotaoBS* BotaoDoRodape(TRodapeBS* rodape, const char* nome, const QString& legenda, TCorBS cor,
                        const QString& dica = {});
QLabel* RotuloDoDialogo(QWidget* pai, const QString& texto, const QRect& onde, int pixels = 12, bool negrito = false);
// Docks the form's children and lays its footer's buttons out; call once everything is built.
void ArrumarDialogo(QWidget* form, TRodapeBS* rodape);

} // namespace kalvo
