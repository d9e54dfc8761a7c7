#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The label list of the label forms: one row per label, filled from the product search or
// taken over from the central data module's selection.
namespace kalvo {

namespace db {
class ConjuntoDados;
class TabelaMemoria;
} // namespace db

struct TEtiquetaZebra;

// The list's fields; the second form also has size, colour, validity, last purchase,
// previous/current price and the delete column.
std::unique_ptr<db::TabelaMemoria> CriarListaDeEtiquetas(bool comDetalhes);

// Appends `quantidade` rows of the search's current product, with the collection typed.
void AcrescentarEtiquetas(db::TabelaMemoria& lista, const db::ConjuntoDados& produto, int quantidade,
                          const QString& colecao);

// Moves the rows of the selection into the list (the fields both have) and empties and closes
// the selection. The selection closed gives nothing. Returns how many came.
int TrazerDaSelecao(db::ConjuntoDados& selecao, db::TabelaMemoria& lista);

// The quantity typed: a whole number, or nothing.
std::optional<int> LerQuantidadeDeEtiquetas(const QString& texto);

// The search: the statement with its filter and the one parameter; `filtro` empty with the text
// blank (the search closes).
struct TBuscaEtiquetas {
    QString sql;
    QString parametro;
    QString texto; // the parameter as text ("%...%")
    qint64 codigo = 0;
    bool vazia = true;
};
// 0 barcode, 1 code, 2 description.
TBuscaEtiquetas BuscaDeEtiquetas(int tipo, const QString& texto);
// What the search field takes in types 0 and 1: digits, backspace, tab and Enter.
bool AceitaNaBusca(int tipo, QChar c);

// The rows in list order as the EPL2 stream takes them.
std::vector<TEtiquetaZebra> EtiquetasParaZebra(const db::ConjuntoDados& lista);

// Writes the lot validity into every row.
void CarimbarValidade(db::TabelaMemoria& lista, const QDate& validade);

} // namespace kalvo
