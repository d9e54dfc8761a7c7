#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QString>

// Sale prices: the customer's price table, the product's promotion window and wholesale band,
// the repricing of a sale when its customer changes and the band re-check after a quantity
// change. Shared by the sale screen, the payment screen and the NF-e form. Main thread only.
namespace kalvo {

// Where the price of a sale line came from (VENDAS_DETALHE.ORIGEM_PRECO). Only lines priced by
// the rules ("R") or by a table ("T") are ever repriced; null (rows of other programs) never.
namespace origem_preco {
inline constexpr char Regras = 'R';   // list, promotion, wholesale
inline constexpr char Tabela = 'T';   // the customer's table
inline constexpr char Embalagem = 'E';
inline constexpr char Etiqueta = 'B'; // scale label
inline constexpr char Grade = 'G';
inline constexpr char Digitado = 'V'; // variable price, or typed in the price field
inline constexpr char CtrlU = 'U';
} // namespace origem_preco

struct TPrecoDaTabela {
    bool Encontrado = false;
    Currency Preco;
};

// A table as it is stored: MODO "P" (percent on the list price) or a list of products.
struct TRegraDaTabela {
    QString Modo = QStringLiteral("P");
    double Acrescimo = 0; // percent
};
struct TItemDaTabela {
    Currency Valor; // fixed price
    double Fator = 0;
};

// The price a table gives a list price; item is null when the product is not in a list table.
// A percent that would make the price 0 or less is not found (the caller logs it).
TPrecoDaTabela PrecoDaRegra(const TRegraDaTabela& regra, const TItemDaTabela* item, Currency lista);

// The product's own price rules.
struct TRegrasDoProduto {
    Currency Lista;
    Currency Atacado;
    double QtdAtacado = 0;
    Currency PromoVarejo;
    Currency PromoAtacado;
    QDate InicioPromocao; // null: since ever
    QDate FimPromocao;    // null: the window is closed
};

// Promotion window first (inside it the ordinary wholesale price is never used), then the
// wholesale band, else the list price. Nothing is rounded.
Currency PrecoDeVendaVigente(const TRegrasDoProduto& p, double quantidade, const QDate& hoje);
Currency PrecoDeVendaVigente(Currency lista, Currency atacado, double qtdAtacado, Currency promoVarejo,
                             Currency promoAtacado, const QDate& inicio, const QDate& fim, double quantidade);

// Scale products have no wholesale band.
TRegrasDoProduto SemAtacadoSeDeBalanca(TRegrasDoProduto p, const QString& prefixoBalanca);

// Database side, on the central data module's connection (company from Dados->qryEmpresa).
bool TabelaDePrecoAtiva() noexcept;
int TabelaDePrecoDoCliente(int cliente) noexcept;
void CarregarTabelaDePreco(int tabela);
TPrecoDaTabela PrecoPelaTabela(int tabela, int produto, Currency lista);
// preco is the list price when there is no table price.
bool PrecoDoClienteParaProduto(int cliente, int produto, Currency& preco, Currency lista);
void LimparCacheDeTabelaDePreco() noexcept;

// The unit price of a product row for the entry text and the page's quantity field: the
// customer's table beats promotions and wholesale.
Currency CalcularPrecoVirtual(int cliente, int produto, const TRegrasDoProduto& regras, const QString& prefixoBalanca,
                              const QString& entrada, const QString& quantidadeDoCampo);

// The price fields of the entry line. precoVariavel is the current product's PRECO_VARIAVEL
// (empty without a current product); the flags are the company's texts.
// TravarPreco: the three price fields are read-only.
bool TravarPreco(const QString& bloquearPreco, const QString& precoVariavel);
// ehCaixaRapido: a variable-price product is never sold in quick-cash mode.
bool ModoCaixaRapido(const QString& caixaRapido, const QString& precoVariavel);
// The price field of the page in front after a quick-cash insertion or a description search;
// comProduto: a current product with a code and a non-empty entry.
bool CampoDoPrecoSomenteLeitura(const QString& caixaRapido, const QString& bloquearPreco,
                                const QString& precoVariavel, bool comProduto);

// Both join a transaction running on Dados->Transacao() (as one level of it, neither committing
// nor undoing it) or run their own; a failure leaves the sale as it was, is logged and gives 0.
// Lines "R" and "T" move to the customer's table (and become "T"); without a table, lines "T"
// go back to the product's own rules. The list price is the one stored on the line.
int ReprecificarVendaPeloCliente(qint64 venda, int cliente) noexcept;
// Lines "R" of the product without an item discount follow its wholesale band.
int ConferirFaixaDeAtacado(qint64 venda, int produto, int cliente, const QString& area) noexcept;

} // namespace kalvo
