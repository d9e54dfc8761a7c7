/*
 * Runs the dialog that settles one receivable title, keeping the amounts and rules in FBaixa and
 * only moving values between it and the fields. Abrir loads the title and fills the lists, so it
 * comes before any typing or saving. When an amount field is left, Coletar copies the screen into
 * the receipt, the field's rule adjusts it and Mostrar writes the result back. Gravar collects
 * once more, checks, stores, offers the print and closes. Messages and printing go through
 * replaceable callbacks, and Dados->vForm points to the form from its activation on.
 */
#include "people/telas/uFrmBaixaReceber.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "people/telas/uReciboReceber.h"
#include "people/uBaixaReceber.h"
#include "people/uOpcoesReceber.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace kalvo {

namespace {

// Makes an empty, named label for a value; the text comes later, from Abrir or Mostrar.
QLabel* Valor(QWidget* pai, const QString& nome, int x, int y, int largura)
{
    QLabel* l = RotuloReceber(pai, {}, x, y, largura);
    l->setObjectName(nome);
    return l;
}

// Returns the same edit, so it can wrap the creation call. Without a focus policy the field is
// skipped by Tab and by focusNextChild.
QLineEdit* SoLeitura(QLineEdit* e)
{
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

} // namespace

// Dados is dereferenced here, so it has to exist before the form is built. The lists stay empty
// until Abrir. Qt's default focus chain follows the order in which widgets are created, so moving
// a field's creation also changes where Tab and Enter go.
TfrmBaixaReceber::TfrmBaixaReceber(QWidget* pai) : QDialog(pai), FBaixa(std::make_unique<TBaixaReceber>(*Dados))
{
    setObjectName(QStringLiteral("frmBaixaReceber"));
    const TMolduraReceber m = MontarMolduraReceber(this, QStringLiteral("Baixa de Contas a Receber"),
                                                   QStringLiteral("Recebimento de um título: juros, desconto e valor recebido."),
                                                   600, 560);
    Cabecalho = m.Cabecalho;
    QWidget* corpo = m.Corpo;
    RotuloReceber(corpo, QStringLiteral("Título"), 24, 84, 90);
    lblTitulo = Valor(corpo, QStringLiteral("lblTitulo"), 24, 104, 90);
    RotuloReceber(corpo, QStringLiteral("Cliente"), 124, 84, 300);
    lblCliente = Valor(corpo, QStringLiteral("lblCliente"), 124, 104, 330);
    RotuloReceber(corpo, QStringLiteral("Vencimento"), 464, 84, 110);
    lblVencimento = Valor(corpo, QStringLiteral("lblVencimento"), 464, 104, 110);

    RotuloReceber(corpo, QStringLiteral("Plano de Contas"), 24, 138, 260);
    cbPlano = ListaReceber(corpo, QStringLiteral("cbPlano"), 24, 162, 268);
    RotuloReceber(corpo, QStringLiteral("Conta"), 308, 138, 260);
    cbConta = ListaReceber(corpo, QStringLiteral("cbConta"), 308, 162, 268);
    RotuloReceber(corpo, QStringLiteral("Forma de Pagamento"), 24, 208, 260);
    cbForma = ListaReceber(corpo, QStringLiteral("cbForma"), 24, 232, 268);
    RotuloReceber(corpo, QStringLiteral("Recebido Em"), 308, 208, 130);
    edtData = new TCampoData(corpo);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->setGeometry(304, 228, 146, 38);
    RotuloReceber(corpo, QStringLiteral("Nº Cheque"), 466, 208, 110);
    edtCheque = EditReceber(corpo, QStringLiteral("edtCheque"), 466, 232, 110);

    RotuloReceber(corpo, QStringLiteral("Saldo"), 24, 282, 120);
    // The read-only amounts are outputs: Mostrar writes them and Coletar doesn't read them back.
    edtSaldo = SoLeitura(EditMoeda(corpo, QStringLiteral("edtSaldo"), 24, 306, 120));
    RotuloReceber(corpo, QStringLiteral("Juros %"), 164, 282, 90);
    edtPercJuros = EditMoeda(corpo, QStringLiteral("edtPercJuros"), 164, 306, 90);
    RotuloReceber(corpo, QStringLiteral("Juros R$"), 270, 282, 120);
    edtJuros = EditMoeda(corpo, QStringLiteral("edtJuros"), 270, 306, 120);
    lblDiasAtraso = Valor(corpo, QStringLiteral("lblDiasAtraso"), 164, 342, 226);
    RotuloReceber(corpo, QStringLiteral("Saldo c/ Juros"), 424, 282, 152);
    edtSaldoComJuros = SoLeitura(EditMoeda(corpo, QStringLiteral("edtSaldoComJuros"), 424, 306, 152));

    RotuloReceber(corpo, QStringLiteral("Desconto %"), 164, 372, 90);
    edtPercDesconto = EditMoeda(corpo, QStringLiteral("edtPercDesconto"), 164, 396, 90);
    RotuloReceber(corpo, QStringLiteral("Desconto R$"), 270, 372, 120);
    edtDesconto = EditMoeda(corpo, QStringLiteral("edtDesconto"), 270, 396, 120);
    RotuloReceber(corpo, QStringLiteral("Valor à Receber"), 424, 372, 152);
    edtAReceber = SoLeitura(EditMoeda(corpo, QStringLiteral("edtAReceber"), 424, 396, 152));
    RotuloReceber(corpo, QStringLiteral("Valor Recebido"), 424, 440, 152);
    edtRecebido = EditMoeda(corpo, QStringLiteral("edtRecebido"), 424, 464, 152);

    btnSalvar = CriarBotaoFuncao(m.Rodape, QStringLiteral("F5 · Salvar"), QStringLiteral("Grava o recebimento"), fnGravar,
                                 [this] { Gravar(); });
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSair = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Sair"), QStringLiteral("Sai sem gravar"), fnSair,
                               [this] { Sair(); });
    btnSair->setObjectName(QStringLiteral("btnSair"));

