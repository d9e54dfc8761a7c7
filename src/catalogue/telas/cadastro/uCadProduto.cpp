/*
 * Drives the product form as a modal dialog over one product record held by TCadastroProduto. A
 * static opener loads or inserts the record first, then runs the window, whose first show fills
 * the lists and details. From there, edits reach the dataset, the dataset notifies an observer,
 * and the observer refreshes the sheets, the NCM description and, after a short delay, the fiscal
 * status. Flags shared by the handlers hold these refreshes back while the form loads or closes.
 * Leaving goes through save, exit or close, and each sets the closing flag before it closes the
 * record.
 */
#include "catalogue/telas/cadastro/uCadProduto.h"

#include "base/Excecoes.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uRegrasCadastroProduto.h"
#include "catalogue/cadastro/uPerguntaNCM.h"
#include "catalogue/cadastro/uTributacaoCadastro.h"
#include "catalogue/embalagem/tela/uEmbalagem.h"
#include "catalogue/rules/uPrecosProduto.h"
#include "catalogue/telas/cadastro/uCadProdutoTabPreco.h"
#include "catalogue/telas/cadastro/uCartaoBalanca.h"
#include "catalogue/telas/cadastro/uConsultaDoCadProduto.h"
#include "catalogue/telas/cadastro/uEtiquetasDoCadProduto.h"
#include "catalogue/telas/cadastro/uFotoDoCadProduto.h"
#include "catalogue/telas/cadastro/uMontagemCadProduto.h"
#include "catalogue/telas/cadastro/uGradeDoCadastro.h"
#include "catalogue/telas/cadastro/ugradeauto.h"
#include "catalogue/historico/uProdutoCardex.h"
#include "catalogue/telas/uFrmPesquisaProduto.h"
#include "catalogue/telas/uFrmSeriesProduto.h"
#include "catalogue/telas/uFrmTabela.h"
#include "catalogue/telas/uFrmTabelaProduto.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/ufrmStatus.h"

#include <QApplication>
#include <QWindow>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kalvo {

TFrmCadProduto* FrmCadProduto = nullptr;

// One instance for the whole program, created on the first call, with its functions empty until
// another module assigns them. CadastrarFornecedor looks at it on each click, so a binding made
// after the form was built still counts.
TLigacoesCadastroProduto& LigacoesCadastroProduto()
{
    static TLigacoesCadastroProduto l;
    return l;
}

namespace {

const QString kArea = QStringLiteral("Produtos");

// Literals here hold accented text in UTF-8. The same conversion makes the keys used to look up
// the header labels.
QString S(const char* t)
{
    return QString::fromUtf8(t);
}

} // namespace

// Turns dataset notices into form refreshes. It keeps a reference to the form and is registered on
// the dataset by address, so it has to be unregistered before it is freed, which the form's
// destructor does.
struct TFrmCadProduto::Observador : db::ObservadorDados {
    explicit Observador(TFrmCadProduto& f) : form(f) {}
    void avisar(db::ConjuntoDados&, const db::AvisoDados& a) override
    {
        using T = db::AvisoDados::Tipo;
        if (a.tipo == T::CampoAlterado || a.tipo == T::Rolou || a.tipo == T::Aberto || a.tipo == T::Estado
            || a.tipo == T::Recarregado)
            form.RegistroMudou();
        // Prices by table are reloaded on an open just when their panel already exists.
        // CarregarPrecosPorTabela creates the panel on first use, so without this test any open of
        // the dataset would build it early.
        if (a.tipo == T::Aberto && form.FPainelPreco)
            form.CarregarPrecosPorTabela();
    }
    TFrmCadProduto& form;
};

