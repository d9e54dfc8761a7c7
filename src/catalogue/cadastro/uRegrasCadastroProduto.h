#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <span>

// The product registry's rules that need no window: the fixed lists, the defaults of a new
// product and of a supplier registered from it, the normalisation of the record before it is
// written and the header's texts.
namespace kalvo {

namespace db {
class ConjuntoDados;
}

// The 12 product types, exactly as stored (the second one keeps its trailing blank).
const QStringList& TiposDeProduto();
inline const QString kTipoServico = QStringLiteral("09-SERVIÇOS");
inline const QString kTipoRevenda = QStringLiteral("00-MERCADORIA PARA REVENDA");
// The touch order: the letters A to Z without W, then 1 to 100.
const QStringList& OrdensTouch();
// A service for the save rules and the service sheet: the trimmed type begins with "09".
bool TipoEhServico(const QString& tipo);

// The new product's defaults (code, flags, zeros, the company's tax defaults, today); columns
// the dataset lacks are skipped. `empresa` is the company row.
void AplicarPadroesNovoProduto(db::ConjuntoDados& produto, const db::ConjuntoDados& empresa, qint64 codigo,
                               const QDate& hoje);
// The line of business (EMPRESA.AUTOPECAS, trimmed, compared exactly) switches grade, lot or
// kit on; any other text changes nothing.
void AplicarPadroesDoRamo(db::ConjuntoDados& produto, const QString& ramo);

// A new product nobody touched: no description, a reference blank or equal to its code, the
// NCM "00000000" and no group (null or 0).
bool CadastroNovoIntocado(const db::ConjuntoDados& produto);

// What the normalisation found for the steps after the write.
struct TNormalizacaoProduto {
    bool Inclusao = false;
    bool SerieLigada = false; // serial control switched on in this edit
};
// The record's normalisation before the write, but for its numbering and prices: the service
// flag from a changed type, "SEM GTIN" for an empty barcode, the code as the blank reference,
// then nulls become 0 or empty column by column (a missing column is skipped). The reference
// is kept as typed otherwise. An existing product's balances are never set here.
TNormalizacaoProduto NormalizarProduto(db::ConjuntoDados& produto);
// The null-to-value list, in its order: the column and whether it is a number.
struct TColunaNula {
    const char* coluna;
    bool numero;
};
std::span<const TColunaNula> ColunasNulasDoProduto();

// The header's texts: "—" for a missing date; the stock at the last purchase, or "0/" and the
// current balance without one.
struct TCabecalhoProduto {
    QString Codigo, Cadastro, UltimaCompra, TempoEstocagem, EstoqueUltimaCompra;
};
TCabecalhoProduto CabecalhoDoProduto(const db::ConjuntoDados& produto, const QDate& hoje);
// A balance as the registry shows it: "#,##0.###" in pt-BR.
QString QuantidadeDoCadastro(double qtd);

// The supplier registered from the product form: a person row with its defaults.
void AplicarPadroesFornecedorRapido(db::ConjuntoDados& pessoa, const db::ConjuntoDados& empresa, qint64 codigo,
                                    const QDate& hoje);
inline const QString kPessoasIndisponivel = QStringLiteral("Cadastro de pessoas indisponível neste computador.");

} // namespace kalvo
