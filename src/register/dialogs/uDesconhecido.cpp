/*
 * Runs a modal dialog for a discount on one item, with a percent field and an amount field kept in
 * step. Typing in either one calls Sincronizar, which has SincronizarDesconto work out the other
 * field, the final price and the limit notice. PedirDescontoDoItem sets the price and the limit
 * before exec() and afterwards parses the amount field, which is where the answer lives. Aplicar
 * and Sair set fecha, which unlocks closeEvent and also silences the check made when the percent
 * field loses the focus.
 */
#include "register/dialogs/uDesconhecido.h"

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

Tfrmdesconhecido::Tfrmdesconhecido(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("frmdesconhecido"));
    setWindowTitle(QStringLiteral("Desconto no item"));
    setFixedSize(440, 336);
    VestirDialogo(this);
    TRodapeBS* rodape = RodapeDoDialogo(this);
    btnConcluir = BotaoDoRodape(rodape, "btnConcluir", QString::fromUtf8("F10 · Aplicar"), cbSuccess,
                                QStringLiteral("Aplica o desconto neste item"));
    btnFechar = BotaoDoRodape(rodape, "btnFechar", QString::fromUtf8("ESC · Sair"), cbSecondary,
                              QString::fromUtf8("Fecha sem mexer no preço"));
    btnFechar->SetFuncao(fnSair);
    TPainelBS* cartao = CartaoDoDialogo(this);
    auto* titulo = RotuloDoDialogo(cartao, QStringLiteral("DESCONTO NO ITEM"), QRect(16, 10, 380, 20), 12, true);
    titulo->setObjectName(QStringLiteral("lblTituloDesconto"));
    lblProduto = RotuloDoDialogo(cartao, QString(), QRect(16, 32, 380, 38), 14, true);
    lblProduto->setObjectName(QStringLiteral("lblProduto"));
    lblProduto->setWordWrap(true);
    rotPrecoAtual = RotuloDoDialogo(cartao, QString(), QRect(16, 72, 380, 18));
    rotPrecoAtual->setObjectName(QStringLiteral("rotPrecoAtual"));
    RotuloDoDialogo(cartao, QStringLiteral("Percentual %"), QRect(16, 96, 180, 18));
    RotuloDoDialogo(cartao, QStringLiteral("Valor R$"), QRect(216, 96, 180, 18));
    edtpercen = new QLineEdit(QStringLiteral("0,00"), cartao);
    edtpercen->setObjectName(QStringLiteral("edtpercen"));
    edtpercen->setGeometry(16, 116, 180, 34);
    edtPreco = new QLineEdit(QStringLiteral("0,00"), cartao);
    edtPreco->setObjectName(QStringLiteral("edtPreco"));
    edtPreco->setGeometry(216, 116, 180, 34);
    for (QLineEdit* e : {edtpercen, edtPreco}) {
        e->setFont(FonteDoTema(16, true));
        e->setAlignment(Qt::AlignCenter);
        // Both fields share one filter, which handles Enter, restricts the typed characters and
        // reacts to focus changes.
        e->installEventFilter(this);
    }
    RotuloDoDialogo(cartao, QString::fromUtf8("Preço com desconto"), QRect(16, 158, 180, 22));
    rotPrecoFinal = RotuloDoDialogo(cartao, QString(), QRect(216, 156, 180, 24), 16, true);
    rotPrecoFinal->setObjectName(QStringLiteral("rotPrecoFinal"));
    rotPrecoFinal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rotAvisoLimite = RotuloDoDialogo(cartao, QString(), QRect(16, 182, 380, 18), 11, true);
    rotAvisoLimite->setObjectName(QStringLiteral("rotAvisoLimite"));
    QPalette pal = rotAvisoLimite->palette();
    pal.setColor(QPalette::WindowText, CorDaPaleta(cbDanger));
    rotAvisoLimite->setPalette(pal);
    // The argument names the source: true means the percent was edited and the amount must follow,
    // false the reverse.
    connect(edtpercen, &QLineEdit::textChanged, this, [this] { Sincronizar(true); });
    connect(edtPreco, &QLineEdit::textChanged, this, [this] { Sincronizar(false); });
    connect(btnConcluir, &TBotaoBS::OnClick, this, &Tfrmdesconhecido::Aplicar);
    connect(btnFechar, &TBotaoBS::OnClick, this, &Tfrmdesconhecido::Sair);
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    AplicarTema(this);
    ArrumarDialogo(this, rodape);
    FFundo = EscurecerFundo();
}

Tfrmdesconhecido::~Tfrmdesconhecido()
{
    ClarearFundo(FFundo);
}

