/*
 * Shows the options that belong to one computer in a dialog, lets the user search them and saves
 * every change together with F2. Montar opens the data, takes the page from a factory and has
 * LigarAssunto tie its data-aware controls to the queries; from then on an observer of those
 * queries keeps the pending-changes line current. Closing the window and switching computers both
 * pass through ConfirmarSaida, which can save, discard or stop the action. Keys and the mouse
 * wheel are caught by an event filter on the whole application, so the window must take it off
 * before it goes.
 */
#include "admin/telas/uJanelaCentralConfig.h"

#include "admin/telas/uPaginaConfig.h"
#include "admin/uConfiguracoesController.h"
#include "admin/uDmConfiguracoes.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uOpcaoBS.h"
#include "shell/theme/fields/uPilhaBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTime>
#include <QWheelEvent>

#include <algorithm>
#include <exception>
#include <vector>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Configuracao");
const QString kTitulo = QStringLiteral("Configurações");

// The texts are UTF-8 bytes that U turns into QString where they are shown, so accents depend on
// going through U and not through a Latin-1 conversion.
struct TAssunto {
    const char* titulo;
    const char* dica;
    TCorBS cor;
};

// The subjects of the list, in order; only "Este computador" has a page here.
const TAssunto kAssuntos[] = {
    {"Documentos fiscais", "Certificado, Sefaz e cada documento que a empresa emite", cbViolet},
    {"Tributação e SPED", "O imposto que o produto novo recebe, a Reforma e as obrigações", cbIndigo},
    {"Vendas e caixa", "As regras do caixa, do orçamento, da pré-venda, do delivery e da O.S.", cbSuccess},
    {"Financeiro", "Crediário, juros, boleto, PIX, cartão, cobrança e planos de contas", cbTeal},
    {"Estoque e produtos", "Estoque, estoque fiscal, etiquetas, etiqueta da balança e entrada por XML", cbInfo},
    {"Este computador", "O que é da máquina: impressoras, balança, TEF, SAT e a NFC-e do caixa", cbWarning},
    {"Sistema", "E-mail, WhatsApp, aparência, marca, atualização e o banco", cbSlate},
};
// Index into kAssuntos counted from 0, and also the row in FPilha until Montar deletes the others.
// Moving or inserting a subject above it means changing this number.
constexpr int kEsteComputador = 5;

QString U(const char* s) { return QString::fromUtf8(s); }

// The search starts at the parent, so w itself is never returned, and it stops before ate. A null
// w gives nullptr, which lets eventFilter pass the result of widgetAt unchecked.
template <typename T>
T* Ancestral(QWidget* w, const QWidget* ate = nullptr)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p && p != ate; p = p->parentWidget())
        if (auto* t = qobject_cast<T*>(p))
            return t;
    return nullptr;
}

// Where a row stands in its page, for sorting: the tab of every page control on the way down,
// then its place on its sheet.
QList<int> OrdemNaPagina(QWidget* linha, const QWidget* pagina)
{
    // The key is compared from left to right, so tabs decide before position. A row at y 40, x 0
    // on the second tab of an inner control, itself on the third tab of an outer one, starts as
    // {40, 0}, becomes {1, 40, 0} and ends as {2, 1, 40, 0}.
    QList<int> chave{linha->y(), linha->x()};
    for (QWidget* w = linha; w && w != pagina; w = w->parentWidget()) {
        // QTabWidget keeps its sheets inside an internal QStackedWidget, so a sheet is recognised
        // by its parent being a stack and its grandparent a tab widget.
        auto* pilha = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (auto* abas = pilha ? qobject_cast<QTabWidget*>(pilha->parentWidget()) : nullptr)
            chave.prepend(abas->indexOf(w));
    }
    return chave;
}

// Qt marks keys of the numeric pad with KeypadModifier; leaving it out of the test makes the pad's
// Enter count as a plain Enter.
bool Sem(const QKeyEvent* e) { return (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }

} // namespace

// One instance for the whole program, made on the first call. A binding left unset is skipped by
// GravarTudo.
TLigacoesCentralConfig& LigacoesCentralConfig()
{
    static TLigacoesCentralConfig l;
    return l;
}

