#pragma once

#include "shell/theme/base/uEstilosBotao.h"

#include <QColor>
#include <QString>

#include <functional>

class QFont;
class QPainter;
class QRect;
class QWidget;

// Measures, badges and the small switches of the touch-friendly selling screens' controls.
namespace kalvo {

class TBotaoKalvo;
class TRodapeKalvo;

// Height of "0,9" in the font.
int AlturaDoTexto(const QFont& fonte);
// Width of a text in the font.
int LarguraDoTexto(const QFont& fonte, const QString& texto);
// Per channel (percent * colour + (100 - percent) * background) div 100.
QColor Mesclar(const QColor& cor, const QColor& fundo, int percentual);
// A pill of radius half its height with the text centred on one line.
void PintarSelo(QPainter& canvas, const QRect& r, const QString& texto, const QColor& corTexto,
                const QColor& corBorda, const QColor& corFundo);

// While on (the operator holds Alt on the payment page), the payment cards show their key
// letters. Off at start.
bool TeclasVisiveis();
void DefinirTeclasVisiveis(bool visiveis);
// Repaints every payment card inside the control, at any depth.
void RepintarCartoes(QWidget* controle);

// A footer on the parent (which owns it).
TRodapeKalvo* CriarRodapeKalvo(QWidget* pai);
// A key button on the footer: the function's style, light tone for neutral functions and full
// otherwise, the footer's background, the hint (shown only when given), the caption, the key
// badge; then measured.
TBotaoKalvo* CriarBotaoKalvo(TRodapeKalvo* rodape, const QString& tecla, const QString& legenda,
                             const QString& dica, TFuncaoBotao funcao, int grupo,
                             std::function<void()> aoClicar);

} // namespace kalvo
