#pragma once

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uPainelBS.h"

#include <functional>
#include <vector>

// Button bars: the layout routine of any panel of themed buttons (actions from the left,
// groups joined into segmented blocks of equal widths), the responsive footer that collapses
// the trailing actions into a "Mais" menu when the window is too narrow, and the factories
// that build bars in code. Main thread only.
namespace kalvo {

class TMenuBS;

// The "Mais" button of a footer: its menu offers the collapsed buttons.
class TBotaoMais : public TBotaoBS {
    Q_OBJECT
public:
    explicit TBotaoMais(QWidget* pai = nullptr);

    TMenuBS* Menu() const { return FMenu; }
    // Its own click first; then, unless the click is the one that just closed the menu, the
    // menu of the collapsed buttons opens above the button.
    void Click() override;
    // The collapsed sibling buttons, group by group from the lowest, each group in child order.
    void MontarMenu();

private:
    TMenuBS* FMenu;
};

// The footer of every form: actions on the left, the exit button at the right end; when the
// window is too narrow the trailing actions go into the "Mais" menu and come back as it grows.
class TRodapeBS : public TPainelBS {
    Q_OBJECT
public:
    explicit TRodapeBS(QWidget* pai = nullptr);
    ~TRodapeBS() override;

    bool Responsivo() const { return FResponsivo; }
    void SetResponsivo(bool valor);

    // The full arrangement: widths, collapse, layout and the "Mais" button.
    void Arrumar();
    void RecolherExcedentes();
    void PosicionarMais();
    // The first child "Mais" button, nullptr before the first collapse.
    TBotaoMais* BotaoMais() const;

    void LarguraDeBotaoMudou(TBotaoBS* botao) override;
    void OrdemDeBotaoMudou(TBotaoBS* botao) override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    bool FArrumando = false;
    bool FResponsivo = true;
    bool FDestruindo = false;
};

// A TBotaoMais counts as left; a side other than ldPelaFuncao stands; otherwise the exit
// function goes right and every other function left.
TLadoNoRodape LadoEfetivo(const TBotaoBS* botao);
// Order of the button's group on a footer: "Mais" just before the exit buttons of ldPelaFuncao,
// which come last; any other button its Grupo.
int GrupoDeOrdem(const TBotaoBS* botao);
// GrupoDeOrdem on a footer, Grupo elsewhere.
int GrupoNoPainel(const QWidget* painel, const TBotaoBS* botao);

// The visible themed buttons of the panel in child order; on a footer sorted by group order,
// then by position (an unplaced button goes to the end of its group).
std::vector<TBotaoBS*> BotoesOrdenados(const QWidget* painel);
// Widens captioned buttons of one group (not group 0) to the widest of them.
void IgualarLargurasDoGrupo(QWidget* painel);
// Arranges the themed buttons of any panel.
void ArrumarBotoes(QWidget* painel);
// Body widths of the buttons not collapsed plus the gaps between them (8 in a group, 22
// between groups).
int LarguraDaSequencia(const QWidget* painel, const std::vector<TBotaoBS*>& botoes);
// The menu text of a button: its trimmed caption, else its hint before " -- ".
QString RotuloDoBotao(const TBotaoBS* botao);

// A plain bar (a panel, not a footer: it does not collapse) at the bottom of the owner.
TPainelBS* CriarRodape(QWidget* owner);
// A themed button placed in the owner and arranged with its siblings; the caption table may
// replace the style and tone.
TBotaoBS* CriarBotao(QWidget* owner, const QString& caption, const QString& hint, TEstiloBotao estilo,
                     std::function<void()> aoClicar, TTomBotao tom = tmCheio);
// CriarBotao with the style and tone of the function.
TBotaoBS* CriarBotaoFuncao(QWidget* owner, const QString& caption, const QString& hint, TFuncaoBotao funcao,
                           std::function<void()> aoClicar);

} // namespace kalvo