// Zero and negative counts share the same text, one has its singular, and 3 gives "3 alterações
// por gravar (F2)".
QString TextoDasPendencias(int aQuantas)
{
    if (aQuantas <= 0)
        return QStringLiteral("Nenhuma alteração por gravar");
    if (aQuantas == 1)
        return QStringLiteral("1 alteração por gravar (F2)");
    return QString::number(aQuantas) + QStringLiteral(" alterações por gravar (F2)");
}

// 3 changes at 14:05 give "3 alterações gravadas às 14:05." Zero would take the plural form, but
// GravarTudo asks for this text only when something was written.
QString TextoDaGravacao(int aQuantas, const QTime& aHora)
{
    const QString hora = aHora.toString(QStringLiteral("HH:mm"));
    if (aQuantas == 1)
        return QStringLiteral("1 alteração gravada às ") + hora + QLatin1Char('.');
    return QString::number(aQuantas) + QStringLiteral(" alterações gravadas às ") + hora + QLatin1Char('.');
}

// A data change of any query refreshes the pending-changes line. It lets go of the queries
// itself, so that the order the window's parts are freed in does not matter.
class TJanelaCentralConfig::Observador : public db::ObservadorDados {
public:
    explicit Observador(TJanelaCentralConfig& j) : j_(j) {}
    // Each query still in the list is alive, because avisar removes those that were destroyed;
    // detaching here keeps the queries from notifying a dead observer.
    ~Observador()
    {
        for (auto* c : conjuntos_)
            c->deixarDeObservar(this);
    }
    void Observar(db::ConjuntoDados* c)
    {
        conjuntos_.push_back(c);
        c->observar(this);
    }
    void avisar(db::ConjuntoDados& c, const db::AvisoDados& aviso) override
    {
        using T = db::AvisoDados::Tipo;
        // A destroyed query must leave the list at once, or the destructor would call
        // deixarDeObservar on freed memory. The other notices handled here only recount the
        // pending changes.
        if (aviso.tipo == T::Destruido)
            conjuntos_.erase(std::remove(conjuntos_.begin(), conjuntos_.end(), &c), conjuntos_.end());
        else if (aviso.tipo == T::CampoAlterado || aviso.tipo == T::Estado || aviso.tipo == T::Recarregado)
            j_.AtualizarPendentes();
    }

private:
    TJanelaCentralConfig& j_;
    std::vector<db::ConjuntoDados*> conjuntos_;
};

TJanelaCentralConfig::TJanelaCentralConfig(QWidget* aOwner, TPodeAbrir aPode, const TFabricaPaginaConfig& aFabrica,
                                           std::unique_ptr<db::Conexao> aServidor)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FPode(std::move(aPode)), FServidor(std::move(aServidor))
{
    // The start is kept so that LogFim can be given it once the build ends; a build that throws
    // logs an error instead.
    const TInicioPasso inicio = LogInicio(kArea, QStringLiteral("montar a Central"));
    try {
        Montar(aFabrica);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("montar a Central"), MensagemDe(e));
        // The caller must learn that there is no window. As the constructor did not finish, the
        // destructor below does not run for it; the application's event filter is not left behind,
        // since Montar installs it as its last step.
        throw;
    }
    LogFim(kArea, QStringLiteral("montar a Central"), {}, inicio);
}

TJanelaCentralConfig::~TJanelaCentralConfig()
{
    // The filter goes first, so no key or wheel event reaches a window that is half taken apart.
    qApp->removeEventFilter(this);
    // Detached while the queries still exist; from here on, changes made while the page is freed
    // no longer trigger a recount.
    FObservador.reset();
    // The page's controls hold links into the queries: they go first.
    delete FComputador;
    FComputador = nullptr;
    // The controller was built over *FDados, so it goes before it. FServidor, which FDados may be
    // using, is a member and outlives this body.
    FControlador.reset();
    FDados.reset();
}

