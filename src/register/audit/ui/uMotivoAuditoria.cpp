/*
 * Runs the modal window that makes an operator pick a fixed reason, with an optional typed detail,
 * before an operation goes on. PedirMotivoAuditoria dims the background, runs TFormMotivo and
 * hands back the composed text. Buttons and keys both lead to Confirmar or Desistir, and Confirmar
 * closes the window only when ConferirMotivo returns no error text. The controls get fixed
 * positions first and are then shifted for a long question, so PintarCorpo works from the detail
 * field's current position.
 */
#include "register/audit/ui/uMotivoAuditoria.h"

#include "register/audit/uMotivosAuditoria.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <memory>

namespace kalvo {

namespace {
const QColor kOuro(0xB9, 0x89, 0x00);
const QColor kOuroClaro(0xFF, 0xF3, 0xCD);
const QColor kTexto(0x21, 0x25, 0x29);
const QColor kCinza(0x6C, 0x75, 0x7D);
const QColor kBorda(0xDE, 0xE5, 0xE6);
} // namespace

TFormMotivo::TFormMotivo(const QString& ATitulo, const QString& APrompt) : TJanelaDesenhada(nullptr, kOuro, kOuroClaro)
{
    resize(470, 374);
    lblTitulo = NovoRotulo(this, ATitulo, 16, true, kTexto);
    lblTitulo->setGeometry(86, 4, 326, 68);
    lblTitulo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWindowTitle(ATitulo);
    lblPrompt = NovoRotulo(this, APrompt, 13, false, kTexto);
    lblPrompt->setGeometry(24, 90, 422, 22);
    lblPrompt->setWordWrap(true);
    lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMotivo = NovoRotulo(this, QStringLiteral("Motivo"), 12, false, kCinza);
    lblMotivo->setGeometry(24, 128, 422, 18);
    cbMotivo = new TCampoLista(this);
    cbMotivo->setObjectName(QStringLiteral("cbMotivo"));
    cbMotivo->setGeometry(20, 146, 430, 50);
    cbMotivo->SetItens(MotivosDeAuditoria());
    lblDetalhe = NovoRotulo(this, QStringLiteral("Detalhe (opcional)"), 12, false, kCinza);
    lblDetalhe->setGeometry(24, 204, 422, 18);
    edDetalhe = new QLineEdit(this);
    edDetalhe->setObjectName(QStringLiteral("edDetalhe"));
    edDetalhe->setGeometry(36, 238, 398, 20);
    edDetalhe->setFrame(false);
    edDetalhe->setFont(FonteDoTema(15));
    edDetalhe->setMaxLength(kTamDetalheMotivo);
    const TControlesDoRodape rodape = CriarRodape(274, 315, 182, QStringLiteral("Confirmar"));
    lblErro = rodape.erro;
    btCancelar = rodape.cancelar;
    btConfirmar = rodape.confirmar;
    btFecharX = rodape.fechar;
    setTabOrder(cbMotivo, edDetalhe);
    setTabOrder(edDetalhe, btConfirmar);
    setTabOrder(btConfirmar, btCancelar);
    connect(btConfirmar, &TBotaoBS::OnClick, this, &TFormMotivo::Confirmar);
    connect(btCancelar, &TBotaoBS::OnClick, this, &TFormMotivo::Desistir);
    connect(btFecharX, &TBotaoIcone::OnClick, this, &TFormMotivo::Desistir);

    // A long question pushes what is below it down.
    const int antes = lblPrompt->height();
    // The prompt label starts 22 high. A measured text of 54 gives 58, so what lies below moves
    // down by 36; a measured 18 gives 22 and nothing moves.
    const int altura = AlturaTextoQuebrado(nullptr, lblPrompt->font(), APrompt, lblPrompt->width()) + 4;
    lblPrompt->resize(lblPrompt->width(), altura);
    // The limit is the prompt's own top, 90, so the title at 4 stays put; the prompt is excepted
    // because it has just been resized in place.
    Deslocar(std::max(lblPrompt->y(), kAlturaFaixa), altura - antes, lblPrompt);
    cbMotivo->setFocus();
    // Comes after the last control is created, since the key filter covers the controls that exist
    // at this point.
    PreverTeclas();
    ArredondarJanela(this, 10);
    Centralizar();
}

QString TFormMotivo::Motivo() const
{
    return ComporMotivo(cbMotivo->Texto(), edDetalhe->text());
}

QString TFormMotivo::Erro() const
{
    // isHidden reads the label's own flag, so a message set before the window is shown is still
    // reported; isVisible would be false then.
    return lblErro->isHidden() ? QString() : lblErro->text();
}

void TFormMotivo::SetErro(const QString& texto)
{
    lblErro->setText(texto);
    lblErro->setVisible(!texto.isEmpty());
}

void TFormMotivo::Confirmar()
{
    const QString erro = ConferirMotivo(cbMotivo->Texto(), edDetalhe->text());
    // Set even when the check passes, so that an empty text hides the message of an earlier try.
    SetErro(erro);
    if (erro.isEmpty()) {
        accept();
        return;
    }
    // Focus goes to what has to be corrected: the list when nothing is chosen, otherwise the
    // detail.
    if (cbMotivo->ItemIndex() < 0)
        cbMotivo->setFocus();
    else
        edDetalhe->setFocus();
}

void TFormMotivo::Desistir()
{
    reject();
}

bool TFormMotivo::TeclaPrevia(QKeyEvent* e)
{
    // An open list needs Enter and Escape for itself; taking them here would confirm or close the
    // whole window.
    if (cbMotivo->Aberto())
        return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (qobject_cast<TBotaoBS*>(focusWidget()))
            return false; // the focused button answers its own Enter
        // Enter on a list with no choice opens it instead of raising the missing-reason error.
        if (focusWidget() == cbMotivo && cbMotivo->ItemIndex() < 0) {
            cbMotivo->Abrir();
            return true;
        }
        Confirmar();
        return true;
    case Qt::Key_Escape:
        Desistir();
        return true;
    default:
        return false;
    }
}

QString TFormMotivo::GlifoDoEmblema() const
{
    return QString(QChar(0xEA18));
}

QString TFormMotivo::NotaDoRodape() const
{
    return QStringLiteral("fica registrado na auditoria");
}

void TFormMotivo::PintarCorpo(QPainter& dc)
{
    // With the field at 238 the box runs from 226 to 268, and it moves along when Deslocar moves
    // the field.
    const int topo = edDetalhe->y();
    PintarRetanguloArredondado(dc, Retangulo(24, topo - 12, width() - 24, topo + 30), 5, Qt::white, kBorda);
}

bool PedirMotivoAuditoria(const QString& ATitulo, const QString& APrompt, QString& AMotivo)
{
    AMotivo.clear();
    QWidget* fundo = EscurecerFundo();
    // Declared before the window, so it is destroyed after it: the dimming goes last, also when
    // the constructor or exec throws.
    struct Clarear {
        QWidget*& f;
        ~Clarear() { ClarearFundo(f); }
    } clarear{fundo};
    auto janela = std::make_unique<TFormMotivo>(ATitulo, APrompt);
    const bool ok = janela->exec() == QDialog::Accepted;
    if (ok)
        AMotivo = janela->Motivo();
    return ok;
}

} // namespace kalvo
