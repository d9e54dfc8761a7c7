/*
 * Builds the login window: a grey backdrop the size of the primary screen carrying a white card,
 * with the brand panel on the left and the user, password and company fields on the right. The
 * constructor creates the two panels first, because the Montar methods parent their controls to
 * them, and fills the lists last, once the combo boxes exist. Trouble with the version, logo or
 * brand phrases is caught where it happens and leaves the login usable. Reading the lists has no
 * such guard, so an exception there leaves the constructor.
 */
#include "app/uAcesso.h"
#include "app/uAcessoInterno.h"

#include "base/Programa.h"
#include "data/services/uAcessoDados.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace kalvo {

namespace {

// Width in pixels of the brand panel. The fields start at x = 403, a fixed number that leaves a 60
// pixel gap, so changing this width means moving them too.
constexpr int kLarguraMarca = 343;

// The label belongs to pai, which deletes it, so callers may ignore the returned pointer. Its
// position is fixed in the parent's coordinates, with no layout to move it when the text or font
// grows.
QLabel* NovoTexto(QWidget* pai, const QString& nome, const QString& texto, const QFont& fonte, const QColor& cor,
                  const QRect& lugar, Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* r = new QLabel(texto, pai);
    r->setObjectName(nome);
    r->setFont(fonte);
    QPalette p = r->palette();
    p.setColor(QPalette::WindowText, cor);
    r->setPalette(p);
    r->setGeometry(lugar);
    r->setAlignment(alinhamento);
    return r;
}

} // namespace

TLigacoesAcesso& LigacoesAcesso()
{
    // Created on the first call and shared by all later ones, so hooks set through the returned
    // reference stay in place until the program ends.
    static TLigacoesAcesso ligacoes;
    return ligacoes;
}

// Formats only a bare number of 10 or 11 digits: 12345678901 becomes (12) 34567-8901 and
// 1234567890 becomes (12) 3456-7890. Other text, including a number already punctuated, comes back
// just trimmed.
QString FoneDaMarca(const QString& aFone)
{
    const QString t = aFone.trimmed();
    // Starting from false for empty text matters, since the loop would not run and would leave a
    // true value standing.
    bool digitos = !t.isEmpty();
    // The range test accepts ASCII digits only; QChar::isDigit would also let through digits of
    // other scripts.
    for (const QChar c : t)
        digitos = digitos && c >= u'0' && c <= u'9';
    if (digitos && t.size() == 11)
        return QStringLiteral("(%1) %2-%3").arg(t.left(2), t.mid(2, 5), t.right(4));
    if (digitos && t.size() == 10)
        return QStringLiteral("(%1) %2-%3").arg(t.left(2), t.mid(2, 4), t.right(4));
    return t;
}

TfrmAcesso::TfrmAcesso(QWidget* pai) : QDialog(pai, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAcesso"));
    setWindowTitle(QStringLiteral("Bem Vindo De Volta"));
    setFont(FonteDoTema(12));
    // Without this a child widget does not paint its palette's window colour, so the panels below
    // set it as well.
    setAutoFillBackground(true);
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, CorHex(0x575757));
    setPalette(fundo);

    pnl_principal = new QWidget(this);
    pnl_principal->setObjectName(QStringLiteral("pnl_principal"));
    pnl_principal->setAutoFillBackground(true);
    QPalette branco = pnl_principal->palette();
    branco.setColor(QPalette::Window, CorBranca);
    pnl_principal->setPalette(branco);
    pnl_principal->resize(kLarguraCartao, kAlturaCartao);

    pnl_imagem = new QWidget(pnl_principal);
    pnl_imagem->setObjectName(QStringLiteral("pnl_imagem"));
    pnl_imagem->setAutoFillBackground(true);
    QPalette marca = pnl_imagem->palette();
    marca.setColor(QPalette::Window, CorHex(0x1F3864));
    pnl_imagem->setPalette(marca);
    pnl_imagem->setGeometry(0, 0, kLarguraMarca, kAlturaCartao);

    MontarVersao();
    MontarMarca();
    MontarLogo();
    MontarFrases();
    MontarCampos();
    // Must follow MontarCampos, which creates the two lists filled here.
    CarregarListas();

    // The whole screen, as the backdrop of the program that has not shown anything yet.
    if (QScreen* tela = QGuiApplication::primaryScreen())
        setGeometry(tela->geometry());
    else
        resize(1024, 768);
    AplicarTema(this);
}