void TJanelaCentralConfig::MontarTela()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorPagina);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(FonteDoTema(13));
    setFixedSize(1280, 690);

    FCabecalho = CriarCabecalho(this, kTitulo,
                                QStringLiteral("Tudo o que muda o comportamento do sistema, num lugar só: escolha o "
                                               "assunto à esquerda e grave com o F2."));
    FBusca = new QLineEdit;
    FBusca->setObjectName(QStringLiteral("edBusca"));
    FBusca->setPlaceholderText(QStringLiteral("Buscar configuração  (Ctrl+F)"));
    FBusca->setFrame(false); // the box draws the border
    auto* lupa = new TBotaoIcone;
    lupa->setObjectName(QStringLiteral("btBuscar"));
    lupa->SetGlifoAlt(QStringLiteral("?"));
    lupa->SetHint(QStringLiteral("Enter vai para a próxima opção encontrada"));
    lupa->SetShowHint(true);
    auto* caixa = new TCaixaCampo(FCabecalho);
    caixa->setObjectName(QStringLiteral("cxBusca"));
    caixa->Hospedar(FBusca);
    caixa->PorAcessorio(lupa, 28);
    // Depends on the fixed size set above: 1280 - 360 puts the box at x 920. Called before
    // setFixedSize, width() would still be the widget's initial width.
    caixa->PorCorpoEm(width() - 360, 14, 320);
    connect(FBusca, &QLineEdit::textChanged, this, [this](const QString& t) { Buscar(t); });
    connect(FBusca, &QLineEdit::returnPressed, this, [this] { ProximaAchada(); });
    connect(lupa, &TControleBS::OnClick, this, [this] { ProximaAchada(); });

    auto* rodape = new TRodapeBS(this);
    rodape->setObjectName(QStringLiteral("pnRodape"));
    FBotaoGravar = new TBotaoBS(rodape);
    FBotaoGravar->setObjectName(QStringLiteral("btGravar"));
    FBotaoGravar->SetCor(cbPrimary);
    FBotaoGravar->SetLado(ldEsquerda);
    FBotaoGravar->SetLarguraAutomatica(true);
    FBotaoGravar->SetCaption(QStringLiteral("F2 · Gravar"));
    FBotaoGravar->SetHint(QStringLiteral("Grava de uma vez tudo o que foi alterado, em todos os assuntos"));
    FBotaoGravar->SetShowHint(true);
    FBotaoSair = new TBotaoBS(rodape);
    FBotaoSair->setObjectName(QStringLiteral("btSair"));
    FBotaoSair->SetCor(cbSecondary);
    FBotaoSair->SetLado(ldDireita);
    FBotaoSair->SetLarguraAutomatica(true);
    FBotaoSair->SetCaption(QStringLiteral("ESC · Sair"));
    FBotaoSair->SetHint(QStringLiteral("Fecha a Central; o que não foi gravado é perguntado antes"));
    FBotaoSair->SetShowHint(true);
    connect(FBotaoGravar, &TControleBS::OnClick, this, [this] { GravarTudo(); });
    // The button takes the same road as ESC, so unsaved changes are asked about there too.
    connect(FBotaoSair, &TControleBS::OnClick, this, [this] { reject(); });

    auto* esquerda = new QWidget(this);
    esquerda->setObjectName(QStringLiteral("pnAssuntos"));
    esquerda->resize(280, 400);
    DefinirAlinhamento(esquerda, alLeft);
    DefinirMargens(esquerda, QMargins(16, 12, 0, 12));
    FPendentes = new QLabel(esquerda);
    FPendentes->setObjectName(QStringLiteral("lbPendentes"));
    FPendentes->setWordWrap(true);
    FPendentes->resize(280, 40);
    DefinirAlinhamento(FPendentes, alBottom);
    FPilha = new TPilhaBS(esquerda);
    FPilha->setObjectName(QStringLiteral("pilhaAssuntos"));
    FPilha->SetCabecalho(QStringLiteral("Assuntos"));
    DefinirAlinhamento(FPilha, alClient);
    for (const auto& a : kAssuntos)
        FPilha->Itens().Add(U(a.titulo), U(a.dica), a.cor);
    // Connected after the list is filled, so that nothing signalled while filling can reach
    // MostrarAssunto before FArea exists.
    connect(FPilha, &TPilhaBS::OnTrocar, this, [this] { MostrarAssunto(); });

    FArea = new QWidget(this);
    FArea->setObjectName(QStringLiteral("pnPagina"));
    DefinirAlinhamento(FArea, alClient);
    DefinirMargens(FArea, QMargins(12, 12, 16, 12));
}

