/*
 * Builds and runs the modal dialog that turns the user's choices into a TEntradaGrade for
 * TGradeAutomatica. The constructor makes the cards, then the footer, fills the button arrays and
 * only then applies the first type and mode. After that a change of field or option leads to
 * AtualizarPrevia, which reads the screen through Entrada, asks the free function of the same name
 * for a TPreviaGrade and shows it, also enabling or disabling btnGerar. GerarClick reads the
 * screen anew, and the dialog is accepted only if the generator returns true.
 */
#include "catalogue/telas/cadastro/ugradeauto.h"

#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uGradeAutomatica.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kalvo {

namespace {

// The literals hold accented Portuguese text, so they are decoded as UTF-8 explicitly.
QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// Indexed by the mode's tag: 0 is Agrupado, 1 is Individual. The same text serves as the button's
// tooltip and, once chosen, as the line in lblDicaModo.
const char* const kDicaModo[] = {
    "Os tamanhos entram na grade DESTE produto. No Kalvo o operador escolhe o tamanho na hora da venda.",
    "Cada tamanho vira um produto separado, com código de barras próprio e saldo próprio.",
};

QLabel* RotuloGrade(const QString& texto, QWidget* pai, bool negrito = false)
{
    auto* l = new QLabel(texto, pai);
    l->setWordWrap(true);
    if (negrito) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// A label over its field, at a grid's place.
void CampoComRotulo(QGridLayout* l, int linha, int coluna, const char* rotulo, QLineEdit* e)
{
    // Takes two grid rows, linha for the label and linha + 1 for the field, so the next free row
    // is linha + 2. The label gets the field's parent, which is why the field must already have
    // one.
    l->addWidget(RotuloGrade(S(rotulo), e->parentWidget()), linha, coluna);
    l->addWidget(e, linha + 1, coluna);
}

TPainelBS* Cartao(QWidget* pai)
{
    auto* c = new TPainelBS(pai);
    c->SetCartao(true);
    c->SetCorFundo(Qt::white);
    return c;
}

// Expects 0xRRGGBB with no alpha byte. The zero padding keeps six digits: 0x8000 becomes #008000,
// while without it the style sheet would get #8000, another colour.
void PintarTexto(QLabel* l, unsigned rgb)
{
    l->setStyleSheet(QStringLiteral("color: #%1;").arg(rgb, 6, 16, QLatin1Char('0')));
}

} // namespace

// The order matters: the boxes are wired first, the footer comes after the cards because
// AtualizarPrevia takes btnGerar as a sign that the fields exist, and the first clicks come after
// both.
Tfrmgradeauto::Tfrmgradeauto(TCadastroProduto& cadastro, QWidget* pai)
    : QDialog(pai), FCadastro(cadastro), FGerador(std::make_unique<TGradeAutomatica>(cadastro))
{
    // FormCreate
    setObjectName(QStringLiteral("frmgradeauto"));
    setWindowTitle(S("Gerar Grade Automática"));
    setFixedSize(880, 563);
    LigarCaixas();
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // The header places itself at the top; the body starts below it.
    FCabecalho = CriarCabecalho(this, S("Gerar Grade Automática"),
                                S("Cria de uma vez todos os tamanhos deste produto. Escolha como os tamanhos são "
                                  "formados e se cada um vira um produto separado."));
    FCabecalho->setObjectName(QStringLiteral("pnCabecalho"));
    // The header is not in the layout, so the top margin reserves its height; with a margin of 0
    // the body would start underneath it.
    raiz->setContentsMargins(0, FCabecalho->height(), 0, 0);

    auto* corpo = new QWidget(this);
    auto* g = new QGridLayout(corpo);
    g->setContentsMargins(16, 10, 16, 10);
    g->setHorizontalSpacing(16);
    g->setVerticalSpacing(8);
    raiz->addWidget(corpo, 1);
    g->addWidget(MontarProduto(corpo), 0, 0, 1, 2);
    g->addWidget(MontarTamanhos(corpo), 1, 0);
    g->addWidget(MontarModo(corpo), 1, 1);
    g->addWidget(MontarPrevia(corpo), 2, 0, 1, 2);
    // The middle row, with the sizes and the mode, takes the spare height; the product and preview
    // cards keep their own.
    g->setRowStretch(1, 1);
    MontarRodape(raiz);

    // TipoClick and ModoClick index these arrays by tag, so they must be filled before the two
    // calls below.
    FBtTipo[0] = btnTipo0;
    FBtTipo[1] = btnTipo1;
    FBtModo[0] = btnModo0;
    FBtModo[1] = btnModo1;
    // Sets the button tones, the visible page and the mode's hint through the same path as a
    // user's click, so the first state can't differ from a later one.
    TipoClick(0);
    ModoClick(0);
    AplicarTema(this);
    FFundo = EscurecerFundo(pai);
    LogPasso(QStringLiteral("Produtos"), QStringLiteral("abrindo a geracao automatica de grade"));
}

// The generator speaks to the user through these callbacks, which keeps the dialogs out of it.
// They need to be in place before Gerar can run.
void Tfrmgradeauto::LigarCaixas()
{
    TCaixasGradeAutomatica& c = FGerador->caixas;
    c.aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    c.erro = [](const QString& t, const QString& x) { MostrarErro(t, x); };
    c.pronto = [](const QString& t, const QString& x) { MostrarSucesso(t, x); };
    // The generator passes the "no" caption before the "yes" one; the named fields keep the two
    // from being swapped.
    c.confirmar = [](const QString& t, const QString& x, const QString& nao, const QString& sim) {
        return Confirmar(t, x, {.sim = sim, .nao = nao});
    };
}

// Makes one button of a pair. The handler is a member pointer called with the tag, so both buttons
// of a pair share TipoClick or ModoClick and differ only in the number they send.
TBotaoBS* Tfrmgradeauto::Opcao(QWidget* pai, const char* nome, const char* texto, const char* dica, int tag,
                               void (Tfrmgradeauto::*clique)(int))
{
    auto* b = new TBotaoBS(pai);
    b->setObjectName(QLatin1String(nome));
    b->SetCaption(S(texto));
    b->setToolTip(S(dica));
    b->SetCor(cbPrimary);
    b->setFixedHeight(34);
    connect(b, &TBotaoBS::OnClick, this, [this, tag, clique] { (this->*clique)(tag); });
    return b;
}

QLineEdit* Tfrmgradeauto::Edit(QWidget* pai, const char* nome, const char* texto, bool soDigito)
{
    auto* e = new QLineEdit(S(texto), pai);
    e->setObjectName(QLatin1String(nome));
    e->setFixedHeight(30);
    // Only digits get in; an empty field is still allowed while typing.
    if (soDigito)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    // Connected after the initial text is set, so building the field triggers no preview.
    // textChanged also fires on setText, which is how the colour loaded by FormShow reaches the
    // preview.
    connect(e, &QLineEdit::textChanged, this, &Tfrmgradeauto::CampoMudou);
    return e;
}

// The product card.
QWidget* Tfrmgradeauto::MontarProduto(QWidget* corpo)
{
    TPainelBS* prod = Cartao(corpo);
    auto* hp = new QHBoxLayout(prod);
    hp->setContentsMargins(12, 8, 12, 8);
    hp->addWidget(RotuloGrade(S("Produto"), prod));
    lblProduto = RotuloGrade(QString(), prod, true);
    lblProduto->setObjectName(QStringLiteral("lblProduto"));
    hp->addWidget(lblProduto, 1);
    hp->addWidget(RotuloGrade(S("Código"), prod));
    lblCodigo = RotuloGrade(QString(), prod, true);
    lblCodigo->setObjectName(QStringLiteral("lblCodigo"));
    // The code stays on one line with at least 60 pixels; the product name has the stretch and
    // wraps instead.
    lblCodigo->setWordWrap(false);
    lblCodigo->setMinimumWidth(60);
    hp->addWidget(lblCodigo);
    return prod;
}

// How the sizes are formed.
QWidget* Tfrmgradeauto::MontarTamanhos(QWidget* corpo)
{
    TPainelBS* tam = Cartao(corpo);
    auto* vt = new QVBoxLayout(tam);
    vt->setContentsMargins(12, 8, 12, 8);
    vt->addWidget(RotuloGrade(S("Como os tamanhos são formados"), tam, true));
    auto* ht = new QHBoxLayout;
    btnTipo0 = Opcao(tam, "btnTipo0", "Número (calçado)", "Gera a faixa de números que você informar, de um em um.", 0,
                     &Tfrmgradeauto::TipoClick);
    btnTipo1 = Opcao(tam, "btnTipo1", "Roupa (P, M, G)", "Gera exatamente os tamanhos que você escrever na lista.", 1,
                     &Tfrmgradeauto::TipoClick);
    ht->addWidget(btnTipo0);
    ht->addWidget(btnTipo1);
    vt->addLayout(ht);
    FPilhaTipo = new QStackedWidget(tam);
    auto* numeros = new QWidget(FPilhaTipo);
    auto* gn = new QGridLayout(numeros);
    gn->setContentsMargins(0, 0, 0, 0);
    // The starting range of 28 to 39 spans 12 whole numbers. The fields hold text, and Entrada
    // passes it on unconverted.
    edTamInicial = Edit(numeros, "edTamInicial", "28", true);
    edTamFinal = Edit(numeros, "edTamFinal", "39", true);
    // A typed range of millions of sizes would hang the preview on every key.
    edTamInicial->setMaxLength(4);
    // With four digits the widest range is 0 to 9999, or 10,000 numbers.
    edTamFinal->setMaxLength(4);
    CampoComRotulo(gn, 0, 0, "Do tamanho", edTamInicial);
    CampoComRotulo(gn, 0, 1, "Até o tamanho", edTamFinal);
    cbDupla = new QComboBox(numeros);
    cbDupla->setObjectName(QStringLiteral("cbDupla"));
    // The order counts: Entrada takes index 1, "Sim", as double numbering.
    cbDupla->addItems({S("Não"), S("Sim")});
    cbDupla->setCurrentIndex(0);
    cbDupla->setToolTip(S("Sim gera 28/29, 29/30... em vez de 28, 29, 30"));
    cbDupla->setFixedHeight(30);
    // Connected after the items and the index are set, so filling the box does not call
    // CampoMudou.
    connect(cbDupla, &QComboBox::currentIndexChanged, this, &Tfrmgradeauto::CampoMudou);
    gn->addWidget(RotuloGrade(S("Numeração dupla"), numeros), 0, 2);
    gn->addWidget(cbDupla, 1, 2);
    auto* lista = new QWidget(FPilhaTipo);
    auto* gl = new QGridLayout(lista);
    gl->setContentsMargins(0, 0, 0, 0);
    edTamLista = Edit(lista, "edTamLista", "PP,P,M,G,GG,XG", false);
    CampoComRotulo(gl, 0, 0, "Tamanhos (separe por vírgula)", edTamLista);
    // Row 2 is empty and takes the free height, which holds the label and the field at the top of
    // the page.
    gl->setRowStretch(2, 1);
    gn->setRowStretch(2, 1);
    // The pages must be added in the order of the tags, numbers as 0 and list as 1, because
    // TipoClick uses the tag as the page index.
    FPilhaTipo->addWidget(numeros);
    FPilhaTipo->addWidget(lista);
    vt->addWidget(FPilhaTipo);
    return tam;
}

// Colour, balance and how they are stored.
QWidget* Tfrmgradeauto::MontarModo(QWidget* corpo)
{
    TPainelBS* modo = Cartao(corpo);
    auto* gm = new QGridLayout(modo);
    gm->setContentsMargins(12, 8, 12, 8);
    edCor = Edit(modo, "edCor", "", false);
    // textEdited fires for typing but not for setText, so changing the text here does not call
    // this handler again. setText moves the cursor to the end, hence the saved position: typing
    // "u" into "AZL" before the L gives "AZuL" with the cursor at 3, then "AZUL" with the cursor
    // put back at 3 instead of 4.
    connect(edCor, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = edCor->cursorPosition();
        edCor->setText(t.toUpper());
        edCor->setCursorPosition(pos);
    });
    // The validator lets the field be emptied, so the balance may reach Entrada as an empty
    // string.
    edSaldo = Edit(modo, "edSaldo", "12", true);
    CampoComRotulo(gm, 0, 0, "Cor", edCor);
    CampoComRotulo(gm, 0, 1, "Saldo em cada tamanho", edSaldo);
    btnModo0 = Opcao(modo, "btnModo0", "Agrupado", kDicaModo[0], 0, &Tfrmgradeauto::ModoClick);
    btnModo1 = Opcao(modo, "btnModo1", "Individual", kDicaModo[1], 1, &Tfrmgradeauto::ModoClick);
    gm->addWidget(btnModo0, 2, 0);
    gm->addWidget(btnModo1, 2, 1);
    lblDicaModo = RotuloGrade(QString(), modo);
    lblDicaModo->setObjectName(QStringLiteral("lblDicaModo"));
    gm->addWidget(lblDicaModo, 3, 0, 1, 2);
    gm->setRowStretch(4, 1);
    return modo;
}

