/*
 * Joins the NF-e entry window to the editor that holds its rules and to the sending and printing
 * objects. The constructor gives those objects callbacks into the window, through which they ask
 * questions, switch buttons or close it. Abrir must come before the window is shown: it opens the
 * note, ties the controls to its datasets and sets FAberto, which showEvent and closeEvent test
 * before doing their work. After that the editor decides what is allowed, and AplicarSituacao
 * copies its answer to buttons, fields, tabs and grids. FLendo is raised while lists and bindings
 * are filled.
 */
#include "nfe_form/tela/uFrmCadNFe.h"

#include "nfe_form/tela/uFrmCadNFeInterno.h"

#include "data/localmode/uModoLocal.h"
#include "log/uLogOperacao.h"
#include "nfe_form/tela/uEscolhaImpressaoNFe.h"
#include "nfe_form/tela/uPainelLancamentoNFe.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioExcecao.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>

namespace kalvo {

namespace {

const QString kTela = QStringLiteral("Emissão de NF-e");

// The item grid's columns in order, with their titles.
struct TColunaItem {
    const char* Campo;
    const char* Titulo;
    int Largura; // the product's is what the others leave
};
// The order of the rows is the order on screen, and a row whose field is missing from the dataset
// is skipped.
const TColunaItem kColunasItens[] = {
    {"EXCLUIR", "Excluir", 64},
    {"ITEM", "Item", 50},
    {"ID_PRODUTO", "Cod.", 70},
    {"VIRTUAL_PRODUTO", " Buscar Código, Descrição   ·  F5 - Busca Avançada", 0},
    {"UNIDADE", "Und.", 56},
    {"CFOP", "CFOP", 60},
    {"CST", "CST", 56},
    {"CSOSN", "CSOSN", 64},
    {"QTD", "Qtd.", 90},
    {"PRECO", "Preço", 100},
    {"TOTAL", "Total", 110},
    {"NPEDIDO", "Pedido", 80},
    {"ITEM_REF", "Item origem", 110},
};

bool CrtDoSimples(int crt)
{
    return crt == 1 || crt == 4;
}

} // namespace

TLigacoesCadastroNFe& LigacoesCadastroNFe()
{
    static TLigacoesCadastroNFe l;
    return l;
}

// Fills each hook with the program's own dialog or mode check. The form calls the dialog hooks
// through caixas at the moment of use, so one replaced after the form is built takes effect at
// once.
TCaixasNFe::TCaixasNFe()
    : aviso([](const QString& t, const QString& x) { MostrarAviso(t, x); }),
      erro([](const QString& t, const QString& x) { MostrarErro(t, x); }),
      info([](const QString& t, const QString& x) { MostrarInfo(t, x); }),
      confirmar([](const QString& t, const QString& x, const QString& nao, const QString& sim) {
          TOpcoesConfirmar o;
          o.nao = nao;
          o.sim = sim;
          return Confirmar(t, x, o);
      }),
      confirmarPerigo([](const QString& t, const QString& x, const QString& nao, const QString& sim) {
          TOpcoesConfirmar o;
          o.nao = nao;
          o.sim = sim;
          o.perigo = true;
          return Confirmar(t, x, o);
      }),
      mensagem([](int tipo, const QString& t, const QString& x, const QString& nota, const QStringList& detalhes) {
          TOpcoesMensagem o;
          o.nota = nota;
          o.detalhes = detalhes;
          switch (TTipoDialogo(tipo)) {
          case tdAviso:
              MostrarAviso(t, x, o);
              break;
          case tdErro:
              MostrarErro(t, x, o);
              break;
          case tdSucesso:
              MostrarSucesso(t, x, o);
              break;
          default:
              MostrarInfo(t, x, o);
              break;
          }
      }),
      naCopia([] { return TModoLocal::NaCopia(); })
{
}

TPastilhaNFe::TPastilhaNFe(QWidget* pai) : QWidget(pai), FCor(CorFoco)
{
    setObjectName(QStringLiteral("pastilhaSituacao"));
}

void TPastilhaNFe::Definir(const QString& texto, const QColor& cor)
{
    FTexto = texto;
    FCor = cor;
    update();
}

void TPastilhaNFe::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PintarRetanguloArredondado(p, rect(), height() / 2, FCor, Qt::transparent);
    p.setFont(FonteDoTema(12, true));
    p.setPen(CorDoTextoSobre(FCor));
    EscreverCentrado(p, FTexto, rect());
}

