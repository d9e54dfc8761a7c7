/*
 * Asks for a token's PIN in a modal dialog and hands it back as UTF-8 bytes. Pedir builds the
 * dialog on the stack, runs it, and takes the PIN out through TirarPin, which also empties the
 * field. The result counts as a PIN only if the operator accepted and typed something.
 */
#include "shell/uPinDoToken.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalvo {

namespace {

QLabel* Linha(QWidget* pai, const QString& texto, const char* nome, bool negrito = false)
{
    auto* l = new QLabel(pai);
    l->setObjectName(QLatin1String(nome));
    l->setTextFormat(Qt::PlainText); // the token's label is outside text
    l->setWordWrap(true);
    l->setText(texto);
    if (negrito) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace

TfrmPinDoToken::TfrmPinDoToken(const QString& aToken, const QString& aCertificado, const QString& aMotivo,
                               const QString& aTentativas, QWidget* aPai)
    : QDialog(aPai)
{
    setObjectName(QStringLiteral("frmPinDoToken"));
    setWindowTitle(QStringLiteral("PIN do certificado"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Linha(this, QStringLiteral("Token \"") + aToken + u'"', "lbToken", true));
    // An empty certificate name gets no line at all, while the reason and the tries keep theirs
    // even when empty.
    if (!aCertificado.isEmpty())
        v->addWidget(Linha(this, QStringLiteral("Certificado: ") + aCertificado, "lbCertificado"));
    FMotivo = Linha(this, aMotivo, "lbMotivo");
    v->addWidget(FMotivo);
    FTentativas = Linha(this, aTentativas, "lbTentativas", true);
    v->addWidget(FTentativas);
    v->addWidget(Linha(this, QStringLiteral("PIN do token:"), "lbPin"));
    FPin = new QLineEdit(this);
    FPin->setObjectName(QStringLiteral("edPin"));
    FPin->setEchoMode(QLineEdit::Password);
    FPin->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Counts characters, not bytes: 64 letters "é" come out of TirarPin as 128 bytes.
    FPin->setMaxLength(64);
    v->addWidget(FPin);
    auto* botoes = new QDialogButtonBox(this);
    QPushButton* entrar = botoes->addButton(QStringLiteral("Entrar"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    entrar->setDefault(true);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(botoes);
    FPin->setFocus();
    setMinimumWidth(420);
}

QByteArray TfrmPinDoToken::TirarPin()
{
    // The copy must come before the clear; a second call returns an empty array.
    QByteArray pin = FPin->text().toUtf8();
    FPin->clear();
    return pin;
}

bool TfrmPinDoToken::Pedir(const QString& aToken, const QString& aCertificado, const QString& aMotivo,
                           const QString& aTentativas, QByteArray& aPin, QWidget* aPai)
{
    // Without a parent given, the dialog attaches to the window active at that moment.
    TfrmPinDoToken f(aToken, aCertificado, aMotivo, aTentativas, aPai ? aPai : QApplication::activeWindow());
    const bool ok = f.exec() == QDialog::Accepted;
    // Read after a cancel as well, so the field is emptied either way. The caller must go by the
    // return value, not by the content of aPin.
    aPin = f.TirarPin();
    // Accepting with an empty field gives the same answer as giving up.
    return ok && !aPin.isEmpty();
}

} // namespace kalvo
