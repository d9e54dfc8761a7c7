/*
 * Asks for the password of a supervisor, or of an operator resuming the terminal, and records the
 * outcome in the shared Dados object and in the log. The constructor builds the controls, fits
 * them to the mode and the reason, and fills the list from ListarQuemAutoriza. Liberar then has
 * ConferirQuemAutoriza check the password: acceptance closes the window, while a refusal goes to
 * Recusada, which counts it and gives up at the limit. Desistir withdraws the authorization and,
 * under the idle lock, also ends the program. Callers read the result from Autorizou after exec.
 */
#include "register/audit/ui/uSupervisor.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Supervisor");
const QColor kAzul(0x0D, 0x6E, 0xFD);
const QColor kAzulClaro(0xCF, 0xE2, 0xFF);
const QColor kTexto(0x21, 0x25, 0x29);
const QColor kCinza(0x6C, 0x75, 0x7D);
const QColor kBorda(0xDE, 0xE5, 0xE6);
const QColor kAviso(0xFF, 0xF3, 0xCD);
const QColor kAvisoForte(0xB9, 0x89, 0x00);
constexpr int kTopoMotivo = 102;

// Tells whether the company record turns the idle lock on: the field must hold S, ignoring case
// and surrounding spaces. No data module, an inactive or empty query, a missing field or an
// exception all count as off.
bool BloqueioInatividade()
{
    if (!Dados)
        return false;
    try {
        const db::ConsultaDados& e = Dados->qryEmpresa();
        const db::Campo* c = e.ativo() && !e.vazio() ? e.acharCampo(QStringLiteral("BLOQUEIO_INATIVIDADE")) : nullptr;
        return c && c->comoTexto().trimmed().toUpper() == QLatin1String("S");
    } catch (const std::exception& x) {
        // The failure is logged and not passed on, because this is asked while the window is being
        // laid out and again while it is closing.
        LogErro(kArea, QStringLiteral("bloqueio de inatividade"), DetalheDaExcecao(x));
        return false;
    }
}

QString UsuarioDaSessao()
{
    return Dados ? Dados->vUsuario : QString();
}

} // namespace

TAmbienteSupervisor& AmbienteSupervisor()
{
    // One instance for the whole program, created on the first call; the returned reference is
    // what a caller changes to install its own EncerrarPrograma.
    static TAmbienteSupervisor a;
    return a;
}

// The empty reason makes Dispor leave out the warning box.
TFrmSupervisor::TFrmSupervisor(QWidget* AOwner) : TFrmSupervisor(AOwner, maSupervisor, QString()) {}

// With a null AOwner no Qt parent deletes the window, so the caller must; Autorizar holds it in a
// unique_ptr.
TFrmSupervisor* TFrmSupervisor::CriarCom(QWidget* AOwner, const QString& AMotivo)
{
    return new TFrmSupervisor(AOwner, maSupervisor, AMotivo);
}

TFrmSupervisor::TFrmSupervisor(QWidget* AOwner, TModoAutorizacao AModo, const QString& AMotivo)
    : TJanelaDesenhada(AOwner, kAzul, kAzulClaro), FMotivo(AMotivo), FModo(AModo)
{
    // Cleared before anything is asked, so the code of whoever approved an earlier request cannot
    // be taken for an answer to this one.
    if (Dados)
        Dados->idSupervisorAutorizou = 0;
    // The order matters: Dispor shifts the positions Montar sets, LerPessoas needs the list and
    // the error line to exist, and rounding and centring come once the size is final.
    Montar();
    Dispor();
    LerPessoas();
    PreverTeclas();
    ArredondarJanela(this, 10);
    Centralizar();
}

