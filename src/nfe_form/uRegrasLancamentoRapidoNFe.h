#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QString>
#include <QVariant>

// The rules of the NF-e editor's quick item entry and of its discount percentage, without a
// database: the product box's syntax, the list's statement and parameters, the price for the
// quantity, the stock and discount check, the percentage box's reading.
namespace kalvo {

// "3*1234": quantity 3, search text "1234"; without "*" the quantity box holds.
struct TEntradaRapidaNFe {
    QString vPesquisa; // trimmed, at most 1000 characters
    int vPosicao = 1;  // where the search text starts (1-based)
    bool TemAsterisco = false;
    bool EhCodigo = false; // only decimal digits
};
TEntradaRapidaNFe LerEntradaRapida(const QString& textoDaCaixa);
// The quantity of the entry: before "*" (at position 2 or later), else the quantity box; 1 when
// either is not a number.
double QuantidadeDaEntradaRapida(const QString& textoDaCaixa, const QString& quantidadeDaCaixa);

// The list's statement with the marker " /*where*/" for one search's fixed fragment; with
// CHECA_ESTOQUE_FISCAL "N" only products with stock.
QString SqlDaBuscaDeProduto(const QString& checaEstoqueFiscal);
QString SqlDaBuscaPorDescricaoNFe(const QString& sql);
QString SqlDaBuscaPorCodigo(const QString& sql);

struct TParametrosDaBuscaNFe {
    QString Descricao, Ref, Barra;
    QVariant Codigo; // null when the code cannot be a product code
};
TParametrosDaBuscaNFe ParametrosPorDescricao(const QString& texto, const QString& pesquisaPorParte);
// The whole code is compared with CODIGO, never a part of it: an unknown EAN-13 finds nothing.
TParametrosDaBuscaNFe ParametrosPorCodigo(const QString& codigo);

// A code is searched on Enter, also one of 13 or more digits after a quantity and "*".
bool DecidirBuscaPorCodigo(const QString& pesquisa, const QString& textoDaCaixa);

// The product as the list gives it.
struct TProdutoRapidoNFe {
    qint64 Codigo = 0;
    QString Descricao, CodBarra;
    Currency PrVenda, PrecoAtacado, PromoVarejo, PromoAtacado;
    double QtdAtacado = 0, QtdAtual = 0, EMedio = 0;
    Currency Desconto; // the maximum discount in percent
    QDate InicioPromocao, FimPromocao;
    bool Servico = false;
    bool EmPromocao(const QDate& hoje) const;
};

// The customer's table price when there is one, else the promotion and wholesale rules.
Currency PrecoPelaQuantidade(const TProdutoRapidoNFe& p, const Currency* precoDoCliente, double quantidade,
                             const QDate& hoje);

struct TConferenciaNFe {
    bool Aceita = true;
    QString Erro;  // a stock refusal, raised after the pane is emptied
    QString Aviso; // a discount refusal
};
// p is the price for the quantity; v the box's price.
TConferenciaNFe ConferirEstoqueEDesconto(const TProdutoRapidoNFe& produto, Currency v, double q, Currency p,
                                         bool bloquearEstoqueNegativo, bool descontoEmPromocao, const QDate& hoje);

// The list's text colour of a cell: a product in promotion today in green, a negative stock in
// red in its "Estoque" cell (red wins there).
enum TCorDaBuscaNFe { cbNormal, cbPromocao, cbEstoqueNegativo };
TCorDaBuscaNFe CorDaBusca(const QString& campo, bool emPromocao, double qtdAtual);

// The discount percentage box.
QString FiltrarPercentual(const QString& texto); // a first character other than a digit, "," or "." gives "0"
struct TPercentualNFe {
    double Valor = 0;
    QString Texto; // what the box shows
};
TPercentualNFe LerPercentualDesconto(const QString& texto);
Currency DescontoPeloPercentual(Currency subtotal, double percentual);
QString PercentualDoDesconto(Currency desconto, Currency subtotal);

} // namespace kalvo
