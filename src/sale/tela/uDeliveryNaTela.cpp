/*
 * Connects the delivery page's widgets to the customer flow in FCliente, in both directions. Key
 * presses and focus changes of the phone field reach the flow through eventFilter, its pauses
 * through the form's timer, and the list's double click through a connection. The flow answers
 * through the ITelaDoDelivery methods, which read or write the form's controls. A dataset observer
 * refreshes the customer panel and the button's caption when a sale opens. The form and the sale
 * are held by reference, so both must outlive this object, and the destructor takes back what it
 * left on the form.
 */
#include "sale/tela/uDeliveryNaTela.h"

#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "sale/tela/uTelaKalvo.h"
#include "sale/tela/uLigacoesVendaNaTela.h"
#include "sale/uVendaKalvo.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace kalvo {

namespace {

// A blank name gives the bare caption. " Ana " gives "Entregador · Ana", because the name is
// trimmed both for the test and for the text.
QString LegendaDoEntregador(const QString& nome)
{
    return nome.trimmed().isEmpty() ? QStringLiteral("Entregador")
                                    : QString::fromUtf8("Entregador · ") + nome.trimmed();
}

} // namespace

// Each load of a sale shows its customer on the panel, as the record's calculation did.
struct TDeliveryNaTela::Observador : db::ObservadorDados {
    TDeliveryNaTela* dono;
    db::ConjuntoDados* venda;
    Observador(TDeliveryNaTela* d, db::ConjuntoDados* v) : dono(d), venda(v) { venda->observar(this); }
    ~Observador()
    {
        if (venda)
            venda->deixarDeObservar(this);
    }
    void avisar(db::ConjuntoDados&, const db::AvisoDados& aviso) override
    {
        // The dataset can go before this observer does. Forgetting the pointer here keeps the
        // destructor from unregistering on a dead object.
        if (aviso.tipo == db::AvisoDados::Tipo::Destruido) {
            venda = nullptr;
            return;
        }
        // Openings while another page is in front are ignored. An empty sale still refreshes the
        // panel but leaves the button's caption as it was.
        if (aviso.tipo == db::AvisoDados::Tipo::Aberto && dono->AbaDeliveryAtiva()) {
            dono->FCliente->AtualizarPainel();
            if (dono->FBotaoEntregador && !venda->vazio())
                dono->FBotaoEntregador->SetCaption(
                    LegendaDoEntregador(venda->campo(QStringLiteral("VIRTUAL_ENTREGADOR")).comoTexto()));
        }
    }
};

TDeliveryNaTela::TDeliveryNaTela(ITelaKalvo& tela, TVendaKalvo& venda) : FTela(tela), FVenda(venda)
{
    // Must come first: the customer flow is built on the read transaction that this call
    // guarantees.
    Dados->GarantirTransacaoLeitura();
    FCliente = std::make_unique<TClienteDoDelivery>(*this, venda, Dados->TransacaoLeitura());
    QLineEdit* fone = tela.edtFone;
    fone->setMaxLength(11);
    fone->setAlignment(Qt::AlignCenter);
    fone->installEventFilter(this);
    // The timer's tick searches; each change restarts it (the form's own wiring).
    tela.DefinirBuscaDoFone([this](const QString&) { FCliente->timerBuscaFoneTimer(); });

    TGradeBS* lista = tela.DBGridClie;
    lista->DefinirConjunto(&FCliente->qryBuscaFone());
    // The list is picked from the phone field: a click must not leave it.
    lista->setFocusPolicy(Qt::NoFocus);
    // The cursor goes to the clicked row before the choice, since EscolherClienteDaLista takes no
    // row of its own. With an invalid index the move is skipped and the choice still runs.
    connect(lista, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            FCliente->qryBuscaFone().irPara(i.row());
        FCliente->EscolherClienteDaLista();
    });

    // The button exists only when a chooser is connected and the form has a Panel13. Otherwise
    // FBotaoEntregador stays null, which is why its users test it.
    if (LigacoesVendaNaTela().EscolherEntregador) {
        if (QWidget* painel = tela.findChild<QWidget*>(QStringLiteral("Panel13"))) {
            FBotaoEntregador = new TBotaoBS(painel);
            FBotaoEntregador->setObjectName(QStringLiteral("btnEntregador"));
            FBotaoEntregador->SetCor(cbSecondary);
            FBotaoEntregador->SetCaption(LegendaDoEntregador({}));
            FBotaoEntregador->SetHint(QStringLiteral("Escolhe o entregador do pedido"));
            FBotaoEntregador->SetShowHint(true);
            FBotaoEntregador->resize(220, 40);
            FBotaoEntregador->setFocusPolicy(Qt::NoFocus);
            DefinirAlinhamento(FBotaoEntregador, alRight);
            DefinirMargens(FBotaoEntregador, QMargins(8, 22, 0, 30));
            AlinharControles(painel);
            connect(FBotaoEntregador, &TBotaoBS::OnClick, this, &TDeliveryNaTela::btnEntregadorClick);
        }
    }
    // Created last, because a notice from the sale uses FCliente and the button, which must
    // already be in place.
    FObservador = std::make_unique<Observador>(this, &venda.qryVenda());
}

