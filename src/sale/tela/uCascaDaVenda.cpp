// The sale screen's shell: what each showing does, the cash register's fields, the tabs, the
// options menu, the clock, the idle lock and closing. The frame is built in uFrmKalvo.cpp, the mode
// pages and grids in uPaginasDaVenda.cpp, the live displays in uMostradoresNaTela.cpp.
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uLigacoesVendaNaTela.h"

#include "data/module/uDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/os/FonteDeOcio.h"
#include "sale/tela/uColunasDaVenda.h"
#include "sale/tela/uFormaDaVenda.h"
#include "sale/tela/uGradeDeCartoes.h"
#include "sale/tela/uOciosoDaVenda.h"
#include "sale/tela/uOpcoesDaVenda.h"
#include "sale/uPrecoVenda.h"
#include "sale/uServidorNaTela.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uRodapeKalvo.h"
#include "shell/uDialogo.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");

// Reads one column of the company row as trimmed text. A missing data module, a closed or empty
// query and an unknown column all give an empty string, so a switch compared with "S" reads as off
// and toInt() gives 0.
QString Empresa(const char* coluna)
{
    if (!Dados)
        return {};
    auto& e = Dados->qryEmpresa();
    if (!e.ativo() || e.vazio())
        return {};
    db::Campo* c = e.acharCampo(QLatin1String(coluna));
    return c ? c->comoTexto().trimmed() : QString();
}

int ModaisAbertas()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() && w->isModal();
    return n;
}

// F1 reaches the open menu's own window, not the screen: there it closes the menu.
class TF1FechaMenu : public QObject {
public:
    explicit TF1FechaMenu(TMenuBS* menu) : QObject(menu), FMenu(menu) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The key is swallowed after closing the menu, so the same F1 goes no further. The
        // QPointer turns null if the menu is destroyed first, and the key then passes on.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 && FMenu) {
            FMenu->Fechar();
            return true;
        }
        return false;
    }

private:
    QPointer<TMenuBS> FMenu;
};

} // namespace

void TFrmKalvo::CriarTimersDoShell()
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmKalvo::Timer1Timer);
    Timer1->start();
    // The first tick comes a second after start(), so the clock and date are filled by hand here.
    Timer1Timer();

    // An idle source given in the configuration wins; otherwise the form makes its own and owns
    // it. Either one must live as long as FBloqueio, which receives it by reference.
    os::IFonteDeOcio* fonte = FConfig.ocio;
    if (!fonte) {
        FOcioProprio = std::make_unique<os::TFiltroDeOcio>();
        fonte = FOcioProprio.get();
    }
    FBloqueio = new TBloqueioPorOcio(lblTempoOcioso, *fonte, this);
    // The rule reads the company row when it is called, not when it is set here. "15" gives 15
    // minutes; an empty or non-numeric value gives 0.
    FBloqueio->regra = [] {
        bool ok = false;
        const qint64 minutos = Empresa("MINUTOS_INATIVIDADE_KALVO").toLongLong(&ok);
        return TRegraDoOcio{Empresa("BLOQUEIO_INATIVIDADE") == QLatin1String("S"), ok ? minutos : 0};
    };
    FBloqueio->bloquear = [this](qint64 segundos, qint64 minutos) { BloquearPorInatividade(segundos, minutos); };

    connect(FBtOpcoes, &TControleBS::OnClick, this, &TFrmKalvo::OpcoesClick);
}

QTimer* TFrmKalvo::TimerInatividade() const { return FBloqueio ? FBloqueio->Timer() : nullptr; }

void TFrmKalvo::Timer1Timer()
{
    // Time and date come from one reading, so they cannot disagree around midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    FRelogio->setText(TextoDoRelogio(agora.time()));
    lb_dth->setText(TextoDaData(agora.date()));
    AtualizarAvisoTeclado();
}

void TFrmKalvo::BloquearPorInatividade(qint64 segundos, qint64 minutos)
{
    LogAviso(kArea, QStringLiteral("caixa bloqueado por inatividade"),
             QStringLiteral("%1 segundos sem uso | limite %2 minutos").arg(segundos).arg(minutos));
    MostrarAviso(QStringLiteral("Falta preencher"),
                 QStringLiteral("Kalvo bloqueado por inatividade. Informe login e senha do operador para liberar"));
    if (FConfig.reLogin)
        FConfig.reLogin();
}