    // Each rule runs when its field is left, as the operator expects the other side to follow.
    auto regra = [this](QLineEdit* e, std::function<void()> aplicar) {
        // editingFinished comes from Enter or from losing the focus, not from setText, so the
        // Mostrar call below can't set the rules off again. Coletar goes first so that the rule
        // works on what was just typed. The rule is captured by value because `regra` is gone by
        // the time the signal fires.
        connect(e, &QLineEdit::editingFinished, this, [this, aplicar] {
            Coletar();
            aplicar();
            Mostrar();
        });
    };
    regra(edtPercJuros, [this] { FBaixa->JurosPercDigitado(); });
    regra(edtJuros, [this] { FBaixa->JurosValorDigitado(); });
    regra(edtPercDesconto, [this] { FBaixa->DescontoPercDigitado(); });
    regra(edtDesconto, [this] { FBaixa->DescontoValorDigitado(); });
    // The amount received has no rule of its own: it is only collected and shown again in its
    // money format.
    regra(edtRecebido, [] {});
    // The filter gives these lists their Enter key; see eventFilter.
    for (TCampoLista* l : {cbPlano, cbConta, cbForma})
        l->installEventFilter(this);

    imprimir = [](qint64 recebimento) { MostrarReciboBaixa(recebimento); };
    AplicarTema(this);
    // The darkened background lasts as long as the form object, not just while it is visible: the
    // destructor hands FFundo back.
    FFundo = EscurecerFundo();
}

TfrmBaixaReceber::~TfrmBaixaReceber()
{
    // vForm is cleared only while it still points here, since another window may have taken it
    // over. Leaving it set would keep a pointer to a destroyed form.
    if (Dados && Dados->vForm == this)
        Dados->vForm = nullptr;
    ClarearFundo(FFundo);
}

// AbrirTitulo has to run first, because the receipt and title read below come from it. The lists
// are filled before EscolherCodigo, which needs the items to choose from. The account and payment
// form start from the receipt's values; no plan is chosen here, and the focus starts on that list.
void TfrmBaixaReceber::Abrir(qint64 titulo)
{
    FBaixa->AbrirTitulo(titulo);
    auto& tr = Dados->Transacao();
    EncherLista(cbPlano, PlanosDeCredito(tr));
    EncherLista(cbConta, ContasDeDestino(tr));
    EncherLista(cbForma, FormasDeRecebimento(tr));
    const TRecebimentoDigitado& r = FBaixa->Recebimento();
    EscolherCodigo(cbConta, r.fkConta);
    EscolherCodigo(cbForma, r.fkFormaPgto);
    edtData->SetData(r.data);
    edtCheque->clear();
    const TTituloEmBaixa& t = FBaixa->Titulo();
    lblTitulo->setText(QString::number(t.codigo));
    lblCliente->setText(t.razao);
    lblVencimento->setText(FormatarData(t.vencimento));
    Mostrar();
    cbPlano->setFocus();
}

// Rewrites the receipt's typed values from the screen, all at once. A value changed directly in
// Recebimento() is therefore lost at the next call unless Mostrar has put it on the screen first.
// The instalment amount, valorParcela, is left alone.
void TfrmBaixaReceber::Coletar()
{
    TRecebimentoDigitado& r = FBaixa->Recebimento();
    r.fkPlano = int(CodigoDaLista(cbPlano));
    r.fkConta = int(CodigoDaLista(cbConta));
    r.fkFormaPgto = int(CodigoDaLista(cbForma));
    // An empty date field becomes a null QDate, so the check can tell that no date was given.
    r.data = edtData->Vazio() ? QDate() : edtData->Data();
    r.numeroCheque = edtCheque->text().trimmed();
    r.percJuros = LerPerc(edtPercJuros);
    r.juros = LerMoeda(edtJuros);
    r.percDesconto = LerPerc(edtPercDesconto);
    r.desconto = LerMoeda(edtDesconto);
    r.valorRecebido = LerMoeda(edtRecebido);
}

