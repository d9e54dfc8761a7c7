/*
 * Decides the colour and tone of buttons and keeps siblings from sharing a colour. A caption goes
 * through EstiloDoRotulo, which settles blank and Escape captions itself and sends the others,
 * cleaned by RotuloParaTabela, to the caption table; bar functions use a table of their own. The
 * resulting natural colours can then go to AtribuirCoresDistintas, which replaces repeats using
 * the hue rules and the alternatives table. The functions keep no state except a caption index
 * built on first use.
 */
#include "shell/theme/base/uEstilosBotao.h"

#include "shell/theme/base/uCoresTema.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace kalvo {

namespace {

// Indexed by the value of TEstiloBotao, so the rows must follow the order of the enum.
const QColor kCorDoEstilo[] = {
    CorHex(0x6C757D), // ebSecundario
    CorHex(0x0D6EFD), // ebPrimario
    CorHex(0xDC3545), // ebPerigo
    CorHex(0x198754), // ebSucesso
    CorHex(0xB98900), // ebAviso (darker than the palette's warning)
    CorHex(0x0B7CA8), // ebInfo (darker than the palette's info)
    CorHex(0x6C757D), // ebNeutro
    CorHex(0xFFC107), // ebAmarelo
    CorHex(0x0DCAF0), // ebCiano
    CorHex(0x9553DB), // ebRoxo
    CorHex(0x12827D), // ebTeal
    CorHex(0xC84E10), // ebLaranja
};

// Indexed by the value of TFuncaoBotao; a function added in the middle of the enum needs its row
// at the same place.
const TEstiloBotao kEstiloDaFuncao[] = {
    ebPrimario, // fnNovo
    ebSucesso,  // fnGravar
    ebAmarelo,  // fnEditar
    ebRoxo,     // fnProcessar
    ebCiano,    // fnConsultar
    ebNeutro,   // fnAtualizar
    ebNeutro,   // fnImprimir
    ebNeutro,   // fnCancelar
    ebPerigo,   // fnExcluir
    ebPerigo,   // fnSair
    ebNeutro,   // fnNeutro
};

struct TLinhaLegenda {
    const char16_t* legenda;
    TEstiloBotao estilo;
    TTomBotao tom;
};

// Looked up in order, first match wins.
const TLinhaLegenda kLegendas[] = {
    {u"Buscar XML", ebPrimario, tmCheio}, {u"Carregar", ebPrimario, tmCheio},
    {u"Finalizar", ebPrimario, tmCheio}, {u"Finalizar OS", ebPrimario, tmCheio},
    {u"Importar", ebPrimario, tmCheio}, {u"Incluir", ebPrimario, tmCheio},
    {u"Nova", ebPrimario, tmCheio}, {u"Nova Entrada", ebPrimario, tmCheio},
    {u"Nova forma", ebPrimario, tmCheio}, {u"Nova O.S", ebPrimario, tmCheio},
    {u"Novo", ebPrimario, tmCheio}, {u"Tirar a foto", ebPrimario, tmCheio},

    {u"Aceitar", ebSucesso, tmCheio}, {u"Aplicar", ebSucesso, tmCheio},
    {u"Ativar", ebSucesso, tmCheio}, {u"Baixa em Lote", ebSucesso, tmCheio},
    {u"Baixar", ebSucesso, tmCheio}, {u"Cad. Todos", ebSucesso, tmCheio},
    {u"Cadastrar", ebSucesso, tmCheio}, {u"Confirmar", ebSucesso, tmCheio},
    {u"Enviar", ebSucesso, tmCheio}, {u"Enviar agora", ebSucesso, tmCheio},
    {u"Gravar", ebSucesso, tmCheio}, {u"Liberar", ebSucesso, tmCheio},
    {u"Receber", ebSucesso, tmCheio}, {u"Salvar", ebSucesso, tmCheio},
    {u"Usar esta foto", ebSucesso, tmCheio},

    {u"Alterar", ebAmarelo, tmCheio}, {u"Desv. Todos", ebAmarelo, tmCheio},
    {u"Desvincular", ebAmarelo, tmCheio}, {u"Editar", ebAmarelo, tmCheio},
    {u"Estornar", ebAmarelo, tmCheio},

    {u"Cancelar", ebLaranja, tmCheio},

    {u"Desativar", ebPerigo, tmCheio}, {u"Excluir", ebPerigo, tmCheio},
    {u"Excluir registro", ebPerigo, tmCheio}, {u"Inutilizar", ebPerigo, tmCheio},
    {u"Recusar", ebPerigo, tmCheio}, {u"Retirar", ebPerigo, tmCheio},

    {u"Abrir link", ebCiano, tmCheio}, {u"Cobrança", ebCiano, tmCheio},
    {u"Consultar", ebCiano, tmCheio}, {u"Créditos", ebCiano, tmCheio},
    {u"DANFE", ebCiano, tmCheio}, {u"E-mail", ebCiano, tmCheio},
    {u"Espelho", ebCiano, tmCheio}, {u"Kanban", ebCiano, tmCheio},
    {u"Movimentação", ebCiano, tmCheio}, {u"Vendas", ebCiano, tmCheio},
    {u"Ver XML", ebCiano, tmCheio}, {u"Visualizar", ebCiano, tmCheio},
    {u"Whats", ebCiano, tmCheio}, {u"WhatsApp", ebCiano, tmCheio},
    {u"Atualizar", ebCiano, tmCheio}, {u"Carnê", ebCiano, tmCheio},
    {u"Copiar", ebCiano, tmCheio}, {u"DANFSE", ebCiano, tmCheio},
    {u"Etiquetas", ebCiano, tmCheio}, {u"Imprimir", ebCiano, tmCheio},
    {u"Imprimir etiquetas", ebCiano, tmCheio}, {u"Imprimir o pedido", ebCiano, tmCheio},
    {u"Marcar todas", ebCiano, tmCheio}, {u"Padrão", ebCiano, tmCheio},
    {u"Posição de Recebíveis", ebCiano, tmCheio}, {u"Relatório da lista", ebCiano, tmCheio},
    {u"Repetir", ebCiano, tmCheio},

    {u"Buscar", ebTeal, tmCheio}, {u"Embalagem", ebTeal, tmCheio},
    {u"Grupo", ebTeal, tmCheio}, {u"Pesquisar", ebTeal, tmCheio},
    {u"Pessoas", ebTeal, tmCheio}, {u"Por Chave", ebTeal, tmCheio},
    {u"Produtos", ebTeal, tmCheio}, {u"Transp.", ebTeal, tmCheio},

    {u"Boleto", ebRoxo, tmCheio}, {u"CC-e", ebRoxo, tmCheio},
    {u"Clonar Geral", ebRoxo, tmCheio}, {u"Duplicar", ebRoxo, tmCheio},
    {u"e-commerce", ebRoxo, tmCheio}, {u"Faturar", ebRoxo, tmCheio},
    {u"Faturar NF-e", ebRoxo, tmCheio}, {u"Fechar o mês", ebRoxo, tmCheio},
    {u"Forçar varredura agora", ebRoxo, tmCheio}, {u"Foto na referência", ebRoxo, tmCheio},
    {u"Gerar", ebRoxo, tmCheio}, {u"Gerar arquivo", ebRoxo, tmCheio},
    {u"Gerar Grade", ebRoxo, tmCheio}, {u"Preencher preços", ebRoxo, tmCheio},
    {u"Recuperar", ebRoxo, tmCheio}, {u"Replicar tributação", ebRoxo, tmCheio},
    {u"Transmitir", ebRoxo, tmCheio},

    {u"Fechar", ebNeutro, tmCheio}, {u"Sair", ebNeutro, tmCheio},
    {u"sem rotulo", ebNeutro, tmClaro},
};

const QChar kPontoMedio(0x00B7);
constexpr int kMaxPosicaoDoPonto = 13; // 1-based

// Index of the middle dot when it separates a shortcut key, else -1.
int PontoDaTecla(const QString& legenda)
{
    const int i = legenda.indexOf(kPontoMedio);
    // In "F10 · Finalizar" the dot is at index 4 and counts as a separator. Index 12 is the last
    // accepted; a later dot belongs to the words. Only the first dot is looked at.
    return i >= 0 && i < kMaxPosicaoDoPonto ? i : -1;
}

// The ten vivid colours and the alternatives tried for each (k = 0..6; k = 7 is darkened).
const QColor kVivas[] = {
    CorHex(0x0D6EFD), CorHex(0x6F60EA), CorHex(0x9553DB), CorHex(0xCD388D), CorHex(0xDC3545),
    CorHex(0xC84E10), CorHex(0xFFC107), CorHex(0x198754), CorHex(0x12827D), CorHex(0x0DCAF0),
};

struct TAlternativas {
    QColor cor;
    TCorBS alternativas[7];
};

// Keyed by exact RGB value, with the preferred substitute first. The vivid 0xCD388D has no row, so
// AlternativaDaCor gives its darkened form for every k.
const TAlternativas kAlternativas[] = {
    {CorHex(0x0D6EFD), {cbIndigo, cbTeal, cbViolet, cbInfo, cbPink, cbOrange, cbWarning}},
    {CorHex(0x198754), {cbTeal, cbViolet, cbPrimary, cbIndigo, cbPink, cbOrange, cbWarning}},
    {CorHex(0x0DCAF0), {cbTeal, cbIndigo, cbViolet, cbPrimary, cbPink, cbOrange, cbWarning}},
    {CorHex(0x12827D), {cbInfo, cbIndigo, cbViolet, cbPrimary, cbPink, cbOrange, cbWarning}},
    {CorHex(0x9553DB), {cbTeal, cbInfo, cbPrimary, cbIndigo, cbPink, cbOrange, cbWarning}},
    {CorHex(0x6F60EA), {cbPrimary, cbTeal, cbViolet, cbInfo, cbPink, cbOrange, cbWarning}},
    {CorHex(0xFFC107), {cbOrange, cbViolet, cbTeal, cbInfo, cbIndigo, cbPrimary, cbPink}},
    {CorHex(0xC84E10), {cbWarning, cbViolet, cbTeal, cbInfo, cbIndigo, cbPrimary, cbPink}},
    {CorHex(0xDC3545), {cbViolet, cbOrange, cbWarning, cbTeal, cbIndigo, cbInfo, cbPrimary}},
};

// Seven table entries plus the darkened colour; it must stay one more than the size of
// TAlternativas::alternativas, which AlternativaDaCor indexes up to this value minus 2.
constexpr int kAlternativasPorCor = 8;
// Hues 216 (0x0D6EFD) and 247 (0x6F60EA) are 31 degrees apart: far enough to appear in the same
// group, too close to stand side by side on the first pass.
constexpr int kMatizProxima = 22;     // too close to any vivid colour in use
constexpr int kMatizVizinha = 40;     // too close to the neighbours, on the first pass

bool EhViva(const QColor& c)
{
    return std::find(std::begin(kVivas), std::end(kVivas), c) != std::end(kVivas);
}

// A colour with what the rule asks of it, worked out once.
struct TCorNaRegra {
    QColor cor;
    bool viva;
    int matiz;
};

// Normalises to RGB first, because QColor equality also compares the colour model, and both the
// vivid test and the repeat test rely on equality.
TCorNaRegra NaRegra(const QColor& c)
{
    const QColor rgb = ParaRgb(c);
    return {rgb, EhViva(rgb), MatizDaCor(rgb)};
}

// The shorter way round the colour wheel: hues 350 and 10 differ by 340 one way, so the result is
// 20.
int DistanciaDeMatiz(int a, int b)
{
    const int d = std::abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
}

bool Contem(const std::vector<TCorNaRegra>& cores, const QColor& c)
{
    return std::any_of(cores.begin(), cores.end(), [&](const TCorNaRegra& x) { return x.cor == c; });
}

// A vivid candidate within the distance of a vivid colour of the list.
bool PertoDeViva(const TCorNaRegra& candidata, const std::vector<TCorNaRegra>& cores, int distancia)
{
    return std::any_of(cores.begin(), cores.end(), [&](const TCorNaRegra& c) {
        return c.viva && DistanciaDeMatiz(candidata.matiz, c.matiz) <= distancia;
    });
}

// Picks a substitute for the repeated colour at i, and needs atribuidas to hold exactly the i
// colours before it. Candidates are tried in table order: one already assigned is skipped, a
// non-vivid one is taken at once, and a vivid one must keep its hue distance from every vivid
// natural or assigned colour. The first pass also keeps it away from the neighbours. The second
// pass drops that demand, and is reached only when the darkened candidate, k = 7, was itself
// refused.
QColor Alternativa(const std::vector<TCorNaRegra>& naturais, const std::vector<TCorNaRegra>& atribuidas,
                   std::size_t i)
{
    const QColor& natural = naturais[i].cor;
    for (int passo = 0; passo < 2; ++passo) {
        for (int k = 0; k < kAlternativasPorCor; ++k) {
            const TCorNaRegra c = NaRegra(AlternativaDaCor(natural, k));
            if (Contem(atribuidas, c.cor))
                continue;
            if (!c.viva)
                return c.cor;
            if (PertoDeViva(c, naturais, kMatizProxima) || PertoDeViva(c, atribuidas, kMatizProxima))
                continue;
            if (passo == 0) {
                std::vector<TCorNaRegra> vizinhas;
                // The left neighbour counts with the colour it was given; the right one has none
                // yet, so its natural colour stands in.
                if (i > 0)
                    vizinhas.push_back(atribuidas[i - 1]);
                if (i + 1 < naturais.size())
                    vizinhas.push_back(naturais[i + 1]);
                if (PertoDeViva(c, vizinhas, kMatizVizinha))
                    continue;
            }
            return c.cor;
        }
    }
    // Hue no longer matters here, only that the colour is not yet assigned. If none is free, the
    // darkened natural is returned even though it repeats.
    for (int k = 0; k < kAlternativasPorCor; ++k) {
        const QColor c = AlternativaDaCor(natural, k);
        if (!Contem(atribuidas, c))
            return c;
    }
    return AjustarLuz(natural, 60);
}

} // namespace

