/*
 * Builds the page that edits the options of one computer: a list of computers on top, then tabs of
 * cards generated from the option table, with blocks for the certificate and the TEF and SAT
 * tests. The constructor builds it all without a controller; Preparar supplies that and the list,
 * and AplicarPermissao must follow, because Preparar grants permission again. Choosing a computer
 * asks the caller, who may refuse, and then AtualizarBotoes adapts the buttons. Pickers write into
 * the dataset row behind the field, so a choice waits there to be saved. Dialogs, ports and
 * printers are reached through FAmbiente.
 */
#include "admin/telas/uCentralComputador.h"

#include "admin/telas/uRespostaDoCertificado.h"
#include "admin/uConfiguracoesController.h"
#include "admin/uDmConfiguracoes.h"
#include "admin/uOpcoesDoComputador.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "fiscal/uCertificadoLocal.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/os/PortaSerial.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uConteinerBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uGrupoOpcoesBS.h"
#include "shell/theme/fields/uOpcaoBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/uDialogo.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Configuracao");
const char* const kFonte = "dsTerminal";
const QString kTabelaTerminal = QStringLiteral("VENDAS_TERMINAIS");
// Shown under both test buttons. TestePodeRodar backs it up by passing the unsaved state of the
// row to the refusal rule.
const QString kNotaDoTeste = QStringLiteral("O teste roda neste computador, com o que está gravado: grave antes de testar.");
const QString kTituloInstalar = QStringLiteral("Instalar o certificado");
const QString kTituloEscolher = QStringLiteral("Certificado deste computador");

// The option table holds plain char strings with accented text, so they are read as UTF-8 before
// being compared or shown.
QString U(const char* s) { return QString::fromUtf8(s); }

QColor Cor(const TCorRGB& c) { return QColor(c.R, c.G, c.B); }

// Cards one under the other, the column as tall as they are (the scroll box scrolls it).
class TColunaDeCartoes : public TConteinerBS {
public:
    using TConteinerBS::TConteinerBS;

protected:
    void AlignControls() override
    {
        // With an 18 pixel note and a 128 pixel card, the note sits at 12, the card at 42, and the
        // column asks for 182. Each child keeps its own height; the column sets just its width and
        // position.
        int y = 12;
        for (QWidget* w : FilhosVisiveis()) {
            w->setGeometry(16, y, std::max(width() - 32, 100), w->height());
            y += w->height() + 12;
        }
        // Set only on a change, since a new minimum height makes the layout run again.
        if (minimumHeight() != y)
            setMinimumHeight(y);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), CorPagina);
    }
};

// A white card: its title, then its children one under the other, as tall as they are. A
// panel, so that the option rows inside paint over its white.
class TCartaoDeOpcoes : public TPainelBS {
public:
    TCartaoDeOpcoes(QWidget* pai, const QString& titulo) : TPainelBS(pai), FTitulo(titulo)
    {
        ComoCartao(CorPagina);
        resize(400, 60);
        // The title is painted, not a child label, so that Arrumar can treat each child widget as
        // a row. It occupies y 12 to 34, which is why the rows of a titled card start at 44.
        connect(this, &TPainelBS::OnPintar, this, [this](QPainter* p) {
            if (FTitulo.isEmpty())
                return;
            QFont f = font();
            f.setPixelSize(15);
            f.setBold(true);
            p->setFont(f);
            p->setPen(CorTexto);
            p->drawText(QRect(18, 12, width() - 36, 22), Qt::AlignLeft | Qt::AlignVCenter, FTitulo);
        });
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        TPainelBS::resizeEvent(e);
        Arrumar();
    }
    void childEvent(QChildEvent* e) override
    {
        TPainelBS::childEvent(e);
        // The child may still be under construction when this event arrives, so nothing beyond its
        // QObject and QWidget part is touched here. The filter lets the card notice later size and
        // visibility changes of its rows.
        if (e->added() && e->child()->isWidgetType())
            e->child()->installEventFilter(this);
        if (e->added() || e->removed())
            Arrumar();
    }
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        // A row that hides closes its gap, and one that shows or grows pushes the others down. The
        // event is passed on, as the card just watches.
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::Hide)
            Arrumar();
        return TPainelBS::eventFilter(alvo, e);
    }

private:
    // Stacks the children and then fits the card's height to them. In a titled card, a 40 pixel
    // row goes to 44 and an 18 pixel note to 94; y ends at 122 and the card becomes 128 high.
    // Without a title the same rows start at 14 and give 98.
    void Arrumar()
    {
        // Placing a child sends a resize event back through eventFilter, and resizing the card
        // does the same through resizeEvent. The flag turns that recursion into one more pass of
        // the loop below.
        if (FArrumando) {
            FPendente = true; // a child resized itself to its new width: another pass
            return;
        }
        FArrumando = true;
        do {
            FPendente = false;
            int y = FTitulo.isEmpty() ? 14 : 44;
            for (QObject* o : children()) {
                auto* w = qobject_cast<QWidget*>(o);
                // Tests isHidden and not isVisible: a child on a tab that was not opened yet is
                // not visible, but it still needs its place.
                if (!w || w->isHidden())
                    continue;
                // Passes the child's current height back to it. A wrapped note corrects that
                // height in its own resizeEvent, which sets FPendente, and the next pass uses the
                // new value.
                w->setGeometry(18, y, std::max(width() - 36, 60), w->height());
                y += w->height() + 10;
            }
            // Resizing only on a difference lets the loop settle: a pass that changes no size
            // leaves FPendente false and ends it.
            if (height() != y + 6)
                resize(width(), y + 6);
        } while (FPendente);
        FArrumando = false;
    }

    QString FTitulo;
    // True while Arrumar is placing children; calls that arrive meanwhile only raise FPendente.
    bool FArrumando = false;
    bool FPendente = false;
};

