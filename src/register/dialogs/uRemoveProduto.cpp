/*
 * Shows a small modal window with one code field and hands its content to the sale's item list for
 * removal. Two paths lead there, both caught by the event filter on the field: Enter, and a focus
 * move to another control while text is still in it. The result, a TRemocao value or an exception,
 * decides whether a message appears and whether the text is cleared. The window holds only a
 * reference to the item list, so the list must outlive it.
 */
#include "register/dialogs/uRemoveProduto.h"

#include "base/Excecoes.h"
#include "register/dialogs/uMolduraDoItem.h"
#include "sale/uItensDaVenda.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioExcecao.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace kalvo {

TFrmRemoveProduto::TFrmRemoveProduto(TItensDaVenda& itens, QWidget* pai) : QDialog(pai), FItens(itens)
{
    setObjectName(QStringLiteral("FrmRemoveProduto"));
    setWindowTitle(QStringLiteral("Remover Item da Venda"));
    setFixedSize(360, 266);
    VestirDialogo(this, QStringLiteral("Remover Item da Venda"), QStringLiteral("Informe o item a tirar da venda."));
    TRodapeBS* rodape = RodapeDoDialogo(this);
    btnFechar = BotaoDoRodape(rodape, "btnFechar", QString::fromUtf8("ESC · Fechar"), cbSecondary);
    btnFechar->SetFuncao(fnSair);
    btnFechar->SetTabStop(true); // Tab leaves the field for the button: that counts as leaving it
    TPainelBS* cartao = CartaoDoDialogo(this);
    RotuloDoDialogo(cartao, QString::fromUtf8(" Passe o Código de Barras "), QRect(14, 10, 300, 20), 12, true);
    EdtProduto = new QLineEdit(cartao);
    EdtProduto->setObjectName(QStringLiteral("EdtProduto"));
    EdtProduto->setGeometry(14, 34, 304, 36);
    EdtProduto->setFont(FonteDoTema(16));
    EdtProduto->installEventFilter(this);
    // textEdited fires for user edits and not for setText, so the handler does not call itself.
    // setText moves the cursor to the end; restoring the position keeps typing in the middle of a
    // code possible.
    connect(EdtProduto, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int p = EdtProduto->cursorPosition();
        EdtProduto->setText(t.toUpper());
        EdtProduto->setCursorPosition(p);
    });
    connect(btnFechar, &TBotaoBS::OnClick, this, &QDialog::reject);
    // The scanner types into the code field; its Enter must not reach the button.
    setTabOrder(EdtProduto, btnFechar);
    info = [](const QString& t, const QString& x) { MostrarInfo(t, x); };
    erro = [](const QString& t, const QString& x) { MostrarErro(t, x); };
    AplicarTema(this);
    ArrumarDialogo(this, rodape);
    FFundo = EscurecerFundo();
}

TFrmRemoveProduto::~TFrmRemoveProduto()
{
    ClarearFundo(FFundo);
}

// A successful removal empties the field whatever limpar says. Results other than the two tested
// here, and exceptions, leave the text in place so the same code can be tried again.
void TFrmRemoveProduto::RemoverPorCodigo(bool limpar)
{
    const QString codigo = EdtProduto->text();
    try {
        const TRemocao r = FItens.RemoverPorCodigo(codigo);
        if (r == TRemocao::NaoEncontrado) {
            if (info)
                info(QStringLiteral("Nada encontrado"), QString::fromUtf8(" Produto não encontrado "));
            if (limpar)
                EdtProduto->clear();
            return;
        }
        if (r == TRemocao::Removido)
            EdtProduto->clear();
    } catch (const std::exception& x) {
        // The line stays; the failure is the operator's to read.
        RegistrarExcecao(QStringLiteral("TFrmRemoveProduto.RemoverPorCodigo"), x);
        // An EAbort is logged like any other exception but opens no box.
        if (erro && !dynamic_cast<const EAbort*>(&x))
            erro(QStringLiteral("Erro"), MensagemDaExcecao(x));
    }
}

void TFrmRemoveProduto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    EdtProduto->setFocus(Qt::OtherFocusReason);
}

void TFrmRemoveProduto::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Swallowed because QDialog would otherwise answer Enter by clicking its default button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

bool TFrmRemoveProduto::eventFilter(QObject* o, QEvent* e)
{
    if (o == EdtProduto && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            RemoverPorCodigo(true);
            // Returning true consumes the key, so it goes no further than the field.
            return true;
        }
    }
    // Leaving the field counts only for a move to another control of this dialog: not the
    // supervisor window over it, Esc or closing.
    if (o == EdtProduto && e->type() == QEvent::FocusOut && isVisible() && !EdtProduto->text().isEmpty()) {
        // The event is only observed here and still goes on to the field, which needs it for its
        // own focus handling.
        const auto r = static_cast<QFocusEvent*>(e)->reason();
        if (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason ||
            r == Qt::ShortcutFocusReason)
            RemoverPorCodigo(false);
    }
    return QDialog::eventFilter(o, e);
}

} // namespace kalvo
