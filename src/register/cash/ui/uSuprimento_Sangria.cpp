/*
 * Gathers one cash withdrawal or supply in a modal form, hands it to GravarLancamento and offers a
 * receipt once it is recorded. The constructor builds the controls without knowing the kind; vTipo
 * must be set before the form is shown, since showEvent picks the titles, colour, accounts and
 * starting values from it. Gravar works on a snapshot taken by Lancamento, and a refusal, a denied
 * authorisation or an error leaves the dialog open. Messages, questions and authorisation go
 * through replaceable callbacks. While active, the form registers itself in Dados->vForm, and the
 * destructor withdraws it.
 */
#include "register/cash/ui/uSuprimento_Sangria.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "register/audit/ui/uSupervisor.h"
#include "register/cash/ui/uFormDoCaixa.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace kalvo {

namespace {

const QString kSuprimentoPadrao = QStringLiteral("SUPRIMENTO DE CAIXA");

} // namespace

TFrmSuprimento_Sangria::TFrmSuprimento_Sangria(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("FrmSuprimento_Sangria"));
    setWindowTitle(QStringLiteral("Sangria / Suprimento"));
    const TMolduraDoCaixa m = MontarMolduraDoCaixa(this, QStringLiteral("Sangria / Suprimento"),
                                                   QString::fromUtf8("Lança a retirada ou o suprimento de dinheiro do caixa."),
                                                   480, 470);
    Cabecalho = m.Cabecalho;

    RotuloDoCaixa(this, QString::fromUtf8("Histórico"), 24, 96, 300);
    edtHistorico = EditDoCaixa(this, QStringLiteral("DBEditEh2"), 24, 122, 432);
    edtHistorico->setMaxLength(50);
    // textEdited fires for typing only, so the setText inside cannot call this again. setText
    // moves the cursor to the end, so its position is saved and put back; otherwise a letter typed
    // in mid-text would throw the operator to the end.
    connect(edtHistorico, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int p = edtHistorico->cursorPosition();
        edtHistorico->setText(t.toUpper());
        edtHistorico->setCursorPosition(p);
    });
    RotuloDoCaixa(this, QStringLiteral("Valor"), 24, 170, 300);
    edtValor = EditDoCaixa(this, QStringLiteral("DBEditEh1"), 24, 196, 432);
    edtValor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RotuloDoCaixa(this, QStringLiteral("Tipo de Contas"), 24, 244, 300);
    cbPlano = new TCampoLista(this);
    cbPlano->setObjectName(QStringLiteral("DBLookupCombobox1"));
    cbPlano->setGeometry(20, 268, 440, 42);
    lblDestino = RotuloDoCaixa(this, QString::fromUtf8("Destino do Lançamento"), 24, 318, 300);
    cbTipo = new TCampoLista(this);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    cbTipo->setGeometry(20, 342, 440, 42);
    cbTipo->SetItens({QStringLiteral("SANGRIA P/ CAIXA GERAL"), QStringLiteral("RETIRADA DE DINHEIRO")});
    cbTipo->SetItemIndex(0);

    btnGravar = CriarBotaoFuncao(m.Rodape, QString::fromUtf8("F10 · Gravar"), QStringLiteral("Grava o lançamento"),
                                 fnGravar, [this] { Gravar(); });
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnCancelar = CriarBotaoFuncao(m.Rodape, QString::fromUtf8("ESC · Cancelar"),
                                   QStringLiteral("Sai sem gravar"), fnCancelar, [this] { reject(); });
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    confirmar = [](const QString& t, const QString& x) { return Confirmar(t, x); };
    autorizar = [](const QString& motivo) { return TFrmSupervisor::Autorizar(motivo); };
    // The handler is looked up when the error happens, so one installed after the form was built
    // is still used; without one a plain error box appears.
    erro = [](std::exception& e) {
        if (auto& tratador = TratadorDeExcecaoDaAplicacao())
            tratador(e);
        else
            MostrarErro(QStringLiteral("Erro"), MensagemDaExcecao(e));
    };
    AplicarTema(this);
    FFundo = EscurecerFundo();
}