// The preview.
QWidget* Tfrmgradeauto::MontarPrevia(QWidget* corpo)
{
    TPainelBS* previa = Cartao(corpo);
    auto* vp = new QVBoxLayout(previa);
    vp->setContentsMargins(12, 8, 12, 8);
    lblPreviaTitulo = RotuloGrade(QString(), previa);
    lblPreviaTitulo->setObjectName(QStringLiteral("lblPreviaTitulo"));
    lblPreviaPrincipal = RotuloGrade(QString(), previa, true);
    lblPreviaPrincipal->setObjectName(QStringLiteral("lblPreviaPrincipal"));
    // Starts from the label's own font, so the bold set by RotuloGrade is kept while the size
    // grows by 30 percent.
    QFont fp = lblPreviaPrincipal->font();
    fp.setPointSizeF(fp.pointSizeF() * 1.3);
    lblPreviaPrincipal->setFont(fp);
    lblPreviaDetalhe = RotuloGrade(QString(), previa);
    lblPreviaDetalhe->setObjectName(QStringLiteral("lblPreviaDetalhe"));
    vp->addWidget(lblPreviaTitulo);
    vp->addWidget(lblPreviaPrincipal);
    vp->addWidget(lblPreviaDetalhe);
    return previa;
}

void Tfrmgradeauto::MontarRodape(QVBoxLayout* raiz)
{
    auto* rodape = new TRodapeBS(this);
    rodape->setObjectName(QStringLiteral("rodape"));
    rodape->setFixedHeight(60);
    // The caption only names the key; pressing F2 is handled in keyPressEvent.
    btnGerar = CriarBotaoFuncao(rodape, S("F2 · Gerar Grade"), S("Cria os tamanhos com o que está na tela"), fnGravar,
                                [this] { GerarClick(); });
    btnGerar->setObjectName(QStringLiteral("btnGerar"));
    btnSair = CriarBotaoFuncao(rodape, S("ESC · Sair"), S("Fecha sem gerar nada"), fnSair, [this] { SairClick(); });
    btnSair->setObjectName(QStringLiteral("btnSair"));
    raiz->addWidget(rodape);
}