QLabel* Rotulo(QWidget* pai, const QString& texto, int tamanho, const QColor& cor, bool negrito = false)
{
    auto* r = new QLabel(texto, pai);
    QFont f = r->font();
    f.setPixelSize(tamanho);
    f.setBold(negrito);
    r->setFont(f);
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, cor);
    r->setPalette(pal);
    r->setWordWrap(true);
    return r;
}

// A label that keeps its height to its wrapped text inside the card's column.
class TNota : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        // The resize below enters this method again with the same width. The height then matches
        // heightForWidth, so the second call stops there.
        QLabel::resizeEvent(e);
        const int h = heightForWidth(width());
        if (h > 0 && h != height())
            resize(width(), h);
    }
};

TNota* Nota(QWidget* pai, const QString& texto, const QColor& cor = CorTextoSecundario)
{
    auto* r = new TNota(texto, pai);
    QFont f = r->font();
    f.setPixelSize(12);
    r->setFont(f);
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, cor);
    r->setPalette(pal);
    r->setWordWrap(true);
    // A provisional one-line size; the real height comes when the column or card gives the note
    // its width.
    r->resize(400, 18);
    return r;
}

// The data-aware control of an option, told which source and column it shows.
QWidget* CriarControle(const TOpcaoDoComputador& o, TOpcaoBS* linha)
{
    const QString coluna = U(o.Coluna);
    QWidget* controle = nullptr;
    // Every kind needs a case here: the lines after the switch use controle without testing it for
    // null.
    switch (o.Tipo) {
    case tocMarca:
        controle = new TCheckBoxDB(linha);
        break;
    case tocLista: {
        auto* l = new TCampoListaDB(linha);
        const TListaDoComputador itens = ListaDaColuna(coluna);
        // The list shows Itens while Valores holds the matching values, so both must keep the same
        // order.
        l->Definir(itens.Itens, itens.Valores);
        l->SetMaxLinhas(12);
        l->resize(300, 42);
        controle = l;
        break;
    }
    case tocTexto:
    case tocPorta:
    case tocImpressora:
    case tocBiblioteca: {
        auto* caixa = new TCaixaCampo(linha);
        auto* e = new TEditDB;
        e->setFrame(false);
        caixa->Hospedar(e);
        caixa->resize(300, 42);
        e->setObjectName(QStringLiteral("edt") + coluna);
        // The source and column are bound to the edit, not to the box around it, and the early
        // return skips the binding meant for plain controls.
        DefinirFonteDB(e, U(o.Fonte), coluna);
        return caixa;
    }
    }
    controle->setObjectName(QStringLiteral("cmp") + coluna);
    DefinirFonteDB(controle, U(o.Fonte), coluna);
    return controle;
}

} // namespace

// One instance for the whole program, returned by reference so that other modules can fill in
// TesteTef and TesteSat. The page reads them at the click, so they may be filled after it is
// built; an empty one means that part is not installed.
TLigacoesCentralComputador& LigacoesCentralComputador()
{
    static TLigacoesCentralComputador l;
    return l;
}

// The working set of outside contacts: messages, file dialog, menu, ports and printers. They are
// functions so that they can be replaced, and the page tests each one before use; an empty one
// counts as no answer, an empty list or a cancelled choice.
TAmbienteCentralComputador TAmbienteCentralComputador::Real()
{
    TAmbienteCentralComputador a;
    a.Mensagem = [](int tipo, const QString& titulo, const QString& texto) {
        switch (tipo) {
        case tdAviso: MostrarAviso(titulo, texto); break;
        case tdErro: MostrarErro(titulo, texto); break;
        case tdSucesso: MostrarSucesso(titulo, texto); break;
        // Information messages and any unlisted type end up here.
        default: MostrarInfo(titulo, texto); break;
        }
    };
    // The namespace is spelled out because the member of the same name would hide the function
    // inside this struct's scope.
    a.Confirmar = [](const QString& titulo, const QString& texto) { return kalvo::Confirmar(titulo, texto); };
    a.AbrirArquivo = [](const QString& titulo, const QString& filtro, const QString& pasta) {
        // Qt takes the folder before the filter, the reverse of this function's own parameters. It
        // returns an empty string on cancel, which the callers treat as no choice.
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), titulo, pasta, filtro);
    };
    // Blocks until the menu closes and returns null when nothing was picked.
    a.EscolherNoMenu = [](QMenu& menu, const QPoint& onde) { return menu.exec(onde); };
    a.PortasSeriais = [] {
        return os::ProcurarPortasSeriais(QStringLiteral("/dev"),
                                         {QStringLiteral("ttyS"), QStringLiteral("ttyUSB"), QStringLiteral("ttyACM")}, 32);
    };
    a.Impressoras = [] { return QPrinterInfo::availablePrinterNames(); };
    return a;
}

TfrmCentralComputador::TfrmCentralComputador(QWidget* aPai)
    : TPaginaConfig(aPai), FEste(TDados::Getcomputer()), FAmbiente(TAmbienteCentralComputador::Real())
{
    setObjectName(QStringLiteral("frmCentralComputador"));
    setWindowTitle(QStringLiteral("Este computador"));
    Montar();
}

TfrmCentralComputador::~TfrmCentralComputador() = default;

