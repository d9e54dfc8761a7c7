#pragma once

#include <QString>

// Prints the label list through one of our layouts, on the printer chosen in the form's list
// (no dialog), or shows the preview.
namespace kalvo {

namespace db {
class ConjuntoDados;
}
class ICatalogoImpressoras;

struct TImpressaoEtiquetas {
    QString layout;                             // full path
    db::ConjuntoDados* lista = nullptr;         // offered as frxDBProduto
    const db::ConjuntoDados* empresa = nullptr; // offered as frxDBEmpresa (FANTASIA)
    QString impressora;
    bool previa = false;
    const ICatalogoImpressoras* catalogo = nullptr;
};

// Nothing with the list empty. A layout whose data band walks frxDBProduto prints every label in
// one job; any other prints once per row, from the first. Throws ERelatorio (a missing layout,
// a printer that is not ready). Returns the jobs sent.
int ImprimirEtiquetas(const TImpressaoEtiquetas& i);

} // namespace kalvo
