#pragma once

#include <QColor>
#include <QString>
#include <Qt>
#include <vector>

// The sale screen's grids show the columns the screen designs, not whatever the dataset brings:
// these fields only, in this order, with these titles, widths and alignments, set again each
// time the dataset opens.
namespace kalvo {

namespace db {
class Campo;
}
class TGradeBS;

struct TColunaDeProjeto {
    QString campo;
    QString titulo;
    Qt::Alignment alinhamento = {}; // empty: the field's own
    int minima = 0;                 // the least width the automatic fit leaves it
};

// With `ajustar`, the widths are scaled to the grid's width whenever it changes.
void DefinirColunasDeProjeto(TGradeBS* grade, const std::vector<TColunaDeProjeto>& colunas, bool ajustar = false);
void DefinirAjusteDasColunas(TGradeBS* grade, bool ajustar);
// Nothing for a field the grid's design does not list.
void LarguraDaColuna(TGradeBS* grade, const QString& campo, int largura);
// The column and its title centred.
void CentralizarColuna(TGradeBS* grade, const QString& campo);
// The column's field shows money as ",0.00" (the items keep four decimals in the database).
void MoedaNaColuna(TGradeBS* grade, const QString& campo);
QString TextoDeMoedaNaGrade(const db::Campo& campo);
// Shows or hides a designed column (kept across reopenings); nothing when the grid or the
// column is missing.
void MostrarColunaDaGrade(TGradeBS* grade, const QString& campo, bool visivel);
// Where a data column is among the shown ones (0 = the leftmost), -1 when hidden.
int PosicaoVisivel(const TGradeBS* grade, int coluna);

// Titles on the given colours (the kit's own are the list grids').
void VestirTitulos(TGradeBS* grade, const QColor& fundo, const QColor& texto);

} // namespace kalvo
