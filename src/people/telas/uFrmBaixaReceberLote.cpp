/*
 * Runs the window that spreads one customer payment over several receivable titles. The
 * constructor builds the fields and wires their events; Abrir then loads the titles and lists, so
 * it has to run before the window is of use. The figures live in FLote, and the boxes are a view
 * of them: Coletar copies the boxes into the batch, a rule of FLote recalculates, and Mostrar
 * writes the result back. Gravar checks, stores, offers the receipt and closes the window.
 */
#include "people/telas/uFrmBaixaReceberLote.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "people/telas/uReciboReceber.h"
#include "people/uBaixaReceber.h"
#include "people/uBaixaReceberLote.h"
#include "people/uOpcoesReceber.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

namespace kalvo {

// The initialiser list dereferences Dados, so the data module must exist before this window is
// created. No title is read here; that waits for Abrir.
TfrmBaixaReceberLote::TfrmBaixaReceberLote(qint64 cliente, QWidget* pai)
    : QDialog(pai), FLote(std::make_unique<TBaixaReceberLote>(*Dados, cliente))
{
    setObjectName(QStringLiteral("frmBaixaReceberLote"));
    const TMolduraReceber m = MontarMolduraReceber(this, QStringLiteral("Baixar Contas a Receber em Lote"),
                                                   QStringLiteral("Um pagamento do cliente repartido pelos títulos marcados."),
                                                   620, 640);
    Cabecalho = m.Cabecalho;
    QWidget* corpo = m.Corpo;
    grdTitulos = new QTableWidget(0, 4, corpo);
    grdTitulos->setObjectName(QStringLiteral("grdTitulos"));
    grdTitulos->setHorizontalHeaderLabels({QStringLiteral("Título"), QStringLiteral("Documento"), QStringLiteral("Vencimento"),
                                           QStringLiteral("Saldo")});
    grdTitulos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without focus the grid is skipped by Tab and takes no keys, so the keyboard stays with the
    // payment fields.
    grdTitulos->setFocusPolicy(Qt::NoFocus);
    grdTitulos->verticalHeader()->hide();
    grdTitulos->horizontalHeader()->setStretchLastSection(true);
    grdTitulos->setFont(FonteDoTema(12));
    grdTitulos->setGeometry(24, 84, 572, 130);
    grdTitulos->setColumnWidth(0, 90);
    grdTitulos->setColumnWidth(1, 200);
    grdTitulos->setColumnWidth(2, 120);

    RotuloReceber(corpo, QStringLiteral("Recebido Em"), 24, 226, 150);
    edtData = new TCampoData(corpo);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->setGeometry(20, 246, 158, 38);
    RotuloReceber(corpo, QStringLiteral("Plano de Contas"), 196, 226, 200);
    cbPlano = ListaReceber(corpo, QStringLiteral("cbPlano"), 196, 250, 400);
    RotuloReceber(corpo, QStringLiteral("Contas"), 24, 296, 260);
    cbConta = ListaReceber(corpo, QStringLiteral("cbConta"), 24, 320, 276);
    RotuloReceber(corpo, QStringLiteral("Forma de Pagamento"), 320, 296, 260);
    cbForma = ListaReceber(corpo, QStringLiteral("cbForma"), 320, 320, 276);

    RotuloReceber(corpo, QStringLiteral("Saldo"), 24, 366, 180);
    edtSaldo = EditMoeda(corpo, QStringLiteral("edtSaldo"), 24, 390, 180);
    RotuloReceber(corpo, QStringLiteral("Juros %"), 220, 366, 90);
    edtJurosPerc = EditMoeda(corpo, QStringLiteral("edtJurosPerc"), 220, 390, 90);
    RotuloReceber(corpo, QStringLiteral("Juros R$"), 326, 366, 110);
    edtJurosValor = EditMoeda(corpo, QStringLiteral("edtJurosValor"), 326, 390, 110);
    RotuloReceber(corpo, QStringLiteral("Saldo com Juros"), 452, 366, 144);
    edtTotalComJuros = EditMoeda(corpo, QStringLiteral("edtTotalComJuros"), 452, 390, 144);
    RotuloReceber(corpo, QStringLiteral("Desconto %"), 220, 436, 90);
    edtDescontoPerc = EditMoeda(corpo, QStringLiteral("edtDescontoPerc"), 220, 460, 90);
    RotuloReceber(corpo, QStringLiteral("Desconto R$"), 326, 436, 110);
    edtDescontoValor = EditMoeda(corpo, QStringLiteral("edtDescontoValor"), 326, 460, 110);
    RotuloReceber(corpo, QStringLiteral("Total à Receber"), 452, 436, 144);
    edtTotalFinal = EditMoeda(corpo, QStringLiteral("edtTotalFinal"), 452, 460, 144);
    RotuloReceber(corpo, QStringLiteral("Total  Recebido"), 452, 506, 144);
    edtTotalRecebido = EditMoeda(corpo, QStringLiteral("edtTotalRecebido"), 452, 530, 144);
    // These three boxes hold results. Coletar does not read them back, so typing in them would
    // have no effect on the batch; read-only and no focus keep the operator out.
    for (QLineEdit* e : {edtSaldo, edtTotalComJuros, edtTotalFinal}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }

    btnSalvar = CriarBotaoFuncao(m.Rodape, QStringLiteral("F5 · Salvar"), QStringLiteral("Grava a baixa dos títulos"), fnGravar,
                                 [this] { Gravar(); });
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSair = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Sair"), QStringLiteral("Sai sem gravar"), fnSair,
                               [this] { reject(); });
    btnSair->setObjectName(QStringLiteral("btnSair"));

