/*
 * Gives footer layout code its spacing constants and the list of a panel's buttons that pass the
 * caller's test. The list comes in group order only when the panel is a TRodapeBS; otherwise it
 * stays as BotoesFilhos gave it.
 */
#pragma once

#include "shell/theme/footer/uRodapeBS.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace kalvo {

// Spacing of the buttons, shared by the routines of any bar and the responsive footer.
inline constexpr int kMargem = 12;
inline constexpr int kNoGrupo = 8;
inline constexpr int kEntreGrupos = 22;
inline constexpr int kAlturaRodape = 64;

inline int Corpo(const TBotaoBS* b) { return b->width() - 8; }

std::vector<TBotaoBS*> BotoesFilhos(const QWidget* painel);

template <typename Visivel>
std::vector<TBotaoBS*> Ordenados(const QWidget* painel, Visivel visivel)
{
    std::vector<TBotaoBS*> lista;
    for (TBotaoBS* b : BotoesFilhos(painel))
        if (visivel(b))
            lista.push_back(b);
    if (qobject_cast<const TRodapeBS*>(painel)) {
        // A button at x 0 sorts last within its group: lefts of 0, 40 and 12 come out as 12, 40,
        // 0.
        const auto esquerda = [](const TBotaoBS* b) { return b->x() == 0 ? INT_MAX : b->x(); };
        std::stable_sort(lista.begin(), lista.end(), [&](const TBotaoBS* a, const TBotaoBS* b) {
            const int ga = GrupoDeOrdem(a);
            const int gb = GrupoDeOrdem(b);
            return ga != gb ? ga < gb : esquerda(a) < esquerda(b);
        });
    }
    return lista;
}

} // namespace kalvo
