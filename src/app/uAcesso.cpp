#include "app/uAcesso.h"

#include "admin/uCentralConfig.h"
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
#include "shell/uDialogo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cmath>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Acesso");
const QString kTelaDoComputador = QStringLiteral("MnTerminais");

constexpr int kLarguraCartao = 769;
constexpr int kAlturaCartao = 552;
constexpr int kLarguraMarca = 343;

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
    static TLigacoesAcesso ligacoes;
    return ligacoes;
}

QString FoneDaMarca(const QString& aFone)
{
    const QString t = aFone.trimmed();
    bool digitos = !t.isEmpty();
    for (const QChar c : t)
        digitos = digitos && c >= u'0' && c <= u'9';
    if (digitos && t.size() == 11)
        return QStringLiteral("(%1) %2-%3").arg(t.left(2), t.mid(2, 5), t.right(4));
    if (digitos && t.size() == 10)
        return QStringLiteral("(%1) %2-%3").arg(t.left(2), t.mid(2, 4), t.right(4));
    return t;
}

// ---------------------------------------------------------------- creation

TfrmAcesso::TfrmAcesso(QWidget* pai) : QDialog(pai, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAcesso"));
    setWindowTitle(QStringLiteral("Bem Vindo De Volta"));
    setFont(FonteDoTema(12));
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
    CarregarListas();

    // The whole screen, as the backdrop of the program that has not shown anything yet.
    if (QScreen* tela = QGuiApplication::primaryScreen())
        setGeometry(tela->geometry());
    else
        resize(1024, 768);
    AplicarTema(this);
}

TfrmAcesso::~TfrmAcesso() = default;

void TfrmAcesso::MontarVersao()
{
    lbl_versao = NovoTexto(pnl_imagem, QStringLiteral("lbl_versao"), QString(), FonteDoTema(11),
                           CorGdi(CorBranca, 190), QRect(0, kAlturaCartao - 40, kLarguraMarca, 20), Qt::AlignCenter);
    try {
        const QString exe = CaminhoDoExecutavel();
        const QString versao = TDados::GetBuildInfo(exe);
        lbl_versao->setText(QStringLiteral("v") + versao);
        const QDateTime quando = QFileInfo(exe).lastModified();
        lbl_versao->setToolTip(QFileInfo(exe).completeBaseName() + u' ' + versao + u'\n' + QStringLiteral("Compilado em ")
                               + (quando.isValid() ? quando : QDateTime::currentDateTime()).toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    } catch (...) {
    }
}

void TfrmAcesso::MontarMarca()
{
    QPixmap quadro(kLarguraMarca, kAlturaCartao);
    QPainter p(&quadro);
    QLinearGradient diagonal(0, 0, kLarguraMarca, kAlturaCartao);
    diagonal.setColorAt(0, CorHex(0x1F3864));
    diagonal.setColorAt(1, CorHex(0x35618C));
    p.fillRect(quadro.rect(), diagonal);
    QLinearGradient brilho(0, 0, 0, 300);
    brilho.setColorAt(0, QColor(255, 255, 255, 0));
    brilho.setColorAt(1, QColor(255, 255, 255, 30));
    p.fillRect(QRect(0, 0, kLarguraMarca, 300), brilho);
    p.end();
    img_fundo_marca = new QLabel(pnl_imagem);
    img_fundo_marca->setObjectName(QStringLiteral("img_fundo_marca"));
    img_fundo_marca->setGeometry(0, 0, kLarguraMarca, kAlturaCartao);
    img_fundo_marca->setPixmap(quadro);
    img_fundo_marca->lower();
}

void TfrmAcesso::MontarLogo()
{
    img_logo_empresa = new QLabel(pnl_imagem);
    img_logo_empresa->setObjectName(QStringLiteral("img_logo_empresa"));
    img_logo_empresa->setGeometry((kLarguraMarca - 250) / 2, 30, 250, 250);
    img_logo_empresa->setAlignment(Qt::AlignCenter);
    lbl_bemvindo = NovoTexto(pnl_imagem, QStringLiteral("lbl_bemvindo"), QStringLiteral("Bem-vindo ao Sistema"),
                             FonteDoTema(22, true), CorBranca, QRect(16, 292, kLarguraMarca - 32, 34), Qt::AlignCenter);
    try {
        if (!Dados)
            return;
        const QString arquivo = Dados->LogoDaTela(QStringLiteral("TELA_FUNDO_LOGIN"), QStringLiteral("login"));
        if (arquivo.isEmpty())
            return;
        QPixmap logo;
        if (!logo.load(arquivo)) {
            LogAviso(kArea, QStringLiteral("logo do login"), QStringLiteral("a imagem nao abriu: ") + arquivo);
            return;
        }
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
    auto mostrar = [](QLabel* r, const QString& texto) {
        r->setText(texto.trimmed());
        r->setVisible(!r->text().isEmpty());
    };
    try {
        const TFrasesAcesso frases = LerFrasesAcesso();
        mostrar(lbl_tagline, frases.Frase);
        mostrar(lbl_autor, frases.Autor);
        mostrar(Label1, FoneDaMarca(frases.Fone));
    } catch (const std::exception& e) {
        lbl_tagline->hide();
        lbl_autor->hide();
        Label1->hide();
        LogAviso(kArea, QStringLiteral("frases da marca"), MensagemDe(e));
    }
}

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
    edtsenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; background: transparent; }"));
    FCxSenha->Hospedar(edtsenha);
    FBtOlho = new TBotaoIcone(FCxSenha);
    FBtOlho->setObjectName(QStringLiteral("FBtOlho"));
    FBtOlho->SetShowHint(true);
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
    connect(FBtFechar, &TControleBS::OnClick, this, [this] { Sair(); });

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

void TfrmAcesso::CarregarListas()
{
    const TListasAcesso listas = LerListasAcesso();
    for (const auto& e : listas.Empresas)
        FCbEmpresa->AdicionarItem(e.Texto, e.Codigo);
    for (const auto& u : listas.Usuarios)
        FCbUsuario->AdicionarItem(u.Texto, u.Codigo);
    if (!FCbEmpresa->Itens().isEmpty())
        FCbEmpresa->SetItemIndex(0);
    if (!FCbUsuario->Itens().isEmpty())
        FCbUsuario->SetItemIndex(0);
}

// ---------------------------------------------------------------- showing and keys

void TfrmAcesso::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ArredondarJanela(pnl_principal, 20);
    fechar = false;
    FCbUsuario->setFocus();
    for (int i = 0; i < FCbUsuario->Itens().size(); ++i)
        if (FCbUsuario->DadoDoItem(i).toInt() == 1) {
            FCbUsuario->SetItemIndex(i);
            break;
        }
    if (Dados)
        Dados->Sispath = PastaDoPrograma();
}

