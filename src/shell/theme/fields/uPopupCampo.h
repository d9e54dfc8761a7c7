#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// The pop-up card of list and date fields: a borderless white window owned by its field,
// placed by code below the field (or above it near the bottom of the monitor), that closes
// when the operator clicks elsewhere.
namespace kalvo {

class TPopupCampo : public QWidget {
    Q_OBJECT
public:
    explicit TPopupCampo(QWidget* campo);

    // Shows the pop-up; aoFechar runs once it hides, however it was closed.
    void Mostrar(std::function<void()> aoFechar);
    // Hides the pop-up at once, without calling back, and releases it; the pointer is cleared.
    static void Liberar(QPointer<TPopupCampo>& popup);

protected:
    void hideEvent(QHideEvent* e) override;

private:
    std::function<void()> FAoFechar;
};

// Screen rectangle of a pop-up of the given size for the field: below the field, or above it
// when the room below is short and the room above larger; kept on the work area of the
// monitor nearest the field's bottom, its height cut to the room but at least the minimum.
QRect LugarDoPopup(const QWidget* campo, int largura, int altura, int alturaMinima);

} // namespace kalvo
