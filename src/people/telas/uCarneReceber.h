#pragma once

#include <QString>
#include <functional>

// The carnê (payment booklet) of receivable titles over our layouts "Carne" (A4) and
// "CarneBobina" (roll): the titles as `frxDBReceber` (RAZAO, DOC, DATA, DTVENCIMENTO, VALOR,
// VENDEDOR), the company as `frxDBEmpresa` and the variable PARAMETRO.
namespace kalvo {

namespace db {
class ConjuntoDados;
class ConsultaDados;
} // namespace db
struct TFiltroReceber;
struct TRelatorioPreparado;

enum class TModeloCarne { A4, Bobina };
// "Relatorio\Carne.fr3", "Relatorio\CarneBobina.fr3"
QString ArquivoDoCarne(TModeloCarne modelo);

// " SITUAÇÃO:" + the card's name + " | ORDENADO: " + the sort column's title.
QString ParametroDoCarne(int situacao, int colunaDaOrdem);

// The browser's list as the filter reads it, restricted to the marked titles.
void AbrirTitulosMarcadosDoCarne(db::ConsultaDados& q, const TFiltroReceber& f);
// The instalments of a sale under one letter and payment form, with the debtor and the seller.
void AbrirParcelasDoCarne(db::ConsultaDados& q, qint64 venda, const QString& cartao, int forma);

// Raises the report layer's error when the layout is missing or broken.
TRelatorioPreparado PrepararCarne(TModeloCarne modelo, const db::ConjuntoDados& titulos, const QString& parametro);
// Prepared and shown in the preview (modal).
void VisualizarCarne(TModeloCarne modelo, const db::ConjuntoDados& titulos, const QString& parametro);

// Where a prepared carnê goes; the report preview while unbound.
struct TLigacoesCarneReceber {
    std::function<void(const TRelatorioPreparado& relatorio, const QString& titulo)> Exibir;
};
TLigacoesCarneReceber& LigacoesCarneReceber();

} // namespace kalvo