// Looks this computer up by name and answers false only when it has no row. The query is closed
// and opened again, so a later FormShow sees a changed row. Without a data module the answer is
// true and usaTef stays as the caller left it.
bool TFrmKalvo::ConferirTerminal(QString& usaTef)
{
    if (!Dados)
        return true;
    auto& t = Dados->qryTerminal();
    t.fechar();
    t.param(QStringLiteral("nome"), TDados::Getcomputer());
    t.abrir();
    if (t.vazio())
        return false;
    const auto texto = [&t](const char* c) {
        db::Campo* f = t.acharCampo(QLatin1String(c));
        return f ? f->comoTexto().trimmed() : QString();
    };
    Dados->TerminalCaixa = texto("EH_CAIXA") == QLatin1String("S");
    usaTef = texto("USA_TEF");
    return true;
}

// Looks for the current user's account with SITUACAO 'A' and copies its number and lot into Dados.
// When there is none, the former idCaixa and Lote stay there, so callers must go by the result.
// FCaixaAberto is not changed here; without a data module its present value is the answer.
bool TFrmKalvo::LerCaixaAberto()
{
    if (!Dados)
        return FCaixaAberto;
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select CODIGO, LOTE from CONTAS where ID_USUARIO = :id and SITUACAO = 'A'"));
    q.param(QStringLiteral("id"), Dados->idUsuario);
    q.executar();
    if (q.vazia())
        return false;
    Dados->idCaixa = int(q.campo(0).comoInteiro());
    Dados->Lote = int(q.campo(1).comoInteiro());
    return true;
}

void TFrmKalvo::DefinirBotaoCaixa(const QString& legenda, int tag)
{
    btnCaixa->SetCaption(legenda.trimmed());
    FTagCaixa = tag;
    FRodape->Arrumar();
}

void TFrmKalvo::FocarCampoDeVolta()
{
    FocarEntrada();
    // FocarEntrada can leave the focus nowhere useful, for example when the page's field is
    // disabled. The window itself then takes it, so key presses still have a receiver.
    const QWidget* foco = focusWidget();
    if (!foco || !foco->isVisible() || !foco->isEnabled())
        setFocus(Qt::ActiveWindowFocusReason);
}

// Each page has its own starting point. On Mesas and Delivery a disabled target leaves the focus
// where it was; the Caixa page goes through Refocar.
void TFrmKalvo::FocarEntrada()
{
    switch (PaginaAtiva()) {
    case TPaginaVenda::Mesas:
        if (DBCtrlGrid1->isEnabled())
            DBCtrlGrid1->setFocus();
        return;
    case TPaginaVenda::Delivery:
        if (edtFone->isEnabled())
            edtFone->setFocus();
        return;
    case TPaginaVenda::Caixa: break;
    }
    Refocar();
}

// Spreads one decision over the screen: CamposDoCaixa works from the open flag and FModo, and the
// result sets button visibility, the enabled areas and FBandeiras. FModo must therefore be current
// before the call. The order matters, because some buttons are set twice and the last setting
// holds.
void TFrmKalvo::habilitacampos(bool campos)
{
    const TCamposDoCaixa c = CamposDoCaixa(campos, FModo);
    for (QWidget* b : std::initializer_list<QWidget*>{btnAvancada, BtnSuprimento, btnSangria, btnImportar, btnResumo,
                                                     btnRemoveProduto, btnCancVenda, btnFinaliza, btnDesconto})
        b->setVisible(c.botoesDeVenda);
    // The company's switches of these two hold at every opening of the register.
    btnDesconto->setVisible(c.botoesDeVenda && FDescontoNoRodape);
    btnResumo->setVisible(c.botoesDeVenda && FResumoNoRodape);
    FBandeiras.buscaPreco = FBandeiras.receber = c.botoesDeVenda;
    // findChild gives null for a page area that does not exist, and such an area is skipped.
    for (QWidget* area : {PanelKalvo, findChild<QWidget*>(QStringLiteral("pnRestaurante")),
                          findChild<QWidget*>(QStringLiteral("pnDelivery"))})
        if (area)
            area->setEnabled(c.areas);
    FBandeiras.imprimeItem = c.imprimeItem;
    FBandeiras.imprimirPedidos = c.imprimirPedidos;
    FBandeiras.transferirMesa = c.transferirMesa;
    FBandeiras.atualizaMesa = c.atualizaMesa;
    FBandeiras.abrirMesa = c.abrirMesa;
    // These three were already set with the sale buttons above; porModo has the last word on them,
    // so it must stay after that loop.
    for (QWidget* b : std::initializer_list<QWidget*>{btnImportar, btnAvancada, btnRemoveProduto})
        b->setVisible(c.porModo);
    FRodape->Arrumar();
}

