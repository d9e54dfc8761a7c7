#pragma once

#include "shell/theme/base/uControleBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uEstilosBotao.h"

class QPainter;

namespace kalvo {

// Place of a button in a segmented block: alone (all corners rounded), first (left corners),
// inside (none), last (right corners).
enum TLugarNoBloco { lbSozinho, lbPrimeiro, lbMeio, lbUltimo };
// Side of a button on a footer.
enum TLadoNoRodape { ldPelaFuncao, ldEsquerda, ldDireita };

// The button of every themed screen: a rounded body with 4 pixels of room around it for the
// focus ring, coloured by palette colour, style, caption or function, in one of four tones.
class TBotaoBS : public TControleBS {
    Q_OBJECT
public:
    explicit TBotaoBS(QWidget* pai = nullptr);

    TCorBS Cor() const { return FCor; }
    void SetCor(TCorBS valor);
    QString Glifo() const { return FGlifo; }
    void SetGlifo(const QString& valor);
    bool LarguraAutomatica() const { return FLarguraAutomatica; }
    void SetLarguraAutomatica(bool valor);
    int LarguraExtra() const { return FLarguraExtra; }
    void SetLarguraExtra(int valor);
    int Grupo() const { return FGrupo; }
    void SetGrupo(int valor);
    // The side on a footer (the platform's alignment does not apply to these buttons).
    TLadoNoRodape Align() const { return FLado; }
    void SetAlign(TLadoNoRodape valor) { SetLado(valor); }
    TLadoNoRodape Lado() const { return FLado; }
    void SetLado(TLadoNoRodape valor);
    bool FocoTraco() const { return FFocoTraco; }
    void SetFocoTraco(bool valor);
    TTomBotao Tom() const { return FTom; }
    void SetTom(TTomBotao valor);
    TFuncaoBotao Funcao() const { return FFuncao; }
    void SetFuncao(TFuncaoBotao valor);
    bool Vertical() const { return FVertical; }
    void SetVertical(bool valor);
    TEstiloBotao Estilo() const { return FEstilo; }
    void SetEstilo(TEstiloBotao valor);
    TLugarNoBloco Lugar() const { return FLugar; }
    void SetLugar(TLugarNoBloco valor);
    bool PadraoDaAcao() const { return FPadraoDaAcao; }
    void SetPadraoDaAcao(bool valor);
    bool Recolhido() const { return FRecolhido; }
    // The visibility the screen asked for, whatever a footer collapsed.
    bool Disponivel() const { return FVisivelPelaTela; }
    bool Pressionado() const { return FPressionado; }

    // Places the body at (aEsq, aTopo) with width aLarg.
    void PorCorpoEm(int aEsq, int aTopo, int aLarg);
    // Places the body at aEsq, centred vertically in the parent.
    void PorCorpoNoRodape(int aEsq, int aLarg);
    // Collapses the button into a footer's menu (hidden) or gives it back.
    void PorRecolhido(bool aValor);
    // Style and tone from the caption table; false when the caption decided nothing.
    bool AplicarCorDaAcao();
    // The base colour: the style's, kept apart from its siblings, or the palette colour set.
    QColor CorDoBotao();
    void PintarEm(QPainter& canvas, int w, int h);

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void MostrarDica(QHelpEvent* e) override;
    void TextoMudou() override;
    void SobreMudou(bool sobre) override;

private:
    void Mudar();
    void AvisarOrdem();

    QString FGlifo;
    TLugarNoBloco FLugar = lbSozinho;
    int FGrupo = 0;
    bool FFocoTraco = false;
    TEstiloBotao FEstilo = ebSecundario;
    TTomBotao FTom = tmCheio;
    TFuncaoBotao FFuncao = fnNovo;
    bool FPressionado = false;
    bool FVertical = false;
    bool FLarguraAutomatica = false;
    int FLarguraExtra = 0;
    bool FRecolhido = false;
    bool FVisivelPelaTela = true;
    bool FRecolhendo = false;
    bool FPadraoDaAcao = false;
    TCorBS FCor = cbNenhuma;
    TLadoNoRodape FLado = ldPelaFuncao;
    int FLarguraDesenhada = 0;
};

// The natural body width: 38 for a blank caption, else the caption width + 24 (+ the glyph
// and its gap when the glyph font exists).
int LarguraNaturalBotao(const TBotaoBS* botao);
// With LarguraAutomatica: width = natural width + LarguraExtra + 8.
void AjustarLarguraBotao(TBotaoBS* botao);

// True when the button takes part in the sibling rule, with its caption's colour.
bool CorDaAcaoDoBotao(const TBotaoBS* botao, QColor& cor);
// The colour the button shows among the coloured action buttons of its parent.
QColor CorDistintaNoPai(const TBotaoBS* botao, const QColor& cor);

} // namespace kalvo
