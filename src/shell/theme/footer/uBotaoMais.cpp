/*
 * Rebuilds the menu of collapsed footer buttons on every click, so captions, glyphs and enabled
 * states are those of that moment. Choosing an entry emits OnClick on the collapsed button itself,
 * so its existing connections do the work.
 */
#include "shell/theme/footer/uRodapeBS.h"

#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/footer/uRodapeBSInterno.h"

#include <algorithm>

namespace kalvo {

TBotaoMais::TBotaoMais(QWidget* pai) : TBotaoBS(pai), FMenu(new TMenuBS(this))
{
    SetCaption(QStringLiteral("Mais"));
    SetEstilo(ebNeutro);
    SetFuncao(fnNeutro);
    SetTom(tmClaro);
    SetFocoTraco(true);
    SetHint(QStringLiteral("Ações que não couberam na barra"));
    SetShowHint(true);
    SetGlifo(QString(QChar(0xE712)));
}

void TBotaoMais::Click()
{
    TBotaoBS::Click();
    if (FMenu->FechouAgora())
        return;
    MontarMenu();
    if (FMenu->Contagem() > 0)
        FMenu->AbrirSobre(this);
}

void TBotaoMais::MontarMenu()
{
    FMenu->Limpar();
    std::vector<TBotaoBS*> recolhidos;
    for (TBotaoBS* b : BotoesFilhos(parentWidget()))
        if (b != this && b->Recolhido())
            recolhidos.push_back(b);
    // Stable, so buttons of equal group keep their child order: A, B, C in groups 2, 1, 2 become
    // B, A, C.
    std::stable_sort(recolhidos.begin(), recolhidos.end(),
                     [](const TBotaoBS* a, const TBotaoBS* b) { return a->Grupo() < b->Grupo(); });
    for (TBotaoBS* b : recolhidos)
        FMenu->Adicionar(
            RotuloDoBotao(b),
            [](QObject* remetente) {
                // The button arrives as the sender and is not captured, so no raw pointer outlives
                // it here.
                if (auto* botao = qobject_cast<TBotaoBS*>(remetente))
                    emit botao->OnClick();
            },
            b->isEnabled(), b->Glifo(), b);
}

} // namespace kalvo
