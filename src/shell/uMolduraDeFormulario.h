#pragma once

#include "shell/theme/base/uCoresTema.h"

#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QWidget;

namespace kalvo {

class TCabecalhoBS;
class TRodapeBS;

// The chrome of the small fixed-size forms (cash register, receivables): the page colour, the
// kit's font, the header with its title and subtitle, and the footer for the key buttons.
struct TMolduraDeFormulario {
    QWidget* Corpo = nullptr; // with a body: a page-coloured panel under the fields
    TCabecalhoBS* Cabecalho = nullptr;
    TRodapeBS* Rodape = nullptr;
};
// With `comCorpo` the fields go on a panel of the page colour, so the kit's controls paint
// that colour around their boxes instead of the dialog's grey.
TMolduraDeFormulario MontarMolduraDeFormulario(QDialog* form, const QString& titulo, const QString& subtitulo,
                                               int largura, int altura, bool comCorpo);
// A field label at the place, plain text (never markup), bold unless asked otherwise.
QLabel* RotuloDeFormulario(QWidget* pai, const QString& texto, int x, int y, int largura, int pontos, int altura,
                           bool negrito = true, const QColor& cor = CorTexto);
// A plain edit in the kit's rounded box at the place.
QLineEdit* EditDeFormulario(QWidget* pai, const QString& nome, int x, int y, int largura, int pontos, int altura);

} // namespace kalvo
