#pragma once

#include "base/Currency.h"
#include "sale/uRegrasDoItem.h"

#include <QString>
#include <functional>
#include <memory>

// Changes of a line already in the sale: one unit more or less from the item bar, deletion
// (Del, the item bar's "X", F11) with its audit, the item discount and the price change. Each
// write is one unit of work on the central connection. Main thread only.
namespace kalvo {

class ITelaDeVenda;
class TInsercaoDeItem;
class TItensDaVenda;
class TVendaKalvo;

// What these changes ask of the sale screen beyond the sale-screen interface: the supervisor,
// the reason, the confirmation and the discount and price dialogs.
class ITelaDeItens {
public:
    virtual ~ITelaDeItens() = default;
    // The supervisor window; it leaves TDados::vAutorizar and idSupervisorAutorizou set.
    virtual bool Autorizar(const QString& motivo) = 0;
    // The reason of an audited operation; false when cancelled.
    virtual bool PedirMotivo(const QString& titulo, const QString& texto, QString& motivo) = 0;
    virtual bool Confirmar(const QString& titulo, const QString& texto) = 0;
    virtual void MostrarInfo(const QString& titulo, const QString& texto) = 0;
    // The discount dialog: the discount per unit typed (0 = none).
    virtual Currency PedirDesconto(const QString& descricao, Currency precoAtual, double limitePercentual) = 0;
    // The price dialog: the new unit price (0 = none).
    virtual Currency PedirNovoPreco(const QString& descricao, Currency precoPadrao) = 0;
    // The "+" or "-" button is being held (the focus stays on the bar).
    virtual bool BotaoSegurado() const { return false; }
    // F11's remove-item dialog, modal, over these changes.
    virtual void AbrirRemocao(TItensDaVenda& itens) = 0;
};

// The product registry the item grid's double click and "Cadastrar produto" open, bound where
// the registry exists; unbound, the sale screen says it is not on this cash register.
struct TLigacoesCadastroProdutoVenda {
    std::function<void(qint64 produto)> Editar; // modally, on the line's product
    std::function<void()> Novo;                 // a new product with the sale screen's defaults
};
TLigacoesCadastroProdutoVenda& LigacoesCadastroProdutoVenda();

// What the item bar shows for the current line: "+" and "-" only under the quantity rule, "-"
// usable only above one unit, "X" whenever there is a line.
struct TBarraDoItem {
    bool MaisMenos = false;
    bool Menos = false;
    bool Excluir = false;
};

// How a removal by barcode ended.
enum class TRemocao { Removido, NaoEncontrado, Recusado };

class TItensDaVenda {
public:
    TItensDaVenda(ITelaDeVenda& tela, ITelaDeItens& itens, TVendaKalvo& venda, TInsercaoDeItem& insercao);
    ~TItensDaVenda();
    TItensDaVenda(const TItensDaVenda&) = delete;
    TItensDaVenda& operator=(const TItensDaVenda&) = delete;

    // The current row of the item list; Codigo 0 when none.
    TLinhaDoItem LinhaAtual() const;
    bool PodeMudarQuantidadeDoItem();
    bool ProdutoTemAtacado(int produto);

    void MaisUmaUnidade();
    void MenosUmaUnidade();
    bool TirarDoItem(qint64 aItem, int aProduto, double aQtd, Currency aValor, Currency aDesconto);

    // Del and the item bar's "X": confirmation, supervisor, reason, then the deletion.
    void btnDelItemClick();
    // F11: the first line with that barcode, after the same supervisor check.
    TRemocao RemoverPorCodigo(const QString& codBarra);
    // Stock back, audit header and capture, delete and re-total in one write; throws and leaves
    // everything as it was on a refusal or a failure.
    void ExcluirLinha(const TLinhaDoItem& linha, const QString& motivo, int supervisor);

    // F11: the server guard, then "Não exite item para remover." without a line, else the dialog.
    void btnRemoveProdutoClick();

    // The item grid's double click (the line's product) and the options menu's "Cadastrar
    // produto" (a new one): the copy and supervisor checks, then the catalogue's registry window
    // bound at start-up.
    void DBGridPDblClick();
    void CadProdutoClick();

    TBarraDoItem BarraDoItem();

    // Ctrl+D.
    void btnDescontoClick();
    // autorizado: a supervisor already authorised this very discount.
    void AplicarPrecoCobrado(Currency cobrado, bool autorizado = false);
    // Ctrl+U.
    void AlterarPrecoDoItem();

    // Tests: runs inside the deletion's unit of work, after the delete.
    std::function<void()> depoisDaExclusao;
    // Tests: runs inside the price and discount writes, after the line's update.
    std::function<void()> depoisDoPreco;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
