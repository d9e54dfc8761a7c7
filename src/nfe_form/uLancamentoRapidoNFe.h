#pragma once

#include "nfe_form/uRegrasLancamentoRapidoNFe.h"

#include <QString>
#include <functional>
#include <memory>

// The quick item entry above the NF-e editor's item grid: the product box's syntax, the live
// product list, the price for the quantity, the stock and discount check, the append to the
// editor's items. No widgets: the screen mirrors the pane's texts and moves the focus.
namespace kalvo {

class TDados;
class TEditorNFe;
namespace db {
class ConsultaDados;
}

struct TDialogosLancamentoNFe {
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    std::function<void(const QString& texto)> MostrarMensagem; // the modal message form, caption "Aviso"
};

class TLancamentoRapidoNFe {
public:
    TLancamentoRapidoNFe(TDados& dados, TEditorNFe& editor, TDialogosLancamentoNFe dialogos = {});
    ~TLancamentoRapidoNFe();
    TLancamentoRapidoNFe(const TLancamentoRapidoNFe&) = delete;
    TLancamentoRapidoNFe& operator=(const TLancamentoRapidoNFe&) = delete;

    db::ConsultaDados& qryPesqProd() const; // with VIRTUAL_PRECO

    // The pane's boxes as the screen shows them.
    QString EdtProdutoP, edtQtdP = QStringLiteral("1"), edtPrecoP = QStringLiteral("0,00"),
                         lblTotalP = QStringLiteral("0,00");
    bool PaginaItens = true;
    bool PesquisaProduto = false;
    bool ListaVisivel = false;
    bool SomenteLeitura = false;

    // Activation: the list holds the company's active products until the first search.
    void Ativar();
    void PesquisarPorDescricao(const QString& texto);
    void PesquisarPorCodigo(const QString& codigo);

    // Typing in the product box.
    void EdtProdutoPChange();
    // Enter in the product box; True when the focus goes on to the quantity box.
    bool ConfirmarProduto();
    // Double click or Enter in the list; True when the focus goes to the quantity box.
    bool EscolherDaLista();
    // Up and Down over the shown list.
    void MoverNaLista(int passo);

    void MostrarPrecoETotal(const QString& texto);
    void AtualizarPrecoDaBusca();
    Currency CalcularPrecoDaBusca(const QString& texto, const QString& quantidade) const;
    Currency PrecoPelaQuantidade(double quantidade) const;

    // The quantity confirmed (its exit after Enter) and the price confirmed (the append).
    void QuantidadeConfirmada();
    void PrecoConfirmado();

    bool ConferirEstoqueEDesconto(Currency preco, double quantidade);
    void AdicionarItem(const QString& texto, double quantidade, Currency preco);
    void LimparLancamento();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
