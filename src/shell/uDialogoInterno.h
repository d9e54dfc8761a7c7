#pragma once

class QColor;
class QFont;
class QLabel;
class QString;
class QWidget;

namespace kalvo {

// The dialogs' plain-text label, shared by the form and the routines that fill it.
QLabel* NovoRotulo(QWidget* pai, const QString& texto, const QFont& fonte, const QColor& cor);

} // namespace kalvo