// The editor must exist before LigarEnvioEImpressao, which hands it to the sending and printing
// objects and sets its AoConfigurarNFe, and that callback is in place before FormCreate runs.
TfrmCadNFe::TfrmCadNFe(TDados& dados, QWidget* pai) : QDialog(pai), d(std::make_unique<Impl>(*this, dados))
{
    setObjectName(QStringLiteral("frmCadNFe"));
    TDialogosEditorNFe g;
    g.MostrarAviso = [this](const QString& t, const QString& x) { caixas.aviso(t, x); };
    g.MostrarErro = [this](const QString& t, const QString& x) { caixas.erro(t, x); };
    g.MostrarInfo = [this](const QString& t, const QString& x) { caixas.info(t, x); };
    g.Confirmar = [this](const QString& t, const QString& x, const QString& n, const QString& s) {
        return caixas.confirmar(t, x, n, s);
    };
    g.ConfirmarPerigo = [this](const QString& t, const QString& x, const QString& n, const QString& s) {
        return caixas.confirmarPerigo(t, x, n, s);
    };
    g.MostrarItens = [this] {
        MostrarPagina(PageControl2, 0);
        SincronizarAbas();
    };
    g.FocarLancamento = [this] { painelLancamento->FocarProduto(); };
    g.FocarTransmitir = [this] { btnTransmitir->setFocus(); };
    d->editor = std::make_unique<TEditorNFe>(dados, g);
    LigarEnvioEImpressao();
    d->editor->FormCreate();
    {
        TMontandoTela montando(kTela);
        try {
            LigarChassi();
        } catch (const std::exception& e) {
            LogErro(kAreaCadNFe, QStringLiteral("abertura da tela (LigarChassi)"), QString::fromUtf8(e.what()));
            throw;
        }
    }
    // Comes last: if LigarChassi throws, the filter has not been installed and the application
    // sends no events to a half-built form. From here on the form also sees events meant for other
    // objects.
    qApp->installEventFilter(this);
}

