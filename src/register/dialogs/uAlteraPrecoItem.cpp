/*
 * Runs a modal dialog that asks for another price for one item and hands it back as a Currency.
 * PedirNovoPrecoDoItem builds the dialog, fills in the product text and preco_padrao, and only
 * then calls exec(), because showEvent formats the price from that field. Concluir and Sair are
 * the two ways out; each writes novo_preco and sets fecha, the flag closeEvent looks at. Keyboard
 * input is turned into clicks on the two buttons, so keys and mouse go through the same checks.
 */
#include "register/dialogs/uAlteraPrecoItem.h"

#include "base/TextoBR.h"
#include "register/dialogs/uMolduraDoItem.h"
#include "sale/uRegrasDoItem.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace kalvo {

TfrmAlteraPrecoItem::TfrmAlteraPrecoItem(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("frmAlteraPrecoItem"));
    setWindowTitle(QString::fromUtf8("Alterar Preço do Item"));
    setFixedSize(372, 328);
    VestirDialogo(this, QString::fromUtf8("Alterar Preço do Item"),
                  QString::fromUtf8("O novo preço do item nesta venda; o preço de tabela aparece para comparar."));
    TRodapeBS* rodape = RodapeDoDialogo(this);
    btnConcluir = BotaoDoRodape(rodape, "btnConcluir", QString::fromUtf8("F10 · Concluir"), cbPrimary);
    btnFechar = BotaoDoRodape(rodape, "btnFechar", QString::fromUtf8("ESC · Sair"), cbSecondary);
    btnFechar->SetFuncao(fnSair);
    TPainelBS* cartao = CartaoDoDialogo(this);
    lblProduto = RotuloDoDialogo(cartao, QString(), QRect(12, 6, 320, 40), 13, true);
    lblProduto->setObjectName(QStringLiteral("lblProduto"));
    lblProduto->setAlignment(Qt::AlignCenter);
    lblProduto->setWordWrap(true);
    lblPrecoTabela = RotuloDoDialogo(cartao, QString::fromUtf8("Preço de Tabela: R$ 0,00"), QRect(12, 46, 320, 20));
    lblPrecoTabela->setObjectName(QStringLiteral("lblPrecoTabela"));
    lblPrecoTabela->setAlignment(Qt::AlignCenter);
    RotuloDoDialogo(cartao, QString::fromUtf8("Novo Preço R$"), QRect(72, 70, 200, 18))->setAlignment(Qt::AlignCenter);
    edtPreco = new QLineEdit(cartao);
    edtPreco->setObjectName(QStringLiteral("edtPreco"));
    edtPreco->setGeometry(72, 90, 200, 34);
    edtPreco->setFont(FonteDoTema(16, true));
    edtPreco->setAlignment(Qt::AlignCenter);
    // Lets eventFilter see Enter and focus changes before the line edit handles them.
    edtPreco->installEventFilter(this);
    connect(btnConcluir, &TBotaoBS::OnClick, this, &TfrmAlteraPrecoItem::Concluir);
    connect(btnFechar, &TBotaoBS::OnClick, this, &TfrmAlteraPrecoItem::Sair);
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    AplicarTema(this);
    ArrumarDialogo(this, rodape);
    // The dimming belongs to the object's lifetime: it starts here and ends in the destructor, not
    // when the dialog hides.
    FFundo = EscurecerFundo();
}

TfrmAlteraPrecoItem::~TfrmAlteraPrecoItem()
{
    ClarearFundo(FFundo);
}

void TfrmAlteraPrecoItem::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Each showing starts locked and without an answer, so nothing is left over from an earlier
    // one.
    fecha = false;
    novo_preco = {};
    const QString texto = FormatarNumero(preco_padrao, 2);
    edtPreco->setText(texto);
    lblPrecoTabela->setText(QString::fromUtf8("Preço de Tabela: R$ ") + texto);
    edtPreco->setFocus();
    edtPreco->selectAll();
}

// LerNovoPreco yields an optional. When it is empty the dialog stays open with the text selected
// for retyping, and novo_preco goes back to zero.
void TfrmAlteraPrecoItem::Concluir()
{
    const auto v = LerNovoPreco(edtPreco->text());
    if (!v) {
        novo_preco = {};
        if (aviso)
            aviso(QStringLiteral("Falta preencher"), QStringLiteral("Informe um preco valido."));
        edtPreco->setFocus();
        edtPreco->selectAll();
        return;
    }
    novo_preco = *v;
    // Set before accept(), so that a close event arriving from here on is let through.
    fecha = true;
    accept();
}

void TfrmAlteraPrecoItem::Sair()
{
    // Drops the typed value, so the caller reads zero, whatever stands in the field.
    novo_preco = {};
    fecha = true;
    reject();
}

void TfrmAlteraPrecoItem::closeEvent(QCloseEvent* e)
{
    // A request to close the window by other means is ignored until Concluir or Sair has set
    // fecha.
    if (!fecha)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void TfrmAlteraPrecoItem::keyPressEvent(QKeyEvent* e)
{
    // Escape must not reach QDialog, which would reject at once and bypass Sair and its flag.
    switch (e->key()) {
    case Qt::Key_Escape:
        btnFechar->Click();
        return;
    case Qt::Key_F10:
        btnConcluir->Click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return; // QDialog would accept without the checks
    default:
        QDialog::keyPressEvent(e);
    }
}

bool TfrmAlteraPrecoItem::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtPreco && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            btnConcluir->Click();
            // Consumed here, so the field does not process the same key again.
            return true;
        }
    }
    // Selecting is put off to the next turn of the event loop; a mouse press that brings the focus
    // would otherwise place the cursor and undo the selection.
    if (o == edtPreco && e->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edtPreco, &QLineEdit::selectAll);
    return QDialog::eventFilter(o, e);
}

Currency PedirNovoPrecoDoItem(const QString& descricao, Currency precoPadrao)
{
    TfrmAlteraPrecoItem f(JanelaPrincipal());
    f.lblProduto->setText(descricao);
    // Must be set before exec(), since showEvent copies it into the field and the label.
    f.preco_padrao = precoPadrao;
    f.exec();
    return f.novo_preco;
}

} // namespace kalvo
