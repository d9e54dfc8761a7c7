/*
 * Draws and drives the themed button: its colours, its optional glyph, its focus mark, and its
 * clicks by key. Setters store a value and ask for a repaint; those that affect width or order
 * also tell the parent TPainelBS. Painting first settles style and base colour, then picks a row
 * of the look table and inks body, border and text from it. When the colour follows the caption's
 * action, it also depends on the visible sibling buttons, so showing or hiding one repaints the
 * others. The free functions at the end work out the natural width and that sibling-aware colour.
 */
#include "shell/theme/base/uBotaoBS.h"

#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uDicaBS.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/base/uTrocar.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace kalvo {

namespace {

// Pixels kept free around the body for the focus ring. The widget is therefore 8 larger than the
// body each way: the default height of 46 gives a body of 38.
constexpr int kMargemDoFoco = 4;
constexpr int kRaio = 6;
constexpr int kAlturaPadrao = 46;
constexpr int kMsDaDica = 8000;
constexpr int kEsmaecer = 65; // percent of the colour kept when disabled

// Colours of a look, each taken from a source and lightened or darkened by a percent
// (AjustarLuz's sign).
enum TOrigem { oNenhuma, oBase, oLinha, oTexto, oTextoSobreBase };
struct TTinta {
    TOrigem origem;
    int luz;
};
// One row of the look table. The border does not change with the state, while the fill has
// separate inks for pressed, hovered and idle; focoComoSobre makes keyboard focus use the hovered
// fill.
struct TVisual {
    TTinta borda;
    TTinta fundoPressionado;
    TTinta fundoSobre;
    TTinta fundoParado;
    bool focoComoSobre;
    TTinta textoAtivo; // pressed or hovered
    TTinta textoParado;
};

// Indexes kVisuais directly, so the values and the rows must keep the same order.
enum TAparencia { apContorno, apClaro, apSuave, apCheio };

const TVisual kVisuais[] = {
    // apContorno: outline in the colour, filled only while hovered or pressed
    {{oBase, 0}, {oBase, 20}, {oBase, 0}, {oNenhuma, 0}, false, {oTextoSobreBase, 0}, {oBase, 0}},
    // apClaro: light grey body, dark text
    {{oLinha, 0}, {oLinha, 12}, {oLinha, 6}, {oLinha, 0}, true, {oTexto, 0}, {oTexto, 0}},
    // apSuave: pale tint, dark text of the same hue
    {{oBase, -45}, {oBase, -48}, {oBase, -58}, {oBase, -68}, true, {oBase, 60}, {oBase, 60}},
    // apCheio: filled body
    {{oNenhuma, 0}, {oBase, 20}, {oBase, 12}, {oBase, 0}, true, {oTextoSobreBase, 0}, {oTextoSobreBase, 0}},
};

QColor Tinta(const TTinta& t, const QColor& base)
{
    switch (t.origem) {
    case oBase: return AjustarLuz(base, t.luz);
    case oLinha: return AjustarLuz(CorLinha, t.luz);
    case oTexto: return AjustarLuz(CorTexto, t.luz);
    case oTextoSobreBase: return CorDoTextoSobre(base);
    case oNenhuma: break;
    }
    return clNone;
}

// The order of the tests matters. A secondary button without a palette colour becomes an outline
// even when its tone is tmSuave, and tmClaro with a palette colour falls through to the filled
// look.
TAparencia AparenciaDe(TTomBotao tom, TEstiloBotao estilo, TCorBS cor)
{
    if (tom == tmContorno || (estilo == ebSecundario && cor == cbNenhuma && tom != tmClaro))
        return apContorno;
    if (tom == tmClaro && cor == cbNenhuma)
        return apClaro;
    if (tom == tmSuave)
        return apSuave;
    return apCheio;
}

QFont FonteDoGlifo(const QFont& fonte) { return FonteDeGlifos(PixelsDaFonte(fonte) + 3); }

bool SemModificador(const QKeyEvent* e)
{
    // The keypad modifier is left out on purpose of the test, so Enter on the numeric keypad still
    // counts as a plain key.
    return !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

TBotaoBS::TBotaoBS(QWidget* pai) : TControleBS(pai, CorRodape)
{
    resize(126, kAlturaPadrao);
    SetTabStop(true);
    setFont(FonteDoTema(13));
}

void TBotaoBS::Mudar() { update(); }

void TBotaoBS::AvisarOrdem()
{
    if (auto* painel = qobject_cast<TPainelBS*>(parentWidget()))
        painel->OrdemDeBotaoMudou(this);
}

void TBotaoBS::SetCor(TCorBS valor)
{
    if (Trocar(FCor, valor))
        Mudar();
}

void TBotaoBS::SetGlifo(const QString& valor)
{
    if (Trocar(FGlifo, valor)) {
        // The glyph is part of the natural width, so the size is brought up to date before the
        // repaint.
        AjustarLarguraBotao(this);
        Mudar();
    }
}

void TBotaoBS::SetLarguraAutomatica(bool valor)
{
    if (Trocar(FLarguraAutomatica, valor))
        Mudar();
}

void TBotaoBS::SetLarguraExtra(int valor)
{
    if (Trocar(FLarguraExtra, valor)) {
        AjustarLarguraBotao(this);
        Mudar();
    }
}

void TBotaoBS::SetGrupo(int valor)
{
    if (Trocar(FGrupo, valor)) {
        Mudar();
        AvisarOrdem();
    }
}

void TBotaoBS::SetLado(TLadoNoRodape valor)
{
    if (Trocar(FLado, valor)) {
        Mudar();
        AvisarOrdem();
    }
}

void TBotaoBS::SetFuncao(TFuncaoBotao valor)
{
    if (Trocar(FFuncao, valor)) {
        Mudar();
        AvisarOrdem();
    }
}

void TBotaoBS::SetFocoTraco(bool valor)
{
    if (Trocar(FFocoTraco, valor))
        Mudar();
}

void TBotaoBS::SetTom(TTomBotao valor)
{
    if (Trocar(FTom, valor))
        Mudar();
}

void TBotaoBS::SetVertical(bool valor)
{
    if (Trocar(FVertical, valor))
        Mudar();
}

void TBotaoBS::SetEstilo(TEstiloBotao valor)
{
    if (Trocar(FEstilo, valor))
        Mudar();
}

void TBotaoBS::SetLugar(TLugarNoBloco valor)
{
    if (Trocar(FLugar, valor))
        Mudar();
}

void TBotaoBS::SetPadraoDaAcao(bool valor)
{
    if (FPadraoDaAcao == valor)
        return;
    FPadraoDaAcao = valor;
    // Switching on overwrites FEstilo and FTom when the caption or hint names a known action.
    // Switching off leaves the last values in place.
    if (valor && AplicarCorDaAcao())
        Mudar();
}

void TBotaoBS::PorCorpoEm(int aEsq, int aTopo, int aLarg)
{
    // The arguments describe the visible body, not the widget: aEsq 100 and aLarg 80 give a widget
    // at 96, 88 wide, whose stand-alone body covers 100 to 180.
    setGeometry(aEsq - kMargemDoFoco, aTopo - kMargemDoFoco, aLarg + 2 * kMargemDoFoco, kAlturaPadrao);
}

void TBotaoBS::PorCorpoNoRodape(int aEsq, int aLarg)
{
    // Centres the whole widget by its current height: in a footer 60 high, a button of 46 starts
    // at 7. Without a parent the top stays where it is.
    const int topo = parentWidget() ? (parentWidget()->contentsRect().height() - height()) / 2 : y();
    setGeometry(aEsq - kMargemDoFoco, topo, aLarg + 2 * kMargemDoFoco, height());
}

void TBotaoBS::PorRecolhido(bool aValor)
{
    if (FRecolhido == aValor)
        return;
    FRecolhido = aValor;
    // Tells setVisible that this change comes from folding, so FVisivelPelaTela keeps what was
    // last asked for from outside. A button hidden before it was folded thus stays hidden when
    // unfolded.
    FRecolhendo = true;
    setVisible(aValor ? false : FVisivelPelaTela);
    FRecolhendo = false;
}

void TBotaoBS::setVisible(bool visible)
{
    // Compares the button's own hidden flag, which does not depend on the parent being on screen,
    // and repaints the siblings only when it really changed.
    const bool antes = !isHidden();
    TControleBS::setVisible(visible);
    if (!FRecolhendo)
        FVisivelPelaTela = visible;
    if (antes == !isHidden() || !parentWidget())
        return;
    // Sibling colours depend on which buttons show.
    for (QObject* o : parentWidget()->children())
        if (auto* irmao = qobject_cast<TBotaoBS*>(o); irmao && irmao != this)
            irmao->update();
}

bool TBotaoBS::AplicarCorDaAcao()
{
    TEstiloBotao estilo;
    TTomBotao tom;
    // An unknown label returns here with FEstilo and FTom untouched, so the style set earlier
    // remains in force.
    if (!EstiloDoRotulo(Caption(), Hint(), estilo, tom))
        return false;
    FEstilo = estilo;
    FTom = tom;
    return true;
}

QColor TBotaoBS::CorDoBotao()
{
    // Runs at each paint, so a changed caption or hint brings its style along. Precedence goes
    // upwards from the style colour, through the sibling-distinct one for a filled action button,
    // to the palette colour, which replaces both.
    if (FPadraoDaAcao)
        AplicarCorDaAcao();
    QColor base = CorDoEstilo(FEstilo);
    if (FPadraoDaAcao && FTom == tmCheio)
        base = CorDistintaNoPai(this, base);
    if (FCor != cbNenhuma)
        base = CorDaPaleta(FCor);
    return base;
}

void TBotaoBS::PintarEm(QPainter& canvas, int w, int h)
{
    const QColor fundo = CorFundo();
    if (fundo.isValid())
        canvas.fillRect(QRect(0, 0, w, h), fundo);

    // Must come before AparenciaDe below, because CorDoBotao may rewrite FEstilo and FTom, which
    // choose the look.
    const QColor base = CorDoBotao();
    // A side that joins a neighbour in a block gets no focus margin, so the body reaches the
    // widget's edge there and adjacent buttons touch.
    const int esq = (FLugar == lbMeio || FLugar == lbUltimo) ? 0 : kMargemDoFoco;
    const int dir = (FLugar == lbPrimeiro || FLugar == lbMeio) ? w : w - kMargemDoFoco;
    const QRect corpo = Retangulo(esq, kMargemDoFoco, dir, h - kMargemDoFoco);

    const TAparencia aparencia = AparenciaDe(FTom, FEstilo, FCor);
    const TVisual& v = kVisuais[aparencia];
    const bool sobre = Sobre();
    const bool foco = hasFocus();
    const bool ativo = FPressionado || sobre || (v.focoComoSobre && foco);
    QColor borda = Tinta(v.borda, base);
    QColor preenchimento = Tinta(FPressionado ? v.fundoPressionado
                                 : ativo      ? v.fundoSobre
                                              : v.fundoParado,
                                 base);
    // Focus is not tested here: the looks with focoComoSobre have the same ink for active and idle
    // text. In the outline look, focus leaves the body unfilled and the text in the base colour.
    QColor texto = Tinta((FPressionado || sobre) ? v.textoAtivo : v.textoParado, base);
    // Action and palette colours pick the text by contrast; only on a filled body, where the
    // text stands on the colour itself.
    const bool porContraste = (FTom == tmCheio && (FPadraoDaAcao || FCor != cbNenhuma)) ||
                              (FTom == tmClaro && FCor != cbNenhuma);
    // The tone alone is not enough: a tmCheio button of secondary style without a palette colour
    // is drawn as an outline, and its text must not be chosen for a filled body.
    if (porContraste && aparencia == apCheio)
        texto = CorDoTextoContraste(base);
    if (!isEnabled()) {
        preenchimento = MisturarCores(preenchimento, fundo, kEsmaecer);
        borda = MisturarCores(borda, fundo, kEsmaecer);
        texto = MisturarCores(texto, fundo, kEsmaecer);
    }

    const bool redEsq = FLugar == lbSozinho || FLugar == lbPrimeiro;
    const bool redDir = FLugar == lbSozinho || FLugar == lbUltimo;
    if (FLugar == lbSozinho)
        PintarRetanguloArredondado(canvas, corpo, kRaio, preenchimento, borda, 255, 1);
    else
        PintarRetanguloLados(canvas, corpo, kRaio, preenchimento, borda, redEsq, redDir, 1);

    canvas.setFont(font());
    canvas.setPen(texto);
    const QString legenda = Caption();
    if (!FGlifo.isEmpty() && TemFonteGlifos()) {
        const QFont fonteGlifo = FonteDoGlifo(font());
        const QFontMetrics fmGlifo(fonteGlifo);
        const QFontMetrics fm(font());
        const int larguraGlifo = fmGlifo.horizontalAdvance(FGlifo);
        const int larguraTexto = fm.horizontalAdvance(legenda);
        // Glyph and caption are centred as one group, with 6 pixels between them only if there is
        // a caption. A glyph of 16 and a caption of 50 make 72, which starts 23 pixels into a body
        // 118 wide.
        const int total = larguraTexto + larguraGlifo + (legenda.isEmpty() ? 0 : 6);
        const int x = corpo.left() + (corpo.width() - total) / 2;
        canvas.setFont(fonteGlifo);
        canvas.drawText(QRect(x, corpo.top() + (corpo.height() - fmGlifo.height()) / 2, larguraGlifo,
                              fmGlifo.height()),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FGlifo);
        canvas.setFont(font());
        canvas.drawText(QRect(x + larguraGlifo + 6, corpo.top() + (corpo.height() - fm.height()) / 2,
                              larguraTexto, fm.height()),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, legenda);
        // Kept for the focus line below, which is as wide as what was drawn.
        FLarguraDesenhada = total;
    } else {
        FLarguraDesenhada = EscreverCentrado(canvas, legenda, corpo);
    }

    if (!foco)
        return;
    if (FFocoTraco) {
        const int x = corpo.left() + (corpo.width() - FLarguraDesenhada) / 2;
        const int b = corpo.top() + corpo.height();
        // A line under the content in the text colour, from 7 to 6 pixels above the bottom of the
        // body.
        canvas.fillRect(Retangulo(x, b - 7, x + FLarguraDesenhada, b - 6), texto);
    } else if (FLugar == lbSozinho) {
        // Drawn in the free margin around the body, with no fill of its own, so the painted body
        // stays visible inside it.
        PintarRetanguloArredondado(canvas, Retangulo(1, 1, w - 1, h - 1), 9, clNone, base, 255, 3);
    } else {
        PintarRetanguloLados(canvas, Retangulo(1, 1, w - 1, h - 1), 9, clNone, base, redEsq, redDir, 3);
    }
}

void TBotaoBS::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!FVertical) {
        PintarEm(p, width(), height());
        return;
    }
    // Painted lying down, then turned a quarter counter-clockwise: the caption reads upwards.
    QImage deitado(height(), width(), QImage::Format_RGB32);
    // A zero width or height gives a null image, on which no painter can start.
    if (deitado.isNull())
        return;
    {
        // The inner block ends this painter before the image is read for turning.
        QPainter pd(&deitado);
        // Width and height are swapped, which is why PintarEm takes its size as arguments and does
        // not ask the widget.
        PintarEm(pd, height(), width());
    }
    p.drawImage(0, 0, deitado.transformed(QTransform().rotate(-90)));
}

