#pragma once

#include "base/Currency.h"

#include <QString>

#include <functional>
#include <optional>

// The registry's shelf labels: the open product onto the central label queue, with the
// instalments and the quantity asked, the balance of a product without stock raised by one
// through the stock service, and the grade rows' labels.
namespace kalvo {

class TCadastroProduto;
namespace db {
class ConjuntoDados;
}

inline constexpr int kMaiorParcelaEtiqueta = 99;
inline constexpr int kMaiorQuantidadeEtiqueta = 9999;

// The instalments typed: a whole number from 1 to 99; anything else is refused.
std::optional<int> ParcelasDaEtiqueta(const QString& texto);
// The quantity typed: a whole number up to 9999 (0 or below gives no label).
std::optional<int> QuantidadeDaEtiqueta(const QString& texto);
// The cash price: the sale price less |desconto| percent.
Currency PrecoAVistaDaEtiqueta(Currency venda, double desconto);
// One instalment, to 3 decimals, halves away from zero.
Currency ValorDaParcelaDaEtiqueta(Currency venda, int parcelas);

// The quantity as the box proposes it ("1", "2,5").
QString TextoDaQuantidade(double qtd);

class TEtiquetasDoCadastro {
public:
    explicit TEtiquetasDoCadastro(TCadastroProduto& cadastro);

    // The small input box: true with `valor` changed when confirmed with text.
    std::function<bool(const QString& titulo, const QString& rotulo, QString& valor)> pedirValor;
    // Lets pending screen messages run before each box.
    std::function<void()> processarEventos;

    // The open product onto the queue: false when refused (nothing added).
    bool incluir_etiquetas();

private:
    bool ImplantarSaldo(qint64 produto);
    void MostrarSaldoGravado();
    TCadastroProduto& FCadastro;
};

// The grade rows' labels into `lista`, from the grade's current row to the last: one per row
// with the row's barcode (`gondola`), or the row's QTD as a whole number with the product's
// barcode. Returns how many were added.
int EtiquetasDaGrade(const db::ConjuntoDados& produto, db::ConjuntoDados& grade, db::ConjuntoDados& lista,
                     bool gondola);

} // namespace kalvo
