#pragma once

#include "base/Currency.h"

#include <QString>
#include <optional>

// The rules of an item line once it is in the sale: unit changes, deletion, discount and price
// change, and what the discount and price dialogs compute. No database, no window.
namespace kalvo {

// The current line as the item list holds it.
struct TLinhaDoItem {
    qint64 Codigo = 0;
    int Produto = 0;
    int Item = 0;
    double Qtd = 0;
    Currency Preco, ValorItem, VDesconto, Acrescimo, Total;
    int Grade = 0, Lote = 0, Serial = 0;
    QString Os, CodBarra, Descricao;
    bool LinhaDeServico() const { return Os.trimmed() == u"S"; }
};

// The item bar's "+" and "-" act only on a plain line of a plain product.
bool PodeMudarQuantidadeDoItem(const TLinhaDoItem& linha, bool kit, bool balanca);
// The line's discount for a new quantity, the same per unit; 2 decimals by the ABNT rule.
Currency DescontoNaQuantidade(Currency vdesconto, double qtd, double novaQtd);
Currency TotalDaLinha(Currency valorItem, Currency vdesconto, Currency acrescimo);
// The item dataset's field checks: the operator text, empty when the line is acceptable.
QString ConferirQuantidadeDoItem(double qtd);
QString ConferirValorDoItem(Currency valor);

// The wholesale price only strictly above its threshold.
Currency PrecoDeReferencia(double qtdAtacado, Currency precoAtacado, Currency prVenda, double qtd);

// A charged unit price against the reference: below it, the difference is a discount on the
// reference; at or above it, the charged price replaces the price.
struct TPrecoCobrado {
    Currency Preco, VDesconto, PDesconto, ValorItem;
    double Percentual = 0; // unrounded, for the company limit
};
TPrecoCobrado CalcularPrecoCobrado(Currency referencia, Currency cobrado, double qtd);
// Lowest unit price the product's own limit allows; 0 when it has none.
Currency PrecoMinimoDoProduto(Currency referencia, double descontoProduto);
enum class TLimiteDoDesconto { Dentro, Produto, Empresa };
TLimiteDoDesconto LimiteDoDesconto(const TPrecoCobrado& p, Currency referencia, Currency cobrado,
                                   double descontoProduto, double descontoMaximoEmpresa);

// After a deletion, a plain counter sale drops its global discount; one imported from a quote
// or a service order keeps the discount agreed there.
Currency DescontoDaVendaDepoisDaExclusao(Currency desconto, qint64 fkOs, qint64 fkOrcamento);

// The discount dialog: each field follows the other.
enum class TCampoDoDesconto { Percentual, Valor };
struct TSincroniaDoDesconto {
    QString Percentual, Valor; // the field not typed gets its new text; the typed one keeps its own
    QString PrecoFinal, PrecoAtual, Aviso;
    double PercentualLido = 0;
};
TSincroniaDoDesconto SincronizarDesconto(Currency precoAtual, double limitePercentual, TCampoDoDesconto mudou,
                                         const QString& texto);
// The answer of the discount dialog: the amount field without thousands dots; 0 when unreadable.
Currency LerValorDoDesconto(const QString& texto);
// The price dialog's field: a price above 0, or nothing.
std::optional<Currency> LerNovoPreco(const QString& texto);

} // namespace kalvo