// The positions are those of a supervisor request with a reason of up to two lines or so; Dispor
// corrects them for the other cases.
void TFrmSupervisor::Montar()
{
    resize(470, 408);
    lblTitulo = NovoRotulo(this, QStringLiteral("Autorização do supervisor"), 16, true, kTexto);
    lblTitulo->setGeometry(86, 4, 326, 68);
    lblTitulo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblMotivo = NovoRotulo(this, QStringLiteral("O que está sendo autorizado."), 13, true, kTexto);
    lblMotivo->setGeometry(68, kTopoMotivo, 366, 32);
    lblMotivo->setWordWrap(true);
    lblMotivo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblQuem = NovoRotulo(this, QStringLiteral("Supervisor"), 12, false, kCinza);
    lblQuem->setGeometry(24, 162, 422, 18);
    cbQuem = new TCampoLista(this);
    cbQuem->setObjectName(QStringLiteral("cbQuem"));
    cbQuem->setGeometry(20, 180, 430, 50);
    lblSenha = NovoRotulo(this, QStringLiteral("Senha"), 12, false, kCinza);
    lblSenha->setGeometry(24, 238, 422, 18);
    edSenha = new QLineEdit(this);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setGeometry(36, 271, 364, 22);
    edSenha->setFrame(false);
    edSenha->setFont(FonteDoTema(16));
    edSenha->setEchoMode(QLineEdit::Password);
    btOlho = new TBotaoIcone(this);
    btOlho->setGeometry(408, 266, 30, 30);
    btOlho->SetGlifo(QString(QChar(0xE7B3)));
    btOlho->SetGlifoAlt(QStringLiteral("*"));
    btOlho->SetHint(QStringLiteral("Mostrar a senha"));
    const TControlesDoRodape rodape = CriarRodape(308, 349, 172, QStringLiteral("Liberar"));
    lblErro = rodape.erro;
    btCancelar = rodape.cancelar;
    btLiberar = rodape.confirmar;
    btFecharX = rodape.fechar;
    setTabOrder(cbQuem, edSenha);
    setTabOrder(edSenha, btLiberar);
    setTabOrder(btLiberar, btCancelar);
    connect(btLiberar, &TBotaoBS::OnClick, this, &TFrmSupervisor::Liberar);
    connect(btCancelar, &TBotaoBS::OnClick, this, &TFrmSupervisor::Desistir);
    connect(btFecharX, &TBotaoIcone::OnClick, this, &TFrmSupervisor::Desistir);
    connect(btOlho, &TBotaoIcone::OnClick, this, &TFrmSupervisor::VerSenha);
}

void TFrmSupervisor::Dispor()
{
    if (FModo == maOperador) {
        lblTitulo->setText(QStringLiteral("Retomar o caixa"));
        lblQuem->setText(QStringLiteral("Operador"));
    }
    setWindowTitle(lblTitulo->text());
    // In this case Desistir ends the program, so the button has to say so.
    if (FModo == maOperador && BloqueioInatividade())
        btCancelar->SetCaption(QStringLiteral("Sair do sistema"));
    int deslocamento = 0;
    const QString motivo = FMotivo.trimmed();
    if (!motivo.isEmpty()) {
        lblMotivo->setText(FMotivo);
        const int h = AlturaTextoQuebrado(nullptr, lblMotivo->font(), FMotivo, lblMotivo->width() + 4);
        // The box is the text plus 24, at least 54. A text of 17 gives 54 and no shift; a text of
        // 51 gives a box of 75, a label of 53 and a shift of 21.
        FAltAviso = std::max(h + 24, 54);
        FTopoAviso = kTopoMotivo - 12;
        lblMotivo->resize(lblMotivo->width(), FAltAviso - 22);
        deslocamento = FAltAviso - 54;
    } else {
        // Without a reason the rest moves up by 72, which puts the label above the list at 90
        // instead of 162.
        lblMotivo->hide();
        FTopoAviso = 0;
        deslocamento = -72;
    }
    Deslocar(kTopoMotivo, deslocamento, lblMotivo);
}