void TFrmKalvo::AjustarBotaoEspera()
{
    // The button needs retomaEspera and the Caixa page; when there is a data module, the terminal
    // must also be a cash one.
    btnEspera->setVisible(FConfig.retomaEspera && (Dados ? Dados->TerminalCaixa && PaginaAtiva() == TPaginaVenda::Caixa
                                                         : PaginaAtiva() == TPaginaVenda::Caixa));
    FRodape->Arrumar();
}

void TFrmKalvo::MostrarModoPreVenda()
{
    setWindowTitle(QStringLiteral("PV - Pedido de Venda"));
    DefinirTextoDeStatus(0, QStringLiteral("PRÉ-VENDA"));
    DefinirTextoDeStatus(1, QStringLiteral("Usuário: ") + (Dados ? Dados->vUsuario : QString()));
    habilitacampos(true);
    DefinirStatusCaixa(QStringLiteral("PRÉ-VENDA"));
    FCabTitulo->setText(QStringLiteral("Pré-venda"));
    PosicionarPilulaServidor();
    // habilitacampos changes only the visibility of these buttons, so the ones it shows stay on
    // the footer but cannot be pressed.
    for (QWidget* b : std::initializer_list<QWidget*>{btnCaixa, btnImportar, btnResumo, btnSangria, BtnSuprimento})
        b->setEnabled(false);
    btnEspera->hide();
    FRodape->Arrumar();
}