// The balance with interest, the amount to receive and the days late are asked of FBaixa on each
// call, so they follow the latest receipt without a copy in the form.
void TfrmBaixaReceber::Mostrar()
{
    const TRecebimentoDigitado& r = FBaixa->Recebimento();
    edtSaldo->setText(TextoMoeda(r.valorParcela));
    edtPercJuros->setText(TextoPerc(r.percJuros));
    edtJuros->setText(TextoMoeda(r.juros));
    lblDiasAtraso->setText(TextoDiasDeAtraso(FBaixa->DiasDeAtraso()));
    edtSaldoComJuros->setText(TextoMoeda(FBaixa->SaldoComJuros()));
    edtPercDesconto->setText(TextoPerc(r.percDesconto));
    edtDesconto->setText(TextoMoeda(r.desconto));
    edtAReceber->setText(TextoMoeda(FBaixa->ValorAReceber()));
    edtRecebido->setText(TextoMoeda(r.valorRecebido));
}

void TfrmBaixaReceber::Focar(TFocoBaixa foco)
{
    switch (foco) {
    case TFocoBaixa::Plano: cbPlano->setFocus(); break;
    case TFocoBaixa::FormaPagamento: cbForma->setFocus(); break;
    case TFocoBaixa::Data: edtData->SetFocus(); break;
    case TFocoBaixa::ValorRecebido: edtRecebido->setFocus(); break;
    // A refusal tied to no field leaves the focus where it is.
    case TFocoBaixa::Nenhum: break;
    }
}

void TfrmBaixaReceber::Gravar()
{
    // F5 doesn't move the focus, so the field being typed in may not have been collected yet.
    Coletar();
    if (const auto recusa = FBaixa->Conferir()) {
        if (caixas.aviso)
            caixas.aviso(recusa->titulo, recusa->texto);
        Focar(recusa->foco);
        return;
    }
    // The button comes back only after a failure, since a successful save closes the form.
    // FRecebimento is assigned only if the write returns, so a failed one leaves it as it was.
    btnSalvar->setEnabled(false);
    try {
        FRecebimento = FBaixa->Gravar();
    } catch (std::exception& e) {
        btnSalvar->setEnabled(true);
        // EAbort ends the save without a message. In either case the form stays open with what was
        // typed.
        if (caixas.erro && !dynamic_cast<const EAbort*>(&e))
            caixas.erro(e);
        return;
    }
    if (caixas.confirmar && caixas.confirmar(QStringLiteral("Confirmação"),
                                             QStringLiteral("Baixa de título efetuada com sucesso!\r\nDeseja Imprimir Comprovante?"))
        && imprimir) {
        // The print has its own try, so a failure there is reported and control still reaches
        // accept(): the settlement is already written and must not look refused.
        try {
            imprimir(FRecebimento);
        } catch (std::exception& e) {
            // The receipt is stored; only its print failed.
            Exception x(TextoErroAoBaixar(e));
            if (caixas.erro)
                caixas.erro(x);
        }
    }
    // Reached whether the receipt was printed, declined or failed to print; the caller can then
    // read the stored number from Recebimento().
    accept();
}

void TfrmBaixaReceber::Sair()
{
    // With no confirmation bound, the form closes at once; otherwise only a yes closes it.
    if (!caixas.confirmar
        || caixas.confirmar(QStringLiteral("Confirmação"), QStringLiteral("Tem Certeza de que deseja sair do contas a receber?")))
        reject();
}

void TfrmBaixaReceber::SegundaVia(qint64 aRecebimento) { SegundaViaBaixa(aRecebimento); }

int TfrmBaixaReceber::MarcarSegundaVia(TLayoutRelatorio& aRelatorio, const QDate& aData)
{
    // The qualifier is needed: inside the class the bare name finds this member first, and the
    // call would recurse without end.
    return kalvo::MarcarSegundaVia(aRelatorio, aData);
}

bool TfrmBaixaReceber::event(QEvent* e)
{
    // Registers the form each time its window becomes active, so vForm returns to it after another
    // window had the focus. The event still goes on to QDialog.
    if (e->type() == QEvent::WindowActivate && Dados)
        Dados->vForm = this;
    return QDialog::event(e);
}

bool TfrmBaixaReceber::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        auto* lista = qobject_cast<TCampoLista*>(alvo);
        // Enter moves on only while the list is closed; an open list keeps the key for itself.
        // Returning true consumes it, so neither the list nor the dialog sees the same Enter.
        if (lista && !lista->Aberto() && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmBaixaReceber::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5:
        Gravar();
        return;
    // Esc is taken before QDialog sees it, because the default handling rejects the dialog without
    // asking.
    case Qt::Key_Escape:
        Sair();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace kalvo
