#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QHelpEvent;

namespace kalvo {

// Base of the kit's custom-painted controls: caption, hint, hover state and the click of the
// left mouse button released over the control.
class TControleBS : public QWidget {
    Q_OBJECT
public:
    // The default is the colour behind the control when neither it nor its parent sets one.
    explicit TControleBS(QWidget* pai, const QColor& corAtrasPadrao);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& valor);
    QString Hint() const { return FHint; }
    void SetHint(const QString& valor) { FHint = valor; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool valor) { FShowHint = valor; }
    // Tab stop on: the control is reached by Tab; off: it takes the focus only when asked to.
    bool TabStop() const;
    void SetTabStop(bool valor);
    bool Sobre() const { return FSobre; }
    // The colour behind the body: the one set, else the colour behind the control.
    QColor CorFundo() const;
    void SetCorFundo(const QColor& valor);

    // Fires OnClick.
    virtual void Click();

signals:
    void OnClick();
    void OnEnter();
    void OnExit();

protected:
    virtual void TextoMudou();
    virtual void SobreMudou(bool sobre);
    // Shows the hint; by default in the platform's tooltip.
    virtual void MostrarDica(QHelpEvent* e);

    bool event(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QColor FCorFundo;
    QColor FCorAtrasPadrao;
    QString FCaption;
    QString FHint;
    bool FShowHint = false;
    bool FSobre = false;
    bool FClicando = false;
};

} // namespace kalvo
