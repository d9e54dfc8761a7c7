/*
 * Gathers a free account and the opening float, and leaves the opening itself to
 * AbrirCaixaDoOperador. FContas holds the accounts as last read, fills the list, and goes back
 * with the attempt. A refusal keeps the form open, with the focus on what has to change; success
 * sets FAberto, which is what MostrarAberturaDoCaixa returns. AbrirCaixa does nothing unless
 * Dados->tela already names the sale screen, so that must be set before the form runs.
 */
#include "register/cash/ui/uAbreCaixa.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "register/cash/ui/uFormDoCaixa.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace kalvo {

namespace {

// Written to Dados->tela by MostrarAberturaDoCaixa and compared by AbrirCaixa; if the two
// differed, F10 would silently do nothing.
const QString kTelaDaVenda = QStringLiteral("KALVO");

} // namespace

// Backspace, Tab, Enter and Esc can arrive as key text too, so they are listed or the filter would
// swallow them. The point is refused: 1500,50 can be typed, 1.500,50 cannot.
bool TeclaDoFundoDeTroco(QChar c)
{
    return c.isDigit() || c == u',' || c == u'\b' || c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(27);
}

TfrmAbreCaixa::TfrmAbreCaixa(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("frmAbreCaixa"));
    const QString titulo = QStringLiteral("Abertura do Caixa");
    setWindowTitle(titulo);
    const TMolduraDoCaixa m =
        MontarMolduraDoCaixa(this, titulo, QString::fromUtf8("Informe o valor em dinheiro com que o caixa começa o dia."),
                             440, 340);
    Cabecalho = m.Cabecalho;

    RotuloDoCaixa(this, QStringLiteral("Caixa"), 24, 96, 300);
    cbCaixa = new TCampoLista(this);
    cbCaixa->setObjectName(QStringLiteral("cbCaixa"));
    cbCaixa->setGeometry(20, 120, 400, 42);
    RotuloDoCaixa(this, QStringLiteral("Fundo de troco R$"), 24, 176, 300);
    edtValor = EditDoCaixa(this, QStringLiteral("edtValor"), 24, 204, 392);
    edtValor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtValor->setText(QStringLiteral("0,00"));
    // The edit gets its keys before the form does, so both the character check and the form's keys
    // need this filter.
    edtValor->installEventFilter(this);
    cbCaixa->SetFocoSeguinte(edtValor);

    btnAbrir = CriarBotaoFuncao(m.Rodape, QString::fromUtf8("F10 · Abrir"), QStringLiteral("Abre o caixa escolhido"),
                                fnGravar, [this] { AbrirCaixa(); });
    btnAbrir->setObjectName(QStringLiteral("btnAbrir"));
    btnCancelar = CriarBotaoFuncao(m.Rodape, QString::fromUtf8("ESC · Sair"), QStringLiteral("Sai sem abrir o caixa"),
                                   fnSair, [this] { Sair(); });
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    // The boxes are replaceable members and are tested before use; with an empty confirmar, Sair
    // leaves without asking.
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    confirmar = [](const QString& t, const QString& x) { return Confirmar(t, x); };
    erro = [](std::exception& e) {
        if (auto& tratador = TratadorDeExcecaoDaAplicacao())
            tratador(e);
        else
            MostrarErro(QStringLiteral("Erro"), MensagemDaExcecao(e));
    };
    AplicarTema(this);
    FFundo = EscurecerFundo();
    CarregarContas();
}

TfrmAbreCaixa::~TfrmAbreCaixa()
{
    // Cleared only while it still points here: another form may have taken it since, and leaving
    // this address would dangle.
    if (Dados && Dados->vForm == this)
        Dados->vForm = nullptr;
    ClarearFundo(FFundo);
}

// Each item carries the account's code as its data, which ContaEscolhida reads back. An empty list
// disables btnAbrir, and that blocks F10 as well.
void TfrmAbreCaixa::CarregarContas()
{
    FContas = Dados ? ContasLivres() : std::vector<TContaLivre>{};
    const bool vazia = FContas.empty();
    cbCaixa->SetItens({});
    for (const TContaLivre& c : FContas)
        cbCaixa->AdicionarItem(c.Descricao, c.Codigo);
    // The index refers to FContas and fits the list because the items were added in the same
    // order.
    cbCaixa->SetItemIndex(IndiceDaContaPreferida(FContas));
    btnAbrir->setEnabled(!vazia);
}

int TfrmAbreCaixa::ContaEscolhida() const
{
    const QVariant v = cbCaixa->DadoDoItem(cbCaixa->ItemIndex());
    return v.isValid() ? v.toInt() : 0;
}

void TfrmAbreCaixa::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Accounts may have been taken since the constructor read them, so the list is read again
    // before the warning is decided.
    CarregarContas();
    cbCaixa->setFocus();
    if (FContas.empty() && aviso)
        aviso(QString::fromUtf8("Atenção"), MotivoSemContaLivre(Dados ? ContasEmUso() : std::vector<TContaEmUso>{}));
}

void TfrmAbreCaixa::AbrirCaixa()
{
    // F10 arrives from the keyboard even when the button is disabled, hence the check here.
    if (!btnAbrir->isEnabled() || !Dados || Dados->tela != kTelaDaVenda)
        return;
    // A blank field counts as a float of zero.
    if (edtValor->text().trimmed().isEmpty())
        edtValor->setText(QStringLiteral("0"));
    try {
        const auto recusa = AbrirCaixaDoOperador(ContaEscolhida(), edtValor->text(), FContas);
        if (!recusa) {
            FAberto = true;
            accept();
            return;
        }
        // CarregarContas preselects an account; clearing that makes the operator choose again, so
        // a second F10 cannot open one nobody picked.
        if (recusa->RecarregarLista) {
            CarregarContas();
            cbCaixa->SetItemIndex(-1);
        }
        if (aviso)
            aviso(recusa->Titulo, recusa->Texto);
        if (recusa->RecarregarLista || ContaEscolhida() == 0)
            cbCaixa->setFocus();
        else
            edtValor->setFocus();
    } catch (std::exception& x) {
        // Logged by the opening; the form stays open with what was typed.
        if (erro && !dynamic_cast<const EAbort*>(&x))
            erro(x);
    }
}

void TfrmAbreCaixa::Sair()
{
    if (!confirmar || confirmar(QString::fromUtf8("Confirmação"), QStringLiteral("Deseja Sair da Tela?")))
        reject();
}

bool TfrmAbreCaixa::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && Dados)
        Dados->vForm = this;
    return QDialog::event(e);
}

// Handled here so that QDialog does not apply its own defaults: Esc would close without asking and
// Enter could press a default button.
void TfrmAbreCaixa::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F10:
        AbrirCaixa();
        return;
    case Qt::Key_Escape:
        Sair();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool TfrmAbreCaixa::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtValor && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape ||
            k->key() == Qt::Key_F10) {
            // Returning true ends the event here; if it went on, F10 could reach the form a second
            // time and run the opening twice.
            keyPressEvent(k);
            return true;
        }
        // Keys without text, such as the arrows, pass through.
        if (!k->text().isEmpty() && !TeclaDoFundoDeTroco(k->text().front()))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

bool MostrarAberturaDoCaixa(QWidget* pai)
{
    if (Dados)
        Dados->tela = kTelaDaVenda;
    TfrmAbreCaixa f(pai ? pai : JanelaPrincipal());
    f.exec();
    return f.Aberto();
}

} // namespace kalvo
