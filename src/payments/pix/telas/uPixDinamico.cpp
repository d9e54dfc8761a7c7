/*
 * Runs the window of a dynamic PIX charge around the controller it owns. Clicks, keys and a
 * one-second timer call controller actions, while Atualizar() copies the controller's screen state
 * into the widgets and starts or stops that timer. The window closes in two ways: Fechar() ends
 * exec() with the approval result, and reject() first asks the controller for leave. Both set
 * FFechando, after which close requests go straight to QDialog.
 */
#include "payments/pix/telas/uPixDinamico.h"

#include "base/Excecoes.h"
#include "payments/pix/dinamico/uRegrasPixDinamico.h"
#include "platform/report/RelatorioPreparado.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"
#include "shell/uPreviaRelatorio.h"
#include "shell/uRelatorioExcecao.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

namespace kalvo {

namespace {

QLabel* Rotulo(QWidget* pai, const QString& texto, int x, int y, int largura, int pontos, bool negrito,
               const QColor& cor = CorTexto)
{
    return RotuloDeFormulario(pai, texto, x, y, largura, pontos, 24, negrito, cor);
}

} // namespace

// The controller is given this window while its widget pointers are still null. The widgets and
// the timer must all exist before the Atualizar() at the end of the body, which uses them without
// checking.
TfrmPixDinamico::TfrmPixDinamico(TDmPix& pix, QWidget* pai)
    : QDialog(pai), FCobranca(std::make_unique<TCobrancaPixDinamica>(pix, *this))
{
    setObjectName(QStringLiteral("frmPixDinamico"));
    setWindowTitle(QStringLiteral("Pagamento PIX"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, QStringLiteral("Pagamento PIX"),
        QStringLiteral("Informe o valor e gere o QR Code (F2); o pagamento é confirmado sozinho pelo PSP."), 800, 560,
        true);
    m.Cabecalho->setObjectName(QStringLiteral("pnCabecalho"));

    auto* cartao = new TPainelBS(m.Corpo);
    cartao->setObjectName(QStringLiteral("pnCartao"));
    cartao->ComoCartao(CorPagina);
    cartao->setGeometry(16, 88, 768, 396);

    Rotulo(cartao, QStringLiteral("Total PIX:"), 20, 18, 110, 12, true);
    FLblTotal = Rotulo(cartao, QString(), 130, 16, 200, 14, true);
    FLblTotal->setObjectName(QStringLiteral("lblTotal"));
    Rotulo(cartao, QStringLiteral("Restante:"), 20, 50, 110, 12, true);
    FLblRestante = Rotulo(cartao, QString(), 130, 48, 200, 14, true, QColor(0x8B, 0, 0));
    FLblRestante->setObjectName(QStringLiteral("lblRestante"));
    FLblPSP = Rotulo(cartao, QString(), 440, 18, 308, 12, true, CorTextoSecundario);
    FLblPSP->setObjectName(QStringLiteral("lblPSP"));
    FLblPSP->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Rotulo(cartao, QStringLiteral("Valor (R$):"), 20, 88, 200, 12, true);
    FEdtValor = EditDeFormulario(cartao, QStringLiteral("edtValor"), 20, 114, 180, 15, 36);
    // Only the two text boxes are filtered, since they could keep keys for themselves. Keys that
    // other widgets do not use travel up to the dialog's keyPressEvent().
    FEdtValor->installEventFilter(this);
    FBtnGerar = new TBotaoBS(cartao);
    FBtnGerar->setObjectName(QStringLiteral("btnGerar"));
    FBtnGerar->SetCaption(QStringLiteral("Gerar QR Code (F2)"));
    FBtnGerar->SetEstilo(ebPrimario);
    FBtnGerar->setGeometry(212, 114, 196, 36);
    connect(FBtnGerar, &TBotaoBS::OnClick, this, [this] { btnGerarClick(); });

    FLblStatus = Rotulo(cartao, QString(), 20, 166, 388, 11, false);
    FLblStatus->setObjectName(QStringLiteral("lblStatus"));
    FPbExpiracao = new QProgressBar(cartao);
    FPbExpiracao->setObjectName(QStringLiteral("pbExpiracao"));
    FPbExpiracao->setTextVisible(false);
    FPbExpiracao->setGeometry(20, 194, 388, 8);
    FPbExpiracao->setRange(0, 1);
    FPbExpiracao->setValue(0);

    Rotulo(cartao, QStringLiteral("PIX Copia e Cola:"), 20, 216, 200, 11, true);
    FMemCopiaCola = new QPlainTextEdit(cartao);
    FMemCopiaCola->setObjectName(QStringLiteral("memCopiaCola"));
    FMemCopiaCola->setReadOnly(true);
    FMemCopiaCola->setFont(FonteDoTema(9));
    FMemCopiaCola->setGeometry(20, 242, 388, 136);
    FMemCopiaCola->installEventFilter(this);

    FImgQR = new QLabel(cartao);
    FImgQR->setObjectName(QStringLiteral("imgQR"));
    FImgQR->setAlignment(Qt::AlignCenter);
    FImgQR->setGeometry(436, 50, 312, 328);

    FBtnCopiar = CriarBotaoFuncao(m.Rodape, QStringLiteral("Copiar (F4)"), QStringLiteral("Copia o PIX Copia e Cola"),
                                  fnNeutro, [this] { Executar(&TCobrancaPixDinamica::btnCopiarClick); });
    FBtnCopiar->setObjectName(QStringLiteral("btnCopiar"));
    FBtnImprimirQR = CriarBotaoFuncao(m.Rodape, QStringLiteral("Imprimir QR (F3)"), QStringLiteral("Imprime o QR Code"),
                                      fnImprimir, [this] { Executar(&TCobrancaPixDinamica::btnImprimirQRClick); });
    FBtnImprimirQR->setObjectName(QStringLiteral("btnImprimirQR"));
    FBtnCancelar = CriarBotaoFuncao(m.Rodape, QStringLiteral("Cancelar (ESC)"), QStringLiteral("Fecha a cobrança"),
                                    fnCancelar, [this] { reject(); });
    FBtnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Copy, print, cancel, in that order.
    FBtnCopiar->SetGrupo(1);
    FBtnImprimirQR->SetGrupo(2);
    FBtnCancelar->SetGrupo(3);
    m.Rodape->Arrumar();

    // Created stopped. Atualizar() alone starts and stops it, following the controller's tmrPoll
    // flag.
    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("tmrPoll"));
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] { Executar(&TCobrancaPixDinamica::tmrPollTimer); });

    AplicarTema(this);
    Atualizar();
}

