#pragma once

#include <QColor>
#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QWidget;

namespace kalvo {

class TCabecalhoBS;
class TRodapeBS;

// The chrome both cash-register forms share: the page colour, the kit's font, the header with
// its title and subtitle, and the footer for the key buttons.
struct TMolduraDoCaixa {
    TCabecalhoBS* Cabecalho;
    TRodapeBS* Rodape;
};
TMolduraDoCaixa MontarMolduraDoCaixa(QDialog* form, const QString& titulo, const QString& subtitulo, int largura,
                                     int altura);
// A field label at the place.
QLabel* RotuloDoCaixa(QWidget* pai, const QString& texto, int x, int y, int largura);
// A plain edit in the kit's rounded box at the place.
QLineEdit* EditDoCaixa(QWidget* pai, const QString& nome, int x, int y, int largura);
// The text colour of an edit (the value's side: red out, green in).
void PintarEdit(QLineEdit* edit, const QColor& cor);

} // namespace kalvo