// Builds the top bar first, then the tabs, and updates the buttons last, because AtualizarBotoes
// uses pointers that are set in both parts.
void TfrmCentralComputador::Montar()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorPagina);
    setPalette(pal);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    // Top bar: the computer list, its delete and the note about when the register reads this.
    auto* topo = new TPainelBS(this);
    topo->SetCorFundo(CorBranca);
    topo->SetLinhaBase(true);
    topo->setFixedHeight(64);
    auto* linhaTopo = new QHBoxLayout(topo);
    linhaTopo->setContentsMargins(16, 10, 16, 10);
    linhaTopo->setSpacing(10);
    auto* rotulo = Rotulo(topo, QStringLiteral("Computador:"), 13, CorTexto, true);
    rotulo->setWordWrap(false);
    linhaTopo->addWidget(rotulo);
    FTerminais = new TCampoLista(topo);
    FTerminais->setObjectName(QStringLiteral("cbTerminal"));
    FTerminais->SetHint(QStringLiteral("O computador cujas opções aparecem abaixo. Abre sempre neste."));
    FTerminais->SetShowHint(true);
    FTerminais->SetMaxLinhas(12);
    FTerminais->setFixedSize(240, 42);
    linhaTopo->addWidget(FTerminais);
    // The signal also fires when code changes the selection, so Preparar, SelecionarSemAvisar and
    // ExcluirTerminal raise FMudandoTerminal around their changes.
    connect(FTerminais, &TCampoLista::OnTrocar, this, &TfrmCentralComputador::TerminalTrocou);
    FExcluir = new TBotaoBS(topo);
    FExcluir->setObjectName(QStringLiteral("btnExcluirTerminal"));
    FExcluir->SetCaption(QStringLiteral("Excluir"));
    FExcluir->SetCor(cbDanger);
    FExcluir->SetHint(QStringLiteral("Excluir o computador escolhido da lista"));
    FExcluir->SetShowHint(true);
    FExcluir->setFixedSize(100, 36);
    linhaTopo->addWidget(FExcluir);
    connect(FExcluir, &TBotaoBS::OnClick, this, &TfrmCentralComputador::ExcluirTerminal);
    auto* nota = Rotulo(topo,
                        QStringLiteral("O caixa lê estas opções ao abrir: depois de gravar, feche e abra o Kalvo deste "
                                       "computador."),
                        12, CorTextoSecundario);
    linhaTopo->addWidget(nota, 1);
    raiz->addWidget(topo);

    FAbas = new TAbasBS(this);
    FAbas->setObjectName(QStringLiteral("tabComputador"));
    FAbas->SetEstilo(eaSublinha);
    FAbas->SetColor(CorBranca);
    FAbas->SetRecuo(16);
    FAbas->setFixedHeight(42);
    raiz->addWidget(FAbas);
    FPaginas = new QTabWidget(this);
    FPaginas->setObjectName(QStringLiteral("pgComputador"));
    FPaginas->setDocumentMode(true);
    const QStringList abas = AbasDoComputador();
    // Pages are added in the order of AbasDoComputador, so a page index can be compared with the
    // position of a name in that list, as the certificate checks do.
    for (int i = 0; i < abas.size(); ++i)
        FPaginas->addTab(MontarAba(i), abas.at(i));
    raiz->addWidget(FPaginas, 1);
    FAbas->SetPageControl(FPaginas);
    // The certificate is read again each time its tab is chosen, so the text follows what happened
    // on the computer meanwhile.
    connect(FAbas, &TAbasBS::OnTrocar, this, [this] {
        if (FPaginas->currentIndex() == AbasDoComputador().indexOf(U("NFC-e deste caixa")))
            NFCeCaixaMostrou();
    });
    // Needs FTestarTef, FTestarSat and FInstalar, which MontarAba creates only on the tabs with
    // those exact names. Renaming or removing one in AbasDoComputador without changing MontarAba
    // would leave a null pointer here.
    AtualizarBotoes();
}

// Builds one tab from the rows of the option table that carry its name, then adds the special
// blocks of the fiscal, TEF and SAT tabs below them.
QWidget* TfrmCentralComputador::MontarAba(int aIndice)
{
    const QString aba = AbasDoComputador().at(aIndice);
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(QStringLiteral("sbAba%1").arg(aIndice));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* coluna = new TColunaDeCartoes;
    auto* escopo = Nota(coluna, QStringLiteral("Vale para o computador escolhido acima."));
    escopo->setObjectName(QStringLiteral("lbEscopo%1").arg(aIndice));

    TCartaoDeOpcoes* cartao = nullptr;
    TGrupoOpcoesBS* grupo = nullptr;
    QString cartaoAtual;
    for (const TOpcaoDoComputador& o : OpcoesDoComputador()) {
        if (U(o.Aba) != aba)
            continue;
        // A new card starts whenever the card name changes within the tab, so the options of one
        // card must stand together in the table. Names in the order A, A, B, A would give three
        // cards, two of them titled A.
        if (!cartao || U(o.Cartao) != cartaoAtual) {
            cartaoAtual = U(o.Cartao);
            cartao = new TCartaoDeOpcoes(coluna, cartaoAtual);
            grupo = new TGrupoOpcoesBS(cartao);
            grupo->SetDicasEmBalao(false);
            grupo->SetColunas(2);
            grupo->resize(600, 40);
        }
        auto* linha = new TOpcaoBS(grupo);
        linha->setObjectName(QStringLiteral("op") + U(o.Coluna));
        linha->SetTitulo(U(o.Titulo));
        linha->SetDica(U(o.Dica));
        linha->SetTermos(U(o.Coluna).toLower());
        QWidget* controle = CriarControle(o, linha);
        if (o.Tipo == tocPorta || o.Tipo == tocImpressora || o.Tipo == tocBiblioteca) {
            // The cast holds because CriarControle returns a TCaixaCampo for these three kinds. A
            // kind added to this condition must get a box there too.
            auto* caixa = static_cast<TCaixaCampo*>(controle);
            auto* botao = new TBotaoIcone;
            botao->setObjectName(QStringLiteral("btnEscolher") + U(o.Coluna));
            botao->SetGlifoAlt(QStringLiteral("…"));
            botao->SetHint(o.Tipo == tocBiblioteca ? QStringLiteral("Escolher o arquivo da biblioteca")
                                                   : QStringLiteral("Escolher da lista deste computador"));
            botao->SetShowHint(true);
            caixa->PorAcessorio(botao, 28);
            // Copied by value, since the click comes long after the loop and its reference are
            // gone.
            const TTipoOpcaoComputador tipo = o.Tipo;
            connect(botao, &TBotaoIcone::OnClick, this, [this, botao, tipo] {
                if (tipo == tocPorta)
                    EscolherPorta(botao);
                else if (tipo == tocImpressora)
                    EscolherImpressora(botao);
                else
                    EscolherDll(botao);
            });
        }
        // Called once the row has its title, hint and control, so keep it after them.
        linha->Loaded();
        // FOpcoes only refers to the rows; their Qt parent owns them. AplicarPermissao and OpcaoDe
        // go through this list.
        FOpcoes.push_back(linha);
    }
    if (aba == U("NFC-e deste caixa"))
        MontarCertificado(coluna);
    if (aba == U("TEF")) {
        FTestarTef = MontarTeste(coluna, QStringLiteral("Testar o TEF"));
        connect(FTestarTef, &TBotaoBS::OnClick, this, &TfrmCentralComputador::TestarTef);
    }
    if (aba == U("SAT")) {
        FTestarSat = MontarTeste(coluna, QStringLiteral("Testar o SAT"));
        connect(FTestarSat, &TBotaoBS::OnClick, this, &TfrmCentralComputador::TestarSat);
    }
    // The scroll area takes ownership of the column, which had no parent until now.
    rolagem->setWidget(coluna);
    return rolagem;
}

