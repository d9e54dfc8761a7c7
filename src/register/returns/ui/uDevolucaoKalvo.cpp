/*
 * Builds the quick-return dialog and turns its keys, clicks and cell edits into calls on one
 * TDevolucaoRapida, which holds the sale, the open return and both datasets. A search either loads
 * a sale into the items grid or lists a CPF's sales on a card laid over it, where a double click
 * loads one. Changes come back through AoMudar, which rewrites the sale label and the total. The
 * controller must exist before the cards are built, because the grids bind to its datasets, and
 * the grids are unbound before it is destroyed. Leaving without finalising deletes the open
 * return.
 */
#include "register/returns/ui/uDevolucaoKalvo.h"

#include "base/Excecoes.h"
#include "platform/db/ConsultaDados.h"
#include "register/returns/uDevolucaoRapida.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uGanchoErro.h"
#include "shell/uMolduraDeFormulario.h"
#include "shell/uRelatorioHtml.h"
#include "log/uLogOperacao.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <utility>

namespace kalvo {

namespace {

// Used for the hint, and for the sale label while no sale is loaded.
const QColor kCinza = CorHex(0x6C757D);
// Used for the total, and for the sale label while the customer is the default consumer.
const QColor kMarrom = CorHex(0x800000);

// campo is compared with the dataset's field names; titulo holds accented text, so it is read as
// UTF-8; largura is in pixels.
struct TColunaDaTela {
    const char* campo;
    const char* titulo;
    int largura;
};
// The array order is the order on screen. The widths add up to 1152 of the grid's 1212 pixels, so
// widening one column by more than 60 makes the row wider than the grid.
const TColunaDaTela kColunasItens[] = {{"FK_PRODUTO", "Cód.", 60},         {"DESCRICAO", "Produto", 647},
                                       {"QTD_VENDIDA", "Saldo", 70},       {"QTD", "Qtd. Devolver", 95},
                                       {"STATUS_RETORNO", "Retorno", 100}, {"PRECO", "Preço R$", 90},
                                       {"TOTAL", "Total R$", 90}};
// These widths add up to 1155, for a grid that is also 1212 wide.
const TColunaDaTela kColunasVendas[] = {
    {"CODIGO", "Venda Nº", 90}, {"DATA_EMISSAO", "Data", 130}, {"RAZAO", "Cliente", 835}, {"TOTAL", "Total R$", 100}};

// Titles, widths and the order of the table above; columns exist once the dataset opened.
template <std::size_t N>
void AjustarColunas(TGradeBS* g, const TColunaDaTela (&colunas)[N])
{
    // Advances only for columns that were found, so a field absent from the dataset leaves no gap
    // in the positions.
    int visual = 0;
    for (const TColunaDaTela& k : colunas)
        if (TColunaBS* col = g->ColunaDoCampo(QString::fromLatin1(k.campo))) {
            col->TitleCaption = QString::fromUtf8(k.titulo);
            for (int i = 0; i < g->QuantidadeDeColunas(); ++i)
                if (g->Coluna(i) == col) {
                    g->setColumnWidth(i, k.largura);
                    // moveSection takes visual positions while i is the logical index, so the
                    // column's present place is looked up at each step, earlier moves having
                    // shifted it. Places are filled from 0 upwards and each column comes from its
                    // own place or further right, so those already placed stay put and columns not
                    // in the table end up last.
                    g->horizontalHeader()->moveSection(g->horizontalHeader()->visualIndex(i), visual++);
                }
        }
    g->viewport()->update();
}

// Only the quantity and the condition are typed; the condition from its list.
void AjustarColunasDosItens(TGradeBS* g)
{
    AjustarColunas(g, kColunasItens);
    for (int i = 0; i < g->QuantidadeDeColunas(); ++i) {
        TColunaBS* col = g->Coluna(i);
        const QString& nome = col->NomeDoCampo();
        // Locks every field but the two the operator types, so the price, the total and the
        // balance cannot be overwritten in the grid.
        col->ReadOnly = nome != QLatin1String("QTD") && nome != QLatin1String("STATUS_RETORNO");
        // CODIGO has no entry in kColunasItens; it stays in the dataset and is merely hidden.
        g->setColumnHidden(i, nome == QLatin1String("CODIGO"));
        if (nome == QLatin1String("STATUS_RETORNO"))
            col->PickList = {QStringLiteral("REVENDA"), QStringLiteral("AVARIADO"), QStringLiteral("GARANTIA")};
    }
}

// A place of its own for a button: siblings would be lined up as a button bar.
QWidget* Lugar(QWidget* pai, int x, int y, int l, int a)
{
    auto* w = new QWidget(pai);
    w->setGeometry(x, y, l, a);
    return w;
}

TPainelBS* Cartao(QWidget* pai, const QString& nome, int x, int y, int l, int a)
{
    auto* p = new TPainelBS(pai);
    p->setObjectName(nome);
    p->ComoCartao(CorPagina);
    p->setGeometry(x, y, l, a);
    return p;
}

// The rows are laid out by DistribuirOpcoes once the group has its size.
QGroupBox* GrupoDeOpcoes(QWidget* pai, const QString& nome, const QString& titulo, const QStringList& itens,
                         QButtonGroup*& grupo)
{
    auto* g = new QGroupBox(titulo, pai);
    g->setObjectName(nome);
    g->setFont(FonteDoTema(12));
    // The group belongs to the box and is freed with it. Each button's id is its index in itens,
    // and callers rely on that: id 1 in the search group means NFC-e, and the destination's id
    // goes to Finalizar unchanged. Reordering the texts therefore changes what is chosen.
    grupo = new QButtonGroup(g);
    for (int i = 0; i < itens.size(); ++i) {
        auto* r = new QRadioButton(itens[i], g);
        r->setObjectName(nome + QString::number(i));
        // A click on an option leaves the keyboard focus where it was, and Tab skips the options.
        r->setFocusPolicy(Qt::NoFocus);
        grupo->addButton(r, i);
    }
    // One option is checked from the start and the group is exclusive, so checkedId() has no
    // "none" case to handle. itens must not be empty, or button(0) would be null.
    grupo->button(0)->setChecked(true);
    return g;
}

// Reads the box's width, so its geometry must be set first. The search box, 200 wide with 2
// columns, gives (200 - 24) / 2 = 88 per column: buttons at x 12 and 100, each 84 wide. The
// destination box, 620 wide with 3 columns, gives 198: x 12, 210 and 408. A fourth option there
// would go to a second row at y 52.
void DistribuirOpcoes(QGroupBox* g, QButtonGroup* grupo, int colunas)
{
    const int largura = (g->width() - 24) / colunas;
    const auto botoes = grupo->buttons();
    for (int i = 0; i < botoes.size(); ++i)
        botoes[i]->setGeometry(12 + (i % colunas) * largura, 28 + (i / colunas) * 24, largura - 4, 24);
}

// Fills only the empty members, so an answer supplied by a test wins over the shell's dialog. The
// lambdas keep the bare window pointer, which holds because the controller that stores them is a
// member of that window.
TDialogosDevolucaoRapida DialogosDaTela(TDialogosDevolucaoRapida d, QWidget* tela)
{
    if (!d.Aviso)
        d.Aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    if (!d.Info)
        d.Info = [](const QString& t, const QString& x) { MostrarInfo(t, x); };
    if (!d.Sucesso)
        d.Sucesso = [](const QString& t, const QString& x) { MostrarSucesso(t, x); };
    if (!d.Confirmar)
        d.Confirmar = [](const QString& t, const QString& x) { return Confirmar(t, x); };
    if (!d.Identificar)
        d.Identificar = [tela](const QString& cpf, int& codigo, QString& nome) {
            // The binding is read at the moment of the call; with none bound the answer is false,
            // and no customer is chosen.
            const auto& f = LigacoesDevolucaoKalvo().Identificar;
            return f && f(cpf, codigo, nome, tela);
        };
    if (!d.Autorizar)
        d.Autorizar = [](const QString& motivo) {
            // With nothing bound the answer is false, that is, not authorised.
            const auto& f = LigacoesDevolucaoKalvo().Autorizar;
            return f && f(motivo);
        };
    if (!d.Falha)
        d.Falha = [tela](const std::exception& e) {
            // The application's error hook gets the failure when there is one; otherwise a plain
            // error box shows the message.
            if (TGanchoErro* g = GanchoErro())
                g->AoFalhar(tela, e);
            else
                MostrarErro(QStringLiteral("Falha"), MensagemDaExcecao(e));
        };
    if (!d.Imprimir)
        d.Imprimir = [](const TComprovanteDevolucao& c) { ImprimirComprovanteDevolucao(c); };
    // Unlike the other members, this one stays empty when nothing is bound. That is decided once,
    // while the window is built, so a later binding does not reach a screen already made.
    if (!d.AbrirNFe && LigacoesDevolucaoKalvo().AbrirNFe)
        d.AbrirNFe = [tela](qint64 nfe) { LigacoesDevolucaoKalvo().AbrirNFe(nfe, tela); };
    return d;
}

} // namespace

// The function-local static is built at the first call, so binding does not depend on the order in
// which modules initialise. Every screen shares this one set.
TLigacoesDevolucaoKalvo& LigacoesDevolucaoKalvo()
{
    static TLigacoesDevolucaoKalvo l;
    return l;
}

void ImprimirComprovanteDevolucao(const TComprovanteDevolucao& c)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including an exception from the query. Override
    // cursors stack, so each one set needs its own restore.
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    TRelatorioHtml r(c.Titulo, c.Subtitulo);
    for (const QString& linha : c.Informacoes)
        r.AddInfo(linha);
    r.RotuloAssinatura = c.Assinatura;
    r.AddColuna(QStringLiteral("Cód."), QStringLiteral("CODIGO"), raCentro, QStringLiteral("inteiro"));
    r.AddColuna(QStringLiteral("Produto"), QStringLiteral("DESCRICAO"), raEsquerda);
    r.AddColuna(QStringLiteral("Retorno"), QStringLiteral("STATUS_RETORNO"), raCentro);
    r.AddColuna(QStringLiteral("Qtd."), QStringLiteral("QTD"), raDireita, QStringLiteral("qtd"));
    r.AddColuna(QStringLiteral("Preço R$"), QStringLiteral("PRECO"), raDireita, QStringLiteral("moeda"));
    r.AddColuna(QStringLiteral("Total R$"), QStringLiteral("TOTAL"), raDireita, QStringLiteral("moeda"), true);
    // The return's number is the query's one parameter, and the columns added above name fields
    // the query has to return.
    r.ExecutarSQL(c.Sql, {c.Devolucao});
    // "Imprimir 80mm" goes to this terminal's receipt printer, not to a print dialog.
    r.Abrir([c] {
        // The voucher is captured by copy, so printing does not depend on the caller's object
        // still existing. A printer failure ends here, logged and shown, and does not pass on into
        // the viewer.
        try {
            ImprimirComprovanteNaTermica(c);
        } catch (const std::exception& e) {
            LogErro(QStringLiteral("Devolucao"), QStringLiteral("comprovante da devolucao nao imprimiu"),
                    MensagemDaExcecao(e));
            MostrarErro(QStringLiteral("Impressão"),
                        QStringLiteral("O comprovante não foi impresso: ") + MensagemDaExcecao(e));
        }
    });
}