    // Ties a box to the batch rule that runs when its editing ends, by Enter or by loss of focus.
    // The order matters: Coletar first, so the rule works on the text now on screen; then the
    // rule; then Mostrar, because a rule may change other figures than the one typed. The rule is
    // captured by value, since this local lambda's parameter is gone when the signal arrives.
    auto regra = [this](QLineEdit* e, std::function<void()> aplicar) {
        connect(e, &QLineEdit::editingFinished, this, [this, aplicar] {
            Coletar();
            aplicar();
            Mostrar();
        });
    };
    regra(edtJurosPerc, [this] { FLote->JurosPercDigitado(); });
    regra(edtJurosValor, [this] { FLote->JurosValorDigitado(); });
    regra(edtDescontoPerc, [this] { FLote->DescontoPercDigitado(); });
    regra(edtDescontoValor, [this] { FLote->DescontoValorDigitado(); });
    regra(edtTotalRecebido, [this] { FLote->DescontoPercDigitado(); });
    // The totals follow every change of the two money fields.
    for (QLineEdit* e : {edtJurosValor, edtDescontoValor})
        connect(e, &QLineEdit::textEdited, this, [this] {
            // textEdited comes from typing and not from setText, so the texts written by Mostrar
            // do not lead back here. Only the totals are rewritten at this point: replacing the
            // text of the box being typed in would throw its cursor to the end. The full rule
            // waits for editingFinished.
            Coletar();
            MostrarTotais();
        });

    // A replaceable default: Gravar calls whatever function is stored here, so a caller can send
    // the receipt elsewhere, or assign an empty function to skip both the printing and its error
    // handling.
    imprimir = [](qint64 lote, qint64 cliente) { MostrarReciboLote(lote, cliente); };
    AplicarTema(this);
    FFundo = EscurecerFundo();
}

TfrmBaixaReceberLote::~TfrmBaixaReceberLote()
{
    // Another window may have registered itself in vForm since this one was last active, so the
    // pointer is cleared only if it still names this window. Left alone, it would dangle after the
    // destructor.
    if (Dados && Dados->vForm == this)
        Dados->vForm = nullptr;
    ClarearFundo(FFundo);
}

// Prepares the window for use. FLote->Abrir comes first because the grid, the date and the figures
// below are all read from what it loads; the lists are filled before the operator can choose from
// them.
void TfrmBaixaReceberLote::Abrir()
{
    FLote->Abrir();
    auto& tr = Dados->Transacao();
    EncherLista(cbPlano, PlanosDeCredito(tr));
    EncherLista(cbConta, ContasDeDestino(tr));
    EncherLista(cbForma, FormasDeRecebimento(tr));
    const auto& titulos = FLote->Titulos();
    // The rows must exist before the cells are set, as QTableWidget ignores setItem for a row
    // outside its range. With no titles this leaves an empty grid and the loop does not run.
    grdTitulos->setRowCount(int(titulos.size()));
    for (int i = 0; i < int(titulos.size()); ++i) {
        const TTituloDoLote& x = titulos[size_t(i)];
        // Places one cell in row i. The table takes ownership of the item, so it is not deleted
        // here; money is aligned to the right.
        auto item = [&](int col, const QString& texto, bool direita = false) {
            auto* it = new QTableWidgetItem(texto);
            if (direita)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdTitulos->setItem(i, col, it);
        };
        item(0, QString::number(x.codigo));
        item(1, x.doc);
        item(2, FormatarData(x.vencimento));
        item(3, TextoMoeda(x.vlRestante), true);
    }
    edtData->SetData(FLote->Lote().data);
    // When the batch fixes the interest, both boxes are locked against typing but still show its
    // figures, and Coletar still reads them.
    const bool fixos = FLote->JurosSomenteLeitura();
    edtJurosPerc->setReadOnly(fixos);
    edtJurosValor->setReadOnly(fixos);
    Mostrar();
    edtData->SetFocus();
}

