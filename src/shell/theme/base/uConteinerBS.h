#pragma once

#include <QList>
#include <QWidget>

namespace kalvo {

// A control that lays its children out itself: again whenever it resizes, a child comes or
// goes, or a child resizes, is shown or hidden. A request that comes while it is laying out
// (a child that resized itself in answer to its new width) runs another pass afterwards.
class TConteinerBS : public QWidget {
    Q_OBJECT
public:
    explicit TConteinerBS(QWidget* pai = nullptr);

    // Lays the children out now.
    void Realinhar();

protected:
    virtual void AlignControls() = 0;
    // The children to lay out, in child order: those not hidden.
    QList<QWidget*> FilhosVisiveis() const;

    bool event(QEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Agendar();

    bool FArrumando = false;
    bool FPendente = false;
    bool FAgendado = false;
};

} // namespace kalvo