TfrmDevolucaoKalvo::TfrmDevolucaoKalvo(QWidget* pai) : TfrmDevolucaoKalvo(TDialogosDevolucaoRapida{}, pai) {}

TfrmDevolucaoKalvo::TfrmDevolucaoKalvo(const TDialogosDevolucaoRapida& dialogos, QWidget* pai) : QDialog(pai)
{
    Montar(dialogos);
}

void TfrmDevolucaoKalvo::Montar(TDialogosDevolucaoRapida dialogos)
{
    setObjectName(QStringLiteral("frmDevolucaoKalvo"));
    const QString titulo = QStringLiteral("Devolução Rápida - KALVO");
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, titulo, QStringLiteral("Localize a venda, marque o que volta e escolha o destino do valor devolvido."),
        1252, 690, true);
    setWindowTitle(titulo);
    setFont(FonteDoTema(12));
    pnCabecalho = m.Cabecalho;
    pnCabecalho->setObjectName(QStringLiteral("pnCabecalho"));
    pnRodape = m.Rodape;
    QWidget* c = m.Corpo;
    // Must come before the cards, because MontarItens and MontarVendasDoCPF bind their grids to
    // this object's datasets.
    d = std::make_unique<TDevolucaoRapida>(DialogosDaTela(std::move(dialogos), this));

    MontarBusca(c);
    MontarItens(c);
    MontarVendasDoCPF(c);
    MontarDestino(c);
    MontarRodape();

    // Set after the cards, because both calls write to labels that MontarBusca and MontarDestino
    // create.
    d->AoMudar = [this] {
        MostrarVenda();
        AtualizarTotal();
    };
    // Lets Enter search from this field even while the application-wide filter, installed by
    // FormShow, is not in place.
    edtBusca->installEventFilter(this);
    // The grid makes its cell editors as editing starts, so there is no fixed widget to connect
    // to; they are noticed when they take the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) { SeguirEditorDaQuantidade(agora); });
    AplicarTema(this);
    // AoMudar has not run yet and the label was created empty, so the total gets its first text
    // here.
    AtualizarTotal();
}