// The order of the steps matters. The message boxes and NCM links are set before anything can call
// them, and the timer exists before the observer that starts it. Montar creates the controls
// before the memo is looked up, the event filters are installed and the theme is applied.
// FCarregando is still true from its initialiser, so notices that arrive before the first show do
// not start the status timer.
TFrmCadProduto::TFrmCadProduto(TDados& dados, QWidget* pai)
    : QDialog(pai), FCadastro(std::make_unique<TCadastroProduto>(dados)), FDados(dados)
{
    setObjectName(QStringLiteral("FrmCadProduto"));
    setWindowTitle(S("Cadastro de Produtos"));
    setFixedSize(1280, 690);
    TCaixasCadastroProduto& c = FCadastro->caixas;
    c.aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    c.erro = [](const QString& t, const QString& x) { MostrarErro(t, x); };
    c.pronto = [](const QString& t, const QString& x) { MostrarSucesso(t, x); };
    // The caller passes the "no" label before the "yes" label, while the dialog's options name
    // them. Swapping the two parameters would compile and reverse the captions.
    c.confirmar = [](const QString& t, const QString& x, const QString& nao, const QString& sim) {
        return Confirmar(t, x, {.sim = sim, .nao = nao});
    };
    c.abrirSeries = [](qint64 produto) { TfrmSeriesProduto::Abrir(produto, 0, 0); };
    Etiquetas = std::make_unique<TEtiquetasDoCadProduto>(*FCadastro, this);

    abrirTabela = [](TTabelaProduto t, QWidget* p) {
        TfrmTabelaProduto janela(t, p);
        janela.exec();
    };
    c.informacao = [](const QString& t, const QString& x) { MostrarInfo(t, x); };
    validarTributacao = [this](QString& m) { return FCadastro->ValidarTributacao(m); };
    pesquisarProduto = [this] {
        TfrmPesquisaProduto pesquisa(this);
        pesquisa.exec();
    };
    FPerguntaNCM = std::make_unique<TPerguntaNCM>();
    TLigacoesPerguntaNCM& ncm = FPerguntaNCM->ligacoes;
    // The wait pop-up takes the focus while it shows; the field the operator went to gets it back.
    ncm.espera = [this, espera = QPointer<TfrmStatus>(), foco = QPointer<QWidget>()](bool mostrar) mutable {
        if (mostrar) {
            // Taken before the pop-up is created, since showing it moves the focus. Both pointers
            // are QPointer, so a field or pop-up destroyed in the meantime reads as null and is
            // skipped.
            foco = QApplication::focusWidget();
            espera = new TfrmStatus(this);
            espera->ShowStatus(S("Buscando NCM automaticamente"));
            // Lets the pop-up paint before the search goes on. It also delivers the description's
            // focus change, which can call DescricaoSaiu again; FSaindoDaDescricao stops that
            // second run.
            QCoreApplication::processEvents();
        } else if (espera) {
            espera->CloseStatus();
            // Window events about it may still be queued.
            espera->deleteLater();
            espera = nullptr;
            // Not activateWindow(): the hidden pop-up may still hold the activation for this
            // window, and then it does nothing.
            if (QWindow* w = windowHandle())
                w->requestActivate();
            if (foco)
                foco->setFocus();
        }
    };
    ncm.escolher = [this](const TEscolhaNCM& e) {
        return Escolher(e.titulo, e.texto, e.botoes, {.detalhes = e.detalhes, .nota = e.nota, .padrao = e.padrao});
    };
    ncm.definirNCM = [this](const QString& codigo) {
        // The record is put in edit mode before the field is written. The write then returns
        // through the observer as a field change, which updates the official description and
        // restarts the fiscal timer, so neither is called here.
        if (!FCadastro->Editando())
            FCadastro->Editar();
        qryProdutos().campo(QStringLiteral("NCM")).definir(codigo);
    };
    // The confirmation runs once the description's exit has finished.
    ncm.agendarConfirmacao = [this] {
        // The form is the context object, so the queued call is dropped if the form is destroyed
        // before the event loop reaches it.
        QMetaObject::invokeMethod(
            this, [this] { ConfirmarNCMPendente(); }, Qt::QueuedConnection);
    };
    tmrStatusFiscal = new QTimer(this);
    // Single shot plus a restart on each change gives one validation per burst. With changes at 0,
    // 100 and 200 ms, the timer fires once, at about 600 ms.
    tmrStatusFiscal->setSingleShot(true);
    tmrStatusFiscal->setInterval(400);
    connect(tmrStatusFiscal, &QTimer::timeout, this, [this] { AtualizarStatusFiscal(); });
    Montar();
    // The history memo is optional: when it is not found, the two note links are left as they
    // were.
    if (auto* notas = findChild<QPlainTextEdit*>(QStringLiteral("memoHistorico"))) {
        ncm.limparNotas = [notas] { notas->clear(); };
        ncm.anotar = [notas](const QString& linha) { notas->appendPlainText(linha); };
    }
    PrepararNavegacao();
    FObservador = std::make_unique<Observador>(*this);
    qryProdutos().observar(FObservador.get());
    installEventFilter(this);
    // Covers the widgets that exist at this point. For one created later, a key it ignores still
    // climbs to a parent that has the filter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    AplicarTema(this);
}

// The observer leaves the dataset here, in the body, while both still exist; the members are
// destroyed afterwards. Clearing the global pointer also covers an exception thrown out of exec(),
// when Executar does not reach its own reset.
TFrmCadProduto::~TFrmCadProduto()
{
    // Hiding the dialog later moves the focus out of a field: its exit must not reach the record.
    for (TEditDB* e : findChildren<TEditDB*>())
        disconnect(e, nullptr, this, nullptr);
    qryProdutos().deixarDeObservar(FObservador.get());
    if (FrmCadProduto == this)
        FrmCadProduto = nullptr;
}

db::ConsultaDados& TFrmCadProduto::qryProdutos() const
{
    return FCadastro->qryProdutos();
}

void TFrmCadProduto::Ligar(QWidget* w)
{
    LigarControleDB(w, &qryProdutos());
}

void TFrmCadProduto::Montar()
{
    TMontagemCadProduto(*this).Montar();
}

// The navigation learns the chosen sheet first, because the price-table test below asks it which
// sheet is active. The stock sheets and the prices by table are read again when they come to the
// front.
void TFrmCadProduto::FaixaTrocada(TSecaoProduto secao)
{
    FNavegacao.EscolherNaFaixa(secao, FAbas[size_t(int(secao))]->Indice());
    if (secao == TSecaoProduto::Estoque)
        pcEstoqueChange();
    if (secao == TSecaoProduto::Comercial && FNavegacao.AbaAtiva(secao) == TAbaProduto::TabPreco)
        CarregarPrecosPorTabela();
    AtualizarStatusFiscal();
    MostrarEstado();
}

