/*
 * Shows one option as a row: a title, an optional badge and explanation, and one hosted control
 * taken from its children. The kind of control decides the layout, with a tick box to the left of
 * the title and other controls below it. Arrumar places the control and sets the row's height, and
 * paintEvent draws with matching offsets, so the two must change together. Changes of child, font,
 * size, title or explanation lead back to Arrumar.
 */
#include "shell/theme/fields/uOpcaoBS.h"

#include "shell/theme/fields/uBuscaTema.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/base/uConteinerBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uDicaBS.h"
#include "shell/theme/base/uFocoTema.h"
#include "shell/theme/base/uFonteTema.h"
#include "shell/theme/base/uFundoTema.h"
#include "shell/theme/fields/uGrupoOpcoesBS.h"
#include "shell/theme/base/uTrocar.h"

#include <QCheckBox>
#include <QChildEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace kalvo {

namespace {

constexpr int kMarca = 17;
constexpr int kXDaMarca = 23;
constexpr QColor kSeloPadrao = CorHex(0xFFC107);

} // namespace

TOpcaoBS::TOpcaoBS(QWidget* pai) : QWidget(pai)
{
    // Qt does not erase behind an opaque widget, so paintEvent has to fill the whole row before
    // drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(FonteDoTema(13));
    resize(320, 44);
}

// A row without a control counts as a tick row. Arrumar and paintEvent rely on this: outside
// tpMarca they use FControle without testing it.
TOpcaoBS::TTipo TOpcaoBS::Tipo() const
{
    if (!FControle || qobject_cast<QCheckBox*>(FControle))
        return tpMarca;
    if (qobject_cast<TCaixaCampo*>(FControle) || qobject_cast<TCampoLista*>(FControle)
        || qobject_cast<TCampoData*>(FControle))
        return tpCampo;
    return tpOutro;
}

// The left edge of the texts: 23 leaves 6 pixels after a 17 pixel tick box, and 4 equals the inset
// of a field's body.
int TOpcaoBS::X0() const
{
    switch (Tipo()) {
    case tpMarca: return kXDaMarca;
    case tpCampo: return 4;
    case tpOutro: break;
    }
    return 0;
}

bool TOpcaoBS::TituloNegrito() const { return FControle && Tipo() != tpMarca; }

int TOpcaoBS::AlturaDoTitulo() const { return QFontMetrics(font()).height(); }

int TOpcaoBS::LarguraDoTitulo() const
{
    QFont f = font();
    // Measured in the weight that paintEvent draws with; otherwise the badge and the balloon's
    // area would not line up with the title.
    f.setBold(TituloNegrito());
    return QFontMetrics(f).horizontalAdvance(FTitulo);
}

bool TOpcaoBS::Habilitada() const { return isEnabled() && (!FControle || FControle->isEnabled()); }

bool TOpcaoBS::EmBalao() const
{
    const auto* grupo = qobject_cast<const TGrupoOpcoesBS*>(parentWidget());
    return grupo && grupo->DicasEmBalao();
}

// Grows by 70 per character from a floor of 8000: 100 characters stay at 8000, 200 give 14000.
int TOpcaoBS::TempoDaDica() const { return std::max<int>(8000, 70 * FDica.size()); }

void TOpcaoBS::SetTitulo(const QString& valor)
{
    if (Trocar(FTitulo, valor)) {
        Arrumar();
        update();
    }
}

void TOpcaoBS::SetDica(const QString& valor)
{
    if (Trocar(FDica, valor)) {
        Arrumar();
        update();
    }
}

void TOpcaoBS::SetSelo(const QString& valor)
{
    // The badge has no part in the row's height, so a repaint is enough.
    if (Trocar(FSelo, valor))
        update();
}

void TOpcaoBS::SetSeloCor(TCorBS valor)
{
    if (Trocar(FSeloCor, valor))
        update();
}

void TOpcaoBS::SetLarguraCampo(int valor)
{
    if (Trocar(FLarguraCampo, valor))
        Arrumar();
}

void TOpcaoBS::SetOcupa(int valor)
{
    // The span matters only to the container's grid, so the parent is realigned and not the row.
    if (valor >= 0 && Trocar(FOcupa, valor))
        RealinharPai();
}

