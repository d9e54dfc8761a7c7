/*
 * Drives a two-page payment dialog over one open sale: page 0 takes the payments and the sale's
 * adjustments, page 1 offers the ways to issue or finish it. AbrirVenda must come before Executar,
 * because showing the dialog runs FormShow, which reads the sale and fills the widgets. Edits
 * reach the sale as fields lose focus, through the event filter and SairDoCampo, while keys go to
 * the actions of the current page. The outcome object is built at its first use and talks back
 * through callbacks. Ways out meet in PodeFechar, steered by FFinalizou, FSaindo and the window
 * title.
 */
#include "checkout/tela/uFechaVendaTela.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "checkout/cfe/uEmissaoCFe.h"
#include "checkout/nfce/uLigacaoFiscalNFCe.h"
#include "checkout/tela/uDesfechoDaVenda.h"
#include "checkout/tela/uRegrasDaTelaDePagamento.h"
#include "checkout/telas/uContaDeposito.h"
#include "checkout/telas/uEstoque_FI_Insuficiente.h"
#include "checkout/telas/uVendaPagar.h"
#include "checkout/telas/uVinculaPagamento.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "fiscal/uDmNFe.h"
#include "log/uLogOperacao.h"
#include "sat/modulo/uDMSat.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/theme/grid/uRodapeKalvo.h"
#include "shell/theme/grid/uTemaKalvo.h"
#include "shell/uDialogo.h"
#include "shell/uNoHandler.h"
#include "shell/uRelatorioExcecao.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Fechamento");
// Besides being shown, this text is a state marker: PodeFechar compares the window title with it
// to tell whether the outcome page has been opened.
const QString kTitulo = QStringLiteral("Forma de Pagamento");

QString Ponto(Currency v)
{
    return v.ToStringPonto(2);
}

} // namespace

// Uses new directly because the constructor is protected and std::make_unique could not reach it.
// The exception is raised again after logging, so a caller never receives a half-built screen.
std::unique_ptr<TfrmFechaVenda> TfrmFechaVenda::Criar(QWidget* pai)
{
    try {
        // Must stay in scope during the construction below, since its lifetime marks which screen
        // is being built.
        TMontandoTela montando(kTitulo);
        return std::unique_ptr<TfrmFechaVenda>(new TfrmFechaVenda(pai));
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("montagem da tela de pagamento"),
                QStringLiteral("%1: %2").arg(NomeDaClasse(e), MensagemDaExcecao(e)));
        throw;
    }
}

TfrmFechaVenda::TfrmFechaVenda(QWidget* pai) : QDialog(pai)
{
    // VestirTela has to come before AplicarModo: the widget pointers start null and AplicarModo
    // dereferences them without checking.
    setWindowTitle(kTitulo);
    VestirTela();
    AplicarModo();
}

// Defined here rather than in the header, where the types held by the unique_ptr members are only
// forward declared and could not be deleted.
TfrmFechaVenda::~TfrmFechaVenda() = default;

void TfrmFechaVenda::AbrirVenda(qint64 venda)
{
    // The outcome goes first because it was built over the old FLogica, which is replaced two
    // lines below. Dropping it also makes Desfecho() build a new one for the new sale code.
    FDesfecho.reset();
    FSaindo = false;
    FLogica = std::make_unique<TFechaVenda>(*this, venda);
    // A fresh logic object knows nothing of an earlier PrepararTela, so the mode kept by the
    // screen is handed over here.
    FLogica->FComPagamento = FComPagamento;
    FLogica->FPodeEditar = FPodeEditar;
    AtualizarSubtitulo();
    MostrarTotais();
}

// May run before or after AbrirVenda: the flags stay in the screen, and the logic gets them now if
// it exists or from AbrirVenda later.
void TfrmFechaVenda::PrepararTela(bool aComPagamento, bool aPodeEditar)
{
    FComPagamento = aComPagamento;
    FPodeEditar = aPodeEditar;
    if (FLogica) {
        FLogica->FComPagamento = aComPagamento;
        FLogica->FPodeEditar = aPodeEditar;
    }
    AplicarModo();
}

