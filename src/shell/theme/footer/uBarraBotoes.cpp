/*
 * Creates buttons and lays them out in a row inside a panel. ArrumarBotoes is the centre: it
 * settles the tone of exit buttons, evens out widths within groups, then places the visible
 * buttons from the left, and in a TRodapeBS a second run against the right edge. The order, side
 * and group helpers feed that layout, and the creating functions finish by running it.
 */
#include "shell/theme/footer/uRodapeBS.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/footer/uRodapeBSInterno.h"

#include <algorithm>
#include <climits>

namespace kalvo {

// Direct children only, hidden ones included; a null panel gives an empty list.
std::vector<TBotaoBS*> BotoesFilhos(const QWidget* painel)
{
    std::vector<TBotaoBS*> lista;
    if (painel)
        for (QObject* o : painel->children())
            if (auto* b = qobject_cast<TBotaoBS*>(o))
                lista.push_back(b);
    return lista;
}

namespace {

bool GruposEmUso(const QWidget* painel)
{
    for (TBotaoBS* b : BotoesFilhos(painel))
        if (b->Grupo() != 0)
            return true;
    return false;
}

// Lays the buttons out from x; returns the right end of the last body.
int DisporSequencia(QWidget* painel, const std::vector<TBotaoBS*>& lista, int x)
{
    const bool grupos = GruposEmUso(painel);
    int fim = x;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        TBotaoBS* b = lista[i];
        const TBotaoBS* anterior = i > 0 ? lista[i - 1] : nullptr;
        const TBotaoBS* proximo = i + 1 < lista.size() ? lista[i + 1] : nullptr;
        const int grupo = GrupoNoPainel(painel, b);
        if (grupos) {
            const bool abre = !anterior || GrupoNoPainel(painel, anterior) != grupo;
            const bool fecha = !proximo || GrupoNoPainel(painel, proximo) != grupo;
            // Groups 1, 1, 2 give lbPrimeiro, lbUltimo, lbSozinho.
            b->SetLugar(abre && fecha ? lbSozinho : abre ? lbPrimeiro : fecha ? lbUltimo : lbMeio);
        }
        b->PorCorpoNoRodape(x, Corpo(b));
        fim = x + Corpo(b);
        x += b->width();
        // The step by width() already brings the spacing used inside a group, so only the
        // difference is added.
        if (grupos && proximo && GrupoNoPainel(painel, proximo) != grupo)
            x += kEntreGrupos - kNoGrupo;
    }
    return fim;
}

} // namespace

// The TBotaoMais test comes first, so that button stays on the left whatever side it was given.
// For the others an explicit side beats the one implied by the function.
TLadoNoRodape LadoEfetivo(const TBotaoBS* botao)
{
    if (qobject_cast<const TBotaoMais*>(botao))
        return ldEsquerda;
    if (botao->Lado() != ldPelaFuncao)
        return botao->Lado();
    return botao->Funcao() == fnSair ? ldDireita : ldEsquerda;
}

// The two top values put an exit button without an explicit side after TBotaoMais, and both after
// ordinary groups. An exit button with an explicit side keeps its own group.
int GrupoDeOrdem(const TBotaoBS* botao)
{
    if (qobject_cast<const TBotaoMais*>(botao))
        return INT_MAX - 1;
    if (botao->Funcao() == fnSair && botao->Lado() == ldPelaFuncao)
        return INT_MAX;
    return botao->Grupo();
}

int GrupoNoPainel(const QWidget* painel, const TBotaoBS* botao)
{
    return qobject_cast<const TRodapeBS*>(painel) ? GrupoDeOrdem(botao) : botao->Grupo();
}

std::vector<TBotaoBS*> BotoesOrdenados(const QWidget* painel)
{
    return Ordenados(painel, [](const TBotaoBS* b) { return !b->isHidden(); });
}

void IgualarLargurasDoGrupo(QWidget* painel)
{
    const std::vector<TBotaoBS*> visiveis = BotoesOrdenados(painel);
    const auto comLegenda = [](const TBotaoBS* b) { return !b->Caption().trimmed().isEmpty(); };
    for (TBotaoBS* b : visiveis) {
        const int grupo = GrupoNoPainel(painel, b);
        if (grupo == 0 || !comLegenda(b))
            continue;
        // Widths 80, 110 and 95 in one group all become 110. Buttons only grow, and only up to
        // this maximum, so resizing during the loop does not disturb later passes. Group 0 and
        // buttons without a caption keep their width.
        int maior = 0;
        for (const TBotaoBS* outro : visiveis)
            if (comLegenda(outro) && GrupoNoPainel(painel, outro) == grupo)
                maior = std::max(maior, outro->width());
        if (maior > b->width())
            b->resize(maior, b->height());
    }
}

