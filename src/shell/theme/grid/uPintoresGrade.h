#pragma once

#include <QColor>
#include <QString>
#include <QStyle>

#include <vector>

class QModelIndex;
class QPainter;
class QRect;
class QTableView;
class QWidget;

namespace kalvo::db {
class Campo;
class ConjuntoDados;
} // namespace kalvo::db

// The one look of the program's data grids: white rows with a light zebra, a pale blue current
// row with a blue mark at its left, a pale hover row, grey zeros, money with "R$". Screens call
// these from their cell drawing; none of them keeps state.
//
// The grids run over a db::ModeloDados; a cell's field is the model's field of the column, read
// at the cell's row. The "Eh" routines are the drawing of the sale screen's grids: no "R$", and
// lookup texts written as the grid gives them.
namespace kalvo {

inline constexpr QColor CorLinhaAtual = QColor(0xE7, 0xF1, 0xFF);
inline constexpr QColor CorLinhaSobre = QColor(0xCC, 0xF2, 0xFF);
inline constexpr QColor CorLinhaImpar = QColor(0xF7, 0xF7, 0xF7);
inline constexpr QColor CorZeroGrade = QColor(0xB4, 0xB4, 0xB4);
inline constexpr int kLarguraMarca = 4;

// True unless the dataset is open and has rows.
bool FonteVazia(const db::ConjuntoDados* fonte);
// The dataset of the grid's model (nullptr for a model that is not a db::ModeloDados).
db::ConjuntoDados* ConjuntoDaGrade(const QTableView* grade);
db::Campo* CampoDaColuna(const QTableView* grade, int coluna);
bool FonteVaziaDaGrade(const QTableView* grade);

// The cell lies on the current row: with whole-row selection, whether the state holds
// "selected"; else whether the current cell's rectangle is not empty and starts at its top.
bool CelulaNaLinhaAtual(const QTableView* grade, const QRect& celula, QStyle::State estado);
inline bool CelulaNaLinhaAtualEh(const QTableView* grade, const QRect& celula, QStyle::State estado)
{
    return CelulaNaLinhaAtual(grade, celula, estado);
}
// The pointer is inside the control's client area and within the cell's rows.
bool MouseNaLinha(const QWidget* controle, const QRect& celula);

// Field kinds; a missing field is none of them.
bool EhCampoDecimal(const db::Campo* campo);
bool EhCampoInteiro(const db::Campo* campo);
bool EhCampoData(const db::Campo* campo);
bool EhCampoNumericoOuData(const db::Campo* campo);
bool EhCampoDeDinheiro(const db::Campo* campo);

// The display format of a numeric field: a decimal column shows its own scale (",0.00"); a
// field with a text handler or a float has none.
QString FormatoDoCampo(const db::Campo* campo);

struct TTextoCelula {
    QString texto;
    bool zero = false; // a decimal that is null or 0
};
// Display text of the field at a row (-1: the current row), money with "R$".
TTextoCelula TextoDaCelula(const db::Campo* campo, int linha = -1);

// Row background, pen and bold font of a cell, and the current-row mark on the first column.
void PintarFundoLinha(QPainter& canvas, const QRect& celula, int colunaDados, bool negritoNaAtual,
                      int registro, bool sobre, bool atual, bool vazia);
void PintarFundoLinhaComRealce(QPainter& canvas, const QTableView* grade, const QRect& celula,
                               int colunaDados, bool negritoNaAtual, bool atual);
void PintarFundoLinhaSemRealce(QPainter& canvas, const QTableView* grade, const QRect& celula,
                               int colunaDados, bool negritoNaAtual, bool atual);
inline void PintarFundoLinhaEh(QPainter& canvas, const QTableView* grade, const QRect& celula,
                               int colunaDados, bool negritoNaAtual, bool atual)
{
    PintarFundoLinhaComRealce(canvas, grade, celula, colunaDados, negritoNaAtual, atual);
}
void MarcarLinhaAtual(QPainter& canvas, const QRect& celula, int colunaDados, bool atual);

// The grid's plain text of a cell: the model's display text, aligned, 2 px margins, one line.
void DesenharTextoPadrao(QPainter& canvas, const QRect& celula, const QString& texto, Qt::Alignment alinhamento);

// Cell drawing; `alinhamento` is the column's.
void DesenharCelulaNumerica(QPainter& canvas, const QTableView* grade, const QRect& celula,
                            const QModelIndex& indice, QStyle::State estado, Qt::Alignment alinhamento);
void DesenharCelulaFormatada(QPainter& canvas, const QTableView* grade, const QRect& celula,
                             const QModelIndex& indice, QStyle::State estado, Qt::Alignment alinhamento);
// `textoDaLista`: the column's lookup text as the grid writes it, for a column with a lookup list.
void DesenharCelulaEh(QPainter& canvas, const QTableView* grade, const QRect& celula,
                      const QModelIndex& indice, QStyle::State estado, Qt::Alignment alinhamento,
                      const QString* textoDaLista = nullptr);

// The title alignment a numeric or date column that is not left-aligned gets: right for money,
// else centred; 0 for any other column (it keeps its own).
Qt::Alignment AlinhamentoDoTitulo(const db::Campo* campo, Qt::Alignment alinhamentoDaColuna);

// Rounded badge with white bold text inside a cell.
void PintarSeloNaCelula(QPainter& canvas, const QRect& celula, const QString& texto, const QColor& cor);

// Width the columns may share: the client width (the indicator column counted in it), less
// room for a vertical scroll bar when none is showing and less the indicator column.
int LarguraDisponivel(const QTableView* grade);
// Widths of the listed columns: the free width by weight (the last one takes the rest), at
// least 60 each; the free width is at least 90 per column.
std::vector<int> LargurasPorPeso(int livre, const std::vector<int>& pesos);
// Spreads the free width of the grid over the columns named in "CAMPO=peso;..." by weight.
void DistribuirLarguras(QTableView* grade, const QString& pesos);

} // namespace kalvo