// The search card.
void TfrmDevolucaoKalvo::MontarBusca(QWidget* c)
{
    pnCartao3 = Cartao(c, QStringLiteral("pnCartao3"), 12, 73, 1228, 120);
    auto* busca = new QWidget(pnCartao3);
    busca->setGeometry(0, 0, 1228, 120);
    rgBusca = GrupoDeOpcoes(busca, QStringLiteral("rgBusca"), QStringLiteral(" O número digitado é de: "),
                            {QStringLiteral("Venda"), QStringLiteral("NFC-e")}, grupoBusca);
    // The size comes before DistribuirOpcoes, which divides the width among the options.
    rgBusca->setGeometry(14, 6, 200, 60);
    DistribuirOpcoes(rgBusca, grupoBusca, 2);
    Label1 = RotuloDeFormulario(busca, QStringLiteral("Cupom / Venda / CPF:"), 232, 8, 300, 12, 20);
    Label1->setObjectName(QStringLiteral("Label1"));
    cxEdtBusca = new TCaixaCampo(busca);
    cxEdtBusca->setObjectName(QStringLiteral("cxEdtBusca"));
    edtBusca = new QLineEdit(cxEdtBusca);
    edtBusca->setObjectName(QStringLiteral("edtBusca"));
    edtBusca->setFrame(false);
    edtBusca->setFont(FonteDoTema(14));
    // Leaves room for a QR text around its 44-digit key; the field cuts anything longer.
    edtBusca->setMaxLength(200);
    cxEdtBusca->Hospedar(edtBusca);
    cxEdtBusca->PorCorpoEm(232, 30, 560);
    btnLocalizar = CriarBotao(
        Lugar(busca, 806, 28, 170, 40), QStringLiteral("ENTER · Localizar"), QString(), ebPrimario,
        [this] { btnLocalizarClick(); }, tmContorno);
    btnLocalizar->setObjectName(QStringLiteral("btnLocalizar"));
    // Relative to the button's own holder, which already stands at 806, 28 on the card.
    btnLocalizar->setGeometry(0, 0, 170, 40);
    btnIdentificar = CriarBotao(
        Lugar(busca, 990, 28, 224, 40), QStringLiteral("F8 · Identificar Cliente"), QString(), ebSecundario,
        [this] { btnIdentificarClick(); }, tmContorno);
    btnIdentificar->setObjectName(QStringLiteral("btnIdentificar"));
    btnIdentificar->setGeometry(0, 0, 224, 40);
    lblDica = RotuloDeFormulario(busca,
                                 QStringLiteral("Chave do QR (44 díg.) e CPF (11 díg.) são reconhecidos "
                                                "automáticos"),
                                 232, 72, 740, 11, 18, false, kCinza);
    lblDica->setObjectName(QStringLiteral("lblDica"));
    lblVenda = RotuloDeFormulario(busca, QStringLiteral("Nenhuma venda carregada"), 14, 94, 1200, 12, 20, true, kCinza);
    lblVenda->setObjectName(QStringLiteral("lblVenda"));
}

