#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// The kit's popup menu: a white rounded card with rows of 32 pixels (an optional glyph before
// the text), separators, keyboard and wheel navigation, opened above or below a control or at
// a point and closed by a choice, Escape or a click elsewhere. The chosen action runs only
// after the menu has closed. Main thread only.
namespace kalvo {

// Receives the item's sender: its Dado, or the menu itself when the item has none.
using TAoClicarMenu = std::function<void(QObject* sender)>;

struct TItemMenuBS {
    QString Texto;
    QString Glifo; // one glyph character, may be empty
    bool Ligado = true;
    bool Separador = false;
    TAoClicarMenu AoClicar;
    QPointer<QObject> Dado;
    bool TemDado = false; // a Dado was given (it may have been destroyed since)
};

class TMenuBS;
class TMioloMenuBS;

// The popup window of an open menu.
class TFormMenuBS : public QWidget {
    Q_OBJECT
public:
    explicit TFormMenuBS(TMenuBS* menu);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QPointer<TMenuBS> FMenu;
};

class TMenuBS : public QObject {
    Q_OBJECT
public:
    explicit TMenuBS(QObject* dono = nullptr);
    ~TMenuBS() override;

    void Adicionar(const QString& aTexto, TAoClicarMenu aAoClicar, bool aLigado = true,
                   const QString& aGlifo = QString(), QObject* aDado = nullptr);
    // A separator, unless the menu is empty.
    void Separar();
    void Limpar();
    int Contagem() const { return int(FItens.size()); }
    const TItemMenuBS& Item(int i) const { return FItens.at(std::size_t(i)); }
    bool Aberto() const { return FAberto; }
    // The menu closed less than 300 ms ago: a button that toggles it ignores the click that
    // closed it by deactivation.
    bool FechouAgora() const;

    // Above the control (below when there is more room there).
    void AbrirSobre(QWidget* aCtrl);
    // Below the control (above when there is more room there).
    void AbrirAbaixoDe(QWidget* aCtrl);
    // Below the screen point.
    void AbrirEm(int aX, int aY);
    // Beside the control (right of it, left when there is no room), bottom at its bottom, every
    // entry shown: rows are pressed down to 22 px when the screen is short.
    void AbrirAoLadoDe(QWidget* aCtrl);
    // The height of the open menu's rows.
    int AlturaDaLinha() const { return FAlturaDaLinha; }
    void Fechar();
    // Runs the item's action after the menu has closed; nothing for a separator, a disabled
    // row or an index out of range.
    void Escolher(int aIndice);

    // Size of the popup for the current items.
    int LarguraDoPopup() const;
    int AlturaDoPopup() const;
    // Screen rectangle of the popup for an anchor (x, yTop, yBottom), or none when there is
    // less than one row of room.
    std::optional<QRect> Lugar(int x, int yTopo, bool acima, int yBase) const;

    // The parts of the open menu, nullptr while closed.
    TFormMenuBS* Popup() const { return FPopup; }
    TMioloMenuBS* Miolo() const { return FMiolo; }

signals:
    // After every closing.
    void OnFechado();

private:
    friend class TFormMenuBS;
    friend class TMioloMenuBS;

    void Ancorar(QWidget* aCtrl, bool acima);
    void Abrir(const QRect& lugar);
    // Enter, Escape, Up and Down of the popup; true when consumed.
    bool Tecla(int tecla);
    void Mover(int passo);

    std::vector<TItemMenuBS> FItens;
    QPointer<TFormMenuBS> FPopup;
    QPointer<QWidget> FMoldura;
    QPointer<TMioloMenuBS> FMiolo;
    bool FAberto = false;
    int FAlturaDaLinha;
    std::optional<qint64> FFechadoEm;
};

// The painted list inside the menu's card.
class TMioloMenuBS : public QWidget {
    Q_OBJECT
public:
    TMioloMenuBS(TMenuBS* menu, QWidget* pai);

    int Realce() const { return FRealce; }
    void SetRealce(int valor);
    int Desloc() const { return FDesloc; }
    void SetDesloc(int valor);
    // Content height: 12 + the rows.
    int AlturaFila() const;
    void GarantirVisivel(int aIndice);
    // The item row at y, -1 for none (separators are never hit).
    int LinhaEm(int y) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    int DeslocMaximo() const;

    QPointer<TMenuBS> FMenu;
    int FRealce = -1;
    int FDesloc = 0;
};

} // namespace kalvo