void TFrmCadProduto::OpcaoClicada(TCheckBoxDB* c)
{
    // The option goes into the record at once, so the sheets follow the click.
    if (db::Campo* f = c->Campo(); f && qryProdutos().editando())
        f->definir(c->isChecked() ? c->ValorMarcado() : c->ValorDesmarcado());
    AtualizarAbasPorOpcoes();
    // A stock option checked brings its sheet forward.
    const std::pair<TCheckBoxDB*, TAbaProduto> folhas[] = {{DBCheckBox_Composicao, TAbaProduto::Composicao},
                                                           {DBCheckBox_GradeLote, TAbaProduto::Grade},
                                                           {chkLote, TAbaProduto::LoteValidade}};
    // The visibility test runs after AtualizarAbasPorOpcoes, so it sees the sheets as the click
    // left them. Unchecking an option brings no sheet forward.
    for (const auto& [chk, aba] : folhas)
        if (chk == c && c->isChecked() && FNavegacao.AbaVisivel(aba)) {
            FNavegacao.AtivarAba(aba);
            MostrarEstado();
        }
}

// Runs on every notice the observer passes on, so the costly fiscal validation is left to the
// timer while the cheaper refreshes run at once. It does nothing during closing, when the dataset
// is being shut under the controls.
void TFrmCadProduto::RegistroMudou()
{
    if (FFechando)
        return;
    if (!FCarregando)
        tmrStatusFiscal->start();
    AtualizarDescricaoNCM();
    AtualizaAbaServico();
    AtualizarAbasPorOpcoes();
    // The medicine card follows the record's REMEDIO field and is enabled on exactly "S"; any
    // other text, or an empty value, disables it. Without the field the card keeps its state.
    if (cardMedicamento && qryProdutos().ativo())
        if (const db::Campo* r = qryProdutos().acharCampo(QStringLiteral("REMEDIO")))
            cardMedicamento->setEnabled(r->comoTexto() == QLatin1String("S"));
}


// Fills each combo from its dataset and then syncs it with the record. It runs on the first show
// and again, as a callback, after a quick registration, so it has to be repeatable: each list is
// replaced, not added to.
void TFrmCadProduto::CarregarListas()
{
    TConjuntosDados& c = FDados.Conjuntos();
    // Builds two parallel lists, the key to store and the text to show, so entry i of one belongs
    // to entry i of the other. A closed dataset or a missing column gives an empty list, and a
    // combo the form does not have is skipped.
    const auto preencher = [](TCampoListaDB* l, db::ConsultaDados& d, const char* chave, const char* texto) {
        if (!l)
            return;
        QStringList itens, chaves;
        if (d.ativo()) {
            const int linha = d.linhaAtual();
            const db::Campo* k = d.acharCampo(QLatin1String(chave));
            const db::Campo* t = d.acharCampo(QLatin1String(texto));
            for (int i = 0; k && t && i < d.quantidade(); ++i) {
                chaves << d.valorEm(i, k->indice()).comoTexto().trimmed();
                itens << d.valorEm(i, t->indice()).comoTexto().trimmed();
            }
            // Goes back to the row that was current before the read, since these datasets are
            // shared with other code. The range test covers an empty dataset, which has no row to
            // return to.
            if (linha >= 0 && linha < d.quantidade())
                d.irPara(linha);
        }
        l->Definir(itens, chaves);
        l->Sincronizar();
    };
    if (!c.qryPrincipio.ativo())
        c.qryPrincipio.abrir();
    preencher(cbPrincipio, c.qryPrincipio, "CODIGO", "DESCRICAO");
    preencher(cbUnidade, c.qryUnidade, "CODIGO", "CODIGO");
    preencher(cbMarca, c.qryMarca, "CODIGO", "DESCRICAO");
    preencher(cbGrupo, c.qryGrupo, "CODIGO", "DESCRICAO");
    preencher(cbFornecedor, c.qryFornecedor, "CODIGO", "RAZAO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbMOTIVO_DESONERACAO")), c.qryDesoneracao, "CODIGO", "DESCRICAO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCSOSN")), c.qryCSOSN, "CODIGO", "CODIGO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCSOSN_EXTERNO")), c.qryCSOSN, "CODIGO", "CODIGO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCSTE")), FCadastro->qryCSTE(), "CODIGO", "CODIGO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCSTS")), FCadastro->qryCSTE(), "CODIGO", "CODIGO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCSTIPI")), FCadastro->qryCSTIPI(), "CODIGO", "CODIGO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbClassTrib")), c.qryIBS, "CCLASSTRIB", "CCLASSTRIB");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbNomeClassTrib")), c.qryIBS, "CCLASSTRIB", "NOME_CCLASSTRIB");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCstClassTrib")), c.qryIBS, "CCLASSTRIB", "DESCR_CST_IBSCBS");
    cbTipo->Definir(TiposDeProduto(), TiposDeProduto());
    cbTipo->Sincronizar();
    // The next refresh always shows the description anew.
    FNCMMostrado = QString(QChar(0));
    AtualizarDescricaoNCM();
    if (auto* o = findChild<TCampoListaDB*>(QStringLiteral("cbORDEM_TOUCH"))) {
        o->Definir(OrdensTouch(), OrdensTouch());
        o->Sincronizar();
    }
}