void TfrmCentralComputador::MontarCertificado(QWidget* aPai)
{
    auto* cartao = new TCartaoDeOpcoes(aPai, QStringLiteral("Certificado digital neste computador"));
    cartao->setObjectName(QStringLiteral("cdCertificado"));
    // Starts empty; AtualizarCertificado writes its text and colour when the tab is shown.
    FCertificado = Nota(cartao, QString());
    FCertificado->setObjectName(QStringLiteral("lbCertificado"));
    QFont f = FCertificado->font();
    f.setPixelSize(13);
    FCertificado->setFont(f);
    // The card stretches each child to its full width. The bar takes that stretch, so the button
    // inside keeps its 220 pixels, and hiding the bar removes the whole row.
    FBarraInstalar = new QWidget(cartao);
    FBarraInstalar->setObjectName(QStringLiteral("pnlInstalar"));
    FBarraInstalar->resize(400, 40);
    FInstalar = new TBotaoBS(FBarraInstalar);
    FInstalar->setObjectName(QStringLiteral("btnInstalarCertificado"));
    FInstalar->SetCaption(QStringLiteral("Instalar neste computador"));
    FInstalar->SetCor(cbPrimary);
    FInstalar->setGeometry(0, 2, 220, 36);
    connect(FInstalar, &TBotaoBS::OnClick, this, &TfrmCentralComputador::InstalarCertificado);
    // The certificates of this computer, PFX files and tokens alike: the one chosen becomes the
    // company's serial number (written with F2).
    FBarraEscolher = new QWidget(cartao);
    FBarraEscolher->setObjectName(QStringLiteral("pnlEscolherCertificado"));
    FBarraEscolher->resize(400, 40);
    auto* linha = new QHBoxLayout(FBarraEscolher);
    linha->setContentsMargins(0, 2, 0, 2);
    // The index in this list is also the index in FCertificados, so the two must be filled
    // together and in the same order.
    FListaCertificados = new QComboBox(FBarraEscolher);
    FListaCertificados->setObjectName(QStringLiteral("cbCertificados"));
    FListaCertificados->setMinimumHeight(32);
    linha->addWidget(FListaCertificados, 1);
    FUsarCertificado = new TBotaoBS(FBarraEscolher);
    FUsarCertificado->setObjectName(QStringLiteral("btnUsarCertificado"));
    FUsarCertificado->SetCaption(QStringLiteral("Usar este certificado"));
    FUsarCertificado->SetCor(cbPrimary);
    FUsarCertificado->setFixedSize(200, 36);
    linha->addWidget(FUsarCertificado);
    connect(FUsarCertificado, &TBotaoBS::OnClick, this, &TfrmCentralComputador::UsarCertificado);
}

// Builds an untitled card with one button and the note about saving first. The button comes back
// unconnected: the caller stores it and links its click.
TBotaoBS* TfrmCentralComputador::MontarTeste(QWidget* aPai, const QString& aCaption)
{
    auto* cartao = new TCartaoDeOpcoes(aPai, QString());
    auto* barra = new QWidget(cartao);
    barra->resize(400, 40);
    auto* botao = new TBotaoBS(barra);
    // The name depends on the caption: the exact TEF text gives btnTestarTef and any other text
    // gives btnTestarSat.
    botao->setObjectName(aCaption == QLatin1String("Testar o TEF") ? QStringLiteral("btnTestarTef")
                                                                   : QStringLiteral("btnTestarSat"));
    botao->SetCaption(aCaption);
    botao->SetCor(cbPrimary);
    botao->setGeometry(0, 2, 160, 36);
    Nota(cartao, kNotaDoTeste);
    return botao;
}

// Gives the page its controller, the callback that changes computer and the list of names. The
// controller is kept by address, so it must outlive the page's use of it.
void TfrmCentralComputador::Preparar(TConfiguracoesController& aControlador, TTrocarTerminal aTrocarTerminal,
                                     const QStringList& aTerminais, const QString& aAtual)
{
    FControlador = &aControlador;
    FTrocarTerminal = std::move(aTrocarTerminal);
    // A blank name keeps the one found by the constructor.
    if (!aAtual.trimmed().isEmpty())
        FEste = aAtual.trimmed();
    // Resets the permission, so a restriction has to be applied after this call, not before.
    FPodeMudar = true;
    // Filling the list and selecting in it would otherwise reach TerminalTrocou and ask the caller
    // to change computer.
    FMudandoTerminal = true;
    FTerminais->SetItens(aTerminais);
    int atual = -1;
    // Takes the first name that EhEsteComputador accepts. If none matches, atual stays -1 and the
    // list is left with no selection.
    for (int i = 0; i < aTerminais.size() && atual < 0; ++i)
        if (EhEsteComputador(aTerminais.at(i), aAtual))
            atual = i;
    FTerminais->SetItemIndex(atual);
    FTerminalAtual = atual;
    FMudandoTerminal = false;
    AtualizarBotoes();
}

