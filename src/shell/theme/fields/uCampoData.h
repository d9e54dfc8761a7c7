#pragma once

#include "shell/theme/base/uControleBS.h"

#include <QDate>
#include <QPointer>

class QLineEdit;

namespace kalvo {

class TCalendarioMes;
class TPopupCampo;

// The kit's date input: a rounded box holding a masked edit for dd/mm/yyyy and a calendar
// glyph that opens a month calendar. The field may be empty. Dates are always read and shown
// day first, whatever the machine's language.
//
// Keys on the edit: Enter commits the typed text, Page Up / Page Down step a month, Up / Down
// a day (today when empty), F4 opens or closes the calendar. Erasing every digit and leaving
// the edit empties the field.
class TCampoData : public TControleBS {
    Q_OBJECT
public:
    explicit TCampoData(QWidget* pai = nullptr);
    ~TCampoData() override;

    // Today while empty.
    QDate Data() const { return FData; }
    virtual void SetData(const QDate& v);
    bool Vazio() const { return FVazio; }
    // Empties the field (Data becomes today).
    void Limpar();

    void Abrir();
    void Fechar();
    bool Aberto() const { return FAberto; }
    TCalendarioMes* Calendario() const;
    QLineEdit* Edit() const { return FEdit; }

    // Focuses the edit when it can, else the field.
    void SetFocus();

signals:
    // The date was committed, chosen or stepped.
    void OnTrocar();

protected:
    // The operator committed an empty text; by default the field is emptied.
    virtual void LimpouPeloOperador();

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Arrumar();
    void Mostrar();
    void ConfirmarTexto();
    // Page Up / Page Down / Up / Down: the date stepped from Data (today when empty).
    bool Passo(int tecla, QDate& nova) const;
    bool TeclaDoEdit(QKeyEvent* e);
    QRect AreaDoGlifo() const;
    void Escolheu();
    void AbrirOuFechar();

    QDate FData;
    bool FVazio = true;
    bool FAberto = false;
    QPointer<TPopupCampo> FPopup;
    QPointer<TCalendarioMes> FCal;
    QLineEdit* FEdit;
    bool FSincronizando = false;
};

} // namespace kalvo