void TJanelaCentralConfig::Montar(const TFabricaPaginaConfig& aFabrica)
{
    FSoEsteComputador = true;
    // One empty slot per subject; QPointer turns null by itself when its page is deleted, and
    // MostrarAssunto skips null slots.
    for (int i = 0; i < int(std::size(kAssuntos)); ++i)
        FAssuntos << QPointer<TPaginaConfig>();
    MontarTela();
    // With a connection handed to the constructor the data module works on that one; otherwise it
    // uses its default. Without the global Dados, the company opened is 0.
    FDados = FServidor ? std::make_unique<TDmConfiguracoes>(*FServidor) : std::make_unique<TDmConfiguracoes>();
    FDados->Abrir(Dados ? Dados->idEmpresa : 0);
    FControlador = std::make_unique<TConfiguracoesController>(*FDados);

    // This computer's row is opened before the page is linked, because LigarAssunto checks each
    // column against the query.
    FDados->AbrirTerminal(TDados::Getcomputer());
    FComputador = aFabrica ? aFabrica(FArea) : nullptr;
    // The exception goes through the constructor, which logs it and passes it on, so a missing
    // page means no window at all, not an empty one.
    if (!FComputador)
        throw Exception(QStringLiteral("A página deste computador não faz parte desta instalação."));
    FComputador->setParent(FArea);
    DefinirAlinhamento(FComputador, alClient);
    FComputador->hide();
    FAssuntos[0] = FComputador; // the this-computer form keeps a single slot

    LigarAssunto(FComputador);
    // Runs after the controls are linked. The page does not switch computers by itself: it gets a
    // callback to TrocarComputador, whose False tells it that the switch did not happen.
    FComputador->Preparar(*FControlador, [this](const QString& n) { return TrocarComputador(n); },
                          FDados->NomesDosTerminais(), TDados::Getcomputer());
    FComputador->AplicarPermissao([this](const QString& m) { return PodeAbrir(m); });

    // Only this computer's subject stays.
    for (int i = FPilha->Itens().Count() - 1; i >= 0; --i)
        if (i != kEsteComputador)
            FPilha->Itens().Delete(i);
    // Deleting from the last row to the first kept the lower indexes valid during the loop. What
    // was row 5 is now row 0, which is why MostrarAssunto, ContarOpcoes and MostrarOpcao all use
    // 0.
    FPilha->ItensMudaram();
    const QString titulo = U(kAssuntos[kEsteComputador].titulo);
    setWindowTitle(titulo);
    FCabecalho->SetTitulo(titulo);
    FCabecalho->SetSubtitulo(QStringLiteral("O que é desta máquina: impressoras, balança, TEF, SAT e a NFC-e do "
                                            "caixa. Grave com o F2."));

    // Taken only after the page is linked and prepared, and before the first count of pending
    // changes below.
    FControlador->TirarRetrato();
    AplicarTema(this);
    ContarOpcoes();
    AtualizarPendentes();
    MostrarAssunto();
    // Last on purpose: the handlers use FBusca, FControlador and the page, which all exist by now.
    qApp->installEventFilter(this);
}

void TJanelaCentralConfig::LigarAssunto(TPaginaConfig* aPagina)
{
    const QString pagina = aPagina->objectName().isEmpty() ? QString::fromLatin1(aPagina->metaObject()->className())
                                                           : aPagina->objectName();
    for (QWidget* w : aPagina->findChildren<QWidget*>()) {
        if (!EhControleDB(w))
            continue;
        // A control is usable only when its source name leads to a query, it names a column and
        // the query has that column. Failing one of these, it is logged, unlinked and disabled,
        // and the loop goes on with the others.
        const QString fonte = FonteDB(w);
        const QString campo = CampoDB(w);
        db::ConsultaDados* q = FDados->ConsultaDoFonte(fonte);
        TOpcaoBS* linha = qobject_cast<TOpcaoBS*>(w->parentWidget()) ? qobject_cast<TOpcaoBS*>(w->parentWidget())
                                                                       : Ancestral<TOpcaoBS>(w, aPagina);
        if (!q || campo.isEmpty() || !q->acharCampo(campo)) {
            // A database not yet migrated: the option stays on screen, out of reach.
            LogAviso(kArea, QStringLiteral("coluna ausente"),
                     pagina + QStringLiteral(": ") + fonte + QLatin1Char('.') + campo);
            LigarControleDB(w, nullptr);
            if (linha) {
                linha->setEnabled(false);
                linha->SetDica(QStringLiteral("Indisponível: o banco ainda não tem esta opção. Entre no sistema de "
                                              "novo para a atualização do banco terminar."));
            } else {
                w->setEnabled(false);
            }
            continue;
        }
        const QString tabela = FDados->TabelaDe(q);
        // Messages about a column can then use the title the user sees on the row; a control
        // outside a row, or in one without a title, falls back to the column name.
        FControlador->RegistrarRotulo(tabela, campo, linha && !linha->Titulo().isEmpty() ? linha->Titulo() : campo);
        // Keys are stored in upper case: table Vendas_Terminais with column Porta is kept as
        // VENDAS_TERMINAIS.PORTA. Controls that were disabled above never get here.
        FControles.insert((tabela + QLatin1Char('.') + campo).toUpper(), w);
        LigarControleDB(w, q);
        // The click ends before the row takes the value.
        if (auto* marca = qobject_cast<QCheckBox*>(w))
            connect(marca, &QCheckBox::clicked, this, [this] {
                // clicked comes from the user and not from setChecked, so loading a row does not
                // trigger this. The queued call runs when control is back in the event loop, and
                // is dropped if the window is gone by then.
                QMetaObject::invokeMethod(this, [this] { LevarCaixas(); }, Qt::QueuedConnection);
            });
    }
    // Created after the loop, so linking the controls causes no recounts through it.
    FObservador = std::make_unique<Observador>(*this);
    for (auto* q : FDados->Consultas())
        FObservador->Observar(q);
    // findChildren follows the tree of objects, not the screen. Sorting by tab and position makes
    // Enter in the search box walk the matches in reading order; the stable sort keeps rows with
    // equal keys in their found order.
    FOpcoes = aPagina->findChildren<TOpcaoBS*>();
    std::stable_sort(FOpcoes.begin(), FOpcoes.end(), [aPagina](TOpcaoBS* a, TOpcaoBS* b) {
        return OrdemNaPagina(a, aPagina) < OrdemNaPagina(b, aPagina);
    });
}