TFrmSuprimento_Sangria::~TFrmSuprimento_Sangria()
{
    // Another window may have put itself in vForm since, so the pointer is cleared only while it
    // is still this form; left alone it would dangle after the destruction.
    if (Dados && Dados->vForm == this)
        Dados->vForm = nullptr;
    ClarearFundo(FFundo);
}

void TFrmSuprimento_Sangria::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    const bool s = Sangria();
    lblDestino->setVisible(s);
    cbTipo->setVisible(s);
    const QString titulo = s ? QStringLiteral("Sangria") : QStringLiteral("Suprimento");
    setWindowTitle(titulo);
    Cabecalho->SetTitulo(s ? QStringLiteral("Sangria / Retirada") : titulo);
    Cabecalho->SetSubtitulo(s ? QStringLiteral("Retirada de dinheiro do caixa.")
                              : QStringLiteral("Entrada de dinheiro no caixa."));
    PintarEdit(edtValor, s ? CorHex(0xDC3545) : CorHex(0x198754));
    // The kind is known only now: its own accounts.
    FPlanos = Dados ? PlanosDeContas(s) : std::vector<TPlanoDeContas>{};
    cbPlano->SetItens({});
    for (const TPlanoDeContas& p : FPlanos)
        cbPlano->AdicionarItem(p.Descricao, p.Codigo);
    cbPlano->SetItemIndex(-1);
    // A new row each showing: nothing typed before survives.
    edtHistorico->setText(s ? QString() : kSuprimentoPadrao);
    edtValor->setText(QStringLiteral("0,00"));
    edtHistorico->setFocus();
}

TLancamentoDeCaixa TFrmSuprimento_Sangria::Lancamento() const
{
    TLancamentoDeCaixa l;
    l.Sangria = Sangria();
    l.AutorizadoPor = vAutorizadoPor;
    l.Historico = edtHistorico->text();
    // Text that does not parse as a Brazilian-format number becomes zero, not an error, so "abc"
    // and "0,00" reach GravarLancamento alike.
    l.Valor = TentarLerValorBR(edtValor->text().trimmed()).value_or(Currency());
    const QVariant p = cbPlano->DadoDoItem(cbPlano->ItemIndex());
    l.Plano = p.isValid() ? p.toInt() : 0;
    // Also read for a supply, where the list is hidden; an index other than 1 counts as the
    // general cash.
    l.Destino = cbTipo->ItemIndex() == 1 ? TDestinoSangria::Retirada : TDestinoSangria::CaixaGeral;
    return l;
}

void TFrmSuprimento_Sangria::Gravar()
{
    edtHistorico->setFocus();
    const TLancamentoDeCaixa l = Lancamento();
    try {
        // Three results are told apart below: a refusal brings its own title and text, no refusal
        // and no record means authorisation was denied, and otherwise the record is kept for the
        // receipt.
        const TResultadoLancamento r = GravarLancamento(l, autorizar);
        if (r.Recusa) {
            if (aviso)
                aviso(r.Recusa->Titulo, r.Recusa->Texto);
            return;
        }
        if (!r.Gravado)
            return; // the supervisor did not authorise: the form stays as it was
        FGravado = r.Gravado;
    } catch (std::exception& x) {
        // EAbort is the silent exception: it ends the attempt without a message, but the form
        // still stays open.
        if (erro && !dynamic_cast<const EAbort*>(&x))
            erro(x);
        return;
    }
    // The entry is already recorded here, so answering no skips only the paper. The snapshot that
    // was recorded is printed, not a fresh reading of the fields.
    if (confirmar && confirmar(QString::fromUtf8("Confirmação"), QStringLiteral("Deseja imprimir comprovante?")))
        ImprimirComprovante(l, *FGravado);
    accept();
}

bool TFrmSuprimento_Sangria::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && Dados)
        Dados->vForm = this;
    return QDialog::event(e);
}

void TFrmSuprimento_Sangria::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F10:
        Gravar();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    // Enter walks to the next field instead of pressing a default button as QDialog would;
    // recording is left to F10 or the button.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void MostrarSuprimentoSangria(const QString& tipo, QWidget* pai)
{
    TFrmSuprimento_Sangria f(pai ? pai : JanelaPrincipal());
    f.vTipo = tipo;
    f.exec();
}

} // namespace kalvo
