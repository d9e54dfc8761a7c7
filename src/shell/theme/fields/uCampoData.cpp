/*
 * Joins a masked line edit and a drop-down calendar over one value, kept as FData plus FVazio
 * because FData holds today while the field is empty. Typed text stays in the edit until Enter or
 * loss of focus, when ConfirmarTexto turns it into a date, empties the field or restores the last
 * value. Key steps and calendar choices go straight to SetData, which refreshes the edit and an
 * open calendar. SetData and LimpouPeloOperador are virtual so that a subclass can act on new
 * values; here neither fires OnTrocar, which is left to their callers.
 */
#include "shell/theme/fields/uCampoData.h"

#include "base/TextoBR.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/fields/uCalendarioMes.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/fields/uCorpoCampo.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uFocoTema.h"
#include "shell/theme/base/uFundoTema.h"
#include "shell/theme/fields/uPopupCampo.h"
#include "shell/theme/base/uRelogioTema.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kalvo {

namespace {

constexpr int kLarguraCalendario = 268;
constexpr int kAlturaCalendario = 258;

bool EhEnter(int tecla) { return tecla == Qt::Key_Return || tecla == Qt::Key_Enter; }

// Focus that goes to a pop-up or another window is not the operator leaving the edit.
bool SaiuDoEdit(const QFocusEvent* e)
{
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
}

} // namespace

TCampoData::TCampoData(QWidget* pai) : TControleBS(pai, CorBranca), FEdit(new QLineEdit(this))
{
    SetTabStop(false);
    SetShowHint(true);
    setCursor(Qt::IBeamCursor);
    setFont(FonteDoTema(13));
    FEdit->setFrame(false);
    FEdit->setFont(FonteDoTema(13));
    FEdit->setInputMask(QStringLiteral("00/00/9999;_"));
    ColorirEditDeCampo(FEdit, true);
    FEdit->installEventFilter(this);
    setFocusProxy(FEdit);
    resize(150, 42);
    // Qt holds back the resize event of a hidden widget until it is shown, so the edit gets its
    // first place here.
    Arrumar();
    Limpar();
}

TCampoData::~TCampoData()
{
    blockSignals(true);
    // The pop-up's callback captures this, so an open pop-up is released while the field still
    // exists.
    Fechar();
}

void TCampoData::SetData(const QDate& v)
{
    // A null date is no date.
    if (!v.isValid()) {
        Limpar();
        return;
    }
    FData = v;
    FVazio = false;
    if (FAberto && FCal)
        FCal->Preparar(v);
    Mostrar();
    update();
}

void TCampoData::Limpar()
{
    FData = HojeTema();
    FVazio = true;
    Mostrar();
    update();
}

TCalendarioMes* TCampoData::Calendario() const { return FCal; }

void TCampoData::LimpouPeloOperador() { Limpar(); }

void TCampoData::SetFocus()
{
    if (PodeFocar(FEdit))
        FEdit->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void TCampoData::Mostrar()
{
    FSincronizando = true;
    if (FVazio)
        FEdit->clear();
    else
        FEdit->setText(FormatarData(FData));
    FSincronizando = false;
}

// Only a full ten-character date is parsed. "12/03/20__" shrinks to 8 characters and the last
// value comes back; "__/__/____" shrinks to "//", which has no digit, and empties the field.
// OnTrocar also fires when the committed date equals the old one.
void TCampoData::ConfirmarTexto()
{
    if (FSincronizando)
        return;
    QString texto = FEdit->displayText().remove(QLatin1Char('_')).trimmed();
    // Only the separators left: every digit was erased.
    if (std::none_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.isDigit(); }))
        texto.clear();
    if (texto.size() > 9) {
        const QDate d = LerData(texto);
        if (d.isValid()) {
            SetData(d);
            emit OnTrocar();
        } else {
            Mostrar();
        }
    } else if (!texto.isEmpty()) {
        Mostrar();
    } else {
        LimpouPeloOperador();
        emit OnTrocar();
    }
}

bool TCampoData::Passo(int tecla, QDate& nova) const
{
    int meses = 0;
    int dias = 0;
    switch (tecla) {
    case Qt::Key_PageUp: meses = 1; break;
    case Qt::Key_PageDown: meses = -1; break;
    case Qt::Key_Up: dias = 1; break;
    case Qt::Key_Down: dias = -1; break;
    default: return false;
    }
    // Page Up and Up move to later dates. addMonths clamps to the month's end: 31 January 2026
    // plus one month is 28 February. An empty field gets today itself, not a day stepped from it.
    nova = FVazio ? HojeTema() : FData.addMonths(meses).addDays(dias);
    return true;
}