// Derives visibility and enabling from the two mode flags and can be repeated at will. FormShow
// calls it again because the panels it depends on may have changed by then.
void TfrmFechaVenda::AplicarModo()
{
    FPainelGrade->setVisible(FComPagamento);
    FCampoValor->setVisible(FComPagamento);
    if (!FComPagamento)
        FBarraCedulas->hide();
    FPainelCentral->setEnabled(FPodeEditar);
    FCartaoResumo->setEnabled(FPodeEditar);
    FCartaoExtra->setEnabled(FPodeEditar);
    // isHidden() asks only whether the panel itself was hidden, so the answer holds even before
    // the dialog is shown. isVisible() would be false then and would hide the button for good
    // until the next call.
    FBtDesconto->setVisible(!FPnDesconto->isHidden() && FPodeEditar);
    FBtAcrescimo->setVisible(!FPnAcrescimo->isHidden() && FPodeEditar);
    ArrumarBotoesRodape();
    ArrumarResumo();
    AtualizarCedulas();
}

void TfrmFechaVenda::Executar()
{
    exec();
}

void TfrmFechaVenda::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, such as restoring a minimised window.
    // Loading again there would reset the opening values of a sale already being paid.
    if (!e->spontaneous())
        FormShow();
}

void TfrmFechaVenda::FormShow()
{
    // Without AbrirVenda there is no sale to load, and the screen opens with its widgets as they
    // were built.
    if (!FLogica)
        return;
    TFechaVenda& l = *FLogica;
    {
        const auto& v = l.Venda();
        LogPasso(kArea, QStringLiteral("tela de pagamento aberta"),
                 QStringLiteral("venda %1 | subtotal %2 | desconto %3 | total %4 | cliente %5")
                     .arg(v.Codigo)
                     .arg(Ponto(v.Subtotal), Ponto(v.Desconto), Ponto(v.Total))
                     .arg(v.IdCliente));
    }
    // The order matters: the opening discount and percentage are recorded only after the nulls,
    // the subtotal and the items' discount have been settled, so they describe the sale as this
    // screen starts with it.
    l.ZerarNulosDaVenda();
    l.AcertarSubtotal();
    l.TrazerDescontoDosItens();
    l.FValorDescontoInicial = l.Venda().Desconto;
    l.FPercentualInicial = l.Venda().Percentual;
    FFinalizou = false;
    // Snapshot for the MudouEstoque callback in Desfecho(), which reads the stock again and
    // compares it with this text. Taken later, it could miss a change made while the screen was
    // open.
    FEstoqueAoAbrir = EstoqueDosItens(Dados->Transacao(), l.Venda().Codigo);
    l.CadastraFPG();
    l.RefazerPagamentos();
    MontarCartoes();
    AtualizarSubtitulo();
    // A quote's or a service order's discount is the document's own.
    FPnDesconto->setEnabled(l.Venda().SemOrigem());
    FPnDivisao->setVisible(FOpcoes->MostraRateio);
    if (FOpcoes->MostraRateio)
        l.RecalcularTotal();
    l.AcertarTabelaDoCliente();
    // Runs after the panels and cards are settled, because the footer buttons follow the panels'
    // hidden state. FocarValor comes last since it only acts on a visible, enabled field.
    AplicarModo();
    MostrarTotais();
    FocarValor();
}

bool TfrmFechaVenda::NoDesfecho() const
{
    // Page 0 is the payment page and page 1 the outcome; the setCurrentIndex calls in this class
    // rely on the same two numbers.
    return FPaginas->currentIndex() == 1;
}

bool TfrmFechaVenda::vFinalizou() const
{
    // The sale can be finished by the screen itself or by the outcome object, so both are asked.
    // An outcome that was never built counts as not finished.
    return FFinalizou || (FDesfecho && FDesfecho->vFinalizou());
}

// The issue shows its own failures; the conclusion goes on to the outcome page, finance kept.
void TfrmFechaVenda::IniciarNFCe()
{
    try {
        Desfecho().cxTransmitirClick();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("emissao automatica falhou"), MensagemDaExcecao(e));
    }
}

void TfrmFechaVenda::DesfechoAutomatico()
{
    // A failure is logged and stops here, so the caller carries on and can still show the outcome
    // page for a manual choice.
    try {
        Desfecho().DesfechoAutomatico();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("desfecho automatico falhou"), MensagemDaExcecao(e));
    }
}

void TfrmFechaVenda::MarcarEntrega(bool marcada, bool habilitada)
{
    FChkEntrega->setChecked(marcada);
    FChkEntrega->setEnabled(habilitada);
}

