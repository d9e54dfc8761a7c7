/*
 * Shows a fixed modal notice that a product code is not registered. MostrarMensagem builds the
 * form, runs it and returns once it is closed, which Escape, the button or the title bar's close
 * control can do. Keys pass through Tecla first, both from the child controls by way of the event
 * filter and from the form itself, so Enter is swallowed wherever the focus is.
 */
#include "shell/uFormMensagem.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/theme/base/uMonitor.h"
#include "shell/theme/footer/uRodapeBS.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMargins>

namespace kalvo {

TFormMensagem::TFormMensagem(QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmMensagem"));
    setWindowTitle(QStringLiteral("Aviso"));
    // The size never changes, so showEvent can centre the form with a single move.
    setFixedSize(440, 214);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorPagina);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(FonteDoTema(13));

    FCabecalho = CriarCabecalho(this, QStringLiteral("Produto não encontrado"),
                                QStringLiteral("Confira o código e leia de novo"));

    pnRodape = new TRodapeBS(this);
    pnRodape->setObjectName(QStringLiteral("pnRodape"));
    btFechar = new TBotaoBS(pnRodape);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    btFechar->SetFuncao(fnSair);
    btFechar->SetCor(cbSecondary);
    btFechar->SetFocoTraco(true);
    btFechar->SetTabStop(false);
    btFechar->SetHint(QStringLiteral("Fecha o aviso (o Enter não fecha, de propósito)"));
    btFechar->SetShowHint(true);
    btFechar->resize(btFechar->width(), 46);
    btFechar->SetLarguraAutomatica(true);
    btFechar->SetCaption(QStringLiteral("ESC · Fechar"));
    btFechar->show();
    // The same exit that Escape takes in Tecla.
    connect(btFechar, &TBotaoBS::OnClick, this, &QDialog::reject);

    lblAviso = new QLabel(QStringLiteral("O código do produto informado não está cadastrado no sistema."), this);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblAviso->setWordWrap(true);
    lblAviso->setFont(FonteDoTema(15));
    QPalette palAviso = lblAviso->palette();
    palAviso.setColor(QPalette::WindowText, CorTexto);
    lblAviso->setPalette(palAviso);
    DefinirMargens(lblAviso, QMargins(24, 16, 24, 0));
    DefinirAlinhamento(lblAviso, alClient);

    // Runs before the filters are installed, so any widget it might add would be covered too. A
    // control created after the loop below would get its keys directly, and Enter on it would no
    // longer be stopped.
    AplicarTema(this);
    // Key preview: the form sees every key before the control that has the focus.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// The form lives on the stack for one call. The result of exec is not needed, since every way out
// is a reject.
void TFormMensagem::MostrarMensagem(const QString&)
{
    TFormMensagem form;
    form.exec();
}

// True means the key ends here; false sends it on to the control or to QDialog.
bool TFormMensagem::Tecla(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Consumed without closing: QDialog would otherwise press its default button on Enter.
        e->accept();
        return true;
    case Qt::Key_Escape:
        e->accept();
        reject();
        return true;
    default:
        return false;
    }
}

void TFormMensagem::keyPressEvent(QKeyEvent* e)
{
    if (!Tecla(e))
        QDialog::keyPressEvent(e);
}

bool TFormMensagem::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && alvo->isWidgetType() && static_cast<QWidget*>(alvo)->window() == this)
        return Tecla(static_cast<QKeyEvent*>(e));
    return QDialog::eventFilter(alvo, e);
}

void TFormMensagem::showEvent(QShowEvent* e)
{
    // Centred on the screen.
    const QRect area = MonitorMaisProximo(QPoint(0, 0)).areaDeTrabalho;
    // The area's own left and top are added because a work area need not start at 0. With one of
    // 1920 by 1040 at the origin, the 440 by 214 form goes to (740, 413).
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    QDialog::showEvent(e);
}

} // namespace kalvo