bool TCampoData::TeclaDoEdit(QKeyEvent* e)
{
    QDate nova;
    if (EhEnter(e->key())) {
        ConfirmarTexto();
    } else if (Passo(e->key(), nova)) {
        // The step starts from FData, so half-typed text is replaced.
        SetData(nova);
    } else if (e->key() == Qt::Key_F4) {
        AbrirOuFechar();
    } else {
        return false;
    }
    return true;
}

// Serves keys that reach the field itself: here Enter opens or closes the calendar, whereas in the
// edit it commits the text.
void TCampoData::keyPressEvent(QKeyEvent* e)
{
    QDate nova;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_F4:
        AbrirOuFechar();
        break;
    default:
        if (!Passo(e->key(), nova)) {
            TControleBS::keyPressEvent(e);
            return;
        }
        SetData(nova);
        emit OnTrocar();
        break;
    }
    e->accept();
}

bool TCampoData::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == FEdit) {
        switch (e->type()) {
        case QEvent::KeyPress:
            // Returning true keeps the edit from seeing a key already used; the focus events below
            // still go on to it.
            if (TeclaDoEdit(static_cast<QKeyEvent*>(e)))
                return true;
            break;
        case QEvent::FocusOut:
            if (SaiuDoEdit(static_cast<QFocusEvent*>(e)))
                ConfirmarTexto();
            update();
            break;
        case QEvent::FocusIn:
            update();
            break;
        default:
            break;
        }
    }
    return TControleBS::eventFilter(alvo, e);
}

QRect TCampoData::AreaDoGlifo() const
{
    // At width 150 the edit's last column is x = 111, so the glyph area runs from 112 to 146.
    return Retangulo(FEdit->geometry().right() + 1, 4, width() - 4, height() - 4);
}

void TCampoData::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (AreaDoGlifo().contains(e->position().toPoint())) {
            AbrirOuFechar();
        } else if (PodeFocar(FEdit)) {
            FEdit->setFocus(Qt::MouseFocusReason);
        }
    }
    TControleBS::mousePressEvent(e);
}

void TCampoData::Abrir()
{
    if (FAberto)
        return;
    auto* popup = new TPopupCampo(this);
    auto* cal = new TCalendarioMes(popup);
    DefinirAlinhamento(cal, alClient);
    cal->Preparar(FVazio ? HojeTema() : FData);
    connect(cal, &TCalendarioMes::AoEscolher, this, &TCampoData::Escolheu);
    popup->setGeometry(LugarDoPopup(this, kLarguraCalendario, kAlturaCalendario, kAlturaCalendario));
    FPopup = popup;
    FCal = cal;
    // The state is complete before Mostrar, because Fechar, the callback given to it, does nothing
    // while FAberto is false.
    FAberto = true;
    update();
    popup->Mostrar([this] { Fechar(); });
}

void TCampoData::Fechar()
{
    if (!FAberto)
        return;
    // Cleared first, so a callback during the release returns at once instead of releasing again.
    FAberto = false;
    FCal = nullptr;
    TPopupCampo::Liberar(FPopup);
    update();
}

void TCampoData::AbrirOuFechar()
{
    if (FAberto)
        Fechar();
    else
        Abrir();
}

void TCampoData::Escolheu()
{
    // Read before Fechar drops the calendar; without a calendar the null date makes SetData empty
    // the field.
    const QDate escolhida = FCal ? FCal->Data() : QDate();
    Fechar();
    SetData(escolhida);
    emit OnTrocar();
}

void TCampoData::Arrumar()
{
    const int altura = FEdit->sizeHint().height();
    // The 52 is 14 on the left plus 38 on the right for the glyph.
    FEdit->setGeometry(14, (height() - altura) / 2, width() - 52, altura);
}

void TCampoData::resizeEvent(QResizeEvent* e)
{
    TControleBS::resizeEvent(e);
    Arrumar();
}

void TCampoData::changeEvent(QEvent* e)
{
    TControleBS::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        ColorirEditDeCampo(FEdit, isEnabled());
        update();
    }
}

void TCampoData::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool habilitado = isEnabled();
    // The edit takes the focus in the field's place and may lose it to the pop-up, so either state
    // gives the focused look.
    const QColor corpo = PintarCorpoDeCampo(p, size(), CorAtrasDoControle(this, CorBranca),
                                            TEstadoCorpo{habilitado, FEdit->hasFocus() || FAberto, Sobre()});
    PintarGlifoDeCampo(p, CorpoDoCampo(size()), corpo, habilitado, QString(QChar(0xE787)), 15, QStringLiteral("#"),
                       font());
}

} // namespace kalvo