void TOpcaoBS::SetDestacada(bool valor)
{
    if (Trocar(FDestacada, valor))
        update();
}

void TOpcaoBS::RealinharPai()
{
    if (auto* pai = qobject_cast<TConteinerBS*>(parentWidget()))
        pai->Realinhar();
}

void TOpcaoBS::Adotar()
{
    // The first control found is kept; later children are not adopted while it is there.
    if (FControle)
        return;
    // Windows owned by the row, such as dialogs, are children too but are not part of its layout.
    for (QObject* o : children())
        if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow()) {
            FControle = static_cast<QWidget*>(o);
            return;
        }
}

void TOpcaoBS::Loaded()
{
    Adotar();
    if (FControle && !isEnabled())
        FControle->setEnabled(false);
    Arrumar();
}

// A child announces itself before it is fully built: the row arranges once it is.
void TOpcaoBS::ArrumarDepois()
{
    // Several child events in a row share one timer. Passing this as its context drops the call if
    // the row is destroyed first.
    if (FAgendado)
        return;
    FAgendado = true;
    QTimer::singleShot(0, this, [this] {
        FAgendado = false;
        Arrumar();
        update();
    });
}

void TOpcaoBS::Arrumar()
{
    // The resize below comes back here through resizeEvent; the flag stops that second pass.
    if (FArrumando)
        return;
    FArrumando = true;
    Adotar();
    const int th = AlturaDoTitulo();
    const int w = width();
    int b = 0;
    if (!FDica.trimmed().isEmpty() && !EmBalao()) {
        // Wraps the explanation at the width it is drawn in, never under 20, with a height large
        // enough not to limit it.
        const QFontMetrics fm(FonteMenor(font(), 1));
        b = fm.boundingRect(QRect(0, 0, std::max(w - X0(), 20), 100000), Qt::TextWordWrap, FDica).height();
    }
    int altura;
    if (Tipo() == tpMarca) {
        if (FControle)
            FControle->setGeometry(0, (th - kMarca) / 2 + 5, kMarca, kMarca);
        // With a title height of 18 and an explanation of 30 the row is 59 high: paintEvent draws
        // the explanation from 24 to 54. Without one it is 28.
        altura = b > 0 ? b + th + 11 : std::max(th, kMarca) + 10;
    } else {
        // The wished width counts only when positive and narrower than the row; otherwise the
        // control fills the row.
        const int largura = FLarguraCampo > 0 && FLarguraCampo < w ? FLarguraCampo : w;
        FControle->setGeometry(0, th + 8, largura, FControle->height());
        // With a title of 18 and a control of 36, the control ends at 62. The row is 67 high, or
        // 100 with an explanation of 30.
        altura = FControle->height() + th + 8 + (b > 0 ? b + 8 : 5);
    }
    if (altura != height())
        resize(w, altura);
    FArrumando = false;
}

bool TOpcaoBS::Casa(const QString& aBusca) const
{
    const QString busca = NormalizarBusca(aBusca).trimmed();
    if (busca.isEmpty())
        return true;
    // The blanks between the parts keep a search from matching across the end of one and the start
    // of the next. FTermos is searched although the row does not draw it.
    return NormalizarBusca(FTitulo + QLatin1Char(' ') + FDica + QLatin1Char(' ') + FTermos).contains(busca);
}

void TOpcaoBS::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Arrumar();
}

void TOpcaoBS::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        Arrumar();
    } else if (e->type() == QEvent::EnabledChange) {
        // The control follows the row both ways: enabling the row also enables a control that had
        // been disabled on its own.
        if (FControle)
            FControle->setEnabled(!testAttribute(Qt::WA_Disabled));
        update();
    }
}

void TOpcaoBS::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || !FControle || !FControle->isEnabled())
        return;
    QWidget* alvo = FControle;
    // A wrapping box passes the focus on to the widget it holds.
    if (auto* caixa = qobject_cast<TCaixaCampo*>(FControle); caixa && caixa->Filho())
        alvo = caixa->Filho();
    // Focus moves before the tick below, so a field being left gets its focus-out first. click()
    // emits clicked, which setChecked would not, and TCheckBoxDB depends on that signal.
    if (PodeFocar(alvo))
        alvo->setFocus(Qt::MouseFocusReason);
    // A click anywhere on a tick row ticks it.
    if (auto* marca = qobject_cast<QCheckBox*>(FControle))
        marca->click();
}

