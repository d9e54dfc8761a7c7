#pragma once

#include <QObject>
#include <QtGlobal>
#include <functional>

// How long the operator has left the keyboard and the mouse alone. The program sees its own
// input only (an application event filter): the system-wide idle time has no portable reading.
namespace kalvo::os {

class IFonteDeOcio {
public:
    virtual ~IFonteDeOcio() = default;
    // Whole seconds since the last input.
    virtual qint64 SegundosSemUso() const = 0;
    // Counts from now, as after an input.
    virtual void Reiniciar() = 0;
};

// Watches every event the application delivers; a key, a click, a wheel turn, a touch or a mouse
// move restarts the count. `relogio` gives monotonic milliseconds (tests give their own).
class TFiltroDeOcio : public QObject, public IFonteDeOcio {
public:
    explicit TFiltroDeOcio(std::function<qint64()> relogio = {}, QObject* pai = nullptr);
    ~TFiltroDeOcio() override;

    qint64 SegundosSemUso() const override;
    void Reiniciar() override;

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    std::function<qint64()> FRelogio;
    qint64 FUltimaEntrada = 0;
};

} // namespace kalvo::os
