/*
 * Lays a bar's visible buttons out in blocks, from the left or the right edge by group number.
 * Child, resize and layout events, filtered show and hide events and the buttons' width and order
 * callbacks all end in one full pass, Arrumar. A pass splits the buttons into two lists, gives
 * them their places within a block, then sets their geometry from their current widths.
 */
#include "shell/theme/grid/uRodapeKalvo.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uCoresTema.h"

#include <QChildEvent>
#include <QEvent>

namespace kalvo {

namespace {

constexpr int kMargem = 12;
constexpr int kNoBloco = 8;
constexpr int kEntreGrupos = 22;
constexpr int kAlturaBotao = 60;
constexpr int kGrupoDaDireita = 100;

void Colocar(const std::vector<TBotaoBS*>& lista)
{
    std::vector<int> grupos;
    for (TBotaoBS* b : lista)
        grupos.push_back(b->Grupo());
    const std::vector<TLugarNoBloco> lugares = LugaresDosGrupos(grupos);
    for (size_t i = 0; i < lista.size(); ++i)
        lista[i]->SetLugar(lugares[i]);
}

} // namespace

std::vector<TLugarNoBloco> LugaresDosGrupos(const std::vector<int>& grupos)
{
    std::vector<TLugarNoBloco> lugares;
    const size_t n = grupos.size();
    for (size_t i = 0; i < n; ++i) {
        // Just direct neighbours are compared: groups 1, 1, 1, 2 give lbPrimeiro, lbMeio,
        // lbUltimo, lbSozinho, while 1, 2, 1 gives lbSozinho three times.
        const bool antes = i > 0 && grupos[i - 1] == grupos[i];
        const bool depois = i + 1 < n && grupos[i + 1] == grupos[i];
        lugares.push_back(antes && depois ? lbMeio : antes ? lbUltimo : depois ? lbPrimeiro : lbSozinho);
    }
    return lugares;
}

TRodapeKalvo::TRodapeKalvo(QWidget* pai) : TPainelBS(pai)
{
    DefinirAlinhamento(this, alBottom);
    resize(width(), 74);
    SetCorFundo(CorRodape);
    SetCorBorda(CorLinha);
    SetLinhaTopo(true);
}

void TRodapeKalvo::Arrumar()
{
    if (FArrumando)
        return;
    // Changes made to the buttons during the pass can call back into this method; the flag drops
    // such nested calls.
    FArrumando = true;
    std::vector<TBotaoBS*> esquerda, direita;
    for (QObject* o : children())
        if (auto* b = qobject_cast<TBotaoBS*>(o); b && !b->isHidden())
            (b->Grupo() < kGrupoDaDireita ? esquerda : direita).push_back(b);
    Colocar(esquerda);
    Colocar(direita);

    const int topo = (height() - kAlturaBotao) / 2;
    int x = kMargem;
    for (size_t i = 0; i < esquerda.size(); ++i) {
        TBotaoBS* b = esquerda[i];
        // The body is the widget less 4 pixels at either side. With x = 12 and a width of 100 the
        // widget spans 8 to 108; a next button of the same group gets x = 112 and starts at 108,
        // edge to edge, one of another group gets x = 126 and starts at 122.
        const int corpo = b->width() - 8;
        b->setGeometry(x - 4, topo, corpo + 8, kAlturaBotao);
        const bool junto = i + 1 < esquerda.size() && esquerda[i + 1]->Grupo() == b->Grupo();
        x += corpo + (junto ? kNoBloco : kEntreGrupos);
    }
    x = width() - kMargem;
    // Walked backwards from the right edge, so the buttons still read in list order; the test
    // before the decrement also ends the loop at once for an empty list.
    for (size_t i = direita.size(); i-- > 0;) {
        TBotaoBS* b = direita[i];
        const int corpo = b->width() - 8;
        b->setGeometry(x - corpo - 4, topo, corpo + 8, kAlturaBotao);
        const bool junto = i > 0 && direita[i - 1]->Grupo() == b->Grupo();
        x -= corpo + (junto ? kNoBloco : kEntreGrupos);
    }
    FArrumando = false;
}

void TRodapeKalvo::LarguraDeBotaoMudou(TBotaoBS*) { Arrumar(); }

void TRodapeKalvo::OrdemDeBotaoMudou(TBotaoBS*) { Arrumar(); }

bool TRodapeKalvo::event(QEvent* e)
{
    const bool r = TPainelBS::event(e);
    switch (e->type()) {
    case QEvent::ChildAdded:
        if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
            w->installEventFilter(this);
        Arrumar();
        break;
    case QEvent::ChildRemoved:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        Arrumar();
        break;
    default:
        break;
    }
    return r;
}

// A child moved to another parent keeps this filter, hence the check of the parent.
bool TRodapeKalvo::eventFilter(QObject* alvo, QEvent* e)
{
    // A button shown or hidden: the others close up.
    if ((e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) && alvo->parent() == this)
        Arrumar();
    return TPainelBS::eventFilter(alvo, e);
}

} // namespace kalvo