void TfrmAcesso::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    pnl_principal->move(int(std::lround((width() - kLarguraCartao) / 2.0)),
                        int(std::lround((height() - kAlturaCartao) / 2.0)));
}

void TfrmAcesso::closeEvent(QCloseEvent* e)
{
    if (fechar)
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void TfrmAcesso::reject()
{
    if (fechar)
        QDialog::reject();
}

void TfrmAcesso::keyPressEvent(QKeyEvent* e)
{
    if (!Tecla(e))
        QDialog::keyPressEvent(e);
}

bool TfrmAcesso::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && Tecla(static_cast<QKeyEvent*>(e)))
        return true;
    return QDialog::eventFilter(alvo, e);
}

bool TfrmAcesso::Tecla(QKeyEvent* e)
{
    if (e->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The form's own focus: right after a dialog the window may not be active again yet.
        if (focusWidget() == FCbEmpresa)
            Entrar();
        else
            ProximoCampo();
        return true;
    case Qt::Key_Escape:
        Sair();
        return true;
    default:
        return false;
    }
}

void TfrmAcesso::ProximoCampo()
{
    QWidget* foco = focusWidget();
    if (foco == FCbUsuario)
        edtsenha->setFocus();
    else if (foco == edtsenha || foco == FBtOlho)
        FCbEmpresa->setFocus();
    else
        FCbUsuario->setFocus();
}

void TfrmAcesso::MostrarOlho()
{
    edtsenha->setEchoMode(FSenhaVisivel ? QLineEdit::Normal : QLineEdit::Password);
    FBtOlho->SetGlifo(QString(QChar(FSenhaVisivel ? 0xE890 : 0xE7B3)));
    FBtOlho->SetGlifoAlt(FSenhaVisivel ? QStringLiteral("A") : QStringLiteral("*"));
    FBtOlho->SetHint(FSenhaVisivel ? QStringLiteral("Ocultar a senha") : QStringLiteral("Mostrar a senha"));
}

void TfrmAcesso::AlternarOlho()
{
    FSenhaVisivel = !FSenhaVisivel;
    MostrarOlho();
    edtsenha->setFocus();
}

// ---------------------------------------------------------------- leaving and logging in

void TfrmAcesso::EncerrarPrograma()
{
    fechar = true;
    if (Dados)
        Dados->vFechaPrograma = true;
    // Queued: the login runs before the message loop of the program starts.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    done(QDialog::Rejected);
}

void TfrmAcesso::Sair() { EncerrarPrograma(); }

void TfrmAcesso::Entrar()
{
    if (FEntrando)
        return;
    FEntrando = true;
    try {
        FazerLogin();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("login"), DetalheDaExcecao(e));
        MostrarErro(QStringLiteral("Falha"), MensagemDe(e));
    }
    FEntrando = false;
}

