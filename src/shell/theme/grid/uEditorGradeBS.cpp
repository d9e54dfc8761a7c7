/*
 * Runs the pop-up list under a live-list cell editor. A typed character opens the list, filled
 * afresh from the column's source, and further typing moves the selection to the first matching
 * row. Accepting a row finds its key in the source, writes its text to the grid's field, updates
 * the edit and only then raises OnEscolha. The column is held through a guarded pointer and tested
 * before use, since it may be deleted while the editor lives.
 */
#include "shell/theme/grid/uEditorGradeBS.h"

#include "platform/db/ConjuntoDados.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/base/uMonitor.h"

#include <QKeyEvent>
#include <QListWidget>

#include <exception>

namespace kalvo {

namespace {
// The visible text of an item may join several fields, so the key and the lookup text travel in
// roles of their own.
constexpr int kPapelChave = Qt::UserRole + 1;
constexpr int kPapelTexto = Qt::UserRole + 2;
}

TEditorGradeBS::TEditorGradeBS(QWidget* pai, TColunaBS* coluna) : QLineEdit(pai), FColuna(coluna) {}

// The list has no parent widget, so nothing else would delete it.
TEditorGradeBS::~TEditorGradeBS() { delete FLista; }

bool TEditorGradeBS::ListaAberta() const { return FLista && FLista->isVisible(); }

QListWidget* TEditorGradeBS::Lista()
{
    if (!FLista) {
        // A window of its own that never takes the keyboard from the edit.
        FLista = new QListWidget(nullptr);
        FLista->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        FLista->setAttribute(Qt::WA_ShowWithoutActivating);
        FLista->setFocusPolicy(Qt::NoFocus);
        connect(FLista, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            FLista->setCurrentItem(item);
            FecharLista(true);
        });
    }
    return FLista;
}

// Reads the source by row number. Without an open source or its key and text fields the list stays
// closed and the edit works as a plain one.
void TEditorGradeBS::AbrirLista()
{
    db::ConjuntoDados* fonte = FColuna ? FColuna->ListaFonte() : nullptr;
    if (!fonte || !fonte->ativo())
        return;
    QListWidget* lista = Lista();
    lista->clear();
    // ListaCampos names the shown fields, separated by semicolons; names the source does not have
    // are skipped. Searching still uses ListaTexto alone.
    QStringList campos = FColuna->ListaCampos.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (campos.isEmpty())
        campos << FColuna->ListaTexto;
    const db::Campo* chave = fonte->acharCampo(FColuna->ListaChave);
    const db::Campo* texto = fonte->acharCampo(FColuna->ListaTexto);
    if (!chave || !texto)
        return;
    for (int l = 0; l < fonte->quantidade(); ++l) {
        QStringList partes;
        for (const QString& nome : campos)
            if (const db::Campo* c = fonte->acharCampo(nome.trimmed()))
                partes << fonte->textoExibidoEm(l, c->indice());
        auto* item = new QListWidgetItem(partes.join(QStringLiteral("   ")), lista);
        item->setData(kPapelChave, fonte->valorEm(l, chave->indice()).comoTexto());
        item->setData(kPapelTexto, fonte->textoExibidoEm(l, texto->indice()));
    }
    lista->setFont(font());
    // At most 8 rows are shown: 20 rows of 18 px give 8 * 18 + 4 = 148 px, and the rest scrolls.
    // For an empty list sizeHintForRow is -1, hence the floor of 1.
    const int linhas = std::min(lista->count(), 8);
    const int altura = linhas * std::max(lista->sizeHintForRow(0), 1) + 4;
    const int largura = std::max(width(), FColuna->ListaLargura);
    QRect r(mapToGlobal(QPoint(0, height())), QSize(largura, altura));
    // Widened past the work area's right edge: moved left, but not past its left edge.
    const QRect area = MonitorMaisProximo(r.topLeft()).areaDeTrabalho;
    if (r.right() > area.right())
        r.moveLeft(std::max(area.left(), r.left() - (r.right() - area.right())));
    lista->setGeometry(r);
    FChave.clear();
    lista->show();
    Sincronizar();
}

void TEditorGradeBS::Sincronizar()
{
    if (!FLista)
        return;
    // Blank text matches the first row, because every text starts with an empty string.
    const QString procurado = text().trimmed();
    for (int i = 0; i < FLista->count(); ++i)
        if (FLista->item(i)->data(kPapelTexto).toString().startsWith(procurado, Qt::CaseInsensitive)) {
            FLista->setCurrentRow(i);
            break;
        }
    // Not found: the list stays on the previous row.
    QListWidgetItem* atual = FLista->currentItem();
    FChave = atual ? atual->data(kPapelChave).toString() : QString();
}

void TEditorGradeBS::FecharLista(bool aceitar)
{
    if (!FLista)
        return;
    QListWidgetItem* item = FLista->currentItem();
    FLista->hide();
    if (!aceitar || !item || !FColuna)
        return;
    const QString chave = item->data(kPapelChave).toString();
    db::Campo* campo = FColuna->Field();
    db::ConjuntoDados* fonte = FColuna->ListaFonte();
    // The key must still be found in the source before the field is touched; otherwise the list
    // just closes and the field keeps its value.
    if (chave.isEmpty() || !campo || !fonte || !fonte->ativo() || !fonte->localizar(FColuna->ListaChave, chave))
        return;
    const QString escolhido = item->data(kPapelTexto).toString();
    try {
        campo->conjunto().editar();
        campo->definir(escolhido);
    } catch (const std::exception& e) {
        ErroTema(QStringLiteral("TEditorGradeBS.FecharLista"), e);
        return;
    }
    // setText also resets the edit's modified mark, so the grid's delegate may refresh this editor
    // again. The signal comes last, when field and edit already agree.
    setText(escolhido);
    emit FColuna->OnEscolha();
}

void TEditorGradeBS::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (ListaAberta() && !(e->modifiers() & Qt::AltModifier)) {
        if (enter || e->key() == Qt::Key_Escape) {
            // Kept from the grid: the row neither moves nor is cancelled.
            e->accept();
            FecharLista(enter);
            return;
        }
        if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp ||
            e->key() == Qt::Key_PageDown) {
            const int passo = (e->key() == Qt::Key_Up ? -1 : e->key() == Qt::Key_Down ? 1 : e->key() == Qt::Key_PageUp ? -8 : 8);
            FLista->setCurrentRow(std::clamp(FLista->currentRow() + passo, 0, FLista->count() - 1));
            e->accept();
            return;
        }
    }
    // The base class handles the key first because AbrirLista and Sincronizar both read text() and
    // need the new character in it. Backspace follows an open list but does not open one.
    const bool imprime = !e->text().isEmpty() && e->text().at(0).isPrint();
    QLineEdit::keyPressEvent(e);
    if (imprime && !ListaAberta())
        AbrirLista();
    else if ((imprime || e->key() == Qt::Key_Backspace) && ListaAberta())
        Sincronizar();
}

void TEditorGradeBS::focusOutEvent(QFocusEvent* e)
{
    if (ListaAberta())
        FecharLista(false);
    QLineEdit::focusOutEvent(e);
}

} // namespace kalvo
