#pragma once

#include <QString>

#include <memory>

class QDialog;
class QWidget;

namespace kalvo {

// The small modal box of the registry ("FormPeso"): a prompt, one edit holding `aValor` and
// "Ok"; Enter in the edit presses "Ok".
std::unique_ptr<QDialog> CriarFormPeso(const QString& aCaption, const QString& Tcaption, const QString& aValor,
                                       QWidget* pai = nullptr);
// True with `aValor` := the text when closed with "Ok" and the edit not empty; otherwise
// `aValor` stays and the answer is false.
bool InputValor(const QString& aCaption, const QString& Tcaption, QString& aValor, QWidget* pai = nullptr);
// The answer of a box that has closed.
bool LerFormPeso(const QDialog& form, QString& aValor);

} // namespace kalvo
