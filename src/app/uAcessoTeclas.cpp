/*
 * Governs how the login dialog is shown, closed and driven by the keyboard. Keys from eventFilter
 * and keyPressEvent both go through Tecla, where Enter walks from user to password to company and
 * then logs in, and Escape leaves. Closing is refused until the login code raises fechar.
 */
#include "app/uAcesso.h"
#include "app/uAcessoInterno.h"

#include "base/Programa.h"
#include "data/module/uDados.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>

namespace kalvo {

void TfrmAcesso::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ArredondarJanela(pnl_principal, 20);
    fechar = false;
    FCbUsuario->setFocus();
    // Preselects the user with code 1; if none is listed, the selection stays as it was.
    for (int i = 0; i < FCbUsuario->Itens().size(); ++i)
        if (FCbUsuario->DadoDoItem(i).toInt() == 1) {
            FCbUsuario->SetItemIndex(i);
            break;
        }
    if (Dados)
        Dados->Sispath = PastaDoPrograma();
}

void TfrmAcesso::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Dividing by 2.0 keeps the half pixel for rounding: in a 1366 x 768 window the card goes to x
    // 299 (from 298.5) and y 108.
    pnl_principal->move(int(std::lround((width() - kLarguraCartao) / 2.0)),
                        int(std::lround((height() - kAlturaCartao) / 2.0)));
}

void TfrmAcesso::closeEvent(QCloseEvent* e)
{
    if (fechar)
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void TfrmAcesso::reject()
{
    if (fechar)
        QDialog::reject();
}

void TfrmAcesso::keyPressEvent(QKeyEvent* e)
{
    if (!Tecla(e))
        QDialog::keyPressEvent(e);
}

bool TfrmAcesso::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && Tecla(static_cast<QKeyEvent*>(e)))
        return true;
    return QDialog::eventFilter(alvo, e);
}

bool TfrmAcesso::Tecla(QKeyEvent* e)
{
    // The keypad's Enter carries KeypadModifier, so that flag is let through; Shift+Enter or
    // Ctrl+Enter is left to Qt.
    if (e->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The form's own focus: right after a dialog the window may not be active again yet.
        if (focusWidget() == FCbEmpresa)
            Entrar();
        else
            ProximoCampo();
        return true;
    case Qt::Key_Escape:
        Sair();
        return true;
    default:
        return false;
    }
}

void TfrmAcesso::ProximoCampo()
{
    // The eye button counts as part of the password; focus anywhere else goes back to the user.
    QWidget* foco = focusWidget();
    if (foco == FCbUsuario)
        edtsenha->setFocus();
    else if (foco == edtsenha || foco == FBtOlho)
        FCbEmpresa->setFocus();
    else
        FCbUsuario->setFocus();
}

void TfrmAcesso::MostrarOlho()
{
    edtsenha->setEchoMode(FSenhaVisivel ? QLineEdit::Normal : QLineEdit::Password);
    FBtOlho->SetGlifo(QString(QChar(FSenhaVisivel ? 0xE890 : 0xE7B3)));
    FBtOlho->SetGlifoAlt(FSenhaVisivel ? QStringLiteral("A") : QStringLiteral("*"));
    FBtOlho->SetHint(FSenhaVisivel ? QStringLiteral("Ocultar a senha") : QStringLiteral("Mostrar a senha"));
}

void TfrmAcesso::AlternarOlho()
{
    // MostrarOlho derives the echo mode, glyphs and hint from this flag, so it must change first.
    FSenhaVisivel = !FSenhaVisivel;
    MostrarOlho();
    edtsenha->setFocus();
}

} // namespace kalvo