void TfrmAcesso::FazerLogin()
{
    const int indice = FCbUsuario->ItemIndex();
    const TConferenciaAcesso u =
        ConferirAcesso(indice >= 0 ? FCbUsuario->DadoDoItem(indice).toInt() : 0, edtsenha->text());
    switch (u.Resultado) {
    case raSemUsuario:
        MostrarAviso(QStringLiteral("Falta preencher"), QStringLiteral("Informe o usuário"));
        return;
    case raNaoEncontrado:
        MostrarInfo(QStringLiteral("Nada encontrado"), QStringLiteral("Usuário não encontrado!"));
        return;
    case raSenhaIncorreta:
        QCoreApplication::processEvents();
        MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("Senha incorreta!"));
        edtsenha->clear();
        edtsenha->setFocus();
        return;
    case raNaoECaixa:
        // A refused user ends the program here: no session, no company, no terminal row.
        LogAviso(kArea, QStringLiteral("login recusado"),
                 QStringLiteral("usuario %1 sem a permissao %2").arg(u.Login, TelaDoCaixa()));
        MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("Usuário não é caixa!"));
        EncerrarPrograma();
        return;
    case raEntra:
        break;
    }
    Dados->idUsuario = u.Codigo;
    Dados->vUsuario = u.Login;

    // The chosen company first, so that the log and the watchdog carry it.
    const int iEmpresa = FCbEmpresa->ItemIndex();
    Dados->idEmpresa = iEmpresa >= 0 ? FCbEmpresa->DadoDoItem(iEmpresa).toInt() : 0;
    PosicionarEmpresaDoAcesso(Dados->idEmpresa);

    const QString computador = TDados::Getcomputer();
    DefinirContextoLog(Dados->idUsuario, Dados->idEmpresa, computador);
    if (const auto& definir = LigacoesAcesso().DefinirUsuarioNaSentinela)
        definir(Dados->idUsuario, Dados->vUsuario, Dados->idEmpresa);
    LogInfo(kArea, QStringLiteral("Login"), QStringLiteral("usuario ") + u.Login);
    LogSessaoAberta(TDados::GetBuildInfo(CaminhoDoExecutavel()));
    ArrumarPastaLogs(60);
    Dados->eSupervisor = u.Supervisor;

    if (!EsteComputadorCadastrado() && !CadastrarEsteComputador()) {
        EncerrarPrograma();
        return;
    }

    // Only a login that is through starts the synchroniser.
    if (const auto& iniciar = LigacoesAcesso().IniciarMarvestoPeloPapel)
        iniciar(Dados->Conexao(), computador);
    fechar = true;
    accept();
}

bool TfrmAcesso::EsteComputadorCadastrado() { return ComputadorCadastrado(TDados::Getcomputer()); }

bool TfrmAcesso::CadastrarEsteComputador()
{
    const QString titulo = QStringLiteral("Computador sem cadastro");
    if (!TfrmCentralConfig::PodePelaPermissao(kTelaDoComputador)) {
        LogAviso(kArea, QStringLiteral("computador sem cadastro"), QStringLiteral("o usuario nao tem a permissao de cadastrar"));
        MostrarAviso(titulo, QStringLiteral("Este computador ainda não está cadastrado no sistema.\r\n\r\nEntre com um usuário "
                                            "que tenha a permissão \"Central: este computador\" para cadastrá-lo e escolher "
                                            "a série da NFC-e, a impressora e o tipo de fechamento."));
        return false;
    }
    TOpcoesConfirmar opcoes;
    opcoes.sim = QStringLiteral("Sim");
    opcoes.nao = QStringLiteral("Não");
    opcoes.perigo = false;
    if (!Confirmar(titulo,
                   QStringLiteral("Este computador ainda não está cadastrado no sistema. Cadastrar agora e escolher a "
                                  "série da NFC-e, a impressora e o tipo de fechamento?"),
                   opcoes)) {
        LogAviso(kArea, QStringLiteral("computador sem cadastro"), QStringLiteral("o operador nao cadastrou"));
        return false;
    }
    const QString nome = TDados::Getcomputer();
    LogPasso(kArea, QStringLiteral("cadastrar este computador"), nome);
    Dados->CriaTerminal();
    if (!EsteComputadorCadastrado()) {
        LogErro(kArea, QStringLiteral("cadastrar este computador"), QStringLiteral("a linha nao foi criada"));
        MostrarAviso(titulo, QStringLiteral("Não foi possível cadastrar este computador. Tente de novo; se continuar, abra o "
                                            "Tarvela nesta máquina uma vez."));
        return false;
    }
    LogInfo(kArea, QStringLiteral("computador cadastrado"), nome);
    const QString naoAbriu = QStringLiteral("O computador foi cadastrado, mas a configuração não abriu. Ela está no F1 do "
                                            "caixa, em \"Configurar este computador\".");
    try {
        // The operator agreed to configure it now: a screen that did not open is told, not only logged.
        if (!TfrmCentralConfig::AbrirEsteComputador(
                [](const QString& aMenu) { return TfrmCentralConfig::PodePelaPermissao(aMenu); }))
            MostrarAviso(QStringLiteral("Este computador"), naoAbriu);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("abrir Este computador"), MensagemDe(e));
        MostrarAviso(QStringLiteral("Este computador"), naoAbriu + QStringLiteral("\r\n\r\n") + MensagemDe(e));
    }
    return EsteComputadorCadastrado();
}

} // namespace kalvo
