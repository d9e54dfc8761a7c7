#pragma once

#include <QColor>

class QWidget;

// What lies behind a control: custom-painted controls first fill their whole area with it, so
// that the pixels outside their rounded shapes match their surroundings.
namespace kalvo {

// Whether the control is a multi-line text box.
bool EhMemo(const QWidget* controle);

// The colour behind the control: a TPainelBS parent's CorFundo, looked through option groups
// and column containers; otherwise the default.
QColor CorAtrasDoControle(const QWidget* controle, const QColor& padrao);

// The platform's brush colour of a control (its palette's window colour).
QColor CorDoPincel(const QWidget* controle);

} // namespace kalvo