void TBotaoBS::keyPressEvent(QKeyEvent* e)
{
    const bool tecla = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
    if (tecla && isEnabled() && SemModificador(e)) {
        // Accepted, so the key does not travel on to the parent, where a dialog could press its
        // default button as well. With a modifier held the key goes to the base class instead.
        e->accept();
        Click();
        return;
    }
    TControleBS::keyPressEvent(e);
}

void TBotaoBS::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (isEnabled() && isVisible())
            setFocus(Qt::MouseFocusReason);
        FPressionado = true;
        update();
    }
    TControleBS::mousePressEvent(e);
}

void TBotaoBS::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // Cleared before the base class handles the release, so whatever that sets off already
        // finds the button up.
        FPressionado = false;
        update();
    }
    TControleBS::mouseReleaseEvent(e);
}

void TBotaoBS::MostrarDica(QHelpEvent* e)
{
    // A button without a caption shows its hint as a tip for 8 seconds at the place TDicaBS works
    // out; one with a caption leaves it to the base class.
    if (Caption().trimmed().isEmpty() && !Hint().trimmed().isEmpty())
        TDicaBS::MostrarDica(this, TDicaBS::Lugar(this, Hint()).topLeft(), Hint(), kMsDaDica);
    else
        TControleBS::MostrarDica(e);
}