// Prepares the screen at each showing, and again after a page change or a new setup of this
// computer. It checks the terminal, reads the company's switches into e, lets FormaDaVenda decide,
// applies the result, then finds out whether the register is open and decides again with that. A
// call made while another is running returns at once.
void TFrmKalvo::FormShow()
{
    if (FMostrando)
        return;
    FMostrando = true;
    // The destructor clears the flag on every way out, including the early return and an
    // exception; a flag left set would make later showings do nothing.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{FMostrando};
    // The count of open modal windows is taken at the first showing only and stays the base level
    // for later ones.
    if (!FModalBaseDefinida) {
        FModalLevelBase = ModaisAbertas();
        FModalBaseDefinida = true;
    }
    const TInicioPasso inicio = LogInicio(kArea, QStringLiteral("montando a tela do caixa"));
    btnResumo->show();
    if (Dados)
        Dados->tela = QStringLiteral("KALVO");

    TEntradaDaForma e;
    e.terminalCadastrado = ConferirTerminal(e.usaTef);
    if (!e.terminalCadastrado) {
        MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("Terminal não cadastrado!"));
        // Nothing to sell from: no exit question either.
        FSairSemPerguntar = true;
        // Queued, so the window closes after this call has returned and not in the middle of its
        // own showing.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // Without a data module the terminal counts as a cash one.
    e.terminalCaixa = !Dados || Dados->TerminalCaixa;
    e.caixaRapido = Empresa("CAIXA_RAPIDO");
    e.superTef = Empresa("SUPER_TEF_ATIVO").toInt();
    e.descontoItem = Empresa("DESCONTO_ITEM_KALVO");
    e.exibeResumo = Empresa("EXIBE_RESUMO_CAIXA");
    e.exibeEstoqueBusca = Empresa("EXIBE_ESTOQUE_BUSCA");
    e.exibeEstoqueFiscal = Empresa("EXIBE_ESTOQUE_FISCAL");
    e.bloqueioInatividade = Empresa("BLOQUEIO_INATIVIDADE");
    e.fecharNaVoltaPendente = FConfig.fecharNaVoltaPendente;
    e.naAbaCaixa = PaginaAtiva() == TPaginaVenda::Caixa;
    // First decision, made before the register's state is known; only the parts used before the
    // try block are taken from it.
    TFormaDaVenda f = FormaDaVenda(e);

    FBandeiras.tef = f.tef;
    if (f.iniciarTef && Dados)
        Dados->InicializaTef();
    // Kept in members because habilitacampos applies them again; they must be set before it is
    // first called below.
    FDescontoNoRodape = f.desconto;
    FResumoNoRodape = f.resumo;
    btnDesconto->setVisible(f.desconto);
    if (DBGridBuscaP->isVisible())
        DBGridBuscaP->raise();
    // Works only on columns already declared for the grid; others are left alone.
    for (TGradeBS* g : {DBGridBuscaP, DBGridBuscaR, DBGridBuscaD})
        MostrarColunaDaGrade(g, QStringLiteral("QTD_ATUAL"), f.estoqueNaBusca);
    MostrarColunaDaGrade(DBGridBuscaP, QStringLiteral("QTD_FISCAL"), f.estoqueFiscal);
    btnResumo->setVisible(f.resumo);
    const bool precoTravado = TravarPreco(Empresa("BLOQUEAR_PRECO"), {});
    for (QLineEdit* q : {edtQtdP, edtQtdR, EdtQtdD})
        q->setReadOnly(!f.quantidadeEditavel);
    for (QLineEdit* p : {edtPrecoP, edtPrecoR, EdtPrecoD})
        p->setReadOnly(precoTravado);

    // The closing steps run on success and on failure alike: focus, scale and the end of the log
    // step. After a failure the exception still goes on to the caller.
    const auto fechamento = [&] {
        if (FConfig.depoisDeMostrar)
            FConfig.depoisDeMostrar();
        FocarEntrada();
        LigarBalanca();
        LogFim(kArea, QStringLiteral("montando a tela do caixa"), {}, inicio);
    };
    try {
        if (f.preVenda) {
            MostrarModoPreVenda();
        } else {
            // A configured check takes the place of the database reading. In that case the
            // register button, the fields and the status text are not set here.
            if (FConfig.conferirCaixa) {
                FCaixaAberto = FConfig.conferirCaixa();
            } else {
                FCaixaAberto = LerCaixaAberto();
                e.caixaAberto = FCaixaAberto;
                // Second decision, now with the register's state; the button's caption and tag,
                // the fields and the status text come from this one.
                const TFormaDaVenda c = FormaDaVenda(e);
                DefinirBotaoCaixa(c.botaoCaixa, c.tagCaixa);
                habilitacampos(c.habilitar);
                DefinirStatusCaixa(c.status);
                if (FCaixaAberto)
                    LogInfo(kArea, QStringLiteral("caixa aberto"),
                            QStringLiteral("caixa %1 | lote %2").arg(Dados ? Dados->idCaixa : 0).arg(Dados ? Dados->Lote : 0));
                else
                    LogAviso(kArea, QStringLiteral("caixa fechado"),
                             QStringLiteral("os campos de venda ficam desabilitados ate abrir o caixa (F2)"));
            }
            FocarEntrada();
        }
        // Decided once more for every path, since the configured check and the pre-sale have not
        // put the register's state into e yet. The idle label below uses this result.
        e.caixaAberto = FCaixaAberto;
        f = FormaDaVenda(e);
        // Must follow the calls above that may enable the fields, or they would undo it.
        if (FConfig.fecharNaVoltaPendente)
            habilitacampos(false);
        AjustarBotaoEspera();
        if (FConfig.abrirVenda)
            FConfig.abrirVenda();
    } catch (...) {
        fechamento();
        throw;
    }
    fechamento();
    // The idle lock runs only while the register is open. An unregistered terminal or an exception
    // never gets this far, so the lock keeps its former state.
    FBloqueio->Ligar(FCaixaAberto);
    lblTempoOcioso->setVisible(f.tempoOciosoVisivel);
    NeutralizarBotao(btnCaixa);
}