void TfrmFechaVenda::MostrarDesfecho(const TDesfecho& desfecho)
{
    // The automatic outcome may have closed the sale already.
    if (FSaindo)
        return;
    // The terminal's switches: a hidden action is not offered, and its key does nothing.
    if (desfecho.NFCeOnline)
        FCxTransmitir->setVisible(*desfecho.NFCeOnline);
    // Unlike these three switches, NFCeOnline above is optional: when it holds no value, the
    // transmit button keeps its present visibility.
    FCxPedido->setVisible(desfecho.Pedido);
    FCxFinalizar->setVisible(desfecho.Finalizar);
    FBtNFeOnline->setVisible(desfecho.NFeOnline);
    // This title makes the next close attempt return to the payment page instead of asking to
    // leave; see PodeFechar.
    setWindowTitle(QStringLiteral("Tipo de Impressão"));
    // Read again before the change is taken, so the amount and the drawer lines come from the
    // stored sale and not from an older copy in memory.
    FLogica->RelerVenda();
    const Currency troco = FLogica->Venda().Troco;
    FVlCodigo->setText(QString::number(FLogica->Venda().Codigo));
    FLbTrocoValor->setText(FormatarNumero(troco));
    FLbTrocoTit->setText(troco > Currency() ? QStringLiteral("TROCO A DEVOLVER") : QStringLiteral("SEM TROCO"));
    const QStringList linhas = LinhasDaGaveta(troco);
    // The number of labels is fixed while the number of lines varies. With five labels and three
    // lines, labels 0 to 2 are filled, and 3 and 4 get the empty string that value() returns past
    // the end and are hidden. Lines beyond the last label would not appear.
    for (size_t i = 0; i < FGaveta.size(); ++i) {
        FGaveta[i]->setText(linhas.value(int(i)));
        FGaveta[i]->setVisible(int(i) < linhas.size());
    }
    FLbGavetaTit->setVisible(!linhas.isEmpty());
    FMemoCupom->setPlainText(TextoDaPrevia());
    AtualizarDestinoCupom();
    FPaginas->setCurrentIndex(1);
}

// Only changes page: no finance is reversed and the outcome object is kept. The page is switched
// before FocarValor, which ignores a field that is not visible.
void TfrmFechaVenda::VoltarAsFormas()
{
    if (!NoDesfecho())
        return;
    LogPasso(kArea, QStringLiteral("voltou do desfecho para as formas"),
             QStringLiteral("venda %1").arg(FLogica ? FLogica->Venda().Codigo : 0));
    FPaginas->setCurrentIndex(0);
    EsconderProgresso();
    FocarValor();
}

void TfrmFechaVenda::FocarValor()
{
    // A hidden or disabled field is left alone, so callers need not check the mode: without
    // payment AplicarModo hides this field and the call does nothing.
    if (FCampoValor->isVisible() && FCampoValor->isEnabled())
        FCampoValor->Focar();
}

void TfrmFechaVenda::FocarPercentualAcrescimo()
{
    if (FEdtPercAcrescimo->isVisible() && FEdtPercAcrescimo->isEnabled())
        FEdtPercAcrescimo->setFocus(Qt::OtherFocusReason);
}

void TfrmFechaVenda::FocarDocumento()
{
    if (FEdtCPF->isVisible() && FEdtCPF->isEnabled())
        FEdtCPF->setFocus(Qt::OtherFocusReason);
}

void TfrmFechaVenda::MostrarValorPorPessoa(const QString& texto)
{
    FEdtPorPessoa->setText(texto);
}

int TfrmFechaVenda::NumeroDePessoas() const
{
    return FSpinPessoas->value();
}

// Dialogs of the screen and of the conclusion.

bool TfrmFechaVenda::Perguntar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao,
                               bool perigo)
{
    TOpcoesConfirmar opcoes;
    opcoes.sim = sim;
    opcoes.nao = nao;
    opcoes.perigo = perigo;
    return kalvo::Confirmar(titulo, texto, opcoes);
}

void TfrmFechaVenda::Avisar(const QString& titulo, const QString& texto, bool erro)
{
    if (erro)
        kalvo::MostrarErro(titulo, texto);
    else
        kalvo::MostrarAviso(titulo, texto);
}

void TfrmFechaVenda::MostrarAviso(const QString& titulo, const QString& texto)
{
    Avisar(titulo, texto, false);
}

void TfrmFechaVenda::MostrarFalha(const QString& texto)
{
    Avisar(QStringLiteral("Falha"), texto, true);
}