// Pushes the clicked box into its column so that the pending count sees it without waiting for the
// focus to leave. A failure here is only logged, and the line is refreshed either way.
void TJanelaCentralConfig::LevarCaixas()
{
    try {
        FDados->ConsolidarEdicao();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("levar a caixa para a coluna"), MensagemDe(e));
    }
    AtualizarPendentes();
}

void TJanelaCentralConfig::AtualizarPendentes()
{
    // Both are checked because query notices can arrive at moments when one of them is not there.
    if (FPendentes && FControlador)
        FPendentes->setText(TextoDasPendencias(int(FControlador->Alteracoes().size())));
}

void TJanelaCentralConfig::MostrarAssunto()
{
    // The list holds only this computer's subject: its row shows the page.
    for (const auto& p : FAssuntos)
        if (p)
            p->setVisible(p == FComputador && FPilha->Indice() == 0);
    // Visibility has just changed, so the area is laid out again for the page to take its room.
    AlinharControles(FArea);
}

// The number beside the subject has two meanings: with fewer than 2 characters typed it is the
// total of options, otherwise the matches. With 60 options and 4 matches for "nf" it shows 4, and
// 60 again once the box is cleared.
void TJanelaCentralConfig::ContarOpcoes()
{
    const bool curta = FBusca->text().trimmed().size() < 2;
    if (FPilha->Itens().Count() > 0)
        FPilha->Itens()[0].SetDetalhe(QString::number(curta ? FOpcoes.size() : FAchadas.size()));
}

// Runs on every change of the text and starts over each time. A text below 2 characters matches
// nothing, which also clears the old highlights.
void TJanelaCentralConfig::Buscar(const QString& aTexto)
{
    const QString t = aTexto.trimmed();
    FAchadas.clear();
    FAchada = -1;
    for (TOpcaoBS* o : FOpcoes) {
        // isHidden is true only for a row hidden explicitly, so options on a tab that is not in
        // front are still found; isVisible would lose them.
        const bool casa = t.size() >= 2 && !o->isHidden() && o->Casa(t);
        o->SetDestacada(casa);
        if (casa)
            FAchadas << o;
    }
    ContarOpcoes();
}

void TJanelaCentralConfig::ProximaAchada()
{
    if (FAchadas.isEmpty())
        return;
    // FAchada is -1 after each search, so the first Enter goes to match 0; with 3 matches the
    // sequence is 0, 1, 2, 0. The empty check above also keeps the division from being by zero.
    FAchada = (FAchada + 1) % int(FAchadas.size());
    MostrarOpcao(FAchadas.at(FAchada));
}