void TfrmCadNFe::LigarEnvioEImpressao()
{
    Impl& i = *d;
    TDialogosImpressaoNFe p;
    p.MostrarAviso = [this](const QString& t, const QString& x) { caixas.aviso(t, x); };
    p.Confirmar = [this](const QString& t, const QString& x, const QString& n, const QString& s) {
        return caixas.confirmar(t, x, n, s);
    };
    p.EsconderEscolhaImpressao = [this] { FecharEscolhaImpressao(); };
    p.HabilitarImprimir = [this](bool h) { btnImprimir->setEnabled(h); };
    p.AtualizarBotoes = [this] { AtualizarBotoes(); };
    i.impressao = std::make_unique<TImpressaoNFe>(*i.editor, i.dados, i.kv, i.danfe, p);

    TDialogosEnvioNFe e;
    // Makes one handler per dialog type, with tipo copied into it, so warning, success and
    // information share a path and differ in the type alone. Their last text goes out as the note;
    // errors instead send a list of details and an empty note.
    const auto comRodape = [this](TTipoDialogo tipo) {
        return [this, tipo](const QString& t, const QString& x, const QString& rodape) {
            caixas.mensagem(tipo, t, x, rodape, {});
        };
    };
    e.MostrarAviso = comRodape(tdAviso);
    e.MostrarSucesso = comRodape(tdSucesso);
    e.MostrarInfo = comRodape(tdInfo);
    e.MostrarErro = [this](const QString& t, const QString& x, const QStringList& detalhes) {
        caixas.mensagem(tdErro, t, x, {}, detalhes);
    };
    e.Confirmar = [this](const QString& t, const QString& x, const QString& n, const QString& s) {
        return caixas.confirmar(t, x, n, s);
    };
    e.Escolher = [](const QString& t, const QString& x, const QStringList& botoes, const TEscolhaNFe& es) {
        TOpcoesEscolher o;
        o.detalhes = es.Detalhes;
        o.nota = es.Nota;
        o.padrao = es.Padrao;
        return Escolher(t, x, botoes, o);
    };
    e.PedirTexto = [](const QString& t, const QString& pergunta, QString& valor, const TPedidoTextoNFe& pt) {
        TOpcoesPedirTexto o;
        o.destaque = pt.Destaque;
        o.nota = pt.Nota;
        o.botaoOk = pt.BotaoOk;
        o.tamanhoMaximo = pt.TamanhoMaximo;
        // Without a rule from the sender no validator is set. Otherwise the rule is copied into
        // the dialog's, and its answer is translated at each call: Sucesso true becomes tdSucesso
        // and false becomes tdInfo, while Libera and the text pass unchanged.
        if (pt.Validar)
            o.validar = [v = pt.Validar](const QString& texto, TEstadoCampo& estado) {
                TEstadoMotivo m;
                v(texto, m);
                estado.Texto = m.Texto;
                estado.Nivel = m.Sucesso ? tdSucesso : tdInfo;
                estado.Libera = m.Libera;
            };
        return PedirTexto(t, pergunta, valor, o);
    };
    e.FecharFormulario = [this] { close(); };
    e.AtualizarTela = [this] { AplicarSituacao(); };
    e.MostrarEspera = [this](const QString& x) {
        // The waiting window is made on first use and then kept, so later messages reuse it.
        // Hiding does not destroy it, and hiding before it was ever made does nothing.
        if (!d->espera)
            d->espera = std::make_unique<TfrmStatus>(this);
        d->espera->ShowStatus(x);
    };
    e.EsconderEspera = [this] {
        if (d->espera)
            d->espera->hide();
    };
    e.ProcessarMensagens = [] { QApplication::processEvents(); };
    i.envio = std::make_unique<TEnvioNFe>(*i.editor, i.dados, i.kv, e);
    i.contingencia = std::make_unique<TContingenciaEnvioNFe>(*i.envio, *i.impressao);
    i.editor->AoConfigurarNFe = [this] { d->envio->ConfigurarNFe(); };
    AoTransmitir = [this] { d->envio->cxTransmitirClick(); };
    AoImprimirNormal = [this] { d->impressao->btnimpnormalClick(); };
    AoImprimirSimplificado = [this] { d->impressao->btnimpsimplClick(); };
    AoEspelho = [this] { d->impressao->CXexpelhoClick(); };
}

TfrmCadNFe::~TfrmCadNFe()
{
    // The body runs before d and the child widgets are destroyed, so events raised during that
    // teardown no longer pass through this form's filter.
    qApp->removeEventFilter(this);
}

TEditorNFe& TfrmCadNFe::Editor() const
{
    return *d->editor;
}

// Each box gets two lists matched by position, the text shown and the key behind it, so both must
// grow together. FLendo goes back to its earlier value, not to false, so a call made inside
// another reading leaves the outer mark standing.
void TfrmCadNFe::CarregarListas()
{
    // Reading the lists must not count as the operator choosing.
    const bool lendo = std::exchange(d->FLendo, true);
    QStringList itens, chaves;
    for (const auto& o : d->editor->ListaClientes()) {
        itens << o.Texto;
        chaves << o.Chave;
    }
    cbCliente->Definir(itens, chaves);
    itens.clear();
    chaves.clear();
    for (const TNaturezaNFe& n : d->editor->ListaNaturezas()) {
        itens << n.Texto;
        chaves << QString::number(n.Codigo);
    }
    cbNatureza->Definir(itens, chaves);
    itens.clear();
    chaves.clear();
    db::ConsultaDados& t = d->editor->qryTransp();
    if (t.ativo()) {
        const db::Campo* cod = t.acharCampo(QStringLiteral("CODIGO"));
        const db::Campo* nome = t.acharCampo(QStringLiteral("NOME"));
        for (int i = 0; cod && nome && i < t.quantidade(); ++i) {
            itens << t.valorEm(i, nome->indice()).comoTexto().trimmed();
            chaves << t.valorEm(i, cod->indice()).comoTexto();
        }
    }
    dbTransp->Definir(itens, chaves);
    d->FLendo = lendo;
}

