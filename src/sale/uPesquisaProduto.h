#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The sale screen's product query: the lookup of an entry on Enter (scale label, packaging,
// barcode, internal code), the preview and the description search while typing, and the
// photos of the products shown. Every filter runs over the open sale's company: with no sale
// (company 0) nothing is found.
namespace kalvo {

namespace db {
class Transacao;
class Valor;
} // namespace db

struct TRegrasDoProduto;

// The text of the product query with the marker "/*where*/" left for one filter. With
// CHECA_ESTOQUE_FISCAL "N" only products with stock above 0 can be sold from the entry line.
QString GeraSqlProduto(const QString& checaEstoqueFiscal);
// The description search: the first 50 rows by description.
QString SqlDaBuscaPorDescricao(const QString& vSql);
// "AR%" for "ar" (starts with), or "%AR%" with PESQUISA_POR_PARTE "S": in capitals, as stored.
QString TextoDaBuscaPorDescricao(const QString& descricao, const QString& pesquisaPorParte);
// What every match of a LIKE pattern starts with: the text before its first wildcard.
QString InicioFixoDaBusca(const QString& padrao);

// The quantity "0.###", "*" and the code; just the code for a quantity not above 0.
QString MontarEntradaComQuantidade(int produto, double quantidade);
// The entry is a scale label: no "*", its first character is the company's label prefix and
// the search text is longer than 12 characters.
bool EhEtiquetaDaBalanca(const QString& busca, const QString& entrada, const QString& prefixoBalanca);
// The columns the preview tries, in order, for the code typed: short all-digit codes as an
// internal code (then barcode from 4 digits on), others as a barcode only; none above 19.
QStringList CamposDaPrevia(const QString& codigo);

struct TEmbalagemAchada {
    int Produto = 0;
    double Quantidade = 0; // units in the packaging
    QString Auxiliar;      // trimmed
    bool EANTributavel = false;
    Currency Preco; // of the whole packaging
};

struct TProdutoPelaEntrada {
    bool Achou = false;
    bool PorEmbalagem = false;
    QString Entrada; // the entry text to use: "24*code" for 2 * a 12-unit packaging
    std::optional<TEmbalagemAchada> Embalagem;
};

// The open sale the lookups run for.
struct TVendaDaPesquisa {
    int Empresa = 0;
    int Cliente = 0;
};

class TPesquisaProduto {
public:
    // Reads in that transaction (started when needed); the central module's read-only one.
    explicit TPesquisaProduto(db::Transacao& leitura);
    ~TPesquisaProduto();
    TPesquisaProduto(const TPesquisaProduto&) = delete;
    TPesquisaProduto& operator=(const TPesquisaProduto&) = delete;

    // Once per screen, from the company's CHECA_ESTOQUE_FISCAL; empties the product rows.
    void GeraSqlProduto(const QString& checaEstoqueFiscal);
    // For tests of a broken query text.
    void DefinirSqlProduto(const QString& vSql);
    const QString& vSql() const;
    void DefinirVenda(const TVendaDaPesquisa& venda);
    const TVendaDaPesquisa& Venda() const;

    // The chain of Enter. A miss leaves the product rows as they were.
    TProdutoPelaEntrada LocalizarProdutoPorEntrada(const QString& busca, const QString& entrada,
                                                   const QString& prefixoBalanca);
    std::optional<TEmbalagemAchada> BuscarEmbalagemPorAuxiliar(const QString& texto);
    bool CarregarProdutoPorCodigo(qint64 codigo);
    bool CarregarProdutoPorCodigoBarras(const QString& texto);
    // PB6, PB7 or the digits before the value: the longest prefix, then the lowest code.
    bool LocalizarPorPrefixoBalanca(const QString& etiqueta);

    // While typing: the product the code would sell (false: show the background picture), and
    // the first 50 products whose description starts with (or contains) the text.
    bool PreverProduto(const QString& entrada);
    int BuscarPorDescricao(const QString& descricao, const QString& pesquisaPorParte);

    // The product rows (the current one is the first) and their columns by name.
    int Linhas() const;
    const db::Valor& Campo(const QString& nome, int linha = 0) const;
    TRegrasDoProduto RegrasDoProduto(int linha = 0) const;
    // The unit price of a row for the entry text and the page's quantity field.
    Currency PrecoVirtual(int linha, const QString& entrada, const QString& quantidadeDoCampo) const;

    // The photo of a product (empty: none), cached for the loaded sale up to 30 products.
    QByteArray FotoDoProduto(int produto, qint64 venda);

private:
    // Loads by one filter; a miss leaves the rows. Throws when the text is not a product query.
    bool Carregar(const QString& filtro, const QString& parametro, const db::Valor& valor);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