QColor CorDoEstilo(TEstiloBotao estilo)
{
    // A negative value becomes a huge index in the unsigned cast, so one comparison catches both
    // ends of the range.
    const auto i = static_cast<std::size_t>(estilo);
    return i < std::size(kCorDoEstilo) ? kCorDoEstilo[i] : kCorDoEstilo[ebSecundario];
}

QColor CorSuaveDoEstilo(TEstiloBotao estilo) { return AjustarLuz(CorDoEstilo(estilo), -68); }

TEstiloBotao EstiloDaFuncao(TFuncaoBotao funcao)
{
    const auto i = static_cast<std::size_t>(funcao);
    return i < std::size(kEstiloDaFuncao) ? kEstiloDaFuncao[i] : ebNeutro;
}

// Neutral functions are light whatever the siblings are. fnSair shares the danger style with
// fnExcluir, and drops to an outline when another button is coloured.
TTomBotao TomDaFuncao(TFuncaoBotao funcao, bool outroBotaoColorido)
{
    if (EstiloDaFuncao(funcao) == ebNeutro)
        return tmClaro;
    if (funcao == fnSair && outroBotaoColorido)
        return tmContorno;
    return tmCheio;
}

bool EstiloDaLegenda(const QString& legenda, TEstiloBotao& estilo, TTomBotao& tom)
{
    // Buttons look their caption up on every paint: an index by case-folded caption, keeping
    // the first row of each.
    static const QHash<QString, const TLinhaLegenda*> indice = [] {
        // The pointers refer to rows of the static table, so they stay valid for the whole run.
        // The captions are folded here and again at lookup; both sides must use the same folding.
        QHash<QString, const TLinhaLegenda*> h;
        for (const auto& linha : kLegendas) {
            const QString chave = QStringView(linha.legenda).toString().toCaseFolded();
            if (!h.contains(chave))
                h.insert(chave, &linha);
        }
        return h;
    }();
    // A missing key yields a null pointer, which leads to the defaults below. The label is not
    // trimmed here; RotuloParaTabela has done that for EstiloDoRotulo.
    if (const auto* linha = indice.value(legenda.toCaseFolded())) {
        estilo = linha->estilo;
        tom = linha->tom;
        return true;
    }
    estilo = ebNeutro;
    tom = tmCheio;
    return false;
}