void ArrumarBotoes(QWidget* painel)
{
    if (!painel)
        return;
    const std::vector<TBotaoBS*> filhos = BotoesFilhos(painel);
    bool outroColorido = false;
    for (const TBotaoBS* b : filhos)
        if (!b->isHidden() && b->Funcao() != fnSair && b->Estilo() != ebNeutro)
            outroColorido = true;
    for (TBotaoBS* b : filhos) {
        // An exit button with a colour of its own keeps it. For the rest, a colour taken from the
        // action wins over the tone, which depends on whether another visible button is coloured.
        if (b->Funcao() != fnSair || b->Cor() != cbNenhuma)
            continue;
        if (b->PadraoDaAcao() && b->AplicarCorDaAcao()) {
            b->update();
            continue;
        }
        b->SetTom(TomDaFuncao(fnSair, outroColorido));
        b->update();
    }
    // Must precede the layout, which adds up these widths to find each position.
    if (GruposEmUso(painel))
        IgualarLargurasDoGrupo(painel);

    const std::vector<TBotaoBS*> visiveis = BotoesOrdenados(painel);
    if (!qobject_cast<TRodapeBS*>(painel)) {
        DisporSequencia(painel, visiveis, kMargem);
        return;
    }
    std::vector<TBotaoBS*> esquerda, direita;
    for (TBotaoBS* b : visiveis)
        (LadoEfetivo(b) == ldDireita ? direita : esquerda).push_back(b);
    DisporSequencia(painel, esquerda, kMargem);
    if (direita.empty())
        return;
    // Laid out from 0 to learn its length, then moved as a block: with 600 of room and fim at 150,
    // each button shifts by 450 less kMargem, leaving that margin at the right edge.
    const int fim = DisporSequencia(painel, direita, 0);
    const int deslocar = painel->contentsRect().width() - fim - kMargem;
    for (TBotaoBS* b : direita)
        b->move(b->x() + deslocar, b->y());
}

// Adds bodies and the gaps between them, without outer margins. A collapsed button adds neither
// body nor gap, so its neighbours count as adjacent.
int LarguraDaSequencia(const QWidget* painel, const std::vector<TBotaoBS*>& botoes)
{
    int total = 0;
    const TBotaoBS* anterior = nullptr;
    for (TBotaoBS* b : botoes) {
        if (b->Recolhido())
            continue;
        if (anterior)
            total += GrupoNoPainel(painel, anterior) == GrupoNoPainel(painel, b) ? kNoGrupo : kEntreGrupos;
        total += Corpo(b);
        anterior = b;
    }
    return total;
}

QString RotuloDoBotao(const TBotaoBS* botao)
{
    if (!botao)
        return QString();
    const QString legenda = botao->Caption().trimmed();
    if (!legenda.isEmpty())
        return legenda;
    // Without a caption, the hint up to its first " -- " serves: "Imprimir -- F5" gives
    // "Imprimir".
    QString dica = botao->Hint().trimmed();
    const int corte = dica.indexOf(QLatin1String(" -- "));
    if (corte >= 0)
        dica = dica.left(corte);
    return dica.trimmed();
}

TPainelBS* CriarRodape(QWidget* owner)
{
    auto* painel = new TPainelBS(owner);
    painel->resize(owner ? owner->contentsRect().width() : painel->width(), kAlturaRodape);
    painel->SetCorFundo(CorRodape);
    painel->SetLinhaTopo(true);
    painel->show();
    DefinirAlinhamento(painel, alBottom);
    return painel;
}

TBotaoBS* CriarBotao(QWidget* owner, const QString& caption, const QString& hint, TEstiloBotao estilo,
                     std::function<void()> aoClicar, TTomBotao tom)
{
    auto* b = new TBotaoBS(owner);
    b->SetCaption(caption);
    b->SetHint(hint);
    b->SetShowHint(!hint.isEmpty());
    b->SetEstilo(estilo);
    b->SetTom(tom);
    b->SetFocoTraco(true);
    b->SetLarguraAutomatica(true);
    // With the button as context, the connection ends when it is destroyed.
    if (aoClicar)
        QObject::connect(b, &TBotaoBS::OnClick, b, std::move(aoClicar));
    b->SetPadraoDaAcao(true);
    // Needs the caption set above to measure the width. The position is provisional, as the
    // arranging below moves the button; with a null owner it stays.
    b->PorCorpoEm(12, 13, LarguraNaturalBotao(b));
    b->show();
    // A footer arranges itself whole: a plain layout would put its "Mais" button out of place.
    if (auto* rodape = qobject_cast<TRodapeBS*>(owner))
        rodape->Arrumar();
    else
        ArrumarBotoes(owner);
    return b;
}

TBotaoBS* CriarBotaoFuncao(QWidget* owner, const QString& caption, const QString& hint, TFuncaoBotao funcao,
                           std::function<void()> aoClicar)
{
    TBotaoBS* b = CriarBotao(owner, caption, hint, EstiloDaFuncao(funcao), std::move(aoClicar),
                             TomDaFuncao(funcao, false));
    // CriarBotao arranged the panel before the function was known. Side and order depend on it, so
    // the panel is arranged again.
    b->SetFuncao(funcao);
    if (auto* rodape = qobject_cast<TRodapeBS*>(owner))
        rodape->Arrumar();
    else
        ArrumarBotoes(owner);
    return b;
}

} // namespace kalvo
