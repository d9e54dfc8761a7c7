#pragma once

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uPainelBS.h"

#include <vector>

namespace kalvo {

// The footer of the selling screens: its visible buttons in groups, groups below 100 from the
// left, the others from the right; buttons of a group touch and form one block.
class TRodapeKalvo : public TPainelBS {
    Q_OBJECT
public:
    explicit TRodapeKalvo(QWidget* pai = nullptr);

    // Lays the buttons out once (a call while laying out returns at once).
    void Arrumar();

    void LarguraDeBotaoMudou(TBotaoBS* botao) override;
    void OrdemDeBotaoMudou(TBotaoBS* botao) override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    bool FArrumando = false;
};

// The places of a run of groups: alone, or first, middle and last of equal neighbours.
std::vector<TLugarNoBloco> LugaresDosGrupos(const std::vector<int>& grupos);

} // namespace kalvo