TfrmPixDinamico::~TfrmPixDinamico() = default;

// Common path for controller actions without parameters: the buttons, the shortcuts and each timer
// tick.
void TfrmPixDinamico::Executar(void (TCobrancaPixDinamica::*acao)())
{
    // Nothing may escape into Qt's event loop: shown, logged, and the window goes on.
    try {
        ((*FCobranca).*acao)();
    } catch (const std::exception& e) {
        RegistrarExcecao(QStringLiteral("TfrmPixDinamico"), e);
        Erro(QStringLiteral("PIX"), MensagemDaExcecao(e));
    }
}

// GerarCobranca() takes the typed text, so it cannot go through Executar(); it has its own try
// block and its own error title. The button, F2 and Enter in the value field all come here.
void TfrmPixDinamico::btnGerarClick()
{
    const QString texto = FEdtValor->text();
    try {
        FCobranca->GerarCobranca(texto);
    } catch (const std::exception& e) {
        RegistrarExcecao(QStringLiteral("TfrmPixDinamico.GerarCobranca"), e);
        Erro(QStringLiteral("Falha ao gerar PIX"), MensagemDaExcecao(e));
    }
}

void TfrmPixDinamico::Atualizar()
{
    const TTelaPixDinamico& t = FCobranca->Tela();
    FLblPSP->setText(t.lblPSP);
    FLblTotal->setText(t.lblTotal);
    FLblRestante->setText(t.lblRestante);
    // Rewriting a line edit moves the cursor to its end and drops the selection, so equal text is
    // not set again while the user is typing.
    if (FEdtValor->text() != t.edtValor)
        FEdtValor->setText(t.edtValor);
    FLblStatus->setText(t.lblStatus);
    // As with the value field, equal text is left alone to keep the user's selection.
    if (FMemCopiaCola->toPlainText() != t.memCopiaCola)
        FMemCopiaCola->setPlainText(t.memCopiaCola);
    // Stretched, proportional, without smoothing: the modules stay sharp.
    FImgQR->setPixmap(t.imgQR.isNull() ? QPixmap()
                                       : QPixmap::fromImage(t.imgQR.scaled(FImgQR->size(), Qt::KeepAspectRatio,
                                                                           Qt::FastTransformation)));
    // A range of 0 to 0 would turn the bar into Qt's moving busy indicator, so a maximum of 0
    // becomes 1 and the bar stays empty.
    FPbExpiracao->setRange(0, std::max(1, t.pbMaximo));
    // Must follow setRange(): QProgressBar ignores a value outside its current range, so 200 would
    // be lost while the range is still the initial 0 to 1.
    FPbExpiracao->setValue(t.pbPosicao);
    FBtnGerar->setEnabled(t.btnGerar);
    FBtnImprimirQR->setEnabled(t.btnImprimirQR);
    // start() on a running timer begins its interval again, so refreshes arriving within each
    // second would keep putting off the tick. It is therefore called only when the timer is
    // stopped.
    if (t.tmrPoll && !FTimer->isActive())
        FTimer->start();
    else if (!t.tmrPoll && FTimer->isActive())
        FTimer->stop();
    // The controller asks for the focus by changing a counter. Going from 0 to 1 focuses and
    // selects the value once; later refreshes that still carry 1 leave the focus where the user
    // put it.
    if (t.focosNoValor != FFocosVistos) {
        FFocosVistos = t.focosNoValor;
        FEdtValor->setFocus();
        FEdtValor->selectAll();
    }
    // Draws the status at once instead of at the next pass of the event loop, so the text is
    // visible even if a blocking call follows on this thread.
    FLblStatus->repaint();
}

