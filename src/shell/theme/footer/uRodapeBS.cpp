/*
 * Keeps a footer's buttons arranged and decides which of them fit. Child events, filtered events
 * of the children and the notifications from buttons all lead to Arrumar, which sets widths,
 * collapses what does not fit, lays out the rest and places the "Mais" button last. The collapsed
 * state lives in the buttons themselves, and each pass decides it anew from the current width.
 * FArrumando keeps the events caused by a pass from starting another one.
 */
#include "shell/theme/footer/uRodapeBS.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/footer/uRodapeBSInterno.h"

#include <QChildEvent>
#include <QEvent>

#include <algorithm>
#include <climits>
#include <set>

namespace kalvo {

namespace {

// Kept free before the right-hand buttons, and once more with the "Mais" button when something has
// to collapse.
constexpr int kAntesDoMais = 30;
const char* const kNomeDoMais = "btMaisAcoes";

// LarguraDaSequencia counting the buttons of the set as collapsed.
int Largura(const QWidget* painel, const std::vector<TBotaoBS*>& botoes, const std::set<TBotaoBS*>& recolhidos)
{
    int total = 0;
    const TBotaoBS* anterior = nullptr;
    for (TBotaoBS* b : botoes) {
        if (recolhidos.count(b))
            continue;
        // The gap depends on the previous counted button, so a collapsed one leaves no gap behind.
        // Bodies of 80 and 80 in one group and 100 in the next give 80 + 8 + 80 + 22 + 100 = 290.
        if (anterior)
            total += GrupoNoPainel(painel, anterior) == GrupoNoPainel(painel, b) ? kNoGrupo : kEntreGrupos;
        total += Corpo(b);
        anterior = b;
    }
    return total;
}

bool DonoTemNome(const QWidget* painel, const QString& nome)
{
    const QWidget* dono = painel->window();
    return dono->objectName() == nome || dono->findChild<QObject*>(nome) != nullptr;
}

} // namespace

TRodapeBS::TRodapeBS(QWidget* pai) : TPainelBS(pai)
{
    DefinirAlinhamento(this, alBottom);
    resize(pai ? pai->contentsRect().width() : width(), kAlturaRodape);
    SetCorFundo(CorRodape);
    SetLinhaTopo(true);
}

TRodapeBS::~TRodapeBS()
{
    // The base class deletes the children after this body, when the footer part is already gone,
    // so their last events must not come here.
    FDestruindo = true;
    for (QObject* o : children())
        o->removeEventFilter(this);
}

void TRodapeBS::SetResponsivo(bool valor)
{
    if (FResponsivo == valor)
        return;
    FResponsivo = valor;
    Arrumar();
}

TBotaoMais* TRodapeBS::BotaoMais() const
{
    for (QObject* o : children())
        if (auto* b = qobject_cast<TBotaoMais*>(o))
            return b;
    return nullptr;
}

void TRodapeBS::Arrumar()
{
    if (FArrumando || FDestruindo)
        return;
    // The steps below move, resize, show and hide children, and those events come back through
    // eventFilter. The order matters: collapsing measures the widths set before it, and the "Mais"
    // button is placed from the final positions of the others.
    FArrumando = true;
    for (TBotaoBS* b : BotoesFilhos(this))
        AjustarLarguraBotao(b);
    if (FResponsivo) {
        IgualarLargurasDoGrupo(this);
        RecolherExcedentes();
    }
    ArrumarBotoes(this);
    if (FResponsivo)
        PosicionarMais();
    FArrumando = false;
}

void TRodapeBS::RecolherExcedentes()
{
    TBotaoMais* mais = BotaoMais();
    // Decided as if every button were given back first; only the buttons whose state changes
    // are touched, so an arrangement that changes nothing shows and hides nothing.
    const auto devolvido = [mais](const TBotaoBS* b) {
        if (b == mais)
            return false;
        // A collapsed button is hidden by the footer itself, so Disponivel tells whether it would
        // take part; for the others being hidden means they do not.
        return b->Recolhido() ? b->Disponivel() : !b->isHidden();
    };
    const std::vector<TBotaoBS*> visiveis = Ordenados(this, devolvido);
    std::vector<TBotaoBS*> direita, candidatos;
    for (TBotaoBS* b : visiveis)
        (LadoEfetivo(b) == ldDireita ? direita : candidatos).push_back(b);

    std::set<TBotaoBS*> recolher;
    bool mostrarMais = false;
    if (!candidatos.empty()) {
        int menorGrupo = INT_MAX;
        for (const TBotaoBS* b : candidatos)
            menorGrupo = std::min(menorGrupo, b->Grupo());
        const std::set<TBotaoBS*> nenhum;
        int disponivel = contentsRect().width() - 2 * kMargem;
        if (!direita.empty())
            disponivel -= Largura(this, direita, nenhum) + kAntesDoMais;
        if (disponivel < Largura(this, candidatos, nenhum)) {
            if (!mais) {
                mais = new TBotaoMais(this);
                if (!DonoTemNome(this, QLatin1String(kNomeDoMais)))
                    mais->setObjectName(QLatin1String(kNomeDoMais));
                // Sized at once, because its body width is subtracted just below.
                mais->PorCorpoNoRodape(kMargem, LarguraNaturalBotao(mais));
            }
            disponivel -= Corpo(mais) + kAntesDoMais;
            // Collapses from the end until the rest fits; the lowest group always stays and exit
            // buttons are passed over. Take bodies of 100 in groups 1, 1, 2, 3, which need 452,
            // with room for 400. A "Mais" body of 70 leaves 300; without group 3 the rest needs
            // 330, without group 2 it needs 208, and the loop stops.
            for (std::size_t i = candidatos.size(); i-- > 0;) {
                if (disponivel >= Largura(this, candidatos, recolher))
                    break;
                TBotaoBS* b = candidatos[i];
                if (b->Grupo() == menorGrupo)
                    break;
                if (b->Funcao() != fnSair)
                    recolher.insert(b);
            }
            // When nothing could be collapsed, the button stays hidden, as its menu would be
            // empty.
            mostrarMais = !recolher.empty();
        }
    }
    for (TBotaoBS* b : BotoesFilhos(this)) {
        if (b == mais)
            continue;
        const bool recolhe = recolher.count(b) > 0;
        // A collapsed button the screen showed meanwhile is given back before it goes again.
        if (recolhe && b->Recolhido() && !b->isHidden())
            b->PorRecolhido(false);
        b->PorRecolhido(recolhe);
    }
    // Equal values mean the button is in the wrong state, so setVisible runs only for a real
    // change.
    if (mais && mais->isHidden() == mostrarMais)
        mais->setVisible(mostrarMais);
}

void TRodapeBS::PosicionarMais()
{
    TBotaoMais* mais = BotaoMais();
    if (!mais || mais->isHidden())
        return;
    int x = kMargem;
    for (const TBotaoBS* b : BotoesFilhos(this))
        if (b != mais && !b->isHidden() && LadoEfetivo(b) != ldDireita)
            x = std::max(x, b->x() + b->width() - 4);
    mais->SetLugar(lbSozinho);
    mais->PorCorpoNoRodape(x + kEntreGrupos, std::max(Corpo(mais), LarguraNaturalBotao(mais)));
}

void TRodapeBS::LarguraDeBotaoMudou(TBotaoBS*) { Arrumar(); }

void TRodapeBS::OrdemDeBotaoMudou(TBotaoBS*) { Arrumar(); }

bool TRodapeBS::event(QEvent* e)
{
    const bool r = TPainelBS::event(e);
    switch (e->type()) {
    case QEvent::ChildAdded:
        // A child announced from its own constructor has only its QWidget part built. The filter
        // brings the arrangement back when the finished child is moved, resized or shown.
        if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
            w->installEventFilter(this);
        Arrumar();
        break;
    case QEvent::ChildRemoved:
    case QEvent::Resize:
    case QEvent::Show:
        Arrumar();
        break;
    default:
        break;
    }
    return r;
}

bool TRodapeBS::eventFilter(QObject* alvo, QEvent* e)
{
    // A child moved, resized, shown or hidden: the bar is arranged again.
    if (alvo->parent() == this && !FArrumando) {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        // The ToParent events also arrive while the footer itself is not on screen, so a button
        // hidden then still leads to a new arrangement.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            Arrumar();
            break;
        default:
            break;
        }
    }
    return TPainelBS::eventFilter(alvo, e);
}

} // namespace kalvo