void TfrmCadNFe::PosicionarCFOP()
{
    // Items that take their CFOP from the product leave the header's box to returns.
    const db::ConsultaDados& e = d->dados.qryEmpresa();
    const db::Campo* puxa = e.ativo() ? e.acharCampo(QStringLiteral("PUXA_CFOP_PRODUTO")) : nullptr;
    const bool visivel = !(puxa && puxa->comoTexto().trimmed() == QLatin1String("S")) || d->devolucao();
    edtCFOP->setVisible(visivel);
    lbCFOP->setVisible(visivel);
    // The right edge of cbNatureza stays at 344: beside the CFOP box it starts at 94 and is 250
    // wide, without it it starts at 14 and is 330 wide.
    const int x = visivel ? 94 : 14;
    lbNatureza->move(x, lbNatureza->y());
    cbNatureza->setGeometry(x, cbNatureza->y(), 344 - x, cbNatureza->height());
}

void TfrmCadNFe::Abrir(qint64 nota)
{
    TEditorNFe& e = *d->editor;
    // The note is opened first because the controls and grids below are tied to the editor's
    // datasets. FonteDB tells which of them a control reads; a control with any other source is
    // left alone.
    e.Abrir(nota);
    {
        const bool lendo = std::exchange(d->FLendo, true);
        for (QWidget* w : findChildren<QWidget*>()) {
            const QString fonte = FonteDB(w);
            if (fonte == kFonteNota)
                LigarControleDB(w, &e.qryVenda());
            else if (fonte == kFonteReferencia)
                LigarControleDB(w, &e.qryReferencia());
        }
        d->FLendo = lendo;
    }
    DBGridEh1->DefinirConjunto(&e.qryItem());
    grdFatura->DefinirConjunto(&e.QryFatura());
    e.qryVenda().observar(d.get());
    e.qryItem().observar(d.get());
    d->FAberto = true;
    AjustarColunasDosItens();
    AplicarSituacao();
}

bool TfrmCadNFe::AbrirDoPagamento(TDados& dados, qint64 nota, QWidget* pai)
{
    TfrmCadNFe f(dados, pai);
    f.Abrir(nota);
    f.exec();
    // The form is still alive after exec returns, so the state is read as the dialog left it. The
    // caller gets true for 2 or for 7, the contingency state, and false for any other.
    const QString s = f.d->situacao();
    return s == QLatin1String("2") || s == QLatin1String("7");
}

void TfrmCadNFe::AbrirDaDevolucao(TDados& dados, qint64 nota, QWidget* pai)
{
    TfrmCadNFe f(dados, pai);
    f.Abrir(nota);
    // Set before exec because showEvent runs AplicarSituacao, which can undo the unlocking done
    // below; the flag makes showEvent call AbrirParaConferir again afterwards.
    f.d->FDaDevolucao = true;
    f.AbrirParaConferir();
    f.exec();
}

// Overrides what AplicarSituacao set, so it has to run after it: saving, the items and the tabs
// are opened, while transmitting is shut off.
void TfrmCadNFe::AbrirParaConferir()
{
    btnGravar->setEnabled(true);
    btnTransmitir->setEnabled(false);
    btnSair->setEnabled(true);
    DBGridEh1->SetReadOnly(false);
    cartaoCabecalhoNota->setEnabled(true);
    edtNumero->setEnabled(true);
    PageControl1->setEnabled(true);
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabEnabled(i, true);
}

void TfrmCadNFe::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!d->FAberto)
        return;
    TEditorNFe& ed = *d->editor;
    ed.FormActivate();
    ed.FormShow();
    CarregarListas();
    PosicionarCFOP();
    painelLancamento->Ativar();
    caixaPercentual->AtualizarPercentualDesconto();
    // Once laid out, the grid's free width is known.
    QTimer::singleShot(0, this, [this] { DistribuirLarguras(DBGridEh1, QStringLiteral("VIRTUAL_PRODUTO=1")); });
    // The registries by the user's rights, kept at login.
    const auto& l = LigacoesCadastroNFe();
    // A button needs both the user's right and a function to call, so a registry that was not
    // linked shows no button.
    btnProdutos->setVisible(d->dados.vLiberaProduto && l.CadastrarProduto);
    btnPessoas->setVisible(d->dados.vLiberaPessoa && l.CadastrarPessoa);
    MostrarPagina(PageControl1, 0);
    MostrarPagina(PageControl2, 0);
    SincronizarAbas();
    AjustarColunasDosItens();
    AplicarSituacao();
    if (d->FDaDevolucao)
        AbrirParaConferir();
    // Comes after AplicarSituacao because a disabled widget does not take the focus.
    cbCliente->setFocus();
}

