#include "shell/theme/footer/uRodapeBS.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/footer/uMenuBS.h"

#include <QChildEvent>
#include <QEvent>

#include <algorithm>
#include <climits>
#include <set>

namespace kalvo {

namespace {

constexpr int kMargem = 12;
constexpr int kNoGrupo = 8;
constexpr int kEntreGrupos = 22;
constexpr int kAntesDoMais = 30;
constexpr int kAlturaRodape = 64;
const char* const kNomeDoMais = "btMaisAcoes";

int Corpo(const TBotaoBS* b) { return b->width() - 8; }

std::vector<TBotaoBS*> BotoesFilhos(const QWidget* painel)
{
    std::vector<TBotaoBS*> lista;
    if (painel)
        for (QObject* o : painel->children())
            if (auto* b = qobject_cast<TBotaoBS*>(o))
                lista.push_back(b);
    return lista;
}

bool GruposEmUso(const QWidget* painel)
{
    for (TBotaoBS* b : BotoesFilhos(painel))
        if (b->Grupo() != 0)
            return true;
    return false;
}

template <typename Visivel>
std::vector<TBotaoBS*> Ordenados(const QWidget* painel, Visivel visivel)
{
    std::vector<TBotaoBS*> lista;
    for (TBotaoBS* b : BotoesFilhos(painel))
        if (visivel(b))
            lista.push_back(b);
    if (qobject_cast<const TRodapeBS*>(painel)) {
        const auto esquerda = [](const TBotaoBS* b) { return b->x() == 0 ? INT_MAX : b->x(); };
        std::stable_sort(lista.begin(), lista.end(), [&](const TBotaoBS* a, const TBotaoBS* b) {
            const int ga = GrupoDeOrdem(a);
            const int gb = GrupoDeOrdem(b);
            return ga != gb ? ga < gb : esquerda(a) < esquerda(b);
        });
    }
    return lista;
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
            b->SetLugar(abre && fecha ? lbSozinho : abre ? lbPrimeiro : fecha ? lbUltimo : lbMeio);
        }
        b->PorCorpoNoRodape(x, Corpo(b));
        fim = x + Corpo(b);
        x += b->width();
        if (grupos && proximo && GrupoNoPainel(painel, proximo) != grupo)
            x += kEntreGrupos - kNoGrupo;
    }
    return fim;
}

// LarguraDaSequencia counting the buttons of the set as collapsed.
int Largura(const QWidget* painel, const std::vector<TBotaoBS*>& botoes, const std::set<TBotaoBS*>& recolhidos)
{
    int total = 0;
    const TBotaoBS* anterior = nullptr;
    for (TBotaoBS* b : botoes) {
        if (recolhidos.count(b))
            continue;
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

// ---- routines of any bar ----

TLadoNoRodape LadoEfetivo(const TBotaoBS* botao)
{
    if (qobject_cast<const TBotaoMais*>(botao))
        return ldEsquerda;
    if (botao->Lado() != ldPelaFuncao)
        return botao->Lado();
    return botao->Funcao() == fnSair ? ldDireita : ldEsquerda;
}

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
        if (b->Funcao() != fnSair || b->Cor() != cbNenhuma)
            continue;
        if (b->PadraoDaAcao() && b->AplicarCorDaAcao()) {
            b->update();
            continue;
        }
        b->SetTom(TomDaFuncao(fnSair, outroColorido));
        b->update();
    }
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
    const int fim = DisporSequencia(painel, direita, 0);
    const int deslocar = painel->contentsRect().width() - fim - kMargem;
    for (TBotaoBS* b : direita)
        b->move(b->x() + deslocar, b->y());
}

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
    if (aoClicar)
        QObject::connect(b, &TBotaoBS::OnClick, b, std::move(aoClicar));
    b->SetPadraoDaAcao(true);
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
    b->SetFuncao(funcao);
    if (auto* rodape = qobject_cast<TRodapeBS*>(owner))
        rodape->Arrumar();
    else
        ArrumarBotoes(owner);
    return b;
}

// ---- "Mais" ----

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
    std::stable_sort(recolhidos.begin(), recolhidos.end(),
                     [](const TBotaoBS* a, const TBotaoBS* b) { return a->Grupo() < b->Grupo(); });
    for (TBotaoBS* b : recolhidos)
        FMenu->Adicionar(
            RotuloDoBotao(b),
            [](QObject* remetente) {
                if (auto* botao = qobject_cast<TBotaoBS*>(remetente))
                    emit botao->OnClick();
            },
            b->isEnabled(), b->Glifo(), b);
}

// ---- footer ----

TRodapeBS::TRodapeBS(QWidget* pai) : TPainelBS(pai)
{
    DefinirAlinhamento(this, alBottom);
    resize(pai ? pai->contentsRect().width() : width(), kAlturaRodape);
    SetCorFundo(CorRodape);
    SetLinhaTopo(true);
}

TRodapeBS::~TRodapeBS()
{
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
                mais->PorCorpoNoRodape(kMargem, LarguraNaturalBotao(mais));
            }
            disponivel -= Corpo(mais) + kAntesDoMais;
            for (std::size_t i = candidatos.size(); i-- > 0;) {
                if (disponivel >= Largura(this, candidatos, recolher))
                    break;
                TBotaoBS* b = candidatos[i];
                if (b->Grupo() == menorGrupo)
                    break;
                if (b->Funcao() != fnSair)
                    recolher.insert(b);
            }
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