void TFrmSupervisor::LerPessoas()
{
    const std::vector<TQuemAutoriza> pessoas = ListarQuemAutoriza(FModo);
    // The code travels as the item's data; Liberar reads it back to know whose password to check.
    for (const TQuemAutoriza& p : pessoas)
        cbQuem->AdicionarItem(p.Login, p.Codigo);
    // A single candidate is chosen in advance, so the password can be typed at once.
    if (pessoas.size() == 1) {
        cbQuem->SetItemIndex(0);
        edSenha->setFocus();
    } else if (pessoas.empty()) {
        // SetErro leaves the focus alone while the window is not yet visible, hence the explicit
        // setFocus in each branch.
        SetErro(FModo == maOperador ? QStringLiteral("Nenhum caixa aberto neste terminal.")
                                    : QStringLiteral("Nenhum supervisor ativo cadastrado."));
        edSenha->setFocus();
    } else {
        cbQuem->setFocus();
    }
}

QString TFrmSupervisor::Erro() const
{
    return lblErro->isHidden() ? QString() : lblErro->text();
}

void TFrmSupervisor::SetErro(const QString& texto)
{
    lblErro->setText(texto);
    lblErro->setVisible(!texto.isEmpty());
    // Selecting the old password lets the next keystroke replace it. This is skipped during
    // construction, when LerPessoas decides the focus.
    if (!texto.isEmpty() && isVisible()) {
        edSenha->selectAll();
        if (edSenha->isEnabled())
            edSenha->setFocus();
    }
}

void TFrmSupervisor::Liberar()
{
    const int i = cbQuem->ItemIndex();
    // No selection becomes code 0, which the next test refuses together with any code that is not
    // positive.
    const int codigo = i >= 0 ? cbQuem->DadoDoItem(i).toInt() : 0;
    if (codigo <= 0) {
        SetErro(FModo == maOperador ? QStringLiteral("Escolha o operador.") : QStringLiteral("Escolha o supervisor."));
        // Must follow SetErro, which has just moved the focus to the password.
        cbQuem->setFocus();
        return;
    }
    const QString senha = edSenha->text();
    // Only the emptiness test trims; the password goes to the check exactly as typed. A blank one
    // is not counted as an attempt.
    if (senha.trimmed().isEmpty()) {
        SetErro(QStringLiteral("Digite a senha."));
        return;
    }
    const QString login = cbQuem->Texto();
    bool aceita = false;
    try {
        aceita = ConferirQuemAutoriza(FModo, codigo, senha);
    } catch (std::exception& e) {
        // A database failure is no refusal: nothing is counted and the window stays open.
        if (auto& tratador = TratadorDeExcecaoDaAplicacao())
            tratador(e);
        else
            MostrarErro(QStringLiteral("Erro"), MensagemDe(e));
        return;
    }
    if (aceita) {
        // Set before accept, because closing the window lets exec return and the caller reads this
        // flag next.
        FAutorizou = true;
        if (Dados) {
            Dados->vAutorizar = true;
            Dados->idSupervisorAutorizou = codigo;
        }
        // This arg overload fills the three places in one pass, so a percent mark inside the
        // reason is not taken for a placeholder.
        LogInfo(kArea, QStringLiteral("autorizado"),
                QStringLiteral("quem=%1 motivo=%2 pediu=%3").arg(login, FMotivo, UsuarioDaSessao()));
        accept();
        return;
    }
    Recusada(login);
}

// Handles a wrong password only; empty fields and database failures return from Liberar earlier
// and leave the counter as it was.
void TFrmSupervisor::Recusada(const QString& login)
{
    ++FTentativas;
    LogAviso(kArea, QStringLiteral("senha recusada"),
             QStringLiteral("quem=%1 tentativa=%2 motivo=%3 pediu=%4")
                 .arg(login)
                 .arg(FTentativas)
                 .arg(FMotivo, UsuarioDaSessao()));
    // With a limit of 3, refusals 1 and 2 keep the window open with a message and the third closes
    // it.
    if (FTentativas < kTentativasSupervisor) {
        SetErro(TextoSenhaRecusada(login, FTentativas));
        return;
    }
    LogAviso(kArea, QStringLiteral("autorizacao abandonada"),
             QStringLiteral("%1 senhas recusadas para %2").arg(FTentativas).arg(login));
    // Comes before the notice, so the password window is already closed when the message appears.
    Desistir();
    MostrarAviso(QStringLiteral("Autorização não concedida"), TextoAutorizacaoAbandonada(FTentativas));
}