// SUPER_TEF_ATIVO equal to 1 leads to the SuperTEF query, other values to the TEF administration.
// The first branch returns even when its action is not connected, so one route never falls through
// to the other.
void TFrmKalvo::btnTefClick()
{
    if (!FBandeiras.tef)
        return;
    const QString titulo = QStringLiteral("Administrativo TEF");
    if (Empresa("SUPER_TEF_ATIVO").toInt() == 1) {
        if (const auto& consulta = LigacoesVendaNaTela().ConsultaSuperTef) {
            LogPasso(kArea, QStringLiteral("transacoes SuperTEF"));
            consulta(this);
            return;
        }
        LogPasso(kArea, QStringLiteral("tecla sem a acao neste programa"), QStringLiteral("transacoes SuperTEF"));
        MostrarAviso(titulo,
                     QStringLiteral("A consulta de transações SuperTEF ainda não está disponível neste caixa."));
        return;
    }
    const auto& administrativo = LigacoesVendaNaTela().AdministrativoTef;
    if (!administrativo) {
        MostrarAviso(titulo, QStringLiteral("A administração do TEF ainda não está disponível neste caixa."));
        return;
    }
    LogPasso(kArea, QStringLiteral("administrativo TEF"));
    administrativo();
}

void TFrmKalvo::ConfigurarEsteComputadorClick()
{
    LogPasso(kArea, QStringLiteral("abrir Este computador pelo F1"));
    const auto& abrir = LigacoesVendaNaTela().AbrirEsteComputador;
    // The screen is set up again only when the action exists and answers true; otherwise it stays
    // as it is.
    if (!abrir || !abrir())
        return;
    LogInfo(kArea, QStringLiteral("Este computador gravado"), QStringLiteral("remontando o caixa"));
    FormShow();
}

void TFrmKalvo::PageControl2Change()
{
    // The mode comes first, because the FormShow below reaches habilitacampos, which reads FModo.
    FModo = ModoDaPagina(PaginaAtiva());
    if (Dados)
        Dados->FTIpoKalvo = FModo;
    // The product typed on the previous page is not carried over to the new one.
    DefinirCampo(TCampoEntrada::Produto, {});
    AjustarBotaoEspera();
    if (FConfig.comoCaixa)
        FormShow();
}

// Rebuilds the menu from the present state each time it opens. The menu object is made once and
// emptied, so it must be filled again before AbrirAoLadoDe.
void TFrmKalvo::MontarMenuOpcoes()
{
    const bool semServidor = FConfig.sentinela && FConfig.sentinela->Ler().Estado == esSemServidor;
    IModoLocalDaTela* local = FConfig.modoLocal;
    const bool naCopia = local && local->NaCopia();
    // The register is read only when the server answers or the program works on the local copy;
    // with neither, false is passed and no query is made. The previous answer goes in as well and
    // is replaced by the new one.
    FAcoesDoCaixaLiberadas = AcoesLiberadasNasOpcoes(semServidor, naCopia, FAcoesDoCaixaLiberadas,
                                                     !semServidor || naCopia ? LerCaixaAberto() : false);
    TEstadoDasOpcoes e;
    e.ligado = FAcoesDoCaixaLiberadas;
    e.naCopia = naCopia;
    e.mesas = PaginaAtiva() == TPaginaVenda::Mesas;
    e.semServidor = semServidor;
    e.copiaPermanente = local && local->CopiaPermanente();
    // The availability of a copy is asked for only when there is a local mode, the copy is not
    // permanent and it is not already in use.
    e.copiaDeCaixaDisponivel = local && !e.copiaPermanente && !naCopia && local->CopiaDeCaixaDisponivel();
    if (!FMenuOpcoes) {
        FMenuOpcoes = new TMenuBS(this);
        FMenuOpcoes->setObjectName(QStringLiteral("FMenuOpcoes"));
    }
    FMenuOpcoes->Limpar();
    for (const TLinhaDasOpcoes& l : LinhasDasOpcoes(e)) {
        if (l.separador)
            FMenuOpcoes->Separar();
        // Copied out of the row, because the click comes long after the loop's row is gone. A row
        // with Nenhuma gets an empty action.
        const TOpcaoDoMenu opcao = l.opcao;
        FMenuOpcoes->Adicionar(l.texto, opcao == TOpcaoDoMenu::Nenhuma ? TAoClicarMenu() : [this, opcao](QObject*) {
            EscolherOpcao(opcao);
        }, l.ligada);
    }
}

