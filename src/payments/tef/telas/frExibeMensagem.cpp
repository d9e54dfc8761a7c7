/*
 * Shows one TEF message until the operator or a countdown confirms it. showEvent sets the end time
 * FFim and starts the timer when FTempoEspera is above zero, so the time must be set before the
 * form is shown. Each tick puts the seconds left on the OK button or closes the form with mrOk; a
 * click or key seen by the handlers below ends the count until the next showing.
 */
#include "payments/tef/telas/frExibeMensagem.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/base/uRelogioTema.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace kalvo {

TFormExibeMensagem::TFormExibeMensagem(QWidget* pai)
    : TTelaTEF(pai, QStringLiteral("Mensagem do TEF"),
               QStringLiteral("Confirme no OK (Enter) para continuar; com contagem, ele confirma sozinho."))
{
    setObjectName(QStringLiteral("FormExibeMensagem"));
    setWindowTitle(QStringLiteral("Mensagem do TEF"));
    FAlturaBase = 230;
    resize(460, FAlturaBase);
    lblMensagem = new QLabel(Cartao());
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setAlignment(Qt::AlignCenter);
    lblMensagem->setWordWrap(true);
    lblMensagem->setFont(FonteDoTema(15));
    DefinirAlinhamento(lblMensagem, alClient);
    btOK = CriarBotaoTEF(QStringLiteral("btOK"), QStringLiteral("OK"), mrOk);
    tEspera = new QTimer(this);
    tEspera->setObjectName(QStringLiteral("tEspera"));
    tEspera->setInterval(1000);
    connect(tEspera, &QTimer::timeout, this, &TFormExibeMensagem::tEsperaTimer);
    Terminar();
}

QString TFormExibeMensagem::Mensagem() const
{
    return FMensagem;
}

void TFormExibeMensagem::SetMensagem(const QString& valor)
{
    FMensagem = valor;
    // The TEF breaks lines with CR as well; the label only knows LF.
    QString texto = valor;
    // The pair is replaced first, or CR LF would turn into two line breaks.
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    lblMensagem->setText(texto);
    // Measured from FAlturaBase, not from the present height, so successive messages do not add
    // up: two CRs give 230 plus two lines.
    resize(width(), FAlturaBase + int(valor.count(u'\r')) * AlturaDeLinha(lblMensagem));
}

void TFormExibeMensagem::showEvent(QShowEvent* e)
{
    if (FTempoEspera > 0) {
        FFim = TicksTema() + FTempoEspera;
        tEspera->start();
    } else {
        FFim = 0;
        tEspera->stop();
    }
    TTelaTEF::showEvent(e);
}

void TFormExibeMensagem::tEsperaTimer()
{
    if (FFim == 0)
        return;
    // Closes on the first tick with less than a second left: 2500 ms shows OK (2), 999 ms
    // confirms.
    const qint64 resta = FFim - TicksTema();
    if (resta >= 1000) {
        btOK->SetCaption(QStringLiteral("OK (%1)").arg(resta / 1000));
        return;
    }
    tEspera->stop();
    FFim = 0;
    done(mrOk);
}

void TFormExibeMensagem::PararContagem()
{
    tEspera->stop();
    FFim = 0;
    btOK->SetCaption(QStringLiteral("OK"));
}

// The event still goes on to the base class after the count stops, so the key or click is not
// lost.
bool TFormExibeMensagem::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress && (alvo == lblMensagem || alvo == Cartao()))
        PararContagem();
    else if (e->type() == QEvent::KeyPress && alvo == btOK)
        PararContagem();
    return TTelaTEF::eventFilter(alvo, e);
}

void TFormExibeMensagem::mousePressEvent(QMouseEvent* e)
{
    PararContagem();
    TTelaTEF::mousePressEvent(e);
}

} // namespace kalvo