bool TfrmFechaVenda::Confirmar(const QString& titulo, const QString& texto)
{
    return Perguntar(titulo, texto, QStringLiteral("Sim"), QStringLiteral("Não"), false);
}

bool TfrmFechaVenda::AutorizarSupervisor(const QString& motivo)
{
    // With no handler connected the answer is a refusal, so an action needing a supervisor does
    // not go ahead by default.
    const auto& autorizar = LigacoesFechamento().AutorizarSupervisor;
    return autorizar && autorizar(motivo);
}

bool TfrmFechaVenda::CapturarVinculoDoCartao(const QString& texto, TVinculoCartao& v)
{
    return TfrmVinculaPagamento::Capturar(texto, v.CnpjAdquirente, v.CodigoAutorizacao, v.Bandeira, v.IdTerminal);
}

bool TfrmFechaVenda::AbrirParcelas(const TParcelamentoCR& linha)
{
    return AbrirParcelasDaLinha(*Dados, linha, this);
}

bool TfrmFechaVenda::AbrirDeposito(const TDepositoDaLinha& linha)
{
    return AbrirDepositoDaLinha(*Dados, linha, this);
}

// Actions of the footers and the popup menu.

void TfrmFechaVenda::AcaoCliente()
{
    AbrirCartaoCliente();
}

void TfrmFechaVenda::AcaoDesconto()
{
    // Three cases: a hidden panel makes the action do nothing, a usable field gets the focus, and
    // a disabled panel explains itself. FormShow disables the panel for a sale that came from
    // another document.
    if (FPnDesconto->isHidden())
        return;
    if (FEdtPercentual->isVisible() && FEdtPercentual->isEnabled())
        FEdtPercentual->setFocus(Qt::OtherFocusReason);
    else if (!FPnDesconto->isEnabled())
        MostrarAviso(QStringLiteral("Desconto"),
                     QStringLiteral("Esta venda veio de um orçamento ou de uma O.S., e o desconto dela é o do próprio "
                                    "documento.\rPara dar desconto, ajuste-o no orçamento (ou na O.S.) antes de trazê-lo "
                                    "para o caixa."));
}

void TfrmFechaVenda::AcaoAcrescimo()
{
    if (!FPnAcrescimo->isHidden())
        FocarPercentualAcrescimo();
}

void TfrmFechaVenda::AcaoCPF()
{
    FocarDocumento();
}

// Needs an open sale, since FLogica is dereferenced at once. FDesfecho is assigned only at the
// end, so if the wiring throws it stays null and the next call starts again from scratch.
TDesfechoDaVenda& TfrmFechaVenda::Desfecho()
{
    if (FDesfecho)
        return *FDesfecho;
    const qint64 venda = FLogica->Venda().Codigo;
    TChamadasDoDesfecho ch;
    // A reference into ch, not a copy: what is wired through e travels with ch when it is moved
    // into the outcome object below.
    TChamadasDaEmissao& e = ch.Emissao;
    e.Escolher = [this](const QString& t, const QString& x, const QStringList& b, const QString& n) {
        return EscolherBotao(t, x, b, n);
    };
    e.Confirmar = [this](const QString& t, const QString& x) { return Confirmar(t, x); };
    e.MostrarAviso = [this](const QString& t, const QString& x) { MostrarAviso(t, x); };
    e.MostrarInfo = e.MostrarAviso;
    e.MostrarProgresso = [this](const QString& t, int p) { MostrarProgresso(t, p); };
    e.HabilitarTransmitir = [this](bool h) { FCxTransmitir->setEnabled(h); };
    // Lets the window repaint during a long issue. Input is processed too, so other handlers of
    // this screen can run before the issue returns.
    e.ProcessarMensagens = [] { QCoreApplication::processEvents(); };
    e.FecharTela = [this] {
        // The flag must be set before close(), because close() reaches PodeFechar, which would
        // otherwise reverse the finance and ask the operator.
        FSaindo = true;
        close();
    };
    ch.HabilitarPedido = [this](bool h) { FCxPedido->setEnabled(h); };
    ch.HabilitarFinalizar = [this](bool h) { FCxFinalizar->setEnabled(h); };
    ch.MostrarFalha = [this](const QString& t) { MostrarFalha(t); };
    ch.HabilitarNFe = [this](bool h) { FBtNFeOnline->setEnabled(h); };
    ch.EsconderProgresso = [this] { EsconderProgresso(); };
    LigarRecibosDoPedido(ch, venda, [this] { return FChkEntrega->isChecked(); });
    nfe::TKvNFe* kv = MotorFiscal();
    if (kv) {
        TChamadasFiscaisDaTela fiscal;
        fiscal.MostrarErro = [this](const QString& t, const QString& x) { Avisar(t, x, true); };
        fiscal.MostrarSucesso = [this](const QString& t, const QString& x, const QString&) { AvisarSucesso(t, x); };
        // Reads FDesfecho when called, not when wired. The pointer is still null at this point, so
        // this callback must not run before Desfecho() has finished.
        fiscal.Destino = [this] { return FDesfecho->Emissao().FDestinoCupom; };
        // These two are copied from ch after LigarRecibosDoPedido has received it; copying them
        // earlier would miss whatever that call connects.
        fiscal.ImprimirDAV = ch.ImprimirDAV;
        fiscal.EnviarPorWhatsApp = ch.EnviarNFCePorWhatsApp;
        fiscal.MostrarEstoqueFiscalInsuficiente = [this](qint64 v) { MostrarEstoqueFiscalInsuficiente(v); };
        fiscal.MudouEstoque = [this, venda] { return EstoqueDosItens(Dados->Transacao(), venda) != FEstoqueAoAbrir; };
        LigarEmissaoFiscal(e, *FLogica, venda, *kv, std::move(fiscal));
    }
    // A SAT or MF-e terminal issues its CF-e through the SAT data module.
    if (DMSat)
        LigarEmissaoCFe(e, *FLogica, venda, *DMSat);
    // ch is moved from here, so every callback must be connected above this line. kv may be null,
    // in which case the fiscal wiring was skipped.
    FDesfecho = std::make_unique<TDesfechoDaVenda>(*FLogica, venda, std::move(ch), kv);
    return *FDesfecho;
}