void TFrmSupervisor::Desistir()
{
    // Undoes both marks that Liberar sets, the window's own and the one in Dados.
    FAutorizou = false;
    if (Dados)
        Dados->vAutorizar = false;
    if (FModo == maOperador && BloqueioInatividade()) {
        LogAviso(kArea, QStringLiteral("saiu no bloqueio de inatividade"),
                 QStringLiteral("usuario=") + UsuarioDaSessao());
        if (const auto& encerrar = AmbienteSupervisor().EncerrarPrograma)
            encerrar();
        else
            QCoreApplication::quit();
    }
    // Still needed after quit, which only asks the event loop to end and then returns; reject is
    // what makes this window's exec finish.
    reject();
}

void TFrmSupervisor::VerSenha()
{
    // Switches between hidden and plain text, then returns the focus from the eye button to the
    // field.
    edSenha->setEchoMode(edSenha->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    if (edSenha->isEnabled() && edSenha->isVisible())
        edSenha->setFocus();
}

bool TFrmSupervisor::TeclaPrevia(QKeyEvent* e)
{
    // The list's own card handles its keys while it is open.
    if (cbQuem->Aberto())
        return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Liberar();
        return true;
    case Qt::Key_Escape:
        Desistir();
        return true;
    default:
        return false;
    }
}

QString TFrmSupervisor::GlifoDoEmblema() const
{
    return QString(QChar(FModo == maOperador ? 0xE77B : 0xE72E));
}

QString TFrmSupervisor::NotaDoRodape() const
{
    // Names the session's user, who made the request, and not the person chosen in the list.
    const QString quem = UsuarioDaSessao().trimmed();
    return quem.isEmpty() ? QString() : QStringLiteral("pedido por ") + UsuarioDaSessao();
}

void TFrmSupervisor::PintarCorpo(QPainter& dc)
{
    const int w = width();
    // FTopoAviso doubles as the switch for the box: Dispor leaves it at 0 when there is no reason,
    // and at 90 otherwise.
    if (FTopoAviso > 0) {
        PintarRetanguloArredondado(dc, Retangulo(24, FTopoAviso, w - 24, FTopoAviso + FAltAviso), 5, kAviso, QColor());
        dc.setPen(kAvisoForte);
        const QRect badge = Retangulo(36, FTopoAviso + 14, 64, FTopoAviso + 42);
        if (TemFonteGlifos()) {
            dc.setFont(FonteDeGlifos(16));
            EscreverCentrado(dc, QString(QChar(0xEA18)), badge);
        } else {
            dc.setFont(FonteDoTema(17, true));
            EscreverCentrado(dc, QStringLiteral("!"), badge);
        }
    }
    // The box is wider than the field because it also encloses the eye button. With the field at
    // 271 it runs from 260 to 302.
    const int topo = edSenha->y();
    PintarRetanguloArredondado(dc, Retangulo(24, topo - 11, w - 24, topo + 31), 5, Qt::white, kBorda);
}

bool TFrmSupervisor::Autorizar(const QString& AMotivo)
{
    QWidget* fundo = EscurecerFundo();
    // Destroyed after the window, which is declared later, and also when CriarCom throws while
    // reading the list of people.
    struct Clarear {
        QWidget*& f;
        ~Clarear() { ClarearFundo(f); }
    } clarear{fundo};
    std::unique_ptr<TFrmSupervisor> janela(CriarCom(nullptr, AMotivo));
    janela->exec();
    return janela->Autorizou();
}

// Adds only the mode and the fixed reason; the different title, label and cancel behaviour come
// from the base class testing FModo.
TfrmLoginOperador::TfrmLoginOperador(QWidget* AOwner)
    : TFrmSupervisor(
        AOwner, maOperador,
        QStringLiteral("O caixa foi bloqueado por inatividade. Informe o operador e a senha para voltar ao KALVO."))
{
}

} // namespace kalvo