QString LimparRotulo(const QString& legenda)
{
    const int i = PontoDaTecla(legenda);
    return (i >= 0 ? legenda.mid(i + 1) : legenda).trimmed();
}

// The hint matters only when the caption has no words, as in "F9 ·". A hint "Imprimir -- F9" then
// gives "Imprimir". The last resort, "sem rotulo", is itself a row of the caption table, so the
// lookup still succeeds, with neutral and tmClaro.
QString RotuloParaTabela(const QString& legenda, const QString& dica)
{
    QString rotulo = LimparRotulo(legenda);
    if (rotulo.isEmpty()) {
        const int corte = dica.indexOf(QStringLiteral("--"));
        rotulo = LimparRotulo(corte >= 0 ? dica.left(corte) : dica);
    }
    return rotulo.isEmpty() ? QStringLiteral("sem rotulo") : rotulo;
}

bool EstiloDoRotulo(const QString& legenda, const QString& dica, TEstiloBotao& estilo, TTomBotao& tom)
{
    if (legenda.trimmed().isEmpty()) {
        estilo = ebNeutro;
        tom = tmClaro;
        return true;
    }
    // Tested before the table, because the key outranks the words: "ESC · Cancelar" becomes
    // neutral, while "Cancelar" alone is orange.
    const int i = PontoDaTecla(legenda);
    if (i >= 0 && legenda.left(i).trimmed().compare(QStringLiteral("ESC"), Qt::CaseInsensitive) == 0) {
        estilo = ebNeutro;
        tom = tmCheio;
        return true;
    }
    return EstiloDaLegenda(RotuloParaTabela(legenda, dica), estilo, tom);
}