void TfrmFechaVenda::MostrarEstoqueFiscalInsuficiente(qint64 venda)
{
    TfrmEstoque_FI_Insuficiente lista(*Dados, venda, this);
    if (lista.TemItens())
        lista.exec();
}

int TfrmFechaVenda::EscolherBotao(const QString& titulo, const QString& texto, const QStringList& botoes,
                                  const QString& explicacao)
{
    TOpcoesEscolher opcoes;
    opcoes.nota = explicacao;
    return kalvo::Escolher(titulo, texto, botoes, opcoes);
}

// Returns a borrowed pointer into the fiscal data module, which keeps ownership; the caller must
// not delete it.
nfe::TKvNFe* TfrmFechaVenda::MotorFiscal()
{
    return dmNFe ? &dmNFe->KvNFe() : nullptr;
}

void TfrmFechaVenda::AvisarSucesso(const QString& titulo, const QString& texto)
{
    kalvo::MostrarSucesso(titulo, texto);
}

void TfrmFechaVenda::AcaoTransmitir()
{
    try {
        Desfecho().cxTransmitirClick();
    } catch (const std::exception&) {
        // The issue showed its failure; the page stays for another attempt.
    }
}

void TfrmFechaVenda::AcaoPedido()
{
    // Unlike AcaoTransmitir, the failure is shown here, and the page stays open for another
    // choice. AcaoFinalizar and AcaoNFe follow the same pattern.
    try {
        Desfecho().cxPedidoClick();
    } catch (const std::exception& e) {
        MostrarFalha(MensagemDaExcecao(e));
    }
}

void TfrmFechaVenda::AcaoFinalizar()
{
    try {
        Desfecho().cxFinalizarClick();
    } catch (const std::exception& e) {
        MostrarFalha(MensagemDaExcecao(e));
    }
}

void TfrmFechaVenda::AcaoNFe()
{
    try {
        Desfecho().cxNFeClick();
    } catch (const std::exception& e) {
        MostrarFalha(MensagemDaExcecao(e));
    }
}

void TfrmFechaVenda::contextMenuEvent(QContextMenuEvent* e)
{
    FMenu->AbrirEm(e->globalPos().x(), e->globalPos().y());
}

// Keys.

