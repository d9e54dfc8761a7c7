#pragma once

#include <QLineEdit>
#include <QPointer>

class QListWidget;

namespace kalvo {

class TColunaBS;

// The in-place editor of a live-list column: typing opens a list of the lookup source's rows
// that follows the text (the first row whose text starts with it); Enter takes the chosen row's
// text into the field and raises the column's OnEscolha, Esc closes the list without choosing.
class TEditorGradeBS : public QLineEdit {
    Q_OBJECT
public:
    TEditorGradeBS(QWidget* pai, TColunaBS* coluna);
    ~TEditorGradeBS() override;

    bool ListaAberta() const;
    // The pop-up list, created on first use.
    QListWidget* Lista();
    void AbrirLista();
    void FecharLista(bool aceitar);
    // Selects the row whose text starts with the typed text (case ignored); the key chosen.
    void Sincronizar();
    QString ChaveEscolhida() const { return FChave; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QPointer<TColunaBS> FColuna;
    QListWidget* FLista = nullptr;
    QString FChave;
};

} // namespace kalvo