void TfrmPixDinamico::Fechar()
{
    // Raised before FormClose(), so a close request that arrives meanwhile is not sent through
    // FormCloseQuery().
    FFechando = true;
    // Runs now, while the end of exec() waits in the event queue. The approval flag is read only
    // when that queued call runs.
    FCobranca->FormClose();
    // Queued: the window may be asked to close while it is still being shown.
    QMetaObject::invokeMethod(
        this, [this] { done(FCobranca->bAprovado ? QDialog::Accepted : QDialog::Rejected); }, Qt::QueuedConnection);
}

void TfrmPixDinamico::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (FFechando)
        return;
    // A failure to open the charge is shown and then closes the window; since Fechar() queues its
    // done(), this also works from inside the show event.
    try {
        FCobranca->FormShow();
    } catch (const std::exception& ex) {
        RegistrarExcecao(QStringLiteral("TfrmPixDinamico.FormShow"), ex);
        Erro(QStringLiteral("PIX"), MensagemDaExcecao(ex));
        Fechar();
    }
}

// Shared by the event filter and keyPressEvent(); a key taken here goes no further.
bool TfrmPixDinamico::FormKeyDown(int tecla)
{
    switch (tecla) {
    case Qt::Key_F2:
        btnGerarClick();
        return true;
    case Qt::Key_F3:
        Executar(&TCobrancaPixDinamica::btnImprimirQRClick);
        return true;
    case Qt::Key_F4:
        Executar(&TCobrancaPixDinamica::btnCopiarClick);
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

void TfrmPixDinamico::keyPressEvent(QKeyEvent* e)
{
    if (!FormKeyDown(e->key()))
        QDialog::keyPressEvent(e);
}

bool TfrmPixDinamico::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(alvo, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Shortcuts come before the rules of the value field, so F2 or Esc works the same from either
    // text box.
    if (FormKeyDown(k->key()))
        return true;
    if (alvo == FEdtValor) {
        // Returning true also keeps Enter from reaching QDialog, which would press its default
        // button.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            btnGerarClick();
            return true;
        }
        // Only what a value is written with: any other character is dropped.
        const QString texto = k->text();
        // Arrows have no text, and Backspace or Ctrl+V carry a control character that is not
        // printable, so editing keys pass and only printable characters are tested.
        if (!texto.isEmpty() && texto.at(0).isPrint() && !pix::TeclaAceitaNoValor(texto.at(0)))
            return true;
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmPixDinamico::closeEvent(QCloseEvent* e)
{
    if (FFechando) {
        QDialog::closeEvent(e);
        return;
    }
    // The event is refused first; reject() then closes the window itself if the controller allows
    // it.
    e->ignore();
    reject();
}

void TfrmPixDinamico::reject()
{
    if (FFechando) {
        QDialog::reject();
        return;
    }
    // Starts as true so that an exception in FormCloseQuery() is shown but does not lock the user
    // in: the window still closes.
    bool pode = true;
    try {
        pode = FCobranca->FormCloseQuery();
    } catch (const std::exception& e) {
        RegistrarExcecao(QStringLiteral("TfrmPixDinamico.FormCloseQuery"), e);
        Erro(QStringLiteral("PIX"), MensagemDaExcecao(e));
    }
    if (!pode)
        return;
    // Set before the controller is told, so reject() cannot start a second round of questions
    // while FormClose() runs.
    FFechando = true;
    FCobranca->FormClose();
    QDialog::reject();
}

void TfrmPixDinamico::Aviso(const QString& titulo, const QString& texto)
{
    MostrarAviso(titulo, texto);
}

void TfrmPixDinamico::Erro(const QString& titulo, const QString& texto)
{
    MostrarErro(titulo, texto);
}

bool TfrmPixDinamico::Confirmar(const QString& titulo, const QString& texto)
{
    // The namespace qualifier is required: without it the name would resolve to this same method,
    // which would call itself without end.
    return kalvo::Confirmar(titulo, texto);
}

void TfrmPixDinamico::Copiar(const QString& texto)
{
    QGuiApplication::clipboard()->setText(texto);
}

void TfrmPixDinamico::Previa(const TRelatorioPreparado& relatorio, const QString& impressora)
{
    TfrmPreviaRelatorio::Exibir(relatorio, QStringLiteral("QR Code PIX"), impressora);
}

} // namespace kalvo