bool TfrmFechaVenda::EnterNaCadeia(QObject* alvo)
{
    // Enter walks percentage, discount, surcharge percentage, surcharge, then the value field; the
    // surcharge steps are skipped when their panel is unavailable. The number of people leads to
    // the amount per person and then to the value. False means the key belongs to no chain and
    // goes on to normal handling.
    QWidget* proximo = nullptr;
    if (alvo == FEdtPercentual)
        proximo = FEdtDesconto;
    else if (alvo == FEdtDesconto)
        proximo = (FPnAcrescimo->isVisible() && FPnAcrescimo->isEnabled()) ? FEdtPercAcrescimo : nullptr;
    else if (alvo == FEdtPercAcrescimo)
        proximo = FEdtAcrescimo;
    else if (alvo == FSpinPessoas)
        proximo = FEdtPorPessoa;
    // The CPF ends in the value field too, where the cards' letters work.
    else if (alvo != FEdtAcrescimo && alvo != FEdtPorPessoa && alvo != FEdtCPF)
        return false;
    // Moving the focus is enough to save: the field being left gets a FocusOut, and the filter
    // calls SairDoCampo. Only the end of the chain calls it directly, and a second pass there
    // writes nothing once the column holds the typed value.
    if (proximo && proximo->isVisible() && proximo->isEnabled())
        proximo->setFocus(Qt::TabFocusReason);
    else {
        // The value field may be the one in focus already: the exit still takes the typed value.
        SairDoCampo(alvo);
        FocarValor();
    }
    return true;
}

void TfrmFechaVenda::SairDoCampo(QObject* alvo)
{
    // Nothing is written without a sale or in read-only mode, whatever the field holds.
    if (!FLogica || !FPodeEditar)
        return;
    const auto valor = [](QLineEdit* e) { return LerValorBR(e->text(), Currency()); };
    // Leaving a field that still holds its column's value writes nothing.
    const auto& v = FLogica->Venda();
    // Compares amounts rather than text, so a typed 10 against a column of 10,00 counts as
    // unchanged. It also clears the field's modified flag, even when nothing changed.
    const auto mudou = [&](QLineEdit* e, Currency coluna) {
        e->setModified(false);
        return !MesmoValor(valor(e), coluna);
    };
    if (alvo == FEdtPercentual) {
        if (!mudou(FEdtPercentual, v.Percentual))
            return;
        FLogica->edtPercenutalExit(valor(FEdtPercentual));
    } else if (alvo == FEdtDesconto) {
        if (!mudou(FEdtDesconto, v.Desconto))
            return;
        FLogica->edtDescontoExit(valor(FEdtDesconto));
    } else if (alvo == FEdtPercAcrescimo) {
        if (!mudou(FEdtPercAcrescimo, v.PercentualAcrescimo))
            return;
        FLogica->edtPercentualAcrescimoExit(valor(FEdtPercAcrescimo));
    } else if (alvo == FEdtAcrescimo) {
        if (!mudou(FEdtAcrescimo, v.Acrescimo))
            return;
        FLogica->edtAcrescimoExit(valor(FEdtAcrescimo));
    } else if (alvo == FEdtCPF) {
        if (FEdtCPF->text() == FLogica->Venda().CpfNota)
            return;
        // The CPF is stored before the customer lookup, so it is kept on the sale even if
        // ClienteDoCpfDigitado fails.
        FLogica->EditarVenda().CpfNota = FEdtCPF->text().trimmed();
        FLogica->GravarVenda();
        ClienteDoCpfDigitado();
    } else if (alvo == FMemoObs) {
        if (FMemoObs->toPlainText() == FLogica->Venda().Observacoes)
            return;
        FLogica->EditarVenda().Observacoes = FMemoObs->toPlainText();
        FLogica->GravarVenda();
    } else
        return;
    // Reached only after a write, because unchanged fields and unknown widgets have returned
    // earlier. The received amount and the cards depend on the total just changed.
    AtualizarRecebido();
}

bool TfrmFechaVenda::eventFilter(QObject* alvo, QEvent* e)
{
    // A key whose action failed was the screen's all the same.
    bool tratado = e->type() == QEvent::KeyPress;
    // If the filter throws, tratado keeps its starting value: a key press is swallowed, while a
    // resize or focus event still goes on to its widget.
    NoHandler(this, [&] { tratado = FiltrarEvento(alvo, e); });
    return tratado;
}

