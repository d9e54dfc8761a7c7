/*
 * Builds a fixed-size dialog that asks for two table numbers and hands them to the caller's
 * function. The button and F5 both end in btnGravarClick, which runs that function and then either
 * shows the refusal and stays open, or reports success and accepts. The only rule kept here is
 * that digits alone can be typed: empty or equal numbers reach the callback as they are.
 */
#include "sale/tela/uTransfComanda.h"

#include "shell/uDialogo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kalvo {

TfrmTransfComanda::TfrmTransfComanda(QWidget* pai, TTransferir transferir, TAvisos avisos)
    : QDialog(pai), FTransferir(std::move(transferir)), FAvisos(std::move(avisos))
{
    setObjectName(QStringLiteral("frmTransfComanda"));
    setWindowTitle(QStringLiteral("Transferir Mesa / Comanda"));
    setFixedSize(360, 301);
    // Each notice gets its own default, so a caller may replace just one of them, and
    // btnGravarClick can call both without testing them.
    if (!FAvisos.erro)
        FAvisos.erro = [this](const QString& t) { MostrarErro(QStringLiteral("Transferir Mesa / Comanda"), t); };
    if (!FAvisos.sucesso)
        FAvisos.sucesso = [](const QString& t) { MostrarSucesso(QStringLiteral("Pronto"), t); };

    auto* v = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Transferir Mesa / Comanda"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    titulo->setFont(f);
    v->addWidget(titulo);
    v->addWidget(new QLabel(QStringLiteral("Passa os itens de uma mesa ou comanda para outra."), this));
    // The pattern also matches an empty text and sets no length limit. The dialog owns this one
    // validator and both fields share it.
    const auto* digitos = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto campo = [&](const QString& rotulo, const QString& nome) {
        v->addWidget(new QLabel(rotulo, this));
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setValidator(digitos);
        v->addWidget(e);
        return e;
    };
    edtOrigem = campo(QStringLiteral("Mesa / Comanda Origem"), QStringLiteral("edtOrigem"));
    edtDestino = campo(QStringLiteral("Mesa / Comanda Destino"), QStringLiteral("edtDestino"));
    v->addStretch();
    auto* rodape = new QHBoxLayout;
    btnGravar = new QPushButton(QStringLiteral("F5 · Transferir"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnCancelar = new QPushButton(QStringLiteral("ESC · Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Enter moves between the fields; only F5 or the button transfers.
    btnGravar->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);
    rodape->addWidget(btnCancelar);
    rodape->addStretch();
    rodape->addWidget(btnGravar);
    v->addLayout(rodape);
    connect(btnGravar, &QPushButton::clicked, this, &TfrmTransfComanda::btnGravarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    edtOrigem->setFocus();
}

void TfrmTransfComanda::btnGravarClick()
{
    const QString recusa = FTransferir ? FTransferir(edtOrigem->text(), edtDestino->text()) : QString();
    if (!recusa.isEmpty()) {
        FAvisos.erro(recusa);
        return;
    }
    // Shown before accept(), so the caller's exec() returns only after the success notice has been
    // handled.
    FAvisos.sucesso(QStringLiteral("Transferência de MESA/COMANDA realizada com sucesso!"));
    accept();
}

void TfrmTransfComanda::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5) {
        btnGravarClick();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Handled here instead of in QDialog, whose own Enter handling looks for a default button
        // to click.
        focusNextChild();
        return;
    }
    // The remaining keys keep the dialog's usual behaviour; this is how Esc cancels, through
    // QDialog's reject.
    QDialog::keyPressEvent(e);
}

} // namespace kalvo