// The items card.
void TfrmDevolucaoKalvo::MontarItens(QWidget* c)
{
    pnCartao = Cartao(c, QStringLiteral("pnCartao"), 12, 201, 1228, 310);
    GridItens = new TGradeBS(pnCartao);
    GridItens->setObjectName(QStringLiteral("GridItens"));
    GridItens->setGeometry(8, 8, 1212, 294);
    GridItens->SetModelo(gmCadastro);
    GridItens->SetBotaoIncluir(false);
    GridItens->SetEnterComoTab(true);
    AplicarVisualGrade(GridItens);
    db::ConsultaDados& itens = d->qryItens();
    // The grid refers to a dataset the controller owns, hence the unbinding in the destructor.
    // Captions and widths wait for a loaded sale, when the columns exist.
    GridItens->DefinirConjunto(&itens);
}

// The CPF's sales, over the items card.
void TfrmDevolucaoKalvo::MontarVendasDoCPF(QWidget* c)
{
    // Same rectangle as the items card, so showing this one covers it; MostrarVendas also raises
    // it.
    pnCartao2 = Cartao(c, QStringLiteral("pnCartao2"), 12, 201, 1228, 310);
    Label2 = RotuloDeFormulario(pnCartao2,
                                QStringLiteral("Vendas encontradas para o CPF - duplo clique escolhe (ESC "
                                               "volta)"),
                                14, 8, 1000, 12, 20);
    Label2->setObjectName(QStringLiteral("Label2"));
    GridVendas = new TGradeBS(pnCartao2);
    GridVendas->setObjectName(QStringLiteral("GridVendas"));
    GridVendas->setGeometry(8, 34, 1212, 268);
    GridVendas->SetModelo(gmLista);
    GridVendas->SetReadOnly(true);
    GridVendas->SetEdicao(false);
    GridVendas->SetBotaoIncluir(false);
    GridVendas->setSelectionBehavior(QAbstractItemView::SelectRows);
    AplicarVisualGrade(GridVendas);
    GridVendas->DefinirConjunto(&d->qryVendas());
    connect(GridVendas, &QAbstractItemView::doubleClicked, this, [this] { GridVendasDblClick(); });
    pnCartao2->hide();
}