Tfrmgradeauto::~Tfrmgradeauto()
{
    ClarearFundo(FFundo);
}

// exec blocks until the dialog closes, so a local object is enough and its destructor runs before
// the return. The dialog's result is not passed on to the caller.
void Tfrmgradeauto::Abrir(TCadastroProduto& cadastro, QWidget* pai)
{
    Tfrmgradeauto janela(cadastro, pai);
    janela.exec();
}

void Tfrmgradeauto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centres on the area the desktop leaves free. With 1920 x 1040 available at the origin, the
    // centre (959, 519) less the dialog's own centre (439, 281) puts the corner at (520, 238).
    if (const QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    ClarearFundo(FFundo);
    // Takes the header's present height again, so the body still starts below it if the height has
    // changed since the constructor.
    layout()->setContentsMargins(0, FCabecalho->height(), 0, 0);
    FormShow();
}

// Runs at every show event, so the colour on the screen is replaced by that of the product each
// time.
void Tfrmgradeauto::FormShow()
{
    const db::ConsultaDados& p = FCadastro.qryProdutos();
    const auto texto = [&](const char* coluna) {
        // A query that is not active or a column that is not found gives an empty text, so the
        // dialog still opens with blank labels.
        const db::Campo* c = p.ativo() ? p.acharCampo(QLatin1String(coluna)) : nullptr;
        return c ? c->comoTexto() : QString();
    };
    edCor->setText(texto("COR").toUpper());
    lblProduto->setText(texto("DESCRICAO"));
    lblCodigo->setText(texto("CODIGO"));
    // Needed although edCor already triggers a refresh: when the colour is equal to the text
    // already there, as with empty over empty, textChanged does not fire.
    AtualizarPrevia();
}