bool TfrmFechaVenda::FiltrarEvento(QObject* alvo, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonDblClick:
        if (alvo == FLogo) {
            TrocarLogo();
            return true;
        }
        break;
    // Resizes arrive while the layout is still being built, hence the null checks on widgets
    // created later. For the observations box, a card 200 px high with the box at y 60 gives 200 -
    // 14 - 60 = 126 px, and the box never goes below 46.
    case QEvent::Resize:
        if (alvo == FPainelGrade)
            ArrumarCartoes();
        else if (alvo == FRodapeFPG)
            ArrumarBotoesRodape();
        else if (FMemoObs && alvo == FCartaoExtra) {
            // The observations box grows to 14 px above the card's bottom.
            if (QWidget* caixa = FMemoObs->parentWidget(); caixa != FCartaoExtra)
                caixa->resize(caixa->width(), std::max(46, FCartaoExtra->height() - 14 - caixa->y()));
        } else if (FCartaoCupom && alvo == FCartaoCupom->parentWidget()) {
            // The coupon card takes 54% of its parent, held between 300 and 520 px: a parent of
            // 800 gives 432, one of 500 gives 270 raised to 300, and one of 1000 gives 540 cut to
            // 520. Setting the width resizes the card, and that event then adjusts the font.
            const int w = std::clamp(qRound(0.54 * FCartaoCupom->parentWidget()->width()), 300, 520);
            if (FCartaoCupom->width() != w)
                FCartaoCupom->setFixedWidth(w);
        } else if (FMemoCupom && alvo == FCartaoCupom) {
            AjustarFonteCupom();
        } else if (auto* cab = qobject_cast<QWidget*>(alvo); cab && cab->objectName() == QLatin1String("pnlCabecalhoFPG")) {
            // The close button 14 px from the right edge.
            if (auto* x = cab->findChild<QWidget*>(QStringLiteral("btnFecharFPG")))
                x->move(cab->width() - 46, 12);
        }
        break;
    // The logic is told when editing of the percentage or the discount begins, pairing with the
    // exit calls in SairDoCampo. In the memo, Tab is set to move the focus instead of inserting a
    // tab.
    case QEvent::FocusIn:
        if (FLogica && alvo == FEdtPercentual)
            FLogica->edtPercenutalEnter();
        else if (FLogica && alvo == FEdtDesconto)
            FLogica->edtDescontoEnter();
        else if (alvo == FMemoObs)
            FMemoObs->setTabChangesFocus(true);
        break;
    case QEvent::FocusOut: {
        // Only a move inside the screen counts: a dialog on top is no exit.
        const auto motivo = static_cast<QFocusEvent*>(e)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
            SairDoCampo(alvo);
        break;
    }
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // The value field's own keys are tried before the Enter chain, so a key it takes never
        // reaches the general handling.
        if (alvo == FCampoValor->Campo() && TeclaDoCampoValor(k))
            return true;
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter and letters stay in the observations memo.
        if (enter && alvo != FMemoObs && !NoDesfecho() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            EnterNaCadeia(alvo))
            return true;
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(alvo, e);
}

QString TfrmFechaVenda::EscolherImagem()
{
    return QFileDialog::getOpenFileName(this, QStringLiteral("Logo da tela de pagamento"), QString(),
                                        QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp)"));
}

void TfrmFechaVenda::TrocarLogo()
{
    // The lock is checked before the file dialog opens. A cancelled dialog returns an empty name
    // and leaves the stored logo untouched.
    if (!FLogica || FLogica->PersonalizacaoBloqueada())
        return;
    const QString arquivo = EscolherImagem();
    if (arquivo.isEmpty())
        return;
    FLogica->GravarLogoDaTela(arquivo);
    MostrarLogo();
}

void TfrmFechaVenda::keyPressEvent(QKeyEvent* e)
{
    NoHandler(this, [&] { Tecla(e); });
}