// Copies the boxes into the batch through a reference, so the rules and Gravar see the values at
// once. The balance is left out because it comes from the batch and is not typed.
void TfrmBaixaReceberLote::Coletar()
{
    TLoteDigitado& l = FLote->Lote();
    // An empty date box becomes an invalid QDate, which is how the batch learns that no date was
    // given.
    l.data = edtData->Vazio() ? QDate() : edtData->Data();
    l.fkPlano = int(CodigoDaLista(cbPlano));
    l.fkConta = int(CodigoDaLista(cbConta));
    l.fkFpg = int(CodigoDaLista(cbForma));
    l.jurosPerc = LerPerc(edtJurosPerc);
    l.jurosValor = LerMoeda(edtJurosValor);
    l.descontoPerc = LerPerc(edtDescontoPerc);
    l.descontoValor = LerMoeda(edtDescontoValor);
    l.totalRecebido = LerMoeda(edtTotalRecebido);
}

void TfrmBaixaReceberLote::MostrarTotais()
{
    const TLoteDigitado& l = FLote->Lote();
    edtTotalComJuros->setText(TextoMoeda(l.TotalComJuros()));
    edtTotalFinal->setText(TextoMoeda(l.TotalFinal()));
}

// Writes the batch's figures back as formatted text. The date and the three lists are not touched,
// so a recalculation leaves those choices as they are.
void TfrmBaixaReceberLote::Mostrar()
{
    const TLoteDigitado& l = FLote->Lote();
    edtSaldo->setText(TextoMoeda(l.saldo));
    edtJurosPerc->setText(TextoPerc(l.jurosPerc));
    edtJurosValor->setText(TextoMoeda(l.jurosValor));
    edtDescontoPerc->setText(TextoPerc(l.descontoPerc));
    edtDescontoValor->setText(TextoMoeda(l.descontoValor));
    edtTotalRecebido->setText(TextoMoeda(l.totalRecebido));
    MostrarTotais();
}

void TfrmBaixaReceberLote::Gravar()
{
    // F5 does not move the focus by itself. Moving it here makes a money box still being edited
    // emit editingFinished, so its rule has run before Coletar and the check below.
    edtData->SetFocus();
    Coletar();
    // A refusal leaves the window open with the typed values intact, and nothing is stored.
    if (const auto recusa = FLote->Conferir()) {
        if (caixas.aviso)
            caixas.aviso(recusa->titulo, recusa->texto);
        return;
    }
    try {
        FGravado = FLote->Gravar();
    } catch (std::exception& e) {
        // EAbort means a silent stop, so it closes no window and shows no message; other errors
        // are shown if a box is installed. Either way FGravado keeps its earlier value, zero when
        // nothing was saved.
        if (caixas.erro && !dynamic_cast<const EAbort*>(&e))
            caixas.erro(e);
        return;
    }
    if (caixas.confirmar && caixas.confirmar(QStringLiteral("Confirmação"),
                                             QStringLiteral("Baixa de título efetuada com sucesso!\r\nDeseja Imprimir Comprovante?"))
        && imprimir) {
        // The batch is already stored at this point. A failure to print is therefore reported by
        // itself and does not stop the accept below, which tells the caller that the save took
        // place.
        try {
            imprimir(FGravado, FLote->Cliente());
        } catch (std::exception& e) {
            Exception x(TextoErroAoBaixar(e));
            if (caixas.erro)
                caixas.erro(x);
        }
    }
    accept();
}

void TfrmBaixaReceberLote::SegundaVia(qint64 aLote, qint64 aCliente) { SegundaViaLote(aLote, aCliente); }

// Records this window in Dados->vForm each time it becomes active, then lets QDialog handle the
// event as usual. The destructor removes the entry.
bool TfrmBaixaReceberLote::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && Dados)
        Dados->vForm = this;
    return QDialog::event(e);
}

void TfrmBaixaReceberLote::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5:
        Gravar();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace kalvo
