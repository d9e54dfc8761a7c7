#pragma once

#include "base/Currency.h"

#include <QString>

#include <functional>
#include <memory>

// The product's price in each active price table of the company, without a window: the rows
// in memory, their texts, the refusal of rate tables and the write of a typed price, committed
// at once (it does not wait for the product's save).
namespace kalvo {

class TDados;
namespace db {
class TabelaMemoria;
}

class TPrecosPorTabela {
public:
    explicit TPrecosPorTabela(TDados& dados);
    ~TPrecosPorTabela();
    TPrecosPorTabela(const TPrecosPorTabela&) = delete;
    TPrecosPorTabela& operator=(const TPrecosPorTabela&) = delete;

    // The information box of a rate table's refused edit.
    std::function<void(const QString& titulo, const QString& texto)> informar;

    // TAB, TABELA, MODO, TAXA, ITEM_ID, PR_VENDA, VALOR: one row per active table, by description.
    db::TabelaMemoria& Linhas() const;
    qint64 Produto() const;
    // Posts a pending edit first; a product of 0 or less leaves the rows closed.
    void Carregar(qint64 produto);
    // Posts the row being edited, when there is one.
    void ConfirmarEdicao();

    // "Como ela funciona" of a table.
    static QString TextoDoModo(const QString& modo, double taxa);
    // The box shown when a rate table's row is edited.
    static QString TextoDaTabelaPorTaxa(const QString& tabela, double taxa);

private:
    // After a row is posted: update, insert or delete its detail row, commit, clear the sale
    // screen's caches; the new key is kept without a second write.
    void GravarLinha();
    void GuardarItemId(qint64 item);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