// Destination and total.
void TfrmDevolucaoKalvo::MontarDestino(QWidget* c)
{
    pnCartao4 = Cartao(c, QStringLiteral("pnCartao4"), 12, 519, 1228, 99);
    // The order of these texts is a contract: the index 0, 1 or 2 is what Finalizar receives as
    // the destination.
    rgDestino = GrupoDeOpcoes(
        pnCartao4, QStringLiteral("rgDestino"), QStringLiteral(" Destino do valor devolvido "),
        {QStringLiteral("TROCA MERCADORIA"), QStringLiteral("DINHEIRO (supervisor)"), QStringLiteral("GERA CRÉDITO")},
        grupoDestino);
    rgDestino->setGeometry(14, 4, 620, 60);
    DistribuirOpcoes(rgDestino, grupoDestino, 3);
    // This caption lasts until a sale is loaded; MostrarVendaCarregada then replaces it with the
    // controller's text.
    chkNFe = new QCheckBox(QStringLiteral("Emitir NF-e de devolução agora"), pnCartao4);
    chkNFe->setObjectName(QStringLiteral("chkNFe"));
    chkNFe->setFont(FonteDoTema(12));
    chkNFe->setGeometry(14, 68, 760, 24);
    lblTotal = RotuloDeFormulario(pnCartao4, QString(), 780, 30, 436, 19, 32, true, kMarrom);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TfrmDevolucaoKalvo::MontarRodape()
{
    btnFinalizar = CriarBotaoFuncao(pnRodape, QStringLiteral("F10 · Finalizar"), QString(), fnProcessar,
                                    [this] { btnFinalizarClick(); });
    btnFinalizar->setObjectName(QStringLiteral("btnFinalizar"));
    // Closes at once, without the intermediate steps the Esc key takes for a row being edited or
    // an open sales list.
    btnCancelar = CriarBotaoFuncao(pnRodape, QStringLiteral("ESC · Cancelar"), QString(), fnSair, [this] { reject(); });
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
}

void TfrmDevolucaoKalvo::SeguirEditorDaQuantidade(QWidget* foco)
{
    // The cell's editor is the focus, or holds it (a spin box and its text).
    QWidget* celula = foco;
    // Cell editors are children of the grid's viewport, so one step up is enough to get from a
    // spin box's inner text to the editor itself. Focus that is null or elsewhere ends at the next
    // test.
    if (celula && celula->parentWidget() != GridItens->viewport())
        celula = celula->parentWidget();
    if (!celula || celula->parentWidget() != GridItens->viewport())
        return;
    auto* editor = qobject_cast<QLineEdit*>(celula);
    if (!editor)
        editor = celula->findChild<QLineEdit*>();
    // The property marks an editor already connected. Without it, each return of the focus would
    // add a connection and one key would run the preview several times.
    if (!editor || editor->property("kalvoQtd").toBool())
        return;
    const TColunaBS* coluna = GridItens->Coluna(GridItens->currentIndex().column());
    if (!coluna || coluna->NomeDoCampo() != QLatin1String("QTD"))
        return;
    editor->setProperty("kalvoQtd", true);
    // textEdited fires for the user's typing and not for setText, so filling the editor with the
    // stored quantity starts no preview.
    connect(editor, &QLineEdit::textEdited, this, [this](const QString& texto) {
        try {
            // The preview only follows the typing, so a failure is logged and the operator can go
            // on.
            d->PreverQuantidade(texto);
        } catch (const std::exception& e) {
            LogErro(QStringLiteral("Devolucao"), QStringLiteral("total da linha nao acompanhou a quantidade"),
                    MensagemDaExcecao(e));
        }
    });
}

TfrmDevolucaoKalvo::~TfrmDevolucaoKalvo()
{
    // The dialog's own destructor hides it, which moves the focus: by then this is no
    // TfrmDevolucaoKalvo any more, so the focus must not reach it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Covers a window destroyed without passing through done(). A finalised return is kept.
    if (d && !d->Finalizada() && d->Devolucao() > 0)
        d->DescartarDevolucaoAberta();
    // The grids are child widgets, freed by the base class's destructor after the member d is
    // already gone. Unbinding here keeps them from reaching destroyed datasets.
    GridItens->DefinirConjunto(nullptr);
    GridVendas->DefinirConjunto(nullptr);
}

void TfrmDevolucaoKalvo::Executar(QWidget* pai)
{
    TfrmDevolucaoKalvo f(pai);
    f.exec();
}

TDevolucaoRapida& TfrmDevolucaoKalvo::Devolucao() const
{
    return *d;
}

void TfrmDevolucaoKalvo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Once: showing the window again must not forget an open return.
    if (!std::exchange(FMostrado, true))
        FormShow();
}