void TfrmCadNFe::closeEvent(QCloseEvent* e)
{
    if (d->FAberto) {
        d->editor->FormCloseQuery();
        d->editor->FormClose();
    }
    QDialog::closeEvent(e);
}

void TfrmCadNFe::AtualizarBotoes()
{
    const TBotoesNFe b = d->editor->Botoes();
    btnGravar->setEnabled(b.Gravar);
    btnImportar->setEnabled(b.Importar);
    btnTransmitir->setEnabled(b.Transmitir);
    btnEspelho->setEnabled(b.Espelho);
    btnImprimir->setEnabled(b.Imprimir);
    AtualizarPastilha();
}

void TfrmCadNFe::AtualizarPastilha()
{
    const TSituacaoNFe s = d->editor->Pastilha();
    pastilhaSituacao->Definir(QString::fromUtf8(s.pastilha), QColor(QLatin1String(s.cor)));
    const TLinhaDaChave l = d->editor->AtualizarPastilha();
    lbChaveAcesso->setText(l.Texto);
    QFont f = FonteDoTema(12, l.Negrito);
    lbChaveAcesso->setFont(f);
    lbChaveAcesso->setStyleSheet(QStringLiteral("color:%1").arg(QLatin1String(l.Cor)));
    setWindowTitle(d->situacao() == QLatin1String("7") ? QStringLiteral("Emissão de NFe - EM CONTINGÊNCIA")
                                                       : QStringLiteral("Emissão de NFe"));
}

// The buttons and fields are set first and the lock comes last, because TravarDocumento records
// the controls it switches off itself and must pass over those the situation has already disabled.
void TfrmCadNFe::AplicarSituacao()
{
    AtualizarBotoes();
    const TEdicaoDaSituacao e = d->editor->AplicarSituacao();
    // The card stays enabled and its fields are switched one by one: inside a disabled parent, a
    // field set enabled would still be off.
    cartaoCabecalhoNota->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{
             cbCliente, btBuscarCliente, chkConsumidorFinal, edtUF, edtCNPJ, edtCFOP, cbNatureza, edtPedido, dtEmissao,
             dtSaida, cbFinalidade, cbMovimento, cbFormaPgto, cbMeioPgto, cbxGRECEBER, Panel5, edtParcela})
        w->setEnabled(e.Aberta);
    edtNumero->setEnabled(e.NumeroESerie);
    edtSerie->setEnabled(e.NumeroESerie);
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabEnabled(i, e.Aberta);
    DBGridEh1->SetReadOnly(e.GradesSomenteLeitura);
    grdFatura->SetReadOnly(e.GradesSomenteLeitura);
    if (e.Travado)
        TravarDocumento(true);
    else
        TravarDocumento(false);
    AjustarColunasDosItens();
}

// Locks or frees the document's controls; a call with the value already in force has no effect.
// Unlocking turns on just the controls that locking turned off, so one disabled for another reason
// stays disabled.
void TfrmCadNFe::TravarDocumento(bool travar)
{
    if (travar == d->FDocumentoTravado)
        return;
    if (!travar) {
        for (QWidget* w : d->FTravados)
            w->setEnabled(true);
        d->FTravados.clear();
        d->FDocumentoTravado = false;
        return;
    }
    const std::function<void(QWidget*)> descer = [&](QWidget* pai) {
        for (QObject* o : pai->children()) {
            if (!o->isWidgetType())
                continue;
            auto* w = static_cast<QWidget*>(o);
            // Item views are passed over, so a grid can still be scrolled; AplicarSituacao sets
            // DBGridEh1 and grdFatura read-only instead. btBoletos is left as it is.
            if (qobject_cast<QAbstractItemView*>(w) || w == btBoletos)
                continue;
            // A widget that takes no focus, or a TPainelBS, counts as a container and is searched
            // instead of disabled. A plain label is entered, has no children and stays as it was;
            // an edit box takes focus and is switched off whole. A TBotaoBS is treated as a
            // control in either case.
            const bool conteiner = !w->focusPolicy() || qobject_cast<TPainelBS*>(w);
            if (conteiner && !qobject_cast<TBotaoBS*>(w)) {
                descer(w);
                continue;
            }
            // Its own switch, not its page's: a disabled page still gets its controls back.
            if (!w->testAttribute(Qt::WA_ForceDisabled)) {
                w->setEnabled(false);
                d->FTravados.push_back(w);
            }
        }
    };
    for (int i = 0; i < PageControl1->count(); ++i)
        descer(PageControl1->widget(i));
    descer(tsImpostos);
    descer(tsPagamento);
    d->FDocumentoTravado = true;
}

