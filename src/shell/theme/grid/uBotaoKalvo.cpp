/*
 * Draws a key button, sizes it to its caption and key badge, and repeats its click while the left
 * mouse button is held. A press marks the button and, if repeating is on, starts the clock; the
 * clock calls Tique, which clicks again or ends the hold. Release and the pointer leaving end it
 * too. Changes of key, emphasis or caption go through MedirLargura, which tells a parent TPainelBS
 * when the width really changed.
 */
#include "shell/theme/grid/uBotaoKalvo.h"

#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/grid/uTemaKalvo.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace kalvo {

// One object for the whole program, so a function put in it answers for every button until it is
// cleared.
TMouseBotaoKalvo& MouseBotaoKalvo()
{
    static TMouseBotaoKalvo mouse;
    return mouse;
}

bool BotaoEsquerdoPreso()
{
    if (const auto& f = MouseBotaoKalvo().BotaoEsquerdoPreso)
        return f();
    return QGuiApplication::mouseButtons() & Qt::LeftButton;
}

namespace {

// Milliseconds: a button held for a second and a half ticks at about 600, 1000 and 1400.
constexpr int kPrimeiraRepeticao = 600;
constexpr int kRepeticao = 400;
constexpr int kEsmaecer = 65;

class TRelogioQt : public TRelogioRepeticao {
public:
    TRelogioQt()
    {
        // `aoDisparar` is read at each timeout, so it may be set or changed after the clock is
        // built. The lambda can capture `this` because the timer is a member and its connection
        // ends with it.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (aoDisparar)
                aoDisparar();
        });
    }
    void Iniciar(int ms) override { timer_.start(ms); }
    void MudarIntervalo(int ms) override { timer_.setInterval(ms); }
    void Parar() override { timer_.stop(); }
    bool Ativo() const override { return timer_.isActive(); }
    int Intervalo() const override { return timer_.interval(); }

private:
    QTimer timer_;
};

QFont FonteDaLegenda(bool destaque)
{
    if (destaque)
        return FonteDoTema(14, true);
    QFont f = FonteDoTema(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont FonteDaTecla() { return FonteDoTema(11, true); }

struct TCores {
    QColor fundo, borda, texto;
};

} // namespace

TBotaoKalvo::TBotaoKalvo(QWidget* pai) : TBotaoBS(pai)
{
    setFont(FonteDaLegenda(false));
    resize(94, 60);
}

TBotaoKalvo::~TBotaoKalvo() = default;

void TBotaoKalvo::SetTecla(const QString& valor)
{
    if (FTecla == valor)
        return;
    FTecla = valor;
    MedirLargura();
    update();
}

void TBotaoKalvo::SetDestaque(bool valor)
{
    FDestaque = valor;
    setFont(FonteDaLegenda(valor));
    MedirLargura();
    update();
}

void TBotaoKalvo::SetCorCheia(const QColor& valor)
{
    FCorCheia = valor;
    update();
}

// With a caption 60 wide and a key text 20 wide, the larger of 60 and 34 plus 24 gives 84, which
// the default minimum raises to 86; MedirLargura then makes the button 94 wide.
int TBotaoKalvo::LarguraIdeal() const
{
    int w = LarguraDoTexto(font(), Caption());
    if (!FTecla.isEmpty())
        w = std::max(w, LarguraDoTexto(FonteDaTecla(), FTecla) + 14);
    w += FDestaque ? 40 : 24;
    return std::max(w, FLarguraMinima);
}

void TBotaoKalvo::MedirLargura()
{
    const int w = LarguraIdeal() + 8;
    // Stopping here spares the panel a notice when the new text needs the same width.
    if (w == width())
        return;
    resize(w, height());
    if (auto* painel = qobject_cast<TPainelBS*>(parentWidget()))
        painel->LarguraDeBotaoMudou(this);
}

// Takes ownership and destroys any earlier clock. Whatever `aoDisparar` the clock carried is
// overwritten; passing null makes Relogio create a QTimer one when next asked.
void TBotaoKalvo::DefinirRelogio(std::unique_ptr<TRelogioRepeticao> relogio)
{
    FRelogio = std::move(relogio);
    if (FRelogio)
        FRelogio->aoDisparar = [this] { Tique(); };
}

TRelogioRepeticao* TBotaoKalvo::Relogio()
{
    if (!FRelogio)
        DefinirRelogio(std::make_unique<TRelogioQt>());
    return FRelogio.get();
}

void TBotaoKalvo::Tique()
{
    // Everything is checked again at each tick, because the button may have been disabled or
    // hidden, or the mouse released elsewhere, without a release event arriving here.
    if (FPressionado && isEnabled() && isVisible() && BotaoEsquerdoPreso()) {
        Relogio()->MudarIntervalo(kRepeticao);
        Click();
        return;
    }
    FPressionado = false;
    PararRepeticao();
    update();
}

void TBotaoKalvo::PararRepeticao()
{
    // Does not go through Relogio(), which would create a clock merely to stop it.
    if (FRelogio)
        FRelogio->Parar();
}

void TBotaoKalvo::mousePressEvent(QMouseEvent* e)
{
    TBotaoBS::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    FPressionado = true;
    update();
    if (FRepetir)
        Relogio()->Iniciar(kPrimeiraRepeticao);
}

void TBotaoKalvo::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // The hold ends before the base class handles the release, so anything that runs there
        // already finds Pressionado false and the clock stopped.
        FPressionado = false;
        PararRepeticao();
        update();
    }
    TBotaoBS::mouseReleaseEvent(e);
}