void TJanelaCentralConfig::MostrarOpcao(QWidget* aControle)
{
    if (!aControle)
        return;
    FPilha->SetIndice(0);
    MostrarAssunto();
    // Every tab sheet on the way up, outermost last, is brought to the front.
    for (QWidget* w = aControle; w && w != FArea; w = w->parentWidget()) {
        auto* pilha = qobject_cast<QStackedWidget*>(w->parentWidget());
        auto* abas = pilha ? qobject_cast<QTabWidget*>(pilha->parentWidget()) : nullptr;
        if (!abas)
            continue;
        const int i = abas->indexOf(w);
        // The strip of tabs is a separate control tied to the page control, so its index is set
        // along with the current sheet to keep the two in step.
        for (TAbasBS* cabeca : findChildren<TAbasBS*>())
            if (cabeca->PageControl() == abas)
                cabeca->SetIndice(i);
        abas->setCurrentIndex(i);
    }
    if (auto* rolagem = Ancestral<QScrollArea>(aControle))
        rolagem->ensureWidgetVisible(aControle);
}

// Takes a key in the form LigarAssunto stores. An unknown key does nothing. The whole row is
// brought into view first, so that the tab is in front before the field gets the focus; a disabled
// field is shown but not focused.
void TJanelaCentralConfig::FocarCampo(const QString& aChave)
{
    QWidget* c = ControleDoCampo(aChave);
    if (!c)
        return;
    TOpcaoBS* linha = Ancestral<TOpcaoBS>(c);
    MostrarOpcao(linha ? static_cast<QWidget*>(linha) : c);
    if (c->isEnabled() && c->focusPolicy() != Qt::NoFocus)
        c->setFocus(Qt::OtherFocusReason);
}

// Without a permission function each menu is allowed.
bool TJanelaCentralConfig::PodeAbrir(const QString& aMenu) const { return FPode ? FPode(aMenu) : true; }

bool TJanelaCentralConfig::GravarTudo()
{
    QString problema;
    const auto perguntar = [](const QString& titulo, const QString& texto) { return Confirmar(titulo, texto); };
    // Conferir can ask the user through the callback and refuse without a text. In that case no
    // warning is shown and the focus just moves to the field.
    if (!FControlador->Conferir(perguntar, problema)) {
        if (!problema.isEmpty())
            MostrarAviso(QStringLiteral("Confira antes de gravar"), problema);
        FocarCampo(FControlador->FocoProblema());
        return false;
    }
    int gravadas = 0;
    try {
        // On an exception the window stays open with False returned, which also stops an exit or a
        // computer switch that asked for the save.
        gravadas = FControlador->Gravar();
    } catch (const std::exception& e) {
        const QString msg = MensagemDe(e);
        LogErro(kArea, QStringLiteral("gravar pela tela"), msg);
        MostrarErro(kTitulo, QStringLiteral("Nada foi gravado. Corrija o que a mensagem aponta e grave de novo."),
                    {.detalhes = TextoEmLinhas(msg)});
        AtualizarPendentes();
        return false;
    }
    if (gravadas > 0) {
        FGravou = true;
        // The copy role may have changed.
        if (const auto& iniciar = LigacoesCentralConfig().IniciarMarvestoPeloPapel; iniciar && Dados)
            iniciar(Dados->Conexao(), TDados::Getcomputer());
    }
    AtualizarPendentes();
    // Must come after AtualizarPendentes, which writes to the same label and would replace the
    // confirmation. The next data change puts the pending count back.
    if (gravadas > 0)
        FPendentes->setText(TextoDaGravacao(gravadas, QTime::currentTime()));
    return true;
}

// True means the action may go on. aAcao completes the question, so it must be an infinitive such
// as "sair", giving "O que fazer antes de sair?".
bool TJanelaCentralConfig::ConfirmarSaida(const QString& aAcao)
{
    try {
        // The edit in progress is pushed into its column first, or a value just typed would be
        // missing from TemAlteracao and lost without a question. A value that is refused keeps the
        // user here.
        FControlador->ConsolidarEdicao();
    } catch (const std::exception& e) {
        MostrarAviso(QStringLiteral("Confira o campo"), MensagemDe(e));
        return false;
    }
    if (!FControlador->TemAlteracao())
        return true;
    const int r = Escolher(QStringLiteral("Alterações não gravadas"),
                           QStringLiteral("Há configurações alteradas que ainda não foram gravadas. O que fazer antes de ")
                               + aAcao + QLatin1Char('?'),
                           {QStringLiteral("Gravar"), QStringLiteral("Descartar"), QStringLiteral("Voltar")},
                           {.padrao = 0});
    // The exit depends on the save: if GravarTudo fails, the action is cancelled. Any answer other
    // than save or discard also stays.
    if (r == 0)
        return GravarTudo();
    if (r == 1) {
        FControlador->Descartar();
        LogInfo(kArea, QStringLiteral("descartou"), QStringLiteral("antes de ") + aAcao);
        AtualizarPendentes();
        return true;
    }
    return false;
}

