/*
 * Shows the static PIX code of a sale and hands clicks and keys to the controller it owns.
 * Controller actions go through Executar(), and the controller reaches back through the window's
 * interface: Atualizar() copies its screen state into the widgets, Fechar() ends exec() with the
 * result. Esc, the refusal button and the close box all meet in reject(), which asks the
 * controller instead of closing. Only once FFechando is set do close requests reach QDialog.
 */
#include "payments/pix/telas/uAguardarGeracaoPix.h"

#include "base/Excecoes.h"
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
#include <QPlainTextEdit>

namespace kalvo {

namespace {

} // namespace

// The controller receives this window before any widget exists, so Atualizar() can work only from
// the end of this body on, where it is called to show the initial state.
TfrmAguardarGeracaoPix::TfrmAguardarGeracaoPix(QWidget* pai)
    : QDialog(pai), FCobranca(std::make_unique<TCobrancaPixEstatica>(*this))
{
    setObjectName(QStringLiteral("frmAguardarGeracaoPix"));
    setWindowTitle(QStringLiteral("Pagamento PIX - Estático"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, QStringLiteral("Pagamento PIX - Estático"),
        QStringLiteral("O cliente lê o QR Code ou usa o PIX Copia e Cola; confira o comprovante antes de confirmar."),
        760, 560, true);

    auto* cartao = new TPainelBS(m.Corpo);
    cartao->setObjectName(QStringLiteral("pnCartao"));
    cartao->ComoCartao(CorPagina);
    cartao->setGeometry(16, 88, 728, 396);

    RotuloDeFormulario(cartao, QStringLiteral("PIX Estático"), 20, 16, 200, 14, 26, true);
    FLblVenda = RotuloDeFormulario(cartao, QString(), 220, 16, 160, 12, 26, true, CorTextoSecundario);
    FLblVenda->setObjectName(QStringLiteral("lblVenda"));
    FLblVenda->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RotuloDeFormulario(cartao, QStringLiteral("Valor a receber:"), 20, 54, 200, 11, 22, true, CorTextoSecundario);
    FLblValor = RotuloDeFormulario(cartao, QString(), 20, 76, 360, 20, 34, true);
    FLblValor->setObjectName(QStringLiteral("lblValor"));

    auto* instrucao =
        RotuloDeFormulario(cartao,
                           QStringLiteral("O cliente lê o QR Code ou usa o PIX Copia e Cola abaixo.\n"
                                          "Confira o comprovante no celular do cliente ANTES de confirmar."),
                           20, 120, 360, 10, 44, false);
    instrucao->setWordWrap(true);
    RotuloDeFormulario(cartao, QStringLiteral("PIX Copia e Cola:"), 20, 176, 200, 11, 22, true);
    FEdtFluxoCopiaECola = new QPlainTextEdit(cartao);
    FEdtFluxoCopiaECola->setObjectName(QStringLiteral("edtFluxoCopiaECola"));
    FEdtFluxoCopiaECola->setReadOnly(true);
    FEdtFluxoCopiaECola->setFont(FonteDoTema(9));
    FEdtFluxoCopiaECola->setGeometry(20, 202, 360, 124);
    FBtnFluxoCopiaECola = new TBotaoBS(cartao);
    FBtnFluxoCopiaECola->setObjectName(QStringLiteral("btnFluxoCopiaECola"));
    FBtnFluxoCopiaECola->SetCaption(QStringLiteral("Copiar (F4)"));
    FBtnFluxoCopiaECola->SetEstilo(ebPrimario);
    FBtnFluxoCopiaECola->setGeometry(20, 338, 160, 36);
    connect(FBtnFluxoCopiaECola, &TBotaoBS::OnClick, this,
            [this] { Executar(&TCobrancaPixEstatica::btnFluxoCopiaEColaClick); });

    // The code's picture: 300 by 300, centred across the panel, 15 from its top.
    FPnlPIXimg = new TPainelBS(cartao);
    FPnlPIXimg->setObjectName(QStringLiteral("pnlPIXimg"));
    FPnlPIXimg->setGeometry(400, 16, 308, 358);
    FImgQR = new QLabel(FPnlPIXimg);
    FImgQR->setObjectName(QStringLiteral("imgQR"));
    FImgQR->setAlignment(Qt::AlignCenter);
    // With a panel 308 wide the left margin is (308 - 300) / 2 = 4.
    FImgQR->setGeometry((FPnlPIXimg->width() - 300) / 2, 15, 300, 300);

    // The button, the Esc key and the close box share reject(), so the controller hears of a
    // refusal in one way only.
    FBtnNaprovado =
        CriarBotaoFuncao(m.Rodape, QStringLiteral("Não recebido (ESC)"),
                         QStringLiteral("O PIX não chegou: a venda continua aberta"), fnCancelar, [this] { reject(); });
    FBtnNaprovado->setObjectName(QStringLiteral("btnNaprovado"));
    FBtnNaprovado->SetEstilo(ebPerigo);
    FBtnNaprovado->SetTom(tmCheio);
    FBtnImprimeQR =
        CriarBotaoFuncao(m.Rodape, QStringLiteral("Imprimir QR (Ctrl+P)"), QStringLiteral("Imprime o QR Code"),
                         fnImprimir, [this] { Executar(&TCobrancaPixEstatica::btnImprimeQRClick); });
    FBtnImprimeQR->setObjectName(QStringLiteral("btnImprimeQR"));
    FBtnSaprovado = CriarBotaoFuncao(m.Rodape, QStringLiteral("PIX RECEBIDO (ENTER)"),
                                     QStringLiteral("O comprovante foi conferido no celular do cliente"), fnGravar,
                                     [this] { Executar(&TCobrancaPixEstatica::btnSaprovadoClick); });
    FBtnSaprovado->setObjectName(QStringLiteral("btnSaprovado"));
    FBtnSaprovado->SetEstilo(ebSucesso);
    FBtnSaprovado->SetTom(tmCheio);
    FBtnNaprovado->SetGrupo(1);
    FBtnImprimeQR->SetGrupo(2);
    FBtnSaprovado->SetGrupo(3);
    m.Rodape->Arrumar();

    AplicarTema(this);
    // The form sees every key first, whatever has the focus.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    Atualizar();
}

TfrmAguardarGeracaoPix::~TfrmAguardarGeracaoPix() = default;

// The action comes as a pointer to a controller method without parameters, which lets buttons,
// keys and the first show share one try block.
void TfrmAguardarGeracaoPix::Executar(void (TCobrancaPixEstatica::*acao)())
{
    // Nothing may escape into Qt's event loop: shown, logged, and the window goes on.
    try {
        ((*FCobranca).*acao)();
    } catch (const std::exception& e) {
        RegistrarExcecao(QStringLiteral("TfrmAguardarGeracaoPix"), e);
        Erro(QStringLiteral("Falha"), MensagemDaExcecao(e));
    }
}

void TfrmAguardarGeracaoPix::Atualizar()
{
    // A reference to the controller's own state, not a copy: the widgets are set from it here, and
    // the window keeps no second version of these values.
    const TTelaPixEstatico& t = FCobranca->Tela();
    FLblVenda->setText(t.lblVenda);
    FLblValor->setText(t.lblValor);
    // Setting the text resets the cursor and the selection, so an unchanged code is left alone and
    // a selection made by the user survives the refresh.
    if (FEdtFluxoCopiaECola->toPlainText() != t.edtFluxoCopiaECola)
        FEdtFluxoCopiaECola->setPlainText(t.edtFluxoCopiaECola);
    // Stretched, proportional, without smoothing: the modules stay sharp.
    FImgQR->setPixmap(t.imgQR.isNull() ? QPixmap()
                                       : QPixmap::fromImage(t.imgQR.scaled(FImgQR->size(), Qt::KeepAspectRatio,
                                                                           Qt::FastTransformation)));
    FBtnSaprovado->setEnabled(t.btnSaprovado);
    FBtnImprimeQR->setEnabled(t.btnImprimeQR);
    FBtnFluxoCopiaECola->setEnabled(t.btnFluxoCopiaECola);
}

void TfrmAguardarGeracaoPix::Fechar()
{
    // Set before done(), so that a reject() or close event from here on goes to QDialog and not
    // back to the controller.
    FFechando = true;
    // The caller of exec() gets Accepted only when the controller has marked the payment as
    // approved.
    done(FCobranca->bAprovado ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmAguardarGeracaoPix::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Qt can send further show events to the same window, for example after it was hidden. The
    // flag is raised before FormShow runs, so even a show event that arrives during it does not
    // start it again.
    if (FMostrada)
        return;
    FMostrada = true;
    Executar(&TCobrancaPixEstatica::FormShow);
}

// Serves both eventFilter() and keyPressEvent(). True means the key is consumed: the focused
// widget and QDialog then never see it.
bool TfrmAguardarGeracaoPix::FormKeyDown(const QKeyEvent& tecla)
{
    switch (tecla.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Taken ahead of the focused widget, so Enter, on the main keys or the keypad, confirms
        // the payment even while another button has the focus.
        Executar(&TCobrancaPixEstatica::btnSaprovadoClick);
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_F4:
        Executar(&TCobrancaPixEstatica::btnFluxoCopiaEColaClick);
        return true;
    case Qt::Key_P:
        // A plain P is not a shortcut and goes on to whatever has the focus.
        if (!(tecla.modifiers() & Qt::ControlModifier))
            return false;
        Executar(&TCobrancaPixEstatica::btnImprimeQRClick);
        return true;
    default:
        return false;
    }
}

void TfrmAguardarGeracaoPix::keyPressEvent(QKeyEvent* e)
{
    if (!FormKeyDown(*e))
        QDialog::keyPressEvent(e);
}

// Installed by the constructor on every child that exists at its end; a widget created later needs
// the filter installed separately, or it gets its keys before the window does.
bool TfrmAguardarGeracaoPix::eventFilter(QObject* alvo, QEvent* e)
{
    // The type test must come first, because the cast to QKeyEvent is valid only for key events.
    if (e->type() == QEvent::KeyPress && FormKeyDown(*static_cast<QKeyEvent*>(e)))
        return true;
    return QDialog::eventFilter(alvo, e);
}

void TfrmAguardarGeracaoPix::closeEvent(QCloseEvent* e)
{
    // Set by Fechar(); the close is then already decided and may go through.
    if (FFechando) {
        QDialog::closeEvent(e);
        return;
    }
    // The close box does not close by itself. The event is refused and turned into a reject(), and
    // the window goes away only if the controller then calls Fechar().
    e->ignore();
    reject();
}

// QDialog's own cancel path also ends here, so it is overridden to report "not received" to the
// controller. Before FFechando is set this method closes nothing itself.
void TfrmAguardarGeracaoPix::reject()
{
    if (FFechando) {
        QDialog::reject();
        return;
    }
    Executar(&TCobrancaPixEstatica::btnNaprovadoClick);
}

void TfrmAguardarGeracaoPix::Aviso(const QString& titulo, const QString& texto)
{
    MostrarAviso(titulo, texto);
}

void TfrmAguardarGeracaoPix::Erro(const QString& titulo, const QString& texto)
{
    MostrarErro(titulo, texto);
}

void TfrmAguardarGeracaoPix::Copiar(const QString& texto)
{
    QGuiApplication::clipboard()->setText(texto);
}

void TfrmAguardarGeracaoPix::Previa(const TRelatorioPreparado& relatorio, const QString& impressora)
{
    TfrmPreviaRelatorio::Exibir(relatorio, QStringLiteral("QR Code PIX"), impressora);
}

} // namespace kalvo