// Nothing is deleted by hand: the controls hang from this window through their parents, and Qt
// destroys them with it.
TfrmAcesso::~TfrmAcesso() = default;

void TfrmAcesso::MontarVersao()
{
    // Created before the try block, so the pointer is valid and the label merely stays blank if
    // the version cannot be read.
    lbl_versao = NovoTexto(pnl_imagem, QStringLiteral("lbl_versao"), QString(), FonteDoTema(11),
                           CorGdi(CorBranca, 190), QRect(0, kAlturaCartao - 40, kLarguraMarca, 20), Qt::AlignCenter);
    try {
        const QString exe = CaminhoDoExecutavel();
        const QString versao = TDados::GetBuildInfo(exe);
        lbl_versao->setText(QStringLiteral("v") + versao);
        // The date in the tooltip is the executable's last-modified time, with the current time
        // standing in when the file gives none.
        const QDateTime quando = QFileInfo(exe).lastModified();
        lbl_versao->setToolTip(QFileInfo(exe).completeBaseName() + u' ' + versao + u'\n' + QStringLiteral("Compilado em ")
                               + (quando.isValid() ? quando : QDateTime::currentDateTime()).toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    } catch (...) {
    }
}

// Paints the panel's background once into a pixmap, so later repaints only copy it. The new pixmap
// starts with undefined content, which the first fill covers completely.
void TfrmAcesso::MontarMarca()
{
    QPixmap quadro(kLarguraMarca, kAlturaCartao);
    QPainter p(&quadro);
    QLinearGradient diagonal(0, 0, kLarguraMarca, kAlturaCartao);
    diagonal.setColorAt(0, CorHex(0x1F3864));
    diagonal.setColorAt(1, CorHex(0x35618C));
    p.fillRect(quadro.rect(), diagonal);
    // A white sheen over the top 300 pixels, growing from fully transparent to alpha 30 of 255,
    // about 12 percent.
    QLinearGradient brilho(0, 0, 0, 300);
    brilho.setColorAt(0, QColor(255, 255, 255, 0));
    brilho.setColorAt(1, QColor(255, 255, 255, 30));
    p.fillRect(QRect(0, 0, kLarguraMarca, 300), brilho);
    // The painter has to let go of the pixmap before the label takes its copy.
    p.end();
    img_fundo_marca = new QLabel(pnl_imagem);
    img_fundo_marca->setObjectName(QStringLiteral("img_fundo_marca"));
    img_fundo_marca->setGeometry(0, 0, kLarguraMarca, kAlturaCartao);
    img_fundo_marca->setPixmap(quadro);
    // The version label already exists at this point and would be covered; lowering the background
    // puts it under that label, while controls created later stack above it anyway.
    img_fundo_marca->lower();
}

void TfrmAcesso::MontarLogo()
{
    img_logo_empresa = new QLabel(pnl_imagem);
    img_logo_empresa->setObjectName(QStringLiteral("img_logo_empresa"));
    // Centres the 250 pixel square with integer division: (343 - 250) / 2 gives 46, so the right
    // margin is one pixel wider.
    img_logo_empresa->setGeometry((kLarguraMarca - 250) / 2, 30, 250, 250);
    img_logo_empresa->setAlignment(Qt::AlignCenter);
    lbl_bemvindo = NovoTexto(pnl_imagem, QStringLiteral("lbl_bemvindo"), QStringLiteral("Bem-vindo ao Sistema"),
                             FonteDoTema(22, true), CorBranca, QRect(16, 292, kLarguraMarca - 32, 34), Qt::AlignCenter);
    // The welcome text is already in place, so each early return below only leaves the logo area
    // empty.
    try {
        if (!Dados)
            return;
        const QString arquivo = Dados->LogoDaTela(QStringLiteral("TELA_FUNDO_LOGIN"), QStringLiteral("login"));
        if (arquivo.isEmpty())
            return;
        QPixmap logo;
        // A file that is named but cannot be loaded is logged, whereas having no file configured
        // is normal and passes silently.
        if (!logo.load(arquivo)) {
            LogAviso(kArea, QStringLiteral("logo do login"), QStringLiteral("a imagem nao abriu: ") + arquivo);
            return;
        }
        // Fits the image inside the square without distortion, enlarging small ones too: 500 x 250
        // becomes 250 x 125, centred by the label's alignment.
        img_logo_empresa->setPixmap(logo.scaled(250, 250, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("logo do login"), MensagemDe(e));
    }
}

void TfrmAcesso::MontarFrases()
{
    const QColor claro = CorGdi(CorBranca, 220);
    lbl_tagline = NovoTexto(pnl_imagem, QStringLiteral("lbl_tagline"), QString(), FonteDoTema(14), claro,
                            QRect(16, 330, kLarguraMarca - 32, 24), Qt::AlignCenter);
    // The divider is a plain widget one pixel high, 343 - 120 = 223 pixels wide, coloured through
    // its palette.
    auto* linha = new QWidget(pnl_imagem);
    linha->setObjectName(QStringLiteral("linha_marca"));
    linha->setAutoFillBackground(true);
    QPalette p = linha->palette();
    p.setColor(QPalette::Window, CorGdi(CorBranca, 70));
    linha->setPalette(p);
    linha->setGeometry(60, 368, kLarguraMarca - 120, 1);
    lbl_autor = NovoTexto(pnl_imagem, QStringLiteral("lbl_autor"), QString(), FonteDoTema(13, true), claro,
                          QRect(16, 384, kLarguraMarca - 32, 22), Qt::AlignCenter);
    Label1 = NovoTexto(pnl_imagem, QStringLiteral("Label1"), QString(), FonteDoTema(13), claro,
                       QRect(16, 408, kLarguraMarca - 32, 22), Qt::AlignCenter);
    // Trims before testing, so a phrase made only of spaces hides its label as an empty one does.
    auto mostrar = [](QLabel* r, const QString& texto) {
        r->setText(texto.trimmed());
        r->setVisible(!r->text().isEmpty());
    };
    try {
        // The three phrases are read together before any label is filled.
        const TFrasesAcesso frases = LerFrasesAcesso();
        mostrar(lbl_tagline, frases.Frase);
        mostrar(lbl_autor, frases.Autor);
        mostrar(Label1, FoneDaMarca(frases.Fone));
    } catch (const std::exception& e) {
        // The labels were created visible and may be partly filled when the exception arrives, so
        // all three are hidden.
        lbl_tagline->hide();
        lbl_autor->hide();
        Label1->hide();
        LogAviso(kArea, QStringLiteral("frases da marca"), MensagemDe(e));
    }
}

// Creates the controls in fixed card coordinates, wires the buttons, and only then sets the tab
// order and event filters, which need the controls to exist.
void TfrmAcesso::MontarCampos()
{
    const int esq = 403;
    NovoTexto(pnl_principal, QStringLiteral("lbl_titulo"), QStringLiteral("Digite seu usuário e sua senha"),
              FonteDoTema(18, true), CorTexto, QRect(esq, 96, 308, 40));
    const QFont legenda = FonteDoTema(12, true);
    NovoTexto(pnl_principal, QStringLiteral("lbl_login"), QStringLiteral("LOGIN"), legenda, CorTextoSecundario,
              QRect(esq + 4, 160, 200, 20));
    NovoTexto(pnl_principal, QStringLiteral("lbl_senha"), QStringLiteral("SENHA"), legenda, CorTextoSecundario,
              QRect(esq + 4, 244, 200, 20));
    NovoTexto(pnl_principal, QStringLiteral("lbl_empresa"), QStringLiteral("EMPRESA"), legenda, CorTextoSecundario,
              QRect(esq + 4, 324, 200, 20));

    const QFont campo = FonteDoTema(15, true);
    FCbUsuario = new TCampoLista(pnl_principal);
    FCbUsuario->setObjectName(QStringLiteral("FCbUsuario"));
    FCbUsuario->setFont(campo);
    FCbUsuario->setGeometry(esq, 184, 308, 46);

    FCxSenha = new TCaixaCampo(pnl_principal);
    FCxSenha->setObjectName(QStringLiteral("FCxSenha"));
    FCxSenha->setGeometry(esq, 268, 308, 46);
    edtsenha = new QLineEdit(FCxSenha);
    edtsenha->setObjectName(QStringLiteral("edtsenha"));
    edtsenha->setFrame(false);
    edtsenha->setFont(campo);
    edtsenha->setEchoMode(QLineEdit::Password);
    // Character code 42 makes the mask an asterisk instead of the style's usual bullet. The
    // transparent background lets the surrounding box show through.
    edtsenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; background: transparent; }"));
    FCxSenha->Hospedar(edtsenha);
    FBtOlho = new TBotaoIcone(FCxSenha);
    FBtOlho->setObjectName(QStringLiteral("FBtOlho"));
    FBtOlho->SetShowHint(true);
    // Kept out of the tab chain so that Tab goes from the password straight to the company.
    FBtOlho->SetTabStop(false);
    FCxSenha->PorAcessorio(FBtOlho, 28);
    connect(FBtOlho, &TControleBS::OnClick, this, [this] { AlternarOlho(); });
    MostrarOlho();

    FCbEmpresa = new TCampoLista(pnl_principal);
    FCbEmpresa->setObjectName(QStringLiteral("FCbEmpresa"));
    FCbEmpresa->setFont(campo);
    FCbEmpresa->setGeometry(esq, 348, 308, 46);

    FBtEntrar = new TBotaoBS(pnl_principal);
    FBtEntrar->setObjectName(QStringLiteral("FBtEntrar"));
    FBtEntrar->SetCaption(QStringLiteral("Enter · Entrar"));
    FBtEntrar->SetFuncao(fnGravar);
    FBtEntrar->SetEstilo(EstiloDaFuncao(fnGravar));
    FBtEntrar->SetTom(tmContorno);
    FBtEntrar->PorCorpoEm(407, 445, 145);
    connect(FBtEntrar, &TControleBS::OnClick, this, [this] { Entrar(); });

    FBtSair = new TBotaoBS(pnl_principal);
    FBtSair->setObjectName(QStringLiteral("FBtSair"));
    FBtSair->SetCaption(QStringLiteral("Esc · Sair"));
    FBtSair->SetFuncao(fnSair);
    FBtSair->SetEstilo(EstiloDaFuncao(fnSair));
    FBtSair->SetTom(tmContorno);
    FBtSair->PorCorpoEm(562, 445, 145);
    connect(FBtSair, &TControleBS::OnClick, this, [this] { Sair(); });

    FBtFechar = new TBotaoIcone(pnl_principal);
    FBtFechar->setObjectName(QStringLiteral("FBtFechar"));
    FBtFechar->setGeometry(kLarguraCartao - 40, 10, 30, 30);
    FBtFechar->SetGlifo(QString(QChar(0xE711)));
    FBtFechar->SetGlifoAlt(QStringLiteral("X"));
    FBtFechar->SetHint(QStringLiteral("Fechar o sistema"));
    FBtFechar->SetShowHint(true);
    FBtFechar->SetTabStop(false);
    // Uses the same Sair as the Esc button, so both ways out follow one path.
    connect(FBtFechar, &TControleBS::OnClick, this, [this] { Sair(); });

    // Each call places the second control right after the first, so the calls must run in this
    // order to chain user, password, company, enter and exit.
    QWidget::setTabOrder(FCbUsuario, edtsenha);
    QWidget::setTabOrder(edtsenha, FCbEmpresa);
    QWidget::setTabOrder(FCbEmpresa, FBtEntrar);
    QWidget::setTabOrder(FBtEntrar, FBtSair);

    // The form sees the keys first.
    for (QWidget* w : {static_cast<QWidget*>(FCbUsuario), static_cast<QWidget*>(edtsenha),
                       static_cast<QWidget*>(FCbEmpresa), static_cast<QWidget*>(FBtEntrar),
                       static_cast<QWidget*>(FBtSair), static_cast<QWidget*>(FBtOlho),
                       static_cast<QWidget*>(FBtFechar)})
        w->installEventFilter(this);
}

// Each item carries its record's code beside the text, so a choice can be identified without
// relying on its position or wording.
void TfrmAcesso::CarregarListas()
{
    const TListasAcesso listas = LerListasAcesso();
    for (const auto& e : listas.Empresas)
        FCbEmpresa->AdicionarItem(e.Texto, e.Codigo);
    for (const auto& u : listas.Usuarios)
        FCbUsuario->AdicionarItem(u.Texto, u.Codigo);
    // The first entry is preselected only when there is one; an empty list is left with no index
    // set here. The users below follow the same rule.
    if (!FCbEmpresa->Itens().isEmpty())
        FCbEmpresa->SetItemIndex(0);
    if (!FCbUsuario->Itens().isEmpty())
        FCbUsuario->SetItemIndex(0);
}

} // namespace kalvo
