#pragma once

#include "sale/uTelaDeVenda.h"
#include <QString>
#include <functional>

// The Enter key of a product field, as the sale screen runs it: lookup, payment on an empty
// line, quick cash or not, and the clearing at its end. The lookup, the insertion and the
// dialogs are given, so the flow runs over any screen.
namespace kalvo {

struct TProdutoDoEnter {
    bool grade = false, serial = false, precoVariavel = false;
};

struct TAchadoDoEnter {
    bool achou = false;
    bool porEmbalagem = false;
    QString entrada; // the text to use: as typed, or the packaging's quantity, "*" and code
};

struct TPassosDoEnter {
    std::function<bool()> paradaSemServidor;
    std::function<void()> antesDaBusca; // re-read the register's settings, run a pending live search
    // The entry classifier run beside the search for the log only: it never changes the flow.
    std::function<void(const QString& campo, const QString& pesquisa)> sombra;
    std::function<TAchadoDoEnter(const QString& pesquisa, const QString& entrada)> localizar;
    // The description search of the entry: false when it found nothing.
    std::function<bool(const QString& entrada)> buscarDescricao;
    // The scale's weight into the quantity field, for a weighed product (before each filling
    // and before a quick-cash insertion).
    std::function<void()> lerPeso;
    std::function<void(const QString& entrada)> selecionar; // fills quantity, price and total
    std::function<TProdutoDoEnter()> produto;                // the current product
    std::function<void(const QString& entrada)> inserir;     // the item, from the page's fields
    std::function<void()> finalizar;                         // F7
    std::function<void()> naoEncontrado;                     // "PRODUTO NÃO ENCONTRADO"
    std::function<void()> escolherGrade, pedirSerie, focarQuantidade;
    // After the lookup: the price lock and the entry line's cells by the product's mode; before
    // a quick-cash insertion the price field of the page in front as well.
    std::function<void()> modoRapido, ajustarPreco;
};

class TEnterDaLinha {
public:
    TEnterDaLinha(ITelaDeVenda& tela, TPassosDoEnter passos, bool caixaRapidoDaEmpresa);

    // Enter on the page's product field, with the field's text.
    void Enter();
    // The price field was left: outside quick cash this is where the item enters.
    void SaiuDoPreco();

    bool CaixaRapido() const { return FRapido; }
    void DefinirCaixaRapidoDaEmpresa(bool rapido) { FRapidoEmpresa = FRapido = rapido; }

private:
    void Fluxo(const QString& campo, bool& passouDaBusca);
    void Limpar();
    void LerPeso();
    void Selecionar(const QString& entrada);

    ITelaDeVenda& FTela;
    TPassosDoEnter FPassos;
    bool FRapidoEmpresa, FRapido;
};

} // namespace kalvo