TDeliveryNaTela::~TDeliveryNaTela()
{
    // The form's search callback captured this object and the list shows a dataset owned by
    // FCliente. Both ties, and the observer's, are cut here because FCliente is destroyed after
    // this body ends.
    FTela.DefinirBuscaDoFone({});
    FObservador.reset();
    if (FTela.DBGridClie)
        FTela.DBGridClie->DefinirConjunto(nullptr);
}

void TDeliveryNaTela::btnEntregadorClick()
{
    const auto& escolher = LigacoesVendaNaTela().EscolherEntregador;
    // Without a chooser or a loaded sale the click does nothing. Otherwise the caption takes the
    // name the sale returns, and a blank one brings back the plain "Entregador".
    if (!escolher || FVenda.VendaCarregada() == 0)
        return;
    const QString nome = FVenda.btnEntregadorClick(escolher);
    if (FBotaoEntregador)
        FBotaoEntregador->SetCaption(LegendaDoEntregador(nome));
}

QString TDeliveryNaTela::Fone() const
{
    return FTela.edtFone->text();
}

void TDeliveryNaTela::DefinirFoneSemBusca(const QString& fone)
{
    // Setting the text would emit textChanged and restart the form's search timer. The blocker
    // holds the field's signals until the end of this method.
    const QSignalBlocker sem(FTela.edtFone);
    FTela.edtFone->setText(fone);
}

void TDeliveryNaTela::LimparFone()
{
    // Signals are not blocked here, unlike in DefinirFoneSemBusca: clearing a filled field
    // restarts the search timer.
    FTela.edtFone->clear();
}

void TDeliveryNaTela::MostrarPainel(const TPainelDoCliente& painel)
{
    FTela.edtCliente->setText(painel.cliente);
    if (auto* endereco = FTela.findChild<QLabel*>(QStringLiteral("pnEndereco")))
        endereco->setText(painel.endereco);
}

void TDeliveryNaTela::MostrarListaDeClientes(bool mostrar)
{
    TGradeBS* lista = FTela.DBGridClie;
    if (!mostrar) {
        lista->hide();
        return;
    }
    // Over the items, right under the customer's panel.
    QWidget* pn = FTela.findChild<QWidget*>(QStringLiteral("pnDelivery"));
    // The list starts one pixel row below Panel13 and is 120 to 260 high. With pnDelivery 500 high
    // and y = 150, 500 - 150 - 8 = 342 is cut to 260; at 250 high, 92 is raised to 120. If either
    // panel is missing, the list keeps its old geometry and is still shown.
    QWidget* topo = FTela.findChild<QWidget*>(QStringLiteral("Panel13"));
    if (pn && topo) {
        const int y = topo->geometry().bottom() + 1;
        lista->setGeometry(topo->x() + 8, y, std::max(200, pn->width() - 16),
                           std::max(120, std::min(260, pn->height() - y - 8)));
    }
    lista->show();
    lista->raise();
}

bool TDeliveryNaTela::ListaVisivel() const
{
    return FTela.DBGridClie->isVisible();
}

void TDeliveryNaTela::PararTimer()
{
    FTela.FTimerFone->stop();
}

void TDeliveryNaTela::FocarFone()
{
    QWidget* pn = FTela.findChild<QWidget*>(QStringLiteral("pnDelivery"));
    if (pn && pn->isEnabled() && FTela.edtFone->isEnabled() && FTela.edtFone->isVisible())
        FTela.edtFone->setFocus();
}

void TDeliveryNaTela::FocarProduto()
{
    if (FTela.edtProdutoD->isEnabled())
        FTela.edtProdutoD->setFocus();
}

bool TDeliveryNaTela::AbaDeliveryAtiva() const
{
    return FTela.PaginaAtiva() == TPaginaVenda::Delivery;
}

void TDeliveryNaTela::MostrarAviso(const QString& titulo, const QString& texto)
{
    FTela.MostrarAviso(titulo, texto);
}

void TDeliveryNaTela::Repintar()
{
    // Lets pending paints through in the middle of a step while keys and clicks wait, so the
    // operator cannot start another action inside this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TDeliveryNaTela::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo != FTela.edtFone)
        return QObject::eventFilter(alvo, e);
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // The customer flow sees each key first, and what it consumes never reaches the Enter
        // handling or the character filter below.
        if (FCliente->edtFoneKeyDown(k->key()))
            return true;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            FCliente->Enter();
            return true;
        }
        // Editing keys and chords pass; of the characters only the phone's.
        const QString t = k->text();
        // Control characters such as Backspace are not printable, and Ctrl or Alt chords are
        // exempt. Any other printable character that CaractereDoFoneAceito refuses is swallowed
        // here.
        if (!t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            && !CaractereDoFoneAceito(t.at(0)))
            return true;
        return false;
    }
    if (e->type() == QEvent::FocusOut) {
        // Leaving the field for another control, not the window losing the focus to a pop-up.
        const auto motivo = static_cast<QFocusEvent*>(e)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
            FCliente->edtFoneExit();
    }
    return QObject::eventFilter(alvo, e);
}

} // namespace kalvo