void TFrmKalvo::OpcoesClick()
{
    // A press while the menu shows, or the click that just closed it by deactivation, only closes it.
    if (FMenuOpcoes && (FMenuOpcoes->Aberto() || FMenuOpcoes->FechouAgora())) {
        FMenuOpcoes->Fechar();
        return;
    }
    MontarMenuOpcoes();
    FMenuOpcoes->AbrirAoLadoDe(FBtOpcoes);
    // A key press goes to the focused widget first, so the filter sits on the popup and on each
    // child it has now. It is deleted when the menu closes, so repeated openings do not pile up
    // filters.
    if (QWidget* popup = FMenuOpcoes->Popup()) {
        auto* filtro = new TF1FechaMenu(FMenuOpcoes);
        popup->installEventFilter(filtro);
        for (QWidget* w : popup->findChildren<QWidget*>())
            w->installEventFilter(filtro);
        connect(FMenuOpcoes, &TMenuBS::OnFechado, filtro, &QObject::deleteLater);
    }
}

void TFrmKalvo::EscolherOpcao(TOpcaoDoMenu opcao)
{
    if (FConfig.aoEscolherOpcao) {
        FConfig.aoEscolherOpcao(opcao);
        return;
    }
    MostrarAviso(QStringLiteral("Opções"), TextoDaOpcaoAusente());
}

// True only for the second button, index 1. The question's text depends on whether a sale has
// items on the screen and whether the register is open.
bool TFrmKalvo::PerguntarSaida()
{
    const bool vendaNaTela = FConfig.itens && FConfig.itens->ativo() && !FConfig.itens->vazio();
    // Enter stays: leaving takes a deliberate choice.
    TOpcoesEscolher opcoes;
    opcoes.padrao = 0;
    return Escolher(QStringLiteral("Sair do Kalvo"), TextoDaSaida(vendaNaTela, FCaixaAberto),
                    {QStringLiteral("Continuar no Kalvo"), QStringLiteral("Sair do Kalvo")}, opcoes)
           == 1;
}

// Closes in a fixed order: the question, the pending sale, the data sets, the idle lock, the
// window, and aoFechar last. A refusal comes before anything is changed, so the screen can go on
// as it was. Outside comoCaixa none of this applies.
void TFrmKalvo::closeEvent(QCloseEvent* e)
{
    if (!FConfig.comoCaixa) {
        QMainWindow::closeEvent(e);
        return;
    }
    if (!FSairSemPerguntar && !PerguntarSaida()) {
        e->ignore();
        return;
    }
    if (Empresa("PEDIR_LOGIN_OPERADOR") == QLatin1String("S"))
        FKalvoFechado = true;
    if (db::ConjuntoDados* venda = FConfig.venda; venda && venda->ativo()) {
        const db::EstadoDados estado = venda->estado();
        try {
            // On the Caixa page a sale being edited or inserted is saved and committed. On the
            // other pages a pending insert is cancelled, and a pending edit gets neither step
            // here.
            if (PaginaAtiva() == TPaginaVenda::Caixa) {
                if (estado == db::EstadoDados::Editando || estado == db::EstadoDados::Inserindo) {
                    venda->gravar();
                    if (Dados)
                        Dados->ComitarConexao();
                }
            } else if (estado == db::EstadoDados::Inserindo) {
                venda->cancelar();
            }
        } catch (const std::exception& erro) {
            // The window closes all the same: what could not be kept is in the log.
            LogErro(kArea, QStringLiteral("gravar a venda ao fechar"), QString::fromUtf8(erro.what()));
        }
    }
    // Closed only after the save above, which needs the sale's data set open.
    for (db::ConjuntoDados* c : {FConfig.venda, FConfig.itens, FConfig.pesquisa})
        if (c)
            c->fechar();
    if (FConfig.atualizarAoFechar && !(Dados && Dados->vTarvela))
        FConfig.atualizarAoFechar();
    FBloqueio->Ligar(false);
    LogInfo(kArea, QStringLiteral("tela do caixa fechada"));
    // Cleared after the last log line, so that line still carries the reference.
    DefinirReferenciaLog({});
    QMainWindow::closeEvent(e);
    if (FConfig.aoFechar)
        FConfig.aoFechar();
}

} // namespace kalvo