// Copies the screen as it is, without converting or checking numbers. The range and the list are
// both filled in whatever the type is; Tipo says which one was chosen.
TEntradaGrade Tfrmgradeauto::Entrada() const
{
    TEntradaGrade e;
    e.Tipo = FTipoTam == 1 ? ttLista : ttNumero;
    e.Modo = FModo == 1 ? mgIndividual : mgAgrupado;
    e.Inicial = edTamInicial->text();
    e.Final = edTamFinal->text();
    e.Dupla = cbDupla->currentIndex() == 1;
    e.Lista = edTamLista->text();
    e.Cor = edCor->text();
    e.Saldo = edSaldo->text();
    return e;
}

void Tfrmgradeauto::TipoClick(int tag)
{
    FTipoTam = tag;
    // Makes the pair act like radio buttons: the chosen one is filled and the other only outlined.
    for (int i = 0; i < 2; ++i)
        FBtTipo[i]->SetTom(i == tag ? tmCheio : tmContorno);
    FPilhaTipo->setCurrentIndex(tag);
    AtualizarPrevia();
}

// The tag must be 0 or 1, as it also picks the text in kDicaModo.
void Tfrmgradeauto::ModoClick(int tag)
{
    FModo = tag;
    for (int i = 0; i < 2; ++i)
        FBtModo[i]->SetTom(i == tag ? tmCheio : tmContorno);
    lblDicaModo->setText(S(kDicaModo[tag]));
    AtualizarPrevia();
}