void TfrmDevolucaoKalvo::FormShow()
{
    d->Iniciar();
    // There is nothing to finalise, identify or issue yet; MostrarVendaCarregada enables these
    // once a sale is in.
    btnFinalizar->setEnabled(false);
    chkNFe->setEnabled(false);
    btnIdentificar->setEnabled(false);
    // Installed on the application so that F8, F10 and Esc work whichever child has the focus;
    // done() removes it.
    qApp->installEventFilter(this);
    edtBusca->setFocus();
}

// accept(), reject() and the window's close button all end here, so every cancelled exit deletes
// the open return, and does so before exec() gives control back to the caller.
void TfrmDevolucaoKalvo::done(int r)
{
    qApp->removeEventFilter(this);
    if (!d->Finalizada() && d->Devolucao() > 0)
        d->DescartarDevolucaoAberta();
    QDialog::done(r);
}

void TfrmDevolucaoKalvo::MostrarVendas(bool mostrar)
{
    pnCartao2->setVisible(mostrar);
    if (mostrar) {
        pnCartao2->raise();
        // The columns exist only while the dataset is open, so they are set up at each showing and
        // not when the card is built.
        AjustarColunas(GridVendas, kColunasVendas);
        GridVendas->setFocus();
    } else {
        edtBusca->setFocus();
    }
}

void TfrmDevolucaoKalvo::btnLocalizarClick()
{
    // A new entry hides the previous list before searching, so a search that finds nothing does
    // not leave another CPF's sales on screen. An empty entry leaves the list alone.
    if (ClassificarEntradaDevolucao(edtBusca->text()).Tipo != TTipoEntradaDevolucao::Vazia)
        pnCartao2->hide();
    const auto r = d->Localizar(edtBusca->text(), grupoBusca->checkedId() == 1);
    if (r == TDesfechoBuscaDevolucao::ListaDeVendas) {
        MostrarVendas(true);
        return;
    }
    // Nothing was loaded, so buttons, grid and focus stay as they are.
    if (r != TDesfechoBuscaDevolucao::VendaCarregada)
        return;
    MostrarVendaCarregada();
}

void TfrmDevolucaoKalvo::MostrarVendaCarregada()
{
    // Enabled only for a sale with TemDoc, and unticked at each load so that a choice made for one
    // sale does not carry over to the next.
    chkNFe->setEnabled(d->TemDoc());
    chkNFe->setChecked(false);
    chkNFe->setText(d->TextoDaNFe());
    btnIdentificar->setEnabled(true);
    btnFinalizar->setEnabled(true);
    AjustarColunasDosItens(GridItens);
    GridItens->setFocus();
}