int MatizDaCor(const QColor& cor)
{
    const QColor c = ParaRgb(cor);
    const double r = c.red(), g = c.green(), b = c.blue();
    const double M = std::max({r, g, b});
    const double m = std::min({r, g, b});
    // Greys have no hue; returning 0 here also avoids dividing by zero below.
    if (M == m)
        return 0;
    double h;
    if (r == M)
        h = 60.0 * (g - b) / (M - m);
    else if (g == M)
        h = 60.0 * ((b - r) / (M - m) + 2.0);
    else
        h = 60.0 * ((r - g) / (M - m) + 4.0);
    // Reds leaning to blue come out negative: 0xDC3545 gives about -5.7, which becomes 354.
    if (h < 0)
        h += 360.0;
    // Default rounding mode: halves to even.
    return static_cast<int>(std::nearbyint(h)) % 360;
}

QColor AlternativaDaCor(const QColor& cor, int k)
{
    const QColor c = ParaRgb(cor);
    if (k >= 0 && k < kAlternativasPorCor - 1) {
        for (const auto& linha : kAlternativas)
            if (linha.cor == c)
                return CorDaPaleta(linha.alternativas[k]);
    }
    // Reached for k = 7, for a k out of range and for a colour without a row.
    return AjustarLuz(c, 60);
}