bool TJanelaCentralConfig::TrocarComputador(const QString& aNome)
{
    bool trocou = false;
    if (ConfirmarSaida(QStringLiteral("trocar de computador"))) {
        // Read before AbrirTerminal, as it is the way back if the new computer fails to open.
        const QString anterior = FDados->NomeTerminal();
        try {
            FDados->AbrirTerminal(aNome);
            FControlador->TirarRetrato();
            trocou = true;
        } catch (const std::exception& e) {
            const QString msg = MensagemDe(e);
            LogErro(kArea, QStringLiteral("trocar de computador"), msg);
            try {
                // Reopens the previous computer so that the page is not left on a failed load. If
                // this fails as well it is only logged, and the user sees the first error.
                FDados->AbrirTerminal(anterior);
                FControlador->TirarRetrato();
            } catch (const std::exception& e2) {
                LogErro(kArea, QStringLiteral("trocar de computador"), MensagemDe(e2));
            }
            MostrarErro(kTitulo, QStringLiteral("Não foi possível abrir as opções do computador ") + aNome + QLatin1Char('.'),
                        {.detalhes = TextoEmLinhas(msg)});
        }
    }
    AtualizarPendentes();
    return trocou;
}

// QDialog sends the title bar's close button through reject too, and ignores the close while the
// dialog remains visible, so this one check covers the button, ESC and the X.
void TJanelaCentralConfig::reject()
{
    if (ConfirmarSaida(QStringLiteral("sair")))
        QDialog::reject();
}

bool TJanelaCentralConfig::Tecla(QObject* alvo, QKeyEvent* e)
{
    const int k = e->key();
    if (k == Qt::Key_F2 && Sem(e)) {
        GravarTudo();
        return true;
    }
    if (k == Qt::Key_F && e->modifiers() == Qt::ControlModifier) {
        FBusca->setFocus(Qt::ShortcutFocusReason);
        FBusca->selectAll();
        return true;
    }
    if (k == Qt::Key_Escape && Sem(e)) {
        // The first ESC in a filled search box only empties it, which through textChanged removes
        // the highlights; the next one leaves the window.
        if (FBusca->hasFocus() && !FBusca->text().isEmpty())
            FBusca->clear();
        else
            reject();
        return true;
    }
    // Enter moves to the next field instead of reaching the dialog. The search box is left out
    // because its Enter goes to the next match.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && Sem(e) && alvo != FBusca
        && (qobject_cast<QLineEdit*>(alvo) || qobject_cast<QCheckBox*>(alvo))) {
        focusNextChild();
        return true;
    }
    return false;
}

bool TJanelaCentralConfig::eventFilter(QObject* alvo, QEvent* e)
{
    // The filter sees the events of the entire application; those for other windows, such as a
    // message box opened from here, pass untouched.
    auto* w = qobject_cast<QWidget*>(alvo);
    if (!w || w->window() != this)
        return QDialog::eventFilter(alvo, e);
    if (e->type() == QEvent::KeyPress)
        return Tecla(alvo, static_cast<QKeyEvent*>(e)) || QDialog::eventFilter(alvo, e);
    if (e->type() == QEvent::Wheel) {
        auto* roda = static_cast<QWheelEvent*>(e);
        // The wheel goes to the scroll area under the pointer, and the event is consumed, so a
        // field being hovered does not change its value. One common notch is 120 units, 120 / 3 =
        // 40 steps of the bar; turning away from the user is positive and scrolls up.
        QWidget* sob = QApplication::widgetAt(roda->globalPosition().toPoint());
        auto* rolagem = qobject_cast<QScrollArea*>(sob) ? qobject_cast<QScrollArea*>(sob) : Ancestral<QScrollArea>(sob);
        if (rolagem && rolagem->window() == this) {
            QScrollBar* barra = rolagem->verticalScrollBar();
            barra->setValue(barra->value() - roda->angleDelta().y() / 3);
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

} // namespace kalvo