void TBotaoBS::TextoMudou()
{
    AjustarLarguraBotao(this);
    update();
}

void TBotaoBS::SobreMudou(bool sobre)
{
    // Leaving with the mouse button held drops the pressed look. Coming back does not restore it,
    // since only a new press sets the flag.
    if (!sobre)
        FPressionado = false;
    update();
}

int LarguraNaturalBotao(const TBotaoBS* botao)
{
    // As wide as the default body is high, so a button without a caption comes out square.
    if (!botao || botao->Caption().trimmed().isEmpty())
        return 38;
    const int larguraTexto = QFontMetrics(botao->font()).horizontalAdvance(botao->Caption());
    // The 30 is the 6 pixel gap plus the same 24 of padding used without a glyph: caption 50 and
    // glyph 16 give 96, the caption alone 74.
    if (!botao->Glifo().isEmpty() && TemFonteGlifos())
        return larguraTexto + QFontMetrics(FonteDoGlifo(botao->font())).horizontalAdvance(botao->Glifo()) + 30;
    return larguraTexto + 24;
}

void AjustarLarguraBotao(TBotaoBS* botao)
{
    if (!botao || !botao->LarguraAutomatica())
        return;
    // The natural width is that of the body, so both focus margins are added: 96 with no extra
    // becomes a widget of 104.
    const int largura = LarguraNaturalBotao(botao) + botao->LarguraExtra() + 2 * kMargemDoFoco;
    if (largura == botao->width())
        return;
    // Resized before the panel is told, so it finds the new width when it is called. An unchanged
    // width has returned above and does not disturb the panel.
    botao->resize(largura, botao->height());
    if (auto* painel = qobject_cast<TPainelBS*>(botao->parentWidget()))
        painel->LarguraDeBotaoMudou(botao);
}

