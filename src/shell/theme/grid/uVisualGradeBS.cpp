/*
 * Gives grids their fonts, colours and title alignment, and moves a dataset's current row by the
 * arrow keys. AplicarVisualGradeEh builds on AplicarVisualGrade and adds its own column and
 * drawing switches. Title alignment is a separate step that needs an active dataset, so it has to
 * run once the data is open.
 */
#include "shell/theme/grid/uGradeBS.h"

#include "platform/db/ConjuntoDados.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/grid/uPintoresGrade.h"

#include <QHeaderView>
#include <QPalette>

namespace kalvo {

void AlinharTitulosNumericos(TGradeBS* grade)
{
    if (!grade || !grade->Conjunto() || !grade->Conjunto()->ativo())
        return;
    for (int c = 0; c < grade->QuantidadeDeColunas(); ++c) {
        TColunaBS* coluna = grade->Coluna(c);
        // Columns kept for fields the dataset no longer shows have no field to align by.
        if (!coluna)
            continue;
        // A result of zero means no opinion on this field, and the column keeps the title
        // alignment it had.
        const Qt::Alignment a = AlinhamentoDoTitulo(coluna->Field(), coluna->AlinhamentoEfetivo());
        if (a)
            coluna->TitleAlignment = a;
    }
    // The header paints on its viewport, so that is the widget to update.
    grade->horizontalHeader()->viewport()->update();
}

void AplicarVisualGrade(TGradeBS* grade)
{
    if (!grade)
        return;
    grade->horizontalHeader()->setFont(FonteDoTema(13, true));
    grade->setFont(FonteDoTema(13));
    // Row lines on, column lines off: the rows draw their own backgrounds edge to edge.
    grade->setShowGrid(false);
    grade->setStyleSheet(QStringLiteral("QTableView { background: #FFFFFF; border: 1px solid #DEE5E6; }"));
    // Works on a copy of the palette, so roles not named here keep their colours.
    QPalette pal = grade->palette();
    pal.setColor(QPalette::Base, CorBranca);
    pal.setColor(QPalette::Button, CorRodape);
    pal.setColor(QPalette::Text, CorTexto);
    grade->setPalette(pal);
}

void AplicarVisualGradeEh(TGradeBS* grade)
{
    if (!grade)
        return;
    AplicarVisualGrade(grade);
    // Reaches just the columns that exist now; one added later keeps its own Quebra.
    for (int c = 0; c < grade->QuantidadeDeColunas(); ++c)
        if (TColunaBS* coluna = grade->Coluna(c))
            coluna->Quebra = false;
    grade->SetDesenhoEh(true);
}

bool MoverPelaSeta(db::ConjuntoDados& dados, int tecla)
{
    // The result tells whether the key was an arrow handled here, not whether the row moved. With
    // 5 rows and row 4 current, Down stays put and still returns true, as does an arrow on an
    // inactive dataset.
    if (tecla != Qt::Key_Up && tecla != Qt::Key_Down)
        return false;
    if (!dados.ativo())
        return true;
    if (tecla == Qt::Key_Down && dados.linhaAtual() < dados.quantidade() - 1)
        dados.proximo();
    else if (tecla == Qt::Key_Up && dados.linhaAtual() > 0)
        dados.anterior();
    return true;
}

} // namespace kalvo