bool TfrmCadNFe::DocumentoTravado() const
{
    return d->FDocumentoTravado;
}

void TfrmCadNFe::SincronizarAbas()
{
    abasDocumento->SetIndice(PageControl1->currentIndex());
    abasItens->SetIndice(PageControl2->currentIndex());
}

// Hides each field of the dataset, then shows those listed in kColunasItens, so a new field stays
// hidden until it gets a row there. By crt either CST or CSOSN shows, not both, and ITEM_REF shows
// on returns alone. Nothing happens while the item query is inactive.
void TfrmCadNFe::AjustarColunasDosItens()
{
    db::ConsultaDados& q = d->editor->qryItem();
    if (!q.ativo())
        return;
    const bool simples = CrtDoSimples(d->crt());
    const bool devolucao = d->devolucao();
    for (int i = 0; i < q.quantidadeDeCampos(); ++i)
        q.campo(i).definirVisivel(false);
    for (const TColunaItem& c : kColunasItens) {
        db::Campo* campo = q.acharCampo(QLatin1String(c.Campo));
        if (!campo)
            continue;
        const QString nome = campo->nome();
        bool visivel = true;
        if (nome == QLatin1String("CST"))
            visivel = !simples;
        else if (nome == QLatin1String("CSOSN"))
            visivel = simples;
        else if (nome == QLatin1String("ITEM_REF"))
            visivel = devolucao;
        campo->definirVisivel(visivel);
        campo->definirTitulo(QString::fromUtf8(c.Titulo));
    }
    DBGridEh1->DefinirConjunto(&q);
    // Read-only on screen only: the editor's own rules still write these fields.
    for (const char* nome : {"EXCLUIR", "ITEM", "UNIDADE"})
        if (TColunaBS* col = DBGridEh1->ColunaDoCampo(QLatin1String(nome)))
            col->ReadOnly = true;
    // A note or its items read again reset the grid's columns to the dataset's order.
    connect(DBGridEh1->model(), &QAbstractItemModel::modelReset, this, &TfrmCadNFe::OrdenarColunasDosItens,
            Qt::UniqueConnection);
    // Called directly as well, since the connection above acts on later resets. That connection is
    // unique, so it is made once however often this method runs.
    OrdenarColunasDosItens();
}

void TfrmCadNFe::OrdenarColunasDosItens()
{
    // The columns in the screen's order, whatever the dataset's; the product takes the free width.
    QHeaderView* h = DBGridEh1->horizontalHeader();
    int destino = 0;
    for (const TColunaItem& c : kColunasItens)
        for (int i = 0; i < DBGridEh1->QuantidadeDeColunas(); ++i)
            if (TColunaBS* col = DBGridEh1->Coluna(i); col && col->NomeDoCampo() == QLatin1String(c.Campo)) {
                // Sections move by visual position, while widths go by the fixed index i. With
                // ITEM at index 0 and EXCLUIR at 1, EXCLUIR moves from 1 to 0, which pushes ITEM
                // to 1, already its place. A column that is not found does not advance destino, so
                // it leaves no gap.
                h->moveSection(h->visualIndex(i), destino++);
                if (c.Largura > 0)
                    DBGridEh1->setColumnWidth(i, c.Largura);
                break;
            }
    DistribuirLarguras(DBGridEh1, QStringLiteral("VIRTUAL_PRODUTO=1"));
}

void TfrmCadNFe::MostrarEscolhaImpressao()
{
    FCartaoImp->Mostrar();
}
void TfrmCadNFe::FecharEscolhaImpressao()
{
    FCartaoImp->Esconder();
}
bool TfrmCadNFe::EscolhaImpressaoVisivel() const
{
    // Also false before the card is made, and while the form itself is hidden, since isVisible
    // needs the parents shown too.
    return FCartaoImp && FCartaoImp->isVisible();
}

} // namespace kalvo