void TfrmCentralComputador::AplicarPermissao(const TPodeAbrir& aPode)
{
    // An empty callback means no restriction.
    FPodeMudar = !aPode || aPode(QStringLiteral("MnTerminais"));
    if (!FPodeMudar) {
        // The list of computers stays: browsing is allowed, changing is not.
        for (TOpcaoBS* o : FOpcoes)
            o->setEnabled(false);
        // Searches inside the tabs only. The delete button sits in the top bar and gets its state
        // from AtualizarBotoes, which receives FPodeMudar.
        for (TBotaoBS* b : FPaginas->findChildren<TBotaoBS*>())
            b->setEnabled(false);
        for (QLabel* l : findChildren<QLabel*>())
            if (l->objectName().startsWith(QLatin1String("lbEscopo")))
                l->setText(TextoSomenteLeitura());
    }
    // Runs last, so for the test, install and delete buttons the rules of BotoesDoComputador have
    // the final word over the loop above.
    AtualizarBotoes();
}

QString TfrmCentralComputador::TerminalEscolhido() const { return FTerminais->Texto(); }

// For selections made by code: the flag makes TerminalTrocou return at once, so the caller is not
// asked again.
void TfrmCentralComputador::SelecionarSemAvisar(int aIndice)
{
    FMudandoTerminal = true;
    FTerminais->SetItemIndex(aIndice);
    FMudandoTerminal = false;
}

void TfrmCentralComputador::TerminalTrocou()
{
    if (FMudandoTerminal)
        return;
    const QString nome = TerminalEscolhido();
    if (!nome.isEmpty() && FTrocarTerminal) {
        // The caller may refuse the change by returning false. If entry 0 is current and the user
        // picks 2, a refusal puts the list back on 0 and FTerminalAtual stays 0; an acceptance
        // makes it 2.
        if (FTrocarTerminal(nome))
            FTerminalAtual = FTerminais->ItemIndex();
        else
            SelecionarSemAvisar(FTerminalAtual);
    }
    AtualizarBotoes();
}

// Call it after a change of computer or permission, since both decide which buttons work.
void TfrmCentralComputador::AtualizarBotoes()
{
    const TBotoesDoComputador b = BotoesDoComputador(TerminalEscolhido(), FEste, FPodeMudar);
    FTestarTef->setEnabled(b.Testar);
    FTestarSat->setEnabled(b.Testar);
    FInstalar->setEnabled(b.Instalar);
    FExcluir->setEnabled(b.Excluir);
    // Certificates are listed only when their tab is on screen. While the page is being built it
    // is not visible, so this is skipped and no certificate is read.
    if (FPaginas->currentIndex() == AbasDoComputador().indexOf(U("NFC-e deste caixa")) && isVisible())
        AtualizarCertificado();
}

void TfrmCentralComputador::showEvent(QShowEvent* e)
{
    TPaginaConfig::showEvent(e);
    // Covers changes made while the page was hidden, which AtualizarBotoes skipped.
    if (FPaginas->currentIndex() == AbasDoComputador().indexOf(U("NFC-e deste caixa")))
        AtualizarCertificado();
}

void TfrmCentralComputador::NFCeCaixaMostrou() { AtualizarCertificado(); }

// Certificates belong to the machine the program runs on. For another computer the label just says
// so, and without a controller or an open parameter dataset it stays as it was. Otherwise the
// list, the selection, the text and the colour are all read again.
void TfrmCentralComputador::AtualizarCertificado()
{
    QPalette pal = FCertificado->palette();
    if (!EhEsteComputador(TerminalEscolhido(), FEste)) {
        pal.setColor(QPalette::WindowText, Cor(CorDeOutroComputador()));
        FCertificado->setPalette(pal);
        FCertificado->setText(CertificadoDeOutroComputador(FEste));
        return;
    }
    if (!FControlador)
        return;
    auto& dados = FControlador->DadosCentral();
    if (!dados.Parametros().ativo())
        return;
    try {
        // An inactive company dataset gives an empty CNPJ instead of an error.
        const QString cnpj = dados.Empresa().ativo() ? dados.Empresa().campo(QStringLiteral("CNPJ")).comoTexto() : QString();
        const TConfigCertificado config = LerConfigCertificado(&dados.Parametros(), cnpj);
        // Both bars are hidden when the settings use a certificate by file, and the card closes
        // the space they leave.
        FBarraInstalar->setVisible(!CertificadoPorArquivo(config));
        FBarraEscolher->setVisible(!CertificadoPorArquivo(config));
        // Refilled together with the combo below, which keeps their indexes equal; UsarCertificado
        // depends on that.
        FCertificados = ListarCertificadosDoComputador(config);
        FListaCertificados->clear();
        for (const TCertificadoInstalado& c : FCertificados)
            FListaCertificados->addItem(DescreverCertificadoInstalado(c));
        const TCertificadoDoComputador cert = ResolverCertificadoDoComputador(config);
        // Selects the certificate in use. A serial number is unique only within its issuer, so the
        // issuer is compared as well when it is known. With no match the loop leaves the selection
        // alone.
        for (int i = 0; i < int(FCertificados.size()); ++i)
            if (FCertificados[size_t(i)].Serie == cert.NumeroSerie
                && (cert.Emissor.isEmpty() || FCertificados[size_t(i)].Emissor == cert.Emissor))
                FListaCertificados->setCurrentIndex(i);
        pal.setColor(QPalette::WindowText, Cor(CorDaGravidade(GravidadeCertificado(config, cert))));
        FCertificado->setPalette(pal);
        FCertificado->setText(DescreverCertificadoDoComputador(config, cert));
    } catch (const std::exception& e) {
        // A failed reading does not leave the page: the cause goes to the log and the label shows
        // the message in the colour of severity 2.
        LogErro(kArea, QStringLiteral("ler o certificado"), DetalheDaExcecao(e));
        pal.setColor(QPalette::WindowText, Cor(CorDaGravidade(2)));
        FCertificado->setPalette(pal);
        FCertificado->setText(MensagemDaExcecao(e));
    }
}