// The labels are found by their caption, accents included. std::map's operator[] would add a null
// entry for a caption spelled differently, so a caption changed where the map is filled has to
// change here too.
void TFrmCadProduto::AtualizarCabecalho()
{
    const TCabecalhoProduto h = CabecalhoDoProduto(qryProdutos(), QDate::currentDate());
    FCabecalho[S("Cadastrado em")]->setText(h.Cadastro);
    FCabecalho[S("Última compra")]->setText(h.UltimaCompra);
    FCabecalho[S("Tempo de estocagem")]->setText(h.TempoEstocagem);
    FCabecalho[S("Estoque na últ. compra")]->setText(h.EstoqueUltimaCompra);
}

// Loads the screen once, with FCarregando holding back the fiscal status until the end. The lookup
// datasets are reopened before the combos are filled from them, and the details before the header
// and prices. The status is then computed directly, once, instead of through the timer.
void TFrmCadProduto::FormShow()
{
    FCarregando = true;
    db::ConsultaDados& q = qryProdutos();
    // The static openers have already opened the record and put it in edit or insert mode. Opening
    // again would replace that row, so this serves a form shown without them.
    if (!q.ativo())
        FCadastro->Abrir(-1);
    // Starts from zero so that a product without a PR_VENDA field has a last price of zero. With
    // PR_VENDA at 12.50, the second call further down sets 12.50.
    FCadastro->DefinirUltimoPreco(Currency());
    FNavegacao.MostrarSecao(TSecaoProduto::Complementar, TAbaProduto::Parametros);
    FNavegacao.MarcarNavAtivo(0);
    AtualizarAbasPorOpcoes();
    FCadastro->ReabrirListas();
    CarregarListas();
    (Tag == 1 ? edtPrCusto : edtDescricao)->setFocus();
    FLotesIndisponiveis = !FCadastro->ReabrirDetalhes();
    AjustarLargurasDasGrades();
    AtualizarCabecalho();
    CarregarPrecosPorTabela();
    if (const db::Campo* v = q.acharCampo(QStringLiteral("PR_VENDA")))
        FCadastro->DefinirUltimoPreco(v->comoMoeda());
    FNavegacao.AtualizarAbasEstoque(LerOpcoesDoProduto(q));
    FFoto->MostrarDoProduto();
    RegistroMudou();
    FCarregando = false;
    AtualizarStatusFiscal();
}

// A window gets a show event each time it reappears. FMostrado keeps the loading to the first one,
// so a later show does not reset the sheet, the focus or the lists.
void TFrmCadProduto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (FMostrado)
        return;
    FMostrado = true;
    FormShow();
}

// The flag is set before the record closes, so the notices from closing are ignored. It must also
// be set before the base handler runs, because QDialog closes through reject(), which lets the
// call through just when FFechando is true.
void TFrmCadProduto::closeEvent(QCloseEvent* e)
{
    FFechando = true;
    FCadastro->Fechar();
    QDialog::closeEvent(e);
}

void TFrmCadProduto::reject()
{
    // Esc is the form's own key: it asks first (FormKeyDown).
    if (FFechando)
        QDialog::reject();
}

// When Gravar answers false the form stays open with the record as it is. On success the flag
// comes before Fechar, for the same reason as in closeEvent.
void TFrmCadProduto::cxGravarClick()
{
    // A failure of the write goes to the program's handler; the form stays open on the record.
    if (FCadastro->Gravar()) {
        FFechando = true;
        FCadastro->Fechar();
        done(QDialog::Accepted);
    }
}

// Sair may refuse, and then the form stays. This is the path for the exit button and for a
// confirmed Esc.
void TFrmCadProduto::cxSairClick()
{
    if (FCadastro->Sair()) {
        FFechando = true;
        FCadastro->Fechar();
        done(QDialog::Rejected);
    }
}

// Handles the end of typing in the description: gift-card names get a warning and lose three
// options, and a record in edit goes on to the NCM question. The guard flag is cleared by a scope
// guard, so an exception in the search does not leave later exits ignored.
void TFrmCadProduto::DescricaoSaiu()
{
    // The NCM's wait pop-up takes the focus from the description: that is no second exit.
    if (FSaindoDaDescricao)
        return;
    FSaindoDaDescricao = true;
    const auto fim = qScopeGuard([this] { FSaindoDaDescricao = false; });
    const bool vale = TCadastroProduto::EhValePresente(edtDescricao->text());
    if (vale)
        FCadastro->caixas.aviso(S("Atenção"),
                                S("GIFT CARD, ou, Vale presente, gera um voucher que sera utilizado como\r\ndesconto em "
                                  "compras futuras. O voucher é gerado automaticamente ao\r\nfinalizar uma venda "
                                  "contendo esse produto."));
    // Set on every exit in both directions, so renaming a gift card to an ordinary product gives
    // the three options back.
    for (TCheckBoxDB* c : {chkCombustivel, chkTabPreco, chkFabricado})
        c->setEnabled(!vale);
    if (FCadastro->Editando())
        FPerguntaNCM->SairDaDescricao(edtDescricao->text(), qryProdutos().campo(QStringLiteral("NCM")).comoTexto(),
                                      FCadastro->Codigo());
}