bool CorDaAcaoDoBotao(const TBotaoBS* botao, QColor& cor)
{
    if (!botao || !botao->PadraoDaAcao())
        return false;
    TEstiloBotao estilo;
    TTomBotao tom;
    // Only filled action buttons with a colour of their own take part; secondary and neutral ones
    // return false and leave cor as it was.
    if (!EstiloDoRotulo(botao->Caption(), botao->Hint(), estilo, tom) || tom != tmCheio ||
        estilo == ebSecundario || estilo == ebNeutro)
        return false;
    cor = CorDoEstilo(estilo);
    return true;
}

QColor CorDistintaNoPai(const TBotaoBS* botao, const QColor& cor)
{
    QColor natural;
    if (!botao || !botao->parentWidget() || !CorDaAcaoDoBotao(botao, natural))
        return cor;
    struct TIrmao {
        const TBotaoBS* botao;
        QColor natural;
    };
    std::vector<TIrmao> irmaos;
    for (const QObject* o : botao->parentWidget()->children()) {
        const auto* b = qobject_cast<const TBotaoBS*>(o);
        QColor c;
        // Hidden buttons take up no colour, which is why setVisible repaints the siblings.
        if (b && !b->isHidden() && CorDaAcaoDoBotao(b, c))
            irmaos.push_back({b, c});
    }
    // Position on screen decides the order, left to right and then top to bottom, not the order of
    // creation. Moving a button past another can therefore change the colours.
    std::stable_sort(irmaos.begin(), irmaos.end(), [](const TIrmao& a, const TIrmao& b) {
        return a.botao->x() != b.botao->x() ? a.botao->x() < b.botao->x() : a.botao->y() < b.botao->y();
    });
    std::vector<QColor> naturais;
    // The size serves as "not found". It remains when the button itself is hidden and so missing
    // from the list, and the colour passed in is then returned unchanged.
    std::size_t posicao = irmaos.size();
    for (std::size_t i = 0; i < irmaos.size(); ++i) {
        naturais.push_back(irmaos[i].natural);
        if (irmaos[i].botao == botao)
            posicao = i;
    }
    if (posicao == irmaos.size())
        return cor;
    // Asks for just enough colours to reach this button: for the third from the left posicao is 2,
    // so the count is 3 and entry 2 is read.
    return AtribuirCoresDistintas(naturais, posicao + 1)[posicao];
}

} // namespace kalvo