void TfrmCentralComputador::Mostrar(int aTipo, const QString& aTitulo, const QString& aTexto) const
{
    if (FAmbiente.Mensagem)
        FAmbiente.Mensagem(aTipo, aTitulo, aTexto);
}

void TfrmCentralComputador::InstalarCertificado()
{
    // The certificate goes to the machine the program runs on, so the choice of another computer
    // ends here.
    if (!FControlador || !EhEsteComputador(TerminalEscolhido(), FEste))
        return;
    const QString arquivo =
        FAmbiente.AbrirArquivo ? FAmbiente.AbrirArquivo(QStringLiteral("Escolha o arquivo do certificado A1"),
                                                        QStringLiteral("Certificado A1 (*.pfx *.p12);;Todos os arquivos (*)"),
                                                        PastaDoPrograma())
                               : QString();
    if (arquivo.isEmpty())
        return;
    auto& dados = FControlador->DadosCentral();
    const QString cnpj = dados.Empresa().ativo() ? dados.Empresa().campo(QStringLiteral("CNPJ")).comoTexto() : QString();
    const TConfigCertificado config = LerConfigCertificado(&dados.Parametros(), cnpj);
    // The folder's files open with the company's password, so one that does not would be skipped.
    if (!PfxAbreComSenha(arquivo, config.Senha)) {
        Mostrar(tdAviso, kTituloInstalar,
                QStringLiteral("O certificado não abre com a senha gravada nos parâmetros da empresa: confira a senha do "
                               "certificado."));
        return;
    }
    TCertificadosInstalados novos;
    try {
        // The callback hands over the newly installed certificates. They are copied out because
        // the warning is worded only after the installation has finished.
        InstalarCertificadoPFX(arquivo, config.Senha, [&novos](const TCertificadosInstalados& n) { novos = n; });
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("instalar certificado"), DetalheDaExcecao(e));
        Mostrar(tdErro, kTituloInstalar, QStringLiteral("Não foi possível instalar o certificado: ") + MensagemDaExcecao(e));
        return;
    }
    // Refreshed before the warning, so the page behind the message already lists the new
    // certificate.
    AtualizarCertificado();
    const QString aviso = AvisoDosCertificadosNovos(novos, config.CNPJ, QDateTime::currentDateTime());
    if (!aviso.isEmpty())
        Mostrar(tdAviso, kTituloInstalar, aviso);
}

// Makes the chosen certificate the company's one. It first proves that the certificate opens, then
// puts its serial number into the parameter row, where it waits for F2; a failed proof changes
// nothing.
void TfrmCentralComputador::UsarCertificado()
{
    if (!FControlador || !EhEsteComputador(TerminalEscolhido(), FEste) || !FPodeMudar)
        return;
    const int i = FListaCertificados->currentIndex();
    // An empty list gives index -1, so this also covers a computer with no certificate.
    if (i < 0 || i >= int(FCertificados.size())) {
        Mostrar(tdAviso, kTituloEscolher,
                QStringLiteral("Nenhum certificado está neste computador: conecte o token ou instale o arquivo .pfx."));
        return;
    }
    // A copy, so it stays valid if AtualizarCertificado refills FCertificados.
    const TCertificadoInstalado c = FCertificados[size_t(i)];
    auto& dados = FControlador->DadosCentral();
    const QString cnpj = dados.Empresa().ativo() ? dados.Empresa().campo(QStringLiteral("CNPJ")).comoTexto() : QString();
    const TConfigCertificado config = LerConfigCertificado(&dados.Parametros(), cnpj);
    LogPasso(kArea, QStringLiteral("escolher o certificado"), c.Serie);
    // The PIN is tried here, once, so that a wrong one shows now and not at the first sale.
    const QString falha = ProvarCertificado(c, config.Senha);
    if (!falha.isEmpty()) {
        Mostrar(tdAviso, kTituloEscolher,
                QStringLiteral("O certificado ") + c.Titular + QStringLiteral(" (série ") + c.Serie
                    + QStringLiteral(") não abriu: ") + falha);
        return;
    }
    try {
        db::ConjuntoDados& q = dados.Parametros();
        // Not fields of this page: named, so that F2 counts and writes them.
        FControlador->RegistrarRotulo(QStringLiteral("VENDAS_PARAMETROS"), QStringLiteral("NUMEROSERIECERTFICADO"),
                                      QStringLiteral("Série do certificado"));
        FControlador->RegistrarRotulo(QStringLiteral("VENDAS_PARAMETROS"), QStringLiteral("CRYPTLIB"),
                                      QStringLiteral("Biblioteca do certificado"));
        // The row must be in edit mode before a field is set, and one already being edited is left
        // as it is.
        if (!q.editando())
            q.editar();
        q.campo(QStringLiteral("NUMEROSERIECERTFICADO")).definir(QVariant(c.Serie));
        // Changed only if the settings read above were still by file; otherwise the library
        // already stored is kept.
        if (CertificadoPorArquivo(config))
            q.campo(QStringLiteral("CRYPTLIB")).definir(QVariant(QStringLiteral("3")));
        // A certificate without a file is a token. Its issuer is stored with the serial number,
        // which alone may not identify it.
        if (c.Arquivo.isEmpty())
            GuardarEscolhaDoToken(c.Serie, c.Emissor);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("escolher o certificado"), DetalheDaExcecao(e));
        Mostrar(tdErro, kTituloEscolher, MensagemDaExcecao(e));
        return;
    }
    LogInfo(kArea, QStringLiteral("certificado escolhido"), c.Serie);
    Mostrar(tdSucesso, kTituloEscolher,
            QStringLiteral("Certificado escolhido: ") + c.Titular + QStringLiteral(" (série ") + c.Serie
                + QStringLiteral("). Grave (F2) para que o caixa passe a usá-lo."));
}