// The magnifier's search, which reads the description from the record where DescricaoSaiu reads it
// from the edit box. Override cursors form a stack, so each set needs one restore on both the
// normal and the exception path, or the wait cursor would stay over the whole program.
void TFrmCadProduto::verifica_ncm()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FPerguntaNCM->Lupa(qryProdutos().campo(QStringLiteral("DESCRICAO")).comoTexto(),
                           qryProdutos().campo(QStringLiteral("NCM")).comoTexto(), FCadastro->Codigo());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// Runs from the event queue after the description's exit, so the situation may have changed since
// it was scheduled. A closing or hidden form drops the pending NCM. Otherwise the answer is
// allowed just when this window is active, the record is in edit and its NCM is still blank.
void TFrmCadProduto::ConfirmarNCMPendente()
{
    if (FFechando || !isVisible()) {
        FPerguntaNCM->FNCMAConfirmar.clear();
        return;
    }
    const db::ConsultaDados& q = qryProdutos();
    const bool pode = QApplication::activeWindow() == this && q.ativo() && q.editando()
                      && TPerguntaNCM::SemNCM(q.campo(QStringLiteral("NCM")).comoTexto());
    FPerguntaNCM->ConfirmarNCMPendente(pode, edtDescricao->text(), FCadastro->Codigo());
}

// Looks the text up again just when the code differs from the one shown, because RegistroMudou
// calls this on every notice. CarregarListas resets FNCMMostrado to a one-character string holding
// a null character. That differs from any real code and from the empty one, so even a product
// without NCM is refreshed.
void TFrmCadProduto::AtualizarDescricaoNCM()
{
    if (!edtDescricaoNCM)
        return;
    const db::ConsultaDados& q = qryProdutos();
    const QString ncm = q.ativo() ? q.campo(QStringLiteral("NCM")).comoTexto().trimmed() : QString();
    if (ncm == FNCMMostrado)
        return;
    FNCMMostrado = ncm;
    edtDescricaoNCM->setText(DescricaoOficialDoNCM(FCadastro->qryIBPT(), ncm));
}

void TFrmCadProduto::AtualizaAbaServico()
{
    const db::ConsultaDados& q = qryProdutos();
    if (!lblServico1 || !q.ativo())
        return;
    const TAbaServico a = TextosDaAbaServico(q.campo(QStringLiteral("TIPO")).comoTexto());
    lblServico1->setText(a.Linha1);
    lblServico1->setStyleSheet(QStringLiteral("color:") + a.Cor1);
    lblServico2->setText(a.Linha2);
    // The controls are found by name, "edt" plus the column: CNAE_SERVICO gives edtCNAE_SERVICO.
    // Renaming a control would silently leave it out of the enabling.
    for (const char* c : {"COD_SERVICO_LC116", "CNAE_SERVICO", "ALIQ_ISS", "NFSE_UNIDADE_CODIGO"})
        if (auto* e = findChild<TEditDB*>(QStringLiteral("edt") + QLatin1String(c)))
            e->setEnabled(a.Habilitada);
}