// The first button with a colour keeps it and later ones change: for blue, red, blue only the
// third is replaced. All the naturals are prepared even when quantas is small, because Alternativa
// also looks at the buttons after i; this makes a partial result equal to the start of the full
// one.
std::vector<QColor> AtribuirCoresDistintas(const std::vector<QColor>& naturais, std::size_t quantas)
{
    std::vector<TCorNaRegra> regra;
    regra.reserve(naturais.size());
    for (const QColor& n : naturais)
        regra.push_back(NaRegra(n));
    const std::size_t ate = std::min(quantas, naturais.size());
    std::vector<TCorNaRegra> atribuidas;
    atribuidas.reserve(ate);
    for (std::size_t i = 0; i < ate; ++i) {
        const auto anteriores = regra.begin() + static_cast<std::ptrdiff_t>(i);
        // Repeats are judged on natural colours, not on the ones handed out.
        const bool repetida = std::any_of(regra.begin(), anteriores,
                                          [&](const TCorNaRegra& c) { return c.cor == regra[i].cor; });
        atribuidas.push_back(repetida ? NaRegra(Alternativa(regra, atribuidas, i)) : regra[i]);
    }
    std::vector<QColor> cores;
    cores.reserve(ate);
    for (const auto& c : atribuidas)
        cores.push_back(c.cor);
    return cores;
}

} // namespace kalvo