// Tells whether this page has unsaved changes to the computer's row. Changes to other tables do
// not count, so an edited company parameter alone does not make it true.
bool TfrmCentralComputador::TerminalAlterado() const
{
    if (!FControlador)
        return false;
    try {
        // Moves what is still being typed into the row first; without it, the last field edited
        // could be missing from the list of changes.
        FControlador->ConsolidarEdicao();
        for (const TAlteracaoConfig& a : FControlador->Alteracoes())
            if (a.Tabela == kTabelaTerminal)
                return true;
        return false;
    } catch (const std::exception& e) {
        // A value the row does not take is a change not yet written.
        LogAviso(kArea, QStringLiteral("levar os campos para a linha"), DetalheDaExcecao(e));
        return true;
    }
}

// RecusaDoTeste answers with the reason for refusing, and an empty text means the test may run.
// Both tests go through here before anything else.
bool TfrmCentralComputador::TestePodeRodar(const QString& aTitulo)
{
    const QString recusa = RecusaDoTeste(TerminalEscolhido(), FEste, TerminalAlterado());
    if (recusa.isEmpty())
        return true;
    Mostrar(tdAviso, aTitulo, recusa);
    return false;
}

void TfrmCentralComputador::TestarTef()
{
    const QString titulo = QStringLiteral("Testar o TEF");
    if (!TestePodeRodar(titulo))
        return;
    // The link is looked up at the click. The check for an empty one comes after the refusal, so
    // an unsaved change is reported first.
    const auto& teste = LigacoesCentralComputador().TesteTef;
    if (!teste) {
        Mostrar(tdInfo, titulo, QStringLiteral("O TEF não faz parte desta instalação."));
        return;
    }
    LogPasso(kArea, QStringLiteral("testar o TEF"), FEste);
    try {
        // Success shows no message, as the log line says the administrative screen is opening.
        // False and an exception get different texts: one asks to check the settings, the other
        // quotes the error.
        if (teste()) {
            LogInfo(kArea, QStringLiteral("ligado; abrindo o administrativo"));
            return;
        }
        LogAviso(kArea, QStringLiteral("nao inicializou"));
        Mostrar(tdErro, titulo,
                QStringLiteral("Não foi possível ligar o TEF com o que está gravado para este computador. Confira o "
                               "gerenciador, o servidor e o PIN-pad."));
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("testar o TEF"), DetalheDaExcecao(e));
        Mostrar(tdErro, titulo, QStringLiteral("O TEF respondeu com erro: ") + MensagemDaExcecao(e));
    }
}

void TfrmCentralComputador::TestarSat()
{
    const QString titulo = QStringLiteral("Testar o SAT");
    if (!TestePodeRodar(titulo))
        return;
    const auto& teste = LigacoesCentralComputador().TesteSat;
    if (!teste) {
        Mostrar(tdInfo, titulo, QStringLiteral("O SAT não faz parte desta instalação."));
        return;
    }
    LogPasso(kArea, QStringLiteral("testar o SAT"), FEste);
    try {
        // Unlike the TEF test, this one returns a result with text: a silent device shows its
        // Resposta as a warning, while an exception is shown as an error.
        const TRespostaTesteSat r = teste();
        if (r.Respondeu) {
            LogInfo(kArea, QStringLiteral("respondeu"));
            Mostrar(tdSucesso, titulo, QStringLiteral("O SAT/MF-e respondeu e está pronto."));
            return;
        }
        LogAviso(kArea, QStringLiteral("nao respondeu: ") + r.Resposta);
        Mostrar(tdAviso, titulo, QStringLiteral("O SAT/MF-e não respondeu.\n") + r.Resposta);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("testar o SAT"), DetalheDaExcecao(e));
        Mostrar(tdErro, titulo, QStringLiteral("Erro ao ligar o SAT/MF-e: ") + MensagemDaExcecao(e));
    }
}

// Removes another computer from the list and the database. It moves the page to this computer
// first, deletes the row, then rebuilds the list; a refusal or an error before that leaves the
// list complete.
void TfrmCentralComputador::ExcluirTerminal()
{
    const QString nome = TerminalEscolhido().trimmed();
    // Repeats the rules behind the button, so that this computer is not deleted even if the method
    // is reached another way.
    if (!FControlador || !FPodeMudar || nome.isEmpty() || EhEsteComputador(nome, FEste))
        return;
    const QString titulo = QStringLiteral("Excluir computador");
    const bool sim = FAmbiente.Confirmar
        && FAmbiente.Confirmar(titulo, QStringLiteral("Excluir \"") + nome
                                           + QStringLiteral("\" da lista? As opções dele se perdem; se ele entrar de novo "
                                                            "no sistema, volta com as de fábrica."));
    if (!sim)
        return;
    // Leaves the row before it is deleted. If the caller refuses the change, nothing is deleted
    // and the selection stays where it was.
    if (FTrocarTerminal && !FTrocarTerminal(FEste))
        return;
    // Searched again after the removal because positions move: in a list A, B, C where C is this
    // computer, deleting A takes it from 2 to 1.
    const auto indiceDoEste = [this] {
        for (int i = 0; i < FTerminais->Itens().size(); ++i)
            if (EhEsteComputador(FTerminais->Itens().at(i), FEste))
                return i;
        return -1;
    };
    SelecionarSemAvisar(indiceDoEste());
    FTerminalAtual = FTerminais->ItemIndex();
    try {
        LogPasso(kArea, QStringLiteral("excluir computador"), nome);
        FControlador->DadosCentral().ExcluirTerminal(nome);
        QStringList itens = FTerminais->Itens();
        itens.removeAll(nome);
        // Replacing the items may change the selection, and that must not be taken for a choice by
        // the user.
        FMudandoTerminal = true;
        FTerminais->SetItens(itens);
        FMudandoTerminal = false;
        SelecionarSemAvisar(indiceDoEste());
        FTerminalAtual = FTerminais->ItemIndex();
        LogInfo(kArea, nome + QStringLiteral(" saiu da lista"));
    } catch (const std::exception& e) {
        // The name stays in the list, but the selection is already on this computer.
        LogErro(kArea, QStringLiteral("excluir computador"), nome + QStringLiteral(": ") + DetalheDaExcecao(e));
        Mostrar(tdErro, titulo,
                QStringLiteral("Não foi possível excluir ") + nome + QStringLiteral(".\n") + MensagemDaExcecao(e));
    }
    AtualizarBotoes();
}

