#pragma once

// The PIN of a certificate's token, asked of the operator when the settings do not have it
// or the token refused them: a masked field, the token's name, why it is asked and the tries
// the token reports left.

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

namespace kalvo {

class TfrmPinDoToken : public QDialog {
    Q_OBJECT
public:
    TfrmPinDoToken(const QString& aToken, const QString& aCertificado, const QString& aMotivo,
                   const QString& aTentativas, QWidget* aPai = nullptr);

    // Modal; false when the operator gave up. The typed PIN leaves the field when read.
    static bool Pedir(const QString& aToken, const QString& aCertificado, const QString& aMotivo,
                      const QString& aTentativas, QByteArray& aPin, QWidget* aPai = nullptr);

    QLineEdit* CampoPin() const { return FPin; }
    QLabel* LinhaTentativas() const { return FTentativas; }
    QLabel* LinhaMotivo() const { return FMotivo; }
    // The PIN typed, taken out of the field.
    QByteArray TirarPin();

private:
    QLineEdit* FPin = nullptr;
    QLabel* FTentativas = nullptr;
    QLabel* FMotivo = nullptr;
};

} // namespace kalvo