void TfrmDevolucaoKalvo::GridVendasDblClick()
{
    auto& v = d->qryVendas();
    // With the dataset closed or empty there is no current row to read CODIGO from.
    if (!v.ativo() || v.vazio())
        return;
    // Takes the number from the dataset's current row, not from the clicked index, so it depends
    // on the grid keeping the two together.
    const qint64 venda = v.campo(QStringLiteral("CODIGO")).comoInteiro();
    pnCartao2->hide();
    if (!d->CarregarVenda(venda))
        return;
    MostrarVendaCarregada();
}

void TfrmDevolucaoKalvo::btnIdentificarClick()
{
    d->Identificar();
}

void TfrmDevolucaoKalvo::btnFinalizarClick()
{
    // F10 calls this directly, even with the button disabled, so the open return is the test that
    // counts.
    if (d->Devolucao() <= 0)
        return;
    // Keeps a second click out while Finalizar runs, since it may open dialogs that process
    // events.
    btnFinalizar->setEnabled(false);
    bool pronta = false;
    try {
        // A disabled box counts as unticked, whatever its mark.
        pronta = d->Finalizar(grupoDestino->checkedId(), chkNFe->isEnabled() && chkNFe->isChecked());
    } catch (...) {
        // Without this, a failure would leave the button dead and the operator unable to try
        // again.
        btnFinalizar->setEnabled(true);
        throw;
    }
    btnFinalizar->setEnabled(true);
    // accept() leads to done(), which keeps the return because it is finalised. A false result
    // leaves the window open.
    if (pronta)
        accept();
}

void TfrmDevolucaoKalvo::MostrarVenda()
{
    bool naoIdentificado = false;
    lblVenda->setText(d->TextoDaVenda(naoIdentificado));
    QPalette pal = lblVenda->palette();
    // Having no sale is tested first, so the brown warning appears only with a sale loaded.
    // Changing just this role of a copied palette leaves the label's other colours alone.
    pal.setColor(QPalette::WindowText, d->Venda() <= 0 ? kCinza : naoIdentificado ? kMarrom : CorTexto);
    lblVenda->setPalette(pal);
}

void TfrmDevolucaoKalvo::AtualizarTotal()
{
    lblTotal->setText(d->TextoDoTotal());
}

// True means the key was used and must go no further; eventFilter and keyPressEvent both stop on
// it.
bool TfrmDevolucaoKalvo::TratarTecla(int tecla)
{
    switch (tecla) {
    // Esc undoes one layer at a time: the row being edited, then the sales list, then the window.
    // With a row in edit and the list open, the third press is the one that closes.
    case Qt::Key_Escape: {
        auto& itens = d->qryItens();
        if (itens.ativo() && itens.editando()) {
            itens.cancelar();
            return true;
        }
        if (pnCartao2->isVisible()) {
            MostrarVendas(false);
            return true;
        }
        reject();
        return true;
    }
    case Qt::Key_F8:
        btnIdentificarClick();
        return true;
    case Qt::Key_F10:
        btnFinalizarClick();
        return true;
    default:
        return false;
    }
}

// While the application filter is in place it handles the screen's keys before they get here. This
// covers the times it is not installed, and leaves other keys to QDialog.
void TfrmDevolucaoKalvo::keyPressEvent(QKeyEvent* e)
{
    if (TratarTecla(e->key()))
        return;
    QDialog::keyPressEvent(e);
}

bool TfrmDevolucaoKalvo::eventFilter(QObject* alvo, QEvent* e)
{
    // The application filter sees the events of every object. Key presses also pass through window
    // objects that are not widgets; skipping those avoids handling one key twice and makes the
    // cast below valid.
    if (e->type() != QEvent::KeyPress || !alvo->isWidgetType())
        return false;
    const auto* w = static_cast<QWidget*>(alvo);
    // Only keys of this window, not of a dialog above it.
    if (w->window() != this || (QApplication::activeModalWidget() && QApplication::activeModalWidget() != this))
        return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    // Taken here because QDialog would otherwise use Enter to press its default button. Key_Enter
    // is the keypad's key.
    if (alvo == edtBusca && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        btnLocalizarClick();
        return true;
    }
    // The grid's open cell editor closes on its own Esc first.
    if (k->key() == Qt::Key_Escape && w != GridItens && GridItens->isAncestorOf(w))
        return false;
    return TratarTecla(k->key());
}

} // namespace kalvo
