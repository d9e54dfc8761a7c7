/*
 * Lets the operator pick one TEF option from a list. With shortcuts on, eventFilter looks for the
 * option that begins with the typed digit, selects it and closes the form with mrOk. If none
 * matches, the key goes on to the list, and a row change that follows confirms through
 * SelecaoMudou. Code that fills the list or sets its row blocks the list's signals, so that it
 * cannot confirm by itself.
 */
#include "payments/tef/telas/frMenuTEF.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>

namespace kalvo {

TFormMenuTEF::TFormMenuTEF(QWidget* pai)
    : TTelaTEF(pai, QString(),
               QStringLiteral("Escolha na lista e confirme no OK (Enter). Voltar retorna ao passo anterior."))
{
    setObjectName(QStringLiteral("FormMenuTEF"));
    setWindowTitle(QStringLiteral("Selecione uma opção"));
    resize(520, 380);
    FDivisor = new QSplitter(Qt::Horizontal, Cartao());
    FDivisor->setObjectName(QStringLiteral("spDescricao"));
    DefinirAlinhamento(FDivisor, alClient);
    lbOpcoes = new QListWidget(FDivisor);
    lbOpcoes->setObjectName(QStringLiteral("lbOpcoes"));
    lbOpcoes->setFont(FonteDoTema(15));
    lbOpcoes->setUniformItemSizes(true);
    lbOpcoes->setStyleSheet(QStringLiteral("QListWidget::item { height: 24px; }"));
    mDescricao = new QPlainTextEdit(FDivisor);
    mDescricao->setObjectName(QStringLiteral("mDescricao"));
    mDescricao->setReadOnly(true);
    // Hidden, it leaves the whole width to the list; showEvent brings it back when it has text.
    mDescricao->hide();
    connect(lbOpcoes, &QListWidget::currentRowChanged, this, [this] { SelecaoMudou(); });
    btVoltar = CriarBotaoTEF(QStringLiteral("btVoltar"), QStringLiteral("Voltar"), mrVoltar);
    btCancelar = CriarBotaoTEF(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), mrCancelar);
    btOK = CriarBotaoTEF(QStringLiteral("btOK"), QStringLiteral("OK"), mrOk);
    Terminar();
}

QString TFormMenuTEF::Titulo() const
{
    return Cabecalho()->Titulo();
}
void TFormMenuTEF::SetTitulo(const QString& valor)
{
    Cabecalho()->SetTitulo(valor);
}

QStringList TFormMenuTEF::Opcoes() const
{
    QStringList r;
    for (int i = 0; i < lbOpcoes->count(); ++i)
        r << lbOpcoes->item(i)->text();
    return r;
}

void TFormMenuTEF::SetOpcoes(const QStringList& valor)
{
    const QSignalBlocker b(lbOpcoes);
    lbOpcoes->clear();
    lbOpcoes->addItems(valor);
}

// Gives -1 when no row is current, as in an empty list.
int TFormMenuTEF::ItemSelecionado() const
{
    return lbOpcoes->currentRow();
}

void TFormMenuTEF::SetItemSelecionado(int valor)
{
    const QSignalBlocker b(lbOpcoes);
    lbOpcoes->setCurrentRow(valor);
}

void TFormMenuTEF::showEvent(QShowEvent* e)
{
    if (!mDescricao->toPlainText().isEmpty()) {
        mDescricao->show();
        // List first, then description, in the order they were added: a width of 520 gives 270 and
        // 250.
        FDivisor->setSizes({width() - (width() / 2 - 10), width() / 2 - 10});
    }
    {
        // The menu always opens on its first option.
        const QSignalBlocker b(lbOpcoes);
        if (lbOpcoes->count() > 0)
            lbOpcoes->setCurrentRow(0);
    }
    // A digit typed in an earlier showing must not make the first row change of this one confirm.
    FUltimaFoiDigito = false;
    TTelaTEF::showEvent(e);
    lbOpcoes->setFocus();
}

bool TFormMenuTEF::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (alvo == lbOpcoes || alvo == lbOpcoes->viewport())) {
        const QString t = static_cast<QKeyEvent*>(e)->text();
        // Arrow keys carry no text, so they clear the flag and only move the row. In the search
        // below, 1 finds " 1 - A VISTA" once trimmed but not an option 10, since a blank and a
        // dash must follow the digit.
        FUltimaFoiDigito = t.size() == 1 && t[0].isDigit();
        // Options may begin with blanks (" 1 - A VISTA"), which the list's own search does not
        // skip; the first option of the digit also confirms when it is already the current one.
        if (FAtalhos && FUltimaFoiDigito)
            for (int i = 0; i < lbOpcoes->count(); ++i)
                if (lbOpcoes->item(i)->text().trimmed().startsWith(t + QLatin1String(" - "))) {
                    // Changes the row with signals blocked, so SelecaoMudou does not call done as
                    // well.
                    SetItemSelecionado(i);
                    done(mrOk);
                    // Keeps the key from the list, which would run its own search with it.
                    return true;
                }
    }
    return TTelaTEF::eventFilter(alvo, e);
}

void TFormMenuTEF::SelecaoMudou()
{
    if (FAtalhos && FUltimaFoiDigito && isVisible())
        done(mrOk);
}

} // namespace kalvo