// Climbs from the picker button to the box that holds it and returns the edit inside. A null
// button, or one outside any box, gives null, and the callers then write nothing.
QWidget* TfrmCentralComputador::CampoDoBotao(QWidget* aBotao) const
{
    for (QWidget* w = aBotao ? aBotao->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* caixa = qobject_cast<TCaixaCampo*>(w))
            return caixa->Filho();
    return nullptr;
}

TOpcaoBS* TfrmCentralComputador::OpcaoDe(const QString& aFonte, const QString& aColuna) const
{
    for (TOpcaoBS* o : FOpcoes) {
        const QWidget* c = o->Controle();
        // For the text kinds the row's control is the box, while the source and column are bound
        // to the edit inside it.
        if (auto* caixa = qobject_cast<const TCaixaCampo*>(c))
            c = caixa->Filho();
        if (c && FonteDB(c) == aFonte && CampoDB(c) == aColuna)
            return o;
    }
    return nullptr;
}

void TfrmCentralComputador::EscolherPorta(QWidget* aBotao)
{
    const QStringList seriais = FAmbiente.PortasSeriais ? FAmbiente.PortasSeriais() : QStringList();
    const QStringList filas = FAmbiente.Impressoras ? FAmbiente.Impressoras() : QStringList();
    // Serial ports and printer queues are offered together, as the port field may name either.
    EscolherEntrada(aBotao, EntradasDePorta(seriais, filas));
}

void TfrmCentralComputador::EscolherImpressora(QWidget* aBotao)
{
    EscolherEntrada(aBotao, FAmbiente.Impressoras ? FAmbiente.Impressoras() : QStringList());
}

// Shared by the port and printer pickers: shows the entries in a menu under the button and writes
// the chosen one into the field beside it.
void TfrmCentralComputador::EscolherEntrada(QWidget* aBotao, const QStringList& aEntradas)
{
    if (aEntradas.isEmpty()) {
        Mostrar(tdAviso, QStringLiteral("Nada para listar"),
                QStringLiteral("Este computador não tem porta nem impressora para listar. Digite o caminho no campo."));
        return;
    }
    QWidget* campo = CampoDoBotao(aBotao);
    // The menu of the previous click is freed here, not after use, because the chosen action
    // belongs to the menu and its data is read below.
    delete FMenu;
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("mnEscolha"));
    for (const QString& e : aEntradas) {
        // A single "&" would mark a shortcut and vanish.
        QAction* a = FMenu->addAction(QString(e).replace(u'&', QStringLiteral("&&")));
        // The data keeps the plain text, since the caption has its "&" doubled: a queue named A&B
        // is captioned A&&B but stored as A&B.
        a->setData(e);
    }
    const QPoint onde = aBotao ? aBotao->mapToGlobal(QPoint(0, aBotao->height())) : QPoint();
    QAction* escolhida = FAmbiente.EscolherNoMenu ? FAmbiente.EscolherNoMenu(*FMenu, onde) : nullptr;
    if (escolhida && campo)
        GravarNoCampo(campo, escolhida->data().toString(), QStringLiteral("Configurações"));
}

// Puts the text into the dataset column behind the control, as typing would, and leaves it to be
// saved with the rest. Failures are shown as a warning and do not reach the caller.
void TfrmCentralComputador::GravarNoCampo(QWidget* aCampo, const QString& aTexto, const QString& aTituloFalha)
{
    try {
        db::ConsultaDados* q = FControlador ? FControlador->DadosCentral().ConsultaDoFonte(FonteDB(aCampo)) : nullptr;
        if (!q || !q->ativo())
            throw Exception(QStringLiteral("O campo não está ligado ao banco."));
        db::Campo& c = q->campo(CampoDB(aCampo));
        // Checked before the row enters edit mode, so a text too long for the column leaves the
        // row untouched.
        const QString recusa = RecusaDoTamanho(aTexto, c.tamanho());
        if (!recusa.isEmpty())
            throw Exception(recusa);
        if (!q->editando())
            q->editar();
        c.definir(QVariant(aTexto));
    } catch (const std::exception& e) {
        Mostrar(tdAviso, aTituloFalha, MensagemDaExcecao(e));
    }
}

void TfrmCentralComputador::EscolherDll(QWidget* aBotao)
{
    QWidget* campo = CampoDoBotao(aBotao);
    if (!campo || !FAmbiente.AbrirArquivo)
        return;
    QString atual;
    if (auto* e = qobject_cast<QLineEdit*>(campo))
        atual = e->text().trimmed();
    // Opens the dialog where the current library is: /opt/sat/libsat.so starts in /opt/sat, and an
    // empty field starts in the program's folder.
    const QString pasta = atual.isEmpty() ? PastaDoPrograma() : QFileInfo(atual).absolutePath();
    const QString arquivo = FAmbiente.AbrirArquivo(QStringLiteral("Escolha a biblioteca do SAT"),
                                                   QStringLiteral("Biblioteca do fabricante (*.so *.so.*)"), pasta);
    if (!arquivo.isEmpty())
        GravarNoCampo(campo, arquivo, QStringLiteral("SAT"));
}

} // namespace kalvo