// Writes only the field opposite to the one being edited, so the typed text and its cursor stay
// untouched. The labels are refreshed whichever field was the source.
void Tfrmdesconhecido::Sincronizar(bool doPercentual)
{
    // The field written below would echo back here.
    if (FSincronizando)
        return;
    FSincronizando = true;
    // Resets the flag on every way out, also if a call below throws; a flag left on would stop the
    // fields from following each other.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{FSincronizando};
    const TSincroniaDoDesconto s =
        SincronizarDesconto(preco_atual, limite_percentual,
                            doPercentual ? TCampoDoDesconto::Percentual : TCampoDoDesconto::Valor,
                            doPercentual ? edtpercen->text() : edtPreco->text());
    if (doPercentual)
        edtPreco->setText(s.Valor);
    else
        edtpercen->setText(s.Percentual);
    rotPrecoFinal->setText(s.PrecoFinal);
    rotPrecoAtual->setText(s.PrecoAtual);
    rotAvisoLimite->setText(s.Aviso);
}

void Tfrmdesconhecido::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    fecha = false;
    // Fills the price labels from the percent field. The constructor is too early for this,
    // because preco_atual and limite_percentual are assigned after it.
    Sincronizar(true);
    edtpercen->setFocus();
    edtpercen->selectAll();
}

void Tfrmdesconhecido::Aplicar()
{
    // Goes before accept(): the focus leaving the percent field as the dialog hides must not raise
    // the 100% warning.
    fecha = true;
    accept();
}

void Tfrmdesconhecido::Sair()
{
    FSincronizando = true; // the amount is the answer: no echo into the percent
    edtPreco->setText(QStringLiteral("0,00"));
    // Released again by hand, so that a later showing can synchronise the fields.
    FSincronizando = false;
    fecha = true;
    reject();
}

void Tfrmdesconhecido::closeEvent(QCloseEvent* e)
{
    // Until Aplicar or Sair has run, a request to close the window is ignored.
    if (!fecha)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void Tfrmdesconhecido::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        // Handled here because QDialog's own Escape would reject without putting the amount back
        // to zero.
        Sair();
        return;
    case Qt::Key_F10:
        Aplicar();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Swallowed, so that QDialog does not press a default button; Enter has a meaning only
        // inside the two fields, through eventFilter.
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool Tfrmdesconhecido::eventFilter(QObject* o, QEvent* e)
{
    if (o != edtpercen && o != edtPreco)
        return QDialog::eventFilter(o, e);
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter walks through the form: from the percent to the amount, and from the amount to
            // applying.
            if (o == edtpercen)
                edtPreco->setFocus();
            else
                Aplicar();
            return true;
        }
        // Digits and the comma only; keys without text (arrows, Backspace) pass.
        const QString t = k->text();
        // "5" and "," pass, while "a" and "." are swallowed. Backspace may carry a control
        // character as its text and is let through by that, while Escape is recognised by its key
        // code so that it can reach keyPressEvent.
        if (!t.isEmpty() && t != u"\b" && !(t.size() == 1 && (t[0].isDigit() || t[0] == u',')) &&
            k->key() != Qt::Key_Escape)
            return true;
    }
    if (o == edtpercen && e->type() == QEvent::FocusOut) {
        const auto f = static_cast<QFocusEvent*>(e);
        // Only a move inside the dialog: not the window losing the focus.
        if (f->reason() != Qt::ActiveWindowFocusReason && f->reason() != Qt::PopupFocusReason && !fecha) {
            // Text that cannot be read counts as 0 and raises no warning. Exactly 100 is accepted;
            // 100,01 is not.
            if (TentarLerNumeroBR(edtpercen->text().trimmed()).value_or(0) > 100) {
                if (aviso)
                    aviso(QString::fromUtf8("Atenção"), QString::fromUtf8("O desconto não pode passar de 100%."));
                // Waits until the focus change in progress has finished before taking the focus
                // back to the percent field.
                QTimer::singleShot(0, edtpercen, [this] { edtpercen->setFocus(); });
            } else {
                // Recomputes the amount from the percent on leaving the field.
                Sincronizar(true);
            }
        }
    }
    if (o == edtPreco && e->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edtPreco, &QLineEdit::selectAll);
    return QDialog::eventFilter(o, e);
}

Currency PedirDescontoDoItem(const QString& descricao, Currency precoAtual, double limitePercentual)
{
    Tfrmdesconhecido f(JanelaPrincipal());
    f.lblProduto->setText(descricao);
    // The price and the limit must be in place before exec(), because showEvent computes the first
    // labels from them.
    f.preco_atual = precoAtual;
    f.limite_percentual = limitePercentual;
    f.exec();
    // The result of exec() is not needed: Sair has already written "0,00" into this field.
    return LerValorDoDesconto(f.edtPreco->text());
}

} // namespace kalvo