// The dialog lives on the stack and owns its children, so they go with it when exec() returns.
void TFrmCadProduto::btnAjudaNatRecClick()
{
    QDialog janela(this);
    janela.setObjectName(QStringLiteral("frmNatRec"));
    janela.setWindowTitle(S("Tabela de Codigos NAT_REC - SPED Contribuicoes"));
    janela.resize(720, 460);
    janela.setSizeGripEnabled(true);
    auto* v = new QVBoxLayout(&janela);
    auto* texto = new QPlainTextEdit(&janela);
    texto->setReadOnly(true);
    texto->setLineWrapMode(QPlainTextEdit::NoWrap);
    texto->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    texto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f(QStringLiteral("Consolas"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(10);
    texto->setFont(f);
    texto->setPlainText(QString(TextoDaTabelaNatRec()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    v->addWidget(texto, 1);
    auto* fechar = new QPushButton(S("Fechar"), &janela);
    fechar->setFixedHeight(32);
    fechar->setDefault(true);
    connect(fechar, &QPushButton::clicked, &janela, &QDialog::accept);
    v->addWidget(fechar);
    // Half of the 720 by 460 size, which puts the window's centre on the form's centre.
    janela.move(geometry().center() - QPoint(360, 230));
    janela.exec();
}

void TFrmCadProduto::cxReplicarTribClick()
{
    if (FCadastro->ReplicarTributacao(pesquisarProduto))
        AtualizarStatusFiscal();
}

// Validates the record and paints the result on the status line and on the caption of the second
// navigation button. It leaves at once while loading or closing, and when the validation itself
// leads back here. The pending count and cursors are reset first, so a failure before the result
// leaves zero findings and a status line that does not react to clicks.
void TFrmCadProduto::AtualizarStatusFiscal()
{
    if (FCarregando || FFechando || FAtualizandoStatus)
        return;
    FAtualizandoStatus = true;
    try {
        FPendenciasFiscais = 0;
        pnlStatusFiscal->setCursor(Qt::ArrowCursor);
        lblStatusFiscal->setCursor(Qt::ArrowCursor);
        const db::ConsultaDados& q = qryProdutos();
        TEstadoFiscal estado = TEstadoFiscal::SemProduto;
        QString mensagem;
        // A record being inserted can belong to a dataset that still counts as empty, so edit mode
        // also counts as having a product. Without either, the state stays SemProduto and no
        // validation runs.
        if (q.ativo() && (!q.vazio() || q.editando()))
            estado = validarTributacao(mensagem) ? TEstadoFiscal::Valido : TEstadoFiscal::Pendente;
        const TStatusFiscal st = StatusFiscalDoProduto(estado, FCadastro->Inserindo(), mensagem);
        FPendenciasFiscais = st.Pendencias;
        lblStatusFiscal->setText(st.Texto);
        lblStatusFiscal->setToolTip(st.Dica);
        pnlStatusFiscal->setToolTip(st.Dica);
        lblStatusFiscal->setStyleSheet(QStringLiteral("color:") + st.Cor);
        QPalette p = pnlStatusFiscal->palette();
        p.setColor(QPalette::Window, QColor(st.Fundo));
        pnlStatusFiscal->setPalette(p);
        FNav[1]->SetCaption(st.TituloNav);
        if (!st.Dica.isEmpty()) {
            pnlStatusFiscal->setCursor(Qt::PointingHandCursor);
            lblStatusFiscal->setCursor(Qt::PointingHandCursor);
        }
    } catch (...) {
        // The status line never fails the screen.
    }
    FAtualizandoStatus = false;
}

void TFrmCadProduto::StatusFiscalClick()
{
    if (FPendenciasFiscais > 0)
        IrParaNav(1);
}

// Opens the lookup window for one table and, if a record was added there, puts it into the
// product. The switch picks the combo, button, query and column for that table; the remaining
// steps are shared.
void TFrmCadProduto::CadastrarTabela(TTabelaProduto tabela)
{
    struct Alvo {
        TCampoListaDB* lista;
        TBotaoBS* botao;
        const char* sql;
        const char* coluna;
    };
    TConjuntosDados& c = FDados.Conjuntos();
    Alvo a{};
    db::ConsultaDados* dados = nullptr;
    switch (tabela) {
    case TTabelaProduto::Grupo:
        a = {cbGrupo, btnNovoGrupo, "select * from grupo /*where*/ order by descricao", "GRUPO"};
        dados = &c.qryGrupo;
        break;
    case TTabelaProduto::Marca:
        a = {cbMarca, btnNovaMarca, "select * from Marca /*where*/", "FK_MARCA"};
        dados = &c.qryMarca;
        break;
    case TTabelaProduto::Unidade:
        a = {cbUnidade, btnNovaUnidade, "select * from unidade /*where*/", "UNIDADE"};
        dados = &c.qryUnidade;
        break;
    case TTabelaProduto::Principio:
        a = {cbPrincipio, btnNovoPrincipio, "select * from principio_ativo /*where*/ order by descricao",
             "FK_PRINCIPIO_ATIVO"};
        dados = &c.qryPrincipio;
        break;
    }
    // F2 tests whether this button is enabled, so disabling it also keeps the key from opening a
    // second window.
    a.botao->setEnabled(false);
    // Whatever the window did, the list is read again and the button comes back.
    const auto depois = [&] {
        qint64 codigo = 0;
        // The keys are copied before the reload, because the callback refills this same combo and
        // the old set would be gone.
        const QStringList chaves = a.lista->Chaves();
        QString texto;
        const bool novo = TCadastroProduto::RecarregarLista(*dados, QLatin1String(a.sql), nullptr, chaves,
                                                            [this] { CarregarListas(); }, a.lista->objectName(), codigo);
        if (novo) {
            // The unit's key is the text in CODIGO, so it is read from the dataset's current row;
            // brand and active ingredient use the number that came back. A new group has a routine
            // of its own.
            if (tabela == TTabelaProduto::Grupo)
                FCadastro->UsarGrupoNovo(codigo);
            else if (tabela == TTabelaProduto::Unidade)
                FCadastro->UsarChaveNova(QLatin1String(a.coluna), dados->campo(QStringLiteral("CODIGO")).comoTexto());
            else
                FCadastro->UsarChaveNova(QLatin1String(a.coluna), codigo);
            a.lista->Sincronizar();
        }
        a.botao->setEnabled(true);
        (tabela == TTabelaProduto::Unidade ? static_cast<QWidget*>(edtPrCusto) : a.lista)->setFocus();
    };
    try {
        abrirTabela(tabela, this);
    } catch (...) {
        depois();
        throw;
    }
    depois();
}

// Puts a new row on the shared people dataset, lets the person registry fill it, then reloads the
// supplier combo. The row is created before the window opens, so each way out must deal with it,
// including the one where no registry is bound and a notice is shown instead.
void TFrmCadProduto::CadastrarFornecedor()
{
    TConjuntosDados& c = FDados.Conjuntos();
    btnNovoFornecedor->setEnabled(false);
    const auto depois = [&] {
        db::ConsultaDados& pessoas = c.qryPessoas;
        // A row still in edit was not saved by the window. It is cancelled before the list is read
        // again, so the shared dataset does not stay in edit.
        if (pessoas.ativo() && pessoas.editando())
            pessoas.cancelar();
        qint64 codigo = 0;
        if (TCadastroProduto::RecarregarLista(c.qryFornecedor, {}, &pessoas, cbFornecedor->Chaves(),
                                              [this] { CarregarListas(); }, cbFornecedor->objectName(), codigo)) {
            FCadastro->UsarChaveNova(QStringLiteral("ULTFORN"), codigo);
            cbFornecedor->Sincronizar();
        }
        btnNovoFornecedor->setEnabled(true);
    };
    try {
        FCadastro->IncluirFornecedorRapido();
        const auto& cadastrar = LigacoesCadastroProduto().CadastrarPessoa;
        if (cadastrar)
            cadastrar(this);
        else
            FCadastro->caixas.aviso(S("Fornecedor"), kPessoasIndisponivel);
    } catch (...) {
        depois();
        throw;
    }
    depois();
}

// Serial numbers hang on a product code, so the window opens for a record that is not being edited
// and has a code above zero. Anything else gets the notice.
void TFrmCadProduto::lblSeriesDoProdutoClick()
{
    const qint64 codigo = FCadastro->Codigo();
    if (!FCadastro->Editando() && codigo > 0) {
        FCadastro->caixas.abrirSeries(codigo);
        return;
    }
    FCadastro->caixas.aviso(S("Número de série"),
                            S("Grave o produto antes de cadastrar os números de série dele."));
}

void TFrmCadProduto::MovimentacaoClick()
{
    db::ConsultaDados& q = qryProdutos();
    TFrmCardex cardex(this);
    cardex.iCodProd = int(FCadastro->Codigo());
    cardex.LBLNomeProd->setText(q.campo(QStringLiteral("CODBARRA")).comoTexto() + QStringLiteral(" - ")
                                + q.campo(QStringLiteral("DESCRICAO")).comoTexto());
    cardex.exec();
}

// A missing or null EMPRESA is passed on as 0.
void TFrmCadProduto::EmbalagemClick()
{
    const db::Campo* empresa = qryProdutos().acharCampo(QStringLiteral("EMPRESA"));
    AbrirCadastroEmbalagem(int(FCadastro->Codigo()), empresa && !empresa->nulo() ? int(empresa->comoInteiro()) : 0);
}

// Sees the events of the form and its children before they do. Returning true consumes the event,
// so a handled key does not also act in the field that had the focus.
bool TFrmCadProduto::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && (o == pnlStatusFiscal || o == lblStatusFiscal)) {
        StatusFiscalClick();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (FormKeyDown(o, k->key(), k->modifiers()))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

// Returns true when the key was used. The Enter, F2 and Esc branches depend on which control has
// the focus, so their order and their early returns decide who gets the key.
bool TFrmCadProduto::FormKeyDown(QObject* alvo, int tecla, Qt::KeyboardModifiers mod)
{
    // The keypad modifier is left out of the mask, so Enter on the numeric keypad counts as
    // unmodified, like Return.
    const bool semMod = (mod & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == 0;
    // The focused control decides; a key its control passes on reaches the parents with the same answer.
    QWidget* foco = QApplication::focusWidget();
    // With no focus, or with the focus outside this form, the object that received the event
    // stands in. It may not be a widget, so foco can still be null below.
    if (!foco || !isAncestorOf(foco))
        foco = qobject_cast<QWidget*>(alvo);
    if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && semMod) {
        // A multi-line memo needs Enter for a new line and a grid handles it by itself; elsewhere
        // it moves to the next field.
        if (qobject_cast<QPlainTextEdit*>(foco) || qobject_cast<QTableView*>(foco))
            return false;
        focusNextChild();
        return true;
    }
    if ((mod & Qt::ControlModifier) && tecla >= Qt::Key_1 && tecla <= Qt::Key_5) {
        // Ctrl+1 to Ctrl+5 become indexes 0 to 4, matching the five navigation buttons. Ctrl+2
        // gives 1, the same section a click on the fiscal status opens.
        IrParaNav(tecla - Qt::Key_1);
        return true;
    }
    if (tecla == Qt::Key_F2 && semMod) {
        const std::pair<TCampoListaDB*, TBotaoBS*> pares[] = {
            {cbMarca, btnNovaMarca}, {cbGrupo, btnNovoGrupo}, {cbUnidade, btnNovaUnidade}};
        for (const auto& [lista, botao] : pares)
            if (foco == lista || (foco && lista->isAncestorOf(foco))) {
                // The key counts as used even when the button is hidden or disabled, so F2 in
                // these combos does not fall through to the tax fields or to the control.
                if (botao->isVisible() && botao->isEnabled())
                    botao->Click();
                return true;
            }
        // The tax fields that open the ICMS information window.
        static const QStringList tabelaIcms{
            QStringLiteral("CSTICMS"),         QStringLiteral("CST_EXTERNO"),        QStringLiteral("CST_IS"),
            QStringLiteral("CST_IBS_CBS"),     QStringLiteral("CRED_PRES_IBS_PERC"), QStringLiteral("CRED_PRES_CBS_PERC"),
            QStringLiteral("VIGENCIA_INI"),    QStringLiteral("VIGENCIA_FIM"),       QStringLiteral("OBS_TRIBUT_REFORMA")};
        if (auto* e = qobject_cast<TEditDB*>(foco); e && tabelaIcms.contains(e->DataField())) {
            TFrmTabela::Mostrar();
            return true;
        }
        return false;
    }
    if (tecla == Qt::Key_F5) {
        cxGravarClick();
        return true;
    }
    if (tecla == Qt::Key_Escape) {
        if (foco == gradeComposicao || (foco && gradeComposicao->isAncestorOf(foco)))
            return true; // the grid's own Esc; the form stays
        if (FCadastro->caixas.confirmar(S("Confirmação"), S("Sair do cadastro de produtos ?"), S("Não"), S("Sim")))
            cxSairClick();
        return true;
    }
    return false;
}

namespace {

// FrmCadProduto points at the form just while its modal loop runs. The form lives on the opener's
// stack, so a pointer kept longer would dangle.
void Executar(TFrmCadProduto& f)
{
    FrmCadProduto = &f;
    f.exec();
    FrmCadProduto = nullptr;
}

} // namespace

// Opens the record before the window is shown. An unknown code leaves the dataset empty, and the
// method returns without showing anything.
void TFrmCadProduto::EditarProduto(qint64 codigo, QWidget* pai)
{
    TFrmCadProduto f(*Dados, pai);
    f.Cadastro().Abrir(codigo);
    if (f.qryProdutos().vazio())
        return;
    f.Cadastro().Editar();
    Executar(f);
}

void TFrmCadProduto::NovoProduto(QWidget* pai)
{
    TFrmCadProduto f(*Dados, pai);
    f.Cadastro().Abrir(-1);
    f.Cadastro().Inserir();
    Executar(f);
}

// Opens a new product with the sale screen's values. They are written after Inserir so that they
// replace what the insert put there. The form is still marked as loading at this point, so these
// many field changes do not start the fiscal timer.
void TFrmCadProduto::NovoProdutoPelaVenda(QWidget* pai)
{
    TFrmCadProduto f(*Dados, pai);
    f.Cadastro().Abrir(-1);
    f.Cadastro().Inserir();
    // The sale screen's own defaults over the registry's.
    db::ConsultaDados& q = f.qryProdutos();
    // A column the dataset does not have is skipped, so one list of names serves whatever the
    // query returns.
    const auto definir = [&q](const char* c, const QVariant& v) {
        if (db::Campo* campo = q.acharCampo(QLatin1String(c)))
            campo->definir(v);
    };
    for (const char* c : {"ATIVO", "PAGA_COMISSAO", "EFISCAL"})
        definir(c, QStringLiteral("S"));
    for (const char* c : {"REMEDIO", "GRADE", "PRECO_VARIAVEL", "SERVICO", "COMPOSICAO", "CONTROLA_ESTOQUE_GRADE",
                          "COMBUSTIVEL", "USA_TAB_PRECO", "RESTAUTANTE"})
        definir(c, QStringLiteral("N"));
    definir("APLICACAO", QString());
    for (const char* c : {"PR_CUSTO2", "PERC_CUSTO", "PR_VENDA", "PR_CUSTO", "MARGEM", "QTD_ATUAL", "QTD_ATACADO",
                          "PR_CUSTO_ANTERIOR", "PR_VENDA_ANTERIOR", "PRECO_ATACADO", "COMISSAO", "DESCONTO", "MVA",
                          "REDUCAO_BASE", "FCP", "ULT_COMPRA", "ULT_COMPRA_ANTERIOR"})
        definir(c, 0);
    for (const char* c : {"QTD_MIN", "ESTOQUE_INICIAL", "E_MEDIO"})
        definir(c, 1);
    // The header code can be typed here, while the grade and composition options are locked on the
    // "N" written above.
    f.DBEdit24->setReadOnly(false);
    f.DBCheckBox_GradeLote->setEnabled(false);
    f.DBCheckBox_Composicao->setEnabled(false);
    f.Dtcadastro->hide();
    // Any value but 1 puts the first focus on the description instead of the cost.
    f.Tag = 0;
    Executar(f);
    // Runs what closing left in the queue while the form still exists. A pending NCM confirmation,
    // for one, finds FFechando set and clears itself.
    QCoreApplication::processEvents();
}

} // namespace kalvo