void Tfrmgradeauto::CampoMudou()
{
    AtualizarPrevia();
}

void Tfrmgradeauto::AtualizarPrevia()
{
    // Called while the controls are still being made.
    if (!btnGerar || !lblPreviaTitulo || !FPilhaTipo)
        return;
    // The qualifier is required: inside the class the plain name finds the member function, which
    // takes no arguments and hides the free one.
    const TPreviaGrade p = kalvo::AtualizarPrevia(Entrada());
    // This state also governs the keyboard, since keyPressEvent checks it before F2 generates.
    btnGerar->setEnabled(p.GerarHabilitado);
    btnGerar->setToolTip(p.DicaGerar);
    lblPreviaTitulo->setText(p.Titulo);
    lblPreviaPrincipal->setText(p.Principal);
    lblPreviaDetalhe->setText(p.Detalhe);
    PintarTexto(lblPreviaTitulo, p.CorTitulo);
    PintarTexto(lblPreviaPrincipal, p.CorPrincipal);
}

void Tfrmgradeauto::GerarClick()
{
    // Lets waiting events, such as repaints, be handled before the generation occupies the thread.
    QApplication::processEvents();
    // When Gerar returns false the dialog stays open with what was typed, so the user can correct
    // it and try again.
    if (FGerador->Gerar(Entrada()))
        accept();
}

void Tfrmgradeauto::SairClick()
{
    reject();
}

void Tfrmgradeauto::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2) {
        if (btnGerar->isEnabled())
            GerarClick();
        // F2 is consumed even while btnGerar is disabled, so it goes no further.
        return;
    }
    // Enter in a text field moves on to the next control like Tab, instead of reaching QDialog,
    // where it could press a default button.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && qobject_cast<QLineEdit*>(focusWidget())) {
        focusNextChild();
        return;
    }
    // Escape is left to QDialog, which rejects the dialog just as SairClick does.
    QDialog::keyPressEvent(e);
}

} // namespace kalvo
