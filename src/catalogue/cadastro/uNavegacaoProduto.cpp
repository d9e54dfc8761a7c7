/*
 * Keeps, from fixed tables, which sheet, section and navigation button of the product form are
 * current, without touching a widget. Tags tie it together: a button holds a tag, DestinoDaTag
 * turns it into a section and a sheet, and IrParaTag records both in the state. The record's
 * options come in through LerOpcoesDoProduto and AplicarOpcoes, which show or hide sheets and
 * enable buttons. FAtiva may name a hidden sheet, so the sheet to show is read through AbaAtiva,
 * which falls back to the first visible one.
 */
#include "catalogue/cadastro/uNavegacaoProduto.h"

#include "platform/db/ConjuntoDados.h"

#include <algorithm>

namespace kalvo {

namespace {

using S = TSecaoProduto;
using A = TAbaProduto;

// DefDaAba indexes this table by the enum value, so the rows must stay in the order of
// TAbaProduto: Grade has the value 17 and sits in row 17, counting from 0. The order also sets the
// order of the tabs in a strip and the first sheet of a section.
const TDefAbaProduto kAbas[] = {
    {A::Parametros, S::Complementar, "Parâmetros", false},
    {A::Adicionais, S::Complementar, "Adicionais", false},
    {A::ReferenciasIguais, S::Complementar, "Referências Iguais", false},
    {A::IcmsEnquadramento, S::Tributacao, "ICMS e enquadramento", false},
    {A::PisCofinsIpi, S::Tributacao, "PIS, COFINS e IPI", false},
    {A::ServicoNfse, S::Tributacao, "Serviço / NFS-e", false},
    {A::ReformaClassificacao, S::Tributacao, "Reforma: classificação e alíquotas", false},
    {A::ReformaRegimes, S::Tributacao, "Reforma: regimes especiais", false},
    {A::Impostos, S::Tributacao, "Impostos", true},
    {A::ReformaTributaria, S::Tributacao, "Reforma Tributária", true},
    {A::ImpostosIcms, S::Impostos, "ICMS", true},
    {A::ImpostosIpiOutros, S::Impostos, "IPI / Outros", true},
    {A::AliquotasIbsCbs, S::Reforma, "Alíquotas IBS/CBS", true},
    {A::VigenciaSeletivo, S::Reforma, "Vigência / Seletivo", true},
    {A::BemCapitalDevolucao, S::Reforma, "Bem Capital / Devol. / Exterior", true},
    // The first "Grade" is a leftover page that never shows; the second is the size/colour grade.
    {A::GradeOculta, S::Estoque, "Grade", true},
    {A::Composicao, S::Estoque, "Composição", false},
    {A::Grade, S::Estoque, "Grade", false},
    {A::LoteValidade, S::Estoque, "Lote / Validade", false},
    {A::Promocao, S::Comercial, "Promoção", false},
    {A::TabPreco, S::Comercial, "Tab. Preço", false},
    {A::UltimosPrecos, S::Comercial, "Ultimos Preços", false},
    {A::Balanca, S::Setorial, "Balança", false},
    {A::Combustivel, S::Setorial, "Combustível", false},
};

// Tags 2 and 5 both lead to the grade, but only 2 sits on a button, so following 5 leaves no
// button highlighted.
const TDestinoNavProduto kDestinos[] = {
    {0, S::Complementar, A::Parametros, false},
    {1, S::Tributacao, A::IcmsEnquadramento, false},
    {2, S::Estoque, A::Grade, true},
    {3, S::Tributacao, A::ReformaClassificacao, false},
    {4, S::Estoque, A::Composicao, true},
    {5, S::Estoque, A::Grade, true},
    {6, S::Comercial, A::Promocao, false},
    {7, S::Complementar, A::Adicionais, false},
    {8, S::Setorial, A::Balanca, false},
    {9, S::Setorial, A::Combustivel, false},
    {10, S::Comercial, A::TabPreco, false},
    {11, S::Comercial, A::UltimosPrecos, false},
    {12, S::Complementar, A::ReferenciasIguais, false},
};

// The places in this table are used as fixed numbers: AplicarOpcoes enables places 2 and 4 and
// goes back to place 0, and the constructor reads one hint for each entry of FDica. Moving or
// removing a row means changing those too.
const TBotaoNavProduto kBotoes[] = {
    {"Configuração", 0, "As opções que decidem o resto da tela, a aplicação e as referências  (Ctrl+1)"},
    {"Tributação", 1, "NCM, CST/CSOSN, ICMS, PIS/COFINS, IPI, serviço e a Reforma  (Ctrl+2)"},
    {"Kit, grade e lote", 2, "Composição (kit), grade de tamanhos e cores, lote e validade  (Ctrl+3)"},
    {"Preços", 6, "Promoção, tabelas de preço e histórico de preços  (Ctrl+4)"},
    {"Balança e combustível", 8, "Etiqueta e carga da balança; código ANP e mistura do combustível  (Ctrl+5)"},
};

int Indice(A aba)
{
    return int(aba);
}

// A closed dataset or a missing column reads as false, so such an option is simply off. Spaces and
// case are ignored: "s " counts as true.
bool Sim(const db::ConjuntoDados& p, const char* coluna)
{
    const db::Campo* c = p.ativo() ? p.acharCampo(QLatin1String(coluna)) : nullptr;
    return c && c->comoTexto().trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::span<const TDefAbaProduto> AbasDoProduto()
{
    return kAbas;
}

const TDefAbaProduto& DefDaAba(TAbaProduto aba)
{
    return kAbas[Indice(aba)];
}

std::span<const TDestinoNavProduto> DestinosDaNavegacao()
{
    return kDestinos;
}

// The pointer leads into the static table, so it stays valid for the whole run and is not to be
// freed. Null means an unknown tag, which IrParaTag turns into false.
const TDestinoNavProduto* DestinoDaTag(int tag)
{
    for (const auto& d : kDestinos)
        if (d.tag == tag)
            return &d;
    return nullptr;
}

std::span<const TBotaoNavProduto> BotoesDaNavegacao()
{
    return kBotoes;
}

TOpcoesProduto LerOpcoesDoProduto(const db::ConjuntoDados& p)
{
    TOpcoesProduto o;
    o.TabPreco = Sim(p, "USA_TAB_PRECO");
    o.Pesado = Sim(p, "PRODUTO_PESADO");
    o.Combustivel = Sim(p, "COMBUSTIVEL");
    o.Composicao = Sim(p, "COMPOSICAO");
    o.Grade = Sim(p, "GRADE");
    o.Lote = Sim(p, "CONTROLA_LOTE");
    return o;
}

TNavegacaoProduto::TNavegacaoProduto() : FOculta(std::size(kAbas))
{
    for (const auto& a : kAbas)
        FOculta[size_t(Indice(a.aba))] = a.oculta;
    // Each section starts on its first row in the table, hidden or not. Stock therefore starts on
    // GradeOculta, and AbaAtiva answers Composicao for it until the options are applied.
    for (int s = 0; s < kSecoesProduto; ++s) {
        FAtiva[size_t(s)] = A::Parametros;
        for (const auto& a : kAbas)
            if (int(a.secao) == s) {
                FAtiva[size_t(s)] = a.aba;
                break;
            }
    }
    for (size_t i = 0; i < FDica.size(); ++i)
        FDica[i] = QString::fromUtf8(kBotoes[i].dica);
}

bool TNavegacaoProduto::AbaVisivel(TAbaProduto aba) const
{
    return !FOculta[size_t(Indice(aba))];
}

bool TNavegacaoProduto::MostrarAba(TAbaProduto aba, bool visivel)
{
    // FOculta is a vector<bool>, whose operator[] returns a proxy object; auto&& binds to that
    // proxy, and the assignment below writes through it to the stored bit.
    auto&& o = FOculta[size_t(Indice(aba))];
    if (o == !visivel)
        return false;
    o = !visivel;
    return true;
}

std::vector<TAbaProduto> TNavegacaoProduto::AbasVisiveis(TSecaoProduto secao) const
{
    std::vector<TAbaProduto> v;
    for (const auto& a : kAbas)
        if (a.secao == secao && AbaVisivel(a.aba))
            v.push_back(a.aba);
    return v;
}

QStringList TNavegacaoProduto::TitulosVisiveis(TSecaoProduto secao) const
{
    QStringList t;
    for (TAbaProduto a : AbasVisiveis(secao))
        t << QString::fromUtf8(DefDaAba(a).titulo);
    return t;
}

bool TNavegacaoProduto::FaixaVisivel(TSecaoProduto secao) const
{
    return AbasVisiveis(secao).size() > 1;
}

// The fallback is not stored, so a sheet that is hidden and shown again is active again if no
// other was chosen meanwhile. Without a visible sheet, as in Impostos at the start, the hidden one
// is returned, so the result alone does not prove that there is something to show.
TAbaProduto TNavegacaoProduto::AbaAtiva(TSecaoProduto secao) const
{
    const TAbaProduto a = FAtiva[size_t(int(secao))];
    if (AbaVisivel(a))
        return a;
    const auto v = AbasVisiveis(secao);
    return v.empty() ? a : v.front();
}

// Counts visible tabs only, in the same order as TitulosVisiveis and EscolherNaFaixa, so the three
// can share one index.
int TNavegacaoProduto::PosicaoNaFaixa(TSecaoProduto secao) const
{
    const auto v = AbasVisiveis(secao);
    const auto it = std::find(v.begin(), v.end(), AbaAtiva(secao));
    return it == v.end() ? -1 : int(it - v.begin());
}

// With only Composicao and LoteValidade visible in stock, n = 1 picks LoteValidade. An n outside
// the visible tabs changes nothing.
void TNavegacaoProduto::EscolherNaFaixa(TSecaoProduto secao, int n)
{
    const auto v = AbasVisiveis(secao);
    if (n >= 0 && n < int(v.size()))
        FAtiva[size_t(int(secao))] = v[size_t(n)];
}

void TNavegacaoProduto::AtivarAba(TAbaProduto aba)
{
    FAtiva[size_t(int(DefDaAba(aba).secao))] = aba;
}

void TNavegacaoProduto::MostrarSecao(TSecaoProduto secao, TAbaProduto aba)
{
    FSecao = secao;
    AtivarAba(aba);
}

void TNavegacaoProduto::MarcarNavPorTag(int tag)
{
    FNavAtivo = -1;
    for (size_t i = 0; i < std::size(kBotoes); ++i)
        if (kBotoes[i].tag == tag)
            FNavAtivo = int(i);
}

bool TNavegacaoProduto::NavHabilitado(int i) const
{
    return i >= 0 && i < int(FNavHabilitado.size()) && FNavHabilitado[size_t(i)];
}

QString TNavegacaoProduto::DicaDoNav(int i) const
{
    return i >= 0 && i < int(FDica.size()) ? FDica[size_t(i)] : QString();
}

bool TNavegacaoProduto::IrParaTag(int tag)
{
    const TDestinoNavProduto* d = DestinoDaTag(tag);
    if (!d)
        return false;
    FSecao = d->secao;
    // A hidden stock sheet is not made active, so the section opens on the sheet it already had.
    // Other sheets are stored even when hidden: tag 8 with only Combustivel on stores Balanca, and
    // AbaAtiva then answers Combustivel.
    if (!d->estoque || AbaVisivel(d->aba))
        AtivarAba(d->aba);
    MarcarNavPorTag(tag);
    return true;
}

bool TNavegacaoProduto::IrParaNav(int i)
{
    if (i < 0 || i >= kLugaresNav || i >= int(std::size(kBotoes)) || !NavHabilitado(i))
        return false;
    return IrParaTag(kBotoes[size_t(i)].tag);
}

// With kit and lot on and the grade off, a start from GradeOculta ends on LoteValidade, where the
// fallback of AbaAtiva would have given Composicao. With all three off the hidden sheet stays
// stored.
void TNavegacaoProduto::AtualizarAbasEstoque(const TOpcoesProduto& o)
{
    MostrarAba(A::Composicao, o.Composicao);
    MostrarAba(A::Grade, o.Grade);
    MostrarAba(A::LoteValidade, o.Lote);
    // A hidden active sheet gives way to the grade, the lots, the kit, in that order.
    const TSecaoProduto estoque = TSecaoProduto::Estoque;
    if (!AbaVisivel(FAtiva[size_t(int(estoque))]))
        for (A a : {A::Grade, A::LoteValidade, A::Composicao})
            if (AbaVisivel(a)) {
                FAtiva[size_t(int(estoque))] = a;
                break;
            }
}

void TNavegacaoProduto::AplicarOpcoes(const TOpcoesProduto& o)
{
    MostrarAba(A::Balanca, o.Pesado);
    MostrarAba(A::Combustivel, o.Combustivel);
    MostrarAba(A::TabPreco, o.TabPreco);
    AtualizarAbasEstoque(o);
    FNavHabilitado[2] = o.Composicao || o.Grade || o.Lote;
    FDica[2] = FNavHabilitado[2]
        ? QString::fromUtf8(kBotoes[2].dica)
        : QStringLiteral("Marque Composição, Usa grade ou Controla lote/validade em Configuração > Parâmetros");
    FNavHabilitado[4] = o.Pesado || o.Combustivel;
    FDica[4] = FNavHabilitado[4] ? QString::fromUtf8(kBotoes[4].dica)
                                 : QStringLiteral("Marque Produto pesado ou Combustível em Configuração > Parâmetros");
    // Comes last because it needs the enabled flags set above. The jump shows Complementar with
    // Parametros active and highlights place 0, which nothing here disables. When no button is
    // highlighted, the section shown is left alone.
    if (FNavAtivo >= 0 && !NavHabilitado(FNavAtivo))
        IrParaTag(kBotoes[0].tag);
}

} // namespace kalvo