void TOpcaoBS::MostrarBalao(QHelpEvent* e)
{
    // Over the row's control the balloon stays away, as for any control without a hint.
    if (childAt(e->pos())) {
        TDicaBS::EsconderDica();
        return;
    }
    const int x0 = X0();
    // Only the title's own width counts, cut at the row's right edge, so the balloon's place
    // follows the text and not the empty space after it.
    const QRect areaDoTitulo = Retangulo(x0, 0, x0 + std::min(LarguraDoTitulo(), width() - x0),
                                         AlturaDoTitulo() + 5);
    TDicaBS::MostrarDica(this, TDicaBS::Lugar(this, areaDoTitulo, FDica).topLeft(), FDica, TempoDaDica());
}

bool TOpcaoBS::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ChildAdded:
        if (static_cast<QChildEvent*>(e)->child()->isWidgetType() && !FControle) {
            // Only the pointer is taken now. The child's derived class may not be constructed yet,
            // so the casts in Tipo could still miss it.
            Adotar();
            ArrumarDepois();
        }
        break;
    case QEvent::ChildRemoved:
        if (static_cast<QChildEvent*>(e)->child() == FControle.data()) {
            // The control is let go, and the deferred Arrumar adopts another child if there is
            // one.
            FControle = nullptr;
            ArrumarDepois();
        }
        break;
    case QEvent::ChildPolished:
        Arrumar();
        break;
    case QEvent::ToolTip:
        if (EmBalao() && !FDica.isEmpty()) {
            MostrarBalao(static_cast<QHelpEvent*>(e));
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void TOpcaoBS::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    const QColor fundo = CorAtrasDoControle(this, CorDoPincel(parentWidget()));
    p.fillRect(rect(), fundo);
    if (FDestacada)
        PintarRetanguloArredondado(p, Retangulo(0, 0, w - 1, h - 1), 5, CorOpcaoRealcada, clNone);
    const int x0 = X0();
    // A repaint confined to the strip left of the texts, such as that of the tick box, needs only
    // the background.
    if (!e->rect().intersects(Retangulo(x0, 0, w, h)))
        return;

    const int th = AlturaDoTitulo();
    const bool habilitada = Habilitada();
    QFont fonteTitulo = font();
    fonteTitulo.setBold(TituloNegrito());
    p.setFont(fonteTitulo);
    p.setPen(habilitada ? CorTexto : CorTextoSecundario);
    const QRect areaDoTitulo = Retangulo(x0, 5, w, th + 5);
    p.drawText(areaDoTitulo, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(fonteTitulo).elidedText(FTitulo, Qt::ElideRight, std::max(areaDoTitulo.width(), 0)));

    if (!FSelo.isEmpty()) {
        const QFont fonteSelo = FonteMenor(font(), 2, true);
        const int largura = QFontMetrics(fonteSelo).horizontalAdvance(FSelo) + 12;
        // With x0 at 23 and a title 100 wide, the badge starts at 131; the 12 added to its width
        // leave 6 on each side of the text.
        const int esquerda = x0 + LarguraDoTitulo() + 8;
        const QRect r = Retangulo(esquerda, 6, esquerda + largura, th + 4);
        const QColor k = FSeloCor == cbNenhuma ? kSeloPadrao : CorDaPaleta(FSeloCor);
        PintarRetanguloArredondado(p, r, 4, AjustarLuz(k, -80), clNone);
        p.setFont(fonteSelo);
        p.setPen(AjustarLuz(k, 45));
        EscreverCentrado(p, FSelo, r);
    }

    if (!FDica.trimmed().isEmpty() && !EmBalao()) {
        p.setFont(FonteMenor(font(), 1));
        p.setPen(habilitada ? CorTextoSecundario : MisturarCores(CorTextoSecundario, fundo, 60));
        // Both boxes use the offsets from Arrumar. bottom() is one less than the true edge, so + 1
        // reaches it and + 3 is the gap.
        const QRect r = Tipo() == tpMarca ? Retangulo(x0, th + 6, w, h - 5)
                                          : Retangulo(x0, FControle->geometry().bottom() + 1 + 3, w, h - 3);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FDica);
    }
}

} // namespace kalvo