void TfrmFechaVenda::Tecla(QKeyEvent* e)
{
    // The same key can mean different things on each page: F4 is the discount on the payment page
    // and transmission on the outcome page.
    const bool pagamento = !NoDesfecho();
    if (pagamento && e->key() == Qt::Key_Alt) {
        DefinirTeclasVisiveis(true);
        RepintarCartoes(this);
        return;
    }
    // A key acts only when its button is offered and enabled, so hiding or disabling a button also
    // switches off its shortcut. isHidden() reads the button's own state, whatever page is
    // showing.
    const auto clicar = [](TBotaoKalvo* b, void (TfrmFechaVenda::*acao)(), TfrmFechaVenda* t) {
        if (!b->isHidden() && b->isEnabled())
            (t->*acao)();
    };
    switch (e->key()) {
    case Qt::Key_Escape:
        if (pagamento) {
            std::vector<Currency> valores;
            for (auto* c : FCartoes)
                valores.push_back(c->Valor());
            // Esc first undoes one entered amount, chosen from the cards' values and the current
            // card; only when there is none to undo does it try to close. A disabled grid skips
            // the undoing.
            if (const auto i = FPainelGrade->isEnabled() ? kalvo::CartaoADesfazer(valores, FCorrente) : std::nullopt)
                DesfazerLancamento(*i);
            else
                close();
        } else {
            VoltarAsFormas();
        }
        return;
    case Qt::Key_F2:
        if (pagamento)
            AcaoCliente();
        return;
    case Qt::Key_F4:
        if (pagamento)
            AcaoDesconto();
        else
            clicar(FCxTransmitir, &TfrmFechaVenda::AcaoTransmitir, this);
        return;
    case Qt::Key_F5:
        if (pagamento)
            AcaoAcrescimo();
        else
            clicar(FCxPedido, &TfrmFechaVenda::AcaoPedido, this);
        return;
    case Qt::Key_F6:
        if (pagamento)
            AcaoCPF();
        else
            clicar(FCxFinalizar, &TfrmFechaVenda::AcaoFinalizar, this);
        return;
    case Qt::Key_F7:
        if (!pagamento)
            clicar(FBtNFeOnline, &TfrmFechaVenda::AcaoNFe, this);
        return;
    case Qt::Key_F10:
        if (pagamento)
            Concluir();
        return;
    case Qt::Key_F8:
        if (pagamento)
            FocarValor();
        return;
    // F3 is consumed without effect, so it does not reach QDialog.
    case Qt::Key_F3:
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TfrmFechaVenda::keyReleaseEvent(QKeyEvent* e)
{
    // Not tied to a page, so the letters are still switched off if the page changed while Alt was
    // held down.
    if (e->key() == Qt::Key_Alt && TeclasVisiveis()) {
        DefinirTeclasVisiveis(false);
        RepintarCartoes(this);
    }
    QDialog::keyReleaseEvent(e);
}

// Closing: the finance goes first, whatever follows.

bool TfrmFechaVenda::PodeFechar()
{
    // A finished sale, or an outcome that is closing the screen, leaves at once: nothing is
    // reversed and nothing is asked.
    if (FFinalizou || FSaindo)
        return true;
    // Runs before the question, so the finance is already reversed even if the operator then
    // chooses to stay. An exception here skips the rest, and both callers treat it as a refusal to
    // close.
    if (FLogica)
        FLogica->EstornarAoSair();
    // After the outcome page has been opened, the first attempt only restores the payment page and
    // its title. The next attempt finds kTitulo and reaches the question.
    if (windowTitle() != kTitulo) {
        FPaginas->setCurrentIndex(0);
        EsconderProgresso();
        setWindowTitle(kTitulo);
        return false;
    }
    if (NoDesfecho())
        FPaginas->setCurrentIndex(0);
    if (Perguntar(QStringLiteral("Confirmação"), QStringLiteral("Tem certeza de que deseja sair da tela de forma de pagamento?"),
                  QStringLiteral("Sim"), QStringLiteral("Não"), false))
        return true;
    const auto& lig = LigacoesFechamento();
    // Reached only when the operator stays. Each link is optional and is checked before it is
    // called; the lines are read again after the cancellation so the cards show what remains.
    if (lig.TefIniciado && lig.TefIniciado() && lig.CancelarVendaTef) {
        LogAviso(kArea, QStringLiteral("venda do TEF cancelada ao ficar na tela"),
                 QStringLiteral("venda %1").arg(FLogica ? FLogica->Venda().Codigo : 0));
        lig.CancelarVendaTef();
        RelerLinhas();
    }
    return false;
}

void TfrmFechaVenda::closeEvent(QCloseEvent* e)
{
    // A failed reversal keeps the screen, and the sale's finance, where they are.
    bool pode = false;
    NoHandler(this, [&] { pode = PodeFechar(); });
    // Sets the event both ways, so a refusal overrides its default acceptance and keeps the window
    // open.
    e->setAccepted(pode);
}

void TfrmFechaVenda::reject()
{
    // Applies the same check when the dialog is rejected without a close event. Starting from
    // false means a check that throws keeps the dialog open.
    bool pode = false;
    NoHandler(this, [&] { pode = PodeFechar(); });
    if (pode)
        QDialog::reject();
}

} // namespace kalvo
