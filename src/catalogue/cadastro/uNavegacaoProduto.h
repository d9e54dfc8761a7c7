#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <span>
#include <vector>

// The product form's sections, sheets and side navigation as data, with the state the form
// mirrors on its widgets: which sheets are hidden, the active one of each section, the section
// shown and the navigation buttons.
namespace kalvo {

namespace db {
class ConjuntoDados;
}

// The seven inner page controls, in the form's order.
enum class TSecaoProduto { Complementar, Tributacao, Estoque, Comercial, Setorial, Impostos, Reforma };
inline constexpr int kSecoesProduto = 7;
enum class TAbaProduto {
    Parametros, Adicionais, ReferenciasIguais,
    IcmsEnquadramento, PisCofinsIpi, ServicoNfse, ReformaClassificacao, ReformaRegimes, Impostos, ReformaTributaria,
    ImpostosIcms, ImpostosIpiOutros,
    AliquotasIbsCbs, VigenciaSeletivo, BemCapitalDevolucao,
    GradeOculta, Composicao, Grade, LoteValidade,
    Promocao, TabPreco, UltimosPrecos,
    Balanca, Combustivel,
};
struct TDefAbaProduto {
    TAbaProduto aba;
    TSecaoProduto secao;
    const char* titulo;
    bool oculta; // hidden when the form is made
};
// Every sheet, in page order within its section.
std::span<const TDefAbaProduto> AbasDoProduto();
const TDefAbaProduto& DefDaAba(TAbaProduto aba);

// Where a navigation tag leads; `estoque`: the stock sheets are brought up to date first and the
// sheet is made active only when visible.
struct TDestinoNavProduto {
    int tag;
    TSecaoProduto secao;
    TAbaProduto aba;
    bool estoque;
};
std::span<const TDestinoNavProduto> DestinosDaNavegacao();
const TDestinoNavProduto* DestinoDaTag(int tag);

struct TBotaoNavProduto {
    const char* titulo;
    int tag;
    const char* dica;
};
// The five navigation buttons (places 0 to 4).
std::span<const TBotaoNavProduto> BotoesDaNavegacao();
inline constexpr int kLugaresNav = 11;

// The options that show sheets and enable buttons, as the record holds them.
struct TOpcoesProduto {
    bool TabPreco = false, Pesado = false, Combustivel = false;
    bool Composicao = false, Grade = false, Lote = false;
};
TOpcoesProduto LerOpcoesDoProduto(const db::ConjuntoDados& produto);

// The state of the sections: hidden sheets, the active sheet of each section, the section shown
// and the navigation buttons. The form mirrors it on its widgets.
class TNavegacaoProduto {
public:
    TNavegacaoProduto();

    bool AbaVisivel(TAbaProduto aba) const;
    // True when the list of hidden sheets changed (the section is then brought up to date).
    bool MostrarAba(TAbaProduto aba, bool visivel);
    std::vector<TAbaProduto> AbasVisiveis(TSecaoProduto secao) const;
    QStringList TitulosVisiveis(TSecaoProduto secao) const;
    bool FaixaVisivel(TSecaoProduto secao) const; // more than one visible sheet
    // The active sheet of a section, made the first visible one when it was hidden.
    TAbaProduto AbaAtiva(TSecaoProduto secao) const;
    int PosicaoNaFaixa(TSecaoProduto secao) const; // -1 without a visible sheet
    // The n-th visible tab chosen in the section's strip.
    void EscolherNaFaixa(TSecaoProduto secao, int n);
    void AtivarAba(TAbaProduto aba);

    TSecaoProduto SecaoMostrada() const { return FSecao; }
    void MostrarSecao(TSecaoProduto secao, TAbaProduto aba);

    int NavAtivo() const { return FNavAtivo; }
    void MarcarNavAtivo(int i) { FNavAtivo = i; }
    // The button carrying the tag becomes the highlighted one; none when no button carries it.
    void MarcarNavPorTag(int tag);
    bool NavHabilitado(int i) const;
    QString DicaDoNav(int i) const;
    // Follows a button's tag (or a link's); false for an unknown tag.
    bool IrParaTag(int tag);
    // Clicks button i only when it exists and is enabled.
    bool IrParaNav(int i);

    // The options of the record: sheets shown, buttons enabled with their hints, and back to the
    // first button when the highlighted one was disabled.
    void AplicarOpcoes(const TOpcoesProduto& opcoes);
    // The stock sheets follow kit, grade and lot.
    void AtualizarAbasEstoque(const TOpcoesProduto& opcoes);

private:
    std::vector<bool> FOculta;
    std::array<TAbaProduto, kSecoesProduto> FAtiva;
    TSecaoProduto FSecao = TSecaoProduto::Complementar;
    int FNavAtivo = -1;
    std::array<bool, 5> FNavHabilitado{true, true, true, true, true};
    std::array<QString, 5> FDica;
};

} // namespace kalvo