void TBotaoKalvo::TextoMudou()
{
    MedirLargura();
    update();
}

void TBotaoKalvo::SobreMudou(bool sobre)
{
    // Leaving cancels the hold for good: coming back with the mouse still down does not resume it,
    // since only a new press sets FPressionado.
    if (!sobre) {
        FPressionado = false;
        PararRepeticao();
    }
    TBotaoBS::SobreMudou(sobre);
}

void TBotaoKalvo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    const QColor atras = CorFundo();
    p.fillRect(rect(), atras);
    const QColor base = FCorCheia.isValid() ? FCorCheia : CorDoEstilo(Estilo());

    const TLugarNoBloco lugar = Lugar();
    // A side that joins a neighbour runs to the widget's edge, while an outer side keeps 4 pixels
    // free. At width 94 a lone button's body spans 4 to 90, a first one 4 to 94 and a last one 0
    // to 90.
    const int esq = (lugar == lbMeio || lugar == lbUltimo) ? 0 : 4;
    const int dir = (lugar == lbPrimeiro || lugar == lbMeio) ? w : w - 4;
    const QRect corpo = Retangulo(esq, 4, dir, h - 4);

    const bool ativo = Sobre() || hasFocus();
    TCores c;
    // Tested first, so a secondary button is outlined in every tone except tmCheio and never
    // reaches the light or soft branches.
    if (Tom() == tmContorno || (Estilo() == ebSecundario && Tom() != tmCheio)) {
        c.borda = base;
        if (FPressionado) {
            c.fundo = AjustarLuz(base, 20);
            c.texto = CorDoTextoSobre(c.fundo);
        } else if (Sobre()) {
            c.fundo = base;
            c.texto = CorDoTextoSobre(base);
        } else {
            c.fundo = clNone;
            c.texto = base;
        }
    } else if (Tom() == tmClaro) {
        c.borda = CorLinha;
        c.fundo = FPressionado ? AjustarLuz(CorRodape, 10) : ativo ? AjustarLuz(CorRodape, 5) : CorBranca;
        c.texto = CorTexto;
    } else if (Tom() == tmSuave) {
        c.borda = AjustarLuz(base, -45);
        c.texto = AjustarLuz(base, 60);
        c.fundo = FPressionado ? AjustarLuz(base, -48) : ativo ? AjustarLuz(base, -58) : CorSuaveDoEstilo(Estilo());
    } else {
        c.borda = clNone;
        c.fundo = FPressionado ? AjustarLuz(base, 20) : ativo ? AjustarLuz(base, 12) : base;
        c.texto = CorDoTextoSobre(c.fundo);
    }
    // Fading comes after the state's colours are chosen, so all of the branches above share it.
    if (!isEnabled()) {
        c.fundo = Mesclar(c.fundo, atras, kEsmaecer);
        c.borda = Mesclar(c.borda, atras, kEsmaecer);
        c.texto = Mesclar(c.texto, atras, kEsmaecer);
    }

    if (lugar == lbSozinho)
        PintarRetanguloArredondado(p, corpo, 6, c.fundo, c.borda, 255, 1);
    else
        PintarRetanguloLados(p, corpo, 6, c.fundo, c.borda, lugar == lbPrimeiro, lugar == lbUltimo, 1);

    // Judged on the final fill, after any fading, so that the badge suits the colour really
    // painted.
    const bool escuro = c.fundo.isValid() && CorDoTextoSobre(c.fundo) == CorBranca;
    if (!FTecla.isEmpty()) {
        p.setFont(FonteDaTecla());
        const int lw = LarguraDoTexto(p.font(), FTecla) + 14;
        // The badge is centred and ends 25 pixels below the body's top; the caption area starts at
        // 27, so the two do not overlap.
        const QRect selo(corpo.left() + (corpo.width() - lw) / 2, corpo.top() + 7, lw, 18);
        if (escuro)
            PintarRetanguloArredondado(p, selo, 4, CorBranca, clNone, 70, 1);
        else
            PintarRetanguloArredondado(p, selo, 4, c.fundo.isValid() ? AjustarLuz(c.fundo, 16) : CorTrilha, clNone, 255, 1);
        p.setPen(!isEnabled() ? c.texto : escuro ? CorBranca : CorTexto);
        p.drawText(selo, Qt::AlignCenter | Qt::TextSingleLine, FTecla);
    }

    p.setFont(font());
    p.setPen(c.texto);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 before taking off the
    // margin.
    const QRect area = FTecla.isEmpty() ? corpo.adjusted(4, 0, -4, 0)
                                        : Retangulo(corpo.left() + 4, corpo.top() + 27, corpo.right() + 1 - 4,
                                                    corpo.bottom() + 1 - 5);
    const QFontMetrics fm(font());
    const QString legenda = fm.elidedText(Caption(), Qt::ElideRight, area.width());
    p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, legenda);
    if (hasFocus()) {
        // Measures the caption as elided, so the focus line is no wider than the text drawn.
        const int lw = std::min(fm.horizontalAdvance(legenda), corpo.width());
        const int x = corpo.left() + (corpo.width() - lw) / 2;
        p.fillRect(QRect(x, corpo.bottom() + 1 - 5, lw, 1), c.texto);
    }
}

} // namespace kalvo
