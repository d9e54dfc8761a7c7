/*
 * Fixes the measures the cash forms share, passing position, width and texts on to the general
 * form helpers.
 */
#include "register/cash/ui/uFormDoCaixa.h"

#include "shell/uMolduraDeFormulario.h"

#include <QLineEdit>

namespace kalvo {

TMolduraDoCaixa MontarMolduraDoCaixa(QDialog* form, const QString& titulo, const QString& subtitulo, int largura,
                                     int altura)
{
    // Only the header and footer are handed back, the two parts the cash forms go on to use.
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(form, titulo, subtitulo, largura, altura, false);
    return {m.Cabecalho, m.Rodape};
}

QLabel* RotuloDoCaixa(QWidget* pai, const QString& texto, int x, int y, int largura)
{
    return RotuloDeFormulario(pai, texto, x, y, largura, 13, 22);
}

QLineEdit* EditDoCaixa(QWidget* pai, const QString& nome, int x, int y, int largura)
{
    return EditDeFormulario(pai, nome, x, y, largura, 15, 34);
}

void PintarEdit(QLineEdit* edit, const QColor& cor)
{
    // Starts from the edit's own palette so that the other colours stay as they were.
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, cor);
    edit->setPalette(pal);
}

} // namespace kalvo
